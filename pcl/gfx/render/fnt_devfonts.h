// The printer's resident fonts as the device context offers them: the fonts
// reported to GDI (each a DeviceFontBlock with a ready IFIMETRICS), the
// substitution list of every resident font (FontSubstRecord), GDI's font
// queries on the reported fonts, and the two glyph sets all device
// contexts share.
//
// A resident font is a font record (kind 11) of the description. Its metric
// data starts with 6 bytes of its own; from byte 6 on it is the metric block
// `fnt_OpenFontMetrics` reads. The record offsets below count from the
// start of the metric data; the offsets stored in it count from byte 6.
#pragma once

#include <platform/win32.h>

#include "render/fnt_metrics.h"

struct Pdev;

// Byte positions in a font record's metric data.
namespace fnt_record {
inline constexpr DWORD kBlockStart = 6;       // where the stored offsets count from
inline constexpr DWORD kResolutionY = 10;         // u16
inline constexpr DWORD kResolutionX = 12;         // u16
inline constexpr DWORD kAscent = 14;          // i16
inline constexpr DWORD kDescentLine = 16;     // i16: descender = value - ascent + 1000
inline constexpr DWORD kLineSpacing = 18;     // i16: line gap = value - descent line
inline constexpr DWORD kStyle = 20;           // byte, 0 upright
inline constexpr DWORD kUnderline = 21;       // byte
inline constexpr DWORD kStrikeout = 22;       // byte
inline constexpr DWORD kWeight = 23;          // u16
inline constexpr DWORD kCharSet = 25;         // byte
inline constexpr DWORD kPitchAndFamily = 30;  // byte: family high nibble, pitch low (0 fixed)
inline constexpr DWORD kAverageWidth = 31;    // i16, 0: computed
inline constexpr DWORD kMaximumWidth = 33;    // i16
inline constexpr DWORD kFirstCode = 35;       // byte
inline constexpr DWORD kLastCode = 36;        // byte
inline constexpr DWORD kDefaultCode = 37;     // byte, relative to the first code
inline constexpr DWORD kBreakCode = 38;       // byte, relative to the first code
inline constexpr DWORD kNames = 45;           // u32: face name, family name (ANSI, 0-ended)
inline constexpr DWORD kMetricBlock = 59;     // u32: the 52-byte metric block
inline constexpr DWORD kWidthTable = 63;      // u32: i16 per code first..last; 0 none
inline constexpr DWORD kKerningPairs = 71;    // u32: u16 count, {code, code, i16}; 0 none
inline constexpr DWORD kIdText = 79;          // u32: the font id, hexadecimal text
inline constexpr DWORD kExtension = 83;       // u16: extension area of the block; 0 none
inline constexpr DWORD kHeaderSize = 85;

// Byte positions in the 52-byte metric block.
inline constexpr DWORD kMetricBlockSize = 52;
inline constexpr DWORD kLowestPpem = 8;
inline constexpr DWORD kCapHeight = 14;
inline constexpr DWORD kXHeight = 16;
inline constexpr DWORD kStrikeoutBase = 18;
inline constexpr DWORD kItalicAngle = 22;
inline constexpr DWORD kSuperscriptYOffset = 24;
inline constexpr DWORD kSubscriptYOffset = 26;
inline constexpr DWORD kSuperscriptYSize = 28;
inline constexpr DWORD kSubscriptYSize = 30;
inline constexpr DWORD kUnderscoreSize = 34;
inline constexpr DWORD kStrikeoutSize = 46;
}  // namespace fnt_record

inline constexpr DWORD kDeviceFontBlockVersion = 0x10000;
inline constexpr WORD kDefaultSymbolSet = 590;  // 18N
inline constexpr DWORD kResidentNameBytes = 16;
inline constexpr DWORD kFaceNameChars = 32;

// One reported font: a heap block holding this header, the IFIMETRICS (at
// ifiOffset, with its names and FONTSIM), the kerning pairs and the copy of
// the font's metric data, which `metrics` reads.
struct DeviceFontBlock {
  DWORD version;  // kDeviceFontBlockVersion
  DWORD totalSize;
  DWORD ifiOffset;
  DWORD kerningPairCount;
  DWORD kerningOffset;  // 0 when none
  DWORD recordSize;
  DWORD recordOffset;
  DWORD fontId;
  BYTE metricBlock[fnt_record::kMetricBlockSize];
  DWORD metricsOpen;
  FontMetrics metrics;  // over the copy, from its byte 6
  WORD widths[256];     // by single-byte code, 1000 units per em
};

// One resident font as substitution sees it.
struct FontSubstRecord {
  LPWSTR faceName;                      // at most 32 characters, own heap block
  char xlName[kResidentNameBytes + 1];  // PCL XL font name
  WORD symbolSet;
  DWORD fontId;
  BYTE pitchAndFamily;  // as the record stores it: bit 0 set for variable pitch
  BYTE charSet;
  SHORT weight;
  BYTE style;  // 0 upright
};

// The IFIMETRICS of a reported font.
inline PIFIMETRICS fnt_BlockIfi(DeviceFontBlock* block) {
  return reinterpret_cast<PIFIMETRICS>(reinterpret_cast<BYTE*>(block) + block->ifiOffset);
}

// Glyph sets (from DrvEnableDriver to DrvDisableDriver).
BOOL fnt_InitGlyphSets();
void fnt_FreeGlyphSets();
// The face's glyph set: the Shift-JIS set for character set 128, else the
// default set; null when the Shift-JIS resource is missing or memory fails.
FD_GLYPHSET* fnt_GetGlyphSet(Pdev* pdev, ULONG face);
// A GlobalAlloc copy of a glyph-set image (the header, its runs, then each
// run's 32-bit handles in run order) with every run pointing at its
// handles; null when the image is short or memory fails.
FD_GLYPHSET* fnt_CopyGlyphSetImage(const BYTE* image, ULONG size);

// The lists of the device context; 1 success, 0 failure (the Pdev then has
// no device fonts and no substitution list).
int fnt_BuildDeviceFontLists(Pdev* pdev);
void fnt_FreeDeviceFontLists(Pdev* pdev);
// Position in the all-font list of the first font whose id is `id`; -1 when
// none matches or there are no fonts.
LONG fnt_FindDeviceFontById(Pdev* pdev, DWORD id);

// Reads font record `number` (1-based) into a GlobalAlloc copy of its
// metric data (freed with fnt_FreeFontRecord) and, when the record has more
// than one item, its PCL XL name and symbol set (else they stay as given).
int fnt_LoadFontRecord(Pdev* pdev, BYTE** copy, DWORD* length, DWORD number,
                       char xlName[kResidentNameBytes + 1], WORD* symbolSet);
void fnt_FreeFontRecord(BYTE* copy);
// A reported font's block made from the metric data of its record (in the
// Pdev's heap); null when the data is damaged or memory fails.
DeviceFontBlock* fnt_BuildFontBlock(Pdev* pdev, const BYTE* record, DWORD length);

// GDI's queries.
PIFIMETRICS fnt_QueryFont(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG_PTR* id);
PVOID fnt_QueryFontTree(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG mode, ULONG_PTR* id);
LONG fnt_QueryFontData(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data,
                       PVOID buffer, ULONG size);
BOOL fnt_QueryAdvanceWidths(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs, PVOID widths,
                            ULONG count);
