// The engine's font services for drivers: FONTOBJ and STROBJ with their
// services, glyph sets, the engine's memory, resources found by number and
// the ANSI conversions of the driver interface (see <platform/win/ddi.h>).
#include "gdi/gdi_font.h"
#include "gdi/gdi_font_sfnt.h"
#include "gdi/gdi_raster.h"
#include "system/state.h"

#include <platform/control/gdi.h>
#include <platform/win32.h>

#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

namespace plat::gdi {
namespace {

// Gives drivers access to fonts and strings. DeviceFont turns a Realization into an EngFont kept
// per device in g_fonts; its glyph bitmaps, paths, glyph set and attributes are built on first
// request and cached in it. Drivers hold bare FONTOBJ and STROBJ pointers, which FontOf and
// StringOf look up in the live sets before they are used. DeviceFaces lists a driver's own fonts
// once per device, and ChooseDeviceFace picks from that list. Functions holding FontLock call
// others that take it again, so the lock has to be recursive.
std::map<Device*, std::vector<std::unique_ptr<EngFont>>> g_fonts;  // under the font lock
// An entry exists once a device has been asked, even if it offered no fonts; ReleaseDeviceFonts
// drops it.
std::map<Device*, std::vector<std::shared_ptr<DeviceFace>>> g_device_faces;
// Addresses of the EngFonts that exist. A pointer from a driver is compared with these before it
// is dereferenced, so an entry must go no later than its font.
std::set<EngFont*> g_live_fonts;
// Filled and emptied by the constructor and destructor of EngString.
std::set<EngString*> g_live_strings;
// Shared by device fonts and loose fonts, so both draw their iUniq from one sequence.
ULONG g_next_uniq = 1;
// Fonts made for drivers' tests, without a device (ctl::NewFontObject).
std::vector<std::unique_ptr<EngFont>> g_loose_fonts;

const plat::ResetHook g_reset([] {
  std::lock_guard guard(FontLock());
  // The addresses leave the live set first, while the fonts still exist; clearing the vector then
  // frees them.
  for (auto& font : g_loose_fonts) g_live_fonts.erase(font.get());
  g_loose_fonts.clear();
});

// Rounds to the nearest integer and holds it in the signed 16-bit range: 40000 becomes 32767
// instead of wrapping to a negative number.
FWORD Word(double v) { return static_cast<FWORD>(std::clamp(std::lround(v), -32768L, 32767L)); }

// Places `text` with its NUL at the end of the block; answers its offset.
PTRDIFF AppendName(std::vector<BYTE>& block, std::u16string_view text) {
  const auto at = static_cast<PTRDIFF>(block.size());
  const size_t bytes = (text.size() + 1) * sizeof(WCHAR);
  // The new bytes are zero, so the NUL is there already and just the text is copied. "Arial" takes
  // 12 bytes. The answer is an offset because a later resize may move the block.
  block.resize(block.size() + bytes);
  std::memcpy(block.data() + at, text.data(), text.size() * sizeof(WCHAR));
  return at;
}

// Pads with zero bytes up to the next multiple: 13 bytes aligned to 4 become 16, and 16 stay 16.
void Align(std::vector<BYTE>& block, size_t to) { block.resize((block.size() + to - 1) / to * to); }

// The IFIMETRICS of a realised face, names and simulations after it.
std::vector<BYTE> BuildIfi(const Realization& font, const std::vector<sfnt::KernPair>& kerns) {
  FT_Face ft = font.ft;
  const Face& face = *font.face;
  // The block holds the header, four names, then the FONTSIM with three FONTDIFFs on a 4-byte
  // boundary, padded to 8. Everything is appended before the header is filled, since the header
  // needs the offsets and the final size.
  std::vector<BYTE> block(sizeof(IFIMETRICS));
  const std::u16string face_name = FullName(font);
  const std::u16string family = FamilyName(font);
  const PTRDIFF family_at = AppendName(block, family);
  const PTRDIFF style_at = AppendName(block, face.style);
  const PTRDIFF face_at = AppendName(block, face_name);
  // The unique name is the full name, a semicolon and the last digit of the face index, so index
  // 12 ends in ";2".
  const PTRDIFF unique_at =
      AppendName(block, face.full + u";" + std::u16string(1, u'0' + face.index % 10));
  Align(block, 4);
  const auto sim_at = static_cast<PTRDIFF>(block.size());
  block.resize(block.size() + sizeof(FONTSIM) + 3 * sizeof(FONTDIFF));
  Align(block, 8);

  // Filled as a local structure and copied in at the end; a field not set below stays zero.
  IFIMETRICS ifi{};
  ifi.cjThis = static_cast<ULONG>(block.size());
  ifi.dpwszFamilyName = family_at;
  ifi.dpwszStyleName = style_at;
  ifi.dpwszFaceName = face_at;
  ifi.dpwszUniqueName = unique_at;
  ifi.dpFontSim = sim_at;
  ifi.jWinCharSet = font.charset;
  ifi.jWinPitchAndFamily =
      static_cast<BYTE>(face.family_bits | (face.fixed ? FIXED_PITCH : VARIABLE_PITCH));
  ifi.usWinWeight = static_cast<USHORT>(face.weight);
  ifi.flInfo = FM_INFO_ARB_XFORMS | FM_INFO_RETURNS_OUTLINES | FM_INFO_RETURNS_BITMAPS |
               FM_INFO_1BPP | FM_INFO_RIGHT_HANDED | FM_INFO_NOT_CONTIGUOUS;
  ifi.flInfo |=
      face.cff ? FM_INFO_TECH_CFF | FM_INFO_TECH_OUTLINE_NOT_TRUETYPE : FM_INFO_TECH_TRUETYPE;
  if (face.fixed) ifi.flInfo |= FM_INFO_CONSTANT_WIDTH | FM_INFO_OPTICALLY_FIXED_PITCH;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA));
  const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HEAD));
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(ft, FT_SFNT_POST));
  // FreeType marks a font without an OS/2 table by version 0xFFFF, so a non-null pointer is not
  // enough.
  const bool has_os2 = os2 != nullptr && os2->version != 0xFFFF;
  // The OS/2 selection bits are the FM_SEL_ bits.
  ifi.fsSelection = has_os2 ? static_cast<USHORT>(os2->fsSelection & 0x7F)
                            : static_cast<USHORT>((face.italic ? FM_SEL_ITALIC : 0) |
                                                  (face.weight >= FW_BOLD ? FM_SEL_BOLD : 0));
  // A face that is neither italic nor bold is marked regular.
  if ((ifi.fsSelection & (FM_SEL_ITALIC | FM_SEL_BOLD)) == 0) ifi.fsSelection |= FM_SEL_REGULAR;
  // Keeps bits 1 to 3 of fsType, the embedding rights; a font without the table reports 0.
  ifi.fsType = has_os2 ? static_cast<USHORT>(os2->fsType & 0x0E) : 0;
  ifi.fwdUnitsPerEm = Word(font.upem);
  ifi.fwdLowestPPEm = head != nullptr ? Word(head->Lowest_Rec_PPEM) : 0;
  ifi.fwdWinAscender = Word(font.ascent);
  ifi.fwdWinDescender = Word(font.descent);
  // The Mac values come first because the typographic ones fall back on them when there is no OS/2
  // table.
  ifi.fwdMacAscender = hhea != nullptr ? hhea->Ascender : Word(ft->ascender);
  ifi.fwdMacDescender = hhea != nullptr ? hhea->Descender : Word(ft->descender);
  ifi.fwdMacLineGap = hhea != nullptr ? hhea->Line_Gap : 0;
  ifi.fwdTypoAscender = has_os2 ? os2->sTypoAscender : ifi.fwdMacAscender;
  ifi.fwdTypoDescender = has_os2 ? os2->sTypoDescender : ifi.fwdMacDescender;
  ifi.fwdTypoLineGap = has_os2 ? os2->sTypoLineGap : ifi.fwdMacLineGap;
  ifi.fwdAveCharWidth = Word(font.average);
  ifi.fwdMaxCharInc = hhea != nullptr ? Word(hhea->advance_Width_Max) : Word(font.widest);
  // OS/2 tables have these heights from version 2 on. Otherwise they are estimated from the
  // ascent: 1000 gives a cap height of 700 and an x-height of 500.
  ifi.fwdCapHeight = has_os2 && os2->version >= 2 ? os2->sCapHeight : Word(font.ascent * 0.7);
  ifi.fwdXHeight = has_os2 && os2->version >= 2 ? os2->sxHeight : Word(font.ascent * 0.5);
  if (has_os2) {
    ifi.fwdSubscriptXSize = os2->ySubscriptXSize;
    ifi.fwdSubscriptYSize = os2->ySubscriptYSize;
    ifi.fwdSubscriptXOffset = os2->ySubscriptXOffset;
    ifi.fwdSubscriptYOffset = os2->ySubscriptYOffset;
    ifi.fwdSuperscriptXSize = os2->ySuperscriptXSize;
    ifi.fwdSuperscriptYSize = os2->ySuperscriptYSize;
    ifi.fwdSuperscriptXOffset = os2->ySuperscriptXOffset;
    ifi.fwdSuperscriptYOffset = os2->ySuperscriptYOffset;
    ifi.fwdStrikeoutSize = os2->yStrikeoutSize;
    ifi.fwdStrikeoutPosition = os2->yStrikeoutPosition;
    std::memcpy(&ifi.panose, os2->panose, sizeof ifi.panose);
    std::memcpy(ifi.achVendId, os2->achVendID, sizeof ifi.achVendId);
  } else {
    // Without OS/2 the strikeout borrows the underline's thickness and sits at a third of the
    // ascent; subscript, superscript and panose stay zero.
    ifi.fwdStrikeoutSize = Word(ft->underline_thickness);
    ifi.fwdStrikeoutPosition = Word(font.ascent / 3);
    std::memcpy(ifi.achVendId, "Unkn", 4);
  }
  ifi.fwdUnderscoreSize = Word(ft->underline_thickness);
  ifi.fwdUnderscorePosition = Word(ft->underline_position);
  FT_UInt index = 0;
  FT_ULong first = FT_Get_First_Char(ft, &index), last = first;
  // Walks the character map in ascending order to find the last character up to 0xFFFF. An index
  // of 0 means the map has no more characters, so an empty map ends the loop at once.
  for (FT_ULong c = first; index != 0 && c <= 0xFFFF; c = FT_Get_Next_Char(ft, c, &index)) last = c;
  ifi.wcFirstChar = static_cast<WCHAR>(std::min<FT_ULong>(first, 0xFFFF));
  ifi.wcLastChar = static_cast<WCHAR>(std::min<FT_ULong>(last, 0xFFFF));
  // Table values count from version 2 on and when not zero; otherwise fixed characters stand in
  // for the default and break characters.
  ifi.wcDefaultChar =
      has_os2 && os2->version >= 2 && os2->usDefaultChar != 0 ? os2->usDefaultChar : 0x25A1;
  ifi.wcBreakChar = has_os2 && os2->version >= 2 && os2->usBreakChar != 0 ? os2->usBreakChar : 0x20;
  // The byte fields cannot hold larger codes, so a font that ends at 0x2122 reports 0xFF as its
  // last character.
  ifi.chFirstChar = static_cast<BYTE>(std::min<FT_ULong>(first, 0xFF));
  ifi.chLastChar = static_cast<BYTE>(std::min<FT_ULong>(std::max(last, first), 0xFF));
  ifi.chDefaultChar = '?';
  ifi.chBreakChar = ' ';
  ifi.ptlBaseline = {1, 0};
  ifi.ptlAspect = {1, 1};
  // An upright caret replaces a missing table or a zero rise, which would give no direction.
  ifi.ptlCaret = hhea != nullptr && hhea->caret_Slope_Rise != 0
                     ? POINTL{hhea->caret_Slope_Run, hhea->caret_Slope_Rise}
                     : POINTL{0, 1};
  // The table has degrees in 16.16 fixed point, the field tenths of a degree: -786432 is -12
  // degrees and becomes -120.
  ifi.lItalicAngle = post != nullptr ? static_cast<LONG>(post->italicAngle / 65536.0 * 10) : 0;
  // Font units run upward, so the top of the box is yMax and the bottom yMin.
  ifi.rclFontBox = {static_cast<LONG>(ft->bbox.xMin), static_cast<LONG>(ft->bbox.yMax),
                    static_cast<LONG>(ft->bbox.xMax), static_cast<LONG>(ft->bbox.yMin)};
  ifi.cKerningPairs = static_cast<ULONG>(kerns.size());
  ifi.ulPanoseCulture = FM_PANOSE_CULTURE_LATIN;
  std::memcpy(block.data(), &ifi, sizeof ifi);

  // Bold, italic and bold italic as simulations of the face.
  FONTSIM sim{static_cast<PTRDIFF>(sizeof(FONTSIM)),
              static_cast<PTRDIFF>(sizeof(FONTSIM) + sizeof(FONTDIFF)),
              static_cast<PTRDIFF>(sizeof(FONTSIM) + 2 * sizeof(FONTDIFF))};
  // The offsets in sim count from the FONTSIM itself, whereas dpFontSim counts from the start of
  // the block.
  std::memcpy(block.data() + sim_at, &sim, sizeof sim);
  for (int i = 0; i < 3; ++i) {
    // The order must match the offsets in sim: 0 is bold, 1 is italic, 2 is both.
    const bool bold = i != 1, italic = i != 0;
    FONTDIFF d{};
    d.bWeight = ifi.panose.bWeight;
    d.usWinWeight = ifi.usWinWeight;
    // Each simulation is bold, italic or both, so the regular bit must not carry over.
    d.fsSelection = ifi.fsSelection & ~FM_SEL_REGULAR;
    d.fwdAveCharWidth = ifi.fwdAveCharWidth;
    d.fwdMaxCharInc = ifi.fwdMaxCharInc;
    d.ptlCaret = ifi.ptlCaret;
    if (bold) {
      d.bWeight = static_cast<BYTE>(d.bWeight + 1);
      // Weight 400 becomes 700, while 900 stops at 1000.
      d.usWinWeight = static_cast<USHORT>(std::min(d.usWinWeight + 300, 1000));
      d.fsSelection |= FM_SEL_BOLD;
      d.fwdAveCharWidth = static_cast<FWORD>(d.fwdAveCharWidth + 1);
      d.fwdMaxCharInc = static_cast<FWORD>(d.fwdMaxCharInc + 1);
    }
    if (italic) {
      d.fsSelection |= FM_SEL_ITALIC;
      // The simulated slant leans one unit across for four up.
      d.ptlCaret = {1, 4};
    }
    std::memcpy(block.data() + sim_at + sizeof(FONTSIM) + i * sizeof(FONTDIFF), &d, sizeof d);
  }
  return block;
}

