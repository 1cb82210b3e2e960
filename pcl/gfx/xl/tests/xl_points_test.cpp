/*
 * Checks how 32-bit points are brought into signed 16-bit range and packed into the stream's point
 * lists. A table of cases drives the fit test, which compares origin, scale and moved points, then
 * maps the raw points again to show that both routes agree. For packing, Pack turns a returned
 * list into hex text and frees it, so expected values read as stream bytes, low byte first.
 */
#include "xl/xl_points.h"
#include "test_util.h"
#include "xl/xl_types.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

using Points = std::vector<POINTL>;

bool operator==(const POINTL& a, const POINTL& b) { return a.x == b.x && a.y == b.y; }

// Each output is (in - origin) / scale with the fraction dropped: (200000 - 100000) / 4 is 25000,
// and in the case scaled by y, x = 0 gives (0 - 5) / 4 = -1.25, stored as -1. Both axes share one
// factor, set by the wider range.
struct FitCase {
  const char* name;
  Points in;
  Points out;
  CoordFit fit;
};

// The span from kMin to kMax is 4294967295, more than a LONG holds, so a range computed in LONG
// would overflow. kMax / 65536 is just under 32768 and must be cut to 32767, not rounded up.
constexpr LONG kMin = std::numeric_limits<LONG>::min(), kMax = std::numeric_limits<LONG>::max();

// clang-format off
const FitCase kFitCases[] = {
    {"already fits", {{-32768, 32767}, {5, 6}}, {{-32768, 32767}, {5, 6}}, {0, 0, 1.0f, 1.0f}},
    {"shift only", {{10, 20}, {40000, 50}}, {{-19995, -15}, {19995, 15}}, {20005, 35, 1.0f, 1.0f}},
    {"shift and factor 4", {{0, 0}, {200000, 0}}, {{-25000, 0}, {25000, 0}}, {100000, 0, 4.0f, 4.0f}},
    {"factor from y", {{0, -100000}, {10, 100000}}, {{-1, -25000}, {1, 25000}}, {5, 0, 4.0f, 4.0f}},
    // Odd ranges whose upper half would reach 32768: the centre moves up.
    {"odd range 65535", {{0, 0}, {65535, 0}}, {{-32768, 0}, {32767, 0}}, {32768, 0, 1.0f, 1.0f}},
    {"odd range 131071", {{0, 0}, {131071, 0}}, {{-32768, 0}, {32767, 0}}, {65536, 0, 2.0f, 2.0f}},
    {"whole 32-bit range", {{kMin, 0}, {kMax, 0}}, {{-32768, 0}, {32767, 0}}, {0, 0, 65536.0f, 65536.0f}},
};
// clang-format on

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class Fit : public testing::TestWithParam<FitCase> {};

