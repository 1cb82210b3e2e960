// The small decision rules: poster tile placement, the feed codes behind
// the image-rotation rule, the application extension's setting overrides
// and the 1-up page placement.
#include "job/imp_matrix.h"
#include "job_fixture.h"
#include "job/job_life.h"
#include "job/job_rules.h"
#include "job/job_sheet.h"
#include "front/pdev.h"

#include "ddmid.h"
#include <gtest/gtest.h>

#include <cstring>

namespace {

PosterGrid Grid(LONG rowMajor) {
  PosterGrid g{};
  g.matrix = PageMatrix{1, 0, 0, 1, 1000, 2000};
  g.tileWidth = 100;
  g.tileHeight = 50;
  g.columns = 2;
  g.rows = 2;
  g.rowMajor = rowMajor;
  g.firstColumn = 0;
  g.lastColumn = 1;
  g.columnStep = 1;
  g.firstRow = 0;
  g.lastRow = 1;
  g.rowStep = 1;
  return g;
}

TEST(PosterTiles, RowFirstWalk) {
  const PosterGrid g = Grid(1);
  const struct {
    WORD tile;
    int result;
    FLOAT tx, ty;
  } cases[] = {
      {0, 0, 1000, 2000}, {1, 0, 900, 2000}, {2, 0, 1000, 1950}, {3, 0, 900, 1950}, {4, -1, 0, 0}};
  for (const auto& c : cases) {
    PageMatrix m{};
    ASSERT_EQ(job_PosterTileMatrix(&m, &g, c.tile), c.result) << c.tile;
    if (c.result == 0) {
      EXPECT_EQ(m.tx, c.tx) << c.tile;
      EXPECT_EQ(m.ty, c.ty) << c.tile;
    }
  }
  // A grid turned by 90 degrees walks its rows backwards.
  PosterGrid turned = Grid(0);
  turned.firstRow = 1;
  turned.lastRow = 0;
  turned.rowStep = -1;
  PageMatrix m{};
  ASSERT_EQ(job_PosterTileMatrix(&m, &turned, 1), 0);
  EXPECT_EQ(m.tx, 1000);
  EXPECT_EQ(m.ty, 2000);
  ASSERT_EQ(job_PosterTileMatrix(&m, &turned, 0), 0);
  EXPECT_EQ(m.ty, 1950);
}

TEST(ImageRotation, FeedCodes) {
  const struct {
    WORD paper;
    WORD staple, punch;
    int demand;
    // clang-format off
  } finishing[] = {
      {9, 0x0101, 0, 1}, {9, 0x0303, 0, 2}, {9, 0x0606, 0, 2}, {8, 0x0606, 0, 1},
      {11, 0x0606, 0x0202, 1},  // the staple code decides nothing for paper 11: the punch code does
      {11, 0x0606, 0, 0},       {9, 0, 0x0404, 2}, {9, 0x0505, 0x0505, 0},
  };
  // clang-format on
  for (const auto& c : finishing) {
    const WORD codes[2] = {c.staple, c.punch};
    EXPECT_EQ(job_FinishingFeedCode(c.paper, codes), c.demand) << c.paper << " " << c.staple;
  }
  EXPECT_EQ(job_PageFeedCode(1, 0, 1, 0), 2);
  EXPECT_EQ(job_PageFeedCode(2, 0, 1, 0), 1);
  EXPECT_EQ(job_PageFeedCode(1, 0, 2, 0), 1);
  EXPECT_EQ(job_PageFeedCode(2, 0, 8, 0), 2);
  EXPECT_EQ(job_PageFeedCode(2, 1, 8, 7), 7);

  // Finishing asks for feed 1: no turn when the page is fed that way too.
  ImageRotationInput in{};
  in.paperCode = 9;
  in.finishing[0] = 0x0101;
  in.orientation = 2;  // page feed 1
  EXPECT_EQ(job_NeedsImageRotation(nullptr, &in), 0);
  in.orientation = 1;  // page feed 2
  EXPECT_EQ(job_NeedsImageRotation(nullptr, &in), 1);
  in.finishing[0] = 0;
  EXPECT_EQ(job_NeedsImageRotation(nullptr, &in), 0) << "no demand from finishing or tray";
}

using jobtest::JobTest;

class Rules : public JobTest {};

TEST_F(Rules, TrayPaperLevels) {
  // Tray 1 lists A4 at level 3 and user size at level 1.
  const struct {
    WORD source, paper;
    int level;
  } cases[] = {{1, 9, 3}, {1, 262, 1}, {1, 1, 0}, {7, 9, 0}, {3, 9, 0}, {0, 9, 0}, {1, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(job_TrayPaperLevel(db_, c.source, c.paper), c.level) << c.source << "/" << c.paper;
  }
  EXPECT_EQ(job_TrayPaperLevel(nullptr, 1, 9), 0);
}

// The feed a tray's paper level asks for, from the description the
// device context loaded, or from the printer's own file when it has none.
TEST_F(Rules, TrayFeedCodesComeFromTheLoadedDescription) {
  Pdev loaded{};
  loaded.model = db_->model;  // no printer to open: only the loaded description can answer
  loaded.companion = db_->companion;
  Pdev unloaded{};
  unloaded.printer = printer_;
  const struct {
    WORD source, paper, feedOption;
    int code;
  } cases[] = {{1, 9, 0, 2}, {1, 262, 0, 1}, {7, 9, 0, 0}, {1, 1, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(job_TrayFeedCode(&loaded, c.paper, c.source, c.feedOption), c.code)
        << c.source << "/" << c.paper;
    EXPECT_EQ(job_TrayFeedCode(&unloaded, c.paper, c.source, c.feedOption), c.code)
        << c.source << "/" << c.paper;
  }
  EXPECT_EQ(job_TrayFeedCode(nullptr, 9, 1, 0), 0);
}

TEST_F(Rules, ExtensionOverridesAreSavedAppliedAndRestored) {
  BYTE settings[kPdevSettingsSize] = {};
  auto* buffer = reinterpret_cast<SettingsBuffer*>(settings);
  auto value = [&](WORD id, WORD type) { return dm_GetValueAs(buffer, nullptr, id, type); };
  dm_SetValueAs(buffer, nullptr, DDMID_PAGES_PER_SHEET, VALTYPE_WORD, 4);
  dm_SetValueAs(buffer, nullptr, DDMID_DUPLEX, VALTYPE_SHORT, 2);
  dm_SetValueAs(buffer, nullptr, DDMID_COLOR_MODE, VALTYPE_WORD, 2);
  AppExtensionState state{};
  for (WORD& o : state.overrides) o = 0xFFFF;
  ASSERT_EQ(job_ApplyExtensionOverrides(buffer, &state), 0);
  EXPECT_EQ(state.applied, 1);
  EXPECT_EQ(state.saved[0], 4);
  EXPECT_EQ(value(295, VALTYPE_WORD), 4u) << "no override, nothing changed";

  state.overrides[0] = 1;  // 1-up
  state.forceMonochrome = 1;
  ASSERT_EQ(job_ApplyExtensionOverrides(buffer, &state), 0);
  EXPECT_EQ(value(295, VALTYPE_WORD), 1u);
  EXPECT_EQ(value(270, VALTYPE_WORD), 0u);
  EXPECT_EQ(state.saved[0], 4) << "the second application restored first";
  EXPECT_EQ(state.saved[6], 2);
  ASSERT_EQ(job_RestoreExtensionOverrides(buffer, &state), 0);
  EXPECT_EQ(value(295, VALTYPE_WORD), 4u);
  EXPECT_EQ(value(270, VALTYPE_WORD), 2u);
  EXPECT_EQ(value(16, VALTYPE_SHORT), 2u);
  EXPECT_EQ(job_ApplyExtensionOverrides(nullptr, &state), -1);
}

TEST_F(Rules, MediaSizeAndTrays) {
  Pdev pdev{};
  pdev.model = db_->model;
  pdev.companion = db_->companion;
  PaperGeometry sheet{262, 1000, 1500, 900, 1400, 50, 50, 0, 0, 50, 50, 50, 50, 1};
  WORD code = 0;
  FLOAT w = 0, l = 0;
  // A fixed paper with a code is named; a user size is sent in millimetres.
  ASSERT_EQ(ddd_GetRecord(1, db_->model, db_->companion, 10, 9, 0, &pdev.outputPaper.record),
            DDD_OK);
  ASSERT_EQ(job_MediaSizeOf(&pdev, &sheet, &code, &w, &l), 0);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(w, 0);
  ddd_FreeRecord(&pdev.outputPaper.record, -1);
  ASSERT_EQ(ddd_GetRecord(1, db_->model, db_->companion, 10, 262, 0, &pdev.outputPaper.record),
            DDD_OK);
  ASSERT_EQ(job_MediaSizeOf(&pdev, &sheet, &code, &w, &l), 0);
  EXPECT_EQ(code, kCustomMediaSize);
  EXPECT_EQ(w, 100.0f);
  EXPECT_EQ(l, 150.0f);
  // A range of sizes with a real code cannot be named.
  static_cast<PaperRecord*>(pdev.outputPaper.record)->mediaSize = 2;
  EXPECT_EQ(job_MediaSizeOf(&pdev, &sheet, &code, &w, &l), -1);
  ddd_FreeRecord(&pdev.outputPaper.record, -1);

  WORD source = 0;
  ASSERT_EQ(job_MediaSourceCode(&pdev, 1, &source), 0);
  EXPECT_EQ(source, 4);
  EXPECT_EQ(pdev.state.lastSource, 1);
  EXPECT_EQ(job_MediaSourceCode(&pdev, 3, &source), -1);
  EXPECT_EQ(pdev.state.lastSource, 3) << "the value is kept even when there is no such tray";

  EXPECT_EQ(job_TrayAllowsDuplex(&pdev, &sheet, 7), 1);
  EXPECT_EQ(job_TrayAllowsDuplex(&pdev, &sheet, 1), 0) << "tray 1 has no duplex";
  EXPECT_EQ(job_TrayAllowsDuplex(&pdev, &sheet, 3), 1) << "an unknown tray counts as allowed";
  sheet.duplexable = 0;
  EXPECT_EQ(job_TrayAllowsDuplex(&pdev, &sheet, 7), 0);
  EXPECT_EQ(job_TrayAllowsDuplex(&pdev, nullptr, 7), 1);
}

TEST(Imposition, OneUpPagePlacesThePrintableAreaOnTheSheet) {
  PageLayout layout{};
  layout.resolutionX = layout.resolutionY = 600;
  PaperGeometry a4{9, 2100, 2970, 2016, 2886, 42, 42, 0, 0, 42, 42, 42, 42, 1};
  layout.page = a4;
  layout.sheet = a4;
  layout.zoomPercent = 100;
  layout.nupGrid = 1;
  layout.nupColumns = layout.nupRows = 1;
  PageMatrix m{};
  ASSERT_EQ(imp_CellDeviceMatrix(&m, &layout, 0, 0), 0);
  const FLOAT offset = 42.0f * 600.0f / 254.0f;
  EXPECT_NEAR(m.a, 1, 1e-5);
  EXPECT_NEAR(m.b, 0, 1e-5);
  EXPECT_NEAR(m.c, 0, 1e-5);
  EXPECT_NEAR(m.d, 1, 1e-5);
  EXPECT_NEAR(m.tx, offset, 0.01);
  EXPECT_NEAR(m.ty, offset, 0.01);
  // Zoom 150 percent scales the page and skips the cell fit.
  layout.zoomOn = 1;
  layout.zoomPercent = 150;
  ASSERT_EQ(imp_CellDeviceMatrix(&m, &layout, 0, 0), 0);
  EXPECT_NEAR(m.a, 1.5, 1e-5);
  EXPECT_NEAR(m.d, 1.5, 1e-5);
  EXPECT_EQ(imp_CellDeviceMatrix(&m, &layout, 32, 0), -1);
  EXPECT_EQ(imp_CellDeviceMatrix(&m, &layout, 0, 2), -1);
  EXPECT_EQ(imp_BookletSideCount(0, 9, 0), 6);
  EXPECT_EQ(imp_BookletSideCount(0, 9, 1), 5);
}

}  // namespace
