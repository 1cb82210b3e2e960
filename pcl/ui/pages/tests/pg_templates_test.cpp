// Every control and label the group tables of the sub-sheets and group
// dialogs name is a control of the dialog template the group runs in.
#include "ui_fixture.h"

#include "pages/pg_fontsub.h"
#include "pages/pg_graphics.h"
#include "pages/pg_margins.h"
#include "pages/pg_page13.h"
#include "pages/pg_paper_sheet.h"
#include "pages/pg_stamp.h"
#include "pages/pg_userpaper.h"
#include "pages/pg_version.h"

namespace {

using ui_testing::UiTest;

// Answers 0 to every message, which leaves each one to the dialog manager's default handling, so
// the templates are created without any page code running on them.
INT_PTR CALLBACK Inert(HWND, UINT, WPARAM, LPARAM) { return 0; }

using GroupTemplateTest = UiTest;

TEST_F(GroupTemplateTest, EveryGroupTemplateHoldsTheControlsOfItsTable) {
  struct Row {
    DWORD templateId;
    const UiControlLayout* layout;
  } const rows[] = {
      {514, &pg_UserPaperLayout},     {2440, &pg_MarginLayout},        {2590, &pg_ImagePositionLayout},
      {2770, &pg_Group29Layout},      {506, &pg_ColourAdjustLayout},   {512, &pg_ColourSwatchLayout},
      {507, &pg_ColourProfileLayout}, {525, &pg_StampEditLayout},
      {513, &pg_FontSubstitutionLayout}, {869, &pg_FontOptionsLayout},
      {510, &pg_VersionLayout},           {3706, &pg_Group49Layout},
  };
  HMODULE resources = utl_GetResourceModule();
  ASSERT_NE(resources, nullptr);
  // Parent for the dialogs, since a template with the child style cannot be created without one;
  // lacking WS_VISIBLE, it stays off the screen.
  HWND frame = CreateWindowExW(0, u"STATIC", u"frame", WS_POPUP, 0, 0, 600, 500, nullptr, nullptr,
                               nullptr, nullptr);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.templateId);
    HWND dialog = CreateDialogParamW(resources, MAKEINTRESOURCEW(r.templateId), frame, Inert, 0);
    // A template that fails to load ends the whole test here, so the rows after it go unchecked; a
    // missing control below only records a failure and the loop goes on.
    ASSERT_NE(dialog, nullptr);
    for (DWORD c = 0; c < r.layout->count; ++c) {
      const UiControlRecord& record = r.layout->controls[c];
      // A record without a control id is skipped whole, its label id included.
      if (record.controlId == UI_ID_NONE) continue;
      // GetDlgItem finds direct children only, so a control nested in another window would count
      // as absent.
      EXPECT_NE(GetDlgItem(dialog, record.controlId), nullptr) << record.controlId;
      if (record.labelId != UI_ID_NONE) {
        EXPECT_NE(GetDlgItem(dialog, record.labelId), nullptr) << record.labelId;
      }
    }
    DestroyWindow(dialog);
  }
  DestroyWindow(frame);
}

}  // namespace
