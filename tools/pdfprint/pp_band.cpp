/*
 * Finds the smallest rectangle of ink in rows of 32-bit pixels and copies such a rectangle into a
 * 24-bit bitmap. The box found is in the coordinates of the rows searched, so it must be packed
 * from those same rows. Searching and packing both check the row description first and refuse a
 * bad one, while cutting out a range of rows checks nothing.
 */
#include "pp_band.h"

#include <cstring>

namespace {

constexpr std::uint32_t kColorMask = 0x00FFFFFF;

const std::uint32_t* Row(const PixelRows& rows, int y) {
  return reinterpret_cast<const std::uint32_t*>(rows.data + static_cast<size_t>(y) * rows.stride);
}

bool IsWhite(std::uint32_t pixel) { return (pixel & kColorMask) == kColorMask; }

bool Valid(const PixelRows& rows) {
  // The product is taken in 64 bits, as four times a large width would overflow an int. A negative
  // stride fails here too.
  return rows.data != nullptr && rows.width > 0 && rows.height > 0 &&
         static_cast<long long>(rows.stride) >= 4LL * rows.width &&
         (rows.alpha == nullptr || rows.alphaStride >= rows.width);
}

}  // namespace

PixelRows pp_RowsFrom(const PixelRows& rows, int top, int height) {
  PixelRows part = rows;
  part.data += static_cast<size_t>(top) * static_cast<size_t>(rows.stride);
  if (part.alpha != nullptr) part.alpha += static_cast<size_t>(top) * static_cast<size_t>(rows.alphaStride);
  part.height = height;
  return part;
}

namespace {

// The first and last pixel of row `y` that is not white, or false.
bool InkOfRow(const PixelRows& rows, int y, int& first, int& last) {
  const std::uint32_t* row = Row(rows, y);
  if (rows.alpha == nullptr) {
    first = 0;
    while (first < rows.width && IsWhite(row[first])) ++first;
    if (first == rows.width) return false;
    // This walk needs no bound: the pixel at first is not white and stops it.
    last = rows.width - 1;
    while (IsWhite(row[last])) --last;
    return true;
  }
  // Only a covered pixel can be other than white; uncovered ones are passed
  // over eight at a time.
  const std::uint8_t* alpha = rows.alpha + static_cast<size_t>(y) * rows.alphaStride;
  const auto ink = [&](int x) { return alpha[x] != 0 && !IsWhite(row[x]); };
  int x = 0;
  for (;; ++x) {
    // Groups of eight are read only while they fit in the row: with width 20, pixels 16 to 19 are
    // tested singly.
    while (x + 8 <= rows.width) {
      std::uint64_t eight;
      std::memcpy(&eight, alpha + x, sizeof eight);
      if (eight != 0) break;
      x += 8;
    }
    if (x >= rows.width) return false;
    if (ink(x)) break;
  }
  first = x;
  for (x = rows.width - 1;; --x) {
    // The group stays right of first, so a skip cannot pass it: with first 5 and x 13, pixels 6 to
    // 13 are skipped and x lands on 5, which is ink and ends the loop.
    while (x - 7 > first) {
      std::uint64_t eight;
      std::memcpy(&eight, alpha + x - 7, sizeof eight);
      if (eight != 0) break;
      x -= 8;
    }
    if (ink(x)) break;
  }
  last = x;
  return true;
}

}  // namespace

std::optional<PixelBox> pp_InkBox(const PixelRows& rows) {
  if (!Valid(rows)) return std::nullopt;
  int top = -1, bottom = -1, left = rows.width, right = -1;
  for (int y = 0; y < rows.height; ++y) {
    int first = 0, last = 0;
    if (!InkOfRow(rows, y, first, last)) continue;
    if (top < 0) top = y;
    bottom = y;
    if (first < left) left = first;
    if (last > right) right = last;
  }
  if (top < 0) return std::nullopt;
  return PixelBox{left, top, right - left + 1, bottom - top + 1};
}

bool pp_PackDib(const PixelRows& rows, const PixelBox& box, std::vector<BYTE>& bits,
                BITMAPINFO& info) {
  // Subtracting the offset, already known not to be negative, avoids the overflow that left +
  // width could cause.
  if (!Valid(rows) || box.left < 0 || box.top < 0 || box.width <= 0 || box.height <= 0 ||
      box.width > rows.width - box.left || box.height > rows.height - box.top)
    return false;
  // Rounds up to a multiple of 4: 5 pixels take 15 bytes, padded to 16.
  const size_t rowBytes = (static_cast<size_t>(box.width) * 3 + 3) & ~static_cast<size_t>(3);
  // Every byte is written below: the buffer is not cleared first.
  bits.resize(rowBytes * static_cast<size_t>(box.height));
  const size_t pixelBytes = static_cast<size_t>(box.width) * 3;
  for (int y = 0; y < box.height; ++y) {
    const std::uint32_t* source = Row(rows, box.top + y) + box.left;
    BYTE* target = bits.data() + rowBytes * static_cast<size_t>(y);
    for (int x = 0; x < box.width; ++x) {
      const std::uint32_t pixel = source[x];
      // Shifts pick the colours whatever the byte order: 0x00112233 is stored as 33, 22, 11.
      target[3 * x] = static_cast<BYTE>(pixel);
      target[3 * x + 1] = static_cast<BYTE>(pixel >> 8);
      target[3 * x + 2] = static_cast<BYTE>(pixel >> 16);
    }
    std::memset(target + pixelBytes, 0, rowBytes - pixelBytes);
  }
  std::memset(&info, 0, sizeof(info));
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = box.width;
  info.bmiHeader.biHeight = -box.height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = static_cast<DWORD>(bits.size());
  return true;
}
