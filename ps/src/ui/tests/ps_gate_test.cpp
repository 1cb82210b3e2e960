// What the PostScript driver keeps and what it lets through, tried as a
// user meets it: Printing Preferences keep what the user chose for every
// new document, and a combination the rules forbid (the PPD's constraints,
// the plug-in's own) never reaches a sheet's result or a job, whether it
// comes in a DEVMODE an application kept or from installed options taken
// away since the settings were made.
#include "psui_fixture.h"
#include "rule_reader.h"

#include "pg_devinfo.h"

#include <platform/control/msgbox.h>
#include <platform/control/printui.h>
#include <platform/control/sysinfo.h>
#include <platform/control/ui.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace psui::testing {
namespace {

using ::testing::HasSubstr;

constexpr char16_t kPaperPage[] = u"Paperi/l\u00e4ht\u00f6";
constexpr char16_t kLayoutPage[] = u"Sommittelu";

class GateTest : public UiPrinterTest {
 protected:
  void SetUp() override {
    UiPrinterTest::SetUp();
    InstallPrinter();
    // A finisher, a hard disk and the optional paper tray (Tray 2).
    SetInstalledOptions(
        std::string("Option3\0Finisher\0\nOption2\0HardDisk\0\nOption1\0"
                    "1TrayModule\0\n",
                    57));
    std::string error;
    auto ppd = pscore::LoadPpd((ModuleDir() / "M640XE.PPD").string(), &error);
    ASSERT_TRUE(ppd.has_value()) << error;
    ppd_ = std::move(*ppd);
    ASSERT_TRUE(OpenPrinterW(pscore::testing::kPrinter, &printer_, nullptr));
  }
  void TearDown() override {
    if (printer_ != nullptr) ClosePrinter(printer_);
    UiPrinterTest::TearDown();
  }

  static HWND Page(HWND sheet, const char16_t* name) { return ShowTab(sheet, name); }
  // What a control of a page shows.
  static std::u16string Shown(HWND sheet, const char16_t* tab, int id) {
    return ctl::ReadControl(GetDlgItem(Page(sheet, tab), id)).text;
  }

  // A sheet of the printing UI with `play` as the user; what it handed back.
  static ctl::PrinterSheetResult Show(ctl::PrinterSheet kind,
                                      const std::function<void(HWND)>& play) {
    ctl::QueueDialogScript([play](HWND sheet, DLGPROC) { play(sheet); });
    return ctl::ShowPrinterSheet(pscore::testing::kPrinter, kind);
  }

  // An application's document sheet opened on `given`, OK pressed; the
  // DEVMODE it handed back (empty when it was not left with OK).
  std::vector<BYTE> OpenedOn(const std::vector<BYTE>& given,
                             const std::function<void(HWND)>& play = {}) {
    std::vector<BYTE> out(given.size(), 0);
    ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
      if (play) play(sheet);
      ctl::PressSheetButton(sheet, IDOK);
      if (IsWindowVisible(sheet)) ctl::PressSheetButton(sheet, IDCANCEL);
    });
    std::vector<BYTE> in = given;
    const LONG answer = DocumentPropertiesW(
        nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(out.data()),
        reinterpret_cast<DEVMODEW*>(in.data()), DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT);
    return answer == IDOK ? out : std::vector<BYTE>{};
  }

  // What DocumentPropertiesW hands back for `given` without a sheet (empty
  // when it refuses).
  std::vector<BYTE> Checked(const std::vector<BYTE>& given) {
    std::vector<BYTE> out(given.size(), 0);
    std::vector<BYTE> in = given;
    return DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(out.data()),
                               reinterpret_cast<DEVMODEW*>(in.data()),
                               DM_IN_BUFFER | DM_OUT_BUFFER) == IDOK
               ? out
               : std::vector<BYTE>{};
  }

  // The DEVMODE of a new document: what DocumentPropertiesW hands an
  // application that gives none.
  std::vector<BYTE> NewDocument() {
    const LONG size = DocumentPropertiesW(nullptr, printer_, nullptr, nullptr, nullptr, 0);
    std::vector<BYTE> devmode(size > 0 ? static_cast<size_t>(size) : 0);
    EXPECT_EQ(
        DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(devmode.data()),
                            nullptr, DM_OUT_BUFFER),
        IDOK);
    return devmode;
  }

  // A DEVMODE of the printer's defaults with `settings` set over it as a
  // sheet would keep them, nothing settled: what an application kept.
  std::vector<BYTE> Saved(const std::map<std::string, std::string>& settings) {
    RuleReader reader(printer_, ppd_, NewDocument());
    EXPECT_TRUE(reader.built());
    reader.Set(settings);
    return reader.Bytes();
  }

  std::map<std::string, std::string> SettingsOf(const std::vector<BYTE>& devmode) {
    RuleReader reader(printer_, ppd_, devmode);
    return reader.Settings();
  }
  std::vector<std::string> ConflictsOf(const std::vector<BYTE>& devmode) {
    RuleReader reader(printer_, ppd_, devmode);
    return reader.Conflicts();
  }

  std::string Job(const std::vector<BYTE>& devmode) {
    std::string error;
    const std::vector<BYTE> job = Print(kSample, {0}, &error, 1.0, 0, {}, &devmode);
    EXPECT_FALSE(job.empty()) << error;
    return std::string(job.begin(), job.end());
  }
  std::vector<std::string> JobConflicts(const std::string& job) {
    return RuleReader::JobConflicts(printer_, ppd_, std::vector<BYTE>(job.begin(), job.end()));
  }

  // The installed options as the Configuration page stores those it read
  // from the printer.
  void Install(const std::vector<pg::InstalledOption>& options) {
    Printer p(this);
    ASSERT_TRUE(pg::WriteFeatureKeyword(p.handle, options));
  }

  std::u16string Notice() {
    WCHAR lead[256] = {};
    LoadStringW(GetFunctionModule(), 23301, lead, 256);
    return lead;
  }

  pscore::Ppd ppd_;
  HANDLE printer_ = nullptr;
};