// A glyph set of (character, handle) pairs sorted by character; runs of
// consecutive characters, each followed by its handles.
std::vector<BYTE> BuildGlyphSet(std::vector<std::pair<WCHAR, HGLYPH>> map, FLONG accel) {
  // Sorting puts equal characters side by side, so the unique step below leaves one pair for each
  // character; the run search depends on both.
  std::sort(map.begin(), map.end(), [](auto& a, auto& b) { return a.first < b.first; });
  map.erase(
      std::unique(map.begin(), map.end(), [](auto& a, auto& b) { return a.first == b.first; }),
      map.end());
  std::vector<std::pair<size_t, size_t>> runs;  // first pair, count
  for (size_t i = 0; i < map.size(); ++i) {
    // A gap in the characters opens a new run. A, B and D give two runs: first pair 0 with count
    // 2, and first pair 2 with count 1.
    if (runs.empty() || map[i].first != map[i - 1].first + 1) runs.emplace_back(i, 0);
    ++runs.back().second;
  }
  // Room for one run is kept even when the map is empty, so the block is not shorter than the
  // declared structure.
  const size_t header =
      offsetof(FD_GLYPHSET, awcrun) + std::max<size_t>(runs.size(), 1) * sizeof(WCRUN);
  std::vector<BYTE> block(header + map.size() * sizeof(HGLYPH));
  auto* set = reinterpret_cast<FD_GLYPHSET*>(block.data());
  set->cjThis = static_cast<ULONG>(block.size());
  set->flAccel = accel;
  set->cGlyphsSupported = static_cast<ULONG>(map.size());
  set->cRuns = static_cast<ULONG>(runs.size());
  // The handles of all runs lie in one array behind the run table, in map order.
  auto* handles = reinterpret_cast<HGLYPH*>(block.data() + header);
  for (size_t r = 0; r < runs.size(); ++r) {
    WCRUN& run = set->awcrun[r];
    run.wcLow = map[runs[r].first].first;
    run.cGlyphs = static_cast<USHORT>(runs[r].second);
    // An absolute pointer into this block. Moving the vector keeps it valid, but whoever copies
    // the bytes elsewhere must adjust it, as EngComputeGlyphSet does.
    run.phg = handles + runs[r].first;
    for (size_t i = 0; i < runs[r].second; ++i) run.phg[i] = map[runs[r].first + i].second;
  }
  return block;
}

