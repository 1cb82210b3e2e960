// The installed M640xe PostScript printer's document and printer sheets as
// a user sees them through the platform's core driver: every page, and
// every dialog its buttons open, walked as the plug-ins fill them. A list
// left without items, controls on top of each other and text cut by its
// control are findings. The sheets are also swept: every control changed
// alone, OK pressed, and what the sheet hands back (or the printer keeps)
// and a one-page job printed with it compared with a plain OK's; a dialog
// left with Cancel must ask nothing and change nothing, a value a dialog
// took must be there when it opens again, and Restore Defaults on every
// page and dialog must bring back what the sheet opened with. With
// VORN_SHEETS_DIR set, every window walked is also drawn there with a
// listing of its controls (`make sheets`).
#include "psui_fixture.h"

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
TEST_F(PsSheetWalkTest, EveryChangeOfTheSheetsReachesTheSettingsAndTheJob) {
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
  size_t swept = 0;
  for (const auto& [kind, name] : {std::pair{ctl::PrinterSheet::kDocument, "ps-document"},
                                   std::pair{ctl::PrinterSheet::kDevice, "ps-device"}}) {
    // The printer's own settings must be stored; a one-page job of the
    // defaults uses few of them.
    if (kind == ctl::PrinterSheet::kDevice)
      sweep.same_job = [](HWND, const sheetshot::Change&) {
        return std::string("a setting of the printer");
      };
    sheetshot::Walker walker(Options(name));
    swept += walker.Sweep(pscore::testing::kPrinter, kind, name, sweep).size();
    findings.insert(findings.end(), walker.findings().begin(), walker.findings().end());
  }
  ClosePrinter(printer);
  EXPECT_GT(swept, 40u);
  EXPECT_TRUE(findings.empty()) << findings.size() << " findings:\n" << Describe(findings);
}

}  // namespace
}  // namespace psui::testing
