// Sheets as a person holds them: documents printed through the platform's
// GDI into the real pxlgfx, the job drawn by the PCL XL renderer, and where
// each page landed on the sheet read off the drawing.
#include "gdi_device.h"
#include "pxl_render.h"

#include <platform/win/gdi_draw.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

// The colour page n (from 1) is filled with: every page its own, exactly.
std::uint32_t PageColour(int n) {
  return static_cast<std::uint32_t>((20 + 7 * n) << 16 | (250 - 6 * n) << 8 | 90);
}

struct Placed {
  double x = 0, y = 0;  // centre of the page's colour on the sheet, in pixels
  double markX = 0, markY = 0;  // centre of the black mark at the page's top left
  long count = 0, marks = 0;
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // the colour's box
};

class SheetTest : public gditest::DeviceTest {
 protected:
  // Prints `pages` pages, each filled with its colour and marked black at
  // its top left corner, and draws the job's first sheet side.
  pxl::RenderedPage PrintNumbered(int pages, const gditest::DeviceSettings& settings) {
    std::vector<pxl::RenderedPage> sides = PrintNumberedSides(pages, settings);
    return sides.empty() ? pxl::RenderedPage{} : std::move(sides[0]);
  }
  std::vector<pxl::RenderedPage> PrintNumberedSides(int pages,
                                                    const gditest::DeviceSettings& settings) {
    HDC hdc = Start(settings);
    if (hdc == nullptr) return {};
    const int width = GetDeviceCaps(hdc, HORZRES), height = GetDeviceCaps(hdc, VERTRES);
    for (int n = 1; n <= pages; ++n) {
      if (n > 1) NextPage();
      const std::uint32_t c = PageColour(n);
      HBRUSH fill = CreateSolidBrush(RGB(c >> 16, (c >> 8) & 0xFF, c & 0xFF));
      HGDIOBJ old = SelectObject(hdc, fill);
      PatBlt(hdc, 0, 0, width, height, PATCOPY);
      SelectObject(hdc, old);
      DeleteObject(fill);
      PatBlt(hdc, 0, 0, width / 4, height / 4, BLACKNESS);
    }
    EndJob();
    pxl::RenderOptions options;
    options.dpi = 75;
    pxl::Rendering drawn = pxl::RenderJob(JobBytes(), options);
    EXPECT_TRUE(drawn.problems.empty()) << drawn.problems[0].message;
    return std::move(drawn.pages);
  }

