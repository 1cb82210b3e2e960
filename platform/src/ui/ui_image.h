// Pictures the controls show: bitmaps and icons from module resources
// (bounds-checked DIB readers) and the system icons.
#pragma once

#include <platform/win/types.h>

#include <cstdint>
#include <span>
#include <vector>

namespace plat::ui {

// Where the parts of a packed DIB (header, colour table, pixels) lie;
// false when the bytes do not hold them all or the header is one the
// readers do not take (1, 4, 8, 24 or 32 bits, BI_RGB, at most 4096 pixels
// a side). `height_divisor` 2 reads an icon image, whose header counts the
// colour and mask rows together.
struct DibLayout {
  BITMAPINFOHEADER header{};
  size_t colors_offset = 0;
  size_t color_count = 0;
  size_t bits_offset = 0;
  size_t stride = 0;
  int width = 0;
  int height = 0;  // rows of the image (an icon's colour rows only)
  bool bottom_up = true;
};
bool ReadDibLayout(std::span<const BYTE> bytes, int height_divisor, DibLayout* out);

// The pixel (x, y) of a checked DIB, row 0 at the top, as 0x00RRGGBB.
std::uint32_t DibPixel(std::span<const BYTE> bytes, const DibLayout& layout, int x, int y);
// Whether the AND mask that follows an icon's colour rows marks (x, y)
// transparent.
bool IconMaskTransparent(std::span<const BYTE> bytes, const DibLayout& layout, int x, int y);

// The size of a bitmap (a memory bitmap or DIB section); 0x0 for others.
SIZE BitmapSize(HANDLE bitmap);

}  // namespace plat::ui