std::vector<sfnt::KernPair> KernPairs(const Face& face) {
  // Anything lacking on the way, from the font bytes to the kern table, means a font without
  // pairs, not an error.
  const auto* bytes = FaceBytes(face);
  if (bytes == nullptr || !face.sfnt) return {};
  const auto directory = sfnt::ReadDirectory(*bytes, static_cast<std::uint32_t>(face.index));
  if (!directory) return {};
  const auto kern = sfnt::FindTable(*bytes, *directory, sfnt::Tag("kern"));
  return kern ? sfnt::ReadKernPairs(*kern) : std::vector<sfnt::KernPair>{};
}

// The tolerance is 1e-9 up to a size of 1 and grows with `a` beyond it, so matrices that differ by
// rounding alone share one cached font.
bool Near(double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(a)); }

// Also 0 for a font without a FreeType face. FontGlyphBits and FontGlyphPath then turn down each
// handle, since none is below 0.
ULONG GlyphCount(const EngFont& font) {
  if (font.font.device_face != nullptr) return 0;  // the driver has the glyphs
  return font.font.ft != nullptr ? static_cast<ULONG>(font.font.ft->num_glyphs) : 0;
}

// Glyph metrics of GLYPHDATA in device 28.4.
void FillGlyphData(EngFont& font, HGLYPH glyph, GLYPHDATA* data) {
  const Realization& r = font.font;
  const double advance = r.AdvanceUnits(glyph);
  const double dx = r.m[0] * advance, dy = r.m[1] * advance;
  // Lengths of the transformed font-unit axes, so the metrics below are measured along the writing
  // direction and across it, also for rotated text.
  const double unit_along = std::hypot(r.m[0], r.m[1]);
  const double unit_up = std::hypot(r.m[2], r.m[3]);
  *data = GLYPHDATA{};
  data->hg = glyph;
  // Multiplying by 16 gives 28.4 fixed point: 10.5 pixels become 168.
  data->fxD = static_cast<FIX>(std::lround(std::hypot(dx, dy) * 16));
  // Metrics are read in font units, without hinting, and scaled here. If the glyph does not load,
  // the bearings and ink extents stay zero while the advance stands.
  if (FT_Load_Glyph(r.ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
    const FT_Glyph_Metrics& m = r.ft->glyph->metrics;
    // x_scale stretches across the line, so the vertical values below go without it.
    data->fxA = static_cast<FIX>(std::lround(m.horiBearingX * r.x_scale * unit_along * 16));
    data->fxAB =
        static_cast<FIX>(std::lround((m.horiBearingX + m.width) * r.x_scale * unit_along * 16));
    data->fxInkTop = static_cast<FIX>(std::lround(m.horiBearingY * unit_up * 16));
    data->fxInkBottom = static_cast<FIX>(std::lround((m.horiBearingY - m.height) * unit_up * 16));
  }
  // These fields are 28.36 fixed point, whose high 32 bits are just the 28.4 value; the low part
  // stays zero.
  data->ptqD.x.u.HighPart = static_cast<LONG>(std::lround(dx * 16));
  data->ptqD.y.u.HighPart = static_cast<LONG>(std::lround(dy * 16));
}

}  // namespace

// The cast works because the FONTOBJ handed out sits at the start of its EngFont. The address is
// looked up before it is used, so an unknown or released pointer gives null.
EngFont* FontOf(FONTOBJ* fo) {
  std::lock_guard guard(FontLock());
  auto* font = reinterpret_cast<EngFont*>(fo);
  return fo != nullptr && g_live_fonts.count(font) != 0 ? font : nullptr;
}

// Registers the address, so StringOf accepts the string from here until its destructor runs.
EngString::EngString() {
  std::lock_guard guard(FontLock());
  g_live_strings.insert(this);
}
EngString::~EngString() {
  std::lock_guard guard(FontLock());
  g_live_strings.erase(this);
}

// The counterpart of FontOf for strings: null for an address that is not registered.
EngString* StringOf(STROBJ* so) {
  std::lock_guard guard(FontLock());
  auto* str = reinterpret_cast<EngString*>(so);
  return so != nullptr && g_live_strings.count(str) != 0 ? str : nullptr;
}

