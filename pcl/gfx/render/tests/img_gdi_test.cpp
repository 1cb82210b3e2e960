// Bitmaps drawn by an application through the platform's GDI into the real
// pxlgfx on an installed M640xe: each scene's job read back, checked as
// pxldump checks it, and its images decoded and compared with the source
// pixels: exactly when image compression is lossless or none, within a
// bound on the signal-to-noise ratio for JPEG.
#include "ddmid.h"
#include "gdi_device.h"
#include "img_readback.h"
#include "pxl_render.h"

#include <platform/control/gdi.h>
#include <platform/win/gdi_draw.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using imgtest::Image;

// A DIB of any depth with its colour table and the colour every pixel
// stands for.
struct Dib {
  int bits = 24;
  LONG width = 0, height = 0;  // height < 0: top-down
  std::vector<BYTE> header;    // BITMAPINFOHEADER and colour table
  std::vector<BYTE> pixels;
  std::vector<std::uint32_t> colors;  // 0xRRGGBB, top row first

  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(header.data()); }
  LONG Rows() const { return height < 0 ? -height : height; }
  std::uint32_t Color(LONG x, LONG y) const { return colors[static_cast<size_t>(y) * width + x]; }
};

std::uint32_t Expand5(ULONG v) { return (v << 3) | (v >> 2); }

Dib MakeDib(int bits, LONG width, LONG height) {
  Dib d;
  d.bits = bits;
  d.width = width;
  d.height = height;
  const DWORD entries = bits <= 8 ? 1u << bits : 0;
  d.header.resize(sizeof(BITMAPINFOHEADER) + entries * 4);
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits);
  h.biCompression = BI_RGB;
  std::memcpy(d.header.data(), &h, sizeof h);
  std::vector<std::uint32_t> table;
  for (DWORD i = 0; i < entries; ++i) {
    const std::uint32_t c =
        i == 0   ? 0x000000
        : i == 1 ? 0xFFFFFF
                 : ((i * 37) & 0xFF) << 16 | ((i * 91) & 0xFF) << 8 | ((i * 53) & 0xFF);
    table.push_back(c);
    const BYTE quad[4] = {static_cast<BYTE>(c), static_cast<BYTE>(c >> 8),
                          static_cast<BYTE>(c >> 16), 0};
    std::memcpy(d.header.data() + sizeof h + 4 * i, quad, 4);
  }
  const LONG rows = d.Rows();
  const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  d.pixels.assign(stride * rows, 0);
  d.colors.resize(static_cast<size_t>(width) * rows);
  for (LONG y = 0; y < rows; ++y) {
    // Row y from the top is stored at y (top-down) or rows - 1 - y.
    BYTE* row = d.pixels.data() + stride * static_cast<size_t>(height < 0 ? y : rows - 1 - y);
    for (LONG x = 0; x < width; ++x) {
      std::uint32_t color = 0;
      if (bits <= 8) {
        const ULONG v = static_cast<ULONG>((x * 3 + y * 5 + (x / 4) * (y / 3)) % entries);
        color = table[v];
        if (bits == 1) row[x / 8] |= static_cast<BYTE>(v << (7 - x % 8));
        if (bits == 4) row[x / 2] |= static_cast<BYTE>(x % 2 ? v : v << 4);
        if (bits == 8) row[x] = static_cast<BYTE>(v);
      } else if (bits == 16) {
        const ULONG v = static_cast<ULONG>((x * 97 + y * 1031) & 0x7FFF);
        color = Expand5((v >> 10) & 0x1F) << 16 | Expand5((v >> 5) & 0x1F) << 8 | Expand5(v & 0x1F);
        row[2 * x] = static_cast<BYTE>(v);
        row[2 * x + 1] = static_cast<BYTE>(v >> 8);
      } else {
        color = static_cast<std::uint32_t>(((x * 7) & 0xFF) << 16 | ((y * 11) & 0xFF) << 8 |
                                           ((x + y) & 0xFF));
        BYTE* p = row + static_cast<size_t>(x) * (bits / 8);
        p[0] = static_cast<BYTE>(color);
        p[1] = static_cast<BYTE>(color >> 8);
        p[2] = static_cast<BYTE>(color >> 16);
        if (bits == 32) p[3] = 0x5A;  // not colour
      }
      d.colors[static_cast<size_t>(y) * width + x] = color;
    }
  }
  return d;
}

