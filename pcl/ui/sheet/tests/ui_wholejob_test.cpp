// Whole jobs through the platform's GDI with both libraries of the driver:
// pxlui's document events hand the settings and the PJL headers to pxlgfx,
// and the job is the one pxlgfx makes alone for the same settings, apart
// from the lines that carry the time. What only pxlui knows (the header it
// composed at STARTDOC, the settings of the user's own store) shows in the
// job.
#include "ui_fixture.h"

#include "ddmid.h"
#include "pxl_reader.h"
#include "stores/stp.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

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
    std::vector<std::string> pjl;    // the PJL lines as they are
    size_t jobs = 0;                 // jobs spooled for the printer
  };

  // Prints two pages (a filled rectangle each) on printer name with
  // devmode and reads the job back; the job must pass pxldump's check.
  // The clock moves to later (when given) between StartDocW and the first
  // page.
  Printed PrintTwoPages(const std::u16string& name, const void* devmode = nullptr,
                        const SYSTEMTIME* later = nullptr) {
    Printed out;
    HDC dc = CreateDCW(nullptr, name.c_str(), nullptr, static_cast<const DEVMODEW*>(devmode));
    EXPECT_NE(dc, nullptr);
    if (dc == nullptr) return out;
    DOCINFOW doc{sizeof(DOCINFOW), u"Quarterly report", nullptr, nullptr, 0};
    out.startDoc = StartDocW(dc, &doc);
    if (out.startDoc > 0) {
      if (later != nullptr) ctl::SetClock(*later);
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
      if (t.kind == pxl::TokenKind::PjlLine) out.pjl.push_back(line);
      // The job's date and time in the PJL header, its start time and the
      // times of the page comments ("[...") in the stream.
      if (line.rfind("@PJL COMMENT DATE=", 0) == 0 || line.rfind("@PJL COMMENT TIME=", 0) == 0)
        line = "@PJL <time>";
      if (line.rfind("Comment CommentData=ubyte_array[34,91,", 0) == 0) line = "Comment <time>";
      out.lines.push_back(line);
    }
    return out;
  }

  static size_t CountContaining(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find(text) != std::string::npos;
    }));
  }
};

TEST_F(WholeJobTest, TheSameJobWithAndWithoutTheDocumentEvents) {
  InstallBoth();
  auto landscape = PrinterSettings();
  Set(landscape.get(), DDMID_PAPER_SIZE, DMPAPER_A4);
  Set(landscape.get(), DDMID_ORIENTATION, DMORIENT_LANDSCAPE);
  struct Case {
    const char* name;
    const void* devmode;
    const char* page;
  } const cases[] = {
      {"the printer's own settings", nullptr, "MediaSize=eA4Paper"},
      {"landscape A4", landscape.get(), "SetPageRotation PageAngle=sint16(90)"},
  };
  for (const Case& c : cases) {
    const Printed alone = PrintTwoPages(kAlone, c.devmode);
    const Printed both = PrintTwoPages(kPrinter, c.devmode);
    ASSERT_GT(both.startDoc, 0) << c.name;
    ASSERT_FALSE(alone.lines.empty()) << c.name;
    EXPECT_EQ(CountContaining(alone.lines, "BeginPage"), 2u) << c.name;
    EXPECT_EQ(CountContaining(both.lines, c.page), 2u) << c.name;
    EXPECT_EQ(both.lines, alone.lines) << c.name;
  }
}

// The PJL header in the job is the one pxlui composed at STARTDOC and
// uploaded, not one pxlgfx composes when the first page is drawn: its time
// is that of StartDocW.
TEST_F(WholeJobTest, TheHeaderIsTheOneUploadedAtStartDoc) {
  InstallBoth();
  const SYSTEMTIME later{2026, 12, 1, 14, 12, 45, 0, 0};
  const SYSTEMTIME noon{2026, 12, 1, 14, 12, 30, 5, 0};
  const Printed alone = PrintTwoPages(kAlone, nullptr, &later);
  ctl::SetClock(noon);
  const Printed both = PrintTwoPages(kPrinter, nullptr, &later);
  ASSERT_GT(both.startDoc, 0);
  const auto time = [](const Printed& p) {
    for (const std::string& line : p.pjl) {
      if (line.rfind("@PJL COMMENT TIME=", 0) == 0) return line;
    }
    return std::string("<none>");
  };
  EXPECT_EQ(time(both), "@PJL COMMENT TIME=12:30:05");
  EXPECT_EQ(time(alone), "@PJL COMMENT TIME=12:45:00");
  EXPECT_EQ(both.lines, alone.lines);
}

