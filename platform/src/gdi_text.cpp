// Fonts and text of the GDI client: logical fonts measured on TrueType
// outlines with FreeType, text output recorded on the device context (see
// <platform/win/gdi_text.h> for what is and is not drawn).
#include "gdi_raster.h"
#include "state.h"

#include <platform/control/gdi.h>
#include <platform/win32.h>

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace plat::gdi {
namespace {

// Picks a DejaVu file for each logical font, measures text from its unscaled outlines, and records
// text output for the control interface. A text call gets its context from TextDc, takes
// g_font_lock, has Realize turn the selected font into device sizes, and then measures or draws.
// ExtTextOutW and DrawTextW record the text first and call PaintRun only when DrawsPixels finds a
// bitmap behind a memory context. Record takes g_record_lock while g_font_lock is held, so the two
// must not be taken in the opposite order.
constexpr char kFontFolder[] = "/usr/share/fonts/truetype/dejavu/";

// FreeType faces are not safe to share between threads: every use of the
// library and its faces holds this lock.
std::mutex g_font_lock;
FT_Library g_library = nullptr;
// One face per font file. Realized holds plain pointers to these faces, so freeing one means first
// making sure no text call is using it.
std::map<std::string, FT_Face> g_faces;

std::mutex g_record_lock;
std::vector<ctl::TextOutput> g_outputs;

// Only the recorded output is dropped on a reset; the library and the loaded faces stay for later
// calls.
const plat::ResetHook g_reset([] {
  std::lock_guard guard(g_record_lock);
  g_outputs.clear();
});

// Looks for the words inside the face name after lowering its ASCII letters, so the words must be
// given in lower case. "Courier New" becomes "courier new" and matches "courier". Characters
// outside ASCII turn into '?'.
bool FaceNameHas(const LOGFONTW& font, std::initializer_list<const char*> words) {
  std::string name;
  for (size_t i = 0; i < LF_FACESIZE && font.lfFaceName[i] != 0; ++i) {
    const char16_t c = font.lfFaceName[i];
    name += c < 0x80 ? static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c) : '?';
  }
  for (const char* word : words) {
    if (name.find(word) != std::string::npos) return true;
  }
  return false;
}

// The font file that stands in for a logical font.
std::string FontFile(const LOGFONTW& font) {
  // The high four bits hold the family and the low two the pitch. Fixed pitch is decided first and
  // rules out serif. "Times New Roman" with weight 700 and italic set gives
  // DejaVuSerif-BoldItalic.ttf; a plain sans font gives DejaVuSans.ttf without a dash.
  const BYTE family = font.lfPitchAndFamily & 0xF0;
  const bool mono = (font.lfPitchAndFamily & 0x03) == FIXED_PITCH || family == FF_MODERN ||
                    FaceNameHas(font, {"courier", "mono", "consol", "fixed"});
  const bool serif = !mono && (family == FF_ROMAN ||
                               FaceNameHas(font, {"times", "serif", "roman", "georgia", "mincho"}));
  const bool bold = font.lfWeight >= FW_SEMIBOLD;
  const bool italic = font.lfItalic != 0;
  std::string file = mono ? "DejaVuSansMono" : serif ? "DejaVuSerif" : "DejaVuSans";
  // The serif files name their slanted style Italic, the sans and mono files Oblique.
  const char* slant = serif ? "Italic" : "Oblique";
  if (bold || italic) file += std::string("-") + (bold ? "Bold" : "") + (italic ? slant : "");
  return kFontFolder + file + ".ttf";
}

// Callers hold g_font_lock.
FT_Face FaceFor(const LOGFONTW& font) {
  if (g_library == nullptr && FT_Init_FreeType(&g_library) != 0) return nullptr;
  const std::string file = FontFile(font);
  auto found = g_faces.find(file);
  if (found != g_faces.end()) return found->second;
  FT_Face face = nullptr;
  // A failed load is not cached, so a later call tries the file again.
  if (FT_New_Face(g_library, file.c_str(), 0, &face) != 0) return nullptr;
  g_faces.emplace(file, face);
  return face;
}

// A logical font made concrete on one device context: sizes in device
// pixels and the scale from logical units.
struct Realized {
  // Borrowed from g_faces and usable only while g_font_lock is held.
  FT_Face face = nullptr;
  double units_per_em = 1;
  double em = 0;                                            // device pixels per em
  double x_scale = 1;                                       // horizontal stretch from lfWidth
  double ascent = 0, descent = 0, average = 0, widest = 0;  // font units
  double sx = 1, sy = 1;                                    // device pixels per logical unit
  LOGFONTW log{};

  // Font units to device pixels: with 2048 units per em and an em of 16, a glyph of 1024 units is
  // 8 pixels. The lfWidth stretch is left out, so heights can use this too; horizontal callers
  // multiply by x_scale themselves.
  double Device(double units) const { return units * em / units_per_em; }
  double Advance(char16_t c) const { return GlyphAdvance(FT_Get_Char_Index(face, c)); }
  double GlyphAdvance(FT_UInt glyph) const {
    FT_Fixed advance = 0;
    // FT_LOAD_NO_SCALE gives the advance in font units, so the result does not depend on any size
    // set on the shared face.
    if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
    return Device(static_cast<double>(advance)) * x_scale;
  }
  // Width of a run in device pixels.
  double Width(std::u16string_view text) const {
    double width = 0;
    // Advances are added one by one, without kerning. PaintRun places glyphs by the same advances,
    // so measured and drawn widths agree.
    for (char16_t c : text) width += Advance(c);
    return width;
  }
  // Divides by the scale, which Realize has checked to be above zero.
  LONG LogicalX(double device) const { return static_cast<LONG>(std::lround(device / sx)); }
  LONG LogicalY(double device) const { return static_cast<LONG>(std::lround(device / sy)); }
  // Cell height and ascent in logical units; a positive lfHeight comes
  // back exactly.
  LONG Height() const { return LogicalY(Device(ascent + descent)); }
  LONG Ascent() const { return LogicalY(Device(ascent)); }
};

const LOGFONTW& SelectedFont(const Dc& dc) {
  // The zeroed font used when none is selected leads to DejaVuSans at the default size of 12
  // points. It is static because a reference to it is returned.
  static const LOGFONTW kNone{};
  auto* font = dynamic_cast<const Font*>(dc.state.font.get());
  return font != nullptr ? font->log : kNone;
}

// Callers hold g_font_lock.
bool Realize(HDC hdc, const Dc& dc, Realized& out) {
  out.log = SelectedFont(dc);
  out.face = FaceFor(out.log);
  if (out.face == nullptr) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  // A fallback is needed because Device divides by this value.
  out.units_per_em = out.face->units_per_EM != 0 ? out.face->units_per_EM : 2048;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(out.face, FT_SFNT_OS2));
  out.ascent = os2 != nullptr ? os2->usWinAscent : out.face->ascender;
  // FreeType's descender is negative below the baseline, while usWinDescent counts downwards as
  // positive; the sign is turned so both mean the same.
  out.descent = os2 != nullptr ? os2->usWinDescent : -out.face->descender;
  out.average =
      os2 != nullptr && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : out.units_per_em / 2;
  out.widest = out.face->bbox.xMax - out.face->bbox.xMin;

  const XFORML m = DeviceMatrix(dc.state);
  // The lengths of the transformed unit vectors, so a rotation leaves the scale at 1. A matrix
  // that flattens an axis gives 0 and is refused, as LogicalX and LogicalY divide by these.
  out.sx = std::hypot(m.eM11, m.eM12);
  out.sy = std::hypot(m.eM21, m.eM22);
  if (out.sx <= 0 || out.sy <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const LONG height = out.log.lfHeight;
  if (height < 0) {
    // A negative height is the em size itself: -16 at scale 1 gives an em of 16 pixels.
    out.em = -static_cast<double>(height) * out.sy;
  } else if (height > 0) {
    // A positive height is the whole cell, ascent plus descent. With 2048 units per em and a cell
    // of 2400 units, height 24 gives an em of 24 * 2048 / 2400 = 20.48, and Height() returns 24
    // again.
    out.em = height * out.sy * out.units_per_em / (out.ascent + out.descent);
  } else {
    // 12 points at the device's resolution, already in device pixels and so not multiplied by sy:
    // 16 pixels at 96 dpi.
    out.em = 12.0 * GetDeviceCaps(hdc, LOGPIXELSY) / 72.0;
  }
  if (out.log.lfWidth != 0) {
    // Must come after em is set, because Device uses it. lfWidth is the wanted average width: 10
    // against a natural 8 pixels stretches by 1.25.
    out.x_scale = std::abs(static_cast<double>(out.log.lfWidth)) * out.sx / out.Device(out.average);
  }
  return true;
}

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
  // The font, colours and background mode are stored as they are at this call, so later changes to
  // the context do not alter the entry. It is built before the lock, which then covers only the
  // append.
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
  // A negative count means the text ends at its zero character; otherwise the count is trusted to
  // fit the buffer.
  if (count >= 0) return {text, static_cast<size_t>(count)};
  size_t length = 0;
  while (text[length] != 0) ++length;
  return {text, length};
}

