// Resident fonts: the device context's lists, the blocks of the reported
// fonts with their IFIMETRICS, GDI's font queries and the shared glyph sets.
#include "render/fnt_devfonts.h"

#include <platform/win/gdi_text.h>
#include <platform/win/gdi_charset.h>
#include <platform/win/gdi_draw.h>

#include "description/ddd.h"
#include "ddmid.h"
#include "front/gfx_ddd.h"
#include "front/pdev.h"
#include "front/pdev_api.h"
#include "job/job_access.h"
#include "util/utl.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace fnt_record;

// ---- shared glyph sets ----

CRITICAL_SECTION g_glyphLock;
// Set while g_glyphLock is initialized. fnt_QueryFontTree tests it before entering the section,
// since entering one that was never initialized or was already deleted is undefined.
bool g_glyphLockLive = false;
FD_GLYPHSET* g_defaultGlyphSet = nullptr;  // EngComputeGlyphSet, EngFreeMem
// Made on the first request for a Shift-JIS face and then shared by all devices until
// fnt_FreeGlyphSets.
FD_GLYPHSET* g_sjisGlyphSet = nullptr;     // GlobalAlloc copy of the resource

constexpr int kSjisGlyphSetId = 6;
constexpr int kGlyphSetType = 260;

bool IsDbcsCharset(BYTE charset) {
  return charset == SHIFTJIS_CHARSET || charset == HANGUL_CHARSET || charset == GB2312_CHARSET ||
         charset == CHINESEBIG5_CHARSET;
}

// ---- reading a font record's metric data ----

// Bounds-checked little-endian reads over the metric data; a read outside
// it answers 0 and clears `ok`.
struct RecordView {
  const BYTE* data;
  DWORD size;
  bool ok = true;

  // Testing at <= size first keeps size - at from wrapping, and at + bytes, which could overflow,
  // is never formed. With size 10, at 8 and bytes 4 the remainder is 2, so the read is refused.
  bool Has(DWORD at, DWORD bytes) const { return at <= size && size - at >= bytes; }
  BYTE U8(DWORD at) {
    if (!Has(at, 1)) return Fail();
    return data[at];
  }
  WORD U16(DWORD at) {
    if (!Has(at, 2)) return Fail();
    return static_cast<WORD>(data[at] | data[at + 1] << 8);
  }
  SHORT I16(DWORD at) { return static_cast<SHORT>(U16(at)); }
  DWORD U32(DWORD at) {
    if (!Has(at, 4)) return Fail();
    // The top byte is widened to DWORD before its shift, because a value of 0x80 or more shifted
    // by 24 would not fit a signed int.
    return data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
           static_cast<DWORD>(data[at + 3]) << 24;
  }
  // Where a stored offset points in the data (offsets count from byte 6).
  DWORD Stored(DWORD field) {
    const DWORD offset = U32(field);
    // The subtraction needs size to be at least kBlockStart; ReadFontRecord turns away data
    // shorter than kHeaderSize before it makes a view. A bad offset answers size, a position at
    // which each later read or Text call fails as well.
    if (offset > size - kBlockStart) {
      ok = false;
      return size;
    }
    return kBlockStart + offset;
  }
  // The 0-ended text at `at`; null (and not ok) when it does not end inside.
  const char* Text(DWORD at) {
    if (at >= size) {
      Fail();
      return nullptr;
    }
    const void* end = std::memchr(data + at, 0, size - at);
    if (end == nullptr) {
      Fail();
      return nullptr;
    }
    return reinterpret_cast<const char*>(data + at);
  }
  // Returns a BYTE 0 so that the readers of all widths can return it directly as their own zero.
  BYTE Fail() {
    ok = false;
    return 0;
  }
};

// The record's values the block and the substitution list use.
struct FontRecordFields {
  WORD resolutionX, resolutionY;
  SHORT ascent, descentLine, lineSpacing;
  BYTE style, underline, strikeout;
  WORD weight;
  BYTE charSet, pitchAndFamily;
  SHORT averageWidth, maximumWidth;
  // lastCode is a character code, but defaultCode and breakCode count from firstCode: with
  // firstCode 32, a defaultCode of 31 means character 63.
  BYTE firstCode, lastCode, defaultCode, breakCode;
  // Both names point into the data given to ReadFontRecord, so the fields must not be used after
  // that data is freed. Neither is null once ReadFontRecord has answered true.
  const char* faceName;
  const char* familyName;
  // Stays all zero when the record has no metric block, so the values BlockI16 takes from it are
  // then 0.
  BYTE metricBlock[kMetricBlockSize];
  DWORD widthTable;  // position in the data; 0 none
  // Position of the first 4-byte pair, just past the count word; 0 when the record has no kerning.
  DWORD kerningPairs;
  WORD kerningCount;
  DWORD fontId;
};

// Reads hexadecimal digits up to the first other character: "1A" gives 1 * 16 + 10 = 26. Null or
// empty text gives 0, and beyond eight digits only the low 32 bits remain.
DWORD HexId(const char* text) {
  DWORD value = 0;
  for (const char* p = text; p != nullptr && *p != 0; ++p) {
    int digit;
    if (*p >= '0' && *p <= '9') {
      digit = *p - '0';
    } else if (*p >= 'a' && *p <= 'f') {
      digit = *p - 'a' + 10;
    } else if (*p >= 'A' && *p <= 'F') {
      digit = *p - 'A' + 10;
    } else {
      break;
    }
    value = value * 16 + static_cast<DWORD>(digit);
  }
  return value;
}

// Reads the fixed fields, then follows the stored offsets and checks the whole range of each
// table. BuildWidthTable and BuildKerningPairs index the data without checks of their own, so they
// may only be given fields from a call that answered true, along with the same data.
bool ReadFontRecord(const BYTE* data, DWORD size, FontRecordFields* f) {
  if (data == nullptr || size < kHeaderSize) return false;
  RecordView v{data, size};
  *f = FontRecordFields{};
  f->resolutionY = v.U16(kResolutionY);
  f->resolutionX = v.U16(kResolutionX);
  f->ascent = v.I16(kAscent);
  f->descentLine = v.I16(kDescentLine);
  f->lineSpacing = v.I16(kLineSpacing);
  f->style = v.U8(kStyle);
  f->underline = v.U8(kUnderline);
  f->strikeout = v.U8(kStrikeout);
  f->weight = v.U16(kWeight);
  f->charSet = v.U8(kCharSet);
  f->pitchAndFamily = v.U8(kPitchAndFamily);
  f->averageWidth = v.I16(kAverageWidth);
  f->maximumWidth = v.I16(kMaximumWidth);
  f->firstCode = v.U8(kFirstCode);
  f->lastCode = v.U8(kLastCode);
  f->defaultCode = v.U8(kDefaultCode);
  f->breakCode = v.U8(kBreakCode);
  // A reversed range would make the code count zero or negative; that count sizes the width table
  // and is the divisor of the average width.
  if (f->lastCode < f->firstCode) return false;
  f->faceName = v.Text(v.Stored(kNames));
  if (f->faceName != nullptr) {
    // The family name starts right after the face name's terminator: a four-letter face name at
    // 100 puts the family at 105. Text has already found that terminator, so strlen stays inside
    // the data.
    const DWORD family = static_cast<DWORD>(f->faceName - reinterpret_cast<const char*>(data)) +
                         static_cast<DWORD>(std::strlen(f->faceName)) + 1;
    f->familyName = v.Text(family);
  }
  // A stored offset of 0 means the part is absent; the same holds for the width table, the kerning
  // pairs and the id text below.
  if (v.U32(kMetricBlock) != 0) {
    const DWORD block = v.Stored(kMetricBlock);
    if (!v.Has(block, kMetricBlockSize)) return false;
    std::memcpy(f->metricBlock, data + block, kMetricBlockSize);
  }
  if (v.U32(kWidthTable) != 0) {
    f->widthTable = v.Stored(kWidthTable);
    // Two bytes for each code from first to last: codes 32 to 126 need 95 entries, 190 bytes.
    if (!v.Has(f->widthTable, (f->lastCode - f->firstCode + 1u) * 2)) return false;
  }
  if (v.U32(kKerningPairs) != 0) {
    const DWORD pairs = v.Stored(kKerningPairs);
    // A 16-bit count comes first and the pairs follow it, four bytes each: two character codes and
    // a 16-bit amount.
    f->kerningCount = v.U16(pairs);
    f->kerningPairs = pairs + 2;
    if (!v.Has(f->kerningPairs, f->kerningCount * 4u)) return false;
  }
  if (v.U32(kIdText) != 0) f->fontId = HexId(v.Text(v.Stored(kIdText)));
  // The single reads above are not tested one by one; a read outside the data left a 0 and cleared
  // ok, which rejects the record here.
  return v.ok;
}

