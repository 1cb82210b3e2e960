// Placement of a turned mark box and the mapping of its points.
#include "settings/lay_transform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sines and cosines in float are not exact, a quarter turn's cosine not being quite 0, so
// positions are compared to a hundredth of a unit.
constexpr float kTol = 0.01f;

struct PlaceCase {
  const char* name;
  float pageW, pageH, boxW, boxH;
  SHORT angle;
  int mode;
  WORD code;
  float tx, ty;
};

// The offset is the anchor's share of the free space plus a push that brings the turned box back
// onto the page. Centred without a turn it is (1000 - 200) / 2 = 400 and (800 - 100) / 2 = 350. At
// 90 degrees the box takes 100 x 200, so right gives 1000 - 100 = 900 and the push down is 200.
// Turned 180 degrees about its centre, the push is 200 and 100, which makes the centred row 600
// and 450.
TEST(LayBuildTransform, PlacesTheBoxAtItsAnchor) {
  // clang-format off
  const PlaceCase cases[] = {
      {"angle 0 stays at the corner", 1000, 800, 200, 100, 0, 0, LAY_POS_LEFT | LAY_POS_TOP, 0, 0},
      {"centre, middle", 1000, 800, 200, 100, 0, 0, LAY_POS_CENTRE | LAY_POS_MIDDLE, 400, 350},
      {"right, bottom", 1000, 800, 200, 100, 0, 0, LAY_POS_RIGHT | LAY_POS_BOTTOM, 800, 700},
      // 90 degrees about the corner: extents swap, pushed down by the width.
      {"90 degrees, right, top", 1000, 800, 200, 100, 90, 0, LAY_POS_RIGHT | LAY_POS_TOP, 900, 200},
      // -90 degrees: pushed right by the height instead.
      {"-90 degrees, left, top", 1000, 800, 200, 100, -90, 0, LAY_POS_LEFT | LAY_POS_TOP, 100, 0},
      // About the centre the extents stay W x H.
      {"180 about the centre", 1000, 800, 200, 100, 180, LAY_ROTATE_CENTRE, LAY_POS_LEFT | LAY_POS_TOP, 200, 100},
      {"180 about the centre, centred", 1000, 800, 200, 100, 180, LAY_ROTATE_CENTRE,
       LAY_POS_CENTRE | LAY_POS_MIDDLE, 600, 450},
  };
  // clang-format on
  for (const PlaceCase& c : cases) {
    LayoutTransform t{};
    EXPECT_EQ(lay_BuildTransform(c.pageW, c.pageH, c.boxW, c.boxH, c.angle, c.mode, c.code, &t), 1)
        << c.name;
    EXPECT_NEAR(t.tx, c.tx, kTol) << c.name;
    EXPECT_NEAR(t.ty, c.ty, kTol) << c.name;
    // A placed box counts as one but has no grid, so columns and rows stay 0.
    EXPECT_EQ(t.columns, 0) << c.name;
    EXPECT_EQ(t.rows, 0) << c.name;
  }
}

TEST(LayBuildTransform, TurnedBoxCornersStayOnTheNonNegativeSide) {
  // Each corner of a 200 x 100 box turned about its corner maps inside the
  // extents the placement used.
  for (SHORT angle : {SHORT(0), SHORT(30), SHORT(45), SHORT(90), SHORT(-30), SHORT(-90)}) {
    LayoutTransform t{};
    ASSERT_EQ(lay_BuildTransform(1000, 1000, 200, 100, angle, 0, LAY_POS_LEFT | LAY_POS_TOP, &t),
              1);
    // A turn either way needs the same extents, so the angle's size is enough. At 30 degrees they
    // are about 223.2 wide and 186.6 high.
    const float a = static_cast<float>(std::abs(angle)) * 3.1415926536f / 180.0f;
    const float width = 200 * std::cos(a) + 100 * std::sin(a);
    const float height = 200 * std::sin(a) + 100 * std::cos(a);
    // The mapping keeps lines straight, so if the four corners lie inside the extents, so does the
    // rest of the box.
    for (LayPoint corner :
         {LayPoint{0, 0}, LayPoint{200, 0}, LayPoint{0, 100}, LayPoint{200, 100}}) {
      LayPoint p{};
      ASSERT_EQ(lay_MapPoint(&t, corner, 0, &p), 0);
      EXPECT_GE(p.x, -kTol) << angle;
      EXPECT_GE(p.y, -kTol) << angle;
      EXPECT_LE(p.x, width + kTol) << angle;
      EXPECT_LE(p.y, height + kTol) << angle;
    }
  }
}

