// Imposition: the cells of every N-up grid and order as properties (inside
// the printable area, apart, each page in its own cell), the booklet
// arithmetic, the poster grid, and the layouts that leave no room for a
// page.
#include "job/imp_matrix.h"
#include "job/job_sheet.h"
#include "job/job_store.h"
#include "front/pdev.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// A4 at 600 dpi with 4.2 mm unprintable edges, for page and sheet.
PaperGeometry A4() {
  PaperGeometry g{};
  g.paperCode = 9;
  g.width = 2100;
  g.length = 2970;
  g.printableWidth = 2016;
  g.printableLength = 2886;
  g.offsetX = g.offsetY = 42;
  g.marginLeft = g.marginRight = g.marginTop = g.marginBottom = 42;
  g.duplexable = 1;
  return g;
}

PageLayout GridLayout(WORD grid, DWORD order, DWORD landscape) {
  PageLayout l{};
  l.page = l.sheet = A4();
  l.resolutionX = l.resolutionY = 600;
  l.zoomPercent = 100;
  l.nupGrid = grid;
  l.nupOrder = order;
  struct Shape {
    WORD grid;
    SHORT columns, rows;
  };
  for (Shape s : {Shape{1, 1, 1}, Shape{2, 1, 2}, Shape{4, 2, 2}, Shape{8, 2, 4}, Shape{16, 4, 4},
                  Shape{32, 4, 8}}) {
    if (s.grid == grid) {
      l.nupColumns = s.columns;
      l.nupRows = s.rows;
    }
  }
  l.nupRotated = grid == 2 || grid == 8 || grid == 32;
  l.landscape = landscape;
  l.pageLandscape = landscape;
  l.sheetLandscape = l.nupRotated ? !landscape : landscape;
  l.posterColumns = l.posterRows = 1;
  return l;
}

struct Box {
  double left, top, right, bottom;
};

// Where the page's printable area lands on the sheet (device units).
Box PageOnSheet(const PageLayout& l, int cell, int side) {
  PageMatrix m;
  EXPECT_EQ(imp_CellDeviceMatrix(&m, &l, cell, side), 0);
  ImpositionInput in;
  imp_BuildInput(&in, &l);
  const double w = in.printRight - in.printLeft, h = in.printBottom - in.printTop;
  Box b{1e9, 1e9, -1e9, -1e9};
  for (double x : {0.0, w}) {
    for (double y : {0.0, h}) {
      const double dx = m.a * x + m.c * y + m.tx, dy = m.b * x + m.d * y + m.ty;
      b = Box{std::min(b.left, dx), std::min(b.top, dy), std::max(b.right, dx),
              std::max(b.bottom, dy)};
    }
  }
  return b;
}

TEST(Imposition, EveryGridAndOrderFillsDistinctCellsInsideThePrintableArea) {
  const Box printable{99.2, 99.2, 4861.5, 6916.6};
  for (WORD grid : {1, 2, 4, 8, 16, 32}) {
    for (DWORD order = 0; order <= 6; ++order) {
      for (DWORD landscape : {0u, 1u}) {
        for (int side : {0, 1}) {
          SCOPED_TRACE(std::to_string(grid) + "-up order " + std::to_string(order) +
                       (landscape ? " landscape" : " portrait") + " side " + std::to_string(side));
          const PageLayout l = GridLayout(grid, order, landscape);
          std::vector<Box> cells;
          for (int cell = 0; cell < grid; ++cell) {
            LONG r[4];
            ASSERT_EQ(imp_CellRect(r, &l, cell, side), 0);
            const Box c{double(r[0]), double(r[1]), double(r[2]), double(r[3])};
            EXPECT_GE(c.left, printable.left - 1);
            EXPECT_GE(c.top, printable.top - 1);
            EXPECT_LE(c.right, printable.right + 1);
            EXPECT_LE(c.bottom, printable.bottom + 1);
            EXPECT_LT(c.left, c.right);
            EXPECT_LT(c.top, c.bottom);
            // The page placed in the cell stays inside it.
            const Box p = PageOnSheet(l, cell, side);
            EXPECT_GE(p.left, c.left - 2);
            EXPECT_GE(p.top, c.top - 2);
            EXPECT_LE(p.right, c.right + 2);
            EXPECT_LE(p.bottom, c.bottom + 2);
            for (const Box& o : cells) {
              const double w = std::min(c.right, o.right) - std::max(c.left, o.left);
              const double h = std::min(c.bottom, o.bottom) - std::max(c.top, o.top);
              EXPECT_FALSE(w > 1 && h > 1) << "cell " << cell << " overlaps an earlier one";
            }
            cells.push_back(c);
          }
          // Together the cells cover the printable area.
          double area = 0;
          for (const Box& c : cells) area += (c.right - c.left) * (c.bottom - c.top);
          EXPECT_NEAR(area, (printable.right - printable.left) * (printable.bottom - printable.top),
                      (printable.right - printable.left) * 2.0 * grid);
        }
      }
    }
  }
}

