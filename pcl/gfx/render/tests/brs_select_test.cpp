// Selecting brushes and pens: raster operations from GDI's mixes, solid
// colours through the colour pipeline, and what a failed selection leaves.
#include "vec_fixture.h"

#include "render/brs_brush.h"
#include "front/pdev.h"
#include "test_util.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

struct MixCase {
  const char* name;
  ULONG mix;
  ULONG rop4;
};

// GDI's mixes carry the foreground ROP2 in the low byte, the background in
// the next; R2_WHITE (16) is read as nibble 0.
// clang-format off
const MixCase kMixes[] = {
    {"CopyPen", 0x0D0D, 0xF0F0},      {"TransparentBackground", 0x0B0D, 0xAAF0},
    {"Black", 0x0101, 0x0000},        {"White", 0x1010, 0xFFFF},
    {"NotCopyPen", 0x0404, 0x0F0F},   {"XorPen", 0x0707, 0x5A5A},
    {"MergePen", 0x0F0F, 0xFAFA},     {"MaskPen", 0x0909, 0xA0A0},
};
// clang-format on

class MixMap : public ::testing::TestWithParam<MixCase> {};

TEST_P(MixMap, GivesTheRop4AndBack) {
  EXPECT_EQ(brs_NibbleMap16(GetParam().mix), GetParam().rop4);
  // Back to ROP2 codes: 16 comes back as 16, every other code as itself.
  const ULONG fg = GetParam().mix & 0xFF, bg = (GetParam().mix >> 8) & 0xFF;
  EXPECT_EQ(brs_RopToRop2(GetParam().rop4), bg << 8 | fg);
}

INSTANTIATE_TEST_SUITE_P(Brush, MixMap, ::testing::ValuesIn(kMixes), gfxtest::CaseName());

TEST(MixMapTest, BytesThatAreNoRop2CopyThePen) {
  EXPECT_EQ(brs_RopToRop2(0xCC88), 13u << 8 | 13u);
  EXPECT_EQ(brs_RopToRop2(0xAA00), 11u << 8 | 1u);
}

class SelectTest : public vectest::VecTest {
 protected:
  // A solid brush of a surface colour (0x00RRGGBB).
  static BRUSHOBJ Solid(ULONG color) {
    BRUSHOBJ b{};
    b.iSolidColor = color;
    return b;
  }
};

struct SolidCase {
  const char* name;
  int use;
  ULONG rop4;
  std::vector<std::string> expected;
};

// clang-format off
const SolidCase kSolids[] = {
    {"BrushWithCopy", 2, 0xF0F0,
     {"SetROP ROP3=ubyte(240)", "SetPatternTxMode TxMode=eOpaque", "SetSourceTxMode TxMode=eOpaque",
      "SetColorSpace ColorSpace=eRGB", "SetBrushSource RGBColor=ubyte_array[200,100,50]"}},
    // A pen keeps only what a line can mean: 0x88 draws as a copy.
    {"PenWithMaskSource", 1, 0x8888,
     {"SetROP ROP3=ubyte(240)", "SetPatternTxMode TxMode=eOpaque", "SetSourceTxMode TxMode=eOpaque",
      "SetColorSpace ColorSpace=eRGB", "SetPenSource RGBColor=ubyte_array[200,100,50]"}},
    {"PenWithMergePen", 1, 0xFAFA,
     {"SetROP ROP3=ubyte(250)", "SetPatternTxMode TxMode=eOpaque", "SetSourceTxMode TxMode=eOpaque",
      "SetColorSpace ColorSpace=eRGB", "SetPenSource RGBColor=ubyte_array[200,100,50]"}},
    {"BothWithoutRop", 3, BRS_NO_ROP,
     {"SetPatternTxMode TxMode=eOpaque", "SetSourceTxMode TxMode=eOpaque", "SetColorSpace ColorSpace=eRGB",
      "SetPenSource RGBColor=ubyte_array[200,100,50]", "SetBrushSource RGBColor=ubyte_array[200,100,50]"}},
};
// clang-format on

class SolidSelect : public SelectTest, public ::testing::WithParamInterface<SolidCase> {};

