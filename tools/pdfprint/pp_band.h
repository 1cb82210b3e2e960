// Bands of a rendered page: finding where the ink is, and packing that part
// into the device-independent bitmap StretchDIBits takes.
#pragma once

#include <platform/win32.h>

#include <cstdint>
#include <optional>
#include <vector>

// Rows of 32-bit pixels as the renderer hands them: each pixel a native
// 0xAARRGGBB word, rows `stride` bytes apart. The renderer's coverage may
// come with them, a byte a pixel, rows `alphaStride` bytes apart: a pixel
// whose coverage is 0 is white, and finding the ink needs to read no more
// than that byte of it.
struct PixelRows {
  const std::uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
  const std::uint8_t* alpha = nullptr;
  int alphaStride = 0;
};

// Rows [top, top + height) of `rows`, coverage and all. The range must lie
// inside them.
PixelRows pp_RowsFrom(const PixelRows& rows, int top, int height);

// A rectangle of pixels: left and top inclusive, width and height > 0.
struct PixelBox {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// The smallest box that holds every pixel that is not white, or none for
// a band that is white throughout (its alpha is not looked at).
std::optional<PixelBox> pp_InkBox(const PixelRows& rows);

// Packs `box` of rows into a top-down 24-bit DIB (blue, green, red; rows
// padded to 4 bytes) and fills its header. False when the box does not lie
// inside the rows.
bool pp_PackDib(const PixelRows& rows, const PixelBox& box, std::vector<BYTE>& bits,
                BITMAPINFO& info);