// A signed little-endian value of the metric block. There is no bounds check, so `at` must leave
// two bytes inside kMetricBlockSize.
SHORT BlockI16(const FontRecordFields& f, DWORD at) {
  return static_cast<SHORT>(f.metricBlock[at] | f.metricBlock[at + 1] << 8);
}

// The ANSI code page of a character set. The default and symbol sets are treated as ANSI, and a
// set the system cannot translate gets 1252.
UINT CodePageOf(BYTE charset) {
  if (charset == DEFAULT_CHARSET || charset == SYMBOL_CHARSET) charset = ANSI_CHARSET;
  CHARSETINFO info{};
  // With TCI_SRCCHARSET the first parameter carries the character set value itself in place of a
  // pointer, hence the cast.
  if (!TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<std::uintptr_t>(charset)), &info,
                            TCI_SRCCHARSET)) {
    return 1252;
  }
  return info.ciACP;
}

// An ANSI name as wide characters, at most 32.
std::u16string WideName(const char* text, BYTE charset) {
  if (text == nullptr || *text == 0) return {};
  WCHAR wide[kFaceNameChars * 2] = {};
  // At most kFaceNameChars bytes go in, so a name made of double-byte characters comes out with
  // about half as many characters.
  const int n =
      MultiByteToWideChar(CodePageOf(charset), 0, text,
                          static_cast<int>(std::min<size_t>(std::strlen(text), kFaceNameChars)),
                          wide, static_cast<int>(std::size(wide)));
  // A failed conversion answers 0 characters and so gives an empty name.
  return std::u16string(wide, static_cast<size_t>(std::max(n, 0))).substr(0, kFaceNameChars);
}

// Each byte of a code page alone as a wide character, -1 where the code
// page gives none.
using ByteTable = std::array<std::int32_t, 256>;

// The entries are 32 bits wide so that -1 stays distinct from each 16-bit character, 0xFFFF
// included.
ByteTable AskByteTable(UINT codePage) {
  ByteTable table{};
  for (int c = 0; c < 256; ++c) {
    const char byte = static_cast<char>(c);
    WCHAR wide = 0;
    table[c] = MultiByteToWideChar(codePage, 0, &byte, 1, &wide, 1) == 1 ? wide : -1;
  }
  return table;
}

// The same, asked of the system once per process: its code pages never
// change (a block needs them for its first and last characters and for
// every kerning pair). Names of the process's current code page are asked
// each time.
ByteTable CodePageBytes(UINT codePage) {
  // These values stand for whichever code page is current, so a cached table could go stale.
  if (codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_MACCP ||
      codePage == CP_THREAD_ACP)
    return AskByteTable(codePage);
  static std::mutex lock;
  static std::map<UINT, ByteTable> tables;
  // The lock is held while a missing table is filled, so two threads asking for the same code page
  // do not both build it. The table is returned by value, and the caller reads its copy without
  // the lock.
  std::lock_guard guard(lock);
  auto found = tables.find(codePage);
  if (found == tables.end()) found = tables.emplace(codePage, AskByteTable(codePage)).first;
  return found->second;
}

// A byte as its code page's wide character, itself when it has none.
WCHAR WideOf(const ByteTable& table, BYTE code) {
  return table[code] >= 0 ? static_cast<WCHAR>(table[code]) : code;
}

// ---- the block of a reported font ----

struct FontBlockLayout {
  // One heap allocation holds, in this order, the DeviceFontBlock, the IFIMETRICS with names and
  // FONTSIM, the kerning pairs and a copy of the record. Offsets count from the start of the
  // block, and kerningOffset is 0 when there are no pairs.
  DWORD ifiOffset;
  DWORD ifiSize;  // with the names and the FONTSIM
  DWORD faceBytes, familyBytes;
  DWORD kerningOffset;
  DWORD recordOffset;
  DWORD total;
};

// One FONTSIM followed by the bold, italic and bold italic differences, the 12 + 3 * 20 bytes that
// BuildIfiMetrics fills.
constexpr DWORD kFontSimBytes = sizeof(FONTSIM) + 3 * sizeof(FONTDIFF);
static_assert(kFontSimBytes == 72);

// Bytes for a name with its terminator, rounded up to a multiple of 4: 5 characters need 10 + 2 =
// 12, 4 characters need 10 and get 12, and an empty name gets 4.
DWORD NameBytes(size_t chars) { return (2 * static_cast<DWORD>(chars) + 5) & ~3u; }

FontBlockLayout LayoutFontBlock(size_t faceChars, size_t familyChars, DWORD pairs, DWORD record) {
  FontBlockLayout l{};
  // Rounds up to a multiple of 8 so that the IFIMETRICS is aligned within the block.
  l.ifiOffset = (sizeof(DeviceFontBlock) + 7) & ~7u;
  // The names are cut at the same length as in putName of BuildIfiMetrics; the two limits must
  // agree, or a name could run into the part behind it.
  l.faceBytes = NameBytes(std::min<size_t>(faceChars, kFaceNameChars));
  l.familyBytes = NameBytes(std::min<size_t>(familyChars, kFaceNameChars));
  l.ifiSize = sizeof(IFIMETRICS) + kFontSimBytes + l.faceBytes + l.familyBytes;
  DWORD at = l.ifiOffset + l.ifiSize;
  if (pairs != 0) {
    l.kerningOffset = at;
    // One entry more than there are pairs: the all-zero entry that ends the table. Three pairs
    // take the room of four.
    at += pairs * sizeof(FD_KERNINGPAIR) + sizeof(FD_KERNINGPAIR);
  }
  l.recordOffset = at;
  l.total = at + record;
  return l;
}

// Fills an advance width for each of the 256 byte codes. Codes outside the record's range get the
// default character's width, and negative widths become 0. A record without a width table gives
// its maximum width to all codes. The average in BuildIfiMetrics is taken from this result.
void BuildWidthTable(const FontRecordFields& f, const BYTE* data, WORD widths[256]) {
  auto entry = [&](DWORD i) {
    const SHORT w =
        static_cast<SHORT>(data[f.widthTable + 2 * i] | data[f.widthTable + 2 * i + 1] << 8);
    return static_cast<WORD>(std::max<SHORT>(w, 0));
  };
  if (f.widthTable != 0) {
    const DWORD count = f.lastCode - f.firstCode + 1u;
    // defaultCode is already relative to firstCode, so it indexes the table directly; one outside
    // the table leaves 0 as the width.
    const WORD fallback = f.defaultCode < count ? entry(f.defaultCode) : 0;
    std::fill(widths, widths + 256, fallback);
    for (DWORD i = 0; i < count; ++i) widths[f.firstCode + i] = entry(i);
    return;
  }
  SHORT width = std::max<SHORT>(f.maximumWidth, 0);
  // In a double-byte font the maximum width is that of a full cell, and a single byte takes half
  // of it: 1000 gives 500.
  if (IsDbcsCharset(f.charSet)) width = static_cast<SHORT>(width / 2);
  std::fill(widths, widths + 256, static_cast<WORD>(width));
}