struct TileCase {
  const char* name;
  float pageW, pageH, boxW, boxH;
  SHORT angle;
  LONG answer;
  WORD columns, rows;
};

// A partly covered column or row counts as a full one: 1000 / 300 leaves a remainder and gives 4,
// while 6600 / 300 is exactly 22. Turned by 90 degrees, 300 x 100 takes 100 x 300, giving 11
// columns and 4 rows on 1050. At 150 degrees the computed width is about -210, which is refused
// like an empty box.
TEST(LayBuildTransform, TilesTheWholePage) {
  const TileCase cases[] = {
      {"remainder adds a column and a row", 1000, 1000, 300, 300, 0, 16, 4, 4},
      {"exact fit adds nothing", 4800, 6600, 1000, 300, 0, 110, 5, 22},
      {"box larger than the page", 100, 100, 300, 300, 0, 1, 1, 1},
      {"turned 90: extents swap", 1050, 1050, 300, 100, 90, 44, 11, 4},
      {"empty box", 1000, 1000, 0, 0, 0, -1, 0, 0},
      {"no height", 1000, 1000, 50, 0, 0, -1, 0, 0},
      {"grid beyond 16 bits", 1.0e6f, 10, 1, 10, 0, -1, 0, 0},
      {"turned past the quarter: negative extent", 1000, 1000, 300, 100, 150, -1, 0, 0},
  };
  for (const TileCase& c : cases) {
    LayoutTransform t{};
    EXPECT_EQ(lay_BuildTransform(c.pageW, c.pageH, c.boxW, c.boxH, c.angle, 0, LAY_POS_REPEAT, &t),
              c.answer)
        << c.name;
    // A refused grid must leave both counts at 0.
    EXPECT_EQ(t.columns, c.columns) << c.name;
    EXPECT_EQ(t.rows, c.rows) << c.name;
  }
  EXPECT_EQ(lay_BuildTransform(1, 1, 1, 1, 0, 0, 0, nullptr), -1);
}

TEST(LayBuildTransform, TileCountIsCapped) {
  LayoutTransform t{};
  // Each side still fits in 16 bits, but 65000 * 65000 is over four thousand million, more than a
  // LONG holds, so the answer is the cap.
  EXPECT_EQ(lay_BuildTransform(65000, 65000, 1, 1, 0, 0, LAY_POS_REPEAT, &t), LAY_MAX_TILES);
}

// Tiles are numbered along each row first. With four columns, index 4 starts the second row,
// moving (10, 20) to (10, 320), and 15 is the last tile, 900 further both ways. Index 16 and
// negative ones lie outside the grid.
TEST(LayMapPoint, MovesByTheTileAndRefusesOutsideTheGrid) {
  LayoutTransform t{};
  ASSERT_EQ(lay_BuildTransform(1000, 1000, 300, 300, 0, 0, LAY_POS_REPEAT, &t), 16);
  struct {
    LONG index;
    int result;
    LayPoint expected;
    // clang-format off
  } const cases[] = {
      {0, 0, {10, 20}}, {1, 0, {310, 20}}, {4, 0, {10, 320}}, {15, 0, {910, 920}}, {16, -1, {}}, {-1, -1, {}},
  };
  // clang-format on
  for (const auto& c : cases) {
    LayPoint p{-7, -7};
    EXPECT_EQ(lay_MapPoint(&t, {10, 20}, c.index, &p), c.result) << c.index;
    if (c.result == 0) {
      EXPECT_NEAR(p.x, c.expected.x, kTol) << c.index;
      EXPECT_NEAR(p.y, c.expected.y, kTol) << c.index;
    }
  }
  LayPoint p{};
  EXPECT_EQ(lay_MapPoint(nullptr, {0, 0}, 0, &p), -1);
  EXPECT_EQ(lay_MapPoint(&t, {0, 0}, 0, nullptr), -1);
}

TEST(LayMapPoint, PlacedBoxIgnoresTheIndexAndTurns) {
  LayoutTransform t{};
  ASSERT_EQ(lay_BuildTransform(1000, 800, 200, 100, 90, 0, LAY_POS_LEFT | LAY_POS_TOP, &t), 1);
  LayPoint p{};
  // (200, 0), the box's far end of its base line, turns up to the top.
  ASSERT_EQ(lay_MapPoint(&t, {200, 0}, 5, &p), 0);
  EXPECT_NEAR(p.x, 0, kTol);
  EXPECT_NEAR(p.y, 0, kTol);
  ASSERT_EQ(lay_MapPoint(&t, {0, 0}, 0, &p), 0);
  EXPECT_NEAR(p.x, 0, kTol);
  EXPECT_NEAR(p.y, 200, kTol);
}

}  // namespace
