// A printer's property sheets shown as the printing UI shows them: the
// driver's sheet function under the host's, in a window titled the way the
// drivers look for ("<printer> Printing Preferences").
#include <platform/control/printui.h>

#include "gdi_recording.h"

#include <platform/control/sysinfo.h>

#include <cstddef>
#include <cstring>
#include <fstream>

namespace {

using PrintUiTest = vorn::testing::GdiRecordingTest;

TEST_F(PrintUiTest, TheDriversSheetRunsUnderTheHostsWindowTitle) {
  struct Case {
    const char* name;
    ctl::PrinterSheet kind;
    const char16_t* title;
    int press;
    LONG answer;
    std::vector<LRESULT> results;
    DWORD mode;
  } cases[] = {
      {"Printing Preferences, OK",
       ctl::PrinterSheet::kPreferences,
       u"Rec Printing Preferences",
       IDOK,
       CPSUI_OK,
       {CPSUI_OK},
       DM_OUT_BUFFER | DM_PROMPT | DM_USER_DEFAULT},
      {"an application's properties, Cancel",
       ctl::PrinterSheet::kDocument,
       u"Rec Properties",
       IDCANCEL,
       CPSUI_CANCEL,
       {},
       DM_OUT_BUFFER | DM_PROMPT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string title;
    HWND page = nullptr;
    ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
      WCHAR text[128];
      GetWindowTextW(sheet, text, 128);
      title = text;
      page = ctl::CurrentSheetPage(sheet);
      // The page's ancestry reaches the titled window, as the drivers walk it.
      EXPECT_EQ(GetParent(page), sheet);
      ctl::PressSheetButton(sheet, c.press);
    });
    Take();
    const auto result = ctl::ShowPrinterSheet(u"Rec", c.kind);
    EXPECT_EQ(result.answer, c.answer);
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(result.results, c.results);
    const auto lines = TakeCalls("DrvDocumentPropertySheets");
    ASSERT_EQ(lines.size(), 3u);  // the size query, INIT, DESTROY
    const std::string mode = " mode=" + std::to_string(c.mode) + " name=Rec";
    EXPECT_EQ(lines[1], "DrvDocumentPropertySheets reason=0" + mode);
    EXPECT_EQ(lines[2], "DrvDocumentPropertySheets reason=2" + mode);
  }
  EXPECT_EQ(ctl::ShowPrinterSheet(u"Nobody", ctl::PrinterSheet::kDocument).answer, ERR_CPSUI_GETLASTERROR);
}

// What GetPrinterW answers of a printer's default DEVMODE at a level (2
// the one in force for the user, 8 the printer's, 9 the user's own): its
// copies, or 0 when there is none.
short CopiesAt(DWORD level) {
  HANDLE printer = nullptr;
  EXPECT_TRUE(OpenPrinterW(u"Rec", &printer, nullptr));
  DWORD needed = 0;
  GetPrinterW(printer, level, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  EXPECT_TRUE(GetPrinterW(printer, level, buffer.data(), needed, &needed));
  ClosePrinter(printer);
  LPDEVMODEW devmode = nullptr;
  std::memcpy(&devmode, buffer.data() + (level == 2 ? offsetof(PRINTER_INFO_2W, pDevMode) : 0),
              sizeof devmode);
  return devmode != nullptr ? devmode->dmCopies : 0;
}

// The recording driver's page writes out the DEVMODE it was given with one
// copy more: the copies count the preferences a user kept.
TEST_F(PrintUiTest, PrintingPreferencesKeepWhatTheUserChoseForHimAlone) {
  auto show = [](ctl::PrinterSheet kind, int press) {
    ctl::QueueDialogScript([press](HWND sheet, DLGPROC) { ctl::PressSheetButton(sheet, press); });
    return ctl::ShowPrinterSheet(u"Rec", kind);
  };
  // The printer's own default holds one copy.
  ASSERT_EQ(CopiesAt(2), 1);
  ASSERT_EQ(CopiesAt(9), 0);
  struct Step {
    const char* name;
    const char16_t* user;
    ctl::PrinterSheet kind;
    int press;
    short in_force, own;  // copies at level 2 and 9 afterwards
  } steps[] = {
      // The first preferences hand the driver no DEVMODE: it starts from
      // the printer's as it reads it itself (here: one copy).
      {"the preferences' OK keeps the DEVMODE", u"Anna", ctl::PrinterSheet::kPreferences, IDOK, 1,
       1},
      {"and they open on it again", u"Anna", ctl::PrinterSheet::kPreferences, IDOK, 2, 2},
      {"Cancel keeps nothing", u"Anna", ctl::PrinterSheet::kPreferences, IDCANCEL, 2, 2},
      {"an application's sheet keeps nothing", u"Anna", ctl::PrinterSheet::kDocument, IDOK, 2, 2},
      {"another user starts from the printer's", u"Ben", ctl::PrinterSheet::kPreferences, IDOK, 1,
       1},
      {"and the first keeps his own", u"Anna", ctl::PrinterSheet::kPreferences, IDCANCEL, 2, 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    ctl::SetUserName(step.user);
    const ctl::PrinterSheetResult result = show(step.kind, step.press);
    EXPECT_EQ(result.kept, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(CopiesAt(2), step.in_force);
    EXPECT_EQ(CopiesAt(9), step.own);
    EXPECT_EQ(CopiesAt(8), 1);  // the printer's own is no user's
  }
  // A device context made without a DEVMODE has the user's own (the
  // driver here hands back no DEVMODE of its own at CREATEDCPRE).
  std::ofstream(Root() / "gdirec.fail") << "return";
  Take();
  HDC hdc = CreateDCW(nullptr, u"Rec", nullptr, nullptr);
  ASSERT_NE(hdc, nullptr);
  EXPECT_THAT(Take(), ::testing::Contains(::testing::StartsWith("DrvEnablePDEV copies=2 ")));
  DeleteDC(hdc);
}

}  // namespace
