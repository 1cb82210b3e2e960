// Icons and cursors from .bmp files: the image the system keeps under
// RT_ICON (a DIB of twice the picture's height, colour rows then a
// one-bit AND mask) and under RT_CURSOR (the hot spot, then the same
// image).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rc {

// Pixels of this colour become see-through (their mask bit is set and
// their colour black), as every picture of the resource modules draws them.
constexpr std::uint32_t kSeeThroughRgb = 0xFF00FF;

// Turns the bytes of a .bmp file (uncompressed, 8 or 24 bits per pixel)
// into an RT_ICON image. False with a reason in *error when the file is
// not such a bitmap or its sizes do not fit the bytes.
bool IconImageFromBmp(const std::vector<std::uint8_t>& bmp, std::vector<std::uint8_t>* image,
                      std::string* error);

// The RT_CURSOR form: 16-bit hot spot x and y, then the icon image.
std::vector<std::uint8_t> CursorFromIconImage(std::uint16_t hot_x, std::uint16_t hot_y,
                                              const std::vector<std::uint8_t>& image);

}  // namespace rc