// Describes how a simulated style departs from the base font. It copies the base values out of
// ifi, so ifi must be complete before the call. Bold takes weight 400 to 700 and widens the
// average and maximum by one unit; italic slants the caret.
void FillFontDiff(FONTDIFF* d, const IFIMETRICS& ifi, bool bold, bool italic) {
  *d = FONTDIFF{};
  d->bWeight = ifi.panose.bWeight;
  d->usWinWeight = ifi.usWinWeight;
  d->fsSelection = ifi.fsSelection;
  d->fwdAveCharWidth = ifi.fwdAveCharWidth;
  d->fwdMaxCharInc = ifi.fwdMaxCharInc;
  d->ptlCaret = ifi.ptlCaret;
  if (bold) {
    d->bWeight = static_cast<BYTE>(d->bWeight + 1);
    d->usWinWeight = static_cast<USHORT>(d->usWinWeight + 300);
    d->fwdAveCharWidth = static_cast<FWORD>(d->fwdAveCharWidth + 1);
    d->fwdMaxCharInc = static_cast<FWORD>(d->fwdMaxCharInc + 1);
    d->fsSelection |= FM_SEL_BOLD;
  }
  if (italic) {
    d->fsSelection |= FM_SEL_ITALIC;
    d->ptlCaret = {1, 3};
  }
}

// Writes l.ifiSize bytes at `at`, which must be zeroed memory, since name terminators and padding
// are not written. The structure is built in a local and copied at the end; its offsets count from
// `at`. The widths must have been built first.
void BuildIfiMetrics(const FontRecordFields& f, const FontBlockLayout& l, const WORD widths[256],
                     const std::u16string& face, const std::u16string& family, BYTE* at) {
  IFIMETRICS ifi{};
  ifi.cjThis = l.ifiSize;
  ifi.dpwszFaceName = sizeof(IFIMETRICS);
  ifi.dpwszFamilyName = static_cast<PTRDIFF>(sizeof(IFIMETRICS) + l.faceBytes);
  // The style and unique names have no text of their own. They point at the family name's
  // terminator and so read as empty: with a family of 4 characters, that is 8 bytes past its
  // start.
  const auto familyEnd = static_cast<PTRDIFF>(ifi.dpwszFamilyName +
                                              2 * std::min<size_t>(family.size(), kFaceNameChars));
  ifi.dpwszStyleName = familyEnd;
  ifi.dpwszUniqueName = familyEnd;
  ifi.dpFontSim = static_cast<PTRDIFF>(ifi.dpwszFamilyName + l.familyBytes);
  ifi.jWinCharSet = f.charSet;
  // In the record a zero low half means fixed pitch, while GDI wants FIXED_PITCH or VARIABLE_PITCH
  // there: 0x30 becomes 0x31, and 0x11 becomes 0x12.
  const bool fixed = (f.pitchAndFamily & 0x0F) == 0;
  ifi.jWinPitchAndFamily =
      static_cast<BYTE>((f.pitchAndFamily & 0xF0) | (fixed ? FIXED_PITCH : VARIABLE_PITCH));
  // Weights of 0 or above 1000 are replaced by FW_NORMAL, 400.
  ifi.usWinWeight = f.weight == 0 || f.weight > 1000 ? FW_NORMAL : f.weight;
  const bool dbcs = IsDbcsCharset(f.charSet);
  ifi.flInfo = FM_INFO_RIGHT_HANDED | FM_INFO_NOT_CONTIGUOUS | FM_INFO_ARB_XFORMS;
  if (fixed) {
    // A double-byte font has half and full cells, so it must not claim one constant width.
    // FillDeviceMetrics depends on this difference when it reports a fixed advance.
    ifi.flInfo |=
        FM_INFO_OPTICALLY_FIXED_PITCH | (dbcs ? FM_INFO_DBCS_FIXED_PITCH : FM_INFO_CONSTANT_WIDTH);
  }
  if (f.underline != 0) ifi.fsSelection |= FM_SEL_UNDERSCORE;
  if (f.strikeout != 0) ifi.fsSelection |= FM_SEL_STRIKEOUT;
  ifi.fsType = FM_NO_EMBEDDING;
  // All widths and heights in the block are in 1000 units per em; the descender formula below
  // contains the same 1000.
  ifi.fwdUnitsPerEm = 1000;
  ifi.fwdLowestPPEm = BlockI16(f, kLowestPpem);
  // Makes ascent and descender together 1000 + descentLine: ascent 800 and descentLine 50 give a
  // descender of 250.
  const FWORD descender = static_cast<FWORD>(f.descentLine - f.ascent + 1000);
  // With lineSpacing 70 and descentLine 50 the gap is 20; a spacing below descentLine gives 0.
  const FWORD lineGap = static_cast<FWORD>(std::max(f.lineSpacing - f.descentLine, 0));
  ifi.fwdWinAscender = ifi.fwdMacAscender = ifi.fwdTypoAscender = f.ascent;
  ifi.fwdWinDescender = descender;
  // The Windows descender is a positive distance, while the Mac and typographic ones are negative
  // below the baseline.
  ifi.fwdMacDescender = ifi.fwdTypoDescender = static_cast<FWORD>(-descender);
  ifi.fwdMacLineGap = ifi.fwdTypoLineGap = lineGap;
  FWORD average = f.averageWidth;
  // A record without an average gets the rounded mean of its own range: widths 500 and 501 sum to
  // 1001, and (1001 + 1) / 2 = 501. The range holds at least one code, so n is not 0.
  if (average == 0) {
    const LONG n = f.lastCode - f.firstCode + 1;
    LONG sum = 0;
    for (LONG c = f.firstCode; c <= f.lastCode; ++c) sum += widths[c];
    average = static_cast<FWORD>((sum + n / 2) / n);
  }
  ifi.fwdAveCharWidth = average;
  ifi.fwdMaxCharInc = std::max(f.maximumWidth, average);
  ifi.fwdCapHeight = BlockI16(f, kCapHeight);
  ifi.fwdXHeight = BlockI16(f, kXHeight);
  ifi.fwdSuperscriptYOffset = BlockI16(f, kSuperscriptYOffset);
  ifi.fwdSubscriptYOffset = BlockI16(f, kSubscriptYOffset);
  ifi.fwdSuperscriptYSize = BlockI16(f, kSuperscriptYSize);
  ifi.fwdSubscriptYSize = BlockI16(f, kSubscriptYSize);
  ifi.fwdUnderscoreSize = BlockI16(f, kUnderscoreSize);
  // Half the thickness below the baseline: a size of 50 gives -25.
  ifi.fwdUnderscorePosition = static_cast<FWORD>(-(ifi.fwdUnderscoreSize / 2));
  ifi.fwdStrikeoutSize = BlockI16(f, kStrikeoutSize);
  const SHORT strikeoutBase = BlockI16(f, kStrikeoutBase);
  // Above 880 a quarter of the base is taken, otherwise half: 900 gives 225, while 880 gives 440.
  ifi.fwdStrikeoutPosition =
      static_cast<FWORD>(strikeoutBase > 880 ? strikeoutBase / 4 : strikeoutBase / 2);
  ifi.chFirstChar = f.firstCode;
  ifi.chLastChar = f.lastCode;
  // Both codes are stored relative to firstCode: 32 + 31 gives 63, and a breakCode of 0 with
  // firstCode 32 gives the space.
  ifi.chDefaultChar = static_cast<BYTE>(f.firstCode + f.defaultCode);
  ifi.chBreakChar = static_cast<BYTE>(f.firstCode + f.breakCode);
  // Shift-JIS fonts get fixed values in place of the record's. Byte 0xA5 and U+FF65 are the same
  // character, the half-width katakana middle dot.
  if (f.charSet == SHIFTJIS_CHARSET) {
    ifi.chBreakChar = 0x20;
    ifi.wcBreakChar = 0x20;
    ifi.chDefaultChar = 0xA5;
    ifi.wcDefaultChar = 0xFF65;
    ifi.wcFirstChar = 0;
    ifi.wcLastChar = 0xFFE5;
  } else {
    const ByteTable ansi = CodePageBytes(1252);
    ifi.wcDefaultChar = WideOf(ansi, ifi.chDefaultChar);
    ifi.wcBreakChar = WideOf(ansi, ifi.chBreakChar);
    // Starts at the highest value so that the first comparison replaces it; wcLastChar starts from
    // the zero of the cleared structure. The limits cover all 256 bytes of the code page, not just
    // firstCode to lastCode.
    ifi.wcFirstChar = 0xFFFF;
    for (int c = 0; c < 256; ++c) {
      const WCHAR w = WideOf(ansi, static_cast<BYTE>(c));
      ifi.wcFirstChar = std::min(ifi.wcFirstChar, w);
      ifi.wcLastChar = std::max(ifi.wcLastChar, w);
    }
  }
  ifi.ptlBaseline = {1, 0};
  ifi.ptlAspect = {f.resolutionX, f.resolutionY};
  ifi.lItalicAngle = BlockI16(f, kItalicAngle);
  // The caret stands upright for an angle of 0 and leans by 1 in 2 for a slanted font.
  ifi.ptlCaret = ifi.lItalicAngle != 0 ? POINTL{1, 2} : POINTL{0, 1};
  // FillGlyphData and FillDeviceMetrics take their vertical extents from this box; its bottom is
  // negative for a positive descender.
  ifi.rclFontBox = {0, f.ascent, ifi.fwdMaxCharInc, -descender};
  std::memcpy(ifi.achVendId, "Unkn", 4);
  ifi.cKerningPairs = f.kerningCount;
  ifi.panose.bFamilyType = ifi.panose.bSerifStyle = f.pitchAndFamily > 15 ? 1 : 0;
  // Weight 400 gives 5 and weight 700 gives 8.
  ifi.panose.bWeight = static_cast<BYTE>(ifi.usWinWeight / 100 + 1);
  // 9 is the PANOSE proportion for monospaced faces.
  ifi.panose.bProportion = fixed ? 9 : 0;
  std::memcpy(at, &ifi, sizeof ifi);

  auto putName = [&](PTRDIFF offset, const std::u16string& name) {
    const size_t chars = std::min<size_t>(name.size(), kFaceNameChars);
    std::memcpy(at + offset, name.data(), chars * sizeof(WCHAR));
    // The rest of the name's room, its terminator included, stays zero.
  };
  putName(ifi.dpwszFaceName, face);
  putName(ifi.dpwszFamilyName, family);

  // These offsets count from the FONTSIM itself, not from the IFIMETRICS: 12, 32 and 52 with the
  // sizes asserted above.
  FONTSIM sim{sizeof(FONTSIM), sizeof(FONTSIM) + sizeof(FONTDIFF),
              sizeof(FONTSIM) + 2 * sizeof(FONTDIFF)};
  BYTE* simAt = at + ifi.dpFontSim;
  std::memcpy(simAt, &sim, sizeof sim);
  FONTDIFF diff;
  FillFontDiff(&diff, ifi, true, false);
  std::memcpy(simAt + sim.dpBold, &diff, sizeof diff);
  FillFontDiff(&diff, ifi, false, true);
  std::memcpy(simAt + sim.dpItalic, &diff, sizeof diff);
  FillFontDiff(&diff, ifi, true, true);
  std::memcpy(simAt + sim.dpBoldItalic, &diff, sizeof diff);
}

