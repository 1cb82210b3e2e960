// A logical font realised on a context, and the glyph outlines it draws
// (see gdi_font.h).
#include "gdi/gdi_font.h"

#include <platform/win32.h>

#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>

namespace plat::gdi {

namespace {

// The slant of a simulated italic (x moves by this much of y) and the
// width a simulated bold adds to every stroke, as a share of the em.
constexpr double kItalicSlant = 0.25;
constexpr double kBoldShare = 1.0 / 32;
// The largest em a glyph is drawn at, in device pixels: 28.4 device
// coordinates of larger glyphs could leave the FIX range.
constexpr double kLargestEm = 131072;
// The largest em of a logical font, in logical units, so that every size
// answered in logical units fits a LONG.
constexpr double kLargestLogicalEm = 1 << 24;

// State passed through FreeType's user pointer to the four callbacks below. They map each point
// with Map and append it with Add to the subpath that MoveTo began last.
struct Decomposer {
  // Four numbers: the first two are the device image of one font unit along x, the last two of one
  // along y.
  const double* m;
  double ox, oy;  // device pixels
  std::vector<Subpath>* out;
  // The current point in font units, before mapping, which ConicTo needs as the start of its
  // curve.
  FT_Vector last{};
  bool overflow = false;

  // Converts font units to 28.4 device coordinates: 10.3 pixels become 165. The limit of 2^26
  // pixels keeps the result within 2^30, and the negated tests also catch NaN. A point out of
  // range sets overflow, which stays set for the whole outline.
  POINTFIX Map(const FT_Vector& v) {
    const double x = ox + m[0] * v.x + m[2] * v.y;
    const double y = oy + m[1] * v.x + m[3] * v.y;
    if (!(std::abs(x) < (1 << 26)) || !(std::abs(y) < (1 << 26))) {
      overflow = true;
      return {0, 0};
    }
    return {static_cast<FIX>(std::lround(x * 16)), static_cast<FIX>(std::lround(y * 16))};
  }
  // Neighbouring segments of the same kind share one run: two lines and then a curve make a run of
  // 2 points and a Bezier run of 3. A run does not repeat its starting point, which is where the
  // previous one ended.
  void Add(bool bezier, std::initializer_list<POINTFIX> points) {
    if (out->empty()) return;
    auto& runs = out->back().runs;
    if (runs.empty() || runs.back().bezier != bezier) runs.push_back({bezier, {}});
    runs.back().points.insert(runs.back().points.end(), points);
  }
};

int MoveTo(const FT_Vector* to, void* user) {
  auto* d = static_cast<Decomposer*>(user);
  Subpath s;
  s.start = d->Map(*to);
  s.closed = true;  // outline contours are closed
  d->out->push_back(std::move(s));
  d->last = *to;
  return 0;
}
int LineTo(const FT_Vector* to, void* user) {
  auto* d = static_cast<Decomposer*>(user);
  d->Add(false, {d->Map(*to)});
  d->last = *to;
  return 0;
}
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  // A quadratic segment is the cubic with controls two thirds of the way
  // to the quadratic control point.
  auto* d = static_cast<Decomposer*>(user);
  // With a start of 0, a control of 300 and an end of 600, the cubic controls are 200 and 400. The
  // integer division drops fractions of a font unit.
  const FT_Vector c1{d->last.x + (control->x - d->last.x) * 2 / 3,
                     d->last.y + (control->y - d->last.y) * 2 / 3};
  const FT_Vector c2{to->x + (control->x - to->x) * 2 / 3, to->y + (control->y - to->y) * 2 / 3};
  d->Add(true, {d->Map(c1), d->Map(c2), d->Map(*to)});
  d->last = *to;
  return 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* d = static_cast<Decomposer*>(user);
  d->Add(true, {d->Map(*c1), d->Map(*c2), d->Map(*to)});
  d->last = *to;
  return 0;
}

}  // namespace

// The reference points into the selected font object, or to a zeroed font when there is none, so
// it must not outlive that selection. The zeroed font has a height of 0 and gets the default size.
const LOGFONTW& SelectedFont(const Dc& dc) {
  static const LOGFONTW kNone{};
  auto* font = dynamic_cast<const Font*>(dc.state.font.get());
  return font != nullptr ? font->log : kNone;
}

