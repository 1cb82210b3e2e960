// Images in vector mode. A large image (a scanned page's) is sent in bands
// of rows, each to the device rows its rows cover, so that neither the
// command nor the driver holds it whole: the bands must abut exactly,
// upright, upside down and mirrored. Images of one component (gray,
// indexed) go as palette indexes, two-valued ones as bits; image masks go at
// their own size, the printer scaling them. Every page must look as poppler
// renders it.
#include "vm_fixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>

namespace {

using vmtest::VectorTest;

// An image of 1024 x 1600 RGB pixels (4.9 MB as a DIB): stripes that change
// colour every 50 rows, darker to the right, and a black mark in its
// top-left corner, so that a band out of place, upside down or mirrored
// shows.
constexpr int kWidth = 1024, kHeight = 1600;

std::string Pixels() {
  std::string p;
  p.reserve(static_cast<size_t>(kWidth) * kHeight * 3);
  const unsigned char stripes[][3] = {{230, 40, 40}, {40, 200, 60}, {50, 70, 220}, {240, 220, 40}};
  for (int y = 0; y < kHeight; ++y) {
    const unsigned char* c = stripes[(y / 50) % 4];
    for (int x = 0; x < kWidth; ++x) {
      const bool mark = x < 256 && y < 256;
      for (int k = 0; k < 3; ++k)
        p.push_back(static_cast<char>(mark ? 0 : c[k] * (2048 - x) / 2048));
    }
  }
  return p;
}

struct Band {
  int x, y, sourceHeight, destWidth, destHeight;
};

// The numbers in the parentheses after `key=` in `op` (a type name comes
// between: "Point=sint16_xy(10,20)").
std::vector<int> Numbers(const std::string& op, const std::string& key) {
  std::vector<int> out;
  const size_t at = op.find(key + "=");
  if (at == std::string::npos) return out;
  size_t p = op.find('(', at);
  const size_t end = op.find(')', at);
  while (p != std::string::npos && p < end) {
    out.push_back(std::atoi(op.c_str() + p + 1));
    p = op.find(',', p + 1);
  }
  return out;
}

// Each image of a page's operators: its cursor and its sizes.
std::vector<Band> Bands(const std::vector<std::string>& ops) {
  std::vector<Band> bands;
  std::vector<int> cursor = {0, 0};
  for (const std::string& op : ops) {
    if (op.rfind("SetCursor", 0) == 0) {
      cursor = Numbers(op, "Point");
    } else if (op.rfind("BeginImage", 0) == 0) {
      const std::vector<int> height = Numbers(op, "SourceHeight"),
                             size = Numbers(op, "DestinationSize");
      if (cursor.size() == 2 && height.size() == 1 && size.size() == 2)
        bands.push_back({cursor[0], cursor[1], height[0], size[0], size[1]});
    }
  }
  return bands;
}

TEST_F(VectorTest, ALargeImageGoesInBandsThatAbutExactly) {
  // Upright, upside down, mirrored; each 160 points square on the page.
  const std::vector<std::string> contents = {"q 160 0 0 160 20 20 cm /Im Do Q",
                                             "q 160 0 0 -160 20 180 cm /Im Do Q",
                                             "q -160 0 0 160 180 20 cm /Im Do Q"};
  const std::string pixels = Pixels();
  const std::string image =
      "<< /Type /XObject /Subtype /Image /Width " + std::to_string(kWidth) + " /Height " +
      std::to_string(kHeight) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Length " +
      std::to_string(pixels.size()) + " >>\nstream\n" + pixels + "\nendstream";
  const int number = 3 + 2 * static_cast<int>(contents.size());
  const std::string pdf = Put(
      "bands.pdf",
      vmtest::ContentPdf(contents, 200, 200,
                         "<< /XObject << /Im " + std::to_string(number) + " 0 R >> >>", {image}));
  const JobResult job = Print(pdf, {"--mode", "vector", "--compression", "lossless"});
  ASSERT_EQ(job.error, "");
  EXPECT_THAT(Problems(job.bytes), ::testing::IsEmpty());
  ExpectLooksAsRendered(job, pdf, {1, 2, 3});

  const auto pages = PageOperators(job.bytes);
  ASSERT_EQ(pages.size(), contents.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(contents[i]);
    std::vector<Band> bands = Bands(pages[i]);
    ASSERT_GE(bands.size(), 2u);
    std::sort(bands.begin(), bands.end(), [](const Band& a, const Band& b) { return a.y < b.y; });
    int rows = 0;
    for (size_t k = 0; k < bands.size(); ++k) {
      SCOPED_TRACE(k);
      rows += bands[k].sourceHeight;
      // No band holds more than 2 MB of pixels.
      EXPECT_LE(static_cast<long long>(bands[k].sourceHeight) * kWidth * 3, 2LL << 20);
      EXPECT_EQ(bands[k].x, bands[0].x);
      EXPECT_EQ(bands[k].destWidth, bands[0].destWidth);
      if (k > 0) {
        EXPECT_EQ(bands[k].y, bands[k - 1].y + bands[k - 1].destHeight);
      }
    }
    EXPECT_EQ(rows, kHeight);
    // 160 points at 600 dpi.
    EXPECT_NEAR(bands.back().y + bands.back().destHeight - bands[0].y, 1333, 1);
  }
}

// An 8 x 8 inline image of one component, 153.6 points square (each cell
// whole pixels at both resolutions compared), placed by `matrix`.
std::string InlineImage(const std::string& matrix, const std::string& entries,
                        const std::string& data) {
  return "q " + matrix + " cm BI /W 8 /H 8 " + entries + " ID " + data + "\nEI Q";
}

std::string Data(int count, int (*value)(int)) {
  std::string s;
  for (int i = 0; i < count; ++i) s.push_back(static_cast<char>(value(i)));
  return s;
}

TEST_F(VectorTest, OneComponentImagesGoAsIndexesAndMasksAtTheirOwnSize) {
  const std::string upright = "153.6 0 0 153.6 19.2 19.2", mirrored = "-153.6 0 0 153.6 172.8 19.2",
                    flipped = "153.6 0 0 -153.6 19.2 172.8", turned = "0 153.6 -153.6 0 172.8 19.2";
  // Rows of 8 one-bit pixels: a corner mark, so that a mirror or turn shows.
  const std::string bits = Data(8, [](int y) { return y < 3 ? 0x1F : y % 2 ? 0xAA : 0xFF; });
  struct Case {
    const char* what;
    std::string content;
    const char* depth;  // of the image in the job
  };
  const std::vector<Case> cases = {
      {"gray ramp", InlineImage(upright, "/BPC 8 /CS /G", Data(64, [](int i) { return i * 4; })),
       "e8Bit"},
      {"gray of 4 bits",
       InlineImage(upright, "/BPC 4 /CS /G", Data(32, [](int i) { return i * 8 + 3; })), "e8Bit"},
      {"mirrored bits", InlineImage(mirrored, "/BPC 1 /CS /G", bits), "e1Bit"},
      {"turned bits", InlineImage(turned, "/BPC 1 /CS /G", bits), "e8Bit"},
      {"mirrored mask", "0.8 0 0.4 rg " + InlineImage(mirrored, "/IM true", bits), "e1Bit"},
      {"turned mask", "0 0 0.6 rg " + InlineImage(turned, "/IM true /D [1 0]", bits), "e1Bit"},
      {"indexed, upside down",
       InlineImage(flipped, "/BPC 8 /CS [/I /RGB 3 <FF000000FF000000FFFFFF00>]",
                   Data(64, [](int i) { return (i / 8 + i % 8 / 3) % 4; })),
       "e8Bit"},
  };
  std::vector<std::string> contents;
  std::vector<int> numbers;
  for (const Case& c : cases) {
    contents.push_back(c.content);
    numbers.push_back(static_cast<int>(numbers.size()) + 1);
  }
  const std::string pdf = Put("gray.pdf", vmtest::ContentPdf(contents, 200, 200));
  const JobResult job = Print(pdf, {"--mode", "vector", "--compression", "lossless"});
  ASSERT_EQ(job.error, "");
  EXPECT_THAT(Problems(job.bytes), ::testing::IsEmpty());
  ExpectLooksAsRendered(job, pdf, numbers);
  const auto pages = PageOperators(job.bytes);
  ASSERT_EQ(pages.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    std::vector<std::string> images;
    for (const std::string& op : pages[i])
      if (op.rfind("BeginImage", 0) == 0) images.push_back(op);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_THAT(images[0], ::testing::HasSubstr("ColorMapping=eIndexedPixel"));
    EXPECT_THAT(images[0], ::testing::HasSubstr(std::string("ColorDepth=") + cases[i].depth));
    // Each image at its own size (8 x 8 pixels), not the device's.
    EXPECT_THAT(images[0], ::testing::HasSubstr("SourceWidth=uint16(8)"));
  }
}

}  // namespace
