// Document page 13 and the version pane through the window system's script:
// the scaling value's range, the font options' condition, the version
// pane's texts and fonts.
#include "ui_pages_fixture.h"

#include "pages/pg_page13.h"
#include "pages/pg_version.h"

namespace {

using ui_testing::PagesTest;

class Page13Test : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    OpenSession(UI_SHEET_DOCUMENT);
  }
};

// A scale an application left outside the range (its dmScale counts) warns
// when the edit is left with it, and the focus stays in the edit.
TEST_F(Page13Test, AScaleOutsideItsRangeWarnsAndKeepsTheFocus) {
  struct Row {
    LONGLONG scale;
    bool warned;
  } const rows[] = {{500, true}, {24, true}, {25, false}, {400, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.scale);
    Set(root_->current.settings, DDMID_SCALE, r.scale);
    Set(root_->opening.settings, DDMID_SCALE, r.scale);
    ctl::ClearMessageBoxCalls();
    RunSubSheet({{504, pg_DocumentPage13Proc}}, [&](HWND sheet) {
      HWND page = ctl::CurrentSheetPage(sheet);
      HWND edit = GetDlgItem(page, 1010);
      EnableWindow(edit, TRUE);
      ShowWindow(edit, SW_SHOW);
      SetDlgItemInt(page, 1010, static_cast<UINT>(r.scale), FALSE);
      ctl::Focus(edit);
      ctl::Focus(GetDlgItem(page, 3290));
      if (r.warned) {
        EXPECT_EQ(GetFocus(), edit);
      }
      ctl::PressSheetButton(sheet, IDCANCEL);
    });
    const auto texts = BoxTexts();
    // Each time the focus leaves the edit with that value it warns again.
    ASSERT_EQ(!texts.empty(), r.warned);
    if (r.warned) {
      EXPECT_NE(texts[0].find(u"Scale from 25 to 400"), std::u16string::npos);
    }
  }
}

// The device-font check box and its text field serve two settings the
// M640xe does not have: the page shows them disabled, and even with the box
// ticked and the field empty the font options open, with no sentence whose
// names are missing and no focus left on a field that cannot take it.
TEST_F(Page13Test, TheFontOptionsOpenWhenTheModelLacksTheDeviceFontSettings) {
  bool opened = false;
  RunSubSheet({{504, pg_DocumentPage13Proc}}, [&](HWND sheet) {
    HWND page = ctl::CurrentSheetPage(sheet);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 3292)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 3294)));
    CheckDlgButton(page, 3292, BST_CHECKED);
    EnableWindow(GetDlgItem(page, 3294), TRUE);
    SetDlgItemTextW(page, 3294, u"");
    ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
      opened = true;
      EndDialog(dialog, IDCANCEL);
    });
    EXPECT_TRUE(ctl::Click(GetDlgItem(page, 3311)));
    EXPECT_THAT(BoxTexts(), ::testing::IsEmpty());
    EXPECT_NE(GetFocus(), GetDlgItem(page, 3294));
    ctl::PressSheetButton(sheet, IDCANCEL);
  });
  EXPECT_TRUE(opened);
}

TEST(VersionFonts, FarEastDialogFontsKeepTheFacesCharacterSet) {
  struct Row {
    BYTE dialog;
    BYTE kept;
  } const rows[] = {{0, 0}, {238, 238}, {204, 204}, {128, 0}, {129, 0}, {134, 0}, {136, 0}};
  for (const Row& r : rows) {
    LOGFONTW font{};
    pg_UseCharset(&font, r.dialog);
    EXPECT_EQ(font.lfCharSet, r.kept) << int(r.dialog);
  }
}

TEST_F(Page13Test, TheVersionPaneShowsTheDriversNameAndVersionInItsFonts) {
  LOGFONTW font{};
  ASSERT_EQ(pg_ApplyFontStrings(&font, 5182, 5183, 96), 1);
  EXPECT_EQ(std::u16string(font.lfFaceName), u"Arial");
  EXPECT_EQ(font.lfHeight, -24) << "18 points at 96 pixels per inch";

  // An application's sheet (no preferences window) ends the version with a
  // full stop; the printing preferences do not.
  for (const INT host : {0, 2}) {
    LPWSTR text = pg_BuildVersionText(db_, host);
    ASSERT_NE(text, nullptr);
    const std::u16string body = text;
    GlobalFree(text);
    EXPECT_EQ(body.rfind(u"Vorn Color Laser M640xe PCL XL Driver Version 1.0.19.0", 0), 0u)
        << std::string(body.begin(), body.end());
    EXPECT_EQ(body.find(u").\n") != std::u16string::npos, host == 0);
    // The description's revision as its header holds it.
    EXPECT_NE(body.find(u"(description 1)"), std::u16string::npos) << std::string(body.begin(), body.end());
  }

  std::u16string title, body;
  RunGroupDialog(510, dlg_VersionPaneProc, [&](HWND dialog) {
    ctl::DrawWindow(dialog);
    title = ctl::ReadControl(GetDlgItem(dialog, 1215)).text;
    body = ctl::ReadControl(GetDlgItem(dialog, 1213)).text;
    EXPECT_NE(SendDlgItemMessageW(dialog, 1215, WM_GETFONT, 0, 0), 0);
    EndDialog(dialog, IDOK);
  });
  EXPECT_EQ(title, u"About");
  EXPECT_NE(body.find(u"Copyright (C) Vorn"), std::u16string::npos);
}

}  // namespace
