// The device sheet's Configuration page on the installed M640xe, played as
// an administrator plays it: job owner settings, high-speed printing and
// the checks of the owner's name.
#include "psui_fixture.h"

#include "pg_config.h"
#include "pg_dialog.h"
#include "uiplugin.h"

#include <platform/control/msgbox.h>
#include <platform/control/ui.h>

#include <functional>

namespace psui::testing {
namespace {

// Drives the Configuration page through scripted dialogs and compares the printer data left behind
// with what was chosen. The fixture opens the installed printer and fills context_, from which Run
// builds a one-page sheet. Scripts and message box answers are queued first, because the sheet is
// modal, and stored values are read back after it closes. A derived fixture shows the same page
// through the plug-in's own entry point, while the owner code table is tested without a printer.
class ConfigurationPageTest : public UiPrinterTest {
 protected:
  void SetUp() override {
    UiPrinterTest::SetUp();
    InstallPrinter();
    ASSERT_TRUE(LoadFunctionModule());
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(pscore::testing::kPrinter, &printer_, &access));
    context_.printer = printer_;
    context_.resources = GetFunctionModule();
    context_.may_change = true;
    context_.sheet_kind = 2;
    // The administrator's own settings: the owner is the login name.
    PrinterDataValue values(printer_);
    ASSERT_TRUE(values.SetSpecifyJobOwner(0, 1));
  }
  // TearDown also runs when an assertion in SetUp fails, so the handle may still be null. It is
  // closed before the module and the base fixture go.
  void TearDown() override {
    if (printer_ != nullptr) ClosePrinter(printer_);
    UnloadFunctionModule();
    UiPrinterTest::TearDown();
  }
  void SetCapability(DWORD capability) {
    // The value is a 16-byte block whose first word carries the flags; the other three stay zero.
    DWORD words[4] = {capability, 0, 0, 0};
    ASSERT_EQ(SetPrinterDataW(printer_, u"OEMSupportCapability", REG_BINARY, reinterpret_cast<BYTE*>(words),
                              sizeof words),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  INT_PTR Run(const std::function<void(HWND sheet, HWND page)>& script) {
    // The template is looked up at each call, so a capability set beforehand decides which page
    // opens.
    PROPSHEETPAGEW page = pg::MakeConfigurationPage(&context_, pg::ConfigurationPageTemplate(printer_));
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE;
    header.nPages = 1;
    header.ppsp = &page;
    // Queued before PropertySheetW, which returns only once the sheet has closed. Capturing script
    // by reference works because Run is still on the stack while it plays.
    ctl::QueueDialogScript([&](HWND sheet, DLGPROC) { script(sheet, ctl::CurrentSheetPage(sheet)); });
    return PropertySheetW(&header);
  }
  std::u16string Text(const char16_t* name, int source) {
    PrinterDataValue values(printer_);
    WCHAR text[64] = {};
    // The size is passed in bytes, 128 for 64 characters. The zeroed buffer yields an empty string
    // if nothing is read.
    values.ReadJobOwnerName(text, sizeof text, source);
    (void)name;
    return text;
  }
  HANDLE printer_ = nullptr;
  pg::PageContext context_;
};

TEST(OwnerCodeTest, ModeAndChoiceMakeTheStoredCodeAndBack) {
  // Rows are modes and columns are choices: mode 1 with choice 2 gives 8, and 8 leads back to
  // choice 2. Code 2 ends both rows, so it gives back choice 4 but not the mode.
  const WORD codes[2][5] = {{0, 1, 3, 4, 2}, {7, 5, 8, 6, 2}};
  for (WORD mode = 0; mode < 2; ++mode) {
    for (WORD choice = 0; choice < 5; ++choice) {
      EXPECT_EQ(pg::OwnerCode(mode, choice), codes[mode][choice]);
      EXPECT_EQ(pg::OwnerChoiceOf(pg::OwnerCode(mode, choice)), choice);
    }
  }
  // Out-of-range input falls back to the last entry: choice 9 gives code 2, and the unknown code
  // 99 gives choice 4.
  EXPECT_EQ(pg::OwnerCode(0, 9), 2);
  EXPECT_EQ(pg::OwnerChoiceOf(99), 4);
}

TEST_F(ConfigurationPageTest, TheCapabilitiesChooseThePage) {
  // Bit 0x4 together with 0x20000 selects 10100, and 0x4 alone selects 10101. The last row has
  // neither bit and gets no template, 0.
  const std::pair<DWORD, int> rows[] = {{0x20000 | 0x4, 10100}, {0x4, 10101}, {0x10, 0}};
  for (const auto& [capability, page] : rows) {
    SetCapability(capability);
    EXPECT_EQ(pg::ConfigurationPageTemplate(printer_), page) << capability;
  }
}

TEST_F(ConfigurationPageTest, AnOwnerNameTypedByTheAdministratorIsStoredForBothSources) {
  Run([&](HWND sheet, HWND page) {
    EXPECT_TRUE(ctl::SelectItem(GetDlgItem(page, 10204), 1));  // enter the owner name
    HWND name = GetDlgItem(page, 10206);
    ctl::Focus(name);
    ctl::TypeText(name, u"carol");
    ctl::PressSheetButton(sheet, IDOK);
  });
  PrinterDataValue values(printer_);
  // SetUp stored 0 for this source, so the 1 comes from the page: mode 0 with choice 1 in the code
  // table.
  EXPECT_EQ(values.GetSpecifyJobOwner(1), 1);
  EXPECT_EQ(Text(u"", 1), u"carol");
}

TEST_F(ConfigurationPageTest, AnEmptyOwnerNameKeepsThePage) {
  bool open_after_ok = false;
  Run([&](HWND sheet, HWND page) {
    EXPECT_TRUE(ctl::SelectItem(GetDlgItem(page, 10204), 1));
    SetWindowTextW(GetDlgItem(page, 10206), u"");
    ctl::PressSheetButton(sheet, IDOK);
    // Sampled between the two presses of OK: the first must leave the sheet open, and the second,
    // with a valid name, lets Run return.
    open_after_ok = IsWindow(sheet) && IsWindowVisible(sheet);
    HWND name = GetDlgItem(page, 10206);
    ctl::Focus(name);
    ctl::TypeText(name, u"dave");
    ctl::PressSheetButton(sheet, IDOK);
  });
  EXPECT_TRUE(open_after_ok);
  const auto boxes = ctl::MessageBoxCalls();
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes[0].text.find(u"1 - 31"), std::u16string::npos) << "the model's own limits";
  EXPECT_EQ(Text(u"", 1), u"dave");
}

TEST_F(ConfigurationPageTest, HighSpeedPrintingTurnsThePostScriptFeaturesOffWhenConfirmed) {
  // Both rounds share one printer, so the refusal goes first: it must leave the setting off, and
  // the confirming round then starts from the same state.
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer);
    ctl::ClearMessageBoxCalls();
    ctl::QueueMessageBoxAnswer(answer);
    Run([&](HWND sheet, HWND page) {
      EXPECT_TRUE(ctl::Click(GetDlgItem(page, 10107)));
      ctl::PressSheetButton(sheet, IDOK);
    });
    ASSERT_EQ(ctl::MessageBoxCalls().size(), 1u);
    PrinterDataValue values(printer_);
    EXPECT_EQ(values.ArePSFeaturesDisabled(0) != FALSE, answer == IDYES);
  }
}

}  // namespace
}  // namespace psui::testing

