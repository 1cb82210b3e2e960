// The core's document sheet as a user meets it: the tree of the PPD's
// features with the recording plug-in's item after them, a change of each
// reaching the plug-in's callback, and OK writing the feature and the
// plug-in's part into the DEVMODE the caller gets.
#include "ps_fixture.h"

#include <platform/control/dialogs.h>
#include <platform/control/printui.h>
#include <platform/control/spool.h>
#include <platform/control/ui.h>
#include <platform/win/compstui.h>
#include <platform/win/printoem.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace pscore::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;




// The sheet calls return only once the sheet has closed, so each test queues a script beforehand
// that works the controls and presses a button. The fixture holds the open printer and the output
// buffer the tests inspect afterwards.
class PsTree : public PsPrinterTest {
 protected:
  void SetUp() override {
    PsPrinterTest::SetUp();
    // The plug-in is named in the installed text before the printer is opened, so every test here
    // starts with it in place.
    Install("[OEMFiles]\nOEMConfigFile1=pscore_recplug.dll\n");
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, nullptr));
    // Mode 0 shows nothing and returns the bytes needed for the whole DEVMODE, private data
    // included. It must exceed the public structure because Marker() reads behind it.
    const LONG size = DocumentPropertiesW(nullptr, printer_, nullptr, nullptr, nullptr, 0);
    ASSERT_GT(size, static_cast<LONG>(sizeof(DEVMODEW)));
    // The zero fill is also a sentinel: the cancel and refusal tests count zero bytes to prove
    // nothing was written.
    devmode_.assign(static_cast<size_t>(size), 0);
  }
  // TearDown runs even after a failed assertion in SetUp, so the handle may still be null. It is
  // closed before the base fixture takes its own setup down.
  void TearDown() override {
    if (printer_ != nullptr) ClosePrinter(printer_);
    PsPrinterTest::TearDown();
  }
  // Opens the document sheet with no input DEVMODE, lets the script drive it, and returns the
  // call's answer with any output left in devmode_. Scripts may capture a test's locals by
  // reference because they run before this returns.
  LONG Show(std::function<void(HWND sheet, HWND page)> script) {
    // Queued first, since the call below blocks until the sheet closes. The page is looked up when
    // the script runs, as no sheet exists yet at this point.
    ctl::QueueDialogScript(
        [script](HWND sheet, DLGPROC) { script(sheet, ctl::CurrentSheetPage(sheet)); });
    return DocumentPropertiesW(nullptr, printer_, nullptr,
                               reinterpret_cast<PDEVMODEW>(devmode_.data()), nullptr,
                               DM_OUT_BUFFER | DM_PROMPT);
  }
  // The marker the recording plug-in keeps in its part (after the core's).
  DWORD Marker() const {
    DWORD marker = 0;
    // The offset skips the public DEVMODEW, 152 bytes of the core's part and the plug-in's own
    // header. If the core's part changes size, 152 must change with it. The copy avoids reading a
    // DWORD through a possibly misaligned pointer.
    std::memcpy(&marker, devmode_.data() + sizeof(DEVMODEW) + 152 + sizeof(OEM_DMEXTRAHEADER),
                sizeof marker);
    return marker;
  }
  HANDLE printer_ = nullptr;
  std::vector<BYTE> devmode_;
};

