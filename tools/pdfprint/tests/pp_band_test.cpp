// Bands of a rendered page: the box around the ink, and the DIB made of it.
#include "pp_band.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A band of `width` x `height` white pixels whose rows carry `pad` extra
// words filled with black, which no answer may look at.
struct Band {
  int width, height, pad;
  std::vector<std::uint32_t> words;
  Band(int w, int h, int p = 0)
      : width(w), height(h), pad(p), words(static_cast<size_t>((w + p) * h), 0xFFFFFFFF) {
    for (int y = 0; y < h; ++y)
      for (int x = w; x < w + p; ++x) words[static_cast<size_t>(y * (w + p) + x)] = 0xFF000000;
  }
  void Set(int x, int y, std::uint32_t pixel) {
    words[static_cast<size_t>(y * (width + pad) + x)] = pixel;
  }
  PixelRows Rows() const {
    return {reinterpret_cast<const std::uint8_t*>(words.data()), width, height, 4 * (width + pad)};
  }
};

TEST(PdfPrintBand, TheInkBoxHoldsEveryPixelThatIsNotWhite) {
  const struct {
    const char* name;
    std::vector<std::pair<int, int>> ink;  // pixels set to a colour
    std::uint32_t colour;
    bool any;
    PixelBox box;
  } cases[] = {
      {"white throughout", {}, 0, false, {}},
      {"white without alpha is still white", {{1, 1}, {3, 2}}, 0x00FFFFFF, false, {}},
      {"one pixel", {{2, 1}}, 0xFF000000, true, {2, 1, 1, 1}},
      {"nearly white counts", {{0, 0}}, 0xFFFFFFFE, true, {0, 0, 1, 1}},
      {"corners", {{0, 0}, {4, 3}}, 0xFFFF0000, true, {0, 0, 5, 4}},
      {"rows apart, columns from two rows", {{3, 1}, {1, 2}}, 0xFF00FF00, true, {1, 1, 3, 2}},
      {"last column", {{4, 2}}, 0xFF0000FF, true, {4, 2, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Band band(5, 4, 2);
    for (auto [x, y] : c.ink) band.Set(x, y, c.colour);
    const auto box = pp_InkBox(band.Rows());
    ASSERT_EQ(box.has_value(), c.any);
    if (!box) continue;
    EXPECT_EQ(box->left, c.box.left);
    EXPECT_EQ(box->top, c.box.top);
    EXPECT_EQ(box->width, c.box.width);
    EXPECT_EQ(box->height, c.box.height);
  }
  EXPECT_FALSE(pp_InkBox(PixelRows{}).has_value());
  Band band(5, 4);
  band.Set(0, 0, 0);
  PixelRows shortStride = band.Rows();
  shortStride.stride = 16;  // less than one row
  EXPECT_FALSE(pp_InkBox(shortStride).has_value());
}

// With the renderer's coverage, an uncovered pixel is white whatever its
// colour, and only covered pixels are looked at; runs of uncovered pixels
// are passed over eight at a time, so the band is wider than that.
TEST(PdfPrintBand, TheInkBoxOfCoveredPixels) {
  constexpr int kWidth = 21, kHeight = 3, kAlphaStride = 24;
  const struct {
    const char* name;
    std::vector<std::pair<int, int>> covered;  // black and covered
    std::vector<std::pair<int, int>> black;    // black, not covered
    std::vector<std::pair<int, int>> white;    // white and covered
    bool any;
    PixelBox box;
  } cases[] = {
      {"nothing covered", {}, {}, {}, false, {}},
      {"uncovered black is white", {}, {{0, 0}, {9, 1}, {20, 2}}, {}, false, {}},
      {"covered white is white", {}, {}, {{3, 0}, {16, 2}}, false, {}},
      {"first and last column", {{0, 1}, {20, 2}}, {}, {}, true, {0, 1, 21, 2}},
      {"past a run of eight", {{8, 0}, {12, 0}}, {}, {}, true, {8, 0, 5, 1}},
      {"between white covered pixels", {{10, 1}}, {{2, 1}, {18, 1}}, {{1, 1}, {19, 1}}, true, {10, 1, 1, 1}},
      {"the tail past the last eight", {{17, 2}}, {}, {}, true, {17, 2, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Band band(kWidth, kHeight);
    std::vector<std::uint8_t> alpha(static_cast<size_t>(kAlphaStride) * kHeight, 0);
    // Past each row's end: coverage no answer may look at.
    for (int y = 0; y < kHeight; ++y)
      for (int x = kWidth; x < kAlphaStride; ++x) alpha[static_cast<size_t>(y * kAlphaStride + x)] = 255;
    for (auto [x, y] : c.covered) {
      band.Set(x, y, 0xFF000000);
      alpha[static_cast<size_t>(y * kAlphaStride + x)] = 255;
    }
    for (auto [x, y] : c.black) band.Set(x, y, 0xFF000000);
    for (auto [x, y] : c.white) alpha[static_cast<size_t>(y * kAlphaStride + x)] = 128;
    PixelRows rows = band.Rows();
    rows.alpha = alpha.data();
    rows.alphaStride = kAlphaStride;
    const auto box = pp_InkBox(rows);
    ASSERT_EQ(box.has_value(), c.any);
    if (box) {
      EXPECT_EQ(box->left, c.box.left);
      EXPECT_EQ(box->top, c.box.top);
      EXPECT_EQ(box->width, c.box.width);
      EXPECT_EQ(box->height, c.box.height);
    }
    // The same rows from the second on.
    const PixelRows lower = pp_RowsFrom(rows, 1, 2);
    const auto lowerBox = pp_InkBox(lower);
    const bool inLower = c.any && c.box.top + c.box.height > 1;
    ASSERT_EQ(lowerBox.has_value(), inLower);
    if (lowerBox) {
      EXPECT_EQ(lowerBox->top, std::max(c.box.top, 1) - 1);
    }
  }
}

TEST(PdfPrintBand, TheDibIsTopDownBlueGreenRedWithPaddedRows) {
  Band band(4, 3, 1);
  band.Set(1, 1, 0xFF102030);
  band.Set(2, 1, 0xFF405060);
  band.Set(1, 2, 0xFF708090);
  // A buffer left over from a larger band: its bytes do not show.
  std::vector<BYTE> bits(100, 0xAA);
  BITMAPINFO info{};
  ASSERT_TRUE(pp_PackDib(band.Rows(), {1, 1, 3, 2}, bits, info));
  EXPECT_EQ(info.bmiHeader.biSize, sizeof(BITMAPINFOHEADER));
  EXPECT_EQ(info.bmiHeader.biWidth, 3);
  EXPECT_EQ(info.bmiHeader.biHeight, -2);
  EXPECT_EQ(info.bmiHeader.biBitCount, 24);
  EXPECT_EQ(info.bmiHeader.biPlanes, 1);
  EXPECT_EQ(info.bmiHeader.biCompression, static_cast<DWORD>(BI_RGB));
  // Rows of 9 bytes padded to 12.
  const std::vector<BYTE> expected = {0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0xFF, 0xFF,
                                      0xFF, 0,    0,    0,    0x90, 0x80, 0x70, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0,    0,    0};
  EXPECT_EQ(bits, expected);
  EXPECT_EQ(info.bmiHeader.biSizeImage, expected.size());
}

TEST(PdfPrintBand, ABoxOutsideTheBandIsRefused) {
  Band band(4, 3);
  std::vector<BYTE> bits;
  BITMAPINFO info{};
  const PixelBox boxes[] = {{-1, 0, 2, 2}, {0, -1, 2, 2}, {3, 0, 2, 1},
                            {0, 2, 1, 2},  {0, 0, 0, 1},  {0, 0, 1, 0}};
  for (const PixelBox& box : boxes)
    EXPECT_FALSE(pp_PackDib(band.Rows(), box, bits, info))
        << box.left << "," << box.top << " " << box.width << "x" << box.height;
  EXPECT_TRUE(pp_PackDib(band.Rows(), {0, 0, 4, 3}, bits, info));
}

}  // namespace