// OK in Printing Preferences keeps the user's choices: the next Printing
// Preferences, every new document and its job start from them; another
// user's do not.
TEST_F(GateTest, PrintingPreferencesKeepWhatTheUserChoseForEveryNewDocument) {
  const ctl::PrinterSheetResult chosen = Show(ctl::PrinterSheet::kPreferences, [](HWND sheet) {
    HWND paper = Page(sheet, kPaperPage);
    EXPECT_TRUE(ctl::SelectItemText(GetDlgItem(paper, 10907), u"A4"));
    EXPECT_TRUE(ctl::SelectItemText(GetDlgItem(paper, 10913), u"Long Edge"));
    EXPECT_TRUE(
        ctl::SelectItemText(GetDlgItem(Page(sheet, kLayoutPage), 11302), u"2 sivua arkille"));
    ctl::PressSheetButton(sheet, IDOK);
  });
  ASSERT_EQ(chosen.answer, CPSUI_OK) << ctl::PsCoreProblem();
  EXPECT_EQ(chosen.kept, static_cast<DWORD>(ERROR_SUCCESS));

  std::u16string paper, duplex, layout;
  Show(ctl::PrinterSheet::kPreferences, [&](HWND sheet) {
    paper = Shown(sheet, kPaperPage, 10907);
    duplex = Shown(sheet, kPaperPage, 10913);
    layout = Shown(sheet, kLayoutPage, 11302);
    ctl::PressSheetButton(sheet, IDCANCEL);
  });
  EXPECT_EQ(paper, u"A4");
  EXPECT_EQ(duplex, u"Long Edge");
  EXPECT_EQ(layout, u"2 sivua arkille");

  const std::vector<BYTE> document = NewDocument();
  const auto* dm = reinterpret_cast<const DEVMODEW*>(document.data());
  EXPECT_EQ(dm->dmPaperSize, DMPAPER_A4);
  EXPECT_EQ(dm->dmDuplex, DMDUP_VERTICAL);
  EXPECT_EQ(SettingsOf(document)["%PagePerSheet"], "2");
  const std::string job = Job(document);
  EXPECT_THAT(job, HasSubstr("%%BeginFeature: *PageSize A4\n"));
  EXPECT_THAT(job, HasSubstr("%%BeginFeature: *Duplex DuplexNoTumble\n"));
  EXPECT_THAT(job, HasSubstr("@PJL SET JOBATTR=\"@NLPP=N2\"\r\n")) << "two pages a sheet";

  // Another user's new documents start from the printer's defaults.
  ctl::SetUserName(u"Other");
  const std::vector<BYTE> theirs = NewDocument();
  EXPECT_NE(reinterpret_cast<const DEVMODEW*>(theirs.data())->dmPaperSize, DMPAPER_A4);
  EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(theirs.data())->dmDuplex, DMDUP_SIMPLEX);
}