TEST_P(SolidSelect, WritesRopAndColour) {
  Begin();
  BRUSHOBJ brush = Solid(0xC86432);
  EXPECT_EQ(brs_SelectBrush(pdev(), GetParam().use, nullptr, &brush, GetParam().rop4), 1);
  EXPECT_THAT(Finish(), ElementsAreArray(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Brush, SolidSelect, ::testing::ValuesIn(kSolids), gfxtest::CaseName());

TEST_F(SelectTest, TheSameColourAgainWritesNothing) {
  Begin();
  BRUSHOBJ brush = Solid(0x00FF00);
  EXPECT_EQ(brs_SelectBrush(pdev(), 2, nullptr, &brush, 0xF0F0), 1);
  Mark();
  EXPECT_EQ(brs_SelectBrush(pdev(), 2, nullptr, &brush, 0xF0F0), 1);
  EXPECT_THAT(Finish(),
              ElementsAre("SetROP ROP3=ubyte(240)", "SetPatternTxMode TxMode=eOpaque",
                          "SetSourceTxMode TxMode=eOpaque", "SetColorSpace ColorSpace=eRGB",
                          "SetBrushSource RGBColor=ubyte_array[0,255,0]", "Comment --"));
}

TEST_F(SelectTest, WithoutABrushOnlyTheRopIsWritten) {
  Begin();
  EXPECT_EQ(brs_SelectBrush(pdev(), 2, nullptr, nullptr, 0xCCCC), 1);
  EXPECT_THAT(Finish(), ElementsAre("SetROP ROP3=ubyte(204)", "SetPatternTxMode TxMode=eOpaque",
                                    "SetSourceTxMode TxMode=eOpaque"));
}

// The colour pipeline may answer gray: the colour space follows it.
int AnswerGray(ColorContext*, LONG*, Pdev*, const BYTE* pixels, BYTE* out, DWORD width, DWORD rows,
               int) {
  for (DWORD i = 0; i < width * rows; ++i)
    out[i] = static_cast<BYTE>((pixels[3 * i] + pixels[3 * i + 2]) / 2);
  return BRS_GRAY;
}

TEST_F(SelectTest, GrayFromThePipelineSelectsGrayLevels) {
  vectest::FakeConvert(&AnswerGray);
  Begin();
  const BYTE bgr[3] = {100, 0, 60};
  EXPECT_EQ(brs_SetSolidColor(pdev(), bgr, 3, BRS_GRAPHICS), 1);
  EXPECT_THAT(Finish(),
              ElementsAre("SetColorSpace ColorSpace=eGray", "SetPenSource GrayLevel=ubyte(80)",
                          "SetBrushSource GrayLevel=ubyte(80)"));
}

int Fail(ColorContext*, LONG*, Pdev*, const BYTE*, BYTE*, DWORD, DWORD, int) { return -1; }
int FailClassify(LONG*, Pdev*, const BYTE*, DWORD, DWORD) { return -1; }

// A colour the pipeline cannot convert fails the selection: the drawing
// call fails rather than painting in the colour still in force.
TEST_F(SelectTest, AColourThatCannotBeConvertedFailsTheSelection) {
  Begin();
  BRUSHOBJ red = Solid(0xFF0000), blue = Solid(0x0000FF);
  EXPECT_EQ(brs_SelectBrush(pdev(), 2, nullptr, &red, 0xF0F0), 1);
  Mark();
  vectest::FakeConvert(&Fail);
  EXPECT_EQ(brs_SelectBrush(pdev(), 2, nullptr, &blue, 0xF0F0), 0);
  vectest::UseRealCalls();
  vectest::FakeClassify(&FailClassify);
  EXPECT_EQ(brs_SelectBrush(pdev(), 2, nullptr, &blue, 0xF0F0), 0);
  EXPECT_THAT(Finish(),
              ElementsAre("SetROP ROP3=ubyte(240)", "SetPatternTxMode TxMode=eOpaque",
                          "SetSourceTxMode TxMode=eOpaque", "SetColorSpace ColorSpace=eRGB",
                          "SetBrushSource RGBColor=ubyte_array[255,0,0]", "Comment --"));
}

// A selection whose writes fail answers 0, with or without a brush: the
// drawing call fails instead of painting with what is still in force.
TEST_F(SelectTest, WritesThatFailFailTheSelection) {
  Begin();
  BRUSHOBJ red = Solid(0xFF0000);
  FailWrites(true);
  EXPECT_EQ(brs_SelectBrush(pdev(), 2, nullptr, nullptr, 0xCCCC), 0);
  EXPECT_EQ(brs_SelectBrush(pdev(), 2, nullptr, &red, 0xF0F0), 0);
  FailWrites(false);
  Finish();
}

TEST_F(SelectTest, ABrushWithoutRealisationFails) {
  Begin();
  BRUSHOBJ pattern = Solid(0xFFFFFFFF);  // no engine brush behind it: nothing to realise
  EXPECT_EQ(brs_SelectBrush(pdev(), 2, nullptr, &pattern, 0xF0F0), 0);
  EXPECT_EQ(brs_SelectBrush(pdev(), 0, nullptr, nullptr, 0xF0F0), 0);
  EXPECT_EQ(brs_SelectBrush(nullptr, 2, nullptr, nullptr, 0xF0F0), 0);
  Finish();
}

}  // namespace