// A setting of the extension kept in the user's own store (setting 439)
// reaches the job through pxlui only: the job name of setting 1831.
TEST_F(WholeJobTest, SettingsOfTheUsersStoreReachTheJob) {
  InstallBoth();
  auto stored = PrinterSettings();
  const std::u16string name = u"Payroll run";
  ULONGLONG slot = reinterpret_cast<ULONGLONG>(name.c_str());
  ASSERT_EQ(dm_SetValue(DDMID_JOB_NAME, stored.get(), nullptr, VALTYPE_STRING,
                        LONG((name.size() + 1) * 2), &slot),
            0);
  ASSERT_TRUE(blob_SaveSettingsBlobs(printer_, nullptr, BLOB_STORE_USER, nullptr, 0,
                                     stored->extension.bytes, nullptr, 0));
  auto settings = PrinterSettings();
  Set(settings.get(), DDMID_PAPER_SIZE, DMPAPER_A4);
  Set(settings.get(), DDMID_JOB_NAME_SOURCE, 0);          // the job's own name
  Set(settings.get(), DDMID_EXTENSION_IN_USER_STORE, 1);  // the extension is in the user's store
  const Printed alone = PrintTwoPages(kAlone, settings.get());
  const Printed both = PrintTwoPages(kPrinter, settings.get());
  ASSERT_GT(both.startDoc, 0);
  const auto jobName = [](const Printed& p) {
    for (const std::string& line : p.pjl) {
      if (line.rfind("@PJL JOB NAME=", 0) == 0) return line;
    }
    return std::string("<none>");
  };
  EXPECT_EQ(jobName(both), "@PJL JOB NAME=\"Payroll run\"");
  EXPECT_NE(jobName(alone), jobName(both));
  // Nothing else differs.
  std::vector<std::string> bothRest, aloneRest;
  for (const std::string& l : both.lines)
    if (l.rfind("@PJL JOB NAME=", 0) != 0) bothRest.push_back(l);
  for (const std::string& l : alone.lines)
    if (l.rfind("@PJL JOB NAME=", 0) != 0) aloneRest.push_back(l);
  EXPECT_EQ(bothRest, aloneRest);
}

