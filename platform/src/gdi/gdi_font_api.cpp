// What applications ask of fonts: metrics, face names, widths, kerning
// pairs, the font file's bytes and the enumeration of installed faces (see
// <platform/win/gdi_text.h>).
#include "gdi/gdi_font.h"
#include "gdi/gdi_font_sfnt.h"

#include <platform/win32.h>

#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstring>
#include <map>

namespace plat::gdi {
namespace {

// Sets the last error itself, so a caller that gets null has only to return its own failure value.
// The shared pointer keeps the context alive for as long as the caller works on it.
std::shared_ptr<Dc> FontDc(HDC hdc) {
  auto dc = DcOf(hdc);
  if (dc == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}

// Folds ASCII letters only: an accented capital and its small letter stay different characters, so
// family names match without regard to case just for A to Z.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
LONG Round(double v) { return static_cast<LONG>(std::lround(v)); }

// A device font's metrics, from the IFIMETRICS its driver gave.
TEXTMETRICW DeviceMetrics(HDC hdc, const Realization& font) {
  const IFIMETRICS& ifi = font.device_face->Ifi();
  TEXTMETRICW tm{};
  tm.tmHeight = font.Height();
  tm.tmAscent = font.Ascent();
  tm.tmDescent = tm.tmHeight - tm.tmAscent;
  // The part of the cell beyond the em: a height of 46 with an em of 40 leaves 6. A cell smaller
  // than the em would go negative and is answered as 0.
  tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - Round(font.em));
  tm.tmExternalLeading = std::max<LONG>(0, Round(font.Logical(ifi.fwdMacLineGap)));
  tm.tmAveCharWidth = Round(font.Logical(font.average * font.x_scale));
  tm.tmMaxCharWidth = Round(font.Logical(font.widest * font.x_scale));
  // The driver's weight describes the face before emboldening, so a simulated bold has to be
  // reported separately.
  tm.tmWeight = font.sim_bold ? FW_BOLD : ifi.usWinWeight;
  tm.tmDigitizedAspectX = GetDeviceCaps(hdc, LOGPIXELSX);
  tm.tmDigitizedAspectY = GetDeviceCaps(hdc, LOGPIXELSY);
  tm.tmFirstChar = ifi.wcFirstChar;
  tm.tmLastChar = ifi.wcLastChar;
  tm.tmDefaultChar = ifi.wcDefaultChar;
  tm.tmBreakChar = ifi.wcBreakChar;
  tm.tmItalic = font.sim_italic || font.device_face->Italic() ? 1 : 0;
  tm.tmUnderlined = font.log.lfUnderline;
  tm.tmStruckOut = font.log.lfStrikeOut;
  // Only the family nibble is the driver's; the pitch bits are rebuilt here. A variable-pitch face
  // of family 0x20 answers 0x20 | 1 | 2 | 8 = 0x2B.
  tm.tmPitchAndFamily = static_cast<BYTE>((ifi.jWinPitchAndFamily & 0xF0) |
                                          (font.device_face->Fixed() ? 0 : TMPF_FIXED_PITCH) |
                                          TMPF_VECTOR | TMPF_DEVICE);
  tm.tmCharSet = ifi.jWinCharSet;
  return tm;
}

TEXTMETRICW Metrics(HDC hdc, const Realization& font) {
  if (font.device_face != nullptr) return DeviceMetrics(hdc, font);
  TEXTMETRICW tm{};
  tm.tmHeight = font.Height();
  tm.tmAscent = font.Ascent();
  tm.tmDescent = tm.tmHeight - tm.tmAscent;
  tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - Round(font.em));
  const FaceMetrics& metrics = font.face->metrics;
  // Without a horizontal header table there is no gap to report and the field stays 0. A negative
  // gap is also answered as 0.
  if (metrics.has_gap) tm.tmExternalLeading = std::max<LONG>(0, Round(font.Logical(metrics.gap)));
  tm.tmAveCharWidth = Round(font.Logical(font.average * font.x_scale));
  tm.tmMaxCharWidth = Round(font.Logical(font.widest * font.x_scale));
  // A weight of 0 in the logical font states no preference, so the face's own weight is answered;
  // otherwise the application gets back the weight it asked for.
  tm.tmWeight = font.log.lfWeight != 0 ? font.log.lfWeight : font.face->weight;
  tm.tmDigitizedAspectX = GetDeviceCaps(hdc, LOGPIXELSX);
  tm.tmDigitizedAspectY = GetDeviceCaps(hdc, LOGPIXELSY);
  // Character codes can exceed 16 bits. They are limited to 0xFFFF before the cast, which would
  // otherwise wrap: 0x10330 would come out as 0x0330.
  const FT_ULong first = metrics.first_char, last = metrics.last_char;
  tm.tmFirstChar = static_cast<WCHAR>(std::min<FT_ULong>(first, 0xFFFF));
  tm.tmLastChar = static_cast<WCHAR>(std::min<FT_ULong>(std::max(first, last), 0xFFFF));
  tm.tmDefaultChar = u'?';
  tm.tmBreakChar = u' ';
  tm.tmItalic = font.log.lfItalic != 0 || font.face->italic ? 1 : 0;
  tm.tmUnderlined = font.log.lfUnderline;
  tm.tmStruckOut = font.log.lfStrikeOut;
  // The low bit reads "fixed pitch" but is set for variable-pitch faces.
  tm.tmPitchAndFamily =
      static_cast<BYTE>(font.face->family_bits | (font.face->fixed ? 0 : TMPF_FIXED_PITCH) |
                        TMPF_VECTOR | TMPF_TRUETYPE);
  tm.tmCharSet = font.charset;
  return tm;
}

// Reverse of the face's character map: the first character of each glyph.
std::map<FT_UInt, WCHAR> CharactersOf(FT_Face ft) {
  // Characters arrive in ascending order and emplace keeps an existing entry, so the lowest
  // character wins: if U+0020 and U+00A0 share glyph 3, then 3 maps to U+0020.
  std::map<FT_UInt, WCHAR> chars;
  FT_UInt index = 0;
  // FreeType reports the end of the map with glyph index 0. Characters above 0xFFFF are left out
  // because a WCHAR cannot hold them.
  for (FT_ULong c = FT_Get_First_Char(ft, &index); index != 0 && c <= 0xFFFF;
       c = FT_Get_Next_Char(ft, c, &index))
    chars.emplace(index, static_cast<WCHAR>(c));
  return chars;
}

// Names for elfScript. A character set that is not listed leaves that field empty, since the
// enumerations start from a zeroed structure.
constexpr struct {
  BYTE charset;
  const char16_t* script;
} kScripts[] = {
    {ANSI_CHARSET, u"Western"},          {EASTEUROPE_CHARSET, u"Central European"},
    {RUSSIAN_CHARSET, u"Cyrillic"},      {GREEK_CHARSET, u"Greek"},
    {TURKISH_CHARSET, u"Turkish"},       {HEBREW_CHARSET, u"Hebrew"},
    {ARABIC_CHARSET, u"Arabic"},         {BALTIC_CHARSET, u"Baltic"},
    {VIETNAMESE_CHARSET, u"Vietnamese"}, {THAI_CHARSET, u"Thai"},
    {SHIFTJIS_CHARSET, u"Japanese"},     {GB2312_CHARSET, u"CHINESE_GB2312"},
    {HANGUL_CHARSET, u"Hangul"},         {CHINESEBIG5_CHARSET, u"CHINESE_BIG5"},
    {SYMBOL_CHARSET, u"Symbol"},
};

// Cuts the name to fit and always ends it with a zero: a 40-character name in a buffer of 32 keeps
// 31 characters. The size must be at least 1, because size - 1 is unsigned and would wrap.
void CopyName(WCHAR* target, size_t size, std::u16string_view name) {
  const size_t n = std::min(name.size(), size - 1);
  std::copy_n(name.begin(), n, target);
  target[n] = 0;
}

// The faces an enumeration visits: every face of `family`, or one face
// (the most regular) per family when `family` is empty.
std::vector<std::shared_ptr<Face>> Visited(std::u16string_view family) {
  std::vector<std::shared_ptr<Face>> visited;
  for (const auto& face : Faces()) {
    if (!family.empty()) {
      if (face->family.size() == family.size() &&
          std::equal(family.begin(), family.end(), face->family.begin(),
                     [](char16_t a, char16_t b) { return Lower(a) == Lower(b); }))
        visited.push_back(face);
      continue;
    }
    // Only the last face kept is compared, so the reduction to one face per family relies on
    // Faces() listing the faces of a family next to each other.
    if (!visited.empty() && visited.back()->family == face->family) {
      // A lower score is more regular. The 10000 for italics outweighs ordinary weight
      // differences, so an upright bold (700 - 400 = 300) beats an italic of normal weight
      // (10000). On a tie the earlier face stays.
      const auto regular = [](const Face& f) {
        return (f.italic ? 10000 : 0) + std::abs(f.weight - FW_NORMAL);
      };
      if (regular(*face) < regular(*visited.back())) visited.back() = face;
      continue;
    }
    visited.push_back(face);
  }
  return visited;
}

// Calls `callback` for each face and character set; answers the last
// answer (1 when there was no call).
constexpr int kEveryCharset = -1;
// Both special values are negative, so they cannot collide with a BYTE character set and the
// "charset >= 0" filters let every set through. This one also ends the loop over a face's sets
// after its first callback.
constexpr int kFirstCharset = -2;

// The sizes are compared first because this form of std::equal reads as many characters of b as a
// has.
bool SameFamily(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return Lower(x) == Lower(y); });
}