TEST(Imposition, ZoomBindingAndTurn) {
  PageLayout l = GridLayout(1, 0, 0);
  // 150 percent: the page is scaled by 1.5 and not fitted to its cell.
  l.zoomOn = 1;
  l.zoomPercent = 150;
  PageMatrix m;
  ASSERT_EQ(imp_CellDeviceMatrix(&m, &l, 0, 0), 0);
  EXPECT_FLOAT_EQ(m.a, 1.5f);
  EXPECT_FLOAT_EQ(m.d, 1.5f);

  // A binding on the left with the back side mirrored: the back takes its
  // margin on the right.
  l = GridLayout(1, 0, 0);
  l.bindingEdge = 1;
  l.duplexBinding = 2;
  l.bindingValues[0] = l.bindingValues[1] = 200;  // 20 mm
  const Box front = PageOnSheet(l, 0, 0), back = PageOnSheet(l, 0, 1);
  EXPECT_NEAR(front.left, 200 * 600 / 254.0, 2);
  EXPECT_NEAR(4961 - back.right, 200 * 600 / 254.0, 3);

  // A half turn keeps the page on the same place of the sheet.
  l = GridLayout(1, 0, 0);
  l.layoutOption = 3;
  ASSERT_EQ(imp_CellDeviceMatrix(&m, &l, 0, 0), 0);
  EXPECT_LT(m.a, 0);
  EXPECT_LT(m.d, 0);
  const Box turned = PageOnSheet(l, 0, 0);
  EXPECT_NEAR(turned.left, 99.2, 1);
  EXPECT_NEAR(turned.bottom, 6916.6, 1);
}