// Finds the cached font for this device or makes it. It takes no lock itself, so the caller must
// hold FontLock. The pointer stays valid until ReleaseDeviceFonts or ReleaseMemoryFonts drops the
// font, because the vector holds owning pointers and its growth does not move the fonts.
EngFont* DeviceFont(Device& device, const Realization& font) {
  auto& fonts = g_fonts[&device];
  for (auto& f : fonts) {
    const Realization& r = f->font;
    if (r.face == font.face && r.asked == font.asked && r.device_face == font.device_face &&
        r.sim_bold == font.sim_bold && r.sim_italic == font.sim_italic &&
        r.vertical == font.vertical && r.charset == font.charset && Near(r.m[0], font.m[0]) &&
        Near(r.m[1], font.m[1]) && Near(r.m[2], font.m[2]) && Near(r.m[3], font.m[3]) &&
        Near(r.x_scale, font.x_scale))
      return f.get();
  }
  auto made = std::make_unique<EngFont>();
  EngFont& f = *made;
  f.font = font;
  f.device = &device;
  // font.face must not be null here, even for a driver's own font.
  const Face& face = *font.face;
  FONTOBJ& fo = f.fo;
  fo.iUniq = g_next_uniq++;
  // Faces count from 1 in a FONTOBJ, so index 0 becomes 1.
  fo.iFace = static_cast<ULONG>(face.index + 1);
  // The widest glyph in device pixels, rounded up so that a buffer of this width is enough for the
  // advance.
  fo.cxMax = static_cast<ULONG>(std::ceil(font.widest * std::hypot(font.m[0], font.m[1])));
  fo.flFontType = face.cff ? FO_TYPE_OPENTYPE | FO_CFF | FO_POSTSCRIPT : FO_TYPE_TRUETYPE;
  if (font.sim_bold) fo.flFontType |= FO_SIM_BOLD;
  if (font.sim_italic) fo.flFontType |= FO_SIM_ITALIC;
  if (font.vertical) fo.flFontType |= FO_VERT_FACE;
  if (font.charset == SHIFTJIS_CHARSET || font.charset == HANGUL_CHARSET ||
      font.charset == GB2312_CHARSET || font.charset == CHINESEBIG5_CHARSET)
    fo.flFontType |= FO_DBCS_FONT;
  fo.iTTUniq = face.id;
  fo.iFile = face.id;
  fo.sizLogResPpi = {static_cast<LONG>(device.gdiinfo.ulLogPixelsX),
                     static_cast<LONG>(device.gdiinfo.ulLogPixelsY)};
  // The em height in pixels, turned into points below: 100 pixels at 600 per inch are 100 * 72 /
  // 600 = 12 points.
  const double em_pixels = font.upem * std::hypot(font.m[2], font.m[3]);
  fo.ulStyleSize =
      device.gdiinfo.ulLogPixelsY != 0
          ? static_cast<ULONG>(std::lround(em_pixels * 72 / device.gdiinfo.ulLogPixelsY))
          : 0;
  // Notional space runs y down: the font-unit matrix with its y column turned.
  f.xform.m = {static_cast<FLOATL>(font.m[0]),
               static_cast<FLOATL>(font.m[1]),
               static_cast<FLOATL>(-font.m[2]),
               static_cast<FLOATL>(-font.m[3]),
               0,
               0};
  if (font.device_face != nullptr) {
    // The driver's own font: its face number and metrics, no font file.
    fo.flFontType = (fo.flFontType & ~(FO_TYPE_TRUETYPE | FO_TYPE_OPENTYPE | FO_CFF |
                                       FO_POSTSCRIPT)) |
                    FO_TYPE_DEVICE;
    fo.iFace = font.device_face->index;
    fo.iTTUniq = 0;
    fo.iFile = 0;
    f.ifi = font.device_face->ifi;
    // The stored Realization refers back to its own EngFont, whose address is final as it lives on
    // the heap.
    f.font.device_font = &f;
  } else {
    f.ifi = BuildIfi(font, KernPairs(face));
  }
  // Must come before DrvGetGlyphMode: the driver may call the FONTOBJ services on this font from
  // there, and FontOf would reject it otherwise.
  g_live_fonts.insert(&f);
  if (auto mode = device.Fn<PFN_DrvGetGlyphMode>(INDEX_DrvGetGlyphMode))
    f.glyph_mode = mode(device.dhpdev, &fo);
  fonts.push_back(std::move(made));
  return &f;
}

void ReleaseDeviceFonts(Device& device) {
  std::lock_guard guard(FontLock());
  g_device_faces.erase(&device);
  auto found = g_fonts.find(&device);
  if (found == g_fonts.end()) return;
  auto destroy = device.Fn<PFN_DrvDestroyFont>(INDEX_DrvDestroyFont);
  for (auto& font : found->second) {
    // The driver is told while the FONTOBJ still exists and is still listed, so it can use the
    // font's services to clean up. The memory goes when the map entry is erased.
    if (destroy != nullptr) destroy(&font->fo);
    g_live_fonts.erase(font.get());
  }
  g_fonts.erase(found);
}

// Drops the fonts made from faces of one owner, on all devices. Like DeviceFont it relies on the
// caller for the lock. A null owner is turned away, as it would match the faces that have none.
void ReleaseMemoryFonts(HANDLE owner) {
  if (owner == nullptr) return;
  for (auto& [device, fonts] : g_fonts) {
    auto destroy = device->Fn<PFN_DrvDestroyFont>(INDEX_DrvDestroyFont);
    std::erase_if(fonts, [&](const std::unique_ptr<EngFont>& font) {
      const Realization& r = font->font;
      // Fonts of the driver itself stay until their device is released.
      if (r.device_face != nullptr || r.face == nullptr || r.face->owner != owner) return false;
      if (destroy != nullptr) destroy(&font->fo);
      g_live_fonts.erase(font.get());
      return true;
    });
  }
}