// The device fonts of a printer context (see Enumerate): every face of
// `family`, or the most regular face of each family.
int EnumerateDevice(HDC hdc, Dc& dc, std::u16string_view family, int charset,
                    FONTENUMPROCW callback, LPARAM lparam) {
  // Memory contexts get no device fonts, by the same test that Realize makes. The answer 1 lets
  // Enumerate carry on with the installed faces.
  if (dc.device == nullptr || dc.kind == Dc::Kind::kMemory) return 1;
  // Holds shared pointers, so the faces stay alive after the lock below is released and while
  // callbacks run.
  std::vector<std::shared_ptr<DeviceFace>> visited;
  {
    std::lock_guard guard(FontLock());
    const auto regular = [](const DeviceFace& f) {
      return (f.Italic() ? 10000 : 0) +
             std::abs(static_cast<LONG>(f.Ifi().usWinWeight) - FW_NORMAL);
    };
    for (const auto& face : DeviceFaces(*dc.device)) {
      if (!family.empty()) {
        if (SameFamily(DeviceFaceName(*face), family)) visited.push_back(face);
        continue;
      }
      // Searches the whole list, so the faces of a family need not be neighbours. A more regular
      // face replaces the earlier one in place, which keeps the family's position in the
      // enumeration.
      const auto same = std::find_if(visited.begin(), visited.end(), [&](const auto& v) {
        return DeviceFaceName(*v) == DeviceFaceName(*face);
      });
      if (same == visited.end()) {
        visited.push_back(face);
      } else if (regular(*face) < regular(**same)) {
        *same = face;
      }
    }
  }
  int answer = 1;
  for (const auto& face : visited) {
    const IFIMETRICS& ifi = face->Ifi();
    if (charset >= 0 && ifi.jWinCharSet != charset) continue;
    ENUMLOGFONTEXW elf{};
    LOGFONTW& log = elf.elfLogFont;
    // The height stays 0 here, so the face is realised at the default size of 12 points, and the
    // metrics and the height reported below are for that size.
    log.lfWeight = ifi.usWinWeight;
    log.lfItalic = face->Italic() ? 1 : 0;
    log.lfCharSet = ifi.jWinCharSet;
    log.lfPitchAndFamily = ifi.jWinPitchAndFamily;
    NEWTEXTMETRICEXW ntm{};
    {
      // The lock covers the realization and its metrics and is released before the callback, which
      // may itself call font functions that take it.
      std::lock_guard guard(FontLock());
      CopyName(log.lfFaceName, LF_FACESIZE, DeviceFaceName(*face));
      Realization font;
      // Passing the face forces this very one instead of a choice by name. A face that cannot be
      // realised is skipped without ending the enumeration.
      if (!RealizeLog(hdc, dc.state, log, &font, nullptr, face, dc.device.get())) continue;
      ntm.ntmTm.tm = Metrics(hdc, font);
      ntm.ntmTm.ntmSizeEM = static_cast<UINT>(font.upem);
      ntm.ntmTm.ntmCellHeight = static_cast<UINT>(font.ascent + font.descent);
      ntm.ntmTm.ntmAvgWidth = static_cast<UINT>(font.average);
      log.lfHeight = ntm.ntmTm.tm.tmHeight;
      log.lfWidth = ntm.ntmTm.tm.tmAveCharWidth;
    }
    ntm.ntmTm.ntmFlags = face->Italic()               ? NTM_ITALIC
                         : ifi.usWinWeight >= FW_BOLD ? NTM_BOLD
                                                      : NTM_REGULAR;
    CopyName(elf.elfFullName, LF_FULLFACESIZE, face->face);
    for (const auto& s : kScripts)
      if (s.charset == ifi.jWinCharSet) CopyName(elf.elfScript, LF_FACESIZE, s.script);
    // The callback's parameters are the first members of larger structures, so it can cast them
    // back to ENUMLOGFONTEXW and NEWTEXTMETRICEXW for the full name, script and flags.
    answer = callback(&elf.elfLogFont, &ntm.ntmTm.tm, DEVICE_FONTTYPE, lparam);
    // A zero from the callback is passed on as it is, so that Enumerate stops too instead of
    // continuing with the installed faces.
    if (answer == 0) return 0;
  }
  return answer;
}

