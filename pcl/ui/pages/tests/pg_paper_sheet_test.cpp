// The image-position and shift pages of the paper sub-sheet: the icons of
// the start corner and the controls that follow the shift mode.
#include "ui_pages_fixture.h"

#include "pages/pg_paper_sheet.h"

namespace {

using ui_testing::PagesTest;

TEST(PaperSheetIcons, TheStartCornerAndTheLayoutOptionChooseTheIcons) {
  struct Row {
    LONG value;
    INT count;
    LONG option437;
    INT control;
    INT answer;
    WORD icon;
  } const rows[] = {
      {0, 5, 0, 1645, 0, 893}, {0, 5, 0, 1646, 0, 891},  {0, 5, 3, 1645, 0, 1003},
      {0, 5, 3, 1646, 0, 892}, {2, 5, 2, 1645, 0, 1004}, {2, 5, 2, 1646, 0, 894},
      {4, 5, 1, 1646, 0, 886}, {4, 4, 0, 1645, 1, 0},    {5, 5, 0, 1645, 1, 0},
      {-1, 5, 0, 1645, 1, 0},  {1, 5, 0, 1647, 1, 0},
  };
  for (const Row& r : rows) {
    WORD icon = 0;
    EXPECT_EQ(pg_Group29IconForOption(r.value, r.count, r.option437, r.control, &icon), r.answer)
        << r.value << " " << r.control;
    EXPECT_EQ(icon, r.icon) << r.value << " " << r.control;
  }
}

class PaperSheetTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    OpenSession(UI_SHEET_DOCUMENT);
  }
};

// The unit radios and the shift texts show only while setting 459 shifts
// the image; a change on the page hides or shows them at once.
TEST_F(PaperSheetTest, TheShiftControlsFollowTheShiftMode) {
  for (const LONGLONG mode : {0, 1}) {
    Set(root_->current.settings, 459, mode);
    Set(root_->opening.settings, 459, mode);
    RunSubSheet({{2770, dlg_Group29Proc}}, [&](HWND sheet) {
      HWND page = ctl::CurrentSheetPage(sheet);
      for (const int id : {2781, 2782, 2785, 2784, 2771, 2772})
        EXPECT_EQ(IsWindowVisible(GetDlgItem(page, id)) != FALSE, mode == 1) << mode << " " << id;
      if (mode == 1) {
        EXPECT_TRUE(ctl::Click(GetDlgItem(page, 2787)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, 2782))) << "hidden when 459 changes";
      }
      ctl::PressSheetButton(sheet, IDCANCEL);
    });
  }
}

}  // namespace
