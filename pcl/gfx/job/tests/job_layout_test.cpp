// Layouts replayed from scenarios: N-up filling of sides, duplex counting,
// tray changes, copies collated by replay and reverse order, read back as
// the list of sheet sides with the logical pages each carries.
#include "job_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using jobtest::JobRun;
using jobtest::JobTest;
using Lines = std::vector<std::string>;

using jobtest::ExpectWellFormed;

// A document of `pages` pages, each with one gray rectangle; `before`
// holds scenario lines put before a page (by its 1-based number).
std::string Document(const std::string& settings, int pages,
                     const std::vector<std::pair<int, std::string>>& before = {}) {
  std::string text = "Setting 270 1\n" + settings + "StartDoc Layout\n";
  for (int n = 1; n <= pages; ++n) {
    for (const auto& [page, lines] : before) {
      if (page == n) text += lines;
    }
    text += "StartPage\nRect 100 100 400 400 gray 0\nSendPage\n";
  }
  return text + "EndDoc\n";
}

// Trays of the test description by their MediaSource: 1 the automatic
// tray 7, 4 tray 1 (no duplex), 5 tray 2. Every job is monochrome (class
// 01 before each BeginPage; "-" for the blank sides, which carry none).
TEST_F(JobTest, SidesOfEveryLayout) {
  const std::string duplex = "Setting 16 2\n", collate2 = "Setting 12 2\nSetting 18 1\n";
  const std::string reverse = "Setting 1312 1\n", tray2 = "Setting 265 2\n";
  const struct {
    const char* name;
    std::string settings;
    int pages;
    std::vector<std::pair<int, std::string>> before;
    Lines sides;
    // clang-format off
  } cases[] = {
      {"duplex, odd page count", duplex, 3, {}, {"1 01 p1", "1 01 p2", "1 01 p3"}},
      {"4-up, 6 pages", "Setting 295 4\n", 6, {}, {"1 01 p1 p2 p3 p4", "1 01 p5 p6"}},
      {"2-up duplex, 5 pages", "Setting 295 2\n" + duplex, 5, {}, {"1 01 p1 p2", "1 01 p3 p4", "1 01 p5"}},
      // A new tray on what would be a back side: the back is skipped.
      {"duplex, tray change onto a back side", duplex, 4, {{2, tray2}},
       {"1 01 p1", "skip", "5 01 p2", "5 01 p3", "5 01 p4"}},
      {"duplex, tray change onto a front side", duplex, 4, {{3, tray2}},
       {"1 01 p1", "1 01 p2", "5 01 p3", "5 01 p4"}},
      // Reverse order writes the skipped back, from the tray of its sheet.
      {"duplex reverse, tray change onto a back side", duplex + reverse, 4, {{2, tray2}},
       {"5 - blank", "skip", "5 01 p4", "5 01 p3", "5 01 p2", "1 - blank", "skip", "1 01 p1"}},
      // N-up sheets keep the job's first tray.
      {"2-up, tray change", "Setting 295 2\n", 4, {{2, tray2}}, {"1 01 p1 p2", "1 01 p3 p4"}},
      // Each collated copy starts on a new sheet.
      {"duplex, 2 collated copies", duplex + collate2, 3, {},
       {"1 01 p1", "1 01 p2", "1 01 p3", "1 - blank", "skip", "1 01 p1", "1 01 p2", "1 01 p3", "1 - blank", "skip"}},
      {"4-up duplex, 2 collated copies ending on a back", "Setting 295 4\n" + duplex + collate2, 5, {},
       {"1 01 p1 p2 p3 p4", "1 01 p5", "1 01 p1 p2 p3 p4", "1 01 p5"}},
      // A tray without duplex never gets a blank back.
      {"duplex from tray 1, 2 collated copies", "Setting 265 1\n" + duplex + collate2, 3, {},
       {"4 01 p1", "4 01 p2", "4 01 p3", "4 01 p1", "4 01 p2", "4 01 p3"}},
      {"3 collated copies, reverse", "Setting 12 3\nSetting 18 1\n" + reverse, 3, {},
       {"1 01 p3", "1 01 p2", "1 01 p1", "1 01 p3", "1 01 p2", "1 01 p1", "1 01 p3", "1 01 p2", "1 01 p1"}},
      // Uncollated copies are the printer's: the pages go once.
      {"2 uncollated copies", "Setting 12 2\n", 2, {}, {"1 01 p1", "1 01 p2"}},
      {"cover sheet, duplex", "Setting 332 2\nSetting 333 2\n" + duplex, 2, {},
       {"5 - blank", "5 - blank", "1 01 p1", "1 01 p2"}},
      {"cover sheet per collated copy", "Setting 332 2\nSetting 333 2\n" + collate2, 2, {},
       {"5 - blank", "1 01 p1", "1 01 p2", "5 - blank", "1 01 p1", "1 01 p2"}},
      {"first sheet from the cover tray, duplex", "Setting 332 1\nSetting 333 2\n" + duplex, 4, {},
       {"5 01 p1", "5 01 p2", "1 01 p3", "1 01 p4"}},
      {"first side from the cover tray, simplex", "Setting 332 1\nSetting 333 2\n", 3, {},
       {"5 01 p1", "1 01 p2", "1 01 p3"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JobRun run = Run(Document(c.settings, c.pages, c.before));
    ExpectWellFormed(run);
    EXPECT_EQ(run.Sides(), c.sides);
    EXPECT_TRUE(run.spooled.ended && !run.spooled.aborted);
  }
}

// A cover sheet at the end of a reversed duplex job: printers of a PCL XL
// class below 1.1.9.3 (setting 8205) also need its blank back side; the
// class the job writes in its stream (clamped to 2.0 to 2.1) does not decide.
TEST_F(JobTest, AnOldPrinterGetsTheBackOfTheLastCoverSheet) {
  const std::string job = "Setting 332 2\nSetting 333 2\nSetting 16 2\nSetting 1312 1\n";
  const struct {
    const char* name;
    DWORD classWord;
    int blanks;
  } cases[] = {
      {"class 1.1.9.2", 0x1010902, 2},
      {"class 1.1.9.3", 0x1010903, 1},
      {"class 2.1", 0x2010000, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JobRun run = Run(Document(job + "Setting 8205 " + std::to_string(c.classWord) + "\n", 2));
    ExpectWellFormed(run);
    const Lines sides = run.Sides();
    EXPECT_EQ(std::count(sides.begin(), sides.end(), "5 - blank"), c.blanks);
  }
}

// A side left part-filled at the end of the document is ended there, and
// the trace says so after its EndPage.
TEST_F(JobTest, PartFilledSideEndsWithTheDocument) {
  JobRun run = Run(Document("Setting 295 4\n", 6));
  const Lines frame = run.Frame();
  ASSERT_GE(frame.size(), 8u);
  const Lines tail(frame.end() - 8, frame.end() - 4);
  EXPECT_EQ(tail, (Lines{"EndPage", "Comment \"[0ms]EndPage of Physical\"",
                         "Comment \"[0ms]EndJob with left Nup\"", "Comment \"[0ms]EndJob\""}));
}

// Booklets: every page recorded, then paired onto sheet sides, the higher
// page of a side first. Monochrome replayed sides carry the class comment of
// every monochrome sheet.
TEST_F(JobTest, BookletSides) {
  const std::string booklet = "Setting 321 2\n";
  const struct {
    const char* name;
    std::string settings;
    int pages;
    Lines sides;
    // clang-format off
  } cases[] = {
      {"4 pages", booklet, 4, {"1 01 p4 p1", "1 01 p3 p2"}},
      // Pages 6 to 8 of the two sheets stay empty halves.
      {"5 pages", booklet, 5, {"1 01 p1", "1 01 p2", "1 01 p3", "1 01 p5 p4"}},
      {"8 pages", booklet, 8, {"1 01 p8 p1", "1 01 p7 p2", "1 01 p6 p3", "1 01 p5 p4"}},
      {"8 pages in sets of one sheet", booklet + "Setting 446 2\nSetting 323 1\n", 8,
       {"1 01 p4 p1", "1 01 p3 p2", "1 01 p8 p5", "1 01 p7 p6"}},
      {"8 pages split evenly into sets of one sheet", booklet + "Setting 446 1\nSetting 5158 1\n", 8,
       {"1 01 p4 p1", "1 01 p3 p2", "1 01 p8 p5", "1 01 p7 p6"}},
      {"5 pages, reverse order", booklet + "Setting 1312 1\n", 5, {"1 01 p5 p4", "1 01 p3", "1 01 p2", "1 01 p1"}},
      {"4 pages, 2 collated copies", booklet + "Setting 12 2\nSetting 18 1\n", 4,
       {"1 01 p4 p1", "1 01 p3 p2", "1 01 p4 p1", "1 01 p3 p2"}},
      // The outer sheet (pages 1 and 2 on it) comes from the cover tray.
      {"8 pages, cover tray", booklet + "Setting 332 1\nSetting 333 2\n", 8,
       {"5 01 p8 p1", "5 01 p7 p2", "1 01 p6 p3", "1 01 p5 p4"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JobRun run = Run(Document(c.settings, c.pages));
    ExpectWellFormed(run);
    EXPECT_EQ(run.Sides(), c.sides);
    EXPECT_TRUE(run.spooled.ended && !run.spooled.aborted);
  }
}

// Outside check: where a reader of the job sees each page's rectangle on
// its sheet. A4 at 600 dpi: the paper is 4961 x 7016, its printable area
// 99..4862 x 99..6917; the scenario draws at (100, 100)-(400, 400) of each
// page's printable area.
struct Region {
  double left, top, right, bottom;
};
constexpr Region kPrintable{99, 99, 4862, 6917};
constexpr Region kTopLeft{99, 99, 2481, 3508}, kTopRight{2481, 99, 4862, 3508};
constexpr Region kBottomLeft{99, 3508, 2481, 6917}, kBottomRight{2481, 3508, 4862, 6917};
constexpr Region kTopHalf{99, 99, 4862, 3508}, kBottomHalf{99, 3508, 4862, 6917};

bool Inside(const JobRun::Box& b, const Region& r) {
  return b.left >= r.left && b.right <= r.right && b.top >= r.top && b.bottom <= r.bottom;
}

TEST_F(JobTest, RectanglesLandInTheCellsOfTheirLayout) {
  struct Placed {
    int side;
    const char* page;
    Region cell;
  };
  const struct {
    const char* name;
    std::string settings;
    int pages;
    std::vector<Placed> placed;
    // clang-format off
  } cases[] = {
      {"4-up", "Setting 295 4\n", 5,
       {{0, "p1", kTopLeft}, {0, "p2", kTopRight}, {0, "p3", kBottomLeft}, {0, "p4", kBottomRight},
        {1, "p5", kTopLeft}}},
      // Rows from the top right (order 5 on a portrait sheet).
      {"4-up, rows from the right", "Setting 295 4\nSetting 264 5\n", 4,
       {{0, "p1", kTopRight}, {0, "p2", kTopLeft}, {0, "p3", kBottomRight}, {0, "p4", kBottomLeft}}},
      {"2-up", "Setting 295 2\n", 2, {{0, "p1", kTopHalf}, {0, "p2", kBottomHalf}}},
      {"booklet", "Setting 321 2\n", 4,
       {{0, "p4", kBottomHalf}, {0, "p1", kTopHalf}, {1, "p3", kTopHalf}, {1, "p2", kBottomHalf}}},
      // The poster's first tile shows the page's top left corner twice as
      // large; every other tile's sheet lies beside it.
      {"poster", "Setting 321 1\nSetting 296 514\n", 1, {{0, "p1", {298, 298, 900, 900}}}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JobRun run = Run(Document(c.settings, c.pages));
    ExpectWellFormed(run);
    const std::vector<JobRun::Box> boxes = run.Boxes();
    for (const Placed& p : c.placed) {
      int found = 0;
      for (const JobRun::Box& b : boxes) {
        if (b.side != p.side || b.page != p.page || !Inside(b, kPrintable)) continue;
        ++found;
        EXPECT_TRUE(Inside(b, p.cell))
            << p.page << " at " << b.left << "," << b.top << "-" << b.right << "," << b.bottom;
      }
      EXPECT_EQ(found, 1) << p.page << " on side " << p.side;
    }
    // Nothing else is drawn on the sheets.
    int onSheets = 0;
    for (const JobRun::Box& b : boxes) onSheets += Inside(b, kPrintable);
    EXPECT_EQ(onSheets, static_cast<int>(c.placed.size()));
  }
}

// Booklet and poster sides are marked for the printer as every other sheet
// of the colour or black-and-white mode is.
TEST_F(JobTest, ReplayedSidesCarryTheClassCommentOfTheirMode) {
  const struct {
    const char* name;
    std::string settings;
    int pages;
    const char* mark;
  } cases[] = {
      {"booklet, colour", "Setting 321 2\nSetting 270 2\n", 4, "03"},
      {"booklet, black and white", "Setting 321 2\nSetting 270 1\n", 4, "01"},
      {"poster, colour", "Setting 321 1\nSetting 296 514\nSetting 270 2\n", 1, "03"},
      {"poster, black and white", "Setting 321 1\nSetting 296 514\nSetting 270 1\n", 1, "01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JobRun run = Run(Document(c.settings, c.pages));
    ExpectWellFormed(run);
    const Lines sides = run.Sides();
    ASSERT_FALSE(sides.empty());
    EXPECT_EQ(static_cast<int>(sides.size()), run.Count("BeginPage"));
    for (const std::string& side : sides) {
      EXPECT_EQ(side.substr(side.find(' ') + 1, 2), c.mark) << side;
    }
  }
}

// Posters: one sheet per tile, the tiles of a page in rows from the top
// left (last to first in reverse order), each moved by one printable
// width or length of the sheet; crop marks on every tile.
TEST_F(JobTest, PosterTilesAndCropMarks) {
  const double tileWidth = 2016 * 600 / 254.0, tileLength = 2886 * 600 / 254.0;
  for (int n : {2, 3, 4}) {
    for (bool reverse : {false, true}) {
      SCOPED_TRACE(std::to_string(n) + "x" + std::to_string(n) + (reverse ? " reverse" : ""));
      JobRun run = Run(Document("Setting 321 1\nSetting 296 " + std::to_string(n * 0x101) +
                                    "\nSetting 1285 1\n" + (reverse ? "Setting 1312 1\n" : ""),
                                1));
      ExpectWellFormed(run);
      EXPECT_TRUE(run.spooled.ended && !run.spooled.aborted);
      const std::vector<JobRun::Box> boxes = run.Boxes();
      ASSERT_EQ(static_cast<int>(boxes.size()), n * n);
      for (int k = 0; k < n * n; ++k) {
        const int tile = reverse ? n * n - 1 - k : k;
        const double column = tile % n, row = tile / n;
        EXPECT_EQ(boxes[k].side, k);
        EXPECT_NEAR(boxes[k].left, 99 + 100.0 * n - column * tileWidth, 2) << "tile " << tile;
        EXPECT_NEAR(boxes[k].top, 99 + 100.0 * n - row * tileLength, 2) << "tile " << tile;
        EXPECT_NEAR(boxes[k].right - boxes[k].left, 300.0 * n, 1);
      }
      // Twelve dashed crop marks per tile.
      EXPECT_EQ(run.Count("PaintPath"), 12 * n * n);
      EXPECT_EQ(run.Count("SetLineDash LineDashStyle=uint16_array[40,10]"), n * n);
    }
  }
}

// N-up frames: four lines around every used cell, drawn at the end of the
// side with the frame pen, after the pages.
TEST_F(JobTest, NupFramesAroundTheUsedCells) {
  const struct {
    int resolution;
    const char* pen;
  } cases[] = {{600, "SetPenWidth PenWidth=ubyte(2)"}, {1200, "SetPenWidth PenWidth=ubyte(4)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resolution);
    const std::string dpi = std::to_string(c.resolution);
    JobRun run = Run(Document(
        "Setting 20 " + dpi + "\nSetting 21 " + dpi + "\nSetting 295 4\nSetting 1337 1\n", 3));
    ExpectWellFormed(run);
    EXPECT_EQ(run.Count("PaintPath"), 12);
    EXPECT_EQ(run.Count(c.pen) + run.Count(std::string(c.pen).replace(
                                     std::string(c.pen).find("ubyte"), 5, "uint16")),
              1);
    const Lines tokens = run.Tokens();
    int lastPage = 0, firstLine = 0;
    for (int i = 0; i < static_cast<int>(tokens.size()); ++i) {
      if (tokens[i].rfind("Comment page", 0) == 0) lastPage = i;
      if (!firstLine && tokens[i] == "PaintPath") firstLine = i;
    }
    EXPECT_GT(firstLine, lastPage);
  }
}

// End and insert sheets: blank sheets from their trays, an inserted one
// before the sheet it names (in every collated copy), the end sheet after
// the job or after every collated copy.
TEST_F(JobTest, EndAndInsertSheets) {
  const std::string end = "Setting 405 1\nSetting 408 2\n";
  const std::string insert = "Setting 406 1\nSetting 409 2\nSetting 1834 2\n";
  const struct {
    const char* name;
    std::string settings;
    Lines sides;
    // clang-format off
  } cases[] = {
      {"end sheet", end, {"1 01 p1", "1 01 p2", "1 01 p3", "5 - blank"}},
      {"insert before sheet 2, reverse order", insert + "Setting 1312 1\n",
       {"1 01 p3", "5 - blank", "1 01 p2", "1 01 p1"}},
      {"insert before sheet 2", insert, {"1 01 p1", "5 - blank", "1 01 p2", "1 01 p3"}},
      {"end sheet per collated copy", end + "Setting 12 2\nSetting 18 1\n",
       {"1 01 p1", "1 01 p2", "1 01 p3", "5 - blank", "1 01 p1", "1 01 p2", "1 01 p3", "5 - blank"}},
      {"insert sheet in every collated copy", insert + "Setting 12 2\nSetting 18 1\n",
       {"1 01 p1", "5 - blank", "1 01 p2", "1 01 p3", "1 01 p1", "5 - blank", "1 01 p2", "1 01 p3"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JobRun run = Run(Document(c.settings, 3));
    ExpectWellFormed(run);
    EXPECT_EQ(run.Sides(), c.sides);
  }
}

// A binding margin wider than the sheet leaves the page no cell: the job
// fails and reaches the spooler as aborted, rather than placing the page
// mirrored or off the sheet.
TEST_F(JobTest, LayoutWithoutRoomForThePageAbortsTheJob) {
  JobRun run = Run(Document("Setting 267 1\nSetting 268 3000\nSetting 1283 1\n", 2));
  EXPECT_TRUE(run.spooled.aborted);
  EXPECT_EQ(run.Count("Rectangle"), 0);
}

// A booklet whose header carries its side count: nothing is written until
// the document ends, then the header with the count, the stream header and
// the sheets.
TEST_F(JobTest, BookletHeaderLastCarriesTheSideCount) {
  JobRun run = Run(Document("Setting 321 2\nSetting 446 1\nSetting 5158 5\nSetting 1328 1\n", 10));
  ExpectWellFormed(run);
  EXPECT_TRUE(run.spooled.ended && !run.spooled.aborted);
  const Lines frame = run.Frame();
  ASSERT_FALSE(frame.empty());
  EXPECT_EQ(frame[0], "UEL");
  int count = 0;
  for (const std::string& line : frame) count += line == "PJL @PJL SET JOBATTR=\"@BKTP=6\"";
  EXPECT_EQ(count, 1) << "10 pages need 6 sides";
  EXPECT_EQ(run.Sides(),
            (Lines{"1 01 p1", "1 01 p2", "1 01 p10 p3", "1 01 p9 p4", "1 01 p8 p5", "1 01 p7 p6"}));
}

// Automatic colour with replayed copies: each side keeps the class its
// content showed, in every copy and in reverse order.
TEST_F(JobTest, ReplayedSidesKeepTheirColourClass) {
  const std::string pages =
      "StartDoc Classes\n"
      "StartPage\nRect 1 1 9 9 rgb 200 0 0\nSendPage\n"
      "StartPage\nRect 1 1 9 9 gray 80\nSendPage\n"
      "EndDoc\n";
  const struct {
    const char* name;
    std::string settings;
    Lines sides;
    // clang-format off
  } cases[] = {
      {"2 collated copies", "Setting 12 2\nSetting 18 1\n", {"1 03 p1", "1 01 p2", "1 03 p1", "1 01 p2"}},
      {"reverse order", "Setting 1312 1\n", {"1 01 p2", "1 03 p1"}},
      // A side of two pages is colour when one of them is; a blank side of
      // an automatic-colour job is monochrome.
      {"2-up", "Setting 295 2\n", {"1 03 p1 p2"}},
      {"2-up duplex, 2 collated copies", "Setting 295 2\nSetting 16 2\nSetting 12 2\nSetting 18 1\n",
       {"1 03 p1 p2", "1 01 blank", "skip", "1 03 p1 p2", "1 01 blank", "skip"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JobRun run = Run("Setting 270 0\n" + c.settings + pages);
    ExpectWellFormed(run);
    EXPECT_EQ(run.Sides(), c.sides);
  }
}

}  // namespace

namespace {

// A booklet places its own pages, two to a side: a job that also asks for
// two pages a side fails at its first page, and reaches the spooler as
// aborted rather than as a job cut short before its session ends.
TEST_F(JobTest, ABookletOfSeveralPagesASideReachesTheSpoolerAborted) {
  JobRun run = Run(Document("Setting 321 2\nSetting 295 2\n", 4));
  EXPECT_TRUE(run.spooled.aborted);
  EXPECT_EQ(run.Count("EndSession"), 0);
}

// The M640xe's own description: the bypass tray's paper type decides the
// job's source class (the owner attribute of its header) and, for media
// the duplex unit does not take, prints the job 1-sided whatever the
// settings ask.
class M640xeJobTest : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    m640xe_ = InstallM640xe(kM640xe);
    ASSERT_NE(m640xe_, nullptr);
    m640xeDb_ = ddd_OpenForPrinter(m640xe_);
    ASSERT_NE(m640xeDb_, nullptr);
  }
  void TearDown() override {
    if (m640xeDb_) ddd_CloseDb(m640xeDb_);
    JobTest::TearDown();
  }
  static constexpr const char16_t* kM640xe = u"Job M640xe";
  HANDLE m640xe_ = nullptr;
  DescriptionDb* m640xeDb_ = nullptr;
};

TEST_F(M640xeJobTest, TheBypassTraysPaperTypeReachesTheJob) {
  const struct {
    const char* name;
    int type;
    int sourceClass;  // of the owner attribute: 8 plain, 9 transparency, 10 thick and special
    bool twoSided;    // with 2-sided printing asked
  } rows[] = {
      {"plain paper", 0, 8, true},   {"thick 1", 1, 10, true}, {"thick 2", 2, 10, true},
      {"transparency", 3, 9, false}, {"labels", 7, 10, false}, {"envelope", 8, 10, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string settings =
        "Setting 265 4\nSetting 16 2\nSetting 388 " + std::to_string(row.type) + "\n";
    JobRun run = RunOn(m640xe_, m640xeDb_, kM640xe, Document(settings, 2));
    ExpectWellFormed(run);
    const Lines frame = run.Frame();
    const std::string owner = ",1," + std::to_string(row.sourceClass) + ",";
    EXPECT_TRUE(std::any_of(frame.begin(), frame.end(),
                            [&](const std::string& line) {
                              return line.find("@JOWN=") != std::string::npos &&
                                     line.find(owner) != std::string::npos;
                            }))
        << "no owner attribute with " << owner;
    const bool duplexOn = std::any_of(frame.begin(), frame.end(), [](const std::string& line) {
      return line.find("DUPLEX=ON") != std::string::npos;
    });
    EXPECT_EQ(duplexOn, row.twoSided);
    // 1-sided: each page on a sheet of its own, no back side left blank.
    EXPECT_EQ(run.Sides().size(), 2u);
  }
}

}  // namespace