TEST_F(PsTree, PluginItemFollowsTheCoresAndChangesReachTheDevmode) {
  std::vector<std::u16string> lines;
  const LONG answer = Show([&](HWND sheet, HWND page) {
    // Read before any choice is made, so the expectations below see the starting values, both Off.
    lines = ctl::ReadControl(ctl::FindControl(page, kTreeControl)).items;
    // Both features are chosen through the same list control, so the tree item has to be picked
    // before its option is selected.
    PickTreeItem(page, u"2-Sided Printing");
    ctl::SelectItemText(ctl::FindControl(page, kListControl), u"Long Edge");
    PickTreeItem(page, u"Marker");
    ctl::SelectItemText(ctl::FindControl(page, kListControl), u"On");
    ctl::PressSheetButton(sheet, IDOK);
  });
  EXPECT_EQ(answer, IDOK) << ctl::PsCoreProblem();
  // Stops the test before back() would touch an empty vector and before size() - 1 could wrap
  // around.
  ASSERT_GE(lines.size(), 3u);
  // Looking at the last line alone checks the position too: the plug-in's item comes after all of
  // the core's.
  EXPECT_NE(lines.back().find(u"Marker: Off"), std::u16string::npos);
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::u16string& l) { return l.find(u"2-Sided Printing: Off") != l.npos; }),
            lines.end());
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::u16string& l) { return l.find(u"Optional Paper Tray") != l.npos; }),
            0)
      << "installed options belong to the device sheet";
  const auto* dm = reinterpret_cast<const DEVMODEW*>(devmode_.data());
  // Binding on the long edge is what the public DEVMODE calls DMDUP_VERTICAL.
  EXPECT_EQ(dm->dmDuplex, DMDUP_VERTICAL);
  // Choosing On for the plug-in's item shows up as 7 in its private part.
  EXPECT_EQ(Marker(), 7u);
  const std::vector<std::string> log = RecplugLog(Root());
  // The log must give one less than the number of tree lines: a tree of 12 lines needs "size 11"
  // and "fill 11".
  const std::string count = std::to_string(lines.size() - 1);
  // Contains matches a whole log line anywhere in the log, so these checks prove that each call
  // happened, not the order of the calls.
  EXPECT_THAT(log, Contains("ui CommonUIProp 1 size " + count + " part heap"));
  EXPECT_THAT(log, Contains("ui CommonUIProp 1 fill " + count + " part heap"));
  EXPECT_THAT(log, Contains("ui item changed Duplex"));
  EXPECT_THAT(log, Contains("ui item changed Marker"));
  EXPECT_THAT(log, Contains("ui apply"));
  EXPECT_THAT(log, Contains("ui DocumentPropertySheets 0 heap part")) << "asked for pages of its own";
}

TEST_F(PsTree, CancelLeavesTheCallersDevmodeUntouched) {
  const LONG answer = Show([&](HWND sheet, HWND page) {
    // A change is made first, so that there is something Cancel has to discard.
    PickTreeItem(page, u"Marker");
    ctl::SelectItemText(ctl::FindControl(page, kListControl), u"On");
    ctl::PressSheetButton(sheet, IDCANCEL);
  });
  EXPECT_EQ(answer, IDCANCEL);
  // Every byte must still be the zero from SetUp; a single nonzero byte written by the call makes
  // the count fall short.
  EXPECT_EQ(std::count(devmode_.begin(), devmode_.end(), 0), static_cast<long>(devmode_.size()));
}

TEST_F(PsTree, PluginRefusingItsItemsOrPagesShowsNoSheet) {
  const struct {
    const char* method;
    const char* problem;
  } rows[] = {{"CommonUIProp", "refuses the document tree"},
              {"DocumentPropertySheets", "cannot make its document pages"}};
  bool shown = false;
  // Queued only as a guard: if a sheet did appear, the script would record it and cancel instead
  // of leaving the test waiting on a modal window.
  ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
    shown = true;
    ctl::PressSheetButton(sheet, IDCANCEL);
  });
  for (const auto& row : rows) {
    SCOPED_TRACE(row.method);
    // The temporary stream closes at the end of this statement, so the method name is on disk
    // before the sheet call. Opening truncates the file, so the second row replaces the first
    // row's name.
    std::ofstream(Root() / "recplug.fail") << row.method;
    const LONG answer = DocumentPropertiesW(nullptr, printer_, nullptr,
                                            reinterpret_cast<PDEVMODEW>(devmode_.data()), nullptr,
                                            DM_OUT_BUFFER | DM_PROMPT);
    // Only success is ruled out; the exact failure value is left open, and the problem text below
    // tells the two refusals apart.
    EXPECT_NE(answer, IDOK);
    EXPECT_FALSE(shown);
    EXPECT_THAT(ctl::PsCoreProblem(), HasSubstr(row.problem));
    EXPECT_EQ(std::count(devmode_.begin(), devmode_.end(), 0), static_cast<long>(devmode_.size()));
  }
}

