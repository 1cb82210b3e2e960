// Bands of a rendered page: finding where the ink is, and packing that part
// into the device-independent bitmap StretchDIBits takes.
#pragma once

#include <platform/win32.h>

#include <cstdint>
#include <optional>
#include <vector>

// Rows of 32-bit pixels as the renderer hands them: each pixel a native
// 0xAARRGGBB word, rows `stride` bytes apart.
struct PixelRows {
  const std::uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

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
