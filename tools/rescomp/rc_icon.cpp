/*
 * Rebuilds an uncompressed .bmp as the single image an icon resource holds, and puts a cursor's
 * hot spot in front of such an image. The conversion checks the headers and sizes first, then
 * copies header, colour table and pixel rows, and at last derives the one-bit mask from the pixels
 * that have the see-through colour. Reading and writing of numbers goes byte by byte, so neither
 * alignment nor the host's byte order matters.
 */
#include "rc_icon.h"

#include <algorithm>
#include <cstring>

namespace rc {
namespace {

constexpr size_t kFileHeader = 14;
constexpr size_t kInfoHeader = 40;
constexpr std::int32_t kMaxSide = 256;

// The caller must have made sure that four bytes are there. The top byte is widened to unsigned
// before the shift, since a value of 0x80 or more would otherwise run into the sign bit of an int.
std::uint32_t Read32(const std::vector<std::uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::uint16_t Read16(const std::vector<std::uint8_t>& b, size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Overwrites in place, low byte first; the vector must already reach to at + 4.
void Put32(std::vector<std::uint8_t>* b, size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

bool IconImageFromBmp(const std::vector<std::uint8_t>& bmp, std::vector<std::uint8_t>* image,
                      std::string* error) {
  // The two headers take 54 bytes, so the reads of header fields below stay inside the file. The
  // messages are ends of sentences: the caller puts the file's name in front.
  if (bmp.size() < kFileHeader + kInfoHeader || bmp[0] != 'B' || bmp[1] != 'M') {
    *error = "is not a .bmp file";
    return false;
  }
  const size_t info = kFileHeader;
  const std::uint32_t header_size = Read32(bmp, info);
  const auto width = static_cast<std::int32_t>(Read32(bmp, info + 4));
  const auto height = static_cast<std::int32_t>(Read32(bmp, info + 8));
  const std::uint16_t bits = Read16(bmp, info + 14);
  const std::uint32_t compression = Read32(bmp, info + 16);
  std::uint32_t used = Read32(bmp, info + 32);
  if (header_size != kInfoHeader || compression != 0 || (bits != 8 && bits != 24)) {
    *error = "must be an uncompressed 8- or 24-bit .bmp file";
    return false;
  }
  // Bottom-up only: the doubled height of an icon has no top-down form.
  if (width <= 0 || width > kMaxSide || height <= 0 || height > kMaxSide) {
    *error = "must be 1 to 256 pixels wide and high, bottom-up";
    return false;
  }
  // In an 8-bit bitmap a count of zero means the full table of 256. A 24-bit one needs no table,
  // so one that is there is left out of the image.
  if (bits == 8 && used == 0) used = 256;
  if (bits == 24) used = 0;
  if (used > 256) {
    *error = "has more than 256 colours";
    return false;
  }
  const size_t colours = info + kInfoHeader;
  // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, which makes 16 bytes.
  const size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
  const size_t pixels = Read32(bmp, 10);
  // Pixels may start later than the table's end but not before it. As the last row must also lie
  // within the file, this one test covers the copies of both table and rows.
  if (pixels < colours + used * 4 || pixels + stride * height > bmp.size()) {
    *error = "is cut short";
    return false;
  }
  const size_t mask_stride = (static_cast<size_t>(width) + 31) / 32 * 4;
  // The mask starts as zeros, which means opaque; the loop below only has to set bits for
  // see-through pixels.
  image->assign(kInfoHeader + used * 4 + stride * height + mask_stride * height, 0);
  std::memcpy(image->data(), &bmp[info], kInfoHeader);
  // The height counts colour rows and mask rows together, so 32 becomes 64. The image size covers
  // both too: 32 by 32 at 24 bits is (96 + 4) * 32 = 3200 bytes.
  Put32(image, 8, static_cast<std::uint32_t>(height) * 2);
  Put32(image, 20, static_cast<std::uint32_t>((stride + mask_stride) * height));
  Put32(image, 32, used);
  std::memcpy(image->data() + kInfoHeader, &bmp[colours], used * 4);
  std::uint8_t* colour_rows = image->data() + kInfoHeader + used * 4;
  std::uint8_t* mask_rows = colour_rows + stride * height;
  std::memcpy(colour_rows, &bmp[pixels], stride * height);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const size_t at = stride * y + (bits == 8 ? x : x * 3);
      std::uint32_t rgb = 0;
      if (bits == 8) {
        const std::uint8_t index = colour_rows[at];
        // An index past the table has no colour to compare, so the pixel stays opaque and the
        // table is not read beyond its end.
        if (index >= used) continue;
        const size_t entry = colours + index * 4;
        // Table entries and 24-bit pixels both store blue, green, red in that order.
        rgb = bmp[entry + 2] << 16 | bmp[entry + 1] << 8 | bmp[entry];
      } else {
        rgb = colour_rows[at + 2] << 16 | colour_rows[at + 1] << 8 | colour_rows[at];
      }
      if (rgb != kSeeThroughRgb) continue;
      // The leftmost pixel is the top bit of its byte: x = 10 sets 0x20 in the second byte. Mask
      // rows use the same y as the colour rows, so both run bottom-up.
      mask_rows[mask_stride * y + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      // Black under a set mask bit leaves the screen as it is.
      if (bits == 24) std::memset(colour_rows + at, 0, 3);
    }
  }
  return true;
}

std::vector<std::uint8_t> CursorFromIconImage(std::uint16_t hot_x, std::uint16_t hot_y,
                                              const std::vector<std::uint8_t>& image) {
  std::vector<std::uint8_t> cursor(4 + image.size());
  // Low byte first: a hot spot at 300 is stored as 2C 01.
  cursor[0] = static_cast<std::uint8_t>(hot_x);
  cursor[1] = static_cast<std::uint8_t>(hot_x >> 8);
  cursor[2] = static_cast<std::uint8_t>(hot_y);
  cursor[3] = static_cast<std::uint8_t>(hot_y >> 8);
  std::copy(image.begin(), image.end(), cursor.begin() + 4);
  return cursor;
}

}  // namespace rc