// The paper page's "Options..." opens the paper sub-sheet under the name
// the model gives it; an image shift and a binding margin set on its pages
// come back from the sheet and move what the pages draw in the job.
TEST_F(WholeJobTest, ValuesOfThePaperSubSheetReachTheJob) {
  ASSERT_FALSE(ctl::InstallModule("compstui", u"C:\\Windows\\System32", u"compstui.dll").empty());
  InstallBoth();
  std::u16string title;
  std::vector<int> firstPage;
  std::vector<BYTE> out(SETTINGS_DEVMODE_SIZE, 0);
  ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
    HWND page = ctl::CurrentSheetPage(sheet);
    ctl::QueueDialogScript([&](HWND sub, DLGPROC) {
      WCHAR text[128] = {};
      GetWindowTextW(sub, text, 128);
      title = text;
      HWND position = ctl::CurrentSheetPage(sub);
      for (const int id : {1006, 1204, 1010}) firstPage.push_back(GetDlgItem(position, id) != nullptr);
      EXPECT_TRUE(ctl::SelectItemText(GetDlgItem(position, 1006), u"Left"));
      EXPECT_TRUE(ctl::TypeText(GetDlgItem(position, 1204), u"20"));
      ASSERT_TRUE(ctl::SelectSheetPage(sub, 1));
      HWND shift = ctl::CurrentSheetPage(sub);
      EXPECT_TRUE(ctl::Click(GetDlgItem(shift, 2786)));
      EXPECT_TRUE(ctl::TypeText(GetDlgItem(shift, 2774), u"10.0"));
      EXPECT_TRUE(ctl::TypeText(GetDlgItem(shift, 2778), u"5.0"));
      EXPECT_TRUE(ctl::PressSheetButton(sub, IDOK));
      EXPECT_THAT(ctl::MessageBoxCalls(), IsEmpty()) << "every value is taken";
    });
    EXPECT_TRUE(ctl::Click(GetDlgItem(page, 1354)));
    EXPECT_TRUE(ctl::PressSheetButton(sheet, IDOK));
  });
  std::u16string name = kPrinter;
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, name.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                                nullptr, DM_IN_PROMPT | DM_OUT_BUFFER),
            IDOK);
  EXPECT_EQ(title, u"Options");
  EXPECT_EQ(firstPage, (std::vector<int>{1, 1, 1})) << "the image position page comes first";
  auto* settings = reinterpret_cast<SettingsBuffer*>(out.data());
  EXPECT_EQ(Get(settings, DDMID_BINDING_EDGE), 1);
  EXPECT_EQ(Get(settings, DDMID_BINDING_MARGIN), 200);
  EXPECT_EQ(Get(settings, 459), 1);
  EXPECT_EQ(Get(settings, 460), 100);
  EXPECT_EQ(Get(settings, 461), 50);
  const Printed plain = PrintTwoPages(kPrinter);
  const Printed moved = PrintTwoPages(kPrinter, out.data());
  ASSERT_GT(moved.startDoc, 0);
  EXPECT_EQ(CountContaining(moved.lines, "BeginPage"), 2u);
  EXPECT_NE(moved.lines, plain.lines) << "the pages are drawn where the sub-sheet moved them";
}

TEST_F(WholeJobTest, AStampOfTheUsersStoreIsPrintedOnThePages) {
  InstallBoth();
  // The user keeps a stamp, changes it, and removes another.
  StampRecord audit{};
  ASSERT_EQ(stp_GetStamp(printer_, nullptr, &audit, TRUE, db_), STP_OK);
  std::fill(std::begin(audit.name), std::end(audit.name), 0);
  std::fill(std::begin(audit.text), std::end(audit.text), 0);
  const std::u16string name = u"Audit", first = u"AUDIT", text = u"OK";
  std::copy(name.begin(), name.end(), audit.name);
  std::copy(first.begin(), first.end(), audit.text);
  audit.flag1288 = 1;          // a stamp, not the job information
  audit.font.lfHeight = -400;  // large: few tiles keep the job small
  ASSERT_EQ(stp_SaveStamp(printer_, &audit, db_), STP_OK);
  StampRecord temporary = audit;
  temporary.name[0] = u'X';
  ASSERT_EQ(stp_SaveStamp(printer_, &temporary, db_), STP_OK);
  std::fill(std::begin(audit.text), std::end(audit.text), 0);
  std::copy(text.begin(), text.end(), audit.text);
  audit.colour = 0x0000FF;
  ASSERT_EQ(stp_SaveStamp(printer_, &audit, db_), STP_OK);
  ASSERT_EQ(stp_DeleteStamp(printer_, temporary.name, db_), STP_OK);

  // The stamp pages copy the stored stamp into the settings.
  StampRecord stored{};
  ASSERT_EQ(stp_GetStamp(printer_, u"Audit", &stored, FALSE, db_), STP_OK);
  auto settings = PrinterSettings();
  Set(settings.get(), DDMID_PAPER_SIZE, DMPAPER_A4);
  for (const auto& [ddmid, words] : {std::pair<WORD, const WCHAR*>{DDMID_STAMP_NAME, stored.name},
                                     {DDMID_STAMP_TEXT, stored.text}}) {
    const std::u16string value(words);
    ULONGLONG slot = reinterpret_cast<ULONGLONG>(value.c_str());
    ASSERT_EQ(dm_SetValue(ddmid, settings.get(), nullptr, VALTYPE_STRING,
                          LONG((value.size() + 1) * 2), &slot),
              0);
  }
  Set(settings.get(), DDMID_STAMP_COLOR, stored.colour);
  Set(settings.get(), DDMID_MARK_TRANSPARENT, stored.flag1287);
  Set(settings.get(), DDMID_STAMP_FRAME, stored.frame);
  Set(settings.get(), DDMID_STAMP_POSITION, stored.size);
  Set(settings.get(), DDMID_STAMP_REPEATED, stored.flag1288);
  ULONGLONG fontSlot = reinterpret_cast<ULONGLONG>(&stored.font);
  ASSERT_EQ(dm_SetValue(DDMID_STAMP_FONT, settings.get(), nullptr, VALTYPE_LOGFONT,
                        sizeof stored.font, &fontSlot),
            0);
  const Printed plain = PrintTwoPages(kPrinter, PrinterSettings().get());
  const Printed stamped = PrintTwoPages(kPrinter, settings.get());
  ASSERT_GT(stamped.startDoc, 0);
  // Both pages carry the changed stamp's text, tiled over the page, besides
  // what the page drew: as text in a downloaded font, or as outlines.
  EXPECT_EQ(CountContaining(stamped.lines, "BeginPage"), 2u);
  const auto isStampText = [](const std::string& line) {
    return line.rfind("Text", 0) == 0 || line.find("CloseSubPath") != std::string::npos;
  };
  for (const std::string& line : plain.lines) EXPECT_FALSE(isStampText(line)) << line;
  size_t page = 0;
  std::vector<size_t> outlines(2, 0);
  for (const std::string& line : stamped.lines) {
    if (line.find("EndPage") != std::string::npos) ++page;
    if (page < 2 && isStampText(line)) ++outlines[page];
  }
  EXPECT_GT(outlines[0], 0u);
  EXPECT_EQ(outlines[0], outlines[1]) << "the same stamp on every page";
  if (const char* keep = std::getenv("VORN_KEEP_STAMP_JOB")) {
    const auto jobs = ctl::SpooledJobs(kPrinter);
    std::ofstream(keep, std::ios::binary)
        .write(reinterpret_cast<const char*>(jobs.back().bytes.data()),
               std::streamsize(jobs.back().bytes.size()));
  }
}

}  // namespace

