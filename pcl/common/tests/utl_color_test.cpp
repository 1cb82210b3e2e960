// Colour adjustment tables: the matrix and offsets built from the three
// controls, and their effect on pixels.
#include "utl_color.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(BuildColorAdjust, MatrixAndOffsetsOfTheControls) {
  const struct {
    const char* name;
    SHORT brightness, saturation, contrast;
    LONG diagonal[3];
    LONG redColumnOffDiagonal;  // matrix[1][0] and matrix[2][0]
    LONG offset;
  } cases[] = {
      {"all zero: identity", 0, 0, 0, {65536, 65536, 65536}, 0, 0},
      {"brightness 100", 100, 0, 0, {65536, 65536, 65536}, 0, 50 * 65536},
      {"brightness 150 acts as 100", 150, 0, 0, {65536, 65536, 65536}, 0, 50 * 65536},
      // S = 0.5: diagonal 0.3 + 0.35, 0.59 + 0.205, 0.11 + 0.445; column 0: 0.3 x 0.5.
      {"saturation -100", 0, -100, 0, {42598, 52101, 36372}, 9830, 0},
      // L = 0.7: diagonal 0.21 + 0.7, ...; column 0: 0.3 x (0.7 - 1); offset 76.5.
      {"contrast -100", 0, 0, -100, {59637, 53936, 63373}, -5898, 5013504},
      {"contrast -150 acts as -100", 0, 0, -150, {59637, 53936, 63373}, -5898, 5013504},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ColorAdjustTable t{};
    ASSERT_EQ(utl_BuildColorAdjust(&t, c.brightness, c.saturation, c.contrast), 0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(t.matrix[i][i], c.diagonal[i]) << i;
      EXPECT_EQ(t.offset[i], c.offset) << i;
    }
    EXPECT_EQ(t.matrix[1][0], c.redColumnOffDiagonal);
    EXPECT_EQ(t.matrix[2][0], c.redColumnOffDiagonal);
  }
  EXPECT_EQ(utl_BuildColorAdjust(nullptr, 0, 0, 0), -1);
}

TEST(ApplyColorAdjust, PixelsThroughTheTable) {
  // Pixels are blue, green, red in memory.
  const struct {
    const char* name;
    SHORT brightness, saturation, contrast;
    std::vector<BYTE> in, expected;
    // clang-format off
  } cases[] = {
      {"identity keeps every pixel", 0, 0, 0, {30, 20, 10, 0, 0, 0, 255, 255, 255}, {30, 20, 10, 0, 0, 0, 255, 255, 255}},
      {"brightness 100 adds 50", 100, 0, 0, {30, 20, 10, 250, 0, 100}, {80, 70, 60, 255, 50, 150}},
      {"brightness -100 subtracts 50 down to 0", -100, 0, 0, {30, 60, 255}, {0, 10, 205}},
      {"saturation -100 halves the distance to gray", 0, -100, 0, {0, 0, 255}, {38, 38, 166}},
      // Every control at its strongest: channels clamp at both ends.
      {"strongest controls", 100, 100, 100, {255, 255, 255, 0, 0, 255}, {255, 255, 255, 0, 0, 255}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ColorAdjustTable t{};
    ASSERT_EQ(utl_BuildColorAdjust(&t, c.brightness, c.saturation, c.contrast), 0);
    std::vector<BYTE> out(c.in.size(), 0xEE);
    utl_ApplyColorAdjust(&t, c.in.data(), out.data(), static_cast<DWORD>(c.in.size() / 3));
    EXPECT_EQ(out, c.expected);
    std::vector<BYTE> inPlace = c.in;
    utl_ApplyColorAdjust(&t, inPlace.data(), inPlace.data(), static_cast<DWORD>(c.in.size() / 3));
    EXPECT_EQ(inPlace, c.expected) << "in place";
  }
  const std::vector<BYTE> in = {1, 2, 3};
  std::vector<BYTE> out(3, 0);
  utl_ApplyColorAdjust(nullptr, in.data(), out.data(), 1);
  EXPECT_EQ(out, in) << "no table copies";
  utl_ApplyColorAdjust(nullptr, nullptr, out.data(), 1);
}

}  // namespace