  // Where each page of the side lies, by its colour and its mark.
  static std::map<int, Placed> Find(const pxl::RenderedPage& sheet, int pages) {
    std::map<std::uint32_t, int> byColour;
    for (int n = 1; n <= pages; ++n) byColour[PageColour(n)] = n;
    std::map<int, Placed> found;
    for (int y = 0; y < sheet.height; ++y) {
      for (int x = 0; x < sheet.width; ++x) {
        const auto it = byColour.find(sheet.At(x, y));
        if (it == byColour.end()) continue;
        Placed& p = found[it->second];
        p.x += x;
        p.y += y;
        ++p.count;
        p.left = std::min(p.left, x);
        p.right = std::max(p.right, x);
        p.top = std::min(p.top, y);
        p.bottom = std::max(p.bottom, y);
      }
    }
    for (auto& [n, p] : found) {
      p.x /= p.count;
      p.y /= p.count;
    }
    // A black pixel belongs to the mark of the page whose centre is nearest.
    for (int y = 0; y < sheet.height; ++y) {
      for (int x = 0; x < sheet.width; ++x) {
        if (sheet.At(x, y) != 0) continue;
        Placed* nearest = nullptr;
        double best = 0;
        for (auto& [n, p] : found) {
          const double d = (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
          if (nearest == nullptr || d < best) nearest = &p, best = d;
        }
        if (nearest == nullptr) continue;
        nearest->markX += x;
        nearest->markY += y;
        ++nearest->marks;
      }
    }
    for (auto& [n, p] : found) {
      if (p.marks == 0) continue;
      p.markX /= p.marks;
      p.markY /= p.marks;
    }
    return found;
  }
};

// The order in which a reader meets the pages: the sheet turned so that
// the pages stand upright (their marks at their top left), then rows
// (or columns) taken in the order the setting names.
std::vector<int> ReadingOrder(const std::map<int, Placed>& found, int order) {
  const Placed& first = found.at(1);
  // The page's "up" on the sheet: from the mark's side of the centre.
  const double ux = first.markX - first.x, uy = first.markY - first.y;
  // The page's left-up diagonal is (ux, uy); its up is that turned 45
  // degrees; the nearest axis says how the page stands.
  struct Frame {
    int across, down;  // which sheet axis (0 x, 1 y) and sign run along page x and page y
    int signAcross, signDown;
  } frame{};
  if (ux < 0 && uy < 0) frame = {0, 1, 1, 1};    // upright
  if (ux > 0 && uy > 0) frame = {0, 1, -1, -1};  // upside down
  if (ux < 0 && uy > 0) frame = {1, 0, -1, 1};   // top to the left
  if (ux > 0 && uy < 0) frame = {1, 0, 1, -1};   // top to the right
  struct Key {
    double a, d;
    int n;
  };
  std::vector<Key> keys;
  for (const auto& [n, p] : found) {
    const double pos[2] = {p.x, p.y};
    keys.push_back({frame.signAcross * pos[frame.across], frame.signDown * pos[frame.down], n});
  }
  // Rows and columns: positions within a few pixels are the same line.
  auto line = [](double v) { return std::lround(v / 8.0); };
  std::sort(keys.begin(), keys.end(), [&](const Key& l, const Key& r) {
    const long la = line(l.a), ra = line(r.a), ld = line(l.d), rd = line(r.d);
    switch (order) {
      case 4:  // top to bottom, left to right
        return la != ra ? la < ra : ld < rd;
      case 5:  // right to left, top to bottom
        return ld != rd ? ld < rd : la > ra;
      case 6:  // top to bottom, right to left
        return la != ra ? la > ra : ld < rd;
      default:  // left to right, top to bottom
        return ld != rd ? ld < rd : la < ra;
    }
  });
  std::vector<int> pages;
  for (const Key& k : keys) pages.push_back(k.n);
  return pages;
}

// Every N-up the model offers, with the page order it offers by default and
// with each one it names: the pages are met in the order the name says.
// Orders are the model's values: 3 left to right then top to bottom (the
// default), 4 top to bottom then left to right, 5 and 6 the same from the
// right.
struct NupCase {
  int nup;
  std::vector<int> orders;  // 0: the model's default
};

class NupOrder : public SheetTest, public ::testing::WithParamInterface<NupCase> {};

TEST_P(NupOrder, PagesFollowTheOrderTheirSettingNames) {
  const NupCase& c = GetParam();
  for (const int order : c.orders) {
    SCOPED_TRACE("order " + std::to_string(order));
    gditest::DeviceSettings settings;
    settings.settings = {{295, c.nup}};
    if (order != 0) settings.settings.push_back({264, order});
    const pxl::RenderedPage sheet = PrintNumbered(c.nup, settings);
    ASSERT_GT(sheet.width, 0);
    const std::map<int, Placed> found = Find(sheet, c.nup);
    ASSERT_EQ(found.size(), static_cast<size_t>(c.nup)) << "every page on the sheet";
    std::vector<int> expected(static_cast<size_t>(c.nup));
    for (int n = 1; n <= c.nup; ++n) expected[static_cast<size_t>(n - 1)] = n;
    EXPECT_EQ(ReadingOrder(found, order), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryNup, NupOrder,
                         ::testing::Values(NupCase{2, {0, 4, 5, 6}}, NupCase{4, {0, 4, 5, 6}},
                                           NupCase{8, {0, 4, 5, 6}}, NupCase{16, {0, 6}},
                                           NupCase{32, {0}}),
                         [](const ::testing::TestParamInfo<NupCase>& test) {
                           return "Nup" + std::to_string(test.param.nup);
                         });

// A booklet of four pages: the outer side holds pages 4 and 1, facing each
// other across the fold. A page smaller than its half is placed as its
// facing page's mirror image: level with it along the fold, and as far
// from the fold on its side.
TEST_F(SheetTest, FacingBookletPagesMirrorEachOtherAcrossTheFold) {
  gditest::DeviceSettings settings;
  settings.settings = {{321, 2}};
  const std::vector<pxl::RenderedPage> sides = PrintNumberedSides(4, settings);
  ASSERT_EQ(sides.size(), 2u);
  const std::map<int, Placed> found = Find(sides[0], 4);
  ASSERT_EQ(found.count(1), 1u);
  ASSERT_EQ(found.count(4), 1u);
  const Placed& a = found.at(1);
  const Placed& b = found.at(4);
  // The fold runs between the two pages; "along" is the fold's direction.
  const bool sideBySide = std::abs(a.x - b.x) > std::abs(a.y - b.y);
  const int alongA[2] = {sideBySide ? a.top : a.left, sideBySide ? a.bottom : a.right};
  const int alongB[2] = {sideBySide ? b.top : b.left, sideBySide ? b.bottom : b.right};
  EXPECT_NEAR(alongA[0], alongB[0], 2) << "level along the fold";
  EXPECT_NEAR(alongA[1], alongB[1], 2) << "level along the fold";
  const double fold = sideBySide ? sides[0].width / 2.0 : sides[0].height / 2.0;
  const double nearA = sideBySide ? (a.x < fold ? a.right : a.left) : (a.y < fold ? a.bottom : a.top);
  const double nearB = sideBySide ? (b.x < fold ? b.right : b.left) : (b.y < fold ? b.bottom : b.top);
  EXPECT_NEAR(std::abs(nearA - fold), std::abs(nearB - fold), 3) << "as far from the fold";
}

}  // namespace
