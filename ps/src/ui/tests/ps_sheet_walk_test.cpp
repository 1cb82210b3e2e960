// The installed M640xe PostScript printer's document and printer sheets as
// a user sees them through the platform's core driver: every page, and
// every dialog its buttons open, walked as the plug-ins fill them. A list
// left without items, controls on top of each other and text cut by its
// control are findings. The sheets are also swept: every control changed
// alone, OK pressed, and what the sheet hands back (or the printer keeps)
// and a one-page job printed with it compared with a plain OK's; a dialog
// left with Cancel must ask nothing and change nothing, a value a dialog
// took must be there when it opens again, and Restore Defaults on every
// page and dialog must bring back what the sheet opened with. Every two
// changes the rules forbid together (the PPD's constraints and the
// plug-in's own) are made in both orders: the sheet refuses with a
// message or hands back, and prints, no forbidden combination. With
// VORN_SHEETS_DIR set, every window walked is also drawn there with a
// listing of its controls (`make sheets`).
#include "psui_fixture.h"
#include "rule_reader.h"

#include "printer_state.h"

#include <platform/control/printui.h>
#include <platform/control/sysinfo.h>
#include <platform/control/ui.h>
#include <platform/win/gdi_draw.h>
#include <platform/win/gdi_text.h>

#include <ss_walk.h>

#include <gmock/gmock.h>

#include <cstdlib>
#include <map>
#include <set>

namespace psui::testing {
namespace {

class PsSheetWalkTest : public UiPrinterTest {
 protected:
  void SetUp() override {
    UiPrinterTest::SetUp();
    InstallPrinter();
    SetInstalledOptions(std::string("Option3\0Finisher\0\nOption2\0HardDisk\0\n", 37));
  }

  static sheetshot::WalkOptions Options(const char* sub) {
    sheetshot::WalkOptions options;
    if (const char* dir = std::getenv("VORN_SHEETS_DIR"); dir != nullptr && *dir != 0)
      options.folder = std::filesystem::path(dir) / sub;
    // The plug-in's buttons that open a dialog say so with an ellipsis;
    // the printer's web pages (the status button 10926 and the About
    // pane's home page 10604) open in the browser instead.
    options.opens = [](HWND, const ctl::ControlView& button) {
      if (button.id == 10926 || button.id == 10604) return false;
      const std::u16string& text = button.text;
      return text.size() > 3 && text.compare(text.size() - 3, 3, u"...") == 0;
    };
    // Every list of these sheets shows a feature of the PPD or a choice of
    // the plug-in, none of which is without options.
    options.should_have_items = [](HWND, const ctl::ControlView&) { return true; };
    return options;
  }

  // What a document sheet left with OK hands back (its DEVMODE with the
  // plug-in's part) and a one-page job printed with it; the printer's data
  // and forms for the printer sheet.
  sheetshot::Outcome OutcomeOf(const ctl::PrinterSheetResult& result) {
    sheetshot::Outcome outcome;
    HANDLE printer = nullptr;
    if (result.devmode.empty() && OpenPrinterW(pscore::testing::kPrinter, &printer, nullptr)) {
      const std::vector<std::uint8_t> state =
          vorn::testing::PrinterState::Take(printer, kVendorKey).Bytes();
      outcome.settings.assign(state.begin(), state.end());
      // The user's own account settings (the detailed user settings of the
      // configuration page) as the plug-in reads them.
      const JobAccountInfo own = UsersAccountInfo(printer);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(&own);
      outcome.settings.insert(outcome.settings.end(), bytes, bytes + sizeof own);
      ClosePrinter(printer);
    } else {
      outcome.settings.assign(result.devmode.begin(), result.devmode.end());
    }
    std::vector<BYTE> devmode = result.devmode.empty() ? Devmode() : result.devmode;
    std::string error;
    const std::vector<BYTE> job = Print(kSample, {0}, &error, 1.0, 0, {}, &devmode);
    EXPECT_FALSE(job.empty()) << error;
    outcome.job.assign(job.begin(), job.end());
    return outcome;
  }
  static constexpr const char16_t* kVendorKey = u"Software\\Vorn";
  // The job account information kept for the user (its defaults when
  // none is kept).
  static JobAccountInfo UsersAccountInfo(HANDLE printer) {
    JobAccountInfo info;
    PrinterDataValue values(printer);
    values.ReadJobAccountInfo(&info, DATASOURCE_USER);
    return info;
  }