class ImgGdiTest : public gditest::DeviceTest {
 protected:
  // Image compression `compression` (0 none, 1 lossless, 2 JPEG) and the
  // other driver settings given, at 600 dpi.
  static gditest::DeviceSettings Settings(
      LONGLONG compression, std::initializer_list<std::pair<WORD, LONGLONG>> more = {}) {
    gditest::DeviceSettings s;
    s.settings.emplace_back(330, compression);
    s.settings.insert(s.settings.end(), more.begin(), more.end());
    return s;
  }

  struct Printed {
    std::vector<std::uint8_t> bytes;
    pxl::Job read;
    std::vector<Image> images;
    int Count(const char* op) const {
      int n = 0;
      for (const pxl::Token& t : read.tokens) {
        n += t.kind == pxl::TokenKind::Operator && t.op == *pxl::OperatorTag(op);
      }
      return n;
    }
  };

  // Runs one page drawn by `draw` and reads the job back with its images;
  // the driver leaves no engine surface behind.
  template <typename Draw>
  Printed Print(const gditest::DeviceSettings& settings, Draw draw) {
    const size_t surfacesBefore = ctl::GdiLiveObjects().surfaces;
    Printed job;
    HDC hdc = Start(settings);
    if (!hdc) return job;
    draw(hdc);
    EndJob();
    EXPECT_EQ(ctl::GdiLiveObjects().surfaces, surfacesBefore);
    job.bytes = JobBytes();
    job.read = DeviceTest::Job();
    job.images = imgtest::ReadImages(job.read, job.bytes);
    for (const Image& image : job.images) EXPECT_EQ(image.error, "");
    return job;
  }
};

// What an image of the DIB's area (left, top in rows from the top) shows,
// mirrored when asked.
std::vector<std::uint8_t> Expected(const Dib& dib, LONG left, LONG top, LONG width, LONG height,
                                   bool mirror) {
  std::vector<std::uint8_t> out;
  for (LONG r = 0; r < height; ++r) {
    for (LONG c = 0; c < width; ++c) {
      const std::uint32_t color = dib.Color(left + (mirror ? width - 1 - c : c), top + r);
      out.push_back(static_cast<std::uint8_t>(color >> 16));
      out.push_back(static_cast<std::uint8_t>(color >> 8));
      out.push_back(static_cast<std::uint8_t>(color));
    }
  }
  return out;
}

struct GdiScene {
  const char* name;
  int bits;
  LONG width, height;   // of the DIB; height < 0 top-down
  LONG srcX, srcWidth;  // the columns drawn (all rows)
  bool mirror;          // negative target width
  DWORD rop;
  LONGLONG compression;
};

const GdiScene kGdiScenes[] = {
    {"bands_24_bottom_up", 24, 301, 40, 0, 301, false, SRCCOPY, 1},
    {"bands_24_top_down", 24, 301, -40, 0, 301, false, SRCCOPY, 1},
    {"bands_24_uncompressed", 24, 128, 16, 0, 128, false, SRCCOPY, 0},
    {"dib_1_odd_offset", 1, 37, 9, 3, 29, false, SRCCOPY, 1},
    {"dib_4_top_down_mirrored", 4, 15, -7, 0, 15, true, SRCCOPY, 1},
    {"dib_8_odd", 8, 33, 12, 5, 27, false, SRCCOPY, 1},
    {"dib_16", 16, 23, 11, 1, 21, false, SRCCOPY, 1},
    {"dib_32_mirrored", 32, 27, -8, 0, 27, true, SRCCOPY, 1},
    {"dib_24_and", 24, 41, 13, 2, 39, false, SRCAND, 1},
};

class GdiSceneTest : public ImgGdiTest, public ::testing::WithParamInterface<GdiScene> {};