// Goes through the device fonts and then the installed faces, calling back once for each matching
// character set of a face. The caller must not hold the font lock, which is taken afresh for each
// realization.
int Enumerate(HDC hdc, Dc& dc, std::u16string_view family, int charset, FONTENUMPROCW callback,
              LPARAM lparam) {
  // A printer's own fonts come first.
  int answer = EnumerateDevice(hdc, dc, family, charset, callback, lparam);
  if (answer == 0) return 0;
  for (const auto& face : Visited(family)) {
    for (BYTE set : face->charsets) {
      if (charset >= 0 && set != charset) continue;
      ENUMLOGFONTEXW elf{};
      LOGFONTW& log = elf.elfLogFont;
      log.lfWeight = face->weight;
      log.lfItalic = face->italic ? 1 : 0;
      log.lfCharSet = set;
      log.lfOutPrecision = 3;   // OUT_STROKE_PRECIS
      log.lfClipPrecision = 2;  // CLIP_STROKE_PRECIS
      log.lfQuality = 1;        // DRAFT_QUALITY
      log.lfPitchAndFamily =
          static_cast<BYTE>(face->family_bits | (face->fixed ? FIXED_PITCH : VARIABLE_PITCH));
      CopyName(log.lfFaceName, LF_FACESIZE, face->family);
      NEWTEXTMETRICEXW ntm{};
      {
        std::lock_guard guard(FontLock());
        Realization font;
        // Works from the stored metrics without opening the font, so listing every installed face
        // does not load every font.
        if (!RealizeMetrics(hdc, dc.state, log, &font, face)) continue;
        ntm.ntmTm.tm = Metrics(hdc, font);
        ntm.ntmTm.ntmSizeEM = static_cast<UINT>(font.upem);
        ntm.ntmTm.ntmCellHeight = static_cast<UINT>(font.ascent + font.descent);
        ntm.ntmTm.ntmAvgWidth = static_cast<UINT>(font.average);
        const FaceMetrics& metrics = face->metrics;
        // The ranges come from the OS/2 table; a face without one reports a signature of zeros.
        if (metrics.has_ranges) {
          std::copy(std::begin(metrics.unicode_ranges), std::end(metrics.unicode_ranges),
                    ntm.ntmFontSig.fsUsb);
          std::copy(std::begin(metrics.code_page_ranges), std::end(metrics.code_page_ranges),
                    ntm.ntmFontSig.fsCsb);
        }
        // Filled in only now because the realization above needed a height and width of 0 to get
        // the default size.
        log.lfHeight = ntm.ntmTm.tm.tmHeight;
        log.lfWidth = ntm.ntmTm.tm.tmAveCharWidth;
      }
      // These flags combine: a bold italic face carries both NTM_BOLD and NTM_ITALIC, while
      // NTM_REGULAR is set when neither applies.
      DWORD flags = face->cff ? NTM_PS_OPENTYPE : NTM_TT_OPENTYPE;
      if (face->italic) flags |= NTM_ITALIC;
      if (face->weight >= FW_BOLD) flags |= NTM_BOLD;
      if (!face->italic && face->weight < FW_BOLD) flags |= NTM_REGULAR;
      ntm.ntmTm.ntmFlags = flags;
      CopyName(elf.elfFullName, LF_FULLFACESIZE, face->full);
      CopyName(elf.elfStyle, LF_FACESIZE, face->style);
      for (const auto& s : kScripts)
        if (s.charset == set) CopyName(elf.elfScript, LF_FACESIZE, s.script);
      answer = callback(&elf.elfLogFont, &ntm.ntmTm.tm, TRUETYPE_FONTTYPE, lparam);
      if (answer == 0) return 0;
      // Comes after the callback, so a character set that failed to realise does not use up the
      // face's single call; the next set is tried instead.
      if (charset == kFirstCharset) break;
    }
  }
  return answer;
}