  // What the driver's rules forbid in what a document sheet handed back
  // and in the job printed with it.
  std::vector<std::string> Forbidden(const sheetshot::Outcome& outcome) {
    if (ppd_ == nullptr) return {};
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(pscore::testing::kPrinter, &printer, nullptr));
    RuleReader reader(printer, *ppd_,
                      std::vector<BYTE>(outcome.settings.begin(), outcome.settings.end()));
    std::vector<std::string> found = reader.Conflicts();
    const std::vector<BYTE> job(outcome.job.begin(), outcome.job.end());
    for (const std::string& in_job : RuleReader::JobConflicts(printer, *ppd_, job))
      found.push_back(in_job);
    ClosePrinter(printer);
    return found;
  }

  // Whether two changes, each made alone, together set what the rules
  // forbid and neither did alone: their settings are put together over
  // the plain sheet's and read by the rules.
  bool ForbiddenTogether(const sheetshot::Outcome& a, const sheetshot::Outcome& b) {
    const auto diff = [this](const sheetshot::Outcome& outcome) {
      auto known = diffs_.find(outcome.settings);
      if (known != diffs_.end()) return known->second;
      HANDLE printer = nullptr;
      EXPECT_TRUE(OpenPrinterW(pscore::testing::kPrinter, &printer, nullptr));
      std::map<std::string, std::string> changed;
      {
        RuleReader reader(printer, *ppd_,
                          std::vector<BYTE>(outcome.settings.begin(), outcome.settings.end()));
        for (const auto& [keyword, value] : reader.Settings())
          if (base_.count(keyword) != 0 && base_.at(keyword) != value) changed[keyword] = value;
      }
      ClosePrinter(printer);
      return diffs_[outcome.settings] = changed;
    };
    const std::map<std::string, std::string> first = diff(a), second = diff(b);
    if (first.empty() || second.empty()) return false;
    // What both changed alike is the sheet's own doing (the collation a
    // sheet of one copy turns off); one setting changed two ways is no pair.
    std::map<std::string, std::string> both = first;
    size_t shared = 0;
    for (const auto& [keyword, value] : second) {
      const auto [at, added] = both.emplace(keyword, value);
      if (!added && at->second != value) return false;
      shared += added ? 0 : 1;
    }
    if (shared == first.size() || shared == second.size()) return false;
    base_reader_->Set(both);
    const bool forbidden = !base_reader_->Conflicts(&both).empty();
    std::map<std::string, std::string> back;
    for (const auto& [keyword, value] : base_reader_->Settings())
      if (base_.at(keyword) != value) back[keyword] = base_.at(keyword);
    base_reader_->Set(back);
    return forbidden;
  }

  // The PPD and the plain sheet's settings the pairs are judged against.
  void ReadRules() {
    std::string error;
    auto ppd = pscore::LoadPpd((ModuleDir() / "M640XE.PPD").string(), &error);
    ASSERT_TRUE(ppd.has_value()) << error;
    ppd_ = std::make_unique<pscore::Ppd>(std::move(*ppd));
    ASSERT_TRUE(OpenPrinterW(pscore::testing::kPrinter, &rule_printer_, nullptr));
    base_reader_ = std::make_unique<RuleReader>(rule_printer_, *ppd_, Devmode());
    ASSERT_TRUE(base_reader_->built());
    base_ = base_reader_->Settings();
  }
  void TearDown() override {
    base_reader_.reset();
    if (rule_printer_ != nullptr) ClosePrinter(rule_printer_);
    UiPrinterTest::TearDown();
  }