const std::vector<std::shared_ptr<DeviceFace>>& DeviceFaces(Device& device) {
  // The entry is made before the driver is asked, so a device lacking either function keeps an
  // empty list and is not asked again. The caller holds FontLock; the reference is good until
  // ReleaseDeviceFonts.
  auto [slot, made] = g_device_faces.try_emplace(&device);
  auto& faces = slot->second;
  if (!made) return faces;
  auto query = device.Fn<PFN_DrvQueryFont>(INDEX_DrvQueryFont);
  auto tree = device.Fn<PFN_DrvQueryFontTree>(INDEX_DrvQueryFontTree);
  if (query == nullptr || tree == nullptr) return faces;
  // A driver reporting absurd numbers of fonts is asked for a sane few.
  const ULONG count = std::min<ULONG>(device.devinfo.cFonts, 4096);
  // DrvQueryFont counts its faces from 1.
  for (ULONG index = 1; index <= count; ++index) {
    ULONG_PTR id = 0;
    const IFIMETRICS* ifi = query(device.dhpdev, 0, index, &id);
    // A block too short for the structure or above 1 MiB skips this face and leaves the others
    // usable.
    if (ifi == nullptr || ifi->cjThis < sizeof(IFIMETRICS) || ifi->cjThis > (1u << 20)) continue;
    auto face = std::make_shared<DeviceFace>();
    face->index = index;
    const auto* bytes = reinterpret_cast<const BYTE*>(ifi);
    face->ifi.assign(bytes, bytes + ifi->cjThis);
    // Names lie inside the block and end there.
    auto name = [&](PTRDIFF at) {
      std::u16string text;
      // An offset that points into the fixed header or past the block gives an empty name.
      if (at < static_cast<PTRDIFF>(sizeof(IFIMETRICS)) || static_cast<ULONG>(at) >= ifi->cjThis)
        return text;
      // Stops at the NUL or at the end of the block, whichever comes first. Joining two bytes by
      // hand also allows an odd offset, where a direct 16-bit read would be misaligned.
      for (size_t i = static_cast<size_t>(at); i + 1 < face->ifi.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(face->ifi[i] | (face->ifi[i + 1] << 8));
        if (c == 0) break;
        text += c;
      }
      return text;
    };
    face->family = name(ifi->dpwszFamilyName);
    face->face = name(ifi->dpwszFaceName);
    // The face name stands in for a missing family; with neither, nobody could ask for the font by
    // name, so it is skipped.
    if (face->family.empty()) face->family = face->face;
    if (face->family.empty()) continue;
    // Cuts the name to what LOGFONTW can hold besides its NUL, else a request could not match it.
    face->family.resize(std::min<size_t>(face->family.size(), LF_FACESIZE - 1));
    const auto* set = static_cast<const FD_GLYPHSET*>(tree(device.dhpdev, 0, index, QFT_GLYPHSET, &id));
    if (set != nullptr && set->cRuns <= 0x10000) {
      // The pointer is kept, not a copy, because FONTOBJ_pfdg hands it back; the driver's glyph
      // set has to outlive the face.
      face->glyph_set = set;
      for (ULONG r = 0; r < set->cRuns; ++r) {
        const WCRUN& run = set->awcrun[r];
        // Without a handle array the character code is the handle: wcLow 0x41 with i 2 gives 0x43.
        // The second test ends a run that would pass 0xFFFF.
        for (ULONG i = 0; i < run.cGlyphs && run.wcLow + i <= 0xFFFF; ++i)
          face->glyphs.emplace(static_cast<char16_t>(run.wcLow + i),
                               run.phg != nullptr ? run.phg[i] : run.wcLow + i);
      }
    }
    faces.push_back(std::move(face));
  }
  return faces;
}

std::u16string DeviceFaceName(const DeviceFace& face) {
  // A family that TrueTypeFamily also knows goes by its face name instead, which keeps the two
  // apart.
  return TrueTypeFamily(face.family) ? face.face : face.family;
}

std::shared_ptr<DeviceFace> ChooseDeviceFace(Device& device, const LOGFONTW& log) {
  // Null means that no device font fits: also when the request wants TrueType alone or names no
  // face.
  if (log.lfOutPrecision == OUT_TT_ONLY_PRECIS || log.lfFaceName[0] == 0) return nullptr;
  std::u16string name;
  // Bounded by the array size, since a full lfFaceName may have no NUL.
  for (size_t i = 0; i < LF_FACESIZE && log.lfFaceName[i] != 0; ++i) name += log.lfFaceName[i];
  std::lock_guard guard(FontLock());
  const auto same = [&](const std::u16string& other) {
    return other.size() == name.size() &&
           std::equal(name.begin(), name.end(), other.begin(), [](char16_t a, char16_t b) {
             // Folds the letters A to Z alone; other letters have to match exactly.
             const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? c + 32 : c; };
             return lower(a) == lower(b);
           });
  };
  // The font of that face name, else the faces of that family (see
  // DeviceFaceName); the nearest in weight and slant.
  const LONG weight = log.lfWeight != 0 ? log.lfWeight : FW_NORMAL;
  const bool italic = log.lfItalic != 0;
  const auto& faces = DeviceFaces(device);
  // One matching face name anywhere in the list turns off the search by family for all faces.
  const bool by_face =
      std::any_of(faces.begin(), faces.end(), [&](const auto& f) { return same(f->face); });
  std::shared_ptr<DeviceFace> best;
  LONG best_score = 0;
  for (const auto& face : faces) {
    // With no face of that name, a face fits when its family has the name
    // and the face goes by it; asking the installed families about a
    // family of another name would be wasted (a text call asks here each
    // time).
    if (by_face ? !same(face->face)
                : !same(face->family) || !same(DeviceFaceName(*face)))
      continue;
    // The lowest score wins. When 700 upright is asked for, a 400 upright face scores 300 and a
    // 700 italic one 10000, so slant counts before weight. Equal scores keep the earlier face.
    const LONG score = (face->Italic() != italic ? 10000 : 0) +
                       std::abs(static_cast<LONG>(face->Ifi().usWinWeight) - weight);
    if (best == nullptr || score < best_score) best = face, best_score = score;
  }
  return best;
}

// The width of one glyph in pixels, from the first source that answers: DrvQueryAdvanceWidths,
// DrvQueryFontData, then the average width. The result is cached, even the average, so the driver
// is asked once per glyph. The font must have a device.
double DeviceAdvance(EngFont& font, HGLYPH glyph) {
  const auto known = font.advances.find(glyph);
  if (known != font.advances.end()) return known->second;
  Device& device = *font.device;
  // Negative means no answer yet, which lets a real width of 0 count as an answer.
  double width = -1;
  if (auto widths = device.Fn<PFN_DrvQueryAdvanceWidths>(INDEX_DrvQueryAdvanceWidths)) {
    HGLYPH handle = glyph;
    USHORT answer = 0;
    // The driver answers in sixteenths of a pixel: 168 is 10.5.
    if (widths(device.dhpdev, &font.fo, QAW_GETWIDTHS, &handle, &answer, 1)) width = answer / 16.0;
  }
  if (width < 0) {
    if (auto data = device.Fn<PFN_DrvQueryFontData>(INDEX_DrvQueryFontData)) {
      GLYPHDATA gd{};
      // -1 is the driver's failure answer, and any other result means gd was filled.
      if (data(device.dhpdev, &font.fo, QFD_GLYPHANDBITMAP, glyph, &gd, nullptr, 0) != -1)
        width = gd.fxD / 16.0;
    }
  }
  if (width < 0) {
    const Realization& r = font.font;
    width = r.average * std::hypot(r.m[0], r.m[1]);
  }
  font.advances.emplace(glyph, width);
  return width;
}

EngPath* FontGlyphPath(EngFont& font, HGLYPH glyph) {
  // The range check comes before the map access, so a bad handle leaves no empty entry in the
  // cache.
  if (glyph >= GlyphCount(font)) return nullptr;
  auto& slot = font.paths[glyph];
  if (slot == nullptr) {
    slot = std::make_unique<EngPath>();
    slot->subpaths = GlyphOutline(font.font, glyph, {0, 0});
    slot->Finish();
  }
  // The cached path is shared by all requests for this glyph, so the enumeration starts over each
  // time it is handed out.
  slot->enum_subpath = slot->enum_run = 0;
  return slot.get();
}

