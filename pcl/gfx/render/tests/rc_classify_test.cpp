// Colour classification of image pixels: the near-gray tolerance, RGB and
// palette images, the cached answer of the colour path, and the page's
// colour mark in a real job.
#include "render/rc_classify.h"

#include "job/job_life.h"
#include "job/job_sheet.h"
#include "front/pdev.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The rows pin down a tolerance of 5 at a mean of 190 and of 2 at 200; where it changes in between
// is left open. For {0, 8, 0} the mean is 2.67, so 8 lies above 7.67 and fails.
TEST(IsNearGray, ToleranceFollowsTheMeanBrightness) {
  const struct {
    BYTE r, g, b;
    int expected;
    // clang-format off
  } cases[] = {
      {100, 104, 96, 1},  // mean 100, tolerance 5
      {100, 106, 94, 0},  // 94 below 95
      {200, 203, 197, 0},  // mean 200, tolerance 2
      {200, 202, 198, 1},
      {0, 0, 0, 1},
      {255, 255, 255, 1},
      {255, 250, 255, 0},  // mean 253.3: 250 below 251.3
      {190, 194, 186, 1},  // mean 190, still tolerance 5
      {2, 0, 4, 1},        // mean 2: lower bound below 0
      {0, 8, 0, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    // The casts print the channels as numbers; a BYTE would be written as a character.
    EXPECT_EQ(rc_IsNearGray(c.r, c.g, c.b), c.expected)
        << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }
}

// Test 1 asks for exact gray and answers 2, test 2 asks for near-gray and answers 3; both answer 1
// for colour, and an unknown test gives 4.
TEST(ClassifyRgbImage, ExactAndNearTests) {
  const std::vector<BYTE> gray = {10, 10, 10, 200, 200, 200, 0, 0, 0, 255, 255, 255};
  // The second pixel stays within 5 of its mean of 100, so it fails the exact test and passes the
  // near one.
  const std::vector<BYTE> near = {10, 10, 10, 100, 104, 96, 0, 0, 0, 255, 255, 255};
  const std::vector<BYTE> color = {10, 10, 10, 100, 104, 96, 0, 0, 0, 255, 0, 0};
  const struct {
    const char* name;
    const std::vector<BYTE>* pixels;
    DWORD rows;
    int test;
    int expected;
    // clang-format off
  } cases[] = {
      {"gray exact", &gray, 2, 1, 2},   {"gray near", &gray, 2, 2, 3},   {"near exact", &near, 2, 1, 1},
      {"near near", &near, 2, 2, 3},    {"colour exact", &color, 2, 1, 1}, {"colour near", &color, 2, 2, 1},
      {"no rows", &color, 0, 1, 2},     {"no rows near", &color, 0, 2, 3}, {"other test", &gray, 2, 3, 4},
  };
  // clang-format on
  for (const auto& c : cases) {
    // With no rows even the image holding red counts as gray, since no pixel speaks against it.
    EXPECT_EQ(rc_ClassifyRgbImage(c.pixels->data(), 2, c.rows, c.test), c.expected) << c.name;
  }
  // Two pixels a row: the red pixel of "colour" lies in its second row, so
  // its first row alone is near-gray.
  EXPECT_EQ(rc_ClassifyRgbImage(color.data(), 2, 1, 2), 3);
}

TEST(ClassifyPaletteImage, PaletteAndPixelsByDepth) {
  const BYTE blackWhite[] = {0, 0, 0, 255, 255, 255};
  const BYTE grayRed[] = {0, 0, 0, 255, 255, 255, 255, 0, 0};       // entry 2 red
  const BYTE nearRed[] = {100, 104, 96, 255, 255, 255, 255, 0, 0};  // entry 0 near-gray
  // 1 bit: 8 pixels in one byte, indexes 1 0 1 0 1 0 1 0.
  const BYTE oneBit[] = {0xAA};
  // 4 bits: pixels 0, 1, 0, 2.
  const BYTE fourBitUsesRed[] = {0x01, 0x02};
  // The high half of a byte is the left pixel, so this reads 0, 1, 0, 1 and leaves the red entry 2
  // unused.
  const BYTE fourBitNoRed[] = {0x01, 0x01};
  // 8 bits: an index past a palette whose only colour entry is unused.
  const BYTE redBlack[] = {255, 0, 0, 0, 0, 0};
  // Index 1 is black, so only the 7, beyond the two entries, can make the answer colour.
  const BYTE eightBitOutside[] = {1, 1, 7, 1};
  const BYTE eightBitNear[] = {0, 1, 0, 1};
  const struct {
    const char* name;
    const BYTE* pixels;
    DWORD width;
    const BYTE* palette;
    DWORD entries;
    int bits;
    int test;
    int expected;
  } cases[] = {
      {"black and white palette", oneBit, 8, blackWhite, 2, 1, 1, 2},
      {"red entry unused", fourBitNoRed, 4, grayRed, 3, 4, 1, 2},
      {"red entry used", fourBitUsesRed, 4, grayRed, 3, 4, 1, 1},
      {"red entry used near test", fourBitUsesRed, 4, grayRed, 3, 4, 2, 1},
      {"near-gray entry exact test", eightBitNear, 4, nearRed, 3, 8, 1, 1},
      {"near-gray entry near test", eightBitNear, 4, nearRed, 3, 8, 2, 3},
      {"index past the palette", eightBitOutside, 4, redBlack, 2, 8, 1, 1},
      {"gray palette: indexes not looked at", eightBitOutside, 4, blackWhite, 2, 8, 1, 2},
      // No entry is a colour one: every entry is gray, however few there are.
      {"palette of no entries, exact test", eightBitOutside, 4, redBlack, 0, 8, 1, 2},
      {"palette of no entries, near test", eightBitOutside, 4, redBlack, 0, 8, 2, 3},
      {"two bits untested", oneBit, 4, blackWhite, 2, 2, 1, 4},
      {"other test", oneBit, 8, blackWhite, 2, 1, 5, 4},
  };
  // The expected values show two stages: a palette that is gray throughout settles the answer
  // whatever the indexes are, and with a colour entry present the pixels decide. An unsupported
  // depth or test gives 4 even when the palette is gray.
  for (const auto& c : cases) {
    EXPECT_EQ(rc_ClassifyPaletteImage(c.pixels, c.width, 1, c.palette, c.entries, c.bits, c.test),
              c.expected)
        << c.name;
  }
  EXPECT_EQ(rc_ClassifyPaletteImage(fourBitUsesRed, 4, 0, grayRed, 3, 4, 1), 2) << "no rows";
}

// A cached 2 is returned even for a red pixel, and a cached 1 in mode 1 even for a gray one. In
// mode 0 a cached 1 does not settle it: the gray pixel gives 2. With 4 in the cache, 24-bit pixels
// are tested and the other formats here give -1.
TEST(ClassifyCached, CachedAnswersAndTheExactTest) {
  const BYTE gray[] = {5, 5, 5};
  const BYTE red[] = {255, 0, 0};
  const struct {
    const char* name;
    LONG cache;
    const BYTE* pixels;
    int type, bits, mode;
    int expected;
  } cases[] = {
      {"cached colour in mode 1", 1, gray, 4, 24, 1, 1},
      {"cached colour in mode 0 tests", 1, gray, 4, 24, 0, 2},
      {"cached gray", 2, red, 4, 24, 0, 2},
      {"tests a red pixel", 4, red, 4, 24, 0, 1},
      {"not 24 bits", 4, red, 4, 32, 0, -1},
      {"indexed", 4, red, 11, 8, 0, -1},
  };
  for (const auto& c : cases) {
    const LONG cache = c.cache;
    EXPECT_EQ(rc_ClassifyCached(&cache, c.pixels, 1, 1, c.type, c.bits, c.mode), c.expected)
        << c.name;
    // The call reads the cache and must not store its own result there.
    EXPECT_EQ(cache, c.cache) << c.name;
  }
  EXPECT_EQ(rc_ClassifyCached(nullptr, gray, 1, 1, 4, 24, 0), -1);
}

TEST(PixelHelpers, ExtractPlaneAndSwapRedBlue) {
  BYTE pixels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  BYTE plane[4] = {};
  // The plane is the first byte of each pixel. This has to come before the swap, which changes the
  // buffer in place and would make the plane 3, 6, 9, 12.
  rc_ExtractPlane(plane, pixels, 2, 2);
  EXPECT_EQ(std::vector<BYTE>(plane, plane + 4), (std::vector<BYTE>{1, 4, 7, 10}));
  rc_SwapRedBlue(pixels, 2, 2);
  EXPECT_EQ(std::vector<BYTE>(pixels, pixels + 12),
            (std::vector<BYTE>{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
}

TEST(GrayCache, NewAndFree) {
  LONG* place = nullptr;
  ASSERT_EQ(rc_NewGrayCache(&place), 0);
  ASSERT_NE(place, nullptr);
  // A new cache starts at 0, which is none of the class values 1 to 4.
  EXPECT_EQ(*static_cast<LONG*>(place), 0);
  // Freeing also clears the caller's pointer, as the next check shows.
  EXPECT_EQ(rc_FreeGrayCache(&place), 0);
  EXPECT_EQ(place, nullptr);
  EXPECT_EQ(rc_NewGrayCache(nullptr), -1);
  EXPECT_EQ(rc_FreeGrayCache(nullptr), -1);
}

// rc_ClassifyImageColor against the job engine's page colour class: a
// device context in automatic colour mode with one page open.
TEST(ClassifyImageColor, ColourMarksTheAutomaticPageAndGrayDoesNot) {
  static Pdev pdev{};
  pdev.job.colorMode = JOB_COLOR_AUTO;
  pdev.state.jobFlags = JOB_STARTED | JOB_OUTPUT_BEGUN | JOB_SHEET_OPEN | JOB_PAGE_OPEN;
  const BYTE gray[] = {9, 9, 9, 200, 200, 200};
  const BYTE near[] = {100, 104, 96, 9, 9, 9};
  const BYTE red[] = {9, 9, 9, 255, 0, 0};
  const BYTE palette[] = {0, 0, 0, 255, 0, 0};
  // Eight one-bit pixels, all index 0, so the red entry 1 stays unused.
  const BYTE indexes[] = {0x00};

  // 77 is no class value, so the 2 expected below proves that the call wrote it.
  LONG cache = 77;
  const bool known = job_PageClassKnown(&pdev) == 1;
  ASSERT_FALSE(known) << "automatic mode starts undecided";
  EXPECT_EQ(rc_ClassifyImageColor(&cache, &pdev, gray, 2, 1, nullptr, 0, 4, 24), 0);
  EXPECT_EQ(cache, 2);
  EXPECT_EQ(job_PageClassKnown(&pdev), 0);
  EXPECT_EQ(rc_ClassifyImageColor(&cache, &pdev, indexes, 8, 1, palette, 2, 11, 1), 0)
      << "red entry unused";
  EXPECT_EQ(cache, 2);
  EXPECT_EQ(job_PageClassKnown(&pdev), 0);
  EXPECT_EQ(rc_ClassifyImageColor(&cache, &pdev, gray, 2, 1, nullptr, 0, 4, 16), -1)
      << "16 bits: not tested";
  EXPECT_EQ(cache, 4);
  EXPECT_EQ(rc_ClassifyImageColor(&cache, &pdev, gray, 2, 1, nullptr, 0, 11, 8), -1)
      << "indexed without palette";

  // This setting brings in the near test: the pixel 100, 104, 96 now gives 3, and the page stays
  // undecided.
  pdev.job.nearGray = 1;
  EXPECT_EQ(rc_ClassifyImageColor(&cache, &pdev, near, 2, 1, nullptr, 0, 4, 24), 0);
  EXPECT_EQ(cache, 3);
  EXPECT_EQ(job_PageClassKnown(&pdev), 0);

  // Red has to come after the gray cases, because it settles the page class and later images are
  // then not tested.
  EXPECT_EQ(rc_ClassifyImageColor(&cache, &pdev, red, 2, 1, nullptr, 0, 4, 24), 0);
  EXPECT_EQ(cache, 1);
  EXPECT_EQ(job_PageClassKnown(&pdev), 1) << "the page is now colour";

  cache = 77;
  EXPECT_EQ(rc_ClassifyImageColor(&cache, &pdev, red, 2, 1, nullptr, 0, 4, 24), 0);
  EXPECT_EQ(cache, 4) << "a known page class is not tested again";

  EXPECT_EQ(rc_ClassifyImageColor(nullptr, &pdev, red, 2, 1, nullptr, 0, 4, 24), -1);
  cache = 77;
  EXPECT_EQ(rc_ClassifyImageColor(&cache, nullptr, red, 2, 1, nullptr, 0, 4, 24), -1);
  // Even without a device the cache is written, with 4 for untested.
  EXPECT_EQ(cache, 4);
}

}  // namespace