TEST_P(GdiSceneTest, ReachesThePageExactly) {
  const GdiScene& s = GetParam();
  const Dib dib = MakeDib(s.bits, s.width, s.height);
  const LONG x = 200, y = 300, rows = dib.Rows();
  const Printed job = Print(Settings(s.compression), [&](HDC hdc) {
    const int width = s.mirror ? -s.srcWidth : s.srcWidth;
    const int left = s.mirror ? x + s.srcWidth : x;
    EXPECT_EQ(StretchDIBits(hdc, left, y, width, rows, s.srcX, 0, s.srcWidth, rows,
                            dib.pixels.data(), dib.Info(), DIB_RGB_COLORS, s.rop),
              rows);
  });
  ASSERT_EQ(job.images.size(), 1u);
  const Image& image = job.images[0];
  EXPECT_EQ(image.rop, static_cast<int>(s.rop >> 16));
  EXPECT_EQ(image.x, x);
  EXPECT_EQ(image.y, y);
  EXPECT_EQ(image.destWidth, static_cast<unsigned>(s.srcWidth));
  EXPECT_EQ(image.destHeight, static_cast<unsigned>(rows));
  EXPECT_TRUE(image.rgb == Expected(dib, s.srcX, 0, s.srcWidth, rows, s.mirror));
  if (s.compression == 0) {
    for (int mode : image.compressModes) EXPECT_EQ(mode, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Dibs, GdiSceneTest, ::testing::ValuesIn(kGdiScenes),
                         [](const ::testing::TestParamInfo<GdiScene>& test) {
                           return std::string(test.param.name);
                         });

TEST_F(ImgGdiTest, BandsOfAPageFollowEachOtherExactly) {
  // A page sent as bands of 24-bit rows, as a raster printing program
  // sends it: each band lands below the one before.
  const Dib band = MakeDib(24, 500, -64);
  const Printed job = Print(Settings(1), [&](HDC hdc) {
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(StretchDIBits(hdc, 0, 64 * i, 500, 64, 0, 0, 500, 64, band.pixels.data(),
                              band.Info(), DIB_RGB_COLORS, SRCCOPY),
                64);
    }
  });
  ASSERT_EQ(job.images.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(job.images[i].y, 64 * i);
    EXPECT_TRUE(job.images[i].rgb == Expected(band, 0, 0, 500, 64, false));
  }
}

TEST_F(ImgGdiTest, FillsAndTheBrushRop) {
  const Dib mono = MakeDib(1, 16, 4);
  const Printed job = Print(Settings(1), [&](HDC hdc) {
    EXPECT_TRUE(PatBlt(hdc, 10, 10, 50, 50, BLACKNESS));
    EXPECT_TRUE(PatBlt(hdc, 70, 10, 50, 50, WHITENESS));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(hdc, red);
    EXPECT_TRUE(PatBlt(hdc, 130, 10, 50, 50, PATCOPY));
    EXPECT_TRUE(PatBlt(hdc, 130, 10, 50, 50, 0x00AA0029));  // leaves the page as it is
    // Black and white source with the brush: a 1-bit mask image.
    EXPECT_EQ(StretchDIBits(hdc, 200, 10, 16, 4, 0, 0, 16, 4, mono.pixels.data(), mono.Info(),
                            DIB_RGB_COLORS, 0x00B8074A),
              4);
    SelectObject(hdc, old);
    DeleteObject(red);
  });
  EXPECT_EQ(job.Count("Rectangle"), 3);
  ASSERT_EQ(job.images.size(), 1u);
  EXPECT_EQ(job.images[0].rop, 0xB8);
  EXPECT_EQ(job.images[0].depth, 1);
  EXPECT_TRUE(job.images[0].rgb == Expected(mono, 0, 0, 16, 4, false));
}

TEST_F(ImgGdiTest, RectangularAndComplexClips) {
  const Dib dib = MakeDib(24, 60, 40);
  const Printed job = Print(Settings(1), [&](HDC hdc) {
    EXPECT_NE(IntersectClipRect(hdc, 110, 110, 140, 130), ERROR);
    EXPECT_EQ(StretchDIBits(hdc, 100, 100, 60, 40, 0, 0, 60, 40, dib.pixels.data(), dib.Info(),
                            DIB_RGB_COLORS, SRCCOPY),
              40);
    HRGN a = CreateRectRgn(300, 300, 330, 320);
    HRGN b = CreateRectRgn(340, 310, 360, 340);
    CombineRgn(a, a, b, RGN_OR);
    EXPECT_NE(SelectClipRgn(hdc, a), ERROR);
    EXPECT_EQ(StretchDIBits(hdc, 300, 300, 60, 40, 0, 0, 60, 40, dib.pixels.data(), dib.Info(),
                            DIB_RGB_COLORS, SRCCOPY),
              40);
    SelectClipRgn(hdc, nullptr);
    DeleteObject(a);
    DeleteObject(b);
  });
  EXPECT_EQ(job.Count("SetClipRectangle"), 1);
  EXPECT_GE(job.Count("SetClipReplace"), 1);
  ASSERT_EQ(job.images.size(), 2u);
  for (const Image& image : job.images)
    EXPECT_TRUE(image.rgb == Expected(dib, 0, 0, 60, 40, false));
}

// A photo-like 24-bit picture: smooth gradients with a little texture.
Dib MakePhoto(LONG width, LONG height) {
  Dib d = MakeDib(24, width, height);
  const LONG rows = d.Rows();
  const size_t stride = ((static_cast<size_t>(width) * 24 + 31) / 32) * 4;
  for (LONG y = 0; y < rows; ++y) {
    BYTE* row = d.pixels.data() + stride * static_cast<size_t>(height < 0 ? y : rows - 1 - y);
    for (LONG x = 0; x < width; ++x) {
      const int texture = ((x * 13 + y * 7) % 9) - 4;
      auto level = [&](int v) {
        return static_cast<std::uint32_t>(std::clamp(v + texture, 0, 255));
      };
      const std::uint32_t color =
          level(x * 255 / width) << 16 | level(y * 255 / rows) << 8 | level(128 + (x - y) / 4);
      row[3 * x] = static_cast<BYTE>(color);
      row[3 * x + 1] = static_cast<BYTE>(color >> 8);
      row[3 * x + 2] = static_cast<BYTE>(color >> 16);
      d.colors[static_cast<size_t>(y) * width + x] = color;
    }
  }
  return d;
}

TEST_F(ImgGdiTest, JpegPhotoComesBackCloseToItsSource) {
  // JPEG is only taken for a plain copy of the source; any other ROP sends
  // the same picture as exact raster data.
  struct Row {
    const char* name;
    DWORD rop;
    bool jpeg;
  };
  const Dib photo = MakePhoto(240, -96);
  for (const Row& row : {Row{"copy", SRCCOPY, true}, Row{"and", SRCAND, false}}) {
    SCOPED_TRACE(row.name);
    const Printed job = Print(Settings(2), [&](HDC hdc) {
      EXPECT_EQ(StretchDIBits(hdc, 150, 250, 240, 96, 0, 0, 240, 96, photo.pixels.data(),
                              photo.Info(), DIB_RGB_COLORS, row.rop),
                96);
    });
    ASSERT_EQ(job.images.size(), 1u);
    const Image& image = job.images[0];
    EXPECT_EQ(image.x, 150);
    EXPECT_EQ(image.y, 250);
    EXPECT_EQ(image.width, 240u);
    EXPECT_EQ(image.height, 96u);
    const std::vector<std::uint8_t> expected = Expected(photo, 0, 0, 240, 96, false);
    ASSERT_FALSE(image.compressModes.empty());
    if (row.jpeg) {
      for (int mode : image.compressModes) EXPECT_EQ(mode, 2);
      const double psnr = imgtest::Psnr(image.rgb, expected);
      EXPECT_GT(psnr, 32.0);
      EXPECT_LT(psnr, 99.0);  // it did go through the lossy coder
    } else {
      for (int mode : image.compressModes) EXPECT_NE(mode, 2);
      EXPECT_TRUE(image.rgb == expected);
    }
  }
}

// A black-and-white job with JPEG compression and an 8-bit palette image
// whose palette runs from white to black: a single row of noise (1024
// bytes) does not get smaller as JPEG, so the band goes out as indexed data
// after all, and the page shows each pixel's own gray, not the gray of the
// palette entry its gray names.
TEST_F(ImgGdiTest, AGrayPaletteImageJpegCannotShrinkPrintsItsOwnGrays) {
  constexpr LONG kWidth = 1024;
  Dib dib = MakeDib(8, kWidth, -1);
  for (DWORD i = 0; i < 256; ++i) {
    const BYTE v = static_cast<BYTE>(255 - i);
    const BYTE quad[4] = {v, v, v, 0};
    std::memcpy(dib.header.data() + sizeof(BITMAPINFOHEADER) + 4 * i, quad, 4);
  }
  std::uint32_t seed = 12345;
  for (BYTE& index : dib.pixels) {
    seed = seed * 1103515245 + 12345;
    index = static_cast<BYTE>(seed >> 16);
  }
  POINT origin{};  // of the printable area on the page
  const Printed job = Print(Settings(2, {{DDMID_COLOR_MODE, 1}}), [&](HDC hdc) {
    origin = {GetDeviceCaps(hdc, PHYSICALOFFSETX), GetDeviceCaps(hdc, PHYSICALOFFSETY)};
    EXPECT_EQ(StretchDIBits(hdc, 150, 250, kWidth, 1, 0, 0, kWidth, 1, dib.pixels.data(),
                            dib.Info(), DIB_RGB_COLORS, SRCCOPY),
              1);
  });
  ASSERT_EQ(job.images.size(), 1u);
  for (int mode : job.images[0].compressModes) EXPECT_NE(mode, 2) << "JPEG was not smaller";
  const pxl::Rendering page = pxl::RenderJob(job.bytes);
  ASSERT_TRUE(page.problems.empty()) << page.problems[0].message;
  ASSERT_EQ(page.pages.size(), 1u);
  int wrong = 0;
  for (LONG x = 0; x < kWidth; ++x) {
    const std::uint32_t gray = 255u - dib.pixels[static_cast<size_t>(x)];
    wrong += page.pages[0].At(origin.x + 150 + x, origin.y + 250) != 0x010101u * gray;
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(ImgGdiTest, LargeImageLeavesInBlocksOf350000Bytes) {
  // 1000 rows of 333 pixels: 999 bytes padded to 1000, so 350 rows a block.
  const Dib dib = MakeDib(24, 333, -1000);
  const Printed job = Print(Settings(0), [&](HDC hdc) {
    EXPECT_EQ(StretchDIBits(hdc, 0, 0, 333, 1000, 0, 0, 333, 1000, dib.pixels.data(), dib.Info(),
                            DIB_RGB_COLORS, SRCCOPY),
              1000);
  });
  ASSERT_EQ(job.images.size(), 1u);
  EXPECT_EQ(job.images[0].blockRows, (std::vector<unsigned>{350, 350, 300}));
  EXPECT_TRUE(job.images[0].rgb == Expected(dib, 0, 0, 333, 1000, false));
}

TEST_F(ImgGdiTest, WidePhotoPlacedSmallIsReduced) {
  // 4000 source pixels placed 1000 device pixels wide (600 dpi) with image
  // reduction to 300 dpi: 500 pixels leave, each the average of 8.
  const Dib dib = MakeDib(24, 4000, -8);
  const Printed job = Print(
      Settings(1, {{DDMID_IMAGE_REDUCTION, 1}, {DDMID_IMAGE_REDUCTION_TARGET, 300}}), [&](HDC hdc) {
        EXPECT_EQ(StretchDIBits(hdc, 100, 100, 1000, 2, 0, 0, 4000, 8, dib.pixels.data(),
                                dib.Info(), DIB_RGB_COLORS, SRCCOPY),
                  8);
      });
  ASSERT_EQ(job.images.size(), 1u);
  const Image& image = job.images[0];
  EXPECT_EQ(image.width, 500u);
  EXPECT_EQ(image.destWidth, 1000u);
  EXPECT_EQ(image.x, 100);
}

TEST_F(ImgGdiTest, GrayOutputSendsEveryBitmapAsGray) {
  // In gray output every pixel (or palette entry) becomes
  // (77 R + 151 G + 28 B) / 256 and the image goes out in the gray space.
  for (int bits : {8, 24}) {
    SCOPED_TRACE(bits);
    const Dib dib = MakeDib(bits, 31, -9);
    const Printed job = Print(Settings(1, {{DDMID_COLOR_MODE, 1}}), [&](HDC hdc) {
      EXPECT_EQ(StretchDIBits(hdc, 40, 50, 31, 9, 0, 0, 31, 9, dib.pixels.data(), dib.Info(),
                              DIB_RGB_COLORS, SRCCOPY),
                9);
    });
    ASSERT_EQ(job.images.size(), 1u);
    const Image& image = job.images[0];
    EXPECT_EQ(image.colorSpace, 1);
    std::vector<std::uint8_t> expected;
    for (LONG y = 0; y < 9; ++y) {
      for (LONG x = 0; x < 31; ++x) {
        const std::uint32_t c = dib.Color(x, y);
        const auto gray = static_cast<std::uint8_t>(
            (77 * (c >> 16 & 0xFF) + 151 * (c >> 8 & 0xFF) + 28 * (c & 0xFF)) >> 8);
        expected.insert(expected.end(), {gray, gray, gray});
      }
    }
    EXPECT_TRUE(image.rgb == expected);
  }
}

TEST_F(ImgGdiTest, BitBltFromAMemoryBitmapReachesThePageExactly) {
  // A program that draws into a bitmap of its own and copies it out.
  // A first memory context makes the platform's stock bitmap, which stays.
  ASSERT_TRUE(DeleteDC(CreateCompatibleDC(nullptr)));
  for (int bits : {1, 8, 24}) {
    SCOPED_TRACE(bits);
    const Dib dib = MakeDib(bits, 45, -14);
    const Printed job = Print(Settings(1), [&](HDC hdc) {
      HDC memory = CreateCompatibleDC(hdc);
      ASSERT_NE(memory, nullptr);
      void* bitsOut = nullptr;
      HBITMAP bitmap = CreateDIBSection(memory, dib.Info(), DIB_RGB_COLORS, &bitsOut, nullptr, 0);
      ASSERT_NE(bitmap, nullptr);
      std::memcpy(bitsOut, dib.pixels.data(), dib.pixels.size());
      HGDIOBJ old = SelectObject(memory, bitmap);
      EXPECT_TRUE(BitBlt(hdc, 70, 90, 40, 14, memory, 5, 0, SRCCOPY));
      SelectObject(memory, old);
      EXPECT_TRUE(DeleteObject(bitmap));
      EXPECT_TRUE(DeleteDC(memory));
    });
    ASSERT_EQ(job.images.size(), 1u);
    const Image& image = job.images[0];
    EXPECT_EQ(image.x, 70);
    EXPECT_EQ(image.y, 90);
    EXPECT_EQ(image.rop, 0xCC);
    EXPECT_TRUE(image.rgb == Expected(dib, 5, 0, 40, 14, false));
  }
}

TEST_F(ImgGdiTest, AutomaticColourModeMarksAPageByItsBitmaps) {
  // In automatic colour mode the page waits until its colour class is
  // known: a black-and-white bitmap leaves it a gray page, a coloured one
  // makes it a colour page.
  struct Row {
    const char* name;
    int bits;
    const char* mark;
    const char* notMark;
  };
  for (const Row& row :
       {Row{"black and white", 1, "QVPC=01", "QVPC=03"}, Row{"colour", 24, "QVPC=03", "QVPC=01"}}) {
    SCOPED_TRACE(row.name);
    const Dib dib = MakeDib(row.bits, 33, -10);
    const Printed job = Print(Settings(1, {{DDMID_COLOR_MODE, 0}}), [&](HDC hdc) {
      EXPECT_EQ(StretchDIBits(hdc, 10, 10, 33, 10, 0, 0, 33, 10, dib.pixels.data(), dib.Info(),
                              DIB_RGB_COLORS, SRCCOPY),
                10);
    });
    const std::string bytes(job.bytes.begin(), job.bytes.end());
    EXPECT_NE(bytes.find(row.mark), std::string::npos);
    EXPECT_EQ(bytes.find(row.notMark), std::string::npos);
    ASSERT_EQ(job.images.size(), 1u);
    EXPECT_TRUE(job.images[0].rgb == Expected(dib, 0, 0, 33, 10, false));
  }
}

}  // namespace
