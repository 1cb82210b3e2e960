// Blank pages through the whole command: the job the driver writes for
// them, the paper asked for, the page range, and a job the driver could not
// write reported as failed without a job file.
#include "pp_fixture.h"

#include "pp_printer.h"

#include <pxl_reader.h>

#include <platform/control.h>

#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>

namespace {

using pptest::CommandTest;
using ::testing::HasSubstr;

// The MediaSize of each page of a job that pxldump finds well formed, and
// the angle the page is turned by ("eA4Paper 90").
std::vector<std::string> PageSizes(const std::string& bytes) {
  const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
  const pxl::Job job = pxl::ReadJob(data);
  EXPECT_THAT(pxl::CheckJob(job, data), ::testing::IsEmpty());
  std::vector<std::string> pages;
  const std::uint16_t mediaSize = *pxl::AttributeId("MediaSize"),
                      angle = *pxl::AttributeId("PageAngle");
  for (const pxl::Token& t : job.tokens) {
    if (t.kind != pxl::TokenKind::Operator) continue;
    if (t.op == *pxl::OperatorTag("BeginPage")) {
      const pxl::Attribute* a = t.Find(mediaSize);
      pages.push_back(a != nullptr ? pxl::FormatValue(mediaSize, a->value) : "-");
      pages.back() += " 0";
    } else if (t.op == *pxl::OperatorTag("SetPageRotation") && !pages.empty()) {
      const pxl::Attribute* a = t.Find(angle);
      if (a != nullptr && !a->value.items.empty())
        pages.back() = pages.back().substr(0, pages.back().rfind(' ') + 1) +
                       std::to_string(static_cast<int>(a->value.items[0]));
    }
  }
  return pages;
}

TEST_F(CommandTest, BlankPagesMakeAWellFormedJobOnThePaperAskedFor) {
  const std::string portrait = Put("blank.pdf", pptest::MinimalPdf(false, 3));
  const std::string wide = Put("wide.pdf", pptest::MinimalPdf(false, 1, 300, 200));
  const std::string out = File("blank.prn");
  const std::string a4 = "eA4Paper 0", letter = "eLetterPaper 0", a5 = "eA5Paper 0";
  const std::string legalTurned = "eLegalPaper 90", letterTurned = "eLetterPaper 90";
  const struct {
    std::string pdf;
    std::vector<std::string> options;
    std::vector<std::string> pages;
    // clang-format off
  } cases[] = {
      // The platform's user is in the United States: the driver's default
      // paper is Letter.
      {portrait, {}, {letter, letter, letter}},
      {portrait, {"--paper", "a4"}, {a4, a4, a4}},
      {portrait, {"--paper", "a5", "--pages", "2-"}, {a5, a5}},
      {portrait, {"--paper", "a4", "--pages", "1,3"}, {a4, a4}},
      {portrait, {"--paper", "legal", "--orientation", "landscape"}, {legalTurned, legalTurned, legalTurned}},
      {portrait, {"--paper", "executive"}, {"eExecPaper 0", "eExecPaper 0", "eExecPaper 0"}},
      {portrait, {"--paper", "b5"}, {"eJB5Paper 0", "eJB5Paper 0", "eJB5Paper 0"}},
      // A page wider than high turns the paper unless told otherwise.
      {wide, {}, {letterTurned}},
      {wide, {"--paper", "a4", "--orientation", "portrait"}, {a4}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-o", out, c.pdf});
    ASSERT_EQ(Run(args), kExitPrinted) << err_;
    EXPECT_EQ(err_, "");
    const std::string pages =
        std::to_string(c.pages.size()) + (c.pages.size() == 1 ? " page, " : " pages, ");
    EXPECT_THAT(out_, HasSubstr(out + ": " + pages));
    EXPECT_EQ(PageSizes(Read(out)), c.pages);
  }
}

// The copies the PJL header asks the printer for (QTY when the printer
// collates them, COPIES when it does not); 1 without either.
int PjlCopies(const std::string& bytes) {
  for (const std::string key : {"@PJL SET QTY=", "@PJL SET COPIES="}) {
    const size_t at = bytes.find(key);
    if (at != std::string::npos) return std::atoi(bytes.c_str() + at + key.size());
  }
  return 1;
}

// Sheet sides the printer puts out: each side of the job as many times as
// the PJL header asks (the driver repeats no side itself for these jobs).
TEST_F(CommandTest, ThePrinterIsAskedForEveryPageTimesTheCopiesOverThePagesPerSheet) {
  const std::string two = Put("two.pdf", pptest::MinimalPdf(false, 2));
  const std::string five = Put("five.pdf", pptest::MinimalPdf(false, 5));
  const std::string out = File("copies.prn");
  const struct {
    std::string pdf;
    std::vector<std::string> options;
    size_t sides;
    int copies;
  } cases[] = {
      {two, {}, 2, 1},
      {two, {"--copies", "2"}, 2, 2},
      {two, {"--copies", "2", "--duplex", "long"}, 2, 2},
      {two, {"--copies", "3", "--collate", "off"}, 2, 3},
      {two, {"--copies", "3", "--collate", "on", "--duplex", "short"}, 2, 3},
      {five, {"--nup", "2"}, 3, 1},
      {five, {"--nup", "4", "--copies", "2"}, 2, 2},
      {five, {"--nup", "2", "--pages", "2-4", "--copies", "5"}, 2, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-o", out, c.pdf});
    ASSERT_EQ(Run(args), kExitPrinted) << err_;
    const std::string job = Read(out);
    EXPECT_EQ(PageSizes(job).size(), c.sides);
    EXPECT_EQ(PjlCopies(job), c.copies);
  }
}

TEST_F(CommandTest, WithoutAPaperAskedForPagesAreOnTheDefaultPaperOfTheUsersCountry) {
  const std::string pdf = Put("blank.pdf", pptest::MinimalPdf(false, 1));
  const std::string out = File("blank.prn");
  // The user is in Germany before the printer is installed and the driver
  // first asks where its user is.
  ASSERT_EQ(pp_UseSystemRoot((Root() / "sysroot").string()), "");
  ASSERT_TRUE(ctl::SetLocale(0x0407));
  ASSERT_EQ(Run({"-o", out, pdf}), kExitPrinted) << err_;
  EXPECT_EQ(PageSizes(Read(out)), std::vector<std::string>{"eA4Paper 0"});
}

// A range reaching past the document's last page prints the pages it has
// and says which, in one line after the job; one naming none of its pages
// is a bad command line, refused in one line naming --pages and the
// document's pages, nothing printed. An open end runs to the last page.
TEST_F(CommandTest, ARangePastTheDocumentsLastPageSaysWhatItPrintedOrIsRefused) {
  const std::string pdf = Put("eight.pdf", pptest::MinimalPdf(false, 8));
  const std::string head = ": " + pdf + " has 8 pages";
  const struct {
    const char* range;
    int pages;         // printed; 0: refused
    std::string said;  // after "pdfprint: --pages RANGE: ... has 8 pages"; none: nothing
  } cases[] = {
      {"7-12", 2, "; pages 7-8 printed"},
      {"1,3,9", 2, "; pages 1,3 printed"},
      {"8-10", 1, "; page 8 printed"},
      {"9", 0, ""},
      {"9-", 0, ""},
      {"7-8", 2, "none"},
      {"8-", 1, "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    const int status = Run({"--pages", c.range, "-o", File("out.prn"), pdf});
    const std::string line = c.said == "none" ? std::string()
                             : "pdfprint: --pages " + std::string(c.range) + head + c.said + "\n";
    EXPECT_EQ(err_, line);
    if (c.pages == 0) {
      EXPECT_EQ(status, kExitUsage);
      EXPECT_FALSE(std::filesystem::exists(File("out.prn")));
    } else {
      EXPECT_EQ(status, kExitPrinted);
      EXPECT_EQ(PageSizes(Read(File("out.prn"))).size(), static_cast<size_t>(c.pages));
      std::filesystem::remove(File("out.prn"));
    }
  }
}

TEST_F(CommandTest, AJobTheDriverCouldNotWriteFailsWithoutAJobFile) {
  const std::string pdf = Put("blank.pdf", pptest::MinimalPdf(false, 2));
  const std::string out = File("out.prn");
  // The printer is there before the spooler starts to refuse.
  ASSERT_EQ(Run({"-o", out, pdf}), kExitPrinted) << err_;
  std::filesystem::remove(out);
  ctl::WritePrinterFault fault;
  fault.error = ERROR_DISK_FULL;
  ctl::SetWritePrinterFault(fault);
  EXPECT_EQ(Run({"-o", out, pdf}), kExitFailed);
  ctl::ClearWritePrinterFault();
  EXPECT_THAT(err_, ::testing::StartsWith("pdfprint: "));
  EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
  EXPECT_EQ(out_, "");
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace

namespace {

// A full disk is named as such, with the folder the job was going to,
// whichever step of the job meets it.
TEST_F(CommandTest, AFullDiskSaysSoAndWhere) {
  const std::string blank = Put("blank.pdf", pptest::MinimalPdf(false, 2));
  const std::string out = File("out.prn");
  ASSERT_EQ(Run({"-o", out, blank}), kExitPrinted) << err_;
  std::filesystem::remove(out);
  for (const std::string& pdf : {blank, std::string(PDFPRINT_SAMPLE)}) {
    SCOPED_TRACE(pdf);
    ctl::WritePrinterFault fault;
    fault.error = ERROR_DISK_FULL;
    ctl::SetWritePrinterFault(fault);
    EXPECT_EQ(Run({"-o", out, pdf}), kExitFailed);
    ctl::ClearWritePrinterFault();
    EXPECT_THAT(err_, HasSubstr(": the disk is full (the job is spooled in " +
                                (Root() / "sysroot" / "spool" / "jobs").string() + ")\n"));
    EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

// Two prints on one system root: each takes only its own job. Another
// print's job still spooling is left alone and unread, however large it
// has grown (here far larger than memory, as a sparse file).
TEST_F(CommandTest, AnotherPrintsJobStillSpoolingIsLeftUnread) {
  const std::string pdf = Put("blank.pdf", pptest::MinimalPdf(false, 2));
  const std::string out = File("out.prn");
  ASSERT_EQ(Run({"-o", out, pdf}), kExitPrinted) << err_;
  std::filesystem::remove(out);

  HANDLE other = nullptr;
  ASSERT_TRUE(OpenPrinterW(kPrinterName, &other, nullptr));
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"other.pdf"), nullptr, const_cast<LPWSTR>(u"RAW")};
  const DWORD otherJob = StartDocPrinterW(other, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(otherJob, 0u);
  char name[32];
  std::snprintf(name, sizeof name, "%08u.spl", static_cast<unsigned>(otherJob));
  std::error_code ec;
  std::filesystem::resize_file(Root() / "sysroot" / "spool" / "jobs" / name, 1ULL << 43, ec);
  if (ec) {
    ClosePrinter(other);
    GTEST_SKIP() << "no sparse file of 8 TiB here: " << ec.message();
  }

  EXPECT_EQ(Run({"-o", out, pdf}), kExitPrinted) << err_;
  EXPECT_EQ(PageSizes(Read(out)).size(), 2u);
  ctl::SpooledJob still;
  ASSERT_TRUE(ctl::FindSpooledJob(otherJob, still));
  EXPECT_FALSE(still.ended || still.aborted || still.deleted);
  AbortPrinter(other);
  ClosePrinter(other);
}

// The job is named after the PDF's file name whatever it holds: characters
// a PJL name cannot carry are replaced, and the name line pairs with the
// job's end line.
TEST_F(CommandTest, AnyFileNameNamesTheJob) {
  const struct {
    const char* file;
    const char* name;  // as the job's name line carries it
  } cases[] = {
      {"plain.pdf", "plain.pdf"},
      {"two\nlines.pdf", "two_lines.pdf"},
      {"tab\tand\rreturn.pdf", "tab_and_return.pdf"},
      {"with space.pdf", "with space.pdf"},
      {"say \"hi\".pdf", "say 'hi'.pdf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string pdf = Put(c.file, pptest::MinimalPdf(false));
    const std::string out = File("named.prn");
    ASSERT_EQ(Run({"-o", out, pdf}), kExitPrinted) << err_;
    const std::string bytes = Read(out);
    std::vector<std::string> jobLines, endLines;
    for (const pxl::Token& t :
         pxl::ReadJob(std::vector<std::uint8_t>(bytes.begin(), bytes.end())).tokens) {
      if (t.kind != pxl::TokenKind::PjlLine) continue;
      if (t.text.rfind("@PJL JOB", 0) == 0) jobLines.push_back(t.text);
      if (t.text.rfind("@PJL EOJ", 0) == 0) endLines.push_back(t.text);
    }
    EXPECT_THAT(jobLines, ::testing::ElementsAre(std::string("@PJL JOB NAME=\"") + c.name + "\""));
    EXPECT_EQ(endLines.size(), 1u);
  }
}

}  // namespace
