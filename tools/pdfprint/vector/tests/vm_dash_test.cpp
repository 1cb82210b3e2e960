// Paths cut into dashes before they reach the driver: where each dash
// starts and ends, how the phase shifts the pattern, odd patterns, patterns
// that cannot dash, and dashes that run round a corner.
#include "vm_canvas.h"

#include <gmock/gmock.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

using Polyline = std::vector<std::pair<double, double>>;

VmPath Open(const Polyline& points, bool closed = false) {
  VmPath path{VmFigure{{points[0].first, points[0].second}, {}, closed}};
  for (size_t i = 1; i < points.size(); ++i) vm_LineTo(path, {points[i].first, points[i].second});
  return path;
}

// Each figure's points, rounded to thousandths.
std::vector<Polyline> Figures(const VmPath& path) {
  auto round = [](double v) { return std::round(v * 1000) / 1000; };
  std::vector<Polyline> out;
  for (const VmFigure& f : path) {
    Polyline line{{round(f.start.x), round(f.start.y)}};
    for (const VmRun& r : f.runs)
      for (VmPoint p : r.points) line.emplace_back(round(p.x), round(p.y));
    out.push_back(line);
  }
  return out;
}

TEST(DashTest, CutsFiguresIntoTheirDashes) {
  const struct {
    const char* what;
    VmPath path;
    std::vector<double> dash;
    double phase;
    std::vector<Polyline> dashes;
    // clang-format off
  } cases[] = {
      {"on 3 off 2", Open({{0, 0}, {10, 0}}), {3, 2}, 0, {{{0, 0}, {3, 0}}, {{5, 0}, {8, 0}}}},
      {"phase into the second dash", Open({{0, 0}, {10, 0}}), {3, 2}, 4, {{{1, 0}, {4, 0}}, {{6, 0}, {9, 0}}}},
      {"a phase beyond the pattern wraps", Open({{0, 0}, {10, 0}}), {3, 2}, 14, {{{1, 0}, {4, 0}}, {{6, 0}, {9, 0}}}},
      {"one entry is on and off alike", Open({{0, 0}, {10, 0}}), {2}, 0,
       {{{0, 0}, {2, 0}}, {{4, 0}, {6, 0}}, {{8, 0}, {10, 0}}}},
      {"a pixel on and off, the finest pattern that dashes", Open({{0, 0}, {4, 0}}), {1, 1}, 0,
       {{{0, 0}, {1, 0}}, {{2, 0}, {3, 0}}}},
      {"a dash runs round the corner", Open({{0, 0}, {4, 0}, {4, 4}}), {5, 10}, 0, {{{0, 0}, {4, 0}, {4, 1}}}},
      {"a closed figure dashes its closing side", Open({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true), {2, 12}, 13,
       {{{1, 0}, {3, 0}}, {{0, 1}, {0, 0}}}},
      {"every figure starts the pattern afresh",
       [] {
         VmPath p = Open({{0, 0}, {4, 0}});
         VmPath q = Open({{0, 5}, {4, 5}});
         p.push_back(q[0]);
         return p;
       }(),
       {1, 2}, 0, {{{0, 0}, {1, 0}}, {{3, 0}, {4, 0}}, {{0, 5}, {1, 5}}, {{3, 5}, {4, 5}}}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Figures(vm_Dash(c.path, c.dash, c.phase)), c.dashes);
  }
}

TEST(DashTest, PatternsThatCannotDashLeaveThePathWhole) {
  const VmPath line = Open({{0, 0}, {10, 0}});
  // Without length, with a negative entry, or repeating within two pixels
  // (one or an odd count of entries repeats after twice their length).
  for (const std::vector<double>& dash : std::vector<std::vector<double>>{
           {0, 0}, {3, -1}, {NAN, 2}, {0}, {0.5, 0.5}, {0.0001, 0.0001}, {1.9, 0}, {0.9}}) {
    EXPECT_EQ(Figures(vm_Dash(line, dash, 0)), Figures(line));
  }
  EXPECT_EQ(Figures(vm_Dash(line, {3, 2}, INFINITY)), Figures(line));
}

TEST(DashTest, CurvesAreFollowedAlongTheirLength) {
  // A half circle of radius 100 drawn as two curves is about 314 long: a
  // pattern of 100 on, 100 off gives two dashes whose ends lie on it.
  VmPath arc{VmFigure{{100, 0}, {}, false}};
  const double k = 0.5522847498 * 100;
  vm_CurveTo(arc, {100, k}, {k, 100}, {0, 100});
  vm_CurveTo(arc, {-k, 100}, {-100, k}, {-100, 0});
  const VmPath dashed = vm_Dash(arc, {100, 100}, 0);
  ASSERT_EQ(dashed.size(), 2u);
  for (const VmFigure& f : dashed) {
    EXPECT_NEAR(std::hypot(f.start.x, f.start.y), 100, 0.5);
    for (const VmRun& r : f.runs)
      for (VmPoint p : r.points) EXPECT_NEAR(std::hypot(p.x, p.y), 100, 0.5);
  }
  // The dashes run 0 to 100 and 200 to 300 along the arc: they end at
  // angles of 1 and 3 radians.
  EXPECT_NEAR(dashed[0].runs.back().points.back().x, 100 * std::cos(1.0), 0.2);
  EXPECT_NEAR(dashed[1].runs.back().points.back().x, 100 * std::cos(3.0), 0.2);
}

}  // namespace
