// TrueType files as GDI hands them out (single fonts and collections) read
// for download: the table directory, glyph outlines and metrics, and the
// PCL XL font header and character data built from them. Every offset and
// length found in the file is checked against the file's size and the
// table that holds it; a read that would leave them fails.
#pragma once

#include <platform/win32.h>

#include <cstdint>
#include <span>
#include <vector>

inline constexpr DWORD kTtTagEnd = 0xFFFFFFFF;

constexpr DWORD TtTag(const char (&t)[5]) {
  return static_cast<DWORD>(static_cast<BYTE>(t[0])) << 24 |
         static_cast<DWORD>(static_cast<BYTE>(t[1])) << 16 |
         static_cast<DWORD>(static_cast<BYTE>(t[2])) << 8 | static_cast<BYTE>(t[3]);
}

struct TrueTypeTable {
  DWORD tag;
  const BYTE* data;
  DWORD length;
};

// The tables of one face, pointing into the file (which outlives it).
// Entries end with tag kTtTagEnd.
struct TrueTypeTableList {
  DWORD version;  // the file's sfnt version, or 'ttcf' for a collection member
  const BYTE* offsetTable;
  TrueTypeTable tables[19];
  WORD numGlyphs;
  WORD numHMetrics;
  WORD indexToLocFormat;
};

// Reads the face `faceName` (its full name; only looked at in a
// collection) of the file: 0 with the list filled, -1 when the file is no
// TrueType file, the member is not found, maxp, hhea or head is missing or
// short, unitsPerEm lies outside 16..16384 or hmtx holds fewer metrics
// than hhea says.
int txt_ParseTrueTypeFile(const BYTE* file, DWORD size, const WCHAR* faceName,
                          TrueTypeTableList* list);
// Offset of the collection member whose platform-3 full name equals
// `faceName` exactly; -1 when none does or the collection is damaged.
LONG txt_FindTtcMember(const BYTE* file, DWORD size, const WCHAR* faceName);

// The table of `tag`: its length with `data` set, -1 when absent.
LONG txt_FindTable(const TrueTypeTableList* list, DWORD tag, const BYTE** data);
// The same length rounded up to a multiple of 4.
LONG txt_FindTablePadded(const TrueTypeTableList* list, DWORD tag, const BYTE** data);
// The padded sizes of the tables of `tags` the font has ("gdir" counts 0).
DWORD txt_SumTableSizes(const TrueTypeTableList* list, std::span<const DWORD> tags);
// Sum of the table's big-endian 32-bit words over its length rounded up to
// 4 (bytes past the end counted as 0).
DWORD txt_TableChecksum(DWORD length, const BYTE* data);

// Glyph `glyph`'s outline: 0 with its bytes in "glyf" (length 0 for an
// empty glyph) and whether it is a composite; -1 when the glyph is past
// the font's end or "loca" or "glyf" point outside their tables.
int txt_GetGlyphData(WORD glyph, const TrueTypeTableList* list, DWORD* length, const BYTE** data,
                     BOOL* composite);
// Advance width and left side bearing of a glyph from "hmtx"; -1 when the
// table is missing or short.
int txt_GetHMetrics(WORD glyph, const TrueTypeTableList* list, WORD* advance, SHORT* bearing);
// Calls `each` with the glyph id of every component of a composite glyph's
// outline (walking the records as the format lays them out); -1 when a
// record runs past the outline.
int txt_ForEachComponent(std::span<const BYTE> glyph, int (*each)(WORD glyph, void* context),
                         void* context);

// The header tags sent: with the printer taking glyph metrics in the
// character data, 6; otherwise 8 (with hhea and hmtx).
std::span<const DWORD> txt_HeaderTags(bool metricsInCharacters);

// Builds the PCL XL TrueType font header (symbol set 590, `characters`
// characters, the GT segment of `tags`, the null segment) into `out`.
// 0, or -1 when the header would not fit in 32 bits.
int txt_BuildTrueTypeSegment(const TrueTypeTableList* list, std::span<const DWORD> tags,
                             WORD characters, std::vector<BYTE>& out);
// The 24-byte bitmap font header: symbol set 309, resolution x and y.
void txt_BuildBitmapHeader(WORD characters, WORD xResolution, WORD yResolution, BYTE out[24]);
// The character data of a glyph: class 1 (with its bearing and advance)
// when `withMetrics`, else class 0. -1 when the glyph cannot be read.
int txt_BuildTrueTypeChar(WORD glyph, const TrueTypeTableList* list, bool withMetrics,
                          std::vector<BYTE>& out);