// A DEVMODE an application kept with a combination the rules forbid: the
// sheet opens on it, settles it and says what it changed; printed as it
// is, or handed to DocumentPropertiesW without a sheet, it is settled
// silently. Of each pair the dependent setting yields.
TEST_F(GateTest, AKeptDevmodeWithAForbiddenPairIsSettledWhereverItGoes) {
  struct Row {
    const char* name;
    std::vector<pg::InstalledOption> installed;  // changed since the DEVMODE was kept
    std::map<std::string, std::string> kept;
    std::string yields;  // the setting that gives way
  } rows[] = {
      {"transparencies 2-sided",
       {},
       {{"MediaType", "Transparency"}, {"Duplex", "DuplexTumble"}},
       "Duplex"},
      {"labels 2-sided", {}, {{"MediaType", "Labels"}, {"Duplex", "DuplexNoTumble"}}, "Duplex"},
      {"envelopes 2-sided", {}, {{"MediaType", "Envelope"}, {"Duplex", "DuplexTumble"}}, "Duplex"},
      {"Tray 2 after the optional tray's removal",
       {{"Option1", "None"}},
       {{"InputSlot", "Tray2"}},
       "InputSlot"},
      {"stapling after the finisher's removal",
       {{"Option3", "None"}},
       {{"$UIStaple", "UpperLeftSinglePort"}},
       "$UIStaple"},
      {"a binding margin on the short edge, 2-sided on the long edge",
       {},
       {{"$BindMarginLocation", "TopSef"}, {"Duplex", "DuplexNoTumble"}},
       "$BindMarginLocation"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetInstalledOptions(
        std::string("Option3\0Finisher\0\nOption2\0HardDisk\0\nOption1\0"
                    "1TrayModule\0\n",
                    57));
    const std::vector<BYTE> kept = Saved(row.kept);
    if (!row.installed.empty()) Install(row.installed);
    ASSERT_FALSE(ConflictsOf(kept).empty()) << "the kept DEVMODE holds the pair";

    // Opened in an application's sheet: one notice names what changed.
    ctl::ClearMessageBoxCalls();
    const std::vector<BYTE> settled = OpenedOn(kept);
    ASSERT_FALSE(settled.empty()) << ctl::PsCoreProblem();
    const std::vector<ctl::MessageBoxCall> calls = ctl::MessageBoxCalls();
    ASSERT_EQ(calls.size(), 1u) << "one notice";
    EXPECT_EQ(calls[0].text.rfind(Notice(), 0), 0u);
    EXPECT_THAT(ConflictsOf(settled), ::testing::IsEmpty());
    std::map<std::string, std::string> after = SettingsOf(settled);
    EXPECT_NE(after[row.yields], row.kept.count(row.yields) != 0 ? row.kept.at(row.yields) : "");
    for (const auto& [keyword, value] : row.kept) {
      if (keyword != row.yields) {
        EXPECT_EQ(after[keyword], value) << keyword << " is kept";
      }
    }
    EXPECT_THAT(JobConflicts(Job(settled)), ::testing::IsEmpty());

    // Printed as kept, and as DocumentPropertiesW hands it back.
    EXPECT_THAT(JobConflicts(Job(kept)), ::testing::IsEmpty());
    const std::vector<BYTE> checked = Checked(kept);
    ASSERT_FALSE(checked.empty()) << ctl::PsCoreProblem();
    EXPECT_THAT(ConflictsOf(checked), ::testing::IsEmpty());
    EXPECT_THAT(JobConflicts(Job(checked)), ::testing::IsEmpty());
  }
}

// A pair the plug-in's own rules forbid in a DEVMODE an application or
// Printing Preferences kept, handed over without a sheet: to
// DocumentPropertiesW, or to CreateDC and printed. The dependent setting
// takes its default without a word, as the core does for the PPD's pairs,
// and the job shows it gone and the other setting kept.
TEST_F(GateTest, APairThePluginsOwnRulesForbidIsSettledWithoutASheet) {
  struct Row {
    const char* name;
    std::map<std::string, std::string> kept;
    std::string yields;    // the setting that gives way
    std::string job_gone;  // what the kept pair puts in a job and the settled one does not
    std::string job_kept;  // what the setting that stays puts in the job
  } rows[] = {
      {"a binding margin on the short edge, 2-sided on the long edge",
       {{"$BindMarginLocation", "TopSef"}, {"Duplex", "DuplexNoTumble"}},
       "$BindMarginLocation",
       "setimageshift",
       "*Duplex DuplexNoTumble\n"},
      {"a binding margin on the long edge, 2-sided on the short edge",
       {{"$BindMarginLocation", "LeftLef"}, {"Duplex", "DuplexTumble"}},
       "$BindMarginLocation",
       "setimageshift",
       "*Duplex DuplexTumble\n"},
      {"a binding margin across the sheet of 2 pages per sheet",
       {{"$BindMarginLocation", "LeftLef"}, {"%PagePerSheet", "2"}},
       "$BindMarginLocation",
       "setimageshift",
       "@NLPP=N2"},
      {"a binding margin with mixed sizes",
       {{"$BindMarginLocation", "TopSef"}, {"QVMixSizePrint", "True"}},
       "$BindMarginLocation",
       "setimageshift",
       "*QVMixSizePrint True\n"},
      {"a binding margin with a staple on the other side",
       {{"$BindMarginLocation", "TopSef"}, {"$UIStaple", "LeftDoubleLand"}},
       "$BindMarginLocation",
       "setimageshift",
       "*QVStaple LeftDoubleLand\n"},
      // Mixed-size stapling reaches a job as the staple's position alone.
      {"mixed-size stapling on A5",
       {{"$UIStaple", "MixStapleSingle"}, {"PageSize", "A5"}},
       "$UIStaple",
       "",
       "*PageSize A5\n"},
      {"2 pages per sheet with mixed-size stapling",
       {{"$UIStaple", "MixStapleSingle"}, {"%PagePerSheet", "2"}},
       "%PagePerSheet",
       "@NLPP=N2",
       "*QVStaple UpperLeftSinglePort\n"},
      {"mixed-size punching with a staple",
       {{"$UIPunch", "MixPunch"}, {"$UIStaple", "UpperLeftSinglePort"}},
       "$UIPunch",
       "*QVPunch TopPort\n",
       "*QVStaple UpperLeftSinglePort\n"},
      {"proof printing of one copy",
       {{"$JobType", "Proof"}, {"#Copies", "=1"}},
       "$JobType",
       "",
       ""},
      {"proof printing uncollated",
       {{"$JobType", "Proof"}, {"#Copies", "=2"}, {"Collate", "False"}},
       "$JobType",
       "",
       "*Collate False\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<BYTE> kept = Saved(row.kept);
    ASSERT_THAT(ConflictsOf(kept), ::testing::Contains(::testing::StartsWith(row.yields + "=")))
        << "the kept DEVMODE holds the pair";
    ctl::ClearMessageBoxCalls();

    const std::vector<BYTE> checked = Checked(kept);
    ASSERT_FALSE(checked.empty()) << ctl::PsCoreProblem();
    EXPECT_THAT(ConflictsOf(checked), ::testing::IsEmpty());
    std::map<std::string, std::string> after = SettingsOf(checked);
    EXPECT_NE(after[row.yields], row.kept.at(row.yields));
    for (const auto& [keyword, value] : row.kept) {
      if (keyword != row.yields) {
        EXPECT_EQ(after[keyword], value) << keyword << " is kept";
      }
    }

    for (const std::vector<BYTE>* devmode : {&kept, &checked}) {
      SCOPED_TRACE(devmode == &kept ? "printed as kept" : "printed as DocumentPropertiesW made it");
      const std::string job = Job(*devmode);
      EXPECT_THAT(JobConflicts(job), ::testing::IsEmpty());
      if (!row.job_gone.empty()) {
        EXPECT_EQ(job.find(row.job_gone), std::string::npos) << row.job_gone;
      }
      if (!row.job_kept.empty()) {
        EXPECT_NE(job.find(row.job_kept), std::string::npos) << row.job_kept;
      }
    }
    EXPECT_THAT(ctl::MessageBoxCalls(), ::testing::IsEmpty()) << "settled without a word";
  }
}

// A document the core lays out as a booklet (an application, or the print
// command, asked for it) opens in its sheet on the booklet, and OK hands
// back and prints the booklet, as DocumentPropertiesW without a sheet and
// the job of the kept DEVMODE do: the sheet does not offer the core's
// booklet where the printer binds its own, but takes none away.
TEST_F(GateTest, ADocumentsBookletGoesThroughItsSheet) {
  const std::vector<BYTE> kept = Saved({{"%PagePerSheet", "Booklet"}, {"Duplex", "DuplexNoTumble"}});
  ASSERT_EQ(SettingsOf(kept)["%PagePerSheet"], "Booklet");
  WCHAR booklet[64] = {};
  ASSERT_GT(LoadStringW(GetFunctionModule(), 22014, booklet, 64), 0);
  ctl::ClearMessageBoxCalls();
  std::u16string shown;
  const std::vector<BYTE> settled = OpenedOn(kept, [&](HWND sheet) {
    shown = Shown(sheet, kLayoutPage, 11302);
    Draw(sheet, "booklet-document");
  });
  ASSERT_FALSE(settled.empty()) << ctl::PsCoreProblem();
  EXPECT_THAT(ctl::MessageBoxCalls(), ::testing::IsEmpty());
  EXPECT_EQ(shown, booklet);
  const std::vector<BYTE> checked = Checked(kept);
  ASSERT_FALSE(checked.empty()) << ctl::PsCoreProblem();
  for (const std::vector<BYTE>* devmode : {&settled, &checked, &kept}) {
    SCOPED_TRACE(devmode == &settled   ? "after the sheet"
                 : devmode == &checked ? "from DocumentPropertiesW"
                                       : "as kept");
    EXPECT_EQ(SettingsOf(*devmode)["%PagePerSheet"], "Booklet");
    const std::string job = Job(*devmode);
    EXPECT_THAT(job, HasSubstr("@PJL SET JOBATTR=\"@NLPP=N2\"\r\n")) << "two pages a side";
    EXPECT_THAT(job, HasSubstr("%%BeginFeature: *Duplex DuplexNoTumble\n"));
  }
}

// Printing Preferences kept Tray 2 and stapling; the optional tray and the
// finisher are then taken away: every new document, its job and the next
// Printing Preferences lose what depended on them, the sheet saying so.
TEST_F(GateTest, RemovedOptionsTakeWhatDependsOnThemFromEveryDocument) {
  Show(ctl::PrinterSheet::kPreferences, [](HWND sheet) {
    HWND paper = Page(sheet, kPaperPage);
    EXPECT_TRUE(ctl::SelectItemText(GetDlgItem(paper, 10909), u"Tray 2"));
    EXPECT_TRUE(ctl::SelectItemText(GetDlgItem(paper, 10915), u"Upper Left (Portrait)"));
    ctl::PressSheetButton(sheet, IDOK);
  });
  ASSERT_EQ(SettingsOf(NewDocument())["InputSlot"], "Tray2");
  Install({{"Option1", "None"}, {"Option3", "None"}});

  const std::vector<BYTE> document = NewDocument();
  EXPECT_THAT(ConflictsOf(document), ::testing::IsEmpty());
  const std::string job = Job(document);
  EXPECT_THAT(JobConflicts(job), ::testing::IsEmpty());
  EXPECT_EQ(job.find("*InputSlot Tray2"), std::string::npos);
  EXPECT_EQ(job.find("*QVStaple UpperLeftSinglePort"), std::string::npos);

  ctl::ClearMessageBoxCalls();
  std::u16string source, staple;
  const ctl::PrinterSheetResult again = Show(ctl::PrinterSheet::kPreferences, [&](HWND sheet) {
    source = Shown(sheet, kPaperPage, 10909);
    staple = Shown(sheet, kPaperPage, 10915);
    Draw(sheet, "preferences-after-removal");
    ctl::PressSheetButton(sheet, IDOK);
  });
  ASSERT_EQ(again.answer, CPSUI_OK);
  const std::vector<ctl::MessageBoxCall> calls = ctl::MessageBoxCalls();
  ASSERT_EQ(calls.size(), 1u) << "the notice of what changed";
  EXPECT_EQ(calls[0].text.rfind(Notice(), 0), 0u);
  // One line for each setting that changed, and each said once.
  std::vector<std::u16string> lines;
  for (size_t at = Notice().size(), end = 0; at < calls[0].text.size(); at = end + 1) {
    end = calls[0].text.find(u'\n', at);
    if (end == std::u16string::npos) end = calls[0].text.size();
    if (end > at) lines.push_back(calls[0].text.substr(at, end - at));
  }
  EXPECT_EQ(lines.size(), 2u) << "the paper source and the stapling";
  EXPECT_EQ(std::set<std::u16string>(lines.begin(), lines.end()).size(), lines.size());
  EXPECT_NE(source, u"Tray 2");
  EXPECT_EQ(staple, u"Off");
  EXPECT_THAT(ConflictsOf(NewDocument()), ::testing::IsEmpty());
}

}  // namespace
}  // namespace psui::testing
