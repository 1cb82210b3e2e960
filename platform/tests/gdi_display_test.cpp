// The display as the drivers' user interface uses it: a display context of
// 32 bits per pixel, device-dependent bitmaps from DIBs read back as bits,
// logical palettes, and icons from a mask and colour bits drawn for real.
#include "gdi_canvas.h"

#include <platform/win/gdi_draw.h>
#include <platform/win/gdi_text.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class GdiDisplayTest : public vorn::testing::GdiCanvasTest {};

// A bottom-up 8-bit DIB of 2 x 2 with a colour table of four entries.
struct SmallDib {
  BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), 2, 2, 1, 8, BI_RGB, 0, 0, 0, 4, 0};
  RGBQUAD colors[4] = {{0, 0, 0xFF, 0}, {0, 0xFF, 0, 0}, {0xFF, 0, 0, 0}, {0x10, 0x20, 0x30, 0}};
  // Rows of 4 bytes, the bottom row first: bottom = {2, 3}, top = {0, 1}.
  BYTE bits[8] = {2, 3, 0, 0, 0, 1, 0, 0};
};

TEST_F(GdiDisplayTest, DisplayContextBitmapsComeBackAsBits) {
  HDC display = CreateDCW(u"display", nullptr, nullptr, nullptr);
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(GetDeviceCaps(display, BITSPIXEL), 32);
  SmallDib dib;
  HBITMAP bitmap = CreateDIBitmap(display, &dib.header, CBM_INIT, dib.bits,
                                  reinterpret_cast<const BITMAPINFO*>(&dib), DIB_RGB_COLORS);
  ASSERT_NE(bitmap, nullptr);
  BITMAP record{};
  ASSERT_EQ(GetObjectW(bitmap, sizeof record, &record), int{sizeof record});
  EXPECT_EQ(record.bmWidth, 2);
  EXPECT_EQ(record.bmHeight, 2);
  EXPECT_EQ(record.bmBitsPixel, 32);
  EXPECT_EQ(record.bmWidthBytes, 8);
  EXPECT_EQ(record.bmPlanes, 1);
  EXPECT_EQ(GetBitmapBits(bitmap, 0, nullptr), 16);
  std::vector<BYTE> bits(16, 0xEE);
  ASSERT_EQ(GetBitmapBits(bitmap, 16, bits.data()), 16);
  // Top-down, blue first: red, green / blue, (0x30, 0x20, 0x10).
  const BYTE expected[16] = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0x10, 0x20, 0x30, 0};
  for (int i = 0; i < 16; ++i) {
    if (i % 4 == 3) continue;  // the unused byte
    EXPECT_EQ(bits[i], expected[i]) << i;
  }
  // A buffer for one row gets one row.
  EXPECT_EQ(GetBitmapBits(bitmap, 12, bits.data()), 8);
  DeleteObject(bitmap);
  // Without CBM_INIT the bitmap is made but not drawn; bad headers fail.
  HBITMAP blank = CreateDIBitmap(display, &dib.header, 0, nullptr, nullptr, DIB_RGB_COLORS);
  EXPECT_NE(blank, nullptr);
  DeleteObject(blank);
  BITMAPINFOHEADER bad = dib.header;
  bad.biWidth = 0;
  EXPECT_EQ(CreateDIBitmap(display, &bad, CBM_INIT, dib.bits,
                           reinterpret_cast<const BITMAPINFO*>(&dib), DIB_RGB_COLORS),
            nullptr);
  EXPECT_EQ(CreateDIBitmap(display, &dib.header, CBM_INIT, nullptr, nullptr, DIB_RGB_COLORS),
            nullptr);
  DeleteDC(display);
}

TEST_F(GdiDisplayTest, PalettesAreSelectedAndRealised) {
  struct {
    LOGPALETTE head;
    PALETTEENTRY more[2];
  } log{{0x300, 3, {{1, 2, 3, 0}}}, {{4, 5, 6, 0}, {7, 8, 9, 0}}};
  HPALETTE palette = CreatePalette(&log.head);
  ASSERT_NE(palette, nullptr);
  PALETTEENTRY entries[3] = {};
  EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 3u);
  EXPECT_EQ(GetPaletteEntries(palette, 1, 5, entries), 2u);
  EXPECT_EQ(entries[1].peBlue, 9);
  WORD count = 0;
  EXPECT_EQ(GetObjectW(palette, sizeof count, &count), int{sizeof count});
  EXPECT_EQ(count, 3);
  HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HPALETTE first = SelectPalette(display, palette, FALSE);
  EXPECT_EQ(first, GetStockObject(DEFAULT_PALETTE));
  // A 32-bit display maps nothing into a system palette.
  EXPECT_EQ(RealizePalette(display), 0u);
  EXPECT_EQ(SelectPalette(display, first, FALSE), palette);
  EXPECT_EQ(RealizePalette(nullptr), UINT{GDI_ERROR});
  EXPECT_EQ(SelectPalette(display, nullptr, FALSE), nullptr);
  DeleteDC(display);
  EXPECT_TRUE(DeleteObject(palette));
  log.head.palVersion = 0x200;
  EXPECT_EQ(CreatePalette(&log.head), nullptr);
}