// Turns the record's byte codes into wide characters with the code page of the font's own
// character set. The bytes 65, 86, 0xEC, 0xFF become the pair A, V with an amount of -20. `at`
// needs room for kerningCount + 1 zeroed entries.
void BuildKerningPairs(const FontRecordFields& f, const BYTE* data, BYTE* at) {
  const ByteTable table = CodePageBytes(CodePageOf(f.charSet));
  for (WORD i = 0; i < f.kerningCount; ++i) {
    const BYTE* entry = data + f.kerningPairs + 4u * i;
    FD_KERNINGPAIR pair{};
    pair.wcFirst = WideOf(table, entry[0]);
    pair.wcSecond = WideOf(table, entry[1]);
    pair.fwdKern = static_cast<FWORD>(entry[2] | entry[3] << 8);
    std::memcpy(at + i * sizeof(FD_KERNINGPAIR), &pair, sizeof pair);
  }
  // The all-zero entry that ends the table is left by the zeroed block.
}

// The lists are built while DrvEnablePDEV makes the Pdev, before its tags
// are set: what they need is its heap and its description.
bool HasDescription(const Pdev* pdev) {
  return pdev != nullptr && pdev->heap != nullptr && pdev->model != nullptr;
}

// Much code relies on the zero fill: name terminators, the closing kerning entry and list slots
// that are not yet filled.
void* HeapBlock(Pdev* pdev, size_t bytes) { return HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, bytes); }

// Accepts null, so cleanup can run over lists and records that were only partly built.
void HeapRelease(Pdev* pdev, void* block) {
  if (block != nullptr) HeapFree(pdev->heap, 0, block);
}

// ---- the lists ----

int CALLBACK CollectTrueTypeFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type,
                                 LPARAM lparam) {
  // Raster and device fonts are passed over, as only TrueType families can displace a resident
  // font.
  if ((type & TRUETYPE_FONTTYPE) != 0 && font != nullptr) {
    reinterpret_cast<std::vector<std::u16string>*>(lparam)->emplace_back(font->lfFaceName);
  }
  // A nonzero answer keeps the enumeration going.
  return 1;
}

// If no context can be made the list is empty, and ChooseReportedFonts then leaves out no font as
// installed.
std::vector<std::u16string> ListTrueTypeFaces() {
  std::vector<std::u16string> faces;
  // A memory context over the screen sees the same installed fonts as the
  // desktop window's, without making the screen's bitmap outlive the job.
  HDC hdc = CreateCompatibleDC(nullptr);
  if (hdc == nullptr) return faces;
  // A null family name makes GDI report one font from each installed family.
  EnumFontFamiliesW(hdc, nullptr, CollectTrueTypeFace, reinterpret_cast<LPARAM>(&faces));
  DeleteDC(hdc);
  return faces;
}

std::u16string Text(LPCWSTR text) {
  return text != nullptr ? std::u16string(text) : std::u16string();
}

// Copies a device font record's metric data (GlobalAlloc) and reads its
// resident name and symbol set into those given, when it has them; 0 when
// the record has no metric data or the copy cannot be made.
int TakeFontRecord(const DescriptionRecord* record, BYTE** copy, DWORD* length,
                   char xlName[kResidentNameBytes + 1], WORD* symbolSet) {
  const DWORD size = gfx_GetFontMetricsSize(record);
  const BYTE* data = ddd_GetKind11Data(record);
  int ok = 0;
  if (data != nullptr && size != 0) {
    auto* block = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, size));
    if (block != nullptr) {
      std::memcpy(block, data, size);
      *copy = block;
      *length = size;
      ok = 1;
    }
  }
  WORD items = 0;
  // Item 1 is taken as the resident name if its type is 6, item 2 as the symbol set if it is
  // another type of at least two bytes. With one item or none, the values passed in are kept; with
  // more, an absent or zero symbol set becomes kDefaultSymbolSet.
  if (ok && ddd_GetItemCount(record, &items) == DDD_OK && items > 1) {
    WORD bytes = 0, type = 0;
    const void* value = nullptr;
    if (xlName != nullptr && ddd_GetItemValue(record, 1, &bytes, &type, &value) == DDD_OK &&
        value != nullptr && type == 6) {
      const auto* name = static_cast<LPCWSTR>(value);
      ULONG written = 0;
      char converted[kResidentNameBytes] = {};
      // The lengths are in bytes and the result is not terminated, so `written` decides where the
      // 0 goes. xlName has one byte more than kResidentNameBytes for it.
      EngUnicodeToMultiByteN(
          converted, kResidentNameBytes, &written, const_cast<LPWSTR>(name),
          static_cast<ULONG>(std::char_traits<char16_t>::length(name) * sizeof(WCHAR)));
      written = std::min<ULONG>(written, kResidentNameBytes);
      std::memcpy(xlName, converted, written);
      xlName[written] = 0;
    }
    if (symbolSet != nullptr) {
      WORD set = 0;
      value = nullptr;
      if (ddd_GetItemValue(record, 2, &bytes, &type, &value) == DDD_OK && value != nullptr &&
          type != 6 && bytes >= 2) {
        std::memcpy(&set, value, sizeof set);
      }
      *symbolSet = set != 0 ? set : kDefaultSymbolSet;
    }
  }
  return ok;
}