namespace {

// Settings the job engine cannot print (a booklet of two pages a side, as
// a document whose DEVMODE no sheet checked gives them to the graphics
// library alone) fail the print at its first page end, and what was
// written by then never stands as a job: the spool job is aborted, whether
// the application ends the document or aborts it. With the user-interface
// library the same DEVMODE prints, as a booklet.
TEST_F(WholeJobTest, APrintThatFailsHalfwayLeavesNoJob) {
  InstallBoth();
  auto booklet = PrinterSettings();
  Set(booklet.get(), DDMID_LAYOUT, 2);
  Set(booklet.get(), DDMID_DUPLEX, 2);
  Set(booklet.get(), DDMID_PAGES_PER_SHEET, 2);
  for (const bool abort : {false, true}) {
    SCOPED_TRACE(abort ? "AbortDoc" : "EndDoc");
    HDC dc = CreateDCW(nullptr, kAlone, nullptr, reinterpret_cast<const DEVMODEW*>(booklet.get()));
    ASSERT_NE(dc, nullptr);
    DOCINFOW doc{sizeof(DOCINFOW), u"Booklet", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &doc), 0);
    EXPECT_EQ(StartPage(dc), 1);
    PatBlt(dc, 100, 100, 400, 300, BLACKNESS);
    EXPECT_LE(EndPage(dc), 0) << "the job engine refuses the layout";
    if (abort) {
      AbortDoc(dc);
    } else {
      EndDoc(dc);
    }
    DeleteDC(dc);
    for (const ctl::SpooledJob& job : ctl::SpooledJobs(kAlone)) {
      EXPECT_TRUE(job.aborted) << job.bytes.size() << " bytes reported as a job";
      ctl::RemoveSpooledJob(job.id);
    }
  }
  const Printed both = PrintTwoPages(kPrinter, booklet.get());
  EXPECT_EQ(both.jobs, 1u);
  EXPECT_EQ(CountContaining(both.lines, "EndSession"), 1u);
}

}  // namespace
