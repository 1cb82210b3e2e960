// Whole jobs through the platform's GDI with both libraries of the driver:
// pxlui's document events hand the settings and the PJL headers to pxlgfx,
// and the job is the one pxlgfx makes alone for the same settings, apart
// from the lines that carry the time. What only pxlui adds (the job
// tickets in the headers it uploads) shows in the job.
#include "ui_fixture.h"

#include "pxl_reader.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace {

using ::testing::IsEmpty;
using ui_testing::UiTest;

constexpr const char16_t* kAlone = u"Alone M640xe";

class WholeJobTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    SYSTEMTIME noon{2026, 12, 1, 14, 12, 30, 5, 0};
    ctl::SetClock(noon);
  }

  // The printer with both libraries (opened by the fixture) and one of the
  // same driver without the user-interface library.
  void InstallBoth() {
    InstallPrinter(/*withUi=*/true, PRINTER_ATTRIBUTE_LOCAL, "pxlgfx", kPrinter);
    InstallPrinter(/*withUi=*/false, PRINTER_ATTRIBUTE_LOCAL, "pxlgfx", kAlone);
  }

  struct Printed {
    int startDoc = 0;
    std::vector<std::string> lines;  // pxldump's tokens, time lines left out
    size_t jobs = 0;                 // jobs spooled for the printer
  };

  // Prints two pages (a filled rectangle each) on printer name with
  // devmode and reads the job back; the job must pass pxldump's check.
  Printed PrintTwoPages(const std::u16string& name, const void* devmode = nullptr) {
    Printed out;
    HDC dc = CreateDCW(nullptr, name.c_str(), nullptr, static_cast<const DEVMODEW*>(devmode));
    EXPECT_NE(dc, nullptr);
    if (dc == nullptr) return out;
    DOCINFOW doc{sizeof(DOCINFOW), u"Quarterly report", nullptr, nullptr, 0};
    out.startDoc = StartDocW(dc, &doc);
    if (out.startDoc > 0) {
      for (int page = 0; page < 2; ++page) {
        EXPECT_EQ(StartPage(dc), 1);
        PatBlt(dc, 100 + page * 50, 100, 400, 300, BLACKNESS);
        EXPECT_EQ(EndPage(dc), 1);
      }
      EXPECT_EQ(EndDoc(dc), 1);
    }
    DeleteDC(dc);
    const auto jobs = ctl::SpooledJobs(name);
    out.jobs = jobs.size();
    if (jobs.empty()) return out;
    const std::vector<BYTE>& bytes = jobs.back().bytes;
    const pxl::Job job = pxl::ReadJob(bytes);
    EXPECT_THAT(pxl::CheckJob(job, bytes), IsEmpty());
    for (const pxl::Token& t : job.tokens) {
      std::string line = t.kind == pxl::TokenKind::Operator ? pxl::FormatToken(t) : t.text;
      // The job's date and time in the PJL header, its start time and the
      // times of the page comments ("[...") in the stream.
      if (line.rfind("@PJL COMMENT DATE=", 0) == 0 || line.rfind("@PJL COMMENT TIME=", 0) == 0) line = "@PJL <time>";
      if (line.rfind("Comment CommentData=ubyte_array[34,91,", 0) == 0) line = "Comment <time>";
      out.lines.push_back(line);
    }
    return out;
  }

  static size_t CountContaining(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
  }
};

TEST_F(WholeJobTest, TheSameJobWithAndWithoutTheDocumentEvents) {
  InstallBoth();
  const Printed alone = PrintTwoPages(kAlone);
  const Printed both = PrintTwoPages(kPrinter);
  ASSERT_GT(both.startDoc, 0);
  ASSERT_FALSE(alone.lines.empty());
  EXPECT_EQ(CountContaining(alone.lines, "BeginPage"), 2u);
  EXPECT_EQ(both.lines, alone.lines);
}

}  // namespace