TEST_P(Fit, ShiftsAndDivides) {
  const FitCase& c = GetParam();
  Points pts = c.in;
  // Preset to values the first case does not expect (0, 0, 1, 1), so a field the call leaves unset
  // fails the test.
  CoordFit fit{1, 2, 3.0f, 4.0f};
  ASSERT_EQ(xl_FitPoints(nullptr, static_cast<DWORD>(pts.size()), pts.data(), &fit), 0);
  EXPECT_EQ(fit.originX, c.fit.originX);
  EXPECT_EQ(fit.originY, c.fit.originY);
  EXPECT_EQ(fit.scaleX, c.fit.scaleX);
  EXPECT_EQ(fit.scaleY, c.fit.scaleY);
  for (std::size_t i = 0; i < pts.size(); ++i) {
    EXPECT_EQ(pts[i].x, c.out[i].x) << i;
    EXPECT_EQ(pts[i].y, c.out[i].y) << i;
    // Mapping a raw point through the fit gives the same as fitting in place.
    POINTL m = xl_MapPoint(&fit, c.in[i]);
    EXPECT_TRUE(m == pts[i]) << i;
    // Every fitted coordinate is a signed 16-bit value.
    EXPECT_NE(xl_PointRangeMask(pts[i].x) & kFitsSInt16, 0) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(XlPoints, Fit, testing::ValuesIn(kFitCases), gfxtest::CaseName());

TEST(XlPoints, FitRefusesMissingArguments) {
  CoordFit fit;
  EXPECT_EQ(xl_FitPoints(nullptr, 1, nullptr, &fit), -1);
  POINTL p{0, 0};
  EXPECT_EQ(xl_FitPoints(nullptr, 1, &p, nullptr), -1);
  EXPECT_EQ(xl_FitPoints(nullptr, 0, nullptr, &fit), 0);
}

// Bit 1 stands for 0..255, 2 for -128..127, 4 for 0..65535 and 8 for -32768..32767, so 128 gives 1
// + 4 + 8 = 13. The values sit on both sides of each limit.
TEST(XlPoints, RangeMasks) {
  const struct {
    LONG v;
    BYTE mask;
    // clang-format off
  } cases[] = {
      {-32769, 0}, {-32768, 8}, {-129, 8}, {-128, 10}, {-1, 10}, {0, 15}, {127, 15},
      {128, 13},   {255, 13},   {256, 12}, {32767, 12}, {32768, 4}, {65535, 4}, {65536, 0},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(xl_PointRangeMask(c.v), c.mask) << c.v;
}

// The returned size covers both coordinates of a point. Mask 12 fits either 16-bit type and yields
// the signed one; mask 0 returns 0 and leaves the type alone, which the 0xEE preset shows.
TEST(XlPoints, PicksSignedTypesFirst) {
  const struct {
    BYTE mask;
    int size;
    BYTE type;
    // clang-format off
  } cases[] = {
      {15, 2, xl::eSByte}, {13, 2, xl::eUByte}, {10, 2, xl::eSByte},   {12, 4, xl::eSInt16},
      {8, 4, xl::eSInt16}, {4, 4, xl::eUInt16}, {0, 0, 0xEE},
  };
  // clang-format on
  for (const auto& c : cases) {
    BYTE type = 0xEE;
    EXPECT_EQ(xl_PickPointType(c.mask, &type), c.size) << int(c.mask);
    EXPECT_EQ(type, c.type) << int(c.mask);
  }
}

struct Packed {
  std::string bytes;
  BYTE type = 0;
  LONG count = 0;
  BOOL relative = FALSE;
};

// With wantRelative false the flag pointer is null, which rules out relative coordinates even when
// a current point is given.
Packed Pack(const Points& pts, const CoordFit* fit, POINTL* current, bool wantRelative,
            bool bezier) {
  Packed r;
  BOOL relative = FALSE;
  BYTE* list = xl_PackPoints(nullptr, static_cast<DWORD>(pts.size()), pts.data(), fit, &r.type,
                             &r.count, current, wantRelative ? &relative : nullptr, bezier);
  if (list) {
    std::size_t size = r.type < 2 ? 2 : 4;
    r.bytes = gfxtest::Hex(list, size * static_cast<std::size_t>(r.count));
    EXPECT_EQ(GlobalFree(list), nullptr);
  }
  r.relative = relative;
  return r;
}

TEST(XlPoints, SmallPolylineIsPackedAsSignedBytes) {
  Packed p = Pack({{0, 1}, {127, 2}, {3, 100}}, nullptr, nullptr, false, false);
  EXPECT_EQ(p.type, xl::eSByte);
  EXPECT_EQ(p.count, 3);
  EXPECT_EQ(p.bytes, "00 01 7F 02 03 64");
}

TEST(XlPoints, RelativeChosenWhenSmaller) {
  POINTL current{29990, 0};
  // Each point is 10 beyond the one before, counting from 29990, so a relative point takes 2 bytes
  // where an absolute 30000 needs 4.
  Packed p = Pack({{30000, 0}, {30010, 0}, {30020, 0}}, nullptr, &current, true, false);
  EXPECT_TRUE(p.relative);
  EXPECT_EQ(p.type, xl::eSByte);
  EXPECT_EQ(p.bytes, "0A 00 0A 00 0A 00");
  EXPECT_TRUE(current == (POINTL{30020, 0}));
}

TEST(XlPoints, TiesGoToRelative) {
  // Absolute eSInt16 (4 bytes) against relative eSInt16: relative.
  POINTL current{0, 0};
  Packed p = Pack({{1000, 0}, {-1000, 0}}, nullptr, &current, true, false);
  EXPECT_TRUE(p.relative);
  EXPECT_EQ(p.type, xl::eSInt16);
  EXPECT_EQ(p.bytes, "E8 03 00 00 30 F8 00 00");
}

TEST(XlPoints, AbsoluteWithoutACurrentPoint) {
  POINTL current{29990, 0};
  // Current point given but no relative flag: absolute, current still advanced.
  Packed p = Pack({{30000, 0}, {30010, 0}}, nullptr, &current, false, false);
  EXPECT_FALSE(p.relative);
  EXPECT_EQ(p.type, xl::eSInt16);
  EXPECT_EQ(p.bytes, "30 75 00 00 3A 75 00 00");
  EXPECT_TRUE(current == (POINTL{30010, 0}));
}

TEST(XlPoints, BezierPointsAreRelativeToTheCurveStart) {
  POINTL current{100, 100};
  // The first three points are offsets from (100, 100), the next three from (130, 100), where the
  // first curve ends; y = 90 thus becomes -10, or F6.
  Packed p = Pack({{110, 100}, {120, 110}, {130, 100}, {140, 100}, {150, 90}, {160, 100}}, nullptr,
                  &current, true, true);
  EXPECT_TRUE(p.relative);
  EXPECT_EQ(p.type, xl::eSByte);
  EXPECT_EQ(p.bytes, "0A 00 14 0A 1E 00 0A 00 14 F6 1E 00");
  EXPECT_TRUE(current == (POINTL{160, 100}));
}

TEST(XlPoints, StopsBeforeThePointNoTypeHolds) {
  // 40000 needs eUInt16, -1 then needs a signed type: no common type.
  Packed p = Pack({{0, 0}, {40000, 0}, {-1, 0}, {5, 5}}, nullptr, nullptr, false, false);
  // The masks of 40000 (4) and -1 (10) share no bit, so the list ends there. (5, 5) stays out too,
  // as a list is an unbroken run from the first point.
  EXPECT_EQ(p.count, 2);
  EXPECT_EQ(p.type, xl::eUInt16);
  EXPECT_EQ(p.bytes, "00 00 00 00 40 9C 00 00");
}

TEST(XlPoints, NothingFits) {
  Packed p = Pack({{70000, 0}}, nullptr, nullptr, false, false);
  EXPECT_EQ(p.count, 0);
  EXPECT_EQ(p.type, 0xFF);
  EXPECT_EQ(p.bytes, "");
  BYTE type;
  LONG count = 0;
  EXPECT_EQ(xl_PackPoints(nullptr, 1, nullptr, nullptr, &type, &count, nullptr, nullptr, FALSE),
            nullptr);
  // A count of -1 marks a bad argument, distinct from the 0 that means the first point fits no
  // type.
  EXPECT_EQ(count, -1);
}

TEST(XlPoints, PointsAreMappedThroughTheFit) {
  CoordFit fit{100000, 0, 4.0f, 4.0f};
  Packed p = Pack({{200000, 0}, {0, 0}}, &fit, nullptr, false, false);
  EXPECT_EQ(p.type, xl::eSInt16);
  EXPECT_EQ(p.bytes, "A8 61 00 00 58 9E 00 00");  // 25000, -25000
}

TEST(XlPoints, SeventyThousandPointsInTwoLists) {
  Points pts(70000);
  for (std::size_t i = 0; i < pts.size(); ++i) pts[i] = {static_cast<LONG>(i % 100), 7};
  BYTE type;
  LONG count;
  BYTE* first =
      xl_PackPoints(nullptr, 70000, pts.data(), nullptr, &type, &count, nullptr, nullptr, FALSE);
  ASSERT_NE(first, nullptr);
  // An array's count is at most a 16-bit value, so one list ends at 65535 points and the caller
  // resumes from that index.
  EXPECT_EQ(count, 65535);
  EXPECT_EQ(type, xl::eSByte);
  EXPECT_EQ(GlobalSize(first), 2u * 65535);
  EXPECT_EQ(first[2 * 65534], 65534 % 100);
  GlobalFree(first);
  BYTE* second = xl_PackPoints(nullptr, 70000 - 65535, pts.data() + 65535, nullptr, &type, &count,
                               nullptr, nullptr, FALSE);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(count, 4465);
  EXPECT_EQ(second[0], 65535 % 100);
  GlobalFree(second);
}

}  // namespace