  std::unique_ptr<pscore::Ppd> ppd_;
  HANDLE rule_printer_ = nullptr;
  std::unique_ptr<RuleReader> base_reader_;
  std::map<std::string, std::string> base_;
  std::map<std::vector<std::uint8_t>, std::map<std::string, std::string>> diffs_;
  std::set<std::string> paired_;  // the controls of the pairs made

  std::vector<sheetshot::Finding> Walk(ctl::PrinterSheet kind, const char* name) {
    sheetshot::Walker walker(Options(name));
    EXPECT_TRUE(walker.WalkPrinterSheet(pscore::testing::kPrinter, kind, name))
        << name << ": " << ctl::PsCoreProblem();
    walked_ += walker.walked().size();
    return walker.findings();
  }

  size_t walked_ = 0;
};

std::string Describe(const std::vector<sheetshot::Finding>& findings) {
  std::string text;
  for (const auto& f : findings) text += f.where + " " + std::to_string(f.id) + ": " + f.what + "\n";
  return text;
}

TEST_F(PsSheetWalkTest, EveryPageAndDialogShowsItsChoicesWhole) {
  auto findings = Walk(ctl::PrinterSheet::kDocument, "ps-document");
  const auto device = Walk(ctl::PrinterSheet::kDevice, "ps-device");
  findings.insert(findings.end(), device.begin(), device.end());
  EXPECT_GE(walked_, 5u);
  EXPECT_TRUE(findings.empty()) << findings.size() << " findings:\n" << Describe(findings);
}

// The pictures of the paper page (the option pictures: duplex, colour,
// staple, punch, fold; the web page link) hold their bitmaps whole: a
// bitmap larger than its item is cut.
TEST_F(PsSheetWalkTest, ThePaperPagesPicturesHoldTheirBitmapsWhole) {
  HMODULE resources = LoadLibraryExW((ctl::DriverDirectory() + u"\\psfuncs.fpl").c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(resources, nullptr);
  auto sizeOf = [&](UINT id) {
    BITMAP size{};
    HBITMAP bitmap = LoadBitmapW(resources, MAKEINTRESOURCEW(id));
    EXPECT_NE(bitmap, nullptr) << id;
    if (bitmap != nullptr) {
      EXPECT_GT(GetObjectW(bitmap, sizeof size, &size), 0) << id;
      DeleteObject(bitmap);
    }
    return size;
  };
  // The first option picture stands for them all: they share one size.
  const BITMAP option = sizeOf(11400), link = sizeOf(11000);
  FreeLibrary(resources);
  const std::map<int, BITMAP> bitmaps = {{10927, option}, {10933, option}, {10928, option},
                                         {10929, option}, {10930, option}, {10905, link}};
  std::vector<ctl::ControlView> pictures;
  ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
    ASSERT_TRUE(ctl::SelectSheetPage(sheet, 1));
    for (const ctl::ControlView& view : ctl::ReadWindow(ctl::CurrentSheetPage(sheet)))
      if (bitmaps.count(view.id) != 0) pictures.push_back(view);
    ctl::PressSheetButton(sheet, IDCANCEL);
  });
  ctl::ShowPrinterSheet(pscore::testing::kPrinter, ctl::PrinterSheet::kDocument);
  ASSERT_EQ(pictures.size(), bitmaps.size());
  for (const ctl::ControlView& picture : pictures) {
    const BITMAP& size = bitmaps.at(picture.id);
    EXPECT_GE(picture.rect.right - picture.rect.left, size.bmWidth) << picture.id;
    EXPECT_GE(picture.rect.bottom - picture.rect.top, size.bmHeight) << picture.id;
  }
}

