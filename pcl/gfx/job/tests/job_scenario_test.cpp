// Whole jobs replayed from scenario files through the job engine and read
// back from the spooler as tokens: the frame of a job in every colour mode,
// the empty document, a reset between pages, aborted documents and the
// failure of each step once.
#include "job_fixture.h"
#include "xl/out_file.h"

#include <platform/control/modules.h>
#include <platform/control/spool.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using jobtest::FailJobObject;
using jobtest::JobRun;
using jobtest::JobTest;
using Lines = std::vector<std::string>;

std::string ScenarioFile(const std::string& name) {
  std::ifstream in(std::string(VORN_SOURCE_DIR) + "/pcl/gfx/tests/scenarios/" + name,
                   std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using jobtest::ExpectWellFormed;

// The driver's work files still on disk.
int WorkFilesLeft() {
  WCHAR folders[4][MAX_PATH];
  int count = 0;
  out_TempFolders(folders, &count);
  int n = 0;
  for (int i = 0; i < count; ++i) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(ctl::HostPath(folders[i]), ec)) {
      const std::string name = entry.path().filename().string();
      n += name.rfind("QVP", 0) == 0;
    }
  }
  return n;
}

// The PJL header the test description composes (its job attributes from
// the job-string library), the stream header line and the session.
Lines JobStart(const std::string& document) {
  return {
      "UEL",
      "PJL @PJL COMMENT DATE=12/14/2026",
      "PJL @PJL COMMENT TIME=12:30:05",
      "PJL @PJL COMMENT DNAME=" + document,
      "PJL @PJL JOB NAME=\"" + document + "\"",
      "PJL @PJL SET JOBATTR=\"@JOWN=3,1,0,User@VORN-PC\"",
      "PJL @PJL SET RESOLUTION=600",
      "PJL @PJL ENTER LANGUAGE=PCLXL",
      "HEADER ) HP-PCL XL;2;1;QVZRL2-1.0.0,WINNT-a.0,ZRL2DRV-1.0.19.0",
      "BeginSession",
      "OpenDataSource",
  };
}
// The end of the job: the session closed, then the two-piece trailer.
const Lines kJobEnd = {
    "Comment \"[0ms]EndJob\"", "CloseDataSource", "EndSession", "UEL", "PJL @PJL EOJ",
};

// One side with one logical page; `drawn` names the page the scenario drew
// on it (0: nothing drawn).
Lines Page(const std::string& qvpc, const std::string& media, int drawn) {
  Lines page;
  if (!qvpc.empty()) page.push_back("Comment QVPC=" + qvpc);
  page.insert(page.end(), {"BeginPage " + media, "Comment \"[0ms]StartPage\"", "Comment QVSR=00"});
  if (drawn) page.push_back("Comment page " + std::to_string(drawn));
  page.insert(page.end(), {"Comment \"[0ms]EndPage of Logical\"", "EndPage",
                           "Comment \"[0ms]EndPage of Physical\""});
  return page;
}

Lines Job(const std::string& document, const std::vector<Lines>& pages) {
  Lines all = JobStart(document);
  all.push_back("Comment \"[2026,12/14,12:30:05][" + document + "][Job Printer]\"");
  for (const Lines& p : pages) all.insert(all.end(), p.begin(), p.end());
  all.insert(all.end(), kJobEnd.begin(), kJobEnd.end());
  return all;
}

TEST_F(JobTest, ThreePagesInEveryColourMode) {
  const struct {
    const char* name;
    int mode;
    const char* qvpc[3];
  } cases[] = {
      {"colour", 2, {"03", "03", "03"}},
      {"monochrome", 1, {"01", "01", "01"}},
      // Automatic: each side goes out once its content has shown whether
      // it uses colour; the page without drawing is monochrome.
      {"automatic", 0, {"03", "01", "01"}},
  };
  const std::string body = ScenarioFile("three_pages.scn");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JobRun run = Run("Setting 270 " + std::to_string(c.mode) + "\n" + body);
    ExpectWellFormed(run);
    EXPECT_EQ(run.Frame(),
              Job("Three pages", {Page(c.qvpc[0], "eA4Paper", 1), Page(c.qvpc[1], "eA4Paper", 2),
                                  Page(c.qvpc[2], "eA4Paper", 0)}));
    EXPECT_EQ(run.outcome.results, std::vector<int>(run.outcome.results.size(), 0));
    EXPECT_TRUE(run.spooled.ended);
    EXPECT_FALSE(run.spooled.aborted);
    EXPECT_EQ(WorkFilesLeft(), 0);
  }
}

