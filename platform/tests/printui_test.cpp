// A printer's property sheets shown as the printing UI shows them: the
// driver's sheet function under the host's, in a window titled the way the
// drivers look for ("<printer> Printing Preferences").
#include <platform/control/printui.h>

#include "gdi_recording.h"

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
      {"Printing Preferences, OK", ctl::PrinterSheet::kPreferences, u"Rec Printing Preferences", IDOK, CPSUI_OK,
       {CPSUI_OK}, DM_OUT_BUFFER | DM_PROMPT | DM_USER_DEFAULT},
      {"an application's properties, Cancel", ctl::PrinterSheet::kDocument, u"Rec Properties", IDCANCEL,
       CPSUI_CANCEL, {}, DM_OUT_BUFFER | DM_PROMPT},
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

}  // namespace
