/*
 * Replays scenario texts on a test printer and offers the resulting job in forms that are easy to
 * compare. SetUp fixes the clock and system version, installs the printer and opens its
 * description; RunOn then parses a scenario, runs it, finds the spooled job and reads its bytes
 * into tokens. The JobRun methods work only on those tokens: some turn them into text lines, while
 * Sides and Boxes walk them in order and carry page state from one token to the next.
 */
#include "job_fixture.h"

#include <platform/control/spool.h>
#include <platform/control/sysinfo.h>

#include <algorithm>

namespace jobtest {

namespace {

// Comments appear as "Comment " and their bare text. Frame, Sides and Boxes search for these
// prefixes and cut at fixed offsets, so the form must not change.
std::string Line(const pxl::Token& t) {
  if (t.kind == pxl::TokenKind::Operator && t.op == *pxl::OperatorTag("Comment")) {
    const pxl::Attribute* a = t.Find(*pxl::AttributeId("CommentData"));
    return "Comment " + (a ? a->value.Text() : std::string());
  }
  return pxl::FormatToken(t);
}

bool IsFrame(const pxl::Token& t) {
  // Tokens that are not operators, such as PJL, always belong to the frame. An operator without a
  // known name gets an empty string and is left out.
  if (t.kind != pxl::TokenKind::Operator) return true;
  const char* name = pxl::OperatorName(t.op);
  const std::string n = name ? name : "";
  return n == "BeginSession" || n == "EndSession" || n == "OpenDataSource" ||
         n == "CloseDataSource" || n == "Comment" || n == "BeginPage" || n == "EndPage";
}

}  // namespace

std::vector<std::string> JobRun::Tokens() const {
  std::vector<std::string> out;
  for (const pxl::Token& t : read.tokens) out.push_back(Line(t));
  return out;
}

std::vector<std::string> JobRun::Frame() const {
  std::vector<std::string> out;
  for (const pxl::Token& t : read.tokens) {
    if (!IsFrame(t)) continue;
    std::string line = Line(t);
    // Operators are cut to their names, so differing attributes do not show; comments keep their
    // text.
    if (t.kind == pxl::TokenKind::Operator && line.rfind("Comment", 0) != 0)
      line = pxl::OperatorName(t.op);
    // BeginPage by its media only.
    if (line.rfind("BeginPage", 0) == 0) {
      const pxl::Attribute* size = t.Find(*pxl::AttributeId("MediaSize"));
      line =
          "BeginPage " + (size ? pxl::FormatValue(size->id, size->value) : std::string("custom"));
    }
    out.push_back(line);
  }
  return out;
}

// A "QVPC=" comment applies to the next BeginPage, and page comments to the side they fall in.
// QVPC=2, MediaSource 4 and then "page 3" give "4 2 p3"; without the page comment the side is "4 2
// blank".
std::vector<std::string> JobRun::Sides() const {
  std::vector<std::string> out;
  std::string side, pages, qvpc = "-";
  bool open = false;
  for (const pxl::Token& t : read.tokens) {
    if (t.kind != pxl::TokenKind::Operator) continue;
    const std::string line = Line(t);
    // 13 is the length of "Comment QVPC=", and of "Comment page " below.
    if (line.rfind("Comment QVPC=", 0) == 0) qvpc = line.substr(13);
    if (line.find("skip backface of duplex") != std::string::npos) out.push_back("skip");
    if (t.op == *pxl::OperatorTag("BeginPage")) {
      const pxl::Attribute* source = t.Find(*pxl::AttributeId("MediaSource"));
      side = source && !source->value.items.empty()
                 ? std::to_string(static_cast<int>(source->value.items[0]))
                 : "?";
      side += " " + qvpc;
      // Used up by this side; the next one shows "-" unless a new comment comes first.
      qvpc = "-";
      pages.clear();
      open = true;
    }
    if (open && line.rfind("Comment page ", 0) == 0) pages += " p" + line.substr(13);
    if (open && t.op == *pxl::OperatorTag("EndPage")) {
      out.push_back(side + (pages.empty() ? " blank" : pages));
      open = false;
    }
  }
  return out;
}

namespace {

// The page transformation of the PCL XL operators: origin, then a
// rotation by a multiple of 90 degrees (90 turns the x axis onto the
// page's upward direction, as the writer sets it), then the scale.
struct PageCtm {
  double ox = 0, oy = 0;
  int angle = 0;
  double sx = 1, sy = 1;

