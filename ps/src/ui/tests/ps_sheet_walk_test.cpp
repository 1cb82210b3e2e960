// The installed M640xe PostScript printer's document and printer sheets as
// a user sees them through the platform's core driver: every page, and
// every dialog its buttons open, walked as the plug-ins fill them. A list
// left without items, controls on top of each other and text cut by its
// control are findings. With VORN_SHEETS_DIR set, every window walked is
// also drawn there with a listing of its controls (`make sheets`).
#include "psui_fixture.h"

#include <platform/control/printui.h>
#include <platform/control/ui.h>

#include <ss_walk.h>

#include <gmock/gmock.h>

#include <cstdlib>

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

}  // namespace
}  // namespace psui::testing
