// Memory contexts: bitmaps of their own, DIB sections whose bits the
// caller writes, and blits between contexts with colour translation.
#include "gdi_canvas.h"

#include <platform/win/gdi_draw.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class GdiMemoryTest : public vorn::testing::GdiCanvasTest {
 protected:
  // A memory context holding a new 24-bit top-down DIB section of w x h.
  HDC Canvas(int w, int h, BYTE** bits) { return GdiCanvasTest::Canvas(w, h, 24, bits); }
};

TEST_F(GdiMemoryTest, DibSectionBitsAreThePixels) {
  BYTE* bits = nullptr;
  HDC dc = Canvas(3, 2, &bits);
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0)) << "a new section is black";
  // Row 1, pixel 2 (rows of 12 bytes, blue first).
  bits[12 + 6] = 0x30;
  bits[12 + 7] = 0x20;
  bits[12 + 8] = 0x10;
  EXPECT_EQ(GetPixel(dc, 2, 1), RGB(0x10, 0x20, 0x30));
  EXPECT_EQ(GetPixel(dc, 3, 1), CLR_INVALID);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 3);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 24);
  EXPECT_EQ(GetObjectType(dc), DWORD(OBJ_MEMDC));
}

TEST_F(GdiMemoryTest, BlitsTranslateColoursBetweenFormats) {
  BYTE* bits = nullptr;
  HDC colour = Canvas(4, 4, &bits);
  // A monochrome bitmap: its 0 pixels take the target's text colour, its 1
  // pixels the background colour.
  HDC mono = Keep(CreateCompatibleDC(nullptr));
  HBITMAP mono_bitmap = CreateCompatibleBitmap(mono, 4, 4);
  ASSERT_NE(mono_bitmap, nullptr);
  Own(mono_bitmap);
  SelectObject(mono, mono_bitmap);
  ASSERT_TRUE(PatBlt(mono, 0, 0, 4, 4, WHITENESS));
  ASSERT_TRUE(PatBlt(mono, 0, 0, 2, 4, BLACKNESS));
  SetTextColor(colour, RGB(255, 0, 0));
  SetBkColor(colour, RGB(0, 0, 255));
  ASSERT_TRUE(BitBlt(colour, 0, 0, 4, 4, mono, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(colour, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(colour, 3, 3), RGB(0, 0, 255));

  // Stretched twice as wide: the red half covers the left four pixels.
  BYTE* wide_bits = nullptr;
  HDC wide = Canvas(8, 4, &wide_bits);
  ASSERT_TRUE(StretchBlt(wide, 0, 0, 8, 4, colour, 0, 0, 4, 4, SRCCOPY));
  EXPECT_EQ(GetPixel(wide, 0, 2), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(wide, 3, 2), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(wide, 4, 2), RGB(0, 0, 255));
  EXPECT_EQ(wide_bits[2], 0xFF) << "the section's own bytes changed";

  // Colour to monochrome: the source's background colour becomes 1.
  SetBkColor(colour, RGB(0, 0, 255));
  ASSERT_TRUE(BitBlt(mono, 0, 0, 4, 4, colour, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(mono, 3, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(mono, 0, 0), RGB(0, 0, 0));

  // A ROP with the brush: the selected brush ANDed with the source.
  SelectObject(colour, GetStockObject(BLACK_BRUSH));
  ASSERT_TRUE(BitBlt(colour, 0, 0, 1, 1, wide, 0, 0, 0x00C000CA));  // MERGECOPY: source AND brush
  EXPECT_EQ(GetPixel(colour, 0, 0), RGB(0, 0, 0));
}

TEST_F(GdiMemoryTest, BadBitmapsAndContextsAreRefused) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 100000;
  info.bmiHeader.biHeight = 100000;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr)
      << "40 GB";
  EXPECT_EQ(bits, nullptr);
  info.bmiHeader.biWidth = 4;
  info.bmiHeader.biHeight = 4;
  info.bmiHeader.biBitCount = 7;
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  info.bmiHeader.biBitCount = 8;
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, reinterpret_cast<HANDLE>(4), 0),
            nullptr)
      << "sections of file mappings";
  EXPECT_EQ(CreateCompatibleDC(reinterpret_cast<HDC>(0x1234)), nullptr);
  HDC dc = Keep(CreateCompatibleDC(nullptr));
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1) << "a new context holds a 1x1 bitmap";
  EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY)) << "a source ROP without a source";
  EXPECT_EQ(GetPixel(nullptr, 0, 0), CLR_INVALID);
}

}  // namespace
