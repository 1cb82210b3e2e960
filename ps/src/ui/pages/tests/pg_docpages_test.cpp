// The document pages added to a sheet of the common UI, as the plug-in
// adds them to the core driver's document sheet.
#include "pg_fixture.h"
#include "pg_pages.h"

#include <platform/control/ui.h>

namespace pgtest {
namespace {

class DocumentPagesTest : public PageTest {
 protected:
  // Runs as a plain callback, so the fixture travels in lParamInit. At INIT the sheet's callback
  // and handle must be in the context before AddDocumentPages is given it; a failure there is
  // returned as 0.
  static LONG CALLBACK Sheet(PPROPSHEETUI_INFO info, LPARAM) {
    auto* test = reinterpret_cast<DocumentPagesTest*>(info->lParamInit);
    switch (info->Reason) {
      case PROPSHEETUI_REASON_INIT:
        test->context_.callback = info->pfnComPropSheet;
        test->context_.callback_handle = info->hComPropSheet;
        info->Result = pg::AddDocumentPages(&test->context_, test->pages_) ? 1 : 0;
        return static_cast<LONG>(info->Result);
      case PROPSHEETUI_REASON_SET_RESULT:
        ++test->results_;
        info->Result = 1;
        return 1;
      default:
        info->Result = 1;
        return 1;
    }
  }
  pg::DocumentPages* pages_ = nullptr;  // the sheet's, while it runs
  int results_ = 0;
};

TEST_F(DocumentPagesTest, PaperOutputStartsTheSheetAndOnlyColourPrintersGetGraphics) {
  for (bool colour : {true, false}) {
    SCOPED_TRACE(colour);
    model_.colour = colour;
    // A new set for each run, so a graphics page left from the colour run cannot disturb the
    // monochrome one. It lives until the sheet has closed.
    pg::DocumentPages pages;
    pages_ = &pages;
    results_ = 0;
    std::vector<std::u16string> tabs;
    std::u16string first;
    // Queued first, because CommonPropertySheetUIW returns only once the sheet is closed; pressing
    // OK in the script is what closes it.
    ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
      tabs = ctl::ReadControl(GetDlgItem(sheet, ID_PSTABCONTROL)).items;
      WCHAR caption[64] = {};
      GetWindowTextW(ctl::CurrentSheetPage(sheet), caption, 64);
      first = caption;
      ctl::PressSheetButton(sheet, IDOK);
    });
    DWORD result = 0;
    EXPECT_GE(CommonPropertySheetUIW(nullptr, Sheet, reinterpret_cast<LPARAM>(this), &result), 0);
    // The captions come from the Finnish resources. Without colour the middle tab, Grafiikka, is
    // missing and pages.graphics stays null.
    const std::vector<std::u16string> expected =
        colour ? std::vector<std::u16string>{u"Paperi/l\u00e4ht\u00f6", u"Grafiikka", u"Sommittelu"}
               : std::vector<std::u16string>{u"Paperi/l\u00e4ht\u00f6", u"Sommittelu"};
    EXPECT_EQ(tabs, expected);
    EXPECT_EQ(first, u"Paperi/l\u00e4ht\u00f6");
    EXPECT_EQ(pages.graphics != nullptr, colour);
    EXPECT_GE(results_, 1) << "OK reports the sheet's result";
  }
}

}  // namespace
}  // namespace pgtest
