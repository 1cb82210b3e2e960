// Bitmaps drawn through the blit bodies on engine objects into a real job:
// every job read back, checked by the stream checker, and its images
// decoded and compared with the source pixels.
#include "img_fixture.h"

#include "job/job_life.h"
#include "front/pdev.h"

#include <platform/control/spool.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using imgtest::Expected;
using imgtest::FakeEngineRun;
using imgtest::FakeFlushMode;
using imgtest::Finished;
using imgtest::Image;
using imgtest::ImgTest;
using imgtest::Source;
using imgtest::UseRealEngine;

// Joins the findings of the stream checker, the stream reader and the image decoder. The failures
// are not fatal, so a caller that indexes images has to assert their number itself.
void ExpectWellFormed(const Finished& done) {
  for (const pxl::Problem& p : done.run.problems) ADD_FAILURE() << p.offset << ": " << p.message;
  EXPECT_TRUE(done.run.read.problems.empty());
  for (const Image& image : done.images) EXPECT_EQ(image.error, "");
}

// A token is either the bare operator name or the name, a space and its attributes. Matching the
// space as well keeps a longer name with the same beginning out, and matching only at the start
// keeps SetClipRectangle out of the count for Rectangle.
int CountOps(const Finished& done, const std::string& name) {
  int n = 0;
  for (const std::string& s : done.run.Tokens()) n += s == name || s.rfind(name + " ", 0) == 0;
  return n;
}

// CopyBits and BitBlt get only a source point, so the mirrored and flipped scenes go through
// StretchBlt, which takes a source rectangle.
enum class Call { CopyBits, BitBlt, StretchBlt };

// One unscaled blit: the area is the size of both the source part and the target, and it lies
// inside the bitmap in every scene.
struct BlitScene {
  // Also becomes the name of the test instance, so it must be unique and made of letters, digits
  // and underscores.
  const char* name;
  int bits;
  bool topDown;
  LONG width, height;  // of the bitmap
  POINTL from;         // source point
  SIZEL area;          // source area
  bool mirror, flip;   // target rect corners swapped
  Call call;
  const char* settings;  // scenario lines before the document starts
};

// clang-format off
const BlitScene kBlitScenes[] = {
    {"1bit_topdown_odd_offset", 1, true, 37, 9, {3, 1}, {29, 7}, false, false, Call::CopyBits, ""},
    {"1bit_bottomup_mirrored", 1, false, 21, 6, {5, 0}, {13, 6}, true, false, Call::StretchBlt, ""},
    {"4bit_bottomup_odd", 4, false, 15, 7, {1, 2}, {11, 5}, false, false, Call::BitBlt, ""},
    {"4bit_topdown_mirrored_flipped", 4, true, 17, 8, {0, 0}, {17, 8}, true, true, Call::StretchBlt, ""},
    {"8bit_topdown", 8, true, 33, 12, {2, 3}, {31, 9}, false, false, Call::CopyBits, ""},
    {"8bit_bottomup_flipped", 8, false, 19, 10, {0, 1}, {19, 9}, false, true, Call::StretchBlt, ""},
    {"16bit_bottomup", 16, false, 23, 11, {1, 1}, {21, 9}, false, false, Call::CopyBits, ""},
    {"16bit_topdown_mirrored", 16, true, 9, 9, {0, 0}, {9, 9}, true, false, Call::StretchBlt, ""},
    {"24bit_bottomup", 24, false, 41, 13, {0, 0}, {41, 13}, false, false, Call::CopyBits, ""},
    {"24bit_topdown_odd_offset", 24, true, 45, 16, {7, 3}, {31, 11}, false, false, Call::BitBlt, ""},
    {"24bit_mirrored_flipped", 24, false, 25, 14, {2, 2}, {21, 10}, true, true, Call::StretchBlt, ""},
    {"32bit_topdown", 32, true, 27, 8, {1, 0}, {26, 8}, false, false, Call::CopyBits, ""},
    {"32bit_bottomup_mirrored", 32, false, 12, 12, {0, 0}, {12, 12}, true, false, Call::StretchBlt, ""},
    {"24bit_uncompressed", 24, false, 40, 20, {0, 0}, {40, 20}, false, false, Call::CopyBits, "Setting 330 0\n"},
    {"8bit_uncompressed", 8, true, 30, 20, {0, 0}, {30, 20}, false, false, Call::CopyBits, "Setting 330 0\n"},
};
// clang-format on

class SceneTest : public ImgTest, public ::testing::WithParamInterface<BlitScene> {};