TEST_F(PsTree, DeviceTreeShowsTheInstalledOptionsAndApplyStoresThem) {
  std::vector<std::u16string> lines;
  ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
    HWND page = ctl::CurrentSheetPage(sheet);
    lines = ctl::ReadControl(ctl::FindControl(page, kTreeControl)).items;
    PickTreeItem(page, u"Optional Paper Tray");
    ctl::SelectItemText(ctl::FindControl(page, kListControl), u"Installed (2 Tray Module)");
    ctl::PressSheetButton(sheet, IDOK);
  });
  const ctl::PrinterSheetResult result = ctl::ShowPrinterSheet(kPrinter, ctl::PrinterSheet::kDevice);
  // The printer sheet reports through CPSUI_OK, not the IDOK that DocumentPropertiesW gives.
  EXPECT_EQ(result.answer, CPSUI_OK) << ctl::PsCoreProblem();
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::u16string& l) { return l.find(u"Optional Paper Tray: Not Installed") != l.npos; }),
            lines.end());
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::u16string& l) { return l.find(u"2-Sided Printing") != l.npos; }),
            0)
      << "a job's features belong to the document sheet";
  EXPECT_NE(lines.back().find(u"Marker"), std::u16string::npos);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), u"Installable Options") << "the group line names the installed options";
  const std::vector<std::string> log = RecplugLog(Root());
  const std::string count = std::to_string(lines.size() - 1);
  EXPECT_THAT(log, Contains("ui CommonUIProp 2 size " + count + " heap"));
  EXPECT_THAT(log, Contains("ui DevicePropertySheets 0 heap")) << "asked for pages of its own";
  EXPECT_THAT(log, Contains("ui item changed Option1"));
  BYTE list[4096] = {};
  DWORD type = 0, needed = 0;
  // Reads the value back from the printer itself, which shows that the choice was stored and not
  // merely displayed.
  ASSERT_EQ(GetPrinterDataW(printer_, const_cast<LPWSTR>(u"FeatureKeyword"), &type, list, sizeof list,
                            &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  // Built with an explicit length because the data holds NULs; a plain C string would end after
  // the first keyword.
  const std::string stored(reinterpret_cast<const char*>(list), needed);
  // The 21 characters are 7 for Option1, a NUL, 11 for 2TrayModule, a NUL and the newline. The
  // literal is split because \0 followed directly by 2 would be read as one octal escape.
  EXPECT_THAT(stored, HasSubstr(std::string("Option1\0" "2TrayModule\0\n", 21)));
}

// A plug-in that sets a core item of the device tree through the core
// (after it asked the printer what is installed) has the core take it:
// the stored installed options hold the item's new option.
TEST_F(PsTree, ACoreItemAPluginChangesIsTakenByTheCore) {
  ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
    HWND page = ctl::CurrentSheetPage(sheet);
    PickTreeItem(page, u"Marker");
    // The script touches only the plug-in's item, so any change to Option1 has to come from the
    // plug-in.
    ctl::SelectItemText(ctl::FindControl(page, kListControl), u"On");
    ctl::PressSheetButton(sheet, IDOK);
  });
  const ctl::PrinterSheetResult result = ctl::ShowPrinterSheet(kPrinter, ctl::PrinterSheet::kDevice);
  EXPECT_EQ(result.answer, CPSUI_OK) << ctl::PsCoreProblem();
  EXPECT_THAT(RecplugLog(Root()), Contains("ui core item Option1 taken"));
  BYTE list[4096] = {};
  DWORD type = 0, needed = 0;
  ASSERT_EQ(GetPrinterDataW(printer_, const_cast<LPWSTR>(u"FeatureKeyword"), &type, list, sizeof list,
                            &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  const std::string stored(reinterpret_cast<const char*>(list), needed);
  // No script step picks 3TrayModule, so finding it stored shows that the core kept the plug-in's
  // choice. The literal is split and counted as in the test above.
  EXPECT_THAT(stored, HasSubstr(std::string("Option1\0" "3TrayModule\0\n", 21)));
}

TEST_F(PsTree, WithoutTheRightToAdministerTheDeviceTreeOnlyShowsAndOkCloses) {
  ctl::SetPrinterAdministration(false);
  // Starts as true so that the test fails if the script never runs.
  bool may_choose = true;
  ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
    HWND page = ctl::CurrentSheetPage(sheet);
    PickTreeItem(page, u"Optional Paper Tray");
    // The item can still be picked and read without the right; what must be disabled is the list
    // that would change it.
    may_choose = ctl::ReadControl(ctl::FindControl(page, kListControl)).enabled;
    ctl::PressSheetButton(sheet, IDOK);
  });
  const ctl::PrinterSheetResult result = ctl::ShowPrinterSheet(kPrinter, ctl::PrinterSheet::kDevice);
  // Restored right after the sheet closes, before the checks, because the setting is not held in
  // the fixture and could reach later tests.
  ctl::SetPrinterAdministration(true);
  EXPECT_FALSE(may_choose);
  EXPECT_EQ(result.answer, CPSUI_OK) << ctl::PsCoreProblem();
  EXPECT_EQ(ctl::PsCoreProblem(), "") << "nothing to store, nothing refused";
}

}  // namespace
}  // namespace pscore::testing
