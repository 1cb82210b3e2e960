// Sheets as a person holds them: documents printed through the platform's
// GDI into the real pxlgfx, the job drawn by the PCL XL renderer, and where
// each page landed on the sheet read off the drawing.
#include "gdi_device.h"
#include "pxl_render.h"

#include <platform/win/gdi_draw.h>

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <array>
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
  // dpi: the resolution the sides are drawn at.
  std::vector<pxl::RenderedPage> PrintNumberedSides(int pages,
                                                    const gditest::DeviceSettings& settings,
                                                    double dpi = 75) {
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
    options.dpi = dpi;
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

// How a page stands on the sheet: which sheet axis (0 x, 1 y) and sign
// run along the page's x (left to right as read) and y (top to bottom).
struct Frame {
  int across = 0, down = 1;
  int signAcross = 1, signDown = 1;
};

// The page's frame read off its mark at its top left: the mark's side of
// the centre is the page's left-up diagonal; the nearest axes say how the
// page stands.
Frame FrameOf(const Placed& page) {
  const double ux = page.markX - page.x, uy = page.markY - page.y;
  if (ux > 0 && uy > 0) return {0, 1, -1, -1};  // upside down
  if (ux < 0 && uy > 0) return {1, 0, -1, 1};   // top to the left
  if (ux > 0 && uy < 0) return {1, 0, 1, -1};   // top to the right
  return {0, 1, 1, 1};                          // upright
}

// The order in which a reader meets the pages: the sheet turned so that
// the pages stand upright (their marks at their top left), then rows
// (or columns) taken in the order the setting names.
std::vector<int> ReadingOrder(const std::map<int, Placed>& found, int order) {
  const Frame frame = FrameOf(found.at(1));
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

// Where a page smaller than its cell lies in it, by the alignment setting
// (382): each option is found by its name, and the corner it names is the
// corner of the cell the page moves to as the reader holds that page
// upright, on turned (2-up, 8-up) pages, on back sides and on a booklet's
// first page of each side alike (the page facing it takes the mirrored
// corner); Center centres it. The page is Letter or Legal on A4, so it
// leaves room along its height or along its width; an option is read as
// the move of the page's box from where Center puts it, along the page's
// own axes.
struct CornerCase {
  const char* name;
  int nup;
  short paper;   // 1 Letter: room above and below; 5 Legal: room beside
  short duplex;  // 2 long edge, 3 short edge
  int turn;      // layout option: 3 turns every page upside down
  bool booklet = false;  // a booklet, its two pages a side (nup 2)
};

class PagePosition : public SheetTest, public ::testing::WithParamInterface<CornerCase> {};

// The value of the option of setting 382 that the model's description
// names `name`; -1 when it names none so.
int AlignmentNamed(const std::string& name) {
  const YAML::Node source =
      YAML::LoadFile(std::string(VORN_SOURCE_DIR) + "/models/m640xe/m640xe.yaml");
  for (const YAML::Node& setting : source["document_settings"]) {
    if (setting["id"].as<int>() != 382) continue;
    for (const YAML::Node& label : setting["options"])
      for (const YAML::Node& option : source["document_options"])
        if (option["label"].as<std::string>() == label.as<std::string>() &&
            option["name"].as<std::string>() == name)
          return option["value"]["word"].as<int>();
  }
  return -1;
}

TEST_P(PagePosition, EachCornerIsTheCornerOfTheCellAsThePageIsRead) {
  const CornerCase& c = GetParam();
  // The setting's options by name and where each one's name says the
  // page goes: -1 towards its left or top, 1 towards its right or bottom,
  // 0 the middle.
  struct Corner {
    const char* name;
    int across, down;
    int value = -1;
  };
  Corner corners[] = {{"Top Left", -1, -1},
                       {"Top Right", 1, -1},
                       {"Bottom Right", 1, 1},
                       {"Bottom Left", -1, 1},
                       {"Center", 0, 0}};
  for (Corner& corner : corners) {
    corner.value = AlignmentNamed(corner.name);
    ASSERT_GE(corner.value, 0) << "the model names no option " << corner.name;
  }
  const int centre = corners[4].value;
  // The first page of the front side and of the back side, by side.
  const int firsts[2] = {1, c.nup + 1};
  std::map<int, std::array<Placed, 2>> placed;  // by value: front, back
  for (const Corner& corner : corners) {
    gditest::DeviceSettings settings;
    settings.settings = {{8, c.paper}, {262, 9}, {16, c.duplex}, {382, corner.value}};
    settings.settings.push_back(c.booklet ? std::pair<WORD, LONGLONG>{321, 2}
                                          : std::pair<WORD, LONGLONG>{295, c.nup});
    if (c.turn != 0) settings.settings.push_back({437, c.turn});
    const std::vector<pxl::RenderedPage> sides = PrintNumberedSides(2 * c.nup, settings, 40);
    ASSERT_EQ(sides.size(), 2u) << corner.name;
    for (int side = 0; side < 2; ++side) {
      const std::map<int, Placed> found = Find(sides[static_cast<size_t>(side)], 2 * c.nup);
      ASSERT_EQ(found.count(firsts[side]), 1u) << corner.name << " side " << side;
      placed[corner.value][static_cast<size_t>(side)] = found.at(firsts[side]);
    }
  }
  for (int side = 0; side < 2; ++side) {
    SCOPED_TRACE(side == 0 ? "front" : "back");
    const Placed& centred = placed[centre][static_cast<size_t>(side)];
    const Frame frame = FrameOf(centred);
    // The move of a choice's box from the centred one along the page's x
    // and y, in pixels.
    auto move = [&](const Placed& p) {
      const double d[2] = {(p.left + p.right - centred.left - centred.right) / 2.0,
                           (p.top + p.bottom - centred.top - centred.bottom) / 2.0};
      return std::array<double, 2>{frame.signAcross * d[frame.across],
                                   frame.signDown * d[frame.down]};
    };
    // The page has room along one of its axes; there every corner moves
    // it by the same distance, along the other not at all.
    double room[2] = {0, 0};
    for (const Corner& corner : corners)
      for (int axis = 0; axis < 2; ++axis)
        room[axis] = std::max(room[axis], std::abs(move(placed[corner.value][static_cast<size_t>(side)])[axis]));
    ASSERT_GT(std::max(room[0], room[1]), 3.0) << "the page leaves room in its cell";
    for (const Corner& corner : corners) {
      const Placed& p = placed[corner.value][static_cast<size_t>(side)];
      const std::array<double, 2> m = move(p);
      const int expected[2] = {corner.across, corner.down};
      for (int axis = 0; axis < 2; ++axis) {
        const bool free = room[axis] > 3.0;
        EXPECT_NEAR(m[axis], free ? expected[axis] * room[axis] : 0.0, 1.5)
            << corner.name << (axis == 0 ? " across" : " down");
      }
      const Frame stands = FrameOf(p);
      EXPECT_EQ(stands.across * 4 + stands.signAcross * 2 + stands.signDown,
                frame.across * 4 + frame.signAcross * 2 + frame.signDown)
          << corner.name << ": the page stands as the centred one";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryLayout, PagePosition,
    ::testing::Values(CornerCase{"OneUpLegal", 1, 5, 2, 0}, CornerCase{"TwoUpLetter", 2, 1, 2, 0},
                      CornerCase{"TwoUpLegalShortEdgeUpsideDown", 2, 5, 3, 3},
                      CornerCase{"FourUpLetterShortEdge", 4, 1, 3, 0},
                      CornerCase{"EightUpLegal", 8, 5, 2, 0},
                      CornerCase{"BookletLegal", 2, 5, 2, 0, true}),
    [](const ::testing::TestParamInfo<CornerCase>& test) { return test.param.name; });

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