TEST_P(SceneTest, ReachesThePageExactly) {
  const BlitScene& s = GetParam();
  Begin(s.settings);
  Source* src = MakeSource(s.width, s.height, s.bits, s.topDown);
  const LONG x = 300, y = 400;
  RECTL target{x, y, x + s.area.cx, y + s.area.cy};
  // A mirrored blit is told by target corners in reverse order; the source rectangle below stays
  // well ordered.
  if (s.mirror) std::swap(target.left, target.right);
  if (s.flip) std::swap(target.top, target.bottom);
  POINTL from = s.from;
  RECTL sourceRect{from.x, from.y, from.x + s.area.cx, from.y + s.area.cy};
  BOOL ok = FALSE;
  switch (s.call) {
    case Call::CopyBits:
      ok = img_CopyBits(Device(), src->so, nullptr, src->Xlate(), &target, &from);
      break;
    case Call::BitBlt:
      // The two bytes of a ROP4 are the foreground and the background ROP. 0xCC in both is a plain
      // source copy with or without a mask.
      ok = img_BitBlt(Device(), src->so, nullptr, nullptr, src->Xlate(), &target, &from, nullptr,
                      nullptr, nullptr, 0xCCCC);
      break;
    case Call::StretchBlt:
      ok = img_StretchBlt(Device(), src->so, nullptr, nullptr, src->Xlate(), nullptr, nullptr,
                          &target, &sourceRect, nullptr, COLORONCOLOR);
      break;
  }
  EXPECT_TRUE(ok);
  const Finished done = Finish();
  ExpectWellFormed(done);
  // Fatal, because images[0] is read next.
  ASSERT_EQ(done.images.size(), 1u);
  const Image& image = done.images[0];
  // The image starts at the upper left corner even when the target's corners were swapped;
  // mirroring shows only in the pixels.
  EXPECT_EQ(image.x, x);
  EXPECT_EQ(image.y, y);
  EXPECT_EQ(image.rop, 0xCC);
  EXPECT_EQ(image.width, static_cast<unsigned>(s.area.cx));
  EXPECT_EQ(image.height, static_cast<unsigned>(s.area.cy));
  EXPECT_EQ(image.destWidth, static_cast<unsigned>(s.area.cx));
  EXPECT_EQ(image.destHeight, static_cast<unsigned>(s.area.cy));
  // Bitmaps of up to 8 bits keep their palette on the way to the printer, deeper ones go out as
  // direct colour.
  EXPECT_EQ(image.indexed, s.bits <= 8);
  // Compared inside EXPECT_TRUE so that a mismatch does not print every pixel value.
  EXPECT_TRUE(image.rgb ==
              Expected(*src, s.from.x, s.from.y, s.area.cx, s.area.cy, s.mirror, s.flip));
  // The only scenes with settings are the two uncompressed ones, and there every block must have
  // mode 0.
  if (!std::string(s.settings).empty()) {
    for (int mode : image.compressModes) EXPECT_EQ(mode, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Bitmaps, SceneTest, ::testing::ValuesIn(kBlitScenes),
                         [](const ::testing::TestParamInfo<BlitScene>& test) {
                           return std::string(test.param.name);
                         });

TEST_F(ImgTest, ScaledImageKeepsItsSourceSizeAndGetsTheTargetSize) {
  Begin();
  Source* src = MakeSource(20, 10, 24, false);
  // The target is 80 x 40, four times the source each way. The stream keeps the 20 x 10 pixels and
  // leaves the scaling to the printer.
  RECTL target{100, 100, 180, 140};
  RECTL sourceRect{0, 0, 20, 10};
  EXPECT_TRUE(img_StretchBlt(Device(), src->so, nullptr, nullptr, nullptr, nullptr, nullptr,
                             &target, &sourceRect, nullptr, COLORONCOLOR));
  const Finished done = Finish();
  ExpectWellFormed(done);
  ASSERT_EQ(done.images.size(), 1u);
  EXPECT_EQ(done.images[0].width, 20u);
  EXPECT_EQ(done.images[0].destWidth, 80u);
  EXPECT_EQ(done.images[0].destHeight, 40u);
  EXPECT_TRUE(done.images[0].rgb == Expected(*src, 0, 0, 20, 10));
}

TEST_F(ImgTest, LargeImageGoesOutInBlocksOf350000Bytes) {
  Begin();
  // 1000 rows of 1000 bytes (333 pixels of 3 bytes plus one), padded to
  // 1000: blocks of 350 rows.
  Source* src = MakeSource(333, 1000, 24, true);
  RECTL target{0, 0, 333, 1000};
  POINTL from{0, 0};
  EXPECT_TRUE(img_CopyBits(Device(), src->so, nullptr, nullptr, &target, &from));
  const Finished done = Finish();
  ExpectWellFormed(done);
  ASSERT_EQ(done.images.size(), 1u);
  // 350 rows of 1000 bytes are exactly 350,000, so a block may reach the limit but not pass it.
  // The last block takes the 300 rows left over.
  EXPECT_EQ(done.images[0].blockRows, (std::vector<unsigned>{350, 350, 300}));
  EXPECT_TRUE(done.images[0].rgb == Expected(*src, 0, 0, 333, 1000));
}

TEST_F(ImgTest, CompressionThatDoesNotPayOffSendsTheImageRaw) {
  Begin();
  // Every row differs from the one before in every byte: delta rows are
  // larger than the rows.
  Source* src = MakeSource(64, 40, 24, true);
  for (LONG y = 0; y < 40; ++y) {
    // pvScan0 is the top row and lDelta the signed step to the next one down, so this works for
    // bottom-up bitmaps too, where the step is negative.
    BYTE* row = static_cast<BYTE*>(src->so->pvScan0) + src->so->lDelta * y;
    for (LONG i = 0; i < 64 * 3; ++i)
      row[i] = static_cast<BYTE>((i * 29 + y * 113) ^ (y & 1 ? 0xFF : 0));
    for (LONG x = 0; x < 64; ++x) {
      // The bitmap was overwritten after MakeSource filled it, so the list of colours has to be
      // changed along with it. The first byte of a pixel goes into the low 8 bits.
      src->colors[static_cast<size_t>(y) * 64 + x] =
          row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
    }
  }
  RECTL target{10, 10, 74, 50};
  POINTL from{0, 0};
  EXPECT_TRUE(img_CopyBits(Device(), src->so, nullptr, nullptr, &target, &from));
  const Finished done = Finish();
  ExpectWellFormed(done);
  ASSERT_EQ(done.images.size(), 1u);
  // One entry means the image went out as a single block, here with mode 0, uncompressed.
  EXPECT_EQ(done.images[0].compressModes, (std::vector<int>{0}));
  EXPECT_TRUE(done.images[0].rgb == Expected(*src, 0, 0, 64, 40));
}

TEST_F(ImgTest, SmoothImageIsSentAsDeltaRows) {
  Begin();
  // Rows that repeat the one before but for a few pixels.
  Source* src = MakeSource(200, 50, 24, false);
  for (LONG y = 0; y < 50; ++y) {
    BYTE* row = static_cast<BYTE*>(src->so->pvScan0) + src->so->lDelta * y;
    for (LONG x = 0; x < 200; ++x) {
      // Each pixel depends on its column alone, except for one on the diagonal. Row 5 therefore
      // differs from row 4 only at pixels 4 and 5, which is 6 of 600 bytes at most.
      const std::uint32_t color = x == y ? 0x0000FF : static_cast<std::uint32_t>(x) << 8;
      for (int k = 0; k < 3; ++k) row[3 * x + k] = static_cast<BYTE>(color >> (8 * k));
      src->colors[static_cast<size_t>(y) * 200 + x] = color;
    }
  }
  RECTL target{10, 10, 210, 60};
  POINTL from{0, 0};
  EXPECT_TRUE(img_CopyBits(Device(), src->so, nullptr, nullptr, &target, &from));
  const Finished done = Finish();
  ExpectWellFormed(done);
  ASSERT_EQ(done.images.size(), 1u);
  // Mode 3 is delta row compression in PCL XL.
  EXPECT_EQ(done.images[0].compressModes, (std::vector<int>{3}));
  EXPECT_TRUE(done.images[0].rgb == Expected(*src, 0, 0, 200, 50));
}

// ---- ROPs --------------------------------------------------------------------------

TEST_F(ImgTest, RopsThatDrawNothing) {
  struct Row {
    const char* name;
    ROP4 rop;
  };
  // The low byte of a ROP4 applies where the mask is set, and everywhere if there is no mask.
  // 0xCCAA without a mask therefore acts as 0xAA, which keeps the destination.
  for (const Row& row : {Row{"leave destination", 0xAAAA}, Row{"brush without mask", 0xCCAA}}) {
    SCOPED_TRACE(row.name);
    Begin();
    Source* src = MakeSource(8, 8, 24, true);
    BRUSHOBJ brush{0x123456, nullptr, 0};
    RECTL target{10, 10, 18, 18};
    POINTL from{0, 0};
    // Drawing nothing is still a success; a FALSE here would report an error to the engine.
    EXPECT_TRUE(img_BitBlt(Device(), src->so, nullptr, nullptr, nullptr, &target, &from, nullptr,
                           &brush, nullptr, row.rop));
    const Finished done = Finish();
    ExpectWellFormed(done);
    // Neither an image nor a fill in its place may reach the stream.
    EXPECT_EQ(CountOps(done, "BeginImage"), 0);
    EXPECT_EQ(CountOps(done, "Rectangle"), 0);
  }
}

TEST_F(ImgTest, SolidAndBrushFillsPaintARectangle) {
  struct Row {
    const char* name;
    ROP4 rop;
    ULONG brushColor;
    std::string brushSource;
    // The ROP3 expected in the stream. Black and white become a solid brush under 240 (0xF0,
    // pattern copy), while the xor keeps its own 90 (0x5A).
    std::string rop3;
  };
  // clang-format off
  const Row rows[] = {
      {"black", 0x0000, 0, "SetBrushSource RGBColor=ubyte_array[0,0,0]", "SetROP ROP3=ubyte(240)"},
      {"white", 0xFFFF, 0, "SetBrushSource RGBColor=ubyte_array[255,255,255]", "SetROP ROP3=ubyte(240)"},
      {"pattern copy", 0xF0F0, 0x102030, "SetBrushSource RGBColor=ubyte_array[16,32,48]", "SetROP ROP3=ubyte(240)"},
      {"pattern xor", 0x5A5A, 0x0000FF, "SetBrushSource RGBColor=ubyte_array[0,0,255]", "SetROP ROP3=ubyte(90)"},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Begin();
    // The white row passes brush colour 0, so its 255,255,255 can only come from the ROP. Colours
    // carry red in the high byte: 0x102030 is sent as 16,32,48.
    BRUSHOBJ brush{row.brushColor, nullptr, 0};
    RECTL target{100, 200, 300, 260};
    EXPECT_TRUE(img_BitBlt(Device(), nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr,
                           &brush, nullptr, row.rop));
    const Finished done = Finish();
    ExpectWellFormed(done);
    const std::vector<std::string> tokens = done.run.Tokens();
    // Compares whole tokens, so the operator and all its attributes must match.
    auto has = [&](const std::string& s) {
      return std::find(tokens.begin(), tokens.end(), s) != tokens.end();
    };
    EXPECT_TRUE(has(row.brushSource)) << row.brushSource;
    EXPECT_TRUE(has(row.rop3)) << row.rop3;
    EXPECT_EQ(CountOps(done, "Rectangle"), 1);
    EXPECT_EQ(CountOps(done, "SetClipRectangle"), 0);
  }
}

TEST_F(ImgTest, FillLargerThanARectangularClipIsCutToItUnderThePageClip) {
  Begin();
  CLIPOBJ clip{};
  clip.iDComplexity = DC_RECT;
  // Lies inside the target on all four sides, so the part left to paint is the clip itself.
  clip.rclBounds = {150, 210, 250, 240};
  BRUSHOBJ brush{0x000000, nullptr, 0};
  RECTL target{100, 200, 300, 260};
  EXPECT_TRUE(img_BitBlt(Device(), nullptr, nullptr, &clip, nullptr, &target, nullptr, nullptr,
                         &brush, nullptr, 0xF0F0));
  const Finished done = Finish();
  ExpectWellFormed(done);
  // The fill is made smaller instead of setting a clip, which saves the operator and leaves the
  // page clip in force.
  EXPECT_EQ(CountOps(done, "SetClipRectangle"), 0);
  int rectangles = 0;
  for (const pxl::Token& t : done.run.read.tokens) {
    // Works on the decoded tokens rather than their text, so that the box is compared as numbers.
    if (t.kind == pxl::TokenKind::Operator && t.op == *pxl::OperatorTag("Rectangle")) {
      const pxl::Attribute* box = t.Find(*pxl::AttributeId("BoundingBox"));
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->value.items, (std::vector<double>{150, 210, 250, 240}));
      ++rectangles;
    }
  }
  // Without this count the loop would pass when no rectangle was found at all.
  EXPECT_EQ(rectangles, 1);
}

TEST_F(ImgTest, ImageReachingOutsideARectangularClipIsClipped) {
  Begin();
  Source* src = MakeSource(40, 20, 24, true);
  CLIPOBJ clip{};
  clip.iDComplexity = DC_RECT;
  // Covers only the middle 20 x 10 of the 40 x 20 target.
  clip.rclBounds = {110, 105, 130, 115};
  RECTL target{100, 100, 140, 120};
  POINTL from{0, 0};
  EXPECT_TRUE(img_CopyBits(Device(), src->so, &clip, nullptr, &target, &from));
  const Finished done = Finish();
  ExpectWellFormed(done);
  // Unlike a fill, an image is not cut down: all its pixels are sent and the clip rectangle hides
  // the rest.
  EXPECT_EQ(CountOps(done, "SetClipRectangle"), 1);
  ASSERT_EQ(done.images.size(), 1u);
  EXPECT_TRUE(done.images[0].rgb == Expected(*src, 0, 0, 40, 20));
}

TEST_F(ImgTest, SourceAndRopSetTheRopTheyMean) {
  // The printer's default ROP combines source and brush: every image says
  // which ROP it means, and a source-only ROP selects no brush.
  Begin();
  Source* src = MakeSource(16, 4, 24, true);
  RECTL target{10, 10, 26, 14};
  POINTL from{0, 0};
  BRUSHOBJ brush{0x00FF00, nullptr, 0};
  // 0x88 combines source and destination with AND. Its two hex digits are equal, which means that
  // the result does not depend on the brush, so the brush passed here must not show up in the
  // stream.
  EXPECT_TRUE(img_BitBlt(Device(), src->so, nullptr, nullptr, nullptr, &target, &from, nullptr,
                         &brush, nullptr, 0x8888));
  const Finished done = Finish();
  ExpectWellFormed(done);
  ASSERT_EQ(done.images.size(), 1u);
  EXPECT_EQ(done.images[0].rop, 0x88);
  EXPECT_EQ(CountOps(done, "SetBrushSource"), 0);
}

TEST_F(ImgTest, BlackAndWhiteSourceWithBrushRopGoesOutAsAMask) {
  struct Row {
    const char* name;
    int bits;
    std::vector<std::uint32_t> palette;
    // Whether the image is expected to go out with 1 bit per pixel, whatever depth it came with.
    bool mask;
  };
  const Row rows[] = {
      {"1 bit white black", 1, {0xFFFFFF, 0x000000}, true},
      {"4 bit only black and white used", 4, {0x000000, 0xFFFFFF, 0x808080}, true},
      {"8 bit with gray used", 8, {0x000000, 0xFFFFFF, 0x808080, 0x404040, 0x123456}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Begin();
    Source* src = MakeSource(21, 5, row.bits, true, row.palette);
    // The palette has a gray third entry. Rewriting the pixels to entries 0 and 1 shows that the
    // pixels in use decide about the mask, not the palette.
    if (row.bits == 4) {
      // Only entries 0 and 1 used.
      for (LONG y = 0; y < 5; ++y) {
        BYTE* r = static_cast<BYTE*>(src->so->pvScan0) + src->so->lDelta * y;
        for (LONG x = 0; x < 21; ++x) {
          // A checkerboard, so both entries occur in every row.
          const BYTE v = static_cast<BYTE>((x + y) % 2);
          // The even column is the high half of the byte and the odd one the low half; the other
          // half is kept. Column 3, for example, changes the low half of byte 1.
          r[x / 2] =
              static_cast<BYTE>(x % 2 ? (r[x / 2] & 0xF0) | v : (r[x / 2] & 0x0F) | (v << 4));
          src->colors[static_cast<size_t>(y) * 21 + x] = row.palette[v];
        }
      }
    }
    BRUSHOBJ brush{0xFF0000, nullptr, 0};
    RECTL target{50, 60, 71, 65};
    POINTL from{0, 0};
    // Under 0xB8 a black source pixel paints the brush and a white one leaves the destination, so
    // a black and white source acts as a stencil for the brush.
    EXPECT_TRUE(img_BitBlt(Device(), src->so, nullptr, nullptr, src->Xlate(), &target, &from,
                           nullptr, &brush, nullptr, 0xB8B8));
    const Finished done = Finish();
    ExpectWellFormed(done);
    ASSERT_EQ(done.images.size(), 1u);
    const Image& image = done.images[0];
    EXPECT_EQ(image.rop, 0xB8);
    // The gray 8-bit image must not be squeezed to 1 bit, as that would lose its colours.
    EXPECT_EQ(image.depth == 1 && image.indexed, row.mask || row.bits == 1);
    EXPECT_TRUE(image.rgb == Expected(*src, 0, 0, 21, 5));
  }
}

// ---- Reduction and rotation ------------------------------------------------------------

TEST_F(ImgTest, PhotoPlacedSmallIsReduced) {
  Begin("Setting 1302 1\nSetting 350 300\n");
  Source* src = MakeSource(4000, 20, 24, true);
  // 1000 units wide at 600 dpi, which at 300 dpi takes 500 pixels. The source has 4000, eight
  // times as many.
  RECTL target{100, 100, 1100, 105};
  RECTL sourceRect{0, 0, 4000, 20};
  EXPECT_TRUE(img_StretchBlt(Device(), src->so, nullptr, nullptr, nullptr, nullptr, nullptr,
                             &target, &sourceRect, nullptr, COLORONCOLOR));
  const Finished done = Finish();
  ExpectWellFormed(done);
  ASSERT_EQ(done.images.size(), 1u);
  EXPECT_EQ(done.images[0].width, 500u);
  // Reduction changes the pixels sent, not the place on the page: the target stays 1000 wide.
  EXPECT_EQ(done.images[0].destWidth, 1000u);
  // 20 rows placed 5 high at 600 dpi for 300 dpi: 2 or 3 rows, within 14x.
  EXPECT_LE(done.images[0].height, 3u);
}

TEST_F(ImgTest, MirroredPhotoIsReducedLikeAnUnmirroredOne) {
  Begin("Setting 1302 1\nSetting 350 300\n");
  Source* src = MakeSource(4000, 20, 24, true);
  // Left is greater than right, so right minus left is -1000. The reduction has to use the
  // absolute width, or the photo would not count as placed small.
  RECTL target{1100, 100, 100, 105};
  RECTL sourceRect{0, 0, 4000, 20};
  EXPECT_TRUE(img_StretchBlt(Device(), src->so, nullptr, nullptr, nullptr, nullptr, nullptr,
                             &target, &sourceRect, nullptr, COLORONCOLOR));
  const Finished done = Finish();
  ExpectWellFormed(done);
  ASSERT_EQ(done.images.size(), 1u);
  EXPECT_EQ(done.images[0].width, 500u);
  // The smaller of the two x values, although it was passed as the right edge.
  EXPECT_EQ(done.images[0].x, 100);
}

TEST_F(ImgTest, ImagesLargerThanTheProtocolAllowsAreRefusedNotWrapped) {
  // Image sizes travel as 16-bit values: 70,000 would wrap to 4,464.
  struct Row {
    const char* name;
    LONG width, height;  // of the source
    int bits;
    // Either the source or the target is beyond 16 bits, not both, so each check is tested alone.
    // The mirrored target is 70,000 high with its corners swapped, so its signed height is
    // negative.
    RECTL target;
    ROP4 rop;
    const char* settings;
  };
  // clang-format off
  const Row rows[] = {
      {"wide source", 70000, 1, 24, {0, 0, 4000, 1}, 0xCCCC, ""},
      {"wide source to be reduced", 70000, 1, 24, {0, 0, 4000, 1}, 0xCCCC, "Setting 1302 1\nSetting 350 300\n"},
      {"tall source", 1, 70000, 24, {0, 0, 1, 4000}, 0xCCCC, ""},
      {"wide destination", 10, 1, 24, {0, 0, 70000, 1}, 0xCCCC, ""},
      {"tall mirrored destination", 1, 10, 24, {0, 70000, 1, 0}, 0xCCCC, ""},
      {"wide mask", 70000, 1, 1, {0, 0, 4000, 1}, 0xB8B8, ""},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Begin(row.settings);
    Source* src = MakeSource(row.width, row.height, row.bits, true, {0x000000, 0xFFFFFF});
    RECTL target = row.target;
    RECTL sourceRect{0, 0, row.width, row.height};
    BRUSHOBJ brush{0xFF0000, nullptr, 0};
    // img_StretchBlt takes no ROP, so the mask row goes to img_BlitDispatch, which accepts a ROP
    // together with a source rectangle.
    const BOOL ok =
        row.rop == 0xCCCC
            ? img_StretchBlt(Device(), src->so, nullptr, nullptr, src->Xlate(), nullptr, nullptr,
                             &target, &sourceRect, nullptr, COLORONCOLOR)
            : img_BlitDispatch(Device(), src->so, nullptr, nullptr, src->Xlate(), &target,
                               &sourceRect, nullptr, nullptr, &brush, nullptr, row.rop);
    EXPECT_FALSE(ok);
    const Finished done = Finish();
    // The refusal must come before any part of the image is written: the stream stays well formed
    // and the job still finishes.
    ExpectWellFormed(done);
    EXPECT_EQ(done.images.size(), 0u);
  }
}

TEST_F(ImgTest, ImagesOnATurningPageAreTurnedAndTurnedBack) {
  struct Row {
    const char* name;
    LONG width, height;
    bool turned;
  };
  // Of the two sizes, 80 x 70 is turned and 64 x 100 is sent as it is, even with rotation switched
  // on.
  for (const Row& row : {Row{"800 x 600", 80, 70, true}, Row{"64 wide", 64, 100, false}}) {
    SCOPED_TRACE(row.name);
    Pdev* pdev = Begin();
    ASSERT_EQ(job_PreparePageForDrawing(pdev), 0);
    // Set on the device by hand, after the page has been prepared and before the blit reads it.
    pdev->state.rotateImages = 1;
    Source* src = MakeSource(row.width, row.height, 24, true);
    RECTL target{200, 300, 200 + row.width, 300 + row.height};
    POINTL from{0, 0};
    EXPECT_TRUE(img_CopyBits(Device(), src->so, nullptr, nullptr, &target, &from));
    const Finished done = Finish();
    ExpectWellFormed(done);
    ASSERT_EQ(done.images.size(), 1u);
    const Image& image = done.images[0];
    int turns = 0, back = 0;
    for (const pxl::Token& t : done.run.read.tokens) {
      if (t.kind != pxl::TokenKind::Operator || t.op != *pxl::OperatorTag("SetPageRotation"))
        continue;
      const pxl::Attribute* angle = t.Find(*pxl::AttributeId("PageAngle"));
      ASSERT_NE(angle, nullptr);
      // The angles add up: 90 for the image and 270 after it make a full turn, so later drawing
      // finds the page as it was.
      turns += angle->value.items[0] == 90;
      back += angle->value.items[0] == 270;
    }
    if (!row.turned) {
      EXPECT_EQ(image.rotation, 0);
      EXPECT_EQ(turns + back, 0);
      continue;
    }
    EXPECT_EQ(turns, 1);
    EXPECT_EQ(back, 1);
    EXPECT_EQ(image.rotation, 90);
    EXPECT_EQ(image.width, static_cast<unsigned>(row.height));
    EXPECT_EQ(image.height, static_cast<unsigned>(row.width));
    // On the turned page the old y runs along x with its sign reversed. The target rows 300 to 370
    // become -370 to -300, so the image starts at -370, and the old left edge 200 becomes y.
    EXPECT_EQ(image.x, -(row.height + 300));
    EXPECT_EQ(image.y, 200);
    // Turned row i holds source column i, bottom row first.
    for (LONG i = 0; i < row.width; i += 7) {
      // Steps of 7 and 5 check a sample of the pixels, enough to notice a wrong direction on
      // either axis.
      for (LONG j = 0; j < row.height; j += 5) {
        // For height 70, source row 0 is found in column 69 of the turned image.
        EXPECT_EQ(image.At(static_cast<unsigned>(row.height - 1 - j), static_cast<unsigned>(i)),
                  src->Color(i, j));
      }
    }
  }
}

// ---- Failures ------------------------------------------------------------------------------

TEST_F(ImgTest, FailedWriteFailsTheBlitAndTheJob) {
  Begin();
  Source* src = MakeSource(300, 100, 24, true);
  ctl::WritePrinterFault fault;
  fault.skip_calls = 1;
  ctl::SetWritePrinterFault(fault);
  RECTL target{0, 0, 300, 100};
  POINTL from{0, 0};
  EXPECT_FALSE(img_CopyBits(Device(), src->so, nullptr, nullptr, &target, &from));
  // The failure is kept in the job's flags and not only returned, so that later calls know of it.
  EXPECT_NE(pdev_->state.jobFlags & JOB_FAILED, 0);
  // Once the job has failed, further blits are refused as well.
  EXPECT_FALSE(img_CopyBits(Device(), src->so, nullptr, nullptr, &target, &from));
  const Finished done = Finish();
  // The stream broke off in the middle, so it is not checked for form; what counts is that the
  // spooled job was aborted.
  EXPECT_TRUE(done.run.spooled.aborted);
}

TEST_F(ImgTest, FailureToSendQueuedImagesFailsTheJob) {
  // Either the colour engine's run over the page or the emission of a
  // queued image fails: the page would print with holes, so the job fails.
  struct Row {
    const char* name;
    bool engineFails;
    bool clipLost;  // the queued image's clip path copy is gone
  };
  for (const Row& row :
       {Row{"engine run fails", true, false}, Row{"queued image cannot be sent", false, true}}) {
    SCOPED_TRACE(row.name);
    Begin();
    // With this flush mode images are put in the queue instead of being sent at once, as the count
    // of 2 below confirms.
    FakeFlushMode([](Pdev*) { return 4; });
    Source* src = MakeSource(30, 10, 24, true);
    RECTL target{0, 0, 30, 10};
    POINTL from{0, 0};
    CLIPOBJ clip{};
    clip.iDComplexity = DC_TRIVIAL;
    EXPECT_TRUE(img_CopyBits(Device(), src->so, &clip, nullptr, &target, &from));
    EXPECT_TRUE(img_CopyBits(Device(), src->so, &clip, nullptr, &target, &from));
    // Valid only until the blit below, which may free the queue; after that the pointer is read
    // from the device again.
    auto* queue = pdev_->imageQueue;
    ASSERT_EQ(queue->count, 2u);
    // Replaced only after both images are queued, so that the failure falls into the flush and not
    // into the queueing.
    if (row.engineFails) FakeEngineRun([](Pdev*, int) { return -1; });
    // Claims a complex clip for an image that was queued without a path, which makes sending it
    // fail.
    if (row.clipLost) queue->last->geometry.clip.iDComplexity = DC_COMPLEX;
    BRUSHOBJ brush{0, nullptr, 0};
    // A fill has to come after the queued images on the page, so it sends them first and reports
    // their failure as its own.
    EXPECT_FALSE(img_BitBlt(Device(), nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr,
                            &brush, nullptr, 0xF0F0));
    // The failed job may have freed its queue already.
    if (auto* left = pdev_->imageQueue) {
      EXPECT_EQ(left->count, 0u);
    }
    EXPECT_NE(pdev_->state.jobFlags & JOB_FAILED, 0);
    const Finished done = Finish();
    EXPECT_TRUE(done.run.spooled.aborted);
    // The replacements outlast a row, so they are taken back before the next one starts.
    UseRealEngine();
  }
}

TEST_F(ImgTest, QueuedImagesGoOutInOrderBeforeTheNextDrawing) {
  Begin();
  FakeFlushMode([](Pdev*) { return 4; });
  Source* first = MakeSource(30, 10, 24, true);
  Source* second = MakeSource(12, 7, 24, false);
  CLIPOBJ clip{};
  clip.iDComplexity = DC_RECT;
  // Cuts the 30 wide first image at column 20, while the second has no clip at all. Just one
  // SetClipRectangle is therefore expected at the end.
  clip.rclBounds = {0, 0, 20, 20};
  RECTL a{0, 0, 30, 10}, b{40, 40, 52, 47};
  POINTL from{0, 0};
  // TRUE here only means that the image was queued; nothing of it has to be in the stream yet.
  EXPECT_TRUE(img_CopyBits(Device(), first->so, &clip, nullptr, &a, &from));
  EXPECT_TRUE(img_CopyBits(Device(), second->so, nullptr, nullptr, &b, &from));
  EXPECT_EQ(pdev_->imageQueue->count, 2u);
  BRUSHOBJ brush{0, nullptr, 0};
  // The fill covers the second image's target, so sending it before the queue would leave the
  // image on top.
  EXPECT_TRUE(img_BitBlt(Device(), nullptr, nullptr, nullptr, nullptr, &b, nullptr, nullptr, &brush,
                         nullptr, 0xF0F0));
  EXPECT_EQ(pdev_->imageQueue->count, 0u);
  const Finished done = Finish();
  ExpectWellFormed(done);
  ASSERT_EQ(done.images.size(), 2u);
  // The two sources differ in size and row order, so swapped images could not pass.
  EXPECT_TRUE(done.images[0].rgb == Expected(*first, 0, 0, 30, 10));
  EXPECT_TRUE(done.images[1].rgb == Expected(*second, 0, 0, 12, 7));
  EXPECT_EQ(CountOps(done, "SetClipRectangle"), 1);
}

TEST_F(ImgTest, BlitsAfterAFailedDocumentStartAnswerFalse) {
  Pdev* pdev = Begin();
  // Stands for a document start that failed, without having to make one fail.
  pdev->documentFlags |= PDEV_JOB_FAILED;
  RECTL target{0, 0, 10, 10};
  BRUSHOBJ brush{0, nullptr, 0};
  EXPECT_FALSE(img_BitBlt(Device(), nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr,
                          &brush, nullptr, 0x0000));
  // Cleared again so that the fixture can end the document in the normal way.
  pdev->documentFlags &= ~PDEV_JOB_FAILED;
  Finish();
}

TEST_F(ImgTest, BadArgumentsAreRefusedWithInvalidParameter) {
  Begin();
  RECTL target{0, 0, 10, 10};
  // A surface that exists but has no device behind it, as opposed to the null one tested first.
  SURFOBJ stranger{};
  // Reset before each call, so that the error code read afterwards can only come from that call.
  SetLastError(0);
  EXPECT_FALSE(img_BitBlt(nullptr, nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr,
                          nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_FALSE(img_BitBlt(&stranger, nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr,
                          nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  Finish();
}

}  // namespace