GLYPHBITS* FontGlyphBits(EngFont& font, HGLYPH glyph) {
  if (glyph >= GlyphCount(font)) return nullptr;
  auto& block = font.bits[glyph];
  if (block.empty()) {
    const std::vector<Subpath> outline = GlyphOutline(font.font, glyph, {0, 0});
    LONG x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    auto widen = [&](const POINTFIX& p) {
      // The shift rounds toward minus infinity, so a point at -1/16 falls into pixel -1, not 0.
      const LONG px = p.x >> 4, py = p.y >> 4;
      // The first point sets the box; starting from 0,0 would stretch it to the origin for glyphs
      // that lie away from it.
      if (!any) x0 = x1 = px, y0 = y1 = py, any = true;
      x0 = std::min(x0, px), y0 = std::min(y0, py), x1 = std::max(x1, px), y1 = std::max(y1, py);
    };
    for (const Subpath& s : outline) {
      widen(s.start);
      for (const PathRun& run : s.runs)
        for (const POINTFIX& p : run.points) widen(p);
    }
    pixman_region32_t ink;
    // Right and bottom are exclusive, so they get 2 where left and top get 1. That is one spare
    // pixel on each side: points in pixels 3 to 5 give the range 2 to 7.
    FillCoverage(outline, WINDING, {x0 - 1, y0 - 1, x1 + 2, y1 + 2}, &ink);
    const pixman_box32_t* e = pixman_region32_extents(&ink);
    const bool empty = !pixman_region32_not_empty(&ink);
    // A glyph without ink (a space) is one blank pixel, as drivers expect
    // a bitmap for every glyph.
    const LONG left = empty ? 0 : e->x1, top = empty ? 0 : e->y1;
    const LONG width = empty ? 1 : e->x2 - e->x1, height = empty ? 1 : e->y2 - e->y1;
    // Rows are whole bytes at one bit per pixel, so a width of 9 takes 2 bytes.
    const size_t row = (static_cast<size_t>(width) + 7) / 8;
    // Filled with zeros, so just the inked pixels need to be set below. The size is at least that
    // of the structure, even for one blank pixel.
    block.assign(std::max(sizeof(GLYPHBITS), offsetof(GLYPHBITS, aj) + row * height), 0);
    auto* bits = reinterpret_cast<GLYPHBITS*>(block.data());
    // The top left corner of the ink, relative to the glyph's origin.
    bits->ptlOrigin = {left, top};
    bits->sizlBitmap = {width, height};
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&ink, &count);
    for (int i = 0; i < count; ++i) {
      for (LONG y = boxes[i].y1; y < boxes[i].y2; ++y)
        for (LONG x = boxes[i].x1; x < boxes[i].x2; ++x)
          bits->aj[static_cast<size_t>(y - top) * row + static_cast<size_t>(x - left) / 8] |=
              static_cast<BYTE>(0x80 >> ((x - left) % 8));
    }
    // `e` and `boxes` point into the region, so it is released last.
    pixman_region32_fini(&ink);
  }
  return reinterpret_cast<GLYPHBITS*>(block.data());
}

}  // namespace plat::gdi

using namespace plat::gdi;

