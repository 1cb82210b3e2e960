// Text output of the GDI client: runs laid out on the realised font, drawn
// on memory bitmaps by the engine and handed to a printer's driver as
// DrvTextOut, with the engine's drawing as the fallback (see
// <platform/win/gdi_text.h>).
#include "gdi/gdi_font.h"
#include "gdi/gdi_raster.h"
#include "system/state.h"

#include <platform/control/gdi.h>
#include <platform/win32.h>

#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace plat::gdi {
namespace {

// Text ignores the mix mode of lines and fills: glyphs are always copied.
constexpr MIX kTextMix = R2_COPYPEN | (R2_COPYPEN << 8);
constexpr BYTE kCopy = 0xF0;

std::mutex g_record_lock;
std::vector<ctl::TextOutput> g_outputs;

const plat::ResetHook g_reset([] {
  std::lock_guard guard(g_record_lock);
  g_outputs.clear();
});

std::shared_ptr<Dc> TextDc(HDC hdc) {
  auto dc = DcOf(hdc);
  if (dc == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}

POINT ToDevice(const DcState& state, double x, double y) {
  const XFORML m = DeviceMatrix(state);
  return {static_cast<LONG>(std::lround(x * m.eM11 + y * m.eM21 + m.eDx)),
          static_cast<LONG>(std::lround(x * m.eM12 + y * m.eM22 + m.eDy))};
}

void Record(HDC hdc, const Dc& dc, std::u16string text, POINT origin, UINT align, UINT options,
            std::vector<INT> advances) {
  ctl::TextOutput output{hdc,
                         std::move(text),
                         origin,
                         SelectedFont(dc),
                         dc.state.text_color,
                         dc.state.bk_color,
                         dc.state.bk_mode,
                         align,
                         options,
                         std::move(advances)};
  std::lock_guard guard(g_record_lock);
  g_outputs.push_back(std::move(output));
}

std::u16string_view Text(LPCWSTR text, int count) {
  if (text == nullptr) return {};
  if (count >= 0) return {text, static_cast<size_t>(count)};
  size_t length = 0;
  while (text[length] != 0) ++length;
  return {text, length};
}

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Width of characters in logical units.
double Width(const Realization& font, std::u16string_view text) {
  double units = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    units += font.AdvanceUnits(GlyphOf(font, c));
  }
  return font.Logical(units);
}

// Distance between DrawTextW's tab stops with DT_EXPANDTABS, in logical
// units: eight average characters, counted from the start of the line; 0
// without the flag (a tab is then a character like any other).
LONG TabStop(const Realization& font, UINT format) {
  if (!(format & DT_EXPANDTABS)) return 0;
  return 8 * static_cast<LONG>(std::lround(font.Logical(font.average * font.x_scale)));
}

// Where each tab-separated segment of a line starts, and where the line ends;
// with tab 0 the line is one segment.
struct Segment {
  std::u16string_view text;
  double at = 0;
};
std::vector<Segment> Segments(const Realization& font, std::u16string_view line, LONG tab,
                              double* end) {
  std::vector<Segment> segments;
  double at = 0;
  size_t start = 0;
  while (true) {
    const size_t stop = tab > 0 ? line.find(u'\t', start) : std::u16string_view::npos;
    const std::u16string_view text =
        line.substr(start, stop == std::u16string_view::npos ? line.size() - start : stop - start);
    segments.push_back({text, at});
    at += Width(font, text);
    if (stop == std::u16string_view::npos) break;
    // The next stop strictly after the text so far.
    at = (std::floor(at / tab) + 1) * tab;
    start = stop + 1;
  }
  if (end != nullptr) *end = at;
  return segments;
}

double LineWidth(const Realization& font, std::u16string_view line, LONG tab) {
  double end = 0;
  Segments(font, line, tab, &end);
  return end;
}

// A device rectangle from a logical one, corners put in order.
RECTL DeviceRect(const DcState& state, const RECT& r) {
  const POINT a = ToDevice(state, r.left, r.top), b = ToDevice(state, r.right, r.bottom);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

void AddRect(pixman_region32_t* region, const RECTL& r) {
  if (r.right > r.left && r.bottom > r.top)
    pixman_region32_union_rect(region, region, r.left, r.top,
                               static_cast<unsigned>(r.right - r.left),
                               static_cast<unsigned>(r.bottom - r.top));
}

void CutTo(pixman_region32_t* region, const RECTL& r) {
  if (r.right <= r.left || r.bottom <= r.top) {
    pixman_region32_clear(region);
    return;
  }
  pixman_region32_intersect_rect(region, region, r.left, r.top,
                                 static_cast<unsigned>(r.right - r.left),
                                 static_cast<unsigned>(r.bottom - r.top));
}

// One text call: what it asks and how it lies on the device.
struct Run {
  // Asked.
  std::u16string_view text;  // characters, or glyph indices with ETO_GLYPH_INDEX
  UINT options = 0;
  const RECT* rect = nullptr;  // logical: ETO_OPAQUE, ETO_CLIPPED
  const INT* dx = nullptr;     // logical advances (pairs with ETO_PDY)
  POINT at{};                  // logical reference point
  UINT align = 0;
  // Laid out.
  std::vector<FT_UInt> glyphs;
  std::vector<char32_t> chars;    // the character of each glyph; 0 for glyph indices
  std::vector<POINTFIX> origins;  // device 28.4
  double width = 0;               // logical, along the baseline
  double ref[2] = {0, 0};         // device pixels of the reference point
  double start = 0, base = 0;     // logical: where the run starts along, the baseline across
  POINT end{};                    // logical: the current position after the run
  // Device pixels the run's bands are worked out over: the target surface
  // and a margin. A cell far larger than the surface (a font with absurd
  // metrics) is never rasterised beyond it.
  RECTL reach{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
};

// Device position (pixels) of a point of the run's frame: `a` along the
// baseline from the reference point, `p` across (down).
void FramePoint(const Realization& font, const Run& run, double a, double p, double* x, double* y) {
  *x = run.ref[0] + font.along[0] * a + font.across[0] * p;
  *y = run.ref[1] + font.along[1] * a + font.across[1] * p;
}

void Lay(const Dc& dc, const Realization& font, Run& run) {
  const XFORML m = DeviceMatrix(dc.state);
  if (const SURFOBJ* target = dc.Target())
    run.reach = {-2, -2, target->sizlBitmap.cx + 2, target->sizlBitmap.cy + 2};
  run.ref[0] = run.at.x * m.eM11 + run.at.y * m.eM21 + m.eDx;
  run.ref[1] = run.at.x * m.eM12 + run.at.y * m.eM22 + m.eDy;
  const bool pdy = (run.options & ETO_PDY) != 0 && run.dx != nullptr;
  const double c = std::cos(font.angle), s = std::sin(font.angle);
  std::vector<std::pair<double, double>> pens;  // along, across
  double a = 0, p = 0;
  const std::u16string_view t = run.text;
  for (size_t i = 0; i < t.size(); ++i) {
    FT_UInt glyph;
    char32_t ch = 0;
    size_t units = 1;
    if (run.options & ETO_GLYPH_INDEX) {
      glyph = t[i];
    } else if (IsHigh(t[i]) && i + 1 < t.size() && IsLow(t[i + 1])) {
      ch = 0x10000 + ((char32_t(t[i]) - 0xD800) << 10) + (t[i + 1] - 0xDC00);
      glyph = GlyphOf(font, ch);
      units = 2;
    } else {
      // An unpaired surrogate has no character: the face's missing glyph.
      ch = IsHigh(t[i]) || IsLow(t[i]) ? 0 : t[i];
      glyph = ch == 0 && t[i] != 0 ? 0 : GlyphOf(font, ch);
    }
    run.glyphs.push_back(glyph);
    run.chars.push_back(ch);
    pens.emplace_back(a, p);
    for (size_t u = i; u < i + units; ++u) {
      if (pdy) {
        const double dx = run.dx[2 * u], dy = run.dx[2 * u + 1];
        a += dx * c - dy * s;
        p += dx * s + dy * c;
      } else if (run.dx != nullptr) {
        a += run.dx[u];
      }
    }
    if (run.dx == nullptr) a += font.Logical(font.AdvanceUnits(glyph));
    i += units - 1;
  }
  run.width = a;
  run.start = (run.align & TA_CENTER) == TA_CENTER ? -a / 2 : (run.align & TA_RIGHT) ? -a : 0;
  run.base = (run.align & TA_BASELINE) == TA_BASELINE ? 0
             : (run.align & TA_BOTTOM)                ? -font.Logical(font.descent)
                                                      : font.Logical(font.ascent);
  for (const auto& [pa, pp] : pens) {
    double x, y;
    FramePoint(font, run, run.start + pa, run.base + pp, &x, &y);
    run.origins.push_back(
        {static_cast<FIX>(std::lround(x * 16)), static_cast<FIX>(std::lround(y * 16))});
  }
  run.end = {run.at.x + static_cast<LONG>(std::lround(a * c)),
             run.at.y - static_cast<LONG>(std::lround(a * s))};
}

bool AxisAligned(const Realization& font) {
  return font.along[1] == 0 && font.across[0] == 0 && font.along[0] > 0 && font.across[1] > 0;
}

// A band of the run's frame (from `a0` to `a1` along the baseline, `p0` to
// `p1` across it) as device pixels: the pixel rectangle when the text is
// upright, else the pixels the turned band covers.
void AddBand(const Realization& font, const Run& run, double a0, double a1, double p0, double p1,
             pixman_region32_t* region) {
  double x[4], y[4];
  FramePoint(font, run, a0, p0, &x[0], &y[0]);
  FramePoint(font, run, a1, p0, &x[1], &y[1]);
  FramePoint(font, run, a1, p1, &x[2], &y[2]);
  FramePoint(font, run, a0, p1, &x[3], &y[3]);
  if (AxisAligned(font)) {
    AddRect(region, {static_cast<LONG>(std::floor(std::min(x[0], x[2]))),
                     static_cast<LONG>(std::lround(std::min(y[0], y[2]))),
                     static_cast<LONG>(std::ceil(std::max(x[0], x[2]))),
                     static_cast<LONG>(std::lround(std::max(y[0], y[2])))});
    return;
  }
  std::vector<Subpath> band(1);
  band[0].start = {static_cast<FIX>(std::lround(x[0] * 16)),
                   static_cast<FIX>(std::lround(y[0] * 16))};
  band[0].closed = true;
  PathRun side;
  for (int i = 1; i < 4; ++i)
    side.points.push_back(
        {static_cast<FIX>(std::lround(x[i] * 16)), static_cast<FIX>(std::lround(y[i] * 16))});
  band[0].runs.push_back(side);
  auto within = [](double v, LONG low, LONG high) {
    return static_cast<LONG>(std::clamp<double>(v, low, high));
  };
  const RECTL& r = run.reach;
  const RECTL area{within(std::floor(*std::min_element(x, x + 4)) - 1, r.left, r.right),
                   within(std::floor(*std::min_element(y, y + 4)) - 1, r.top, r.bottom),
                   within(std::ceil(*std::max_element(x, x + 4)) + 1, r.left, r.right),
                   within(std::ceil(*std::max_element(y, y + 4)) + 1, r.top, r.bottom)};
  pixman_region32_t covered;
  FillCoverage(band, WINDING, area, &covered);
  pixman_region32_union(region, region, &covered);
  pixman_region32_fini(&covered);
}

// The run's cell: the advances along, ascent to descent across.
void AddCell(const Realization& font, const Run& run, pixman_region32_t* region) {
  const double top = run.base - font.Logical(font.ascent);
  AddBand(font, run, run.start, run.start + run.width, top, top + font.Height(), region);
}

// Underline and strike-out, as the run's frame places them.
void AddLines(const Realization& font, const Run& run, pixman_region32_t* region) {
  auto line = [&](double top_units, double thickness_units) {
    const double top = run.base - font.Logical(top_units);
    const double height = std::max(1.0 / std::max(font.sy, 1e-9), font.Logical(thickness_units));
    AddBand(font, run, run.start, run.start + run.width, top, top + height, region);
  };
  if (font.device_face != nullptr) {
    // A device font's lines are where its driver's metrics put them.
    const IFIMETRICS& ifi = font.device_face->Ifi();
    if (font.log.lfUnderline)
      line(ifi.fwdUnderscorePosition + ifi.fwdUnderscoreSize / 2.0, ifi.fwdUnderscoreSize);
    if (font.log.lfStrikeOut) line(ifi.fwdStrikeoutPosition, ifi.fwdStrikeoutSize);
    return;
  }
  if (font.log.lfUnderline)
    line(font.ft->underline_position + font.ft->underline_thickness / 2.0,
         font.ft->underline_thickness);
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(font.ft, FT_SFNT_OS2));
  if (font.log.lfStrikeOut) {
    if (os2 != nullptr && os2->version != 0xFFFF)
      line(os2->yStrikeoutPosition, os2->yStrikeoutSize);
    else
      line(font.ascent / 3, font.ft->underline_thickness);
  }
}

// The installed face standing in for a device font, at the device font's
// size and transform, for the engine's own drawing.
Realization StandIn(const Realization& font) {
  Realization r = font;
  r.device_face = nullptr;
  r.device_font = nullptr;
  const double upem = font.ft->units_per_EM != 0 ? font.ft->units_per_EM : 2048;
  const double k = font.upem / upem;
  for (int i = 0; i < 4; ++i) r.m[i] *= k, r.shaped[i] *= k;
  r.upem = upem;
  return r;
}

// Every glyph's outline at its origin, as one path. The engine draws a
// device font's characters in the face standing in for it.
std::vector<Subpath> RunOutline(const Realization& font, const Run& run) {
  std::vector<Subpath> path;
  const std::optional<Realization> stand_in =
      font.device_face != nullptr ? std::optional(StandIn(font)) : std::nullopt;
  for (size_t i = 0; i < run.glyphs.size(); ++i) {
    std::vector<Subpath> glyph =
        stand_in ? (run.chars[i] != 0
                        ? GlyphOutline(*stand_in, GlyphOf(*stand_in, run.chars[i]), run.origins[i])
                        : std::vector<Subpath>{})
                 : GlyphOutline(font, run.glyphs[i], run.origins[i]);
    path.insert(path.end(), std::make_move_iterator(glyph.begin()),
                std::make_move_iterator(glyph.end()));
  }
  return path;
}

// The device box the run can touch: its cell and every glyph's em square.
RECTL RunBounds(const Realization& font, const Run& run) {
  pixman_region32_t cell;
  pixman_region32_init(&cell);
  AddCell(font, run, &cell);
  const pixman_box32_t* e = pixman_region32_extents(&cell);
  RECTL box{e->x1, e->y1, e->x2, e->y2};
  const bool empty = !pixman_region32_not_empty(&cell);
  pixman_region32_fini(&cell);
  const LONG em =
      static_cast<LONG>(std::ceil(font.em * std::max(font.sx, font.sy) * (1 + font.x_scale)));
  for (const POINTFIX& o : run.origins) {
    const RECTL g{(o.x >> 4) - em, (o.y >> 4) - em, (o.x >> 4) + em + 1, (o.y >> 4) + em + 1};
    if (empty && &o == &run.origins.front()) box = g;
    box = {std::min(box.left, g.left), std::min(box.top, g.top), std::max(box.right, g.right),
           std::max(box.bottom, g.bottom)};
  }
  return box;
}

// What the run's ETO_CLIPPED rectangle leaves (device), or null.
std::optional<RECTL> ClipRect(const Dc& dc, const Run& run) {
  if (run.rect == nullptr || !(run.options & ETO_CLIPPED)) return std::nullopt;
  return DeviceRect(dc.state, *run.rect);
}

// The background the engine paints before the glyphs: the ETO_OPAQUE
// rectangle and, in OPAQUE mode, the run's cell.
void Background(const Dc& dc, const Realization& font, const Run& run, bool with_cell,
                pixman_region32_t* under) {
  pixman_region32_init(under);
  if (run.rect != nullptr && (run.options & ETO_OPAQUE))
    AddRect(under, DeviceRect(dc.state, *run.rect));
  if (with_cell && dc.state.bk_mode == OPAQUE) AddCell(font, run, under);
  if (auto clip = ClipRect(dc, run)) CutTo(under, *clip);
}

// The clip a driver gets for a run: the context's clip region cut by the
// run's ETO_CLIPPED rectangle, over `bounds` (device).
void RunClip(const Dc& dc, const Run& run, const RECTL& bounds, EngClip* clip) {
  const SURFOBJ* target = dc.Target();
  const RECTL whole{0, 0, target->sizlBitmap.cx, target->sizlBitmap.cy};
  const pixman_region32_t* clip_region =
      dc.state.clip != nullptr ? &dc.state.clip->region : nullptr;
  pixman_region32_t region;
  pixman_region32_init(&region);
  if (const auto clip_rect = ClipRect(dc, run)) {
    if (clip_region != nullptr) {
      pixman_region32_copy(&region, clip_region);
    } else {
      AddRect(&region, whole);
    }
    CutTo(&region, *clip_rect);
    clip_region = &region;
  }
  SetClip(*clip, clip_region, whole, bounds);
  pixman_region32_fini(&region);
}

// The engine's drawing of a run: background, glyphs (as pixels through the
// blit road, or as one path through DrvFillPath), then the lines.
bool EngineText(Dc& dc, const Realization& font, const Run& run, bool background, bool as_path) {
  bool ok = true;
  if (background) {
    pixman_region32_t under;
    Background(dc, font, run, true, &under);
    SolidBrush brush(dc, dc.state.bk_color);
    if (pixman_region32_not_empty(&under)) ok = PaintRegion(dc, under, brush.bo(), kCopy);
    pixman_region32_fini(&under);
  }
  const auto clip_rect = ClipRect(dc, run);
  std::vector<Subpath> outline = RunOutline(font, run);
  SolidBrush text(dc, dc.state.text_color);
  if (as_path && !outline.empty()) {
    SURFOBJ* target = dc.Target();
    Device* device = SurfaceOf(target)->device;
    EngPath path;
    path.subpaths = std::move(outline);
    path.Finish();
    RECTFX box;
    PATHOBJ_vGetBounds(&path.po, &box);
    const RECTL bounds{box.xLeft >> 4, box.yTop >> 4, (box.xRight >> 4) + 2,
                       (box.yBottom >> 4) + 2};
    EngClip clip;
    RunClip(dc, run, bounds, &clip);
    POINTL origin{0, 0};
    if (clip.co.iDComplexity == DC_TRIVIAL || !clip.order.empty()) {
      auto fill = device->Fn<PFN_DrvFillPath>(INDEX_DrvFillPath);
      ok =
          fill(target, &path.po, &clip.co, text.bo(), &origin, kTextMix, FP_WINDINGMODE) != FALSE &&
          ok;
    }
  } else if (!outline.empty()) {
    pixman_region32_t ink;
    FillGlyphCoverage(outline, DrawArea(dc, RunBounds(font, run), 1), &ink);
    if (clip_rect) CutTo(&ink, *clip_rect);
    if (pixman_region32_not_empty(&ink)) ok = PaintRegion(dc, ink, text.bo(), kCopy) && ok;
    pixman_region32_fini(&ink);
  }
  pixman_region32_t lines;
  pixman_region32_init(&lines);
  AddLines(font, run, &lines);
  if (clip_rect) CutTo(&lines, *clip_rect);
  if (pixman_region32_not_empty(&lines)) ok = PaintRegion(dc, lines, text.bo(), kCopy) && ok;
  pixman_region32_fini(&lines);
  return ok;
}

// The STROBJ of a run.
void FillString(const Realization& font, const Run& run, EngFont* engine_font, EngString& str) {
  str.font = engine_font;
  str.text.assign(run.text);
  STROBJ& so = str.so;
  so.cGlyphs = static_cast<ULONG>(run.glyphs.size());
  for (size_t i = 0; i < run.glyphs.size(); ++i)
    str.positions.push_back(
        {run.glyphs[i], nullptr, {(run.origins[i].x + 8) >> 4, (run.origins[i].y + 8) >> 4}});
  str.defs.resize(run.glyphs.size());
  if (run.dx == nullptr) so.flAccel |= SO_FLAG_DEFAULT_PLACEMENT;
  if (run.options & ETO_GLYPH_INDEX) so.flAccel |= SO_GLYPHINDEX_TEXTOUT;
  if ((run.options & ETO_PDY) && run.dx != nullptr) so.flAccel |= SO_DXDY;
  const bool horizontal = font.along[1] == 0 && font.across[0] == 0;
  const bool vertical = font.along[0] == 0 && font.across[1] == 0;
  if (horizontal) so.flAccel |= SO_HORIZONTAL | (font.along[0] < 0 ? SO_REVERSED : 0);
  if (vertical) so.flAccel |= SO_VERTICAL | (font.along[1] < 0 ? SO_REVERSED : 0);
  // A fixed-pitch face placed by its own advances steps by one increment.
  if ((horizontal || vertical) && run.dx == nullptr && FixedPitch(font) &&
      str.positions.size() > 1) {
    const auto step = [&](size_t i) {
      const POINTL& a = str.positions[i - 1].ptl;
      const POINTL& b = str.positions[i].ptl;
      return std::abs(horizontal ? b.x - a.x : b.y - a.y);
    };
    bool equal = true;
    for (size_t i = 2; i < str.positions.size(); ++i) equal = equal && step(i) == step(1);
    if (equal && step(1) > 0) {
      so.ulCharInc = static_cast<ULONG>(step(1));
      so.flAccel |= SO_CHAR_INC_EQUAL_BM_BASE;
    }
  }
  pixman_region32_t cell;
  pixman_region32_init(&cell);
  AddCell(font, run, &cell);
  const pixman_box32_t* e = pixman_region32_extents(&cell);
  so.rclBkGround = {e->x1, e->y1, e->x2, e->y2};
  pixman_region32_fini(&cell);
  so.pgp = str.positions.size() <= kGlyphBatch ? str.positions.data() : nullptr;
  so.pwszOrg = str.text.data();
}

// A run on a printer's surface: DrvTextOut first, the engine when the
// surface does not hook it or the driver refuses.
bool PrinterText(Dc& dc, const Realization& font, const Run& run) {
  SURFOBJ* target = dc.Target();
  EngSurface* surface = SurfaceOf(target);
  if (surface == nullptr || surface->device == nullptr) return false;
  Device& device = *surface->device;
  if (run.glyphs.empty()) return EngineText(dc, font, run, true, false);
  const auto clip_rect = ClipRect(dc, run);
  const RECTL bounds = RunBounds(font, run);
  std::optional<RECTL> opaque;
  if (run.rect != nullptr && (run.options & ETO_OPAQUE)) opaque = DeviceRect(dc.state, *run.rect);
  const bool cell_opaque = dc.state.bk_mode == OPAQUE;
  EngClip clip;
  RunClip(dc, run, bounds, &clip);
  // An empty clip leaves nothing to draw: the text is dropped.
  if (clip.co.iDComplexity != DC_TRIVIAL && clip.order.empty()) return true;

  bool ok = true;
  auto text_out =
      (surface->hooks & HOOK_TEXTOUT) != 0 ? device.Fn<PFN_DrvTextOut>(INDEX_DrvTextOut) : nullptr;
  if (text_out != nullptr) {
    EngFont* engine_font = DeviceFont(device, font);
    if (engine_font != nullptr) {
      EngString str;
      FillString(font, run, engine_font, str);
      // An upright run's background is the driver's opaque rectangle; a
      // turned one's cell is painted by the engine first.
      RECTL opaque_rect{};
      bool has_opaque = false;
      if (opaque) {
        opaque_rect = *opaque;
        has_opaque = true;
      }
      if (cell_opaque) {
        if (AxisAligned(font)) {
          const RECTL& b = str.so.rclBkGround;
          opaque_rect = has_opaque ? RECTL{std::min(opaque_rect.left, b.left),
                                           std::min(opaque_rect.top, b.top),
                                           std::max(opaque_rect.right, b.right),
                                           std::max(opaque_rect.bottom, b.bottom)}
                                   : b;
          has_opaque = true;
        } else {
          pixman_region32_t under;
          pixman_region32_init(&under);
          AddCell(font, run, &under);
          if (clip_rect) CutTo(&under, *clip_rect);
          SolidBrush brush(dc, dc.state.bk_color);
          ok = PaintRegion(dc, under, brush.bo(), kCopy);
          pixman_region32_fini(&under);
        }
      }
      if (has_opaque && clip_rect) {
        opaque_rect = {std::max(opaque_rect.left, clip_rect->left),
                       std::max(opaque_rect.top, clip_rect->top),
                       std::min(opaque_rect.right, clip_rect->right),
                       std::min(opaque_rect.bottom, clip_rect->bottom)};
        has_opaque = opaque_rect.right > opaque_rect.left && opaque_rect.bottom > opaque_rect.top;
      }
      SolidBrush fore(dc, dc.state.text_color);
      SolidBrush back(dc, dc.state.bk_color);
      POINTL origin{0, 0};
      if (text_out(target, &str.so, &engine_font->fo, &clip.co, nullptr,
                   has_opaque ? &opaque_rect : nullptr, fore.bo(), back.bo(), &origin,
                   kTextMix) != FALSE) {
        pixman_region32_t lines;
        pixman_region32_init(&lines);
        AddLines(font, run, &lines);
        if (clip_rect) CutTo(&lines, *clip_rect);
        if (pixman_region32_not_empty(&lines)) ok = PaintRegion(dc, lines, fore.bo(), kCopy) && ok;
        pixman_region32_fini(&lines);
        return ok;
      }
    }
  }
  // The engine draws: as a path when the driver takes glyphs as paths and
  // fills paths, else as pixels.
  EngFont* engine_font = DeviceFont(device, font);
  const bool as_path = engine_font != nullptr && engine_font->glyph_mode == FO_PATHOBJ &&
                       (surface->hooks & HOOK_FILLPATH) != 0 &&
                       device.Fn<PFN_DrvFillPath>(INDEX_DrvFillPath) != nullptr;
  return EngineText(dc, font, run, true, as_path) && ok;
}

bool DrawsPixels(const Dc& dc) {
  const SURFOBJ* target = dc.Target();
  return dc.kind == Dc::Kind::kMemory && target != nullptr && target->iType == STYPE_BITMAP;
}

// Lays out and draws one run on whatever the context draws on.
bool Output(Dc& dc, const Realization& font, Run& run) {
  Lay(dc, font, run);
  if (!Drawable(font) || run.glyphs.empty()) {
    if (!(run.rect != nullptr && (run.options & ETO_OPAQUE)) || !Drawable(font)) return true;
  }
  if (DrawsPixels(dc)) return EngineText(dc, font, run, true, false);
  if (dc.kind == Dc::Kind::kPrinter && dc.device != nullptr && dc.Target() != nullptr)
    return PrinterText(dc, font, run);
  return true;
}

// The text's lines as DrawTextW lays them out, prefixes taken out.
std::vector<std::u16string> Lines(const Realization& font, std::u16string_view text, UINT format,
                                  double width) {
  std::u16string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!(format & DT_NOPREFIX) && text[i] == u'&' && i + 1 < text.size()) ++i;
    plain += text[i];
  }
  std::vector<std::u16string> lines(1);
  for (char16_t c : plain) {
    if (c == u'\r') continue;
    if (c == u'\n') {
      if (!(format & DT_SINGLELINE)) lines.emplace_back();
      continue;
    }
    lines.back() += c;
  }
  if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) return lines;
  std::vector<std::u16string> wrapped;
  for (const auto& line : lines) {
    std::u16string current;
    size_t start = 0;
    while (start <= line.size()) {
      size_t end = line.find(u' ', start);
      if (end == std::u16string::npos) end = line.size();
      const std::u16string word = line.substr(start, end - start);
      const std::u16string joined = current.empty() ? word : current + u' ' + word;
      if (!current.empty() && LineWidth(font, joined, TabStop(font, format)) > width) {
        wrapped.push_back(current);
        current = word;
      } else {
        current = joined;
      }
      start = end + 1;
    }
    wrapped.push_back(current);
  }
  return wrapped;
}