// No resolution, no printable area, or a binding margin that eats the
// sheet: no matrix at all, rather than a page placed mirrored or nowhere.
TEST(Imposition, LayoutsWithoutRoomForThePageAreRefused) {
  const struct {
    const char* name;
    void (*spoil)(PageLayout*);
  } cases[] = {
      {"no resolution", [](PageLayout* l) { l->resolutionX = l->resolutionY = 0; }},
      {"sheet without printable width", [](PageLayout* l) { l->sheet.printableWidth = 0; }},
      {"page without printable length", [](PageLayout* l) { l->page.printableLength = 0; }},
      {"binding wider than the sheet, fitted",
       [](PageLayout* l) {
         l->bindingEdge = 1;
         l->bindingValues[0] = 3000;
         l->fitToPage = 1;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageLayout l = GridLayout(4, 3, 0);
    c.spoil(&l);
    PageMatrix m;
    LONG r[4];
    EXPECT_EQ(imp_CellDeviceMatrix(&m, &l, 0, 0), -1);
    EXPECT_EQ(imp_CellRect(r, &l, 0, 0), -1);
  }
  PageMatrix m;
  const PageLayout l = GridLayout(4, 3, 0);
  EXPECT_EQ(imp_CellDeviceMatrix(&m, &l, 32, 0), -1);
  EXPECT_EQ(imp_CellDeviceMatrix(&m, &l, 0, 2), -1);
}

TEST(Imposition, BookletArithmetic) {
  // Sheet sides of pages first..last.
  EXPECT_EQ(imp_BookletSideCount(0, 9, 0), 6);
  EXPECT_EQ(imp_BookletSideCount(0, 9, 1), 5);
  EXPECT_EQ(imp_BookletSideCount(4, 7, 0), 2);
  EXPECT_EQ(imp_BookletSideCount(5, 3, 0), 0) << "a range that ends before it begins";

  WORD ranges[8] = {};
  EXPECT_EQ(imp_SplitBookletSets(40, 0, 3, nullptr), 4);
  ASSERT_EQ(imp_SplitBookletSets(40, 0, 3, ranges), 0);
  EXPECT_EQ(std::vector<WORD>(ranges, ranges + 8),
            (std::vector<WORD>{0, 11, 12, 23, 24, 31, 32, 39}));
  ASSERT_EQ(imp_SplitBookletSets(40, 1, 3, ranges), 0);
  EXPECT_EQ(std::vector<WORD>(ranges, ranges + 8),
            (std::vector<WORD>{32, 39, 24, 31, 12, 23, 0, 11}));
  EXPECT_EQ(imp_SplitBookletSets(9, 0, 4, ranges), 0);
  EXPECT_EQ(std::vector<WORD>(ranges, ranges + 2), (std::vector<WORD>{0, 8}))
      << "last page limited";
  EXPECT_EQ(imp_SplitBookletSets(40, 0, 0, nullptr), -1) << "no set size";

  EXPECT_EQ(imp_BookletSetComplete(0, 7, 2, 0), 1);
  EXPECT_EQ(imp_BookletSetComplete(0, 6, 2, 0), 2);
  EXPECT_EQ(imp_BookletSetComplete(0, 5, 2, 1), 1) << "a simplex cover counts two pages less";
  EXPECT_EQ(imp_BookletSetComplete(0, 99, 0, 0), 2);

  // An 8-page booklet, flipped for its back sides, bound on the left.
  const SHORT expected[4][2] = {{7, 0}, {1, 6}, {5, 2}, {3, 4}};
  for (WORD side = 0; side < 4; ++side) {
    EXPECT_EQ(imp_BookletPage(0, 7, side, 1, 0, 1, 0), expected[side][0]) << side;
    EXPECT_EQ(imp_BookletPage(0, 7, side, 1, 1, 1, 0), expected[side][1]) << side;
  }
  EXPECT_EQ(imp_BookletPage(0, 4, 0, 1, 0, 1, 0), kNoBookletPage) << "page 7 of a 5-page booklet";
}

TEST(Imposition, PosterGrid) {
  for (SHORT n : {2, 3, 4}) {
    PageLayout l = GridLayout(1, 0, 0);
    l.posterColumns = l.posterRows = n;
    PosterGrid g;
    ASSERT_EQ(imp_PosterGrid(l, &g), 0);
    EXPECT_EQ(g.columns, n);
    EXPECT_EQ(g.rowMajor, 1);
    EXPECT_EQ(g.lastColumn, n - 1);
    EXPECT_EQ(g.lastRow, n - 1);
    EXPECT_FLOAT_EQ(g.matrix.a, static_cast<FLOAT>(n));
    EXPECT_NEAR(g.tileWidth, 2016 * 600 / 254.0, 0.01);
  }
  // A landscape page on a portrait poster lies turned: columns first, rows
  // from the last.
  PageLayout turned = GridLayout(1, 0, 0);
  turned.pageLandscape = 1;
  turned.posterColumns = turned.posterRows = 2;
  PosterGrid g;
  ASSERT_EQ(imp_PosterGrid(turned, &g), 0);
  EXPECT_EQ(g.rowMajor, 0);
  EXPECT_EQ(g.rowStep, -1);
  EXPECT_EQ(g.firstRow, 1);
  // A poster whose size does not fit the layout's 16-bit lengths.
  PageLayout huge = GridLayout(1, 0, 0);
  huge.sheet.width = 9100;
  huge.sheet.printableWidth = 9000;
  huge.posterColumns = huge.posterRows = 4;
  EXPECT_EQ(imp_PosterGrid(huge, &g), -1);
  huge.posterColumns = huge.posterRows = 0;
  EXPECT_EQ(imp_PosterGrid(huge, &g), -1);
}

// A mark drawn at an offset: its origin where the page's point (dx, dy)
// lies, turned with the page, and half turned on a booklet sheet.
TEST(Imposition, MarkAtAnOffset) {
  auto pdev = std::make_unique<Pdev>();
  pdev->layout = GridLayout(1, 0, 0);
  PageMatrix at0, moved, up;
  ASSERT_EQ(imp_ComputeOffsetMatrix(pdev.get(), &at0, 0, 0, 0), 0);
  ASSERT_EQ(imp_ComputeOffsetMatrix(pdev.get(), &moved, 600, 0, 0), 0);
  ASSERT_EQ(imp_ComputeOffsetMatrix(pdev.get(), &up, 0, 600, 0), 0);
  EXPECT_NEAR(moved.tx - at0.tx, 600, 1);
  EXPECT_NEAR(moved.ty - at0.ty, 0, 1);
  EXPECT_NEAR(up.ty - at0.ty, 600, 1);
  EXPECT_NEAR(at0.tx, 99.2, 1) << "the printable area's corner";
  EXPECT_NEAR(at0.ty, 99.2, 1);
  // A landscape page: the page's x runs up the sheet.
  PageMatrix landscape, landscapeMoved;
  ASSERT_EQ(imp_ComputeOffsetMatrix(pdev.get(), &landscape, 0, 0, 1), 0);
  ASSERT_EQ(imp_ComputeOffsetMatrix(pdev.get(), &landscapeMoved, 600, 0, 1), 0);
  EXPECT_NEAR(std::abs(landscapeMoved.ty - landscape.ty), 600, 1);
  EXPECT_NEAR(landscapeMoved.tx, landscape.tx, 1);
  EXPECT_FLOAT_EQ(at0.a, 1);
  // Turned page layouts half turn the mark with the page.
  pdev->layout.layoutOption = 3;
  PageMatrix turned;
  ASSERT_EQ(imp_ComputeOffsetMatrix(pdev.get(), &turned, 0, 0, 0), 0);
  EXPECT_FLOAT_EQ(turned.a, -1);
  EXPECT_FLOAT_EQ(turned.d, -1);
  // On a booklet sheet an upright mark is half turned, and turned back
  // again with the binding on the other edge.
  pdev->layout.layoutOption = 0;
  pdev->job.booklet = 1;
  pdev->layout.bookletOptionOn = 0;  // the gutter option does not decide
  pdev->layout.bookletBinding = 1;
  ASSERT_EQ(imp_ComputeOffsetMatrix(pdev.get(), &turned, 0, 0, 0), 0);
  EXPECT_FLOAT_EQ(turned.a, -1);
  pdev->layout.bookletBinding = 2;
  ASSERT_EQ(imp_ComputeOffsetMatrix(pdev.get(), &turned, 0, 0, 0), 0);
  EXPECT_FLOAT_EQ(turned.a, 1);
  EXPECT_NEAR(turned.tx, at0.tx, 1);
}

TEST(Imposition, LandscapeOnSheet) {
  const struct {
    WORD grid;
    DWORD landscape;
    DWORD booklet;
    int turned;
  } cases[] = {
      {1, 0, 0, 0}, {1, 1, 0, 1},  // one page a sheet: as the page lies
      {2, 0, 0, 1}, {2, 1, 0, 0},  // 2-up turns each page
      {4, 0, 0, 0}, {4, 1, 0, 1},  // 4-up keeps it
      {1, 0, 1, 1}, {1, 1, 1, 0},  // a booklet turns it
  };
  auto pdev = std::make_unique<Pdev>();
  for (const auto& c : cases) {
    pdev->layout = GridLayout(c.grid, 0, c.landscape);
    pdev->job.booklet = c.booklet;
    pdev->layout.bookletOptionOn = !c.booklet;  // the gutter option does not decide
    EXPECT_EQ(imp_IsLandscapeOnSheet(pdev.get()), c.turned)
        << c.grid << "-up landscape " << c.landscape << " booklet " << c.booklet;
  }
  EXPECT_EQ(imp_IsLandscapeOnSheet(nullptr), 1);
}

// Counters at the end of their 16 bits, and side numbers that would read
// as "no page": the job stops there.
TEST(Imposition, SixteenBitCountersDoNotWrap) {
  auto pdev = std::make_unique<Pdev>();
  pdev->state.jobFlags = JOB_STARTED | JOB_OUTPUT_BEGUN | JOB_SHEET_OPEN | JOB_PAGE_OPEN;
  pdev->state.logicalPages = 0xFFFF;
  EXPECT_EQ(job_FinishLogicalPage(pdev.get()), -1);
  EXPECT_EQ(pdev->state.logicalPages, 0xFFFF);
  pdev->state.logicalPages = 10;
  pdev->state.sidesDone = 0xFFFF;
  EXPECT_EQ(job_FinishLogicalPage(pdev.get()), -1);
  pdev->state.jobFlags = JOB_STARTED | JOB_OUTPUT_BEGUN;
  EXPECT_EQ(job_StartSheet(pdev.get()), -1);

  pdev->state.recordFlags = REC_OPEN;
  pdev->state.firstStoredSide = 0x8000;
  pdev->state.storedSides = 0;
  EXPECT_EQ(job_RecordSide(pdev.get(), 0x8000, 1, REC_KEEP), -1);
  EXPECT_EQ(pdev->state.recordFlags, REC_OPEN);
}

}  // namespace
