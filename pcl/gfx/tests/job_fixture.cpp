#include "job_fixture.h"

#include <platform/control/spool.h>
#include <platform/control/sysinfo.h>

namespace jobtest {

namespace {

std::string Line(const pxl::Token& t) {
  if (t.kind == pxl::TokenKind::Operator && t.op == *pxl::OperatorTag("Comment")) {
    const pxl::Attribute* a = t.Find(*pxl::AttributeId("CommentData"));
    return "Comment " + (a ? a->value.Text() : std::string());
  }
  return pxl::FormatToken(t);
}

bool IsFrame(const pxl::Token& t) {
  if (t.kind != pxl::TokenKind::Operator) return true;
  const char* name = pxl::OperatorName(t.op);
  const std::string n = name ? name : "";
  return n == "BeginSession" || n == "EndSession" || n == "OpenDataSource" || n == "CloseDataSource" ||
         n == "Comment" || n == "BeginPage" || n == "EndPage";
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
    if (t.kind == pxl::TokenKind::Operator && line.rfind("Comment", 0) != 0) line = pxl::OperatorName(t.op);
    // BeginPage by its media only.
    if (line.rfind("BeginPage", 0) == 0) {
      const pxl::Attribute* size = t.Find(*pxl::AttributeId("MediaSize"));
      line = "BeginPage " + (size ? pxl::FormatValue(size->id, size->value) : std::string("custom"));
    }
    out.push_back(line);
  }
  return out;
}

std::vector<std::string> JobRun::Sides() const {
  std::vector<std::string> out;
  std::string side, pages, qvpc = "-";
  bool open = false;
  for (const pxl::Token& t : read.tokens) {
    if (t.kind != pxl::TokenKind::Operator) continue;
    const std::string line = Line(t);
    if (line.rfind("Comment QVPC=", 0) == 0) qvpc = line.substr(13);
    if (line.find("skip backface of duplex") != std::string::npos) out.push_back("skip");
    if (t.op == *pxl::OperatorTag("BeginPage")) {
      const pxl::Attribute* source = t.Find(*pxl::AttributeId("MediaSource"));
      side = source && !source->value.items.empty() ? std::to_string(static_cast<int>(source->value.items[0])) : "?";
      side += " " + qvpc;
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

int JobRun::Count(const std::string& prefix) const {
  int n = 0;
  for (const std::string& s : Tokens()) n += s.rfind(prefix, 0) == 0;
  return n;
}

void JobTest::SetUp() {
  DbTest::SetUp();
  job_ResetSeams();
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
  if (db_) ddd_CloseDb(db_);
  db_ = nullptr;
  job_ResetSeams();
  DbTest::TearDown();
}

JobRun JobTest::Run(const std::string& text) { return RunOn(printer_, db_, kPrinterName, text); }

JobRun JobTest::RunOn(HANDLE printer, DescriptionDb* db, const std::u16string& printerName, const std::string& text) {
  JobRun run;
  Scenario scenario;
  std::string error;
  EXPECT_TRUE(scn_Parse({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, &scenario, &error))
      << error;
  {
    ScnRunner runner(ScnDevice{printer, db->model, db->companion, printerData_});
    EXPECT_TRUE(runner.Run(scenario, &run.outcome));
  }
  for (const ctl::SpooledJob& job : ctl::SpooledJobs(printerName)) {
    if (job.id == run.outcome.jobId) run.spooled = job;
  }
  run.bytes = run.spooled.bytes;
  run.read = pxl::ReadJob(run.bytes);
  if (!run.bytes.empty()) run.problems = pxl::CheckJob(run.read, run.bytes);
  return run;
}

}  // namespace jobtest