namespace psui::testing {
namespace {

// The plug-in's part of the device sheet, run by the common UI as the core
// driver runs it: the Configuration page with its permission.
class DeviceSheetTest : public ConfigurationPageTest {
 protected:
  static LONG CALLBACK DeviceSheet(PPROPSHEETUI_INFO info, LPARAM lparam) {
    // The core's interface is only called when options are read from the printer.
    return PluginDevicePropertySheets(info, lparam, reinterpret_cast<IPrintCoreUI2*>(&g_unused_core)) ? 1 : 0;
  }
  // Only its address is used, as a non-null interface pointer. Nothing may be called through it.
  inline static int g_unused_core = 0;
};

TEST_F(DeviceSheetTest, TheConfigurationPageJoinsTheSheetWithItsPermission) {
  for (DWORD flags : {DWORD{0}, DWORD{DPS_NOPERMISSION}}) {
    SCOPED_TRACE(flags);
    OEMUIPSPARAM param{};
    param.cbSize = sizeof param;
    param.hPrinter = printer_;
    param.dwFlags = flags;
    std::u16string caption;
    bool high_speed_enabled = false;
    // The caption and the enabled state are copied out here because the windows are gone once OK
    // closes the sheet.
    ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
      HWND page = ctl::CurrentSheetPage(sheet);
      WCHAR text[64] = {};
      GetWindowTextW(page, text, 64);
      caption = text;
      high_speed_enabled = ctl::ReadControl(GetDlgItem(page, 10107)).enabled;
      ctl::PressSheetButton(sheet, IDOK);
    });
    DWORD result = 0;
    // CommonPropertySheetUIW reports failure with negative values, so zero and above count as
    // success.
    EXPECT_GE(CommonPropertySheetUIW(nullptr, DeviceSheet, reinterpret_cast<LPARAM>(&param), &result), 0);
    EXPECT_EQ(caption, u"S\u00e4\u00e4t\u00f6");
    EXPECT_EQ(high_speed_enabled, flags == 0);
    EXPECT_EQ(param.pOEMUserData, nullptr) << "the sheet's record is freed with the sheet";
  }
}

}  // namespace
}  // namespace psui::testing
