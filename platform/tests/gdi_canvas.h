// The fixture of the GDI tests that draw on memory bitmaps: memory
// contexts over new DIB sections of any format, and the objects a test
// selects, all deleted at the end.
#pragma once

#include <platform_test.h>
#include <platform/win/gdi_draw.h>

#include <vector>

namespace vorn::testing {

class GdiCanvasTest : public PlatformTest {
 protected:
  void TearDown() override {
    for (HDC dc : dcs_) DeleteDC(dc);
    for (HGDIOBJ object : objects_) DeleteObject(object);
    PlatformTest::TearDown();
  }

  // A memory context holding a new top-down DIB section of w x h at `bits`
  // per pixel (all black, as a new section is); `pixels` gets its bits.
  // Sections of 8 bits or fewer get the colour table black, white, red,
  // green, blue (1 bit: black, white).
  HDC Canvas(int w, int h, WORD bits, BYTE** pixels = nullptr) {
    struct {
      BITMAPINFOHEADER header;
      RGBQUAD colors[256];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = w;
    info.header.biHeight = -h;
    info.header.biPlanes = 1;
    info.header.biBitCount = bits;
    if (bits <= 8) {
      const RGBQUAD table[] = {
          {0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};
      info.header.biClrUsed = bits == 1 ? 2 : 5;
      for (DWORD i = 0; i < info.header.biClrUsed; ++i) info.colors[i] = table[i];
    }
    void* section = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                      &section, nullptr, 0);
    EXPECT_NE(bitmap, nullptr);
    objects_.push_back(bitmap);
    if (pixels != nullptr) *pixels = static_cast<BYTE*>(section);
    HDC dc = CreateCompatibleDC(nullptr);
    dcs_.push_back(dc);
    SelectObject(dc, bitmap);
    return dc;
  }
  // A memory context the test deletes itself or keeps to the end.
  HDC Keep(HDC dc) {
    dcs_.push_back(dc);
    return dc;
  }
  // Selects an object made for the test; it is deleted at the end.
  void Use(HDC dc, HGDIOBJ object) {
    ASSERT_NE(object, nullptr);
    objects_.push_back(object);
    SelectObject(dc, object);
  }
  // Keeps an object made for the test until the end.
  HGDIOBJ Own(HGDIOBJ object) {
    objects_.push_back(object);
    return object;
  }

 private:
  std::vector<HDC> dcs_;
  std::vector<HGDIOBJ> objects_;
};

}  // namespace vorn::testing