// A device font record as the lists take it: a copy of its metric data
// (GlobalAlloc, freed with the record), its display name, and the resident
// name and symbol set in force at it (a record that gives none keeps those
// of the record before).
struct LoadedFontRecord {
  LoadedFontRecord() = default;
  // The record owns `copy`, and a second owner would free it twice; records can therefore be moved
  // but not copied.
  LoadedFontRecord(const LoadedFontRecord&) = delete;
  LoadedFontRecord& operator=(const LoadedFontRecord&) = delete;
  LoadedFontRecord(LoadedFontRecord&& other) noexcept
      : copy(std::exchange(other.copy, nullptr)),
        length(other.length),
        name(std::move(other.name)),
        symbolSet(other.symbolSet) {
    std::memcpy(xlName, other.xlName, sizeof xlName);
  }
  ~LoadedFontRecord() { fnt_FreeFontRecord(copy); }

  BYTE* copy = nullptr;
  DWORD length = 0;
  std::u16string name;
  char xlName[kResidentNameBytes + 1] = {};
  WORD symbolSet = kDefaultSymbolSet;
};

// Every device font record of the description, in order, each read once;
// false when one cannot be read or copied.
bool LoadFontRecords(Pdev* pdev, std::vector<LoadedFontRecord>* records) {
  // In force until a record brings its own. Both values live outside the loop so that they carry
  // over from one record to the next.
  char xlName[kResidentNameBytes + 1] = "Courier         ";
  WORD symbolSet = kDefaultSymbolSet;
  // Records are numbered from 1 and the index is a WORD. The wider counter lets the loop end at
  // 0xFFFF without wrapping. Running out of records, DDD_NOT_FOUND, is the normal end and a
  // success.
  for (DWORD n = 1; n <= 0xFFFF; ++n) {
    DescriptionRecord* record = nullptr;
    const WORD status = ddd_GetRecordByIndex(1, pdev->model, pdev->companion, DDD_KIND_DEVICE_FONT,
                                             static_cast<WORD>(n), &record);
    if (status == DDD_NOT_FOUND) {
      if (record != nullptr) ddd_FreeRecord(&record, -1);
      return true;
    }
    if (status != DDD_OK || record == nullptr) {
      if (record != nullptr) ddd_FreeRecord(&record, -1);
      return false;
    }
    LoadedFontRecord loaded;
    // Text makes its own copy of the name, which is needed because the record is freed a few lines
    // further on.
    loaded.name = Text(ddd_GetRecordName(record));
    const bool ok = TakeFontRecord(record, &loaded.copy, &loaded.length, xlName, &symbolSet) != 0;
    ddd_FreeRecord(&record, -1);
    if (!ok) return false;
    // Taken after TakeFontRecord, so it stores the name as this record changed it or as it was
    // carried over.
    std::memcpy(loaded.xlName, xlName, sizeof xlName);
    loaded.symbolSet = symbolSet;
    records->push_back(std::move(loaded));
  }
  return true;
}

// Picks the reported fonts: a font is left out when its family (the
// second name of its metric data) repeats the font before it, or when an
// installed TrueType family has the record's name. False for a record
// whose metric data cannot be read.
bool ChooseReportedFonts(const std::vector<LoadedFontRecord>& records,
                         std::vector<DWORD>* reported) {
  const std::vector<std::u16string> trueType = ListTrueTypeFaces();
  std::string previousFamily;
  for (DWORD n = 1; n <= records.size(); ++n) {
    const LoadedFontRecord& record = records[n - 1];
    FontRecordFields f;
    if (!ReadFontRecord(record.copy, record.length, &f)) return false;
    const std::string family = f.familyName != nullptr ? f.familyName : "";
    const bool sameFamily = n > 1 && family == previousFamily;
    // The name from the description is compared, not a name in the metric data, and the match is
    // exact, including case.
    const bool installed =
        std::find(trueType.begin(), trueType.end(), record.name) != trueType.end();
    if (!sameFamily && !installed) reported->push_back(n);
    // Updated for fonts that are left out too, so only neighbours are compared: families A, A, B,
    // A report records 1, 3 and 4 when none is installed.
    previousFamily = family;
  }
  return true;
}

// Makes one entry of the substitution list as two heap blocks, the record and its face name, which
// ClearLists releases. The name is converted and copied because the fields only point into `data`.
// Null means unreadable data or no memory, with nothing left allocated.
FontSubstRecord* MakeSubstRecord(Pdev* pdev, const BYTE* data, DWORD length, const char* xlName,
                                 WORD symbolSet) {
  FontRecordFields f;
  if (!ReadFontRecord(data, length, &f)) return nullptr;
  auto* record = static_cast<FontSubstRecord*>(HeapBlock(pdev, sizeof(FontSubstRecord)));
  if (record == nullptr) return nullptr;
  const std::u16string face = WideName(f.faceName, f.charSet);
  record->faceName = static_cast<LPWSTR>(HeapBlock(pdev, (face.size() + 1) * sizeof(WCHAR)));
  if (record->faceName == nullptr) {
    HeapRelease(pdev, record);
    return nullptr;
  }
  std::memcpy(record->faceName, face.c_str(), (face.size() + 1) * sizeof(WCHAR));
  std::memcpy(record->xlName, xlName, sizeof record->xlName);
  record->symbolSet = symbolSet;
  record->fontId = f.fontId;
  record->pitchAndFamily = f.pitchAndFamily;
  record->charSet = f.charSet;
  record->weight = static_cast<SHORT>(f.weight);
  record->style = f.style;
  return record;
}

// Releases whatever the lists hold and resets them to empty, so a repeated call finds nothing to
// free. The counts cover only filled slots, which lets fnt_BuildDeviceFontLists use it after a
// failure halfway.
void ClearLists(Pdev* pdev) {
  for (DWORD i = 0; pdev->reportedFonts != nullptr && i < pdev->reportedFontCount; ++i)
    HeapRelease(pdev, pdev->reportedFonts[i]);
  for (DWORD i = 0; pdev->substFonts != nullptr && i < pdev->deviceFontCount; ++i) {
    // The face name goes first, since its pointer is stored in the record released next.
    if (pdev->substFonts[i] != nullptr) HeapRelease(pdev, pdev->substFonts[i]->faceName);
    HeapRelease(pdev, pdev->substFonts[i]);
  }
  HeapRelease(pdev, pdev->reportedFonts);
  HeapRelease(pdev, pdev->substFonts);
  HeapRelease(pdev, pdev->fontRecordNumbers);
  pdev->reportedFonts = nullptr;
  pdev->substFonts = nullptr;
  pdev->fontRecordNumbers = nullptr;
  pdev->reportedFontCount = 0;
  pdev->deviceFontCount = 0;
}

// ---- font queries ----