// The M640xe's own description: its header in the job-attribute form with
// the owner from the job-string library installed beside it, and the
// pages of the job after it.
TEST_F(JobTest, M640xeJobCarriesItsOwnHeader) {
  HANDLE printer = InstallM640xe(u"Office M640xe");
  ASSERT_NE(printer, nullptr);
  DescriptionDb* db = ddd_OpenForPrinter(printer);
  ASSERT_NE(db, nullptr);
  JobRun run =
      RunOn(printer, db, u"Office M640xe", "Setting 270 2\n" + ScenarioFile("three_pages.scn"));
  ddd_CloseDb(db);
  ExpectWellFormed(run);
  EXPECT_TRUE(run.spooled.ended);
  const Lines frame = run.Frame();
  const Lines head(frame.begin(), frame.begin() + std::min<std::size_t>(frame.size(), 13));
  EXPECT_EQ(
      head,
      (Lines{"UEL", "PJL @PJL COMMENT DATE=12/14/2026", "PJL @PJL COMMENT TIME=12:30:05",
             "PJL @PJL COMMENT DNAME=Three pages", "PJL @PJL JOB NAME=\"Three pages\"",
             "PJL @PJL SET JOBATTR=\"@JOWN=3,1,0,User@VORN-PC\"", "PJL @PJL SET RESOLUTION=600",
             "PJL @PJL SET COPIES=1", "PJL @PJL SET DUPLEX=OFF", "PJL @PJL SET RENDERMODE=COLOR",
             "PJL @PJL SET PAPER=A4", "PJL @PJL ENTER LANGUAGE=PCLXL",
             "HEADER ) HP-PCL XL;2;1;QVZRL2-1.0.0,WINNT-a.0,ZRL2DRV-1.0.19.0"}));
  EXPECT_EQ(run.Count("BeginPage"), 3);
  EXPECT_EQ(Lines(frame.end() - 2, frame.end()), (Lines{"UEL", "PJL @PJL EOJ"}));
}

TEST_F(JobTest, AutomaticColourOutputsAColourPageAsSoonAsItIsKnown) {
  JobRun run =
      Run("Setting 270 0\nStartDoc Auto\nStartPage\n"
          "Rect 10 10 20 20 gray 7\n"
          "Rect 30 30 40 40 rgb 1 2 3\n"
          "Rect 50 50 60 60 gray 9\n"
          "SendPage\nEndDoc\n");
  ExpectWellFormed(run);
  const Lines tokens = run.Tokens();
  // The held-back side is replayed with its class, then drawing goes on
  // directly; the graphics state its page begin pushed is closed before
  // the page ends.
  auto at = [&](const std::string& prefix) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      if (tokens[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    }
    return -1;
  };
  ASSERT_GE(at("Comment QVPC=03"), 0);
  EXPECT_EQ(at("BeginPage"), at("Comment QVPC=03") + 1);
  EXPECT_EQ(tokens[at("BeginPage") + 1], "PushGS");
  EXPECT_EQ(run.Count("PushGS"), 1);
  EXPECT_EQ(run.Count("PopGS"), 1);
  EXPECT_EQ(tokens[at("EndPage") - 1], "PopGS");
  EXPECT_EQ(run.Count("Rectangle"), 3);
}

TEST_F(JobTest, EmptyDocumentWritesNothing) {
  JobRun run = Run(ScenarioFile("empty_document.scn"));
  EXPECT_EQ(run.outcome.results, (std::vector<int>{0, 0}));
  EXPECT_TRUE(run.bytes.empty());
  EXPECT_TRUE(run.spooled.ended);
  EXPECT_FALSE(run.spooled.aborted);
}

// Outside check: what a reader of the job sees, whatever the engine's own
// idea of it: the page count, each page's MediaSize and the rectangle at
// the place the scenario drew it.
TEST_F(JobTest, ResetBetweenPagesCarriesTheJobOnEachPagesPaper) {
  JobRun run = Run(ScenarioFile("reset_between_pages.scn"));
  ExpectWellFormed(run);
  EXPECT_EQ(run.outcome.results, std::vector<int>(run.outcome.results.size(), 0));
  std::vector<std::string> sizes;
  std::vector<std::vector<double>> boxes;
  for (const pxl::Token& t : run.read.tokens) {
    if (t.kind != pxl::TokenKind::Operator) continue;
    if (t.op == *pxl::OperatorTag("BeginPage")) {
      const pxl::Attribute* size = t.Find(*pxl::AttributeId("MediaSize"));
      ASSERT_NE(size, nullptr);
      sizes.push_back(pxl::FormatValue(size->id, size->value));
    }
    if (t.op == *pxl::OperatorTag("Rectangle")) {
      const pxl::Attribute* box = t.Find(*pxl::AttributeId("BoundingBox"));
      ASSERT_NE(box, nullptr);
      boxes.push_back(box->value.items);
    }
  }
  EXPECT_EQ(sizes, (std::vector<std::string>{"eA4Paper", "eLetterPaper", "eLegalPaper"}));
  ASSERT_EQ(boxes.size(), 3u);
  for (const auto& b : boxes) EXPECT_EQ(b, (std::vector<double>{300, 300, 1500, 1500}));
  EXPECT_TRUE(run.spooled.ended);
}

