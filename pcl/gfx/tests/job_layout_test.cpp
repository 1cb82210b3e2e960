// Layouts replayed from scenarios: N-up filling of sides, duplex counting,
// tray changes, copies collated by replay and reverse order, read back as
// the list of sheet sides with the logical pages each carries.
#include "job_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using jobtest::JobRun;
using jobtest::JobTest;
using Lines = std::vector<std::string>;

void ExpectWellFormed(const JobRun& run) {
  for (const pxl::Problem& p : run.problems) ADD_FAILURE() << p.offset << ": " << p.message;
  EXPECT_TRUE(run.read.problems.empty());
}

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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JobRun run = Run(Document(c.settings, c.pages, c.before));
    ExpectWellFormed(run);
    EXPECT_EQ(run.Sides(), c.sides);
    EXPECT_TRUE(run.spooled.ended && !run.spooled.aborted);
  }
}

// A side left part-filled at the end of the document is ended there, and
// the trace says so after its EndPage.
TEST_F(JobTest, PartFilledSideEndsWithTheDocument) {
  JobRun run = Run(Document("Setting 295 4\n", 6));
  const Lines frame = run.Frame();
  ASSERT_GE(frame.size(), 8u);
  const Lines tail(frame.end() - 8, frame.end() - 4);
  EXPECT_EQ(tail, (Lines{"EndPage", "Comment \"[0ms]EndPage of Physical\"", "Comment \"[0ms]EndJob with left Nup\"",
                         "Comment \"[0ms]EndJob\""}));
}

}  // namespace