DeviceFontBlock* FaceBlock(Pdev* pdev, ULONG face) {
  // GDI's faces count from 1, the array from 0. Face 0 and numbers above the count have no block.
  if (!pdev_IsValid(pdev) || face == 0 || face > pdev->reportedFontCount ||
      pdev->reportedFonts == nullptr) {
    return nullptr;
  }
  return pdev->reportedFonts[face - 1];
}

// The ceiling of the length of (a, b).
LONG IntHypot(LONGLONG a, LONGLONG b) {
  a = a < 0 ? -a : a;
  b = b < 0 ? -b : b;
  // With one side zero the other is the exact length, and the square root can be skipped.
  if (a == 0) return static_cast<LONG>(b);
  if (b == 0) return static_cast<LONG>(a);
  const unsigned long long square =
      static_cast<unsigned long long>(a * a) + static_cast<unsigned long long>(b * b);
  // The double result may be slightly off. The loops step down to a root whose square is not above
  // the sum, then up to the first whose square reaches it: (3, 4) gives 5, and (1, 1) gives 2.
  auto r = static_cast<unsigned long long>(std::sqrt(static_cast<double>(square)));
  while (r * r > square) --r;
  while (r * r < square) ++r;
  return static_cast<LONG>(r);
}

// Rounds a 28.4 value to whole pixels, multiples of 16, with halves going up: 23 gives 16, 24
// gives 32 and -24 gives -16.
LONG Rounded(LONGLONG v) { return static_cast<LONG>((v + 8) & ~static_cast<LONGLONG>(15)); }

// The transform of a notional point: 28.4 device units (XF_LTOFX) or device
// pixels (XF_LTOL).
POINTL Transform(XFORMOBJ* xform, ULONG mode, LONG x, LONG y) {
  POINTL in{x, y};
  POINTL out{0, 0};
  // A transform that fails yields a zero vector, so lengths derived from it become 0.
  if (!XFORMOBJ_bApplyXform(xform, mode, 1, &in, &out)) return POINTL{0, 0};
  return out;
}

LONG Length(const POINTL& p) { return IntHypot(p.x, p.y); }

// The advance of a glyph in 1000 units per em.
LONG GlyphWidth(DeviceFontBlock* block, HGLYPH glyph) {
  // -1 marks a missing width, either from fnt_GetCharWidth or because the metrics were not opened;
  // the font's average width then stands in.
  LONG w = -1;
  if (block->metricsOpen != 0)
    w = fnt_GetCharWidth(&block->metrics, static_cast<WORD>(glyph & 0xFFFF));
  return w == -1 ? fnt_BlockIfi(block)->fwdAveCharWidth : w;
}

void FillGlyphData(DeviceFontBlock* block, XFORMOBJ* xform, HGLYPH glyph, GLYPHDATA* data) {
  const IFIMETRICS* ifi = fnt_BlockIfi(block);
  const LONG w = GlyphWidth(block, glyph);
  *data = GLYPHDATA{};
  const LONG top = ifi->rclFontBox.top, bottom = ifi->rclFontBox.bottom;
  const LONG inkTop = Length(Transform(xform, XF_LTOFX, 0, top));
  const LONG inkBottom = Length(Transform(xform, XF_LTOFX, 0, bottom));
  // Length has no sign, so the side of the baseline is restored from the font box value.
  data->fxInkTop = Rounded(top < 0 ? -inkTop : inkTop);
  data->fxInkBottom = Rounded(bottom < 0 ? -inkBottom : inkBottom);
  // Transforming 4096 units and shifting by 12 after the multiplication keeps fractions a single
  // unit would lose. If 4096 units are 6554 long, a width of 500 gives 6554 * 500 >> 12 = 800,
  // which is 50 pixels.
  const POINTL v = Transform(xform, XF_LTOFX, 4096, 0);
  data->fxD = data->fxAB = Rounded((static_cast<LONGLONG>(Length(v)) * w) >> 12);
  data->fxA = 0;
  // fxD holds only the length of the advance; ptqD keeps its direction too, which matters for
  // rotated text.
  data->ptqD.x.u.HighPart = Rounded((static_cast<LONGLONG>(v.x) * w) >> 12);
  data->ptqD.y.u.HighPart = Rounded((static_cast<LONGLONG>(v.y) * w) >> 12);
  data->ptqD.x.u.LowPart = 0;
  data->ptqD.y.u.LowPart = 0;
  data->hg = glyph;
}

POINTE Direction(const POINTL& p) {
  const double length = std::hypot(static_cast<double>(p.x), static_cast<double>(p.y));
  // A zero vector, as from a failed transform, has no direction and must not reach the division.
  if (length == 0) return POINTE{0, 0};
  return POINTE{static_cast<FLOATL>(p.x / length), static_cast<FLOATL>(p.y / length)};
}

void FillDeviceMetrics(Pdev* pdev, DeviceFontBlock* block, XFORMOBJ* xform, FD_DEVICEMETRICS* m) {
  const IFIMETRICS* ifi = fnt_BlockIfi(block);
  const LONG em = ifi->fwdUnitsPerEm;
  *m = FD_DEVICEMETRICS{};
  const POINTL base = Transform(xform, XF_LTOFX, em, 0);
  const POINTL side = Transform(xform, XF_LTOFX, 0, -em);
  m->pteBase = Direction(base);
  m->pteSide = Direction(side);
  // The shift drops the four fraction bits of 28.4. At 600 dots per inch, an em of 100 pixels is
  // 100 * 72 / 600 = 12 points.
  const LONG emPixels = Length(side) >> 4;
  // Kept at 1 or more because the point size is divided by it.
  const LONG resolution = std::max<LONG>(job_GetSettingWord(pdev, DDMID_Y_RESOLUTION), 1);
  const LONG points = emPixels * 72 / resolution;
  const BYTE family = ifi->jWinPitchAndFamily & 0xF0;
  LONG externalPoints;
  // The bit is set in FF_ROMAN, FF_MODERN and FF_DECORATIVE, so all three get 2 points. Swiss
  // fonts get 2 up to 12 points, 3 at 13 and 4 from 14.
  if ((family & 0x10) != 0) {
    externalPoints = 2;
  } else if (family == FF_SWISS) {
    externalPoints = points <= 12 ? 2 : points < 14 ? 3 : 4;
  } else {
    externalPoints = points * 196 / em;
  }
  const LONG top = ifi->rclFontBox.top, bottom = ifi->rclFontBox.bottom;
  // The part of the cell higher than the em, in pixels: top 800, bottom -250 and an em of 100
  // pixels give 50 * 100 / 1000 = 5.
  const LONG internal = std::max<LONG>(0, (top - bottom - em) * emPixels / em);
  const bool fixed = (ifi->flInfo & (FM_INFO_CONSTANT_WIDTH | FM_INFO_DBCS_FIXED_PITCH)) != 0;
  if (!fixed) {
    // 2 points at 600 dots per inch are 16 pixels; less an internal leading of 5, that leaves 11,
    // stored as 176 in 28.4. Fixed-pitch fonts keep both leadings at 0.
    const LONG externalPixels = externalPoints * resolution / 72;
    m->lNonLinearIntLeading = internal * 16;
    m->lNonLinearExtLeading = std::max<LONG>(0, externalPixels - internal) * 16;
  }
  m->cxMax = static_cast<ULONG>(Length(Transform(xform, XF_LTOL, ifi->fwdMaxCharInc, 0)));
  // A nonzero lD tells GDI that all glyphs share this advance, so only constant-width fonts may
  // set it.
  m->lD = (ifi->flInfo & FM_INFO_CONSTANT_WIDTH) != 0 ? static_cast<LONG>(m->cxMax) : 0;
  m->fxMaxAscender = Rounded(Length(Transform(xform, XF_LTOFX, 0, top)));
  LONG descent = bottom < 0 ? -bottom : bottom;
  // Extends the descent until the cell fills the em: top 700 and bottom -200 leave 100, so the
  // descent becomes 300. A cell already as high as the em is unchanged.
  if ((ifi->flInfo & FM_INFO_CONSTANT_WIDTH) != 0) descent += std::max<LONG>(0, em - top + bottom);
  m->fxMaxDescender = Rounded(Length(Transform(xform, XF_LTOFX, 0, descent)));
  m->ptlUnderline1 = Transform(xform, XF_LTOL, 0, -ifi->fwdUnderscorePosition);
  m->ptlStrikeOut = Transform(xform, XF_LTOL, 0, -ifi->fwdStrikeoutPosition);
  m->ptlULThickness = Transform(xform, XF_LTOL, 0, ifi->fwdUnderscoreSize);
  m->ptlSOThickness = m->ptlULThickness;
  m->flRealizedType = 0;
}

}  // namespace