// The result already includes the horizontal stretch, for device and installed fonts alike;
// callers must not multiply by x_scale again.
double Realization::AdvanceUnits(FT_UInt glyph) const {
  if (device_face != nullptr) {
    // The driver's width in device pixels, back to (stretched) font units.
    const double along_pixels = std::hypot(along[0], along[1]);
    if (device_font == nullptr || !(along_pixels > 0) || !(em > 0)) return 0;
    // With 2 pixels to the logical unit, an em of 50 and 1000 units per em, a width of 60 pixels
    // is 30 logical units and so 600 font units.
    return DeviceAdvance(*device_font, glyph) / along_pixels * upem / em;
  }
  FT_Fixed advance = 0;
  // A font realised for its metrics only has no ft, and its advances come out as 0.
  if (ft == nullptr || FT_Get_Advance(ft, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
  return static_cast<double>(advance) * x_scale;
}

// A distance along the baseline as a 28.4 device vector, rotation included: 10 logical units at
// one pixel each on level text give (160, 0).
POINTFIX Realization::Along(double logical) const {
  return {static_cast<FIX>(std::lround(along[0] * logical * 16)),
          static_cast<FIX>(std::lround(along[1] * logical * 16))};
}

std::u16string FamilyName(const Realization& font) {
  const Face& face = *font.face;
  return (font.vertical ? u"@" : u"") + (font.asked.empty() ? face.family : font.asked);
}

std::u16string FullName(const Realization& font) {
  const Face& face = *font.face;
  std::u16string name = face.full;
  if (!font.asked.empty()) {
    // The asked name replaces the family at the front and the rest is kept: family "Foo" with full
    // name "Foo Bold", asked for as "Bar", gives "Bar Bold". If the full name does not begin with
    // the family, the style is appended unless it is regular.
    if (face.full.starts_with(face.family)) {
      name = font.asked + face.full.substr(face.family.size());
    } else {
      const bool regular = face.style.empty() || face.style == u"Regular";
      name = regular ? font.asked : font.asked + u" " + face.style;
    }
  }
  return (font.vertical ? u"@" : u"") + name;
}

bool Realize(HDC hdc, const Dc& dc, Realization* out) {
  const LOGFONTW& log = SelectedFont(dc);
  // On a device context the device's own fonts are tried first; if none is chosen, the installed
  // faces serve.
  if (dc.device != nullptr && dc.kind != Dc::Kind::kMemory) {
    if (auto device_face = ChooseDeviceFace(*dc.device, log))
      return RealizeLog(hdc, dc.state, log, out, nullptr, std::move(device_face),
                        dc.device.get());
  }
  return RealizeLog(hdc, dc.state, log, out);
}

FaceMetrics MeasureFace(FT_Face ft) {
  FaceMetrics m;
  // FreeType may leave a font without a selected character map, and the search for the first and
  // last character below needs one.
  if (ft->charmap == nullptr && ft->num_charmaps > 0) FT_Set_Charmap(ft, ft->charmaps[0]);
  // Kept above zero because the sizes are divided by it later; a font without a unit count is
  // taken to have 2048.
  m.upem = ft->units_per_EM != 0 ? ft->units_per_EM : 2048;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
  // FreeType marks a missing OS/2 table with version 0xFFFF.
  const bool has_os2 = os2 != nullptr && os2->version != 0xFFFF;
  if (has_os2 && os2->usWinAscent + os2->usWinDescent > 0) {
    m.ascent = os2->usWinAscent;
    m.descent = os2->usWinDescent;
  } else {
    m.ascent = ft->ascender;
    // FreeType's descender is negative below the baseline, while the descent stored here is
    // positive.
    m.descent = -ft->descender;
  }
  // Without a usable height the glyph bounds serve, and failing those 80% and 20% of the em,
  // because a positive font height is divided by this sum.
  if (m.ascent + m.descent <= 0) {
    m.ascent = ft->bbox.yMax > 0 ? ft->bbox.yMax : m.upem * 0.8;
    m.descent = ft->bbox.yMin < 0 ? -ft->bbox.yMin : m.upem * 0.2;
  }
  m.average = has_os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : m.upem / 2;
  m.widest = std::max<double>(ft->bbox.xMax - ft->bbox.xMin, m.average);
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA));
  if (hhea != nullptr) {
    m.has_gap = true;
    // Keeps the line spacing of the horizontal header: with its ascender 1900, descender -500 and
    // gap 0, a cell of 2300 units gets a gap of 0 - (2300 - 2400) = 100. The value can be
    // negative, which Metrics answers as 0.
    m.gap = hhea->Line_Gap - ((m.ascent + m.descent) - (hhea->Ascender - hhea->Descender));
  }
  FT_UInt index = 0;
  FT_ULong first = FT_Get_First_Char(ft, &index), last = first;
  // The last character is sought only up to 0xFFFF; if the first one already lies beyond that,
  // both are the same.
  for (FT_ULong c = first; index != 0 && c <= 0xFFFF; c = FT_Get_Next_Char(ft, c, &index))
    last = c;
  m.first_char = first;
  m.last_char = last;
  if (has_os2) {
    m.has_ranges = true;
    m.unicode_ranges[0] = static_cast<DWORD>(os2->ulUnicodeRange1);
    m.unicode_ranges[1] = static_cast<DWORD>(os2->ulUnicodeRange2);
    m.unicode_ranges[2] = static_cast<DWORD>(os2->ulUnicodeRange3);
    m.unicode_ranges[3] = static_cast<DWORD>(os2->ulUnicodeRange4);
    m.code_page_ranges[0] = static_cast<DWORD>(os2->ulCodePageRange1);
    m.code_page_ranges[1] = static_cast<DWORD>(os2->ulCodePageRange2);
  }
  return m;
}