extern "C" {

ULONG WINAPI FONTOBJ_cGetGlyphs(FONTOBJ* fo, ULONG mode, ULONG, HGLYPH* handles, PVOID* glyph) {
  std::lock_guard guard(FontLock());
  EngFont* font = FontOf(fo);
  if (font == nullptr || handles == nullptr || glyph == nullptr ||
      (mode != FO_GLYPHBITS && mode != FO_PATHOBJ)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Answers one glyph per call: the count is ignored and the first handle read. The result lives
  // in the font and is overwritten by the next call for it.
  const HGLYPH hg = handles[0];
  GLYPHDEF def{};
  if (mode == FO_GLYPHBITS) {
    def.pgb = FontGlyphBits(*font, hg);
  } else {
    EngPath* path = FontGlyphPath(*font, hg);
    def.ppo = path != nullptr ? &path->po : nullptr;
  }
  // GLYPHDEF is a union, so this test covers the path pointer as well.
  if (def.pgb == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Clears the whole structure before filling it, so the glyph definition and the ink box must be
  // set afterwards.
  FillGlyphData(*font, hg, &font->data);
  font->data.gdf = def;
  if (mode == FO_GLYPHBITS) {
    const GLYPHBITS* bits = def.pgb;
    font->data.rclInk = {bits->ptlOrigin.x, bits->ptlOrigin.y,
                         bits->ptlOrigin.x + bits->sizlBitmap.cx,
                         bits->ptlOrigin.y + bits->sizlBitmap.cy};
  } else {
    RECTFX box{};
    PATHOBJ_vGetBounds(def.ppo, &box);
    // Rounds outward to whole pixels: the 28.4 value 21 (about 1.3) gives 1 as a left edge and 2
    // as a right edge.
    font->data.rclInk = {box.xLeft >> 4, box.yTop >> 4, (box.xRight + 15) >> 4,
                         (box.yBottom + 15) >> 4};
  }
  *glyph = &font->data;
  return 1;
}

XFORMOBJ* WINAPI FONTOBJ_pxoGetXform(FONTOBJ* fo) {
  // The answer points into the EngFont and is good for as long as the font is.
  EngFont* font = FontOf(fo);
  return font != nullptr ? &font->xform.xo : nullptr;
}

PIFIMETRICS WINAPI FONTOBJ_pifi(FONTOBJ* fo) {
  EngFont* font = FontOf(fo);
  return font != nullptr ? reinterpret_cast<PIFIMETRICS>(font->ifi.data()) : nullptr;
}

PFD_GLYPHSET WINAPI FONTOBJ_pfdg(FONTOBJ* fo) {
  std::lock_guard guard(FontLock());
  EngFont* font = FontOf(fo);
  if (font == nullptr) return nullptr;
  // A driver's own font gets the driver's glyph set back, which is null if it supplied none.
  if (font->font.device_face != nullptr)
    return const_cast<PFD_GLYPHSET>(font->font.device_face->glyph_set);
  // Empty means not built yet, since BuildGlyphSet returns at least a header. A font without a
  // FreeType face gets a set with no glyphs, because index stays 0 and the loop does not start.
  if (font->glyph_set.empty()) {
    std::vector<std::pair<WCHAR, HGLYPH>> map;
    FT_UInt index = 0;
    FT_Face ft = font->font.ft;
    for (FT_ULong c = ft != nullptr ? FT_Get_First_Char(ft, &index) : 0; index != 0 && c <= 0xFFFF;
         c = FT_Get_Next_Char(ft, c, &index))
      map.emplace_back(static_cast<WCHAR>(c), index);
    font->glyph_set = BuildGlyphSet(std::move(map), GS_16BIT_HANDLES);
  }
  return reinterpret_cast<PFD_GLYPHSET>(font->glyph_set.data());
}

PFD_GLYPHATTR WINAPI FONTOBJ_pQueryGlyphAttrs(FONTOBJ* fo, ULONG mode) {
  std::lock_guard guard(FontLock());
  EngFont* font = FontOf(fo);
  if (font == nullptr || mode != FO_ATTR_MODE_ROTATE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (font->attrs.empty()) {
    // No glyph is turned: vertical faces are laid out as horizontal ones.
    const ULONG count = GlyphCount(*font);
    // One bit per glyph, rounded up to bytes: 10 glyphs take 2. All bits stay zero.
    font->attrs.assign(
        std::max(sizeof(FD_GLYPHATTR), offsetof(FD_GLYPHATTR, aGlyphAttr) + (count + 7) / 8), 0);
    auto* attrs = reinterpret_cast<FD_GLYPHATTR*>(font->attrs.data());
    attrs->cjThis = static_cast<ULONG>(font->attrs.size());
    attrs->cGlyphs = count;
    attrs->iMode = mode;
  }
  return reinterpret_cast<PFD_GLYPHATTR>(font->attrs.data());
}

PVOID WINAPI FONTOBJ_pvTrueTypeFontFile(FONTOBJ* fo, ULONG* size) {
  std::lock_guard guard(FontLock());
  EngFont* font = FontOf(fo);
  // A driver's own font has no file to give, so it answers null with size 0. Otherwise the pointer
  // leads into the face's bytes, and the caller must not free or change them.
  const auto* bytes = font != nullptr && font->font.face != nullptr &&
                             font->font.device_face == nullptr
                         ? FaceBytes(*font->font.face)
                         : nullptr;
  if (bytes == nullptr || bytes->size() > 0xFFFFFFFFu) {
    if (size != nullptr) *size = 0;
    return nullptr;
  }
  if (size != nullptr) *size = static_cast<ULONG>(bytes->size());
  return const_cast<BYTE*>(bytes->data());
}

ULONG WINAPI FONTOBJ_cGetAllGlyphHandles(FONTOBJ* fo, HGLYPH* handles) {
  std::lock_guard guard(FontLock());
  EngFont* font = FontOf(fo);
  if (font == nullptr) return 0;
  const ULONG count = GlyphCount(*font);
  // Glyph handles are the indexes 0 to count - 1. With a null array the caller learns just the
  // count and can allocate for a second call.
  for (ULONG i = 0; handles != nullptr && i < count; ++i) handles[i] = i;
  return count;
}

void WINAPI FONTOBJ_vGetInfo(FONTOBJ* fo, ULONG size, FONTINFO* info) {
  std::lock_guard guard(FontLock());
  EngFont* font = FontOf(fo);
  if (font == nullptr || info == nullptr || size < sizeof(FONTINFO)) return;
  const Realization& r = font->font;
  // Two spare pixels in each direction above the font's largest width and height.
  const double cx = std::ceil(r.widest * std::hypot(r.m[0], r.m[1])) + 2;
  const double cy = std::ceil((r.ascent + r.descent) * std::hypot(r.m[2], r.m[3])) + 2;
  auto glyph_bytes = [&](double bits_per_pixel) {
    // Rounds each row up to bytes, then multiplies by the rows: 10 by 12 pixels take 2 * 12 = 24
    // bytes at 1 bit and 5 * 12 = 60 at 4 bits, plus the header.
    return static_cast<ULONG>(offsetof(GLYPHBITS, aj) + std::ceil(cx * bits_per_pixel / 8) * cy);
  };
  *info = FONTINFO{sizeof(FONTINFO), FO_OUTLINE_CAPABLE, GlyphCount(*font), glyph_bytes(1),
                   glyph_bytes(4),   glyph_bytes(8),     glyph_bytes(32)};
}

void WINAPI STROBJ_vEnumStart(STROBJ* so) {
  // Rewinds the string; without this an enumeration in batches continues where the last one
  // stopped.
  if (EngString* str = StringOf(so)) str->next = 0;
}

static BOOL Enumerate(STROBJ* so, ULONG* count, PGLYPHPOS* positions, bool with_glyphs) {
  std::lock_guard guard(FontLock());
  EngString* str = StringOf(so);
  if (str == nullptr || count == nullptr || positions == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const size_t total = str->positions.size();
  // With pgp set the whole string comes back in one call, each time from the start. Otherwise a
  // call returns the next batch from str->next.
  const size_t first = str->so.pgp != nullptr ? 0 : str->next;
  // The inner min keeps the subtraction from wrapping if `next` lies beyond the end.
  const size_t batch =
      str->so.pgp != nullptr ? total : std::min(kGlyphBatch, total - std::min(first, total));
  for (size_t i = first; i < first + batch; ++i) {
    GLYPHPOS& pos = str->positions[i];
    // Reset first, so glyph pointers from an earlier enumeration do not show up when just
    // positions are asked for.
    pos.pgdf = nullptr;
    // A driver that works with glyph handles gets no bitmaps or paths, which saves building them.
    if (!with_glyphs || str->font == nullptr || str->font->glyph_mode == FO_HGLYPHS) continue;
    GLYPHDEF& def = str->defs[i];
    if (str->font->glyph_mode == FO_PATHOBJ) {
      EngPath* path = FontGlyphPath(*str->font, pos.hg);
      def.ppo = path != nullptr ? &path->po : nullptr;
    } else {
      def.pgb = FontGlyphBits(*str->font, pos.hg);
    }
    // Both kinds share the union, so one test is enough; a glyph without a picture keeps its null
    // pointer.
    if (def.pgb != nullptr) pos.pgdf = &def;
  }
  *count = static_cast<ULONG>(batch);
  *positions = batch > 0 ? str->positions.data() + first : nullptr;
  str->next = first + batch;
  // TRUE means that more glyphs follow. A string of two and a half batches answers TRUE, TRUE,
  // FALSE, and the last call still delivers glyphs.
  return str->next < total ? TRUE : FALSE;
}

BOOL WINAPI STROBJ_bEnum(STROBJ* so, ULONG* count, PGLYPHPOS* positions) {
  return Enumerate(so, count, positions, true);
}

BOOL WINAPI STROBJ_bEnumPositionsOnly(STROBJ* so, ULONG* count, PGLYPHPOS* positions) {
  return Enumerate(so, count, positions, false);
}

DWORD WINAPI STROBJ_dwGetCodePage(STROBJ* so) {
  EngString* str = StringOf(so);
  // Without a known string or font the system's ANSI code page is the answer, as for character
  // sets not listed below.
  if (str == nullptr || str->font == nullptr) return GetACP();
  switch (str->font->font.charset) {
    case SHIFTJIS_CHARSET:
      return 932;
    case GB2312_CHARSET:
      return 936;
    case HANGUL_CHARSET:
      return 949;
    case CHINESEBIG5_CHARSET:
      return 950;
    case EASTEUROPE_CHARSET:
      return 1250;
    case RUSSIAN_CHARSET:
      return 1251;
    case GREEK_CHARSET:
      return 1253;
    case TURKISH_CHARSET:
      return 1254;
    case HEBREW_CHARSET:
      return 1255;
    case ARABIC_CHARSET:
      return 1256;
    case BALTIC_CHARSET:
      return 1257;
    case VIETNAMESE_CHARSET:
      return 1258;
    case THAI_CHARSET:
      return 874;
    case ANSI_CHARSET:
      return 1252;
    default:
      return GetACP();
  }
}

FD_GLYPHSET* WINAPI EngComputeGlyphSet(INT code_page, INT first, INT count) {
  const UINT page = code_page == 0 ? GetACP() : static_cast<UINT>(code_page);
  CPINFO info;
  // The range must end at 0xFFFF or earlier. Subtracting from 0x10000 avoids the overflow that
  // first + count could have.
  if (first < 0 || count <= 0 || first > 0xFFFF || count > 0x10000 - first ||
      !GetCPInfo(page, &info)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<std::pair<WCHAR, HGLYPH>> map;
  bool wide = false;
  for (INT code = first; code < first + count; ++code) {
    char bytes[2];
    int size = 0;
    if (code > 0xFF) {
      // Codes above a byte are double-byte characters: lead byte first.
      if (info.MaxCharSize < 2 || !IsDBCSLeadByteEx(page, static_cast<BYTE>(code >> 8))) continue;
      bytes[size++] = static_cast<char>(code >> 8);
    } else if (info.MaxCharSize > 1 && IsDBCSLeadByteEx(page, static_cast<BYTE>(code))) {
      continue;  // a lead byte alone is no character
    }
    bytes[size++] = static_cast<char>(code & 0xFF);
    WCHAR wc[2];
    // Drops codes that the page does not define and those that become two UTF-16 units, since a
    // run holds single ones.
    if (MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes, size, wc, 2) != 1) continue;
    map.emplace_back(wc[0], static_cast<HGLYPH>(code));
    // One double-byte code is enough to need 16-bit handles for the whole set.
    wide = wide || code > 0xFF;
  }
  const std::vector<BYTE> block =
      BuildGlyphSet(std::move(map), wide ? GS_16BIT_HANDLES : GS_8BIT_HANDLES);
  // Allocated with EngAllocMem because the set passes to the caller, who releases it with
  // EngFreeMem; the vector goes away on return.
  auto* set = static_cast<BYTE*>(EngAllocMem(0, static_cast<ULONG>(block.size()), 0));
  if (set == nullptr) return nullptr;
  std::memcpy(set, block.data(), block.size());
  // The handle pointers move with the copy.
  auto* glyphs = reinterpret_cast<FD_GLYPHSET*>(set);
  const auto* original = reinterpret_cast<const FD_GLYPHSET*>(block.data());
  // Each pointer keeps its distance from the start: handles at byte 40 of the vector are at byte
  // 40 of the copy.
  for (ULONG r = 0; r < glyphs->cRuns; ++r)
    glyphs->awcrun[r].phg = reinterpret_cast<HGLYPH*>(
        set + (reinterpret_cast<const BYTE*>(original->awcrun[r].phg) - block.data()));
  return glyphs;
}

PVOID WINAPI EngAllocMem(ULONG flags, ULONG size, ULONG) {
  // A size of 0 gives null, not a block of no bytes. The last parameter is not used.
  if (size == 0) return nullptr;
  return (flags & FL_ZERO_MEMORY) != 0 ? std::calloc(1, size) : std::malloc(size);
}

// Pairs with malloc and calloc in EngAllocMem, so memory from elsewhere must not come here. Null
// is allowed.
void WINAPI EngFreeMem(PVOID block) { std::free(block); }

PVOID WINAPI EngFindResource(HANDLE module, int name, int type, PULONG size) {
  // Set first, so each failure below leaves a size of 0.
  if (size != nullptr) *size = 0;
  auto* hmodule = static_cast<HMODULE>(module);
  HRSRC found = FindResourceW(hmodule, MAKEINTRESOURCEW(name), MAKEINTRESOURCEW(type));
  if (found == nullptr) return nullptr;
  HGLOBAL loaded = LoadResource(hmodule, found);
  void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes != nullptr && size != nullptr) *size = SizeofResource(hmodule, found);
  // The bytes belong to the loaded module; the caller does not free them.
  return bytes;
}

void WINAPI EngUnicodeToMultiByteN(LPSTR out, ULONG out_size, PULONG written, PWSTR text,
                                   ULONG text_size) {
  ULONG done = 0;
  if (out != nullptr && text != nullptr && out_size > 0 && text_size >= sizeof(WCHAR)) {
    // Character by character, so that a double-byte character is never cut.
    const ULONG chars = std::min<ULONG>(text_size / sizeof(WCHAR), 0x7FFFFFFF);
    for (ULONG i = 0; i < chars; ++i) {
      char bytes[8];
      const int n =
          WideCharToMultiByte(CP_ACP, 0, text + i, 1, bytes, sizeof bytes, nullptr, nullptr);
      // Stops at the first character that does not fit: two double-byte characters into 3 bytes
      // write 2. No NUL is added.
      if (n <= 0 || done + static_cast<ULONG>(n) > out_size) break;
      std::memcpy(out + done, bytes, static_cast<size_t>(n));
      done += static_cast<ULONG>(n);
    }
  }
  if (written != nullptr) *written = done;
}

void WINAPI EngMultiByteToUnicodeN(LPWSTR out, ULONG out_size, PULONG written, LPSTR text,
                                   ULONG text_size) {
  ULONG done = 0;
  if (out != nullptr && text != nullptr && out_size >= sizeof(WCHAR) && text_size > 0) {
    // Measures first and converts into a buffer of full size, because MultiByteToWideChar fails on
    // one that is too small instead of cutting the text.
    const int needed = MultiByteToWideChar(
        CP_ACP, 0, text, static_cast<int>(std::min<ULONG>(text_size, 0x7FFFFFFF)), nullptr, 0);
    if (needed > 0) {
      std::vector<WCHAR> wide(static_cast<size_t>(needed));
      MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(std::min<ULONG>(text_size, 0x7FFFFFFF)),
                          wide.data(), needed);
      // Copies whole characters that fit: an out_size of 5 bytes takes 2 characters and reports 4
      // bytes.
      const ULONG chars = std::min<ULONG>(static_cast<ULONG>(needed), out_size / sizeof(WCHAR));
      std::memcpy(out, wide.data(), chars * sizeof(WCHAR));
      done = chars * sizeof(WCHAR);
    }
  }
  if (written != nullptr) *written = done;
}

}  // extern "C"

namespace ctl {

FONTOBJ* NewFontObject(const IFIMETRICS* ifi, ULONG size, FLONG type, ULONG face) {
  // The size given by the caller, not the cjThis inside the block, decides how much is copied, so
  // it must cover the whole block including names.
  if (ifi == nullptr || size < sizeof(IFIMETRICS)) return nullptr;
  std::lock_guard guard(FontLock());
  auto font = std::make_unique<EngFont>();
  const auto* bytes = reinterpret_cast<const BYTE*>(ifi);
  font->ifi.assign(bytes, bytes + size);
  font->fo.iUniq = g_next_uniq++;
  font->fo.iFace = face;
  font->fo.flFontType = type;
  // The identity transform: one font unit is one pixel.
  font->xform.m = {1, 0, 0, 1, 0, 0};
  // Taken before the move below; ownership passes to the vector, but the font itself stays at its
  // address.
  FONTOBJ* fo = &font->fo;
  g_live_fonts.insert(font.get());
  g_loose_fonts.push_back(std::move(font));
  return fo;
}

void DeleteFontObject(FONTOBJ* fo) {
  std::lock_guard guard(FontLock());
  std::erase_if(g_loose_fonts, [&](const std::unique_ptr<EngFont>& font) {
    // Searches the loose fonts by address alone, so null, an unknown pointer or a device's font
    // matches nothing and is left as it is.
    if (&font->fo != fo) return false;
    g_live_fonts.erase(font.get());
    return true;
  });
}

}  // namespace ctl