// A device rectangle from a logical one, corners put in order.
RECTL DeviceRect(const DcState& state, const RECT& r) {
  // An axis that runs the other way in device space swaps the corners, so they are sorted. Callers
  // rely on this when they cast widths and heights to unsigned.
  const POINT a = ToDevice(state, r.left, r.top), b = ToDevice(state, r.right, r.bottom);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

void AddRect(pixman_region32_t* region, const RECTL& r) {
  // An empty or reversed rectangle is skipped, since its size would wrap in the unsigned casts.
  if (r.right > r.left && r.bottom > r.top)
    pixman_region32_union_rect(region, region, r.left, r.top,
                               static_cast<unsigned>(r.right - r.left),
                               static_cast<unsigned>(r.bottom - r.top));
}

// How a run is drawn: its glyphs (character codes or glyph indices), the
// device advance of each, and what surrounds it.
struct Run {
  std::vector<FT_UInt> glyphs;
  // Must be as long as glyphs, because PaintRun indexes both with one counter.
  std::vector<double> advances;  // device pixels
  POINT origin{};                // device
  UINT align = 0;
  UINT options = 0;
  const RECT* rect = nullptr;  // logical: ETO_OPAQUE, ETO_CLIPPED
};

// Draws a run on a bitmap target with the outlines of the face that
// measured it (cairo-ft), each glyph at its measured advance, so the ink
// stays in the box the extent calls answer. An opaque background fills the
// run's cell; ETO_OPAQUE fills the rectangle, ETO_CLIPPED cuts to it.
// Callers hold g_font_lock.
bool PaintRun(Dc& dc, const Realized& font, const Run& run) {
  double width = 0;
  for (double a : run.advances) width += a;
  const LONG ascent = std::lround(font.Device(font.ascent));
  const LONG cell = std::lround(font.Device(font.ascent + font.descent));
  double left = run.origin.x;
  // TA_CENTER contains the TA_RIGHT bit, so it is compared as a whole and tested first.
  // TA_BASELINE and TA_BOTTOM below overlap in the same way.
  if ((run.align & TA_CENTER) == TA_CENTER) {
    left -= width / 2;
  } else if (run.align & TA_RIGHT) {
    left -= width;
  }
  // The baseline is found from the reference point. With y 100, ascent 15 and cell 20, top
  // alignment gives 115, baseline alignment 100, and bottom alignment 95 with a box from 80 to
  // 100.
  LONG baseline = run.origin.y + ascent;
  if ((run.align & TA_BASELINE) == TA_BASELINE) {
    baseline = run.origin.y;
  } else if (run.align & TA_BOTTOM) {
    baseline = run.origin.y - (cell - ascent);
  }
  const RECTL box{static_cast<LONG>(std::floor(left)), baseline - ascent,
                  static_cast<LONG>(std::ceil(left + width)), baseline - ascent + cell};
  const RECTL frame = run.rect != nullptr ? DeviceRect(dc.state, *run.rect) : RECTL{};
  bool ok = true;
  SolidBrush background(dc, dc.state.bk_color);
  // Both background areas are joined into one region, so a spot covered by the rectangle and the
  // cell is painted once. Clipping applies to the background as well as to the ink.
  pixman_region32_t under;
  pixman_region32_init(&under);
  if (run.rect != nullptr && (run.options & ETO_OPAQUE)) AddRect(&under, frame);
  if (dc.state.bk_mode == OPAQUE) AddRect(&under, box);
  if (run.rect != nullptr && (run.options & ETO_CLIPPED)) {
    pixman_region32_intersect_rect(&under, &under, frame.left, frame.top,
                                   static_cast<unsigned>(frame.right - frame.left),
                                   static_cast<unsigned>(frame.bottom - frame.top));
  }
  if (pixman_region32_not_empty(&under)) ok = PaintRegion(dc, under, background.bo(), 0xF0);
  pixman_region32_fini(&under);

  // Ink may reach past the advances (overhangs): the canvas is a cell
  // wider on each side.
  const RECTL area = DrawArea(dc, box, cell);
  // Not initialised here: CoverArea receives it and has to set it up, because the lines are added
  // to it and it is released below.
  pixman_region32_t ink;
  CoverArea(
      area,
      [&](cairo_t* cr, double dx, double dy) {
        cairo_font_face_t* face =
            cairo_ft_font_face_create_for_ft_face(font.face, FT_LOAD_NO_HINTING);
        cairo_set_font_face(cr, face);
        cairo_matrix_t size;
        // The stretch applies to x alone, matching the factor GlyphAdvance puts on the advances.
        cairo_matrix_init_scale(&size, font.em * font.x_scale, font.em);
        cairo_set_font_matrix(cr, &size);
        cairo_font_options_t* options = cairo_font_options_create();
        // Without antialiasing a pixel is either covered or not, which suits a region filled with
        // one solid colour.
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_set_font_options(cr, options);
        std::vector<cairo_glyph_t> glyphs;
        double x = left;
        for (size_t i = 0; i < run.glyphs.size(); ++i) {
          // dx and dy move device positions onto the canvas. x stays fractional, so rounding
          // errors do not build up along the run.
          glyphs.push_back({run.glyphs[i], x + dx, baseline + dy});
          x += run.advances[i];
        }
        cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
        cairo_font_options_destroy(options);
        cairo_font_face_destroy(face);
      },
      &ink);
  // Underline and strike-out lines run the width of the advances.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(font.face, FT_SFNT_OS2));
  // Positions count upwards from the baseline in font units, so they are subtracted. At least one
  // pixel is drawn, so the line cannot vanish at small sizes.
  auto line = [&](double top_position, double thickness) {
    const LONG top = baseline - std::lround(font.Device(top_position));
    const LONG height = std::max<LONG>(1, std::lround(font.Device(thickness)));
    AddRect(&ink, {box.left, top, box.right, top + height});
  };
  if (font.log.lfUnderline)
    line(font.face->underline_position + font.face->underline_thickness / 2.0,
         font.face->underline_thickness);
  if (font.log.lfStrikeOut && os2 != nullptr) line(os2->yStrikeoutPosition, os2->yStrikeoutSize);
  // Clipped after the lines are added, so underline and strike-out are cut too.
  if (run.rect != nullptr && (run.options & ETO_CLIPPED)) {
    pixman_region32_intersect_rect(&ink, &ink, frame.left, frame.top,
                                   static_cast<unsigned>(frame.right - frame.left),
                                   static_cast<unsigned>(frame.bottom - frame.top));
  }
  SolidBrush text(dc, dc.state.text_color);
  // PaintRegion stands before ok so that the text is still painted when the background failed; the
  // result reports either failure.
  ok = PaintRegion(dc, ink, text.bo(), 0xF0) && ok;
  pixman_region32_fini(&ink);
  return ok;
}

bool DrawsPixels(const Dc& dc) {
  // Other contexts have their text recorded but not drawn.
  const SURFOBJ* target = dc.Target();
  return dc.kind == Dc::Kind::kMemory && target != nullptr && target->iType == STYPE_BITMAP;
}

// The text's lines as DrawTextW lays them out, prefixes taken out.
std::vector<std::u16string> Lines(const Realized& font, std::u16string_view text, UINT format,
                                  double width) {
  std::u16string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    // Skips the '&' and keeps what follows: "&File" gives "File" and "A&&B" gives "A&B". A '&' at
    // the very end has nothing to mark and stays.
    if (!(format & DT_NOPREFIX) && text[i] == u'&' && i + 1 < text.size()) ++i;
    plain += text[i];
  }
  // Starts with one line, so empty text still yields one empty line and DrawTextW returns one
  // line's height.
  std::vector<std::u16string> lines(1);
  for (char16_t c : plain) {
    // Carriage returns are dropped, so a CR LF pair makes a single break.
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
    // Running up to and including the size lets an empty line pass through once, so blank lines
    // survive wrapping.
    while (start <= line.size()) {
      size_t end = line.find(u' ', start);
      if (end == std::u16string::npos) end = line.size();
      const std::u16string word = line.substr(start, end - start);
      const std::u16string joined = current.empty() ? word : current + u' ' + word;
      // Both widths are device pixels. With 10 pixels per character and a width of 55, "aa bb cc"
      // splits into "aa bb" (50) and "cc", as all three words would need 80. A single word wider
      // than the limit stays whole on its own line.
      if (!current.empty() && font.Width(joined) > width) {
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
  // Ends the stored name in any case, so GetObjectW hands back a terminated string.
  font->log.lfFaceName[LF_FACESIZE - 1] = 0;
  return reinterpret_cast<HFONT>(plat::AddHandle(font));
}

int WINAPI GetObjectW(HGDIOBJ handle, int size, LPVOID buffer) {
  auto object = ObjectOf(handle);
  const void* record = nullptr;
  int bytes = 0;
  if (auto* font = dynamic_cast<const Font*>(object.get())) {
    record = &font->log;
    bytes = sizeof(LOGFONTW);
  } else if (auto* brush = dynamic_cast<const Brush*>(object.get())) {
    record = &brush->log;
    bytes = sizeof(LOGBRUSH);
  } else {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // A null buffer asks for the record's size, and size is ignored.
  if (buffer == nullptr) return bytes;
  if (size <= 0) return 0;
  // A short buffer gets the first part of the record, and the return value says how many bytes
  // were written.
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

BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW metrics) {
  auto dc = TextDc(hdc);
  if (dc == nullptr) return FALSE;
  if (metrics == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard guard(g_font_lock);
  Realized font;
  if (!Realize(hdc, *dc, font)) return FALSE;
  TEXTMETRICW tm{};
  tm.tmHeight = font.Height();
  tm.tmAscent = font.Ascent();
  // Taken as a difference rather than rounded separately, so ascent and descent add up exactly to
  // the height.
  tm.tmDescent = tm.tmHeight - tm.tmAscent;
  // What the cell has beyond the em: a height of 24 with an em of 20.48, rounded to 20, gives 4.
  tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - font.LogicalY(font.em));
  tm.tmAveCharWidth = font.LogicalX(font.Device(font.average) * font.x_scale);
  tm.tmMaxCharWidth = font.LogicalX(font.Device(font.widest) * font.x_scale);
  tm.tmWeight = font.log.lfWeight != 0 ? font.log.lfWeight : FW_NORMAL;
  tm.tmDigitizedAspectX = GetDeviceCaps(hdc, LOGPIXELSX);
  tm.tmDigitizedAspectY = GetDeviceCaps(hdc, LOGPIXELSY);
  tm.tmFirstChar = u' ';
  tm.tmLastChar = 0xFFFC;
  tm.tmDefaultChar = u'?';
  tm.tmBreakChar = u' ';
  tm.tmItalic = font.log.lfItalic;
  tm.tmUnderlined = font.log.lfUnderline;
  tm.tmStruckOut = font.log.lfStrikeOut;
  // Low bits: 1 variable pitch (sic), 2 vector, 4 TrueType.
  const bool fixed = FT_IS_FIXED_WIDTH(font.face);
  tm.tmPitchAndFamily =
      static_cast<BYTE>((font.log.lfPitchAndFamily & 0xF0) | (fixed ? 0 : 1) | 2 | 4);
  tm.tmCharSet = font.log.lfCharSet;
  *metrics = tm;
  return TRUE;
}

BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size) {
  auto dc = TextDc(hdc);
  if (dc == nullptr) return FALSE;
  if (size == nullptr || count < 0 || (text == nullptr && count > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard guard(g_font_lock);
  Realized font;
  if (!Realize(hdc, *dc, font)) return FALSE;
  // Rounded once after adding up: three glyphs of 7.4 give 22, not three times 7.
  size->cx = font.LogicalX(font.Width(Text(text, count)));
  size->cy = font.Height();
  return TRUE;
}

BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text,
                        UINT count, const INT* dx) {
  auto dc = TextDc(hdc);
  if (dc == nullptr) return FALSE;
  if (text == nullptr && count > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A null text gets here only with a count of zero; the empty literal gives the view a valid
  // pointer.
  const std::u16string_view chars(text != nullptr ? text : u"", count);
  std::lock_guard guard(g_font_lock);
  Realized font;
  if (!Realize(hdc, *dc, font)) return FALSE;
  Run run;
  for (char16_t c : chars)
    run.glyphs.push_back(options & ETO_GLYPH_INDEX ? c : FT_Get_Char_Index(font.face, c));
  std::vector<INT> advances;
  for (UINT i = 0; i < count; ++i) {
    if (dx != nullptr) {
      // The recorded advance is rounded while the painted one is not: dx 7 at scale 1.5 is
      // recorded as 11 and drawn as 10.5. Without dx the recorded list stays empty.
      advances.push_back(static_cast<INT>(std::lround(dx[i] * font.sx)));
      run.advances.push_back(dx[i] * font.sx);
    } else {
      run.advances.push_back(font.GlyphAdvance(run.glyphs[i]));
    }
  }
  // Without advances, glyph indices are not measured (as before: the
  // current position does not move for them).
  double width = 0;
  if (dx != nullptr || !(options & ETO_GLYPH_INDEX))
    for (double a : run.advances) width += a;
  const UINT align = dc->state.text_align;
  // With TA_UPDATECP the x and y arguments are ignored. The position is copied before the next
  // line moves it, so this run starts at the old one.
  POINT origin = (align & TA_UPDATECP) ? dc->state.current : POINT{x, y};
  if (align & TA_UPDATECP) dc->state.current.x += font.LogicalX(width);
  run.origin = ToDevice(dc->state, origin.x, origin.y);
  run.align = align;
  run.options = options;
  run.rect = rect;
  // Recorded before painting, so the entry exists even when PaintRun fails and FALSE is returned.
  Record(hdc, *dc, std::u16string(chars), run.origin, align, options, std::move(advances));
  if (DrawsPixels(*dc) && !PaintRun(*dc, font, run)) return FALSE;
  return TRUE;
}

BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) {
  // Checked before the cast, which would turn a negative count into a huge one.
  if (count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return ExtTextOutW(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

int WINAPI DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format) {
  auto dc = TextDc(hdc);
  if (dc == nullptr) return 0;
  if (rect == nullptr || (text == nullptr && count != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Held to the end of the call. The mutex is not recursive, so the lines below go to Record and
  // PaintRun directly; calling ExtTextOutW here would deadlock.
  std::lock_guard guard(g_font_lock);
  Realized font;
  if (!Realize(hdc, *dc, font)) return 0;
  // Scaled to device pixels because Lines compares it with Realized::Width.
  const double box_width = (rect->right - rect->left) * font.sx;
  const std::vector<std::u16string> lines = Lines(font, Text(text, count), format, box_width);
  const LONG line_height = font.Height();
  const LONG height = line_height * static_cast<LONG>(lines.size());
  if (format & DT_CALCRECT) {
    double widest = 0;
    for (const auto& line : lines) widest = std::max(widest, font.Width(line));
    // Only the rectangle changes in this mode; nothing is recorded or drawn. With word breaks the
    // given width was the wrapping limit, so only the bottom moves.
    if (!(format & DT_WORDBREAK)) rect->right = rect->left + font.LogicalX(widest);
    rect->bottom = rect->top + height;
    return height;
  }
  LONG top = rect->top;
  if (format & DT_SINGLELINE) {
    // A height of 24 in a rectangle from 0 to 100 starts at 38. DT_BOTTOM is tested afterwards and
    // wins if both are set.
    if (format & DT_VCENTER) top = rect->top + (rect->bottom - rect->top - height) / 2;
    if (format & DT_BOTTOM) top = rect->bottom - height;
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    const LONG width = font.LogicalX(font.Width(lines[i]));
    LONG left = rect->left;
    // The horizontal placement is worked out here, so the run is always drawn left and top
    // aligned, whatever SetTextAlign has set. DT_RIGHT wins over DT_CENTER.
    if (format & DT_CENTER) left = rect->left + (rect->right - rect->left - width) / 2;
    if (format & DT_RIGHT) left = rect->right - width;
    const LONG y = top + line_height * static_cast<LONG>(i);
    Run run;
    run.origin = ToDevice(dc->state, left, y);
    run.align = TA_LEFT | TA_TOP;
    // Lines are cut to the rectangle unless DT_NOCLIP.
    run.options = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
    run.rect = rect;
    // One entry per line, with '&' prefixes removed. The options are recorded as 0 even when the
    // painted run is clipped.
    Record(hdc, *dc, lines[i], run.origin, run.align, 0, {});
    if (!DrawsPixels(*dc)) continue;
    for (char16_t c : lines[i]) {
      run.glyphs.push_back(FT_Get_Char_Index(font.face, c));
      run.advances.push_back(font.Advance(c));
    }
    // A failure ends the call with 0; lines before it are already painted, and this one is already
    // recorded.
    if (!PaintRun(*dc, font, run)) return 0;
  }
  return height;
}

}  // extern "C"

namespace ctl {

std::vector<TextOutput> TextOutputs() {
  std::lock_guard guard(plat::gdi::g_record_lock);
  // Returns a copy made under the lock, so the caller can walk it while other threads go on
  // drawing.
  return plat::gdi::g_outputs;
}

void ClearTextOutputs() {
  std::lock_guard guard(plat::gdi::g_record_lock);
  plat::gdi::g_outputs.clear();
}

}  // namespace ctl