namespace {

// RealizeLog, or RealizeMetrics when `open` is false.
bool RealizeWith(HDC hdc, const DcState& state, const LOGFONTW& log, Realization* out,
                 std::shared_ptr<Face> face, std::shared_ptr<DeviceFace> device_face,
                 Device* device, bool open) {
  Realization& r = *out;
  r.log = log;
  // The caller's object may hold an earlier result, and just the branch that chooses a face by
  // name fills this in.
  r.asked.clear();
  if (device_face != nullptr && device != nullptr) {
    // The installed face nearest to the device font stands in for it where
    // the engine itself has to draw.
    LOGFONTW near = log;
    const IFIMETRICS& ifi = device_face->Ifi();
    near.lfPitchAndFamily = ifi.jWinPitchAndFamily;
    if (near.lfWeight == 0) near.lfWeight = ifi.usWinWeight;
    r.face = ChooseFace(near, &r.sim_bold, &r.sim_italic, &r.vertical);
    r.device_face = device_face;
    r.vertical = device_face->face.starts_with(u"@");
    const LONG weight = log.lfWeight != 0 ? log.lfWeight : FW_NORMAL;
    const bool sims = ifi.dpFontSim != 0;
    // Emboldened from 600 up when the face itself is lighter than 550: asking for 700 simulates on
    // a face of 400 but not on one of 600. A driver that offers no simulations gets neither.
    r.sim_bold = sims && weight >= FW_SEMIBOLD && ifi.usWinWeight < 550;
    r.sim_italic = sims && log.lfItalic != 0 && !device_face->Italic();
  } else if (face != nullptr) {
    r.face = std::move(face);
    r.vertical = false;
    r.sim_bold = log.lfWeight >= FW_SEMIBOLD && r.face->weight < 550;
    r.sim_italic = log.lfItalic != 0 && !r.face->italic;
  } else {
    r.face = ChooseFace(r.log, &r.sim_bold, &r.sim_italic, &r.vertical, &r.asked);
  }
  if (r.face == nullptr || (open && r.face->Open() == nullptr)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  // A null ft marks a font good for metrics only; GlyphOf and AdvanceUnits then answer 0 and
  // GlyphOutline an empty path.
  r.ft = open ? r.face->ft : nullptr;
  if (r.ft != nullptr && r.ft->charmap == nullptr && r.ft->num_charmaps > 0)
    FT_Set_Charmap(r.ft, r.ft->charmaps[0]);
  const FaceMetrics& metrics = r.face->metrics;
  r.upem = metrics.upem;
  r.ascent = metrics.ascent;
  r.descent = metrics.descent;
  r.average = metrics.average;
  r.widest = metrics.widest;
  // The character set asked for wins if the face has it, otherwise the face's first one; the list
  // must not be empty.
  r.charset = r.face->charsets.front();
  for (BYTE c : r.face->charsets)
    if (c == r.log.lfCharSet) r.charset = c;
  if (r.device_face != nullptr) {
    const IFIMETRICS& ifi = r.device_face->Ifi();
    r.upem = ifi.fwdUnitsPerEm > 0 ? ifi.fwdUnitsPerEm : 1000;
    r.ascent = ifi.fwdWinAscender;
    r.descent = ifi.fwdWinDescender;
    if (r.ascent + r.descent <= 0) r.ascent = r.upem * 0.8, r.descent = r.upem * 0.2;
    r.average = ifi.fwdAveCharWidth > 0 ? ifi.fwdAveCharWidth : r.upem / 2;
    r.widest = std::max<double>(ifi.fwdMaxCharInc, r.average);
    r.charset = ifi.jWinCharSet;
  }

  // Glyphs turn with the world transform only in GM_ADVANCED; otherwise
  // they stay upright and only the extents' sizes count.
  const XFORML d = DeviceMatrix(state);
  double l[4] = {d.eM11, d.eM12, d.eM21, d.eM22};
  if (state.graphics_mode != GM_ADVANCED) {
    l[0] = std::abs(d.eM11);
    l[1] = l[2] = 0;
    l[3] = std::abs(d.eM22);
  }
  r.sx = std::hypot(l[0], l[1]);
  r.sy = std::hypot(l[2], l[3]);
  // A scale of zero would be divided by below. The negated tests refuse NaN as well.
  if (!(r.sx > 0) || !(r.sy > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // A negative height gives the em itself, a positive one the whole cell: 60 with 1000 units per
  // em, ascent 900 and descent 300 gives an em of 50. Zero means 12 points: at 96 dots per inch,
  // 16 pixels divided by the vertical scale.
  const double height = r.log.lfHeight;
  if (height < 0) {
    r.em = -height;
  } else if (height > 0) {
    r.em = height * r.upem / (r.ascent + r.descent);
  } else {
    r.em = 12.0 * GetDeviceCaps(hdc, LOGPIXELSY) / 72.0 / r.sy;
  }
  r.em = std::min(r.em, kLargestLogicalEm);
  if (r.log.lfWidth != 0) {
    // The stretch that brings the average width to the width asked for: 50 against a natural 25
    // gives 2. The sign is ignored, and the clamp keeps extreme requests between 1/64 and 64.
    r.x_scale = std::abs(static_cast<double>(r.log.lfWidth)) / r.Logical(r.average);
    r.x_scale = std::clamp(r.x_scale, 1.0 / 64, 64.0);
  }
  r.angle = r.log.lfEscapement / 10.0 * M_PI / 180.0;
  // Quarter turns are exact, so that turned text is still seen as
  // horizontal or vertical.
  auto snap = [](double v) { return std::abs(v) < 1e-12 ? 0.0 : v; };
  // The cosine of a right angle computes to about 6e-17 instead of 0, and so small a value is
  // taken as zero.
  const double c = snap(std::cos(r.angle)), s = snap(std::sin(r.angle));
  const double k = r.em / r.upem;
  // Logical (y down) images of a font unit along x and along y (up).
  const double ax = k * r.x_scale * c, ay = -k * r.x_scale * s;
  const double bx = -k * s, by = -k * c;
  auto apply = [&](double x, double y, double* out_x, double* out_y) {
    *out_x = l[0] * x + l[2] * y;
    *out_y = l[1] * x + l[3] * y;
  };
  // From here m takes font units to device pixels, while along and across are the images of one
  // logical unit along the baseline and at right angles to it.
  apply(ax, ay, &r.m[0], &r.m[1]);
  apply(bx, by, &r.m[2], &r.m[3]);
  apply(c, -s, &r.along[0], &r.along[1]);
  apply(s, c, &r.across[0], &r.across[1]);
  std::copy(std::begin(r.m), std::end(r.m), std::begin(r.shaped));
  if (r.sim_italic) {
    // Slants by adding a quarter of the x image to the y image: a point 1000 units up moves 250
    // units along the baseline. Only shaped is changed, so m keeps the upright matrix.
    r.shaped[2] += kItalicSlant * r.m[0];
    r.shaped[3] += kItalicSlant * r.m[1];
  }
  // A device font's widths come from its driver, through its FONTOBJ.
  if (r.device_face != nullptr) {
    // Sizes beyond the drawing limit are refused before the driver is asked. This step comes last
    // because DeviceFont is given the realization with its size and matrices filled in.
    if (!Drawable(r)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    r.device_font = DeviceFont(*device, r);
    if (r.device_font == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
  }
  return true;
}

}  // namespace

bool RealizeLog(HDC hdc, const DcState& state, const LOGFONTW& log, Realization* out,
                std::shared_ptr<Face> face, std::shared_ptr<DeviceFace> device_face,
                Device* device) {
  return RealizeWith(hdc, state, log, out, std::move(face), std::move(device_face), device, true);
}

// Never opens the font file, so ft stays null and the result serves Metrics but not glyph queries.
bool RealizeMetrics(HDC hdc, const DcState& state, const LOGFONTW& log, Realization* out,
                    std::shared_ptr<Face> face) {
  return RealizeWith(hdc, state, log, out, std::move(face), nullptr, nullptr, false);
}

bool FixedPitch(const Realization& font) {
  return font.device_face != nullptr ? font.device_face->Fixed() : font.face->fixed;
}

// Takes the larger of the two scales, so a font stretched in one direction is judged by its
// greatest size in pixels.
bool Drawable(const Realization& font) {
  return font.em * std::max(font.sx, font.sy) <= kLargestEm && font.em > 0;
}

FT_UInt GlyphOf(const Realization& font, char32_t c) {
  if (font.device_face != nullptr) {
    const auto& glyphs = font.device_face->glyphs;
    // The driver's table is keyed by 16-bit characters, so higher ones go straight to the default
    // character; if that is missing too, the answer is 0.
    auto found = c <= 0xFFFF ? glyphs.find(static_cast<char16_t>(c)) : glyphs.end();
    if (found == glyphs.end()) found = glyphs.find(font.device_face->Ifi().wcDefaultChar);
    return found != glyphs.end() ? static_cast<FT_UInt>(found->second) : 0;
  }
  if (font.ft == nullptr) return 0;
  FT_UInt glyph = FT_Get_Char_Index(font.ft, c);
  // Symbol fonts keep their characters at U+F000 and up.
  if (glyph == 0 && c < 0x100 && font.ft->charmap != nullptr &&
      font.ft->charmap->encoding == FT_ENCODING_MS_SYMBOL)
    glyph = FT_Get_Char_Index(font.ft, 0xF000 + c);
  return glyph;
}

// An empty path stands for a failure as well as for a blank glyph such as a space. The glyph is
// loaded into the slot of the shared FT_Face, so nothing else may use that face meanwhile.
std::vector<Subpath> GlyphOutline(const Realization& font, FT_UInt glyph, POINTFIX origin) {
  std::vector<Subpath> path;
  // The driver draws its own fonts: the engine has no outline of them.
  if (font.ft == nullptr || font.device_face != nullptr || !Drawable(font) ||
      FT_Load_Glyph(font.ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) !=
          0 ||
      font.ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    return path;
  FT_Outline* outline = &font.ft->glyph->outline;
  if (font.sim_bold) {
    // For 2048 units per em this is 64 units, added horizontally only. It changes the loaded
    // outline in place, before it is decomposed.
    const auto strength = static_cast<FT_Pos>(std::lround(font.upem * kBoldShare));
    FT_Outline_EmboldenXY(outline, strength, 0);
  }
  // The origin comes in 28.4 and is turned into pixels, the unit in which Map adds it.
  Decomposer d{font.shaped, origin.x / 16.0, origin.y / 16.0, &path};
  static const FT_Outline_Funcs kFuncs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
  // The callbacks return 0 even when a point is out of range, so the overflow flag needs its own
  // test. Either failure drops the whole path instead of leaving a partial glyph.
  if (FT_Outline_Decompose(outline, &kFuncs, &d) != 0 || d.overflow) path.clear();
  return path;
}

}  // namespace plat::gdi
