// The image-position and shift pages of the paper sub-sheet: the icons of
// the start corner and the controls that follow the shift mode.
#include "ui_pages_fixture.h"

#include "pages/pg_paper_sheet.h"

#include "controls/ui_picture.h"
#include "pages/pg_groups.h"
#include "pages/pg_paper.h"
#include "pages/pg_preview.h"
#include "util/utl.h"

#include <utility>
#include <vector>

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

// The binding margins' arrows step the millimetres the edits show, up to
// their largest and down to none, and the setting in tenths follows.
TEST_F(PaperSheetTest, TheBindingMarginArrowsStepWhatTheEditShows) {
  struct Row {
    int arrows;  // up-down
    int edit;
    WORD setting;
  } const rows[] = {{1029, 1204, 268}, {1206, 1010, 269}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.arrows);
    std::vector<std::u16string> shown;
    RunSubSheet({{2590, dlg_ImagePositionProc}}, [&](HWND sheet) {
      HWND page = ctl::CurrentSheetPage(sheet);
      const ctl::ControlView arrows = ctl::ReadControl(GetDlgItem(page, r.arrows));
      EXPECT_EQ(arrows.minimum, 0);
      EXPECT_EQ(arrows.maximum, 30) << "whole millimetres";
      for (int i = 0; i < 10; ++i) EXPECT_TRUE(ctl::ClickArrow(GetDlgItem(page, r.arrows), 1));
      shown.push_back(ctl::ReadControl(GetDlgItem(page, r.edit)).text);
      EXPECT_EQ(Get(root_->current.settings, r.setting), 100);
      for (int i = 0; i < 25; ++i) ctl::ClickArrow(GetDlgItem(page, r.arrows), 1);
      shown.push_back(ctl::ReadControl(GetDlgItem(page, r.edit)).text);
      for (int i = 0; i < 40; ++i) ctl::ClickArrow(GetDlgItem(page, r.arrows), -1);
      shown.push_back(ctl::ReadControl(GetDlgItem(page, r.edit)).text);
      ctl::PressSheetButton(sheet, IDCANCEL);
    });
    EXPECT_THAT(shown, ::testing::ElementsAre(u"10", u"30", u"0"));
  }
}

// The pictures of the model's pages are drawn whole: the printer picture
// from the description's layers (the optional tray only while installed),
// the layout picture from pxlres's layers, every layer's bitmap found.
TEST_F(PaperSheetTest, ThePrinterAndLayoutPicturesDrawEveryLayer) {
  struct Row {
    const char* name;
    DWORD page;
    DLGPROC procedure;
    INT control;
    LONGLONG optionalTray;
    size_t layers;
  } const rows[] = {
      {"printer picture, page 1", 520, pg_PaperPageProc, 1187, 0, 2},
      {"printer picture with the optional tray", 520, pg_PaperPageProc, 1187, 1, 3},
      {"printer picture, page 2", 521, pg_DocumentPage2Proc, 1187, 1, 3},
      {"layout picture of A4 upright", 521, pg_DocumentPage2Proc, 1527, 0, 3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Set(root_->current.settings, DDMID_PAPER_SIZE, 9);
    Set(root_->current.settings, DDMID_ORIENTATION, 1);
    ASSERT_TRUE(ui_WriteSetting(DDMID_OPTIONAL_TRAY, nullptr, root_->current.printerData, r.optionalTray));
    WORD status = 0xFFFF;
    size_t layers = 0;
    RunSubSheet({{r.page, r.procedure}}, [&](HWND sheet) {
      HWND page = ctl::CurrentSheetPage(sheet);
      PicturePart* parts = nullptr;
      HPALETTE palette = nullptr;
      status = r.control == 1527
                   ? pg_BuildLayoutPicture(utl_GetResourceModule(), GetDlgItem(page, r.control), page,
                                           r.control, root_->current.settings,
                                           root_->current.printerData, &parts, &palette)
                   : pg_BuildPrinterPicture(utl_GetResourceModule(), GetDlgItem(page, r.control), page,
                                            r.control, root_->current.settings,
                                            root_->current.printerData, &parts, &palette);
      for (const PicturePart* p = parts; p != nullptr && p->bitmap != nullptr; ++p) ++layers;
      ui_FreePictureParts(parts);
      if (palette != nullptr) DeleteObject(palette);
      ctl::PressSheetButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(status, UI_PIC_OK);
    EXPECT_EQ(layers, r.layers);
  }
}

// The icons of the image position and shift pages and of the booklet show
// as their pages open.
TEST_F(PaperSheetTest, TheSubSheetAndBookletIconsShow) {
  std::vector<std::pair<int, bool>> shown;
  RunSubSheet({{2590, dlg_ImagePositionProc}, {2770, dlg_Group29Proc}}, [&](HWND sheet) {
    for (const int id : {1199, 1205})
      shown.push_back({id, SendMessageW(GetDlgItem(ctl::CurrentSheetPage(sheet), id), STM_GETICON, 0, 0) != 0});
    ASSERT_TRUE(ctl::SelectSheetPage(sheet, 1));
    for (const int id : {1645, 1646})
      shown.push_back({id, SendMessageW(GetDlgItem(ctl::CurrentSheetPage(sheet), id), STM_GETICON, 0, 0) != 0});
    ctl::PressSheetButton(sheet, IDCANCEL);
  });
  RunGroupDialog(529, dlg_LayoutDetailProc, [&](HWND dialog) {
    for (const int id : {1508, 1531})
      shown.push_back({id, SendMessageW(GetDlgItem(dialog, id), STM_GETICON, 0, 0) != 0});
    EXPECT_TRUE(ctl::Click(GetDlgItem(dialog, IDCANCEL)));
  });
  EXPECT_EQ(shown, (std::vector<std::pair<int, bool>>{
                       {1199, true}, {1205, true}, {1645, true}, {1646, true}, {1508, true}, {1531, true}}));
}

// The device page draws the printer with what is installed in control
// 1310: the printer's own grey shows in the control's area.
class OptionsPictureTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    OpenSession(UI_SHEET_DEVICE);
  }
};

TEST_F(OptionsPictureTest, TheDevicePageDrawsThePrinter) {
  size_t body = 0;
  RunSubSheet({{503, ui_EngineProc<6, UI_DLG_PAGE>}}, [&](HWND sheet) {
    HWND page = ctl::CurrentSheetPage(sheet);
    const ctl::Picture drawn = ui_testing::CropToControl(ctl::DrawWindow(page), page, GetDlgItem(page, 1310));
    for (const auto pixel : drawn.pixels) body += pixel == 0xE8E8E8;  // the printer's body
    ctl::PressSheetButton(sheet, IDCANCEL);
  });
  EXPECT_GT(body, 100u);
}

}  // namespace