LONG Round(double v) { return static_cast<LONG>(std::lround(v)); }

}  // namespace
}  // namespace plat::gdi

using namespace plat::gdi;

extern "C" {

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* log) {
  if (log == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto font = std::make_shared<Font>();
  font->log = *log;
  font->log.lfFaceName[LF_FACESIZE - 1] = 0;
  return reinterpret_cast<HFONT>(plat::AddHandle(font));
}

int WINAPI GetObjectW(HGDIOBJ handle, int size, LPVOID buffer) {
  auto object = ObjectOf(handle);
  const void* record = nullptr;
  int bytes = 0;
  BITMAP bitmap_record{};
  WORD palette_count = 0;
  if (auto* font = dynamic_cast<const Font*>(object.get())) {
    record = &font->log;
    bytes = sizeof(LOGFONTW);
  } else if (auto* brush = dynamic_cast<const Brush*>(object.get())) {
    record = &brush->log;
    bytes = sizeof(LOGBRUSH);
  } else if (auto* bitmap = dynamic_cast<const Bitmap*>(object.get())) {
    if (!BitmapRecord(*bitmap, &bitmap_record)) return 0;
    record = &bitmap_record;
    bytes = sizeof(BITMAP);
  } else if (auto* palette = dynamic_cast<const Palette*>(object.get())) {
    palette_count = static_cast<WORD>(palette->entries.size());
    record = &palette_count;
    bytes = sizeof(WORD);
  } else {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (buffer == nullptr) return bytes;
  if (size <= 0) return 0;
  bytes = std::min(bytes, size);
  std::memcpy(buffer, record, static_cast<size_t>(bytes));
  return bytes;
}

UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
  auto dc = TextDc(hdc);
  if (dc == nullptr) return GDI_ERROR;
  return std::exchange(dc->state.text_align, align & TA_MASK);
}

UINT WINAPI GetTextAlign(HDC hdc) {
  auto dc = TextDc(hdc);
  return dc == nullptr ? GDI_ERROR : dc->state.text_align;
}

BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size) {
  auto dc = TextDc(hdc);
  if (dc == nullptr) return FALSE;
  if (size == nullptr || count < 0 || (text == nullptr && count > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard guard(FontLock());
  Realization font;
  if (!Realize(hdc, *dc, &font)) return FALSE;
  size->cx = Round(Width(font, Text(text, count)));
  size->cy = font.Height();
  return TRUE;
}

BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text,
                        UINT count, const INT* dx) {
  auto dc = TextDc(hdc);
  if (dc == nullptr) return FALSE;
  if ((text == nullptr && count > 0) || count > 0x7FFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard guard(FontLock());
  Realization font;
  if (!Realize(hdc, *dc, &font)) return FALSE;
  Run run;
  run.text = std::u16string_view(text != nullptr ? text : u"", count);
  run.options = options;
  run.rect = rect;
  run.dx = dx;
  run.align = dc->state.text_align;
  run.at = (run.align & TA_UPDATECP) ? dc->state.current : POINT{x, y};
  std::vector<INT> advances;
  if (dx != nullptr) {
    const double unit = std::hypot(font.along[0], font.along[1]);
    for (UINT i = 0; i < count; ++i)
      advances.push_back(static_cast<INT>(std::lround(dx[i] * unit)));
  }
  const bool ok = Output(*dc, font, run);
  if (run.align & TA_UPDATECP) dc->state.current = run.end;
  Record(hdc, *dc, std::u16string(run.text), ToDevice(dc->state, run.at.x, run.at.y), run.align,
         options, std::move(advances));
  return ok ? TRUE : FALSE;
}

BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) {
  if (count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return ExtTextOutW(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

BOOL WINAPI PolyTextOutW(HDC hdc, const POLYTEXTW* texts, int count) {
  if (texts == nullptr || count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (int i = 0; i < count; ++i) {
    const POLYTEXTW& t = texts[i];
    if (!ExtTextOutW(hdc, t.x, t.y, t.uiFlags, &t.rcl, t.lpstr, t.n, t.pdx)) return FALSE;
  }
  return TRUE;
}

int WINAPI DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format) {
  auto dc = TextDc(hdc);
  if (dc == nullptr) return 0;
  if (rect == nullptr || (text == nullptr && count != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard guard(FontLock());
  Realization font;
  if (!Realize(hdc, *dc, &font)) return 0;
  const double box_width = rect->right - rect->left;
  const std::vector<std::u16string> lines = Lines(font, Text(text, count), format, box_width);
  const LONG tab = TabStop(font, format);
  const LONG line_height = font.Height();
  const LONG height = line_height * static_cast<LONG>(lines.size());
  if (format & DT_CALCRECT) {
    double widest = 0;
    for (const auto& line : lines) widest = std::max(widest, LineWidth(font, line, tab));
    if (!(format & DT_WORDBREAK)) rect->right = rect->left + Round(widest);
    rect->bottom = rect->top + height;
    return height;
  }
  LONG top = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) top = rect->top + (rect->bottom - rect->top - height) / 2;
    if (format & DT_BOTTOM) top = rect->bottom - height;
  }
  bool ok = true;
  for (size_t i = 0; i < lines.size(); ++i) {
    double end = 0;
    const std::vector<Segment> segments = Segments(font, lines[i], tab, &end);
    const LONG width = Round(end);
    LONG left = rect->left;
    if (format & DT_CENTER) left = rect->left + (rect->right - rect->left - width) / 2;
    if (format & DT_RIGHT) left = rect->right - width;
    const LONG y = top + line_height * static_cast<LONG>(i);
    // The record keeps the line whole, tabs and all; each segment between
    // tabs is drawn at its stop.
    Record(hdc, *dc, lines[i], ToDevice(dc->state, left, y), TA_LEFT | TA_TOP, 0, {});
    for (const Segment& segment : segments) {
      if (segment.text.empty() && segments.size() > 1) continue;
      Run run;
      run.text = segment.text;
      run.at = {left + Round(segment.at), y};
      run.align = TA_LEFT | TA_TOP;
      // Lines are cut to the rectangle unless DT_NOCLIP.
      run.options = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
      run.rect = rect;
      ok = Output(*dc, font, run) && ok;
    }
  }
  return ok ? height : 0;
}

}  // extern "C"

namespace ctl {

std::vector<TextOutput> TextOutputs() {
  std::lock_guard guard(plat::gdi::g_record_lock);
  return plat::gdi::g_outputs;
}

void ClearTextOutputs() {
  std::lock_guard guard(plat::gdi::g_record_lock);
  plat::gdi::g_outputs.clear();
}

}  // namespace ctl
