// The About dialog on the installed M640xe and its list of driver files.
#include "psui_fixture.h"

#include "pg_about.h"
#include "pg_dialog.h"
#include "uiplugin.h"

#include <platform/control/ui.h>

namespace psui::testing {
namespace {

// Runs the About dialog and drives it from scripts. The fixture installs the printer, loads the
// function module, opens the printer with use access and passes the handle on through param_. Each
// test queues its script before ShowAboutDialog, because the script is what clicks the dialog
// closed. The script copies what it reads into the test's locals, and the checks run on those
// after the dialog has returned.
class AboutTest : public UiPrinterTest {
 protected:
  void SetUp() override {
    UiPrinterTest::SetUp();
    InstallPrinter();
    ASSERT_TRUE(LoadFunctionModule());
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ACCESS_USE};
    ASSERT_TRUE(OpenPrinterW(pscore::testing::kPrinter, &printer_, &access));
    param_.cbSize = sizeof param_;
    param_.hPrinter = printer_;
  }
  // Runs even when an ASSERT in SetUp stopped early, so printer_ may still be null here.
  void TearDown() override {
    if (printer_ != nullptr) ClosePrinter(printer_);
    UnloadFunctionModule();
    UiPrinterTest::TearDown();
  }
  static std::u16string Item(HWND dialog, int id) {
    WCHAR text[1024] = {};
    GetDlgItemTextW(dialog, id, text, 1024);
    return text;
  }
  HANDLE printer_ = nullptr;
  OEMUIPSPARAM param_{};
};

TEST_F(AboutTest, ShowsTheProductTheVersionsAndTheDriverFilesOnce) {
  std::u16string name, text;
  std::vector<std::u16string> files;
  bool home_enabled = false;
  ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
    name = Item(dialog, 10601);
    text = Item(dialog, 10602);
    home_enabled = ctl::ReadControl(GetDlgItem(dialog, 10604)).enabled;
    // Queued before the click on 10606: that click brings up the details dialog, and its script
    // has to be waiting by then.
    ctl::QueueDialogScript([&](HWND details, DLGPROC) {
      files = ctl::ReadControl(GetDlgItem(details, 10701)).items;
      ctl::Click(GetDlgItem(details, pg::kIdOk));
    });
    ctl::Click(GetDlgItem(dialog, 10606));
    ctl::Click(GetDlgItem(dialog, pg::kIdOk));
  });
  EXPECT_EQ(ShowAboutDialog(nullptr, &param_), pg::kIdOk);
  EXPECT_EQ(name, u"Color Laser M640xe");
  // The version block needs the core driver's version; without it the
  // template's text stays.
  WCHAR core[64] = {};
  if (GetCoreDriverVersion(printer_, core, 64)) {
    EXPECT_NE(text.find(u"(x64)"), std::u16string::npos);
    EXPECT_NE(text.find(core), std::u16string::npos);
  } else {
    EXPECT_EQ(text, u"");
  }
  EXPECT_TRUE(home_enabled);
  ASSERT_FALSE(files.empty());
  for (size_t i = 0; i < files.size(); ++i) {
    for (size_t j = i + 1; j < files.size(); ++j) EXPECT_NE(files[i], files[j]) << "a file is listed once";
  }
  bool psfuncs_listed = false;
  for (const auto& line : files) psfuncs_listed = psfuncs_listed || line.find(u"psfuncs") != std::u16string::npos;
  EXPECT_TRUE(psfuncs_listed);
}

TEST_F(AboutTest, WithoutPermissionTheHomePageButtonIsDisabled) {
  param_.dwFlags = 0x20;
  // Starts true, the opposite of the expected result, so a script that never runs fails the test.
  bool home_enabled = true;
  ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
    home_enabled = ctl::ReadControl(GetDlgItem(dialog, 10604)).enabled;
    ctl::Click(GetDlgItem(dialog, pg::kIdOk));
  });
  ShowAboutDialog(nullptr, &param_);
  EXPECT_FALSE(home_enabled);
}

}  // namespace
}  // namespace psui::testing