TEST_F(GdiDisplayTest, IconsFromAMaskAndColourBitsDrawTheirOpaquePixels) {
  // 2 x 2: the top-left pixel transparent, the others red, green, blue.
  const BYTE mask[4] = {0x80, 0, 0, 0};  // rows of one word, top-down
  const BYTE colors[16] = {0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
  HICON icon = CreateIcon(nullptr, 2, 2, 1, 32, mask, colors);
  ASSERT_NE(icon, nullptr);
  BYTE* bits = nullptr;
  HDC canvas = Canvas(2, 2, 24, &bits);
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  RECT all{0, 0, 2, 2};
  FillRect(canvas, &all, white);
  ASSERT_TRUE(DrawIconEx(canvas, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetPixel(canvas, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(canvas, 1, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(canvas, 0, 1), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(canvas, 1, 1), RGB(0, 0, 255));
  DeleteObject(white);
  EXPECT_TRUE(DestroyIcon(icon));
  struct Bad {
    int width, height;
    BYTE planes, bits;
  } const bad[] = {{0, 2, 1, 32}, {2, 300, 1, 32}, {2, 2, 2, 32}, {2, 2, 1, 8}};
  for (const Bad& b : bad)
    EXPECT_EQ(CreateIcon(nullptr, b.width, b.height, b.planes, b.bits, mask, colors), nullptr);
  EXPECT_EQ(CreateIcon(nullptr, 2, 2, 1, 32, nullptr, colors), nullptr);
}

// What the picture code reads back and writes: a bitmap's format, its
// pixels as an 8-bit DIB of the colour cube and as 32 bits, rows written
// back, a pattern brush of its pixels and the left-to-right layout.
TEST_F(GdiDisplayTest, DibBitsOfABitmapAreReadAndWritten) {
  HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  SmallDib dib;
  dib.colors[3] = {0xFF, 0xFF, 0xFF, 0};  // bottom row: blue, white; top row: red, green
  HBITMAP bitmap = CreateDIBitmap(display, &dib.header, CBM_INIT, dib.bits,
                                  reinterpret_cast<const BITMAPINFO*>(&dib), DIB_RGB_COLORS);
  ASSERT_NE(bitmap, nullptr);
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
  } info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  auto* asInfo = reinterpret_cast<BITMAPINFO*>(&info);
  ASSERT_NE(GetDIBits(display, bitmap, 0, 0, nullptr, asInfo, DIB_RGB_COLORS), 0);
  EXPECT_EQ(info.header.biBitCount, 32);
  EXPECT_EQ(info.header.biWidth, 2);
  EXPECT_EQ(info.header.biHeight, 2);

  info.header.biBitCount = 8;
  BYTE indexes[8] = {};
  ASSERT_EQ(GetDIBits(display, bitmap, 0, 2, indexes, asInfo, DIB_RGB_COLORS), 2);
  // Bottom-up rows: blue (0,0,5) = 5, white = 215; red (5,0,0) = 180, green = 30.
  EXPECT_EQ(indexes[0], 5);
  EXPECT_EQ(indexes[1], 215);
  EXPECT_EQ(indexes[4], 180);
  EXPECT_EQ(indexes[5], 30);
  const RGBQUAD& white = info.colors[215];
  EXPECT_EQ(white.rgbRed + white.rgbGreen + white.rgbBlue, 3 * 255);
  EXPECT_EQ(info.colors[0].rgbRed + info.colors[0].rgbGreen + info.colors[0].rgbBlue, 0);

  // Every pixel written back as the white entry, then read as 32 bits.
  std::memset(indexes, 215, sizeof indexes);
  ASSERT_EQ(SetDIBits(display, bitmap, 0, 2, indexes, asInfo, DIB_RGB_COLORS), 2);
  info.header.biBitCount = 32;
  BYTE pixels[16] = {};
  ASSERT_EQ(GetDIBits(display, bitmap, 0, 2, pixels, asInfo, DIB_RGB_COLORS), 2);
  for (int i = 0; i < 16; ++i)
    if (i % 4 != 3) {
      EXPECT_EQ(pixels[i], 0xFF) << i;
    }

  HBRUSH pattern = CreatePatternBrush(bitmap);
  EXPECT_NE(pattern, nullptr);
  DeleteObject(pattern);
  EXPECT_EQ(CreatePatternBrush(nullptr), nullptr);
  EXPECT_EQ(GetLayout(display), 0u);
  EXPECT_EQ(GetLayout(nullptr), DWORD{GDI_ERROR});
  info.header.biBitCount = 4;
  EXPECT_EQ(GetDIBits(display, bitmap, 0, 2, pixels, asInfo, DIB_RGB_COLORS), 0);
  DeleteObject(bitmap);
  DeleteDC(display);
}

}  // namespace
