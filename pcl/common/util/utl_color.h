// Colour adjustment of 24-bit pixels: brightness, saturation and contrast
// turned into a fixed-point colour matrix with offsets, and that matrix
// applied to rows of pixels. The graphics library adjusts text, graphics
// and images with it; the colour page uses it for its preview.
#pragma once

#include <platform/win32.h>

// 16.16 fixed point: the 3 x 3 matrix in row order (rows red, green, blue;
// columns red, green, blue), then the offsets of red, green and blue.
struct ColorAdjustTable {
  LONG matrix[3][3];
  LONG offset[3];
};
static_assert(sizeof(ColorAdjustTable) == 48);

// Builds the table from the three controls, each clamped to -100..100.
// 0, or -1 without a table.
INT utl_BuildColorAdjust(ColorAdjustTable* table, SHORT brightness, SHORT saturation,
                         SHORT contrast);

// Adjusts `count` pixels of three bytes (blue, green, red) from `in` to
// `out` (which may be the same place). Without a table the pixels are
// copied; without input or output nothing happens.
void utl_ApplyColorAdjust(const ColorAdjustTable* table, const BYTE* in, BYTE* out, DWORD count);

// ---- ICC profiles ------------------------------------------------------------

// The longest profile file read; real profiles of RGB devices are far
// smaller, and a larger file is refused rather than held in memory.
inline constexpr size_t kIccMaxFileBytes = 16u << 20;

// Four-character codes of a profile's header, as the big-endian number of
// their four bytes.
constexpr DWORD utl_IccCode(const char (&code)[5]) {
  return (DWORD(BYTE(code[0])) << 24) | (DWORD(BYTE(code[1])) << 16) | (DWORD(BYTE(code[2])) << 8) |
         DWORD(BYTE(code[3]));
}

// A profile's header and tag table, found inside its bytes.
struct IccLayout {
  DWORD deviceClass;      // bytes 12-15
  DWORD colorSpace;       // bytes 16-19
  DWORD connectionSpace;  // bytes 20-23
  DWORD signature;        // bytes 36-39, "acsp"
  DWORD tagCount;
  size_t profileBytes;  // the size the header claims (bytes 0-3)
};

struct IccTagEntry {
  DWORD signature;
  DWORD offset;
  DWORD size;
};

// Big-endian numbers of profile bytes.
DWORD utl_IccRead32(const BYTE* p);
WORD utl_IccRead16(const BYTE* p);

// Finds the header and tag table in `size` bytes: 0, or -3 when the bytes
// are fewer than the header and tag count, the header claims more bytes
// than there are, or the tag table or a tag reaches past the claimed size.
int utl_ReadIccLayout(const BYTE* bytes, size_t size, IccLayout* layout);
// Entry `index` of the tag table (index below layout.tagCount, which
// utl_ReadIccLayout has checked).
IccTagEntry utl_IccTag(const BYTE* bytes, DWORD index);

// Reads a whole profile file (ANSI path) into new GlobalAlloc memory that
// the caller frees: 0; -2 the file does not open; -3 it cannot be read or
// is larger than kIccMaxFileBytes; -4 it was read but could not be closed.
int utl_ReadIccFile(LPCSTR path, BYTE** bytes, size_t* size);

// Whether the file is a profile the driver can use: 0 accepted; -1 no
// path; -2 the file cannot be opened; -3 fewer than 132 bytes, or a header
// or tag table that does not fit the file; -4 the file cannot be closed
// after a valid header; -5 wrong signature; -6 data colour space not RGB
// or device class not accepted; -7 connection space not accepted.
int utl_CheckIccProfile(LPCSTR path);
