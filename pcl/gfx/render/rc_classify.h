// Colour classification of image pixels: whether an RGB or palette image is
// exactly gray, near-gray or colour, so that automatic colour mode can mark
// a page as colour only when it holds colour. Also two small pixel helpers
// of the image path.
#pragma once

#include <platform/win32.h>

struct Pdev;

// Results of the classification.
inline constexpr int RC_CLASS_COLOR = 1;
inline constexpr int RC_CLASS_GRAY = 2;       // every pixel has R = G = B
inline constexpr int RC_CLASS_NEAR_GRAY = 3;  // every pixel within the tolerance
inline constexpr int RC_CLASS_UNTESTED = 4;

// Tests of rc_ClassifyRgbImage and rc_ClassifyPaletteImage.
inline constexpr int RC_TEST_EXACT = 1;
inline constexpr int RC_TEST_NEAR = 2;

// Image types of rc_ClassifyImageColor and rc_ClassifyCached.
inline constexpr int RC_IMAGE_DIRECT = 4;    // 24-bit RGB
inline constexpr int RC_IMAGE_INDEXED = 11;  // 1, 4 or 8 bits with a palette

// 1 when the colour is gray or within the tolerance of gray (5 for a mean
// brightness below 192, 2 above), else 0.
int rc_IsNearGray(BYTE r, BYTE g, BYTE b);

// 24-bit pixels, width x 3 bytes a row, rows without padding. Test 1: 2 or
// 1; test 2: 3 or 1; any other test: 4.
int rc_ClassifyRgbImage(const BYTE* pixels, DWORD width, DWORD rows, int test);

// Palette pixels of 1, 4 or 8 bits, most significant first, (width x bits +
// 7) / 8 bytes a row; palettes of 3-byte entries. Answers as
// rc_ClassifyRgbImage; 4 for other depths. A pixel whose index has no
// palette entry counts as colour.
int rc_ClassifyPaletteImage(const BYTE* pixels, DWORD width, DWORD rows, const BYTE* palette,
                            DWORD paletteEntries, int bitsPerPixel, int test);

// The colour-conversion path's classification of a run: a cached colour
// answer in mode 1, a cached gray answer, or the exact test of a 24-bit RGB
// run (image type 4). -1 for missing pointers and anything else. The cache
// is not changed.
int rc_ClassifyCached(const LONG* cache, const BYTE* pixels, DWORD width, DWORD rows, int imageType,
                      int bitsPerPixel, int mode);

// Classifies an image for the page's colour class unless the class is
// already known, stores the result in the cache and marks the page colour
// when colour was found. 0, or -1 (missing cache, Pdev or pixels; an image
// that could not be tested; a failed mark).
int rc_ClassifyImageColor(LONG* cache, Pdev* pdev, const BYTE* pixels, DWORD width, DWORD rows,
                          const BYTE* palette, DWORD paletteEntries, int imageType,
                          int bitsPerPixel);

// The job's gray cache: one LONG, 0 at creation, in a GlobalAlloc block.
// 0; -1 for a missing place; -2 when memory is short.
int rc_NewGrayCache(LONG** place);
int rc_FreeGrayCache(LONG** place);

// Copies the first byte of every 3-byte pixel to `out`, one byte a pixel.
void rc_ExtractPlane(BYTE* out, const BYTE* pixels, DWORD width, DWORD rows);
// Exchanges bytes 0 and 2 of every 3-byte pixel in place.
void rc_SwapRedBlue(BYTE* pixels, DWORD width, DWORD rows);