// ---- glyph sets ----

FD_GLYPHSET* fnt_CopyGlyphSetImage(const BYTE* image, ULONG size) {
  // Copies an image laid out as header, runs and then the glyph handles of all runs, and points
  // each run at its handles in the copy. The result is a single block to be freed with GlobalFree;
  // null means the image does not hold what it claims, or no memory.
  constexpr ULONG kHead = offsetof(FD_GLYPHSET, awcrun);
  if (image == nullptr || size < kHead) return nullptr;
  FD_GLYPHSET head;
  std::memcpy(&head, image, kHead);
  const ULONG runs = head.cRuns;
  // Dividing the room left avoids the overflow that multiplying a large run count could cause.
  if (runs > (size - kHead) / sizeof(WCRUN)) return nullptr;
  const ULONG runsEnd = kHead + runs * static_cast<ULONG>(sizeof(WCRUN));
  auto* copy = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, size));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, image, size);
  auto* set = reinterpret_cast<FD_GLYPHSET*>(copy);
  ULONG at = runsEnd;
  for (ULONG r = 0; r < runs; ++r) {
    WCRUN* run = &set->awcrun[r];
    const ULONG bytes = static_cast<ULONG>(run->cGlyphs) * sizeof(HGLYPH);
    // `at` never passes size, so the subtraction cannot wrap.
    if (bytes > size - at) {
      GlobalFree(copy);
      return nullptr;
    }
    // The pointer stored in the image is overwritten. Handles lie run after run: with runs of 3
    // and 2 glyphs, the second starts 12 bytes after the first.
    run->phg = reinterpret_cast<HGLYPH*>(copy + at);
    at += bytes;
  }
  set->cjThis = size;
  return set;
}

// Creates the lock and the default set; a repeated call keeps what exists. The flag is tested
// outside the lock, so this call must not overlap another one, fnt_FreeGlyphSets or a query.
BOOL fnt_InitGlyphSets() {
  if (!g_glyphLockLive) {
    InitializeCriticalSection(&g_glyphLock);
    g_glyphLockLive = true;
  }
  EnterCriticalSection(&g_glyphLock);
  if (g_defaultGlyphSet == nullptr) g_defaultGlyphSet = EngComputeGlyphSet(0, 0, 256);
  const BOOL ok = g_defaultGlyphSet != nullptr;
  LeaveCriticalSection(&g_glyphLock);
  return ok;
}

// Each set goes back to the allocator it came from. Sets handed out earlier are invalid
// afterwards, so no query may still be running or using one. fnt_InitGlyphSets can start over
// later.
void fnt_FreeGlyphSets() {
  if (!g_glyphLockLive) return;
  EnterCriticalSection(&g_glyphLock);
  if (g_sjisGlyphSet != nullptr) GlobalFree(g_sjisGlyphSet);
  g_sjisGlyphSet = nullptr;
  if (g_defaultGlyphSet != nullptr) EngFreeMem(g_defaultGlyphSet);
  g_defaultGlyphSet = nullptr;
  LeaveCriticalSection(&g_glyphLock);
  DeleteCriticalSection(&g_glyphLock);
  g_glyphLockLive = false;
}

// Takes no lock itself. The caller must hold g_glyphLock, as fnt_QueryFontTree does, because the
// Shift-JIS set is created here on demand.
FD_GLYPHSET* fnt_GetGlyphSet(Pdev* pdev, ULONG face) {
  DeviceFontBlock* block = FaceBlock(pdev, face);
  if (block == nullptr) return nullptr;
  if (fnt_BlockIfi(block)->jWinCharSet != SHIFTJIS_CHARSET) return g_defaultGlyphSet;
  // A failed load leaves null, so the next request tries again.
  if (g_sjisGlyphSet == nullptr) {
    ULONG size = 0;
    const auto* image = static_cast<const BYTE*>(
        EngFindResource(utl_GetResourceModule(), kSjisGlyphSetId, kGlyphSetType, &size));
    g_sjisGlyphSet = fnt_CopyGlyphSetImage(image, size);
  }
  return g_sjisGlyphSet;
}

// ---- records and blocks ----

int fnt_LoadFontRecord(Pdev* pdev, BYTE** copy, DWORD* length, DWORD number,
                       char xlName[kResidentNameBytes + 1], WORD* symbolSet) {
  // The outputs are cleared before the arguments are checked, so a caller may pass *copy to
  // fnt_FreeFontRecord after a failure too.
  if (copy != nullptr) *copy = nullptr;
  if (length != nullptr) *length = 0;
  // The number is cut to a WORD below, so larger values are refused here; otherwise they would
  // select a different record.
  if (!HasDescription(pdev) || copy == nullptr || length == nullptr || number == 0 ||
      number > 0xFFFF)
    return 0;
  DescriptionRecord* record = nullptr;
  if (ddd_GetRecordByIndex(1, pdev->model, pdev->companion, DDD_KIND_DEVICE_FONT,
                           static_cast<WORD>(number), &record) != DDD_OK ||
      record == nullptr) {
    return 0;
  }
  const int ok = TakeFontRecord(record, copy, length, xlName, symbolSet);
  ddd_FreeRecord(&record, -1);
  return ok;
}

void fnt_FreeFontRecord(BYTE* copy) {
  if (copy != nullptr) GlobalFree(copy);
}

// Builds everything GDI asks about one font in a single zeroed heap block, which one HeapRelease
// frees. `data` is copied in, so the caller may free it afterwards. Null means an unreadable
// record or no memory.
DeviceFontBlock* fnt_BuildFontBlock(Pdev* pdev, const BYTE* data, DWORD length) {
  if (pdev == nullptr || pdev->heap == nullptr) return nullptr;
  FontRecordFields f;
  if (!ReadFontRecord(data, length, &f)) return nullptr;
  const std::u16string face = WideName(f.faceName, f.charSet);
  const std::u16string family = WideName(f.familyName, f.charSet);
  const FontBlockLayout l = LayoutFontBlock(face.size(), family.size(), f.kerningCount, length);
  auto* bytes = static_cast<BYTE*>(HeapBlock(pdev, l.total));
  if (bytes == nullptr) return nullptr;
  auto* block = reinterpret_cast<DeviceFontBlock*>(bytes);
  block->version = kDeviceFontBlockVersion;
  block->totalSize = l.total;
  block->ifiOffset = l.ifiOffset;
  block->kerningPairCount = f.kerningCount;
  block->kerningOffset = l.kerningOffset;
  block->recordSize = length;
  block->recordOffset = l.recordOffset;
  block->fontId = f.fontId;
  std::memcpy(block->metricBlock, f.metricBlock, sizeof block->metricBlock);
  // Must come before BuildIfiMetrics, which averages these widths when the record gives no
  // average.
  BuildWidthTable(f, data, block->widths);
  BuildIfiMetrics(f, l, block->widths, face, family, bytes + l.ifiOffset);
  if (f.kerningCount != 0) BuildKerningPairs(f, data, bytes + l.kerningOffset);
  std::memcpy(bytes + l.recordOffset, data, length);
  // Opened on the block's own copy of the record, which lives as long as the block, and so only
  // after that copy is made. A failure does not reject the font; GlyphWidth then answers the
  // average width.
  block->metricsOpen = fnt_OpenFontMetrics(bytes + l.recordOffset + kBlockStart, &block->metrics,
                                           length - kBlockStart) == 0;
  // Every part must have found its place inside the computed size.
  const IFIMETRICS* ifi = fnt_BlockIfi(block);
  if (l.ifiOffset + ifi->cjThis > l.total || l.recordOffset + length != l.total) {
    HeapRelease(pdev, bytes);
    return nullptr;
  }
  return block;
}

