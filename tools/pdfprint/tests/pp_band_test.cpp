// Bands of a rendered page: the box around the ink, and the DIB made of it.
#include "pp_band.h"

#include <gtest/gtest.h>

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

TEST(PdfPrintBand, TheDibIsTopDownBlueGreenRedWithPaddedRows) {
  Band band(4, 3, 1);
  band.Set(1, 1, 0xFF102030);
  band.Set(2, 1, 0xFF405060);
  band.Set(1, 2, 0xFF708090);
  std::vector<BYTE> bits;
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