TEST_F(JobTest, ResetWithAPageOpenIsRefused) {
  JobRun run =
      Run("StartDoc Open page\nStartPage\nRect 1 1 9 9 gray 0\n"
          "ResetPDEV Letter 1\n"
          "SendPage\nEndDoc\n");
  EXPECT_EQ(run.outcome.results[3], -1);
  ExpectWellFormed(run);
  EXPECT_EQ(run.Count("BeginPage"), 1);
}

TEST_F(JobTest, AbortedDocumentFreesEverythingAndReachesTheSpoolerAsAborted) {
  JobRun run = Run(ScenarioFile("aborted_document.scn"));
  EXPECT_TRUE(run.spooled.aborted);
  EXPECT_FALSE(run.spooled.ended);
  // The side held back for its colour class had a work file.
  EXPECT_EQ(WorkFilesLeft(), 0);
  // LeakSanitizer checks at exit that the stream, writer and job objects
  // were freed.
}

// The job-string library the header's job attributes come from.
std::u16string JobStringLibrary() { return ctl::DriverDirectory() + u"\\vnjobstr.dll"; }

// Each step of a job failing once: the job is aborted, later calls answer
// -1, the spool job is never closed as complete and nothing stays behind.
TEST_F(JobTest, FailureTable) {
  const std::string scenario =
      "Setting 270 0\nStartDoc Failing\n"
      "StartPage\nRect 10 10 90 90 rgb 9 0 0\nSendPage\n"
      "StartPage\nRect 10 10 90 90 gray 0\nSendPage\n"
      "EndDoc\n";
  const struct {
    const char* name;
    std::function<void()> breakIt;
    std::vector<int> results;  // per call, from StartDoc on
    // clang-format off
  } cases[] = {
      {"colour context", [] { FailJobObject(JobObject::ColorContext); }, {-1, 0, -1, -1, 0, -1, -1, 0}},
      {"gray cache", [] { FailJobObject(JobObject::GrayCache); }, {-1, 0, -1, -1, 0, -1, -1, 0}},
      {"image work", [] { FailJobObject(JobObject::ImageWork); }, {-1, 0, -1, -1, 0, -1, -1, 0}},
      // Without its job-string library the header cannot be composed.
      {"PJL header", [] { ASSERT_TRUE(DeleteFileW(JobStringLibrary().c_str())); },
       {0, 0, -1, -1, 0, -1, -1, 0}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FailJobObject(std::nullopt);
    c.breakIt();
    JobRun run = Run(scenario);
    FailJobObject(std::nullopt);
    if (GetFileAttributesW(JobStringLibrary().c_str()) == INVALID_FILE_ATTRIBUTES) {
      ASSERT_FALSE(ctl::InstallModule("jobstr", ctl::DriverDirectory(), u"vnjobstr.dll").empty());
    }
    std::vector<int> fromStart(run.outcome.results.begin() + 1, run.outcome.results.end());
    EXPECT_EQ(fromStart, c.results);
    EXPECT_FALSE(run.spooled.ended && !run.spooled.aborted)
        << "a failed job reached the spooler as complete";
    EXPECT_EQ(WorkFilesLeft(), 0);
  }
}

// The job's last bytes (its trailer) not taken by the spooler: the job is
// aborted, never reported complete.
TEST_F(JobTest, FailedLastWriteAbortsTheJob) {
  const std::string scenario = ScenarioFile("three_pages.scn");
  const JobRun whole = Run(scenario);
  ASSERT_TRUE(whole.spooled.ended);
  ASSERT_FALSE(whole.spooled.writes.empty());
  ctl::WritePrinterFault fault;
  fault.skip_calls = static_cast<DWORD>(whole.spooled.writes.size() - 1);
  ctl::SetWritePrinterFault(fault);
  JobRun run = Run(scenario);
  ctl::ClearWritePrinterFault();
  EXPECT_TRUE(run.spooled.aborted);
  EXPECT_FALSE(run.spooled.ended && !run.spooled.aborted);
  EXPECT_EQ(WorkFilesLeft(), 0);
}

TEST_F(JobTest, SpoolerWriteFailureAbortsTheJob) {
  ctl::WritePrinterFault fault;
  ctl::SetWritePrinterFault(fault);
  JobRun run = Run(ScenarioFile("three_pages.scn"));
  ctl::ClearWritePrinterFault();
  EXPECT_TRUE(run.spooled.aborted);
  EXPECT_EQ(WorkFilesLeft(), 0);
}

TEST_F(JobTest, MissingTrayFailsThePageAndAbortsTheJob) {
  JobRun run =
      Run("Setting 265 3\nStartDoc No tray\nStartPage\nRect 1 1 2 2 gray 0\nSendPage\nEndDoc\n");
  EXPECT_EQ(run.outcome.results, (std::vector<int>{0, 0, 0, -1, -1, 0}));
  EXPECT_TRUE(run.spooled.aborted);
}

}  // namespace