  // With angle 90, scale 2 and origin (100, 200), the point (10, 20) is scaled to (20, 40), turned
  // to (40, -20) and moved to (140, 180).
  void Map(double x, double y, double* dx, double* dy) const {
    x *= sx;
    y *= sy;
    double rx = x, ry = y;
    // Boxes adds angles up without reducing them, and % keeps the sign in C++. This brings -90 to
    // 270 and 450 to 90.
    switch (((angle % 360) + 360) % 360) {
      case 90:
        rx = y;
        ry = -x;
        break;
      case 180:
        rx = -x;
        ry = -y;
        break;
      case 270:
        rx = -y;
        ry = x;
        break;
      default:
        break;
    }
    *dx = ox + rx;
    *dy = oy + ry;
  }
};

double Item(const pxl::Token& t, const char* name, std::size_t i) {
  const pxl::Attribute* a = t.Find(*pxl::AttributeId(name));
  return a && a->value.items.size() > i ? a->value.items[i] : 0;
}

}  // namespace

std::vector<JobRun::Box> JobRun::Boxes() const {
  std::vector<Box> out;
  PageCtm ctm;
  // The first BeginPage raises this to 0.
  int side = -1;
  std::string page;
  for (const pxl::Token& t : read.tokens) {
    if (t.kind != pxl::TokenKind::Operator) continue;
    const std::string name = pxl::OperatorName(t.op) ? pxl::OperatorName(t.op) : "";
    if (name == "BeginPage") {
      ++side;
      page.clear();
      ctm = PageCtm{};
    } else if (name == "SetPageDefaultCTM") {
      ctm = PageCtm{};
    } else if (name == "SetPageOrigin") {
      double x = 0, y = 0;
      // The new origin is given in the current coordinates, so it goes through the transformation
      // in force and builds on earlier origins, rotation and scale.
      ctm.Map(Item(t, "PageOrigin", 0), Item(t, "PageOrigin", 1), &x, &y);
      ctm.ox = x;
      ctm.oy = y;
    } else if (name == "SetPageRotation") {
      ctm.angle += static_cast<int>(Item(t, "PageAngle", 0));
    } else if (name == "SetPageScale") {
      ctm.sx *= Item(t, "PageScale", 0);
      ctm.sy *= Item(t, "PageScale", 1);
    } else if (name == "Comment") {
      const std::string text = Line(t);
      // Holds for the rectangles that follow, until another page comment or the next BeginPage.
      if (text.rfind("Comment page ", 0) == 0) page = "p" + text.substr(13);
    } else if (name == "Rectangle") {
      double x1, y1, x2, y2;
      ctm.Map(Item(t, "BoundingBox", 0), Item(t, "BoundingBox", 1), &x1, &y1);
      ctm.Map(Item(t, "BoundingBox", 2), Item(t, "BoundingBox", 3), &x2, &y2);
      // Rotation can swap the corners: at 180 degrees, (0, 0) to (10, 20) maps to (0, 0) and (-10,
      // -20), so the left edge is -10 and the right edge 0.
      out.push_back(
          Box{side, page, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
    }
  }
  return out;
}

int JobRun::Count(const std::string& prefix) const {
  int n = 0;
  // Each comparison adds 1 for a line that starts with the prefix; a match further along does not
  // count.
  for (const std::string& s : Tokens()) n += s.rfind(prefix, 0) == 0;
  return n;
}

void JobTest::SetUp() {
  DbTest::SetUp();
  // Clears a failure that an earlier test may have left set.
  FailJobObject(std::nullopt);
  // SYSTEMTIME has the day of the week third, ahead of the day of the month.
  SYSTEMTIME noon{2026, 12, 1, 14, 12, 30, 5, 0};
  ctl::SetClock(noon);
  ctl::SetTimeZoneBias(0);
  ctl::SetTickCount(1000);
  OSVERSIONINFOEXW version{};
  version.dwMajorVersion = 10;
  version.dwMinorVersion = 0;
  version.dwBuildNumber = 19045;
  version.dwPlatformId = 2;
  ctl::SetOsVersion(version);
  printer_ = InstallCompiled(kPrinterName, kDescription);
  ASSERT_NE(printer_, nullptr);
  ASSERT_TRUE(LoadStore());
  db_ = ddd_OpenForPrinter(printer_);
  ASSERT_NE(db_, nullptr);
}

void JobTest::TearDown() {
  // TearDown also runs when an ASSERT stopped SetUp early, so the description may not be open.
  if (db_) ddd_CloseDb(db_);
  db_ = nullptr;
  FailJobObject(std::nullopt);
  DbTest::TearDown();
}

JobRun JobTest::Run(const std::string& text) { return RunOn(printer_, db_, kPrinterName, text); }

JobRun JobTest::RunOn(HANDLE printer, DescriptionDb* db, const std::u16string& printerName,
                      const std::string& text) {
  JobRun run;
  Scenario scenario;
  std::string error;
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
  EXPECT_TRUE(scn_Parse({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                        &scenario, &error))
      << error;
  {
    ScnRunner runner(ScnDevice{printer, db->model, db->companion, &printerData_});
    EXPECT_TRUE(runner.Run(scenario, &run.outcome));
  }
  // Earlier runs may have left jobs on the same printer, so the job is picked by id. Without a
  // match, spooled and bytes stay empty.
  for (const ctl::SpooledJob& job : ctl::SpooledJobs(printerName)) {
    if (job.id == run.outcome.jobId) run.spooled = job;
  }
  run.bytes = run.spooled.bytes;
  run.read = pxl::ReadJob(run.bytes);
  // A run that spooled nothing is not checked, so it lists no problems here.
  if (!run.bytes.empty()) run.problems = pxl::CheckJob(run.read, run.bytes);
  return run;
}

}  // namespace jobtest