// ---- the lists ----

int fnt_BuildDeviceFontLists(Pdev* pdev) {
  if (!HasDescription(pdev)) return 0;
  // Dropping the old lists first lets the function be called again on the same device. The result
  // is all or nothing: a failure leaves the lists empty.
  ClearLists(pdev);
  // Each record is read from the description once, for both lists.
  std::vector<LoadedFontRecord> records;
  if (!LoadFontRecords(pdev, &records) || records.empty()) return 0;
  const auto count = static_cast<DWORD>(records.size());
  // The extra entry keeps the zero of the fresh heap block and follows the last number.
  pdev->fontRecordNumbers = static_cast<DWORD*>(HeapBlock(pdev, (count + 1) * sizeof(DWORD)));
  if (pdev->fontRecordNumbers == nullptr) return 0;
  for (DWORD n = 1; n <= count; ++n) pdev->fontRecordNumbers[n - 1] = n;
  std::vector<DWORD> reported;
  bool ok = ChooseReportedFonts(records, &reported);
  // Having no font to report is not a failure: reportedFonts stays null with a count of 0, and the
  // substitution list is still built.
  if (ok && !reported.empty()) {
    pdev->reportedFonts =
        static_cast<DeviceFontBlock**>(HeapBlock(pdev, reported.size() * sizeof(DeviceFontBlock*)));
    ok = pdev->reportedFonts != nullptr;
  }
  for (size_t i = 0; ok && i < reported.size(); ++i) {
    const LoadedFontRecord& record = records[reported[i] - 1];
    DeviceFontBlock* block = fnt_BuildFontBlock(pdev, record.copy, record.length);
    ok = block != nullptr;
    // The count rises only once the block is stored, so ClearLists releases exactly the blocks
    // made so far if a later one fails.
    if (ok) pdev->reportedFonts[pdev->reportedFontCount++] = block;
  }
  if (ok) {
    pdev->substFonts =
        static_cast<FontSubstRecord**>(HeapBlock(pdev, count * sizeof(FontSubstRecord*)));
    ok = pdev->substFonts != nullptr;
  }
  // This list takes all records, including those left out of the reported fonts, so entry i
  // belongs to record i + 1.
  for (const LoadedFontRecord& loaded : records) {
    if (!ok) break;
    FontSubstRecord* record =
        MakeSubstRecord(pdev, loaded.copy, loaded.length, loaded.xlName, loaded.symbolSet);
    ok = record != nullptr;
    if (ok) pdev->substFonts[pdev->deviceFontCount++] = record;
  }
  if (!ok) {
    ClearLists(pdev);
    return 0;
  }
  return 1;
}

void fnt_FreeDeviceFontLists(Pdev* pdev) {
  if (pdev == nullptr || pdev->heap == nullptr) return;
  ClearLists(pdev);
}

// Answers the zero-based index in the substitution list, the first one if ids repeat, or -1.
// Records without an id text carry id 0.
LONG fnt_FindDeviceFontById(Pdev* pdev, DWORD id) {
  // The all-font list holds each record's id as it was read for the list.
  if (!HasDescription(pdev) || pdev->substFonts == nullptr) return -1;
  for (DWORD i = 0; i < pdev->deviceFontCount; ++i)
    if (pdev->substFonts[i]->fontId == id) return static_cast<LONG>(i);
  return -1;
}

// ---- GDI's queries ----

PIFIMETRICS fnt_QueryFont(DHPDEV handle, ULONG_PTR, ULONG face, ULONG_PTR* id) {
  if (id != nullptr) *id = 0;
  DeviceFontBlock* block = FaceBlock(reinterpret_cast<Pdev*>(handle), face);
  if (block == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Points into the block, so it stays valid only until the lists are cleared or rebuilt.
  return fnt_BlockIfi(block);
}

PVOID fnt_QueryFontTree(DHPDEV handle, ULONG_PTR, ULONG face, ULONG mode, ULONG_PTR* id) {
  if (id != nullptr) *id = 0;
  auto* pdev = reinterpret_cast<Pdev*>(handle);
  DeviceFontBlock* block = FaceBlock(pdev, face);
  if (block == nullptr || (mode != QFT_KERNPAIRS && mode != QFT_GLYPHSET)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (mode == QFT_KERNPAIRS) {
    // A font without kerning is a normal answer: null, but without the error code set for bad
    // arguments.
    if (block->kerningPairCount == 0 || block->kerningOffset == 0) return nullptr;
    return reinterpret_cast<BYTE*>(block) + block->kerningOffset;
  }
  if (!g_glyphLockLive) return nullptr;
  // Held across the call because the Shift-JIS set may be created in it, and two threads must not
  // both do so.
  EnterCriticalSection(&g_glyphLock);
  FD_GLYPHSET* set = fnt_GetGlyphSet(pdev, face);
  LeaveCriticalSection(&g_glyphLock);
  return set;
}

LONG fnt_QueryFontData(DHPDEV handle, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data,
                       PVOID buffer, ULONG size) {
  if (font == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto* pdev = reinterpret_cast<Pdev*>(handle);
  DeviceFontBlock* block = FaceBlock(pdev, font->iFace);
  if (block == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  XFORMOBJ* xform = FONTOBJ_pxoGetXform(font);
  if (xform == nullptr) return -1;
  switch (mode) {
    case QFD_GLYPHANDBITMAP:
      if (data != nullptr) FillGlyphData(block, xform, glyph, data);
      // No bitmap is supplied for the glyph, so the size reported is 0 and only the metrics are
      // filled in.
      return 0;
    case QFD_MAXEXTENTS:
      // A buffer too small for the whole record is left alone.
      if (buffer != nullptr && size >= sizeof(FD_DEVICEMETRICS)) {
        FillDeviceMetrics(pdev, block, xform, static_cast<FD_DEVICEMETRICS*>(buffer));
      }
      // The size is returned even when nothing was written, so a caller can ask with a null buffer
      // first.
      return sizeof(FD_DEVICEMETRICS);
    default:
      return -1;
  }
}

BOOL fnt_QueryAdvanceWidths(DHPDEV handle, FONTOBJ* font, ULONG mode, HGLYPH* glyphs, PVOID widths,
                            ULONG count) {
  if (font == nullptr || mode > 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DeviceFontBlock* block = FaceBlock(reinterpret_cast<Pdev*>(handle), font->iFace);
  if (block == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Nothing to do is a success, decided before the pointers are checked, so they may be null here.
  if (count == 0) return TRUE;
  XFORMOBJ* xform = FONTOBJ_pxoGetXform(font);
  if (xform == nullptr || glyphs == nullptr || widths == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The same for all glyphs of the call, so it is transformed once, outside the loop.
  const LONGLONG b = Length(Transform(xform, XF_LTOFX, 4096, 0));
  auto* out = static_cast<USHORT*>(widths);
  for (ULONG i = 0; i < count; ++i) {
    const LONG c = GlyphWidth(block, glyphs[i] & 0xFFFF);
    // The same scaling and rounding as fxD in FillGlyphData, so both queries report equal
    // advances: b = 6554 and a width of 500 give 800, or 50 pixels in 28.4.
    out[i] = static_cast<USHORT>((((b * c) >> 12) + 8) & ~15LL);
  }
  return TRUE;
}