// Every control of both sheets changed alone, OK pressed: what the sheet
// hands back or the printer keeps, or the job printed with it, must change.
// Every two changes of the document sheet that the rules forbid together
// are made in both orders: no forbidden combination leaves the sheet or
// reaches the job.
TEST_F(PsSheetWalkTest, EveryChangeOfTheSheetsReachesTheSettingsAndTheJob) {
  ReadRules();
  // The jobs carry the time: it stands still.
  ctl::SetClock(SYSTEMTIME{2026, 3, 1, 2, 9, 30, 0, 0});
  ctl::SetTickCount(1000);
  // A handle that may write the printer's data back.
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW everything{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(pscore::testing::kPrinter, &printer, &everything));
  const auto stored = vorn::testing::PrinterState::Take(printer, kVendorKey);
  const JobAccountInfo own = UsersAccountInfo(printer);
  sheetshot::SweepOptions sweep;
  sweep.outcome = [this](const ctl::PrinterSheetResult& result) { return OutcomeOf(result); };
  sweep.restore = [&] {
    stored.PutBack(printer);
    PrinterDataValue(printer).WriteJobAccountInfo(&own, DATASOURCE_USER);
  };
  // The version pane's list of the driver's files shows them; a line
  // chosen stores nothing.
  sweep.stores_nothing = [](HWND, const sheetshot::Change& change) {
    return change.acts.back().id == 10701 ? std::string("the file the version pane lists")
                                          : std::string();
  };
  // Every page and dialog of the plug-in restores its defaults by 10002.
  sweep.restores = [](HWND, const ctl::ControlView& button) { return button.id == 10002; };
  std::vector<sheetshot::Finding> findings;
  size_t swept = 0, pairs = 0;
  for (const auto& [kind, name] : {std::pair{ctl::PrinterSheet::kDocument, "ps-document"},
                                   std::pair{ctl::PrinterSheet::kDevice, "ps-device"}}) {
    // The printer's own settings must be stored; a one-page job of the
    // defaults uses few of them.
    if (kind == ctl::PrinterSheet::kDevice) {
      sweep.same_job = [](HWND, const sheetshot::Change&) {
        return std::string("a setting of the printer");
      };
      sweep.conflict = nullptr;
      sweep.forbidden_together = nullptr;
    } else {
      sweep.conflict = [this](const sheetshot::Change&, const sheetshot::Outcome& outcome) {
        return Forbidden(outcome);
      };
      // Two controls the rules tie together are made once, with the first
      // of their options that the rules forbid together: the order is what
      // the pair tries, and every made pair costs two sheets and two jobs.
      sweep.forbidden_together = [this](const sheetshot::Change& first, const sheetshot::Outcome& a,
                                        const sheetshot::Change& second,
                                        const sheetshot::Outcome& b) {
        const std::string controls = first.where + " " + std::to_string(first.acts.back().id) +
                                     " + " + second.where + " " +
                                     std::to_string(second.acts.back().id);
        if (paired_.count(controls) != 0 || !ForbiddenTogether(a, b)) return false;
        paired_.insert(controls);
        return true;
      };
    }
    sheetshot::Walker walker(Options(name));
    swept += walker.Sweep(pscore::testing::kPrinter, kind, name, sweep).size();
    findings.insert(findings.end(), walker.findings().begin(), walker.findings().end());
    pairs += walker.pairs().size();
  }
  ClosePrinter(printer);
  EXPECT_GT(swept, 40u);
  // The pairs the pages reach from the defaults: 2-sided printing with the
  // paper type (every paper size goes through the duplex unit), mixed-size
  // stapling and punching with the paper size, with each other and with
  // pages per sheet.
  EXPECT_GE(pairs, 6u);
  EXPECT_TRUE(findings.empty()) << findings.size() << " findings:\n" << Describe(findings);
}

}  // namespace
}  // namespace psui::testing