// The font of a context for a query of the characters first..last into
// `out`; false (the last error set) for a bad context, range or buffer.
// Callers hold the font lock.
bool RealizeForRange(HDC hdc, UINT first, UINT last, const void* out, Realization* font) {
  auto dc = FontDc(hdc);
  if (dc == nullptr) return false;
  // 0x10FFFF is the last Unicode code point. The limit also lets the callers' "c <= last" loops
  // end, since c can never wrap around.
  if (out == nullptr || first > last || last > 0x10FFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return Realize(hdc, *dc, font);
}

}  // namespace
}  // namespace plat::gdi

using namespace plat::gdi;

extern "C" {

BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW metrics) {
  auto dc = FontDc(hdc);
  if (dc == nullptr) return FALSE;
  if (metrics == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Held until the metrics are computed, because the realization refers to a face that other
  // contexts share.
  std::lock_guard guard(FontLock());
  Realization font;
  if (!Realize(hdc, *dc, &font)) return FALSE;
  *metrics = Metrics(hdc, font);
  return TRUE;
}

// Counts include the final zero. For a five-letter name, a null buffer answers 6, a buffer of 10
// answers 6, and a buffer of 4 gets three letters and answers 4.
int WINAPI GetTextFaceW(HDC hdc, int size, LPWSTR name) {
  auto dc = FontDc(hdc);
  if (dc == nullptr) return 0;
  if (name != nullptr && size <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard guard(FontLock());
  Realization font;
  if (!Realize(hdc, *dc, &font)) return 0;
  const std::u16string face =
      font.device_face != nullptr ? DeviceFaceName(*font.device_face) : FamilyName(font);
  if (name == nullptr) return static_cast<int>(face.size() + 1);
  CopyName(name, static_cast<size_t>(size), face);
  return static_cast<int>(std::min<size_t>(face.size(), static_cast<size_t>(size) - 1) + 1);
}

BOOL WINAPI GetCharABCWidthsW(HDC hdc, UINT first, UINT last, LPABC widths) {
  std::lock_guard guard(FontLock());
  Realization font;
  if (!RealizeForRange(hdc, first, last, widths, &font)) return FALSE;
  for (UINT c = first; c <= last; ++c) {
    const FT_UInt glyph = GlyphOf(font, c);
    const double advance = font.Logical(font.AdvanceUnits(glyph));
    // A device font has no outline to measure here, so its whole advance becomes the B width, and
    // A and C come out as 0.
    double a = 0, b = font.device_face != nullptr ? advance : 0;
    if (font.device_face == nullptr &&
        FT_Load_Glyph(font.ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) ==
            0) {
      // AdvanceUnits already includes x_scale, but values read straight from the glyph do not, so
      // the stretch is applied here. If the glyph fails to load, A and B stay 0 and the advance
      // falls to C.
      a = font.Logical(font.ft->glyph->metrics.horiBearingX * font.x_scale);
      b = font.Logical(font.ft->glyph->metrics.width * font.x_scale);
    }
    ABC& abc = widths[c - first];
    abc.abcA = Round(a);
    abc.abcB = static_cast<UINT>(std::max<LONG>(0, Round(b)));
    // Taken from the rounded values, so that A + B + C equals the rounded advance. With an advance
    // of 10.4, A of 0.6 and B of 8.7 this gives 1 + 9 + 0 = 10. C is negative where the glyph
    // overhangs its advance.
    abc.abcC = Round(advance) - abc.abcA - static_cast<int>(abc.abcB);
  }
  return TRUE;
}

DWORD WINAPI GetKerningPairsW(HDC hdc, DWORD count, LPKERNINGPAIR pairs) {
  auto dc = FontDc(hdc);
  if (dc == nullptr) return 0;
  std::lock_guard guard(FontLock());
  Realization font;
  if (!Realize(hdc, *dc, &font)) return 0;
  std::vector<KERNINGPAIR> found;
  // Device fonts, and faces that are not in sfnt format, have no kern table to read and answer no
  // pairs.
  const auto* bytes = font.device_face == nullptr ? FaceBytes(*font.face) : nullptr;
  if (bytes != nullptr && font.face->sfnt) {
    if (auto directory =
            sfnt::ReadDirectory(*bytes, static_cast<std::uint32_t>(font.face->index))) {
      if (auto kern = sfnt::FindTable(*bytes, *directory, sfnt::Tag("kern"))) {
        // The table names glyphs while the caller wants characters. Each glyph is answered as its
        // lowest character, and a pair with a glyph that no 16-bit character reaches is dropped.
        const auto chars = CharactersOf(font.ft);
        for (const auto& pair : sfnt::ReadKernPairs(*kern)) {
          const auto left = chars.find(pair.left), right = chars.find(pair.right);
          if (left == chars.end() || right == chars.end()) continue;
          found.push_back(
              {left->second, right->second, Round(font.Logical(pair.value * font.x_scale))});
        }
      }
    }
  }
  // Without a buffer the answer is how many pairs exist, so that the caller can allocate and ask
  // again.
  if (pairs == nullptr || count == 0) return static_cast<DWORD>(found.size());
  const size_t n = std::min<size_t>(count, found.size());
  std::copy_n(found.begin(), n, pairs);
  return static_cast<DWORD>(n);
}

DWORD WINAPI GetFontData(HDC hdc, DWORD table, DWORD offset, PVOID buffer, DWORD size) {
  auto dc = FontDc(hdc);
  if (dc == nullptr) return GDI_ERROR;
  std::lock_guard guard(FontLock());
  Realization font;
  if (!Realize(hdc, *dc, &font)) return GDI_ERROR;
  // A device font has no file to read.
  const auto* bytes = font.device_face == nullptr ? FaceBytes(*font.face) : nullptr;
  if (bytes == nullptr) return GDI_ERROR;
  // A view of the face's bytes, narrowed below to the part asked for; nothing is copied until the
  // end.
  sfnt::Bytes data(*bytes);
  // Asking for this tag skips both branches below, so the data stays the whole file from its very
  // start.
  constexpr DWORD kCollection = 0x66637474;  // 'ttcf', first character low
  if (table == 0) {
    // A member of a collection starts at its own table directory.
    if (font.face->sfnt && sfnt::FaceCount(data) > 1 &&
        data.size() >= 16 + 4 * static_cast<size_t>(font.face->index)) {
      // The member offsets follow a 12-byte header, four big-endian bytes each. For index 2 the
      // offset is at bytes 20 to 23, and the size test above asked for 16 + 8 = 24 bytes.
      const size_t at = 12 + 4 * static_cast<size_t>(font.face->index);
      const DWORD member = (DWORD(data[at]) << 24) | (DWORD(data[at + 1]) << 16) |
                           (DWORD(data[at + 2]) << 8) | data[at + 3];
      // An offset beyond the file gives an empty view, since subspan must not be called past the
      // end.
      data = member <= data.size() ? data.subspan(member) : sfnt::Bytes{};
    }
  } else if (table != kCollection) {
    // Callers pass tags with the first character in the low byte, while the table directory is
    // searched with it in the high byte: "kern" arrives as 0x6E72656B and becomes 0x6B65726E.
    const std::uint32_t tag =
        ((table & 0xFF) << 24) | ((table & 0xFF00) << 8) | ((table >> 8) & 0xFF00) | (table >> 24);
    auto directory = font.face->sfnt
                         ? sfnt::ReadDirectory(data, static_cast<std::uint32_t>(font.face->index))
                         : std::nullopt;
    auto found = directory ? sfnt::FindTable(data, *directory, tag) : std::nullopt;
    if (!found) return GDI_ERROR;
    data = *found;
  }
  // Tested before the subtraction, which is unsigned and would wrap. An offset equal to the size
  // is accepted and leaves 0 bytes.
  if (offset > data.size()) return GDI_ERROR;
  const size_t available = data.size() - offset;
  // No buffer, or a size of 0, asks how many bytes there are from the offset on. Otherwise the
  // copy is cut short at the end: 200 bytes asked at offset 900 of 1000 give 100.
  if (buffer == nullptr || size == 0) return static_cast<DWORD>(available);
  const size_t n = std::min<size_t>(size, available);
  std::memcpy(buffer, data.data() + offset, n);
  return static_cast<DWORD>(n);
}

DWORD WINAPI GetGlyphIndicesW(HDC hdc, LPCWSTR text, int count, LPWORD indices, DWORD flags) {
  auto dc = FontDc(hdc);
  if (dc == nullptr || text == nullptr || indices == nullptr || count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return GDI_ERROR;
  }
  std::lock_guard guard(FontLock());
  Realization font;
  if (!Realize(hdc, *dc, &font)) return GDI_ERROR;
  for (int i = 0; i < count; ++i) {
    // Each UTF-16 unit is looked up by itself, so a surrogate pair fills two entries and the
    // indices stay parallel to the text.
    const FT_UInt glyph = GlyphOf(font, text[i]);
    // A device font answers a character it lacks with its default
    // character's glyph, which may be any handle; a TrueType face with 0.
    const bool missing =
        font.device_face != nullptr ? !font.device_face->glyphs.contains(text[i]) : glyph == 0;
    indices[i] = !missing                                ? static_cast<WORD>(glyph)
                 : (flags & GGI_MARK_NONEXISTING_GLYPHS) ? 0xFFFF
                                                         : static_cast<WORD>(glyph);
  }
  return static_cast<DWORD>(count);
}

BOOL WINAPI GetCharWidth32W(HDC hdc, UINT first, UINT last, LPINT widths) {
  std::lock_guard guard(FontLock());
  Realization font;
  if (!RealizeForRange(hdc, first, last, widths, &font)) return FALSE;
  // The buffer must hold last - first + 1 entries. AdvanceUnits already includes the stretch, so
  // no x_scale appears here.
  for (UINT c = first; c <= last; ++c)
    widths[c - first] = Round(font.Logical(font.AdvanceUnits(GlyphOf(font, c))));
  return TRUE;
}

BOOL WINAPI GetCharWidthW(HDC hdc, UINT first, UINT last, LPINT widths) {
  return GetCharWidth32W(hdc, first, last, widths);
}

int WINAPI EnumFontFamiliesExW(HDC hdc, LPLOGFONTW font, FONTENUMPROCW callback, LPARAM lparam,
                               DWORD) {
  auto dc = FontDc(hdc);
  if (dc == nullptr) return 0;
  if (font == nullptr || callback == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The face name is read up to LF_FACESIZE characters because it may fill its array without a
  // final zero. An empty name asks for one face of each family.
  std::u16string family;
  for (size_t i = 0; i < LF_FACESIZE && font->lfFaceName[i] != 0; ++i)
    family += font->lfFaceName[i];
  return Enumerate(hdc, *dc, family,
                   font->lfCharSet == DEFAULT_CHARSET ? kEveryCharset : font->lfCharSet, callback,
                   lparam);
}

int WINAPI EnumFontFamiliesW(HDC hdc, LPCWSTR family, FONTENUMPROCW callback, LPARAM lparam) {
  auto dc = FontDc(hdc);
  if (dc == nullptr) return 0;
  if (callback == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A null family is treated like an empty one, since a string cannot be built from a null
  // pointer. The name is then cut to the 31 characters that a LOGFONTW can hold beside its zero.
  const std::u16string name = family != nullptr ? std::u16string(family) : std::u16string();
  // One call per face, in its first character set.
  return Enumerate(hdc, *dc, name.substr(0, LF_FACESIZE - 1), kFirstCharset, callback, lparam);
}

int WINAPI EnumFontsW(HDC hdc, LPCWSTR face, FONTENUMPROCW callback, LPARAM lparam) {
  return EnumFontFamiliesW(hdc, face, callback, lparam);
}

}  // extern "C"
