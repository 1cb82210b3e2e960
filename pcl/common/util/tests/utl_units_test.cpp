// Numbers and units.
#include "util/utl.h"
#include "util/ui_services.h"

#include "ddmid.h"
#include "platform_test.h"

namespace {

using UtlUnitsTest = vorn::testing::PlatformTest;

// One inch is 254 tenths of a millimetre, and results are rounded to the nearest unit, alike for
// both signs. 1 gives 0.39 and so 0; 2 gives 0.79 and so 1. The largest row shows that the
// product, 2000000000 * 100, must not be formed in 32 bits.
TEST_F(UtlUnitsTest, ConvertsBetweenTenthMillimetresAndHundredthInches) {
  struct Case {
    INT in;
    INT inches;
  };
  const Case toInch[] = {{254, 100},  {-254, -100}, {0, 0},
                         {1, 0},      {2, 1},       {-2, -1},
                         {2159, 850}, {2970, 1169}, {2000000000, 787401575}};
  for (const Case& c : toInch) {
    EXPECT_EQ(utl_TenthMmToHundredthInch(c.in), c.inches) << c.in;
  }
  // The fields change roles here: in holds hundredths of an inch and inches holds the expected
  // tenths of a millimetre. 1 gives 2.54, rounded to 3.
  const Case toMm[] = {{100, 254}, {1, 3}, {-1, -3}, {850, 2159}, {1100, 2794}, {0, 0}};
  for (const Case& c : toMm) {
    EXPECT_EQ(utl_HundredthInchToTenthMm(c.in), c.inches) << c.in;
  }
}

// Leading blanks and one sign are accepted, and reading stops at the first character that is no
// digit. Text without a number, or a null pointer, gives 0, and numbers out of range stop at the
// ends of the INT range.
TEST_F(UtlUnitsTest, ParsesDecimalTextAsTheRuntimeDoes) {
  EXPECT_EQ(utl_ParseInt(u"81"), 81);
  EXPECT_EQ(utl_ParseInt(u"  -42x"), -42);
  EXPECT_EQ(utl_ParseInt(u"+7"), 7);
  EXPECT_EQ(utl_ParseInt(u"x1"), 0);
  EXPECT_EQ(utl_ParseInt(nullptr), 0);
  EXPECT_EQ(utl_ParseInt(u"99999999999"), 2147483647);
  // The lowest INT is written as a difference because 2147483648 does not fit an int before the
  // minus sign is applied.
  EXPECT_EQ(utl_ParseInt(u"-99999999999"), -2147483647 - 1);
}

TEST_F(UtlUnitsTest, SplitsHundredths) {
  WORD whole = 0, fraction = 0;
  ASSERT_TRUE(utl_SplitHundredths(FALSE, 1234, &whole, &fraction));
  EXPECT_EQ(whole, 12);
  EXPECT_EQ(fraction, 34);
  // TRUE asks for a single decimal digit. The second one is cut off, not rounded: 34 becomes 3.
  ASSERT_TRUE(utl_SplitHundredths(TRUE, 1234, &whole, &fraction));
  EXPECT_EQ(fraction, 3);
  EXPECT_FALSE(utl_SplitHundredths(TRUE, 1234, nullptr, &fraction));
  EXPECT_TRUE(utl_IsAtLeast(5, 5));
  EXPECT_FALSE(utl_IsAtLeast(4, 5));
}

TEST_F(UtlUnitsTest, ClampsInchBoundsOfTheSmallOffsets) {
  // 100 tenths of a millimetre are 39 hundredths of an inch, as the last line shows for another
  // setting. The margin and gutter settings are held at 19 in either direction, while 25 converts
  // to 10 and stays below that bound.
  EXPECT_EQ(ui_TenthMmToInchClamped(100, DDMID_BINDING_MARGIN), 19);
  EXPECT_EQ(ui_TenthMmToInchClamped(-100, DDMID_BOOKLET_GUTTER), -19);
  EXPECT_EQ(ui_TenthMmToInchClamped(25, DDMID_BINDING_MARGIN_2), 10);
  EXPECT_EQ(ui_TenthMmToInchClamped(100, DDMID_COLOR_MODE), 39);
}

TEST_F(UtlUnitsTest, ScalesShownValues) {
  struct Case {
    INT direction;
    WORD ddmid;
    LONG in;
    LONG out;
    INT scaled;
  };
  const Case cases[] = {
      {UI_SCALE_TO_SHOWN, DDMID_FIRST_PACKED_BYTE, 8, 0, 1},
      {UI_SCALE_TO_SHOWN, DDMID_FIRST_PACKED_BYTE, 9, 1, 1},
      {UI_SCALE_TO_SHOWN, DDMID_FIRST_PACKED_BYTE, 0, -4, 1},
      {UI_SCALE_TO_STORED, DDMID_FIRST_PACKED_BYTE, -4, 0, 1},
      {UI_SCALE_TO_STORED, DDMID_FIRST_PACKED_BYTE, 0, 8, 1},
      {UI_SCALE_TO_STORED, 393, 1, 4096, 1},
      {UI_SCALE_TO_SHOWN, 393, 4096, 1, 1},
      {UI_SCALE_TO_SHOWN, 394, 65535, -4, 1},
      {UI_SCALE_TO_STORED, 394, -5, 32768, 1},
      {UI_SCALE_TO_SHOWN, DDMID_LAST_PACKED_BYTE, 0x800000, 4, 1},
  };
  for (const Case& c : cases) {
    // The preset shows that the output is written in each case.
    LONG out = 12345;
    EXPECT_EQ(ui_ScaleControlValue(c.direction, c.ddmid, 5, &c.in, &out), c.scaled) << c.ddmid;
    EXPECT_EQ(out, c.out) << c.ddmid << " " << c.in;
  }

  SHORT tenths = 125;
  SHORT shown = 0;
  // The types differ from the table above: 3 and 2 use two-byte values, so SHORT variables are
  // passed. 125 is shown as 12, and storing 12 gives 120, so the last digit does not survive the
  // round trip.
  EXPECT_EQ(ui_ScaleControlValue(UI_SCALE_TO_SHOWN, DDMID_BINDING_MARGIN, 3, &tenths, &shown), 1);
  EXPECT_EQ(shown, 12);
  EXPECT_EQ(ui_ScaleControlValue(UI_SCALE_TO_STORED, DDMID_STAMP_FONT_ROTATION, 2, &shown, &tenths),
            1);
  EXPECT_EQ(tenths, 120);
  SHORT other = -7;
  // A setting without scaling returns 0, but its value is still copied over, so the output can be
  // used whatever the result.
  EXPECT_EQ(ui_ScaleControlValue(UI_SCALE_TO_SHOWN, DDMID_PAPER_SIZE, 2, &other, &shown), 0);
  EXPECT_EQ(shown, -7);
}

}  // namespace
