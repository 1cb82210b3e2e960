// The pieces of the owner-drawn option items: columns fitted to the
// control's width, texts cut with an ellipsis, the tray settings and user
// media of a tray code.
#include "ui_fixture.h"

#include "controls/ui_ownerdraw.h"

#include <platform/win/gdi_draw.h>
#include <platform/win/gdi_text.h>

#include <gtest/gtest.h>

#include <numeric>

namespace {

using ui_testing::UiTest;

TEST(OwnerDrawColumnsTest, ColumnsFillTheWidthFromTheCandidatesThatBracketIt) {
  struct Row {
    const char* name;
    INT available;
    INT candidates[UI_OPTION_COLUMNS][UI_OPTION_CANDIDATES];
    INT widths[UI_OPTION_COLUMNS];
  } const rows[] = {
      // Totals 420, 330, 260: 300 lies between the second and third
      // candidates; each third candidate grows by its share of 40 / 70.
      {"between the second and third", 300,
       {{120, 90, 80}, {100, 80, 60}, {60, 60, 40}, {140, 100, 80}},
       {86, 71, 51, 91}},
      {"wider than the widest: stretched", 840,
       {{120, 90, 80}, {100, 80, 60}, {60, 60, 40}, {140, 100, 80}},
       {240, 200, 120, 280}},
      {"exactly the second total", 330,
       {{120, 90, 80}, {100, 80, 60}, {60, 60, 40}, {140, 100, 80}},
       {90, 80, 60, 100}},
      {"narrower than the narrowest: shrunk", 130,
       {{120, 90, 80}, {100, 80, 60}, {60, 60, 40}, {140, 100, 80}},
       {40, 30, 20, 40}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    INT widths[UI_OPTION_COLUMNS] = {};
    ui_FitColumnWidths(r.available, r.candidates, UI_OPTION_COLUMNS, UI_OPTION_CANDIDATES, widths);
    for (INT c = 0; c < UI_OPTION_COLUMNS; ++c) EXPECT_EQ(widths[c], r.widths[c]) << c;
  }
}

TEST(OwnerDrawTraysTest, TrayCodesNameTheirSettingsAndUserMediaTheirNames) {
  struct Row {
    WORD code;
    INT found;
    WORD size, type, media;
  } const rows[] = {
      {1, 1, 6145, 6160, 6175}, {3, 1, 6146, 6161, 6176}, {268, 1, 6155, 6170, 6185},
      {4, 0, 0, 0, 0},          {0, 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    WORD size = 0, type = 0, media = 0;
    EXPECT_EQ(ui_TraySettingIds(r.code, &size, &type, &media), r.found) << r.code;
    EXPECT_EQ(size, r.size) << r.code;
    EXPECT_EQ(type, r.type) << r.code;
    EXPECT_EQ(media, r.media) << r.code;
  }
  WORD setting = 0;
  EXPECT_EQ(ui_TrayCodeToSetting(12, &setting), 0);
  EXPECT_EQ(ui_TrayCodeToSetting(13, &setting), 1);
  EXPECT_EQ(setting, 6401);
  EXPECT_EQ(ui_TrayCodeToSetting(17, &setting), 1);
  EXPECT_EQ(setting, 6405);
  EXPECT_EQ(ui_TrayCodeToSetting(18, &setting), 0);
  const WORD options[] = {7, 4360, 0};
  const WORD trays[] = {8, 6189, 0};
  const WORD none[] = {7, 4361, 6190, 6411, 0};
  EXPECT_EQ(ui_HasOptionSettings(options), 1);
  EXPECT_EQ(ui_HasOptionSettings(trays), 1);
  EXPECT_EQ(ui_HasOptionSettings(none), 0);
  EXPECT_EQ(ui_HasOptionSettings(nullptr), 0);
}

class OwnerDrawTextTest : public UiTest {};

TEST_F(OwnerDrawTextTest, ATextWiderThanItsColumnEndsInTheEllipsis) {
  HDC dc = CreateCompatibleDC(nullptr);
  HMODULE resources = utl_GetResourceModule();
  const std::u16string whole = u"Tray 2 (500 sheets)";
  RECT measured{0, 0, 0, 0};
  DrawTextW(dc, whole.c_str(), -1, &measured, DT_CALCRECT | DT_NOPREFIX);
  EXPECT_EQ(ui_EllipsisText(dc, resources, 10, 10 + measured.right, whole.c_str()), whole);
  const std::u16string cut = ui_EllipsisText(dc, resources, 10, 10 + measured.right / 2, whole.c_str());
  ASSERT_GT(cut.size(), 3u);
  EXPECT_EQ(cut.substr(cut.size() - 3), u"...");
  EXPECT_EQ(whole.compare(0, cut.size() - 3, cut, 0, cut.size() - 3), 0);
  // Nothing fits: the ellipsis alone.
  EXPECT_EQ(ui_EllipsisText(dc, resources, 10, 11, whole.c_str()), u"...");
  // A text is taken up to 255 characters.
  const std::u16string longText(400, u'i');
  EXPECT_LE(ui_EllipsisText(dc, resources, 0, 100000, longText.c_str()).size(), 255u);
  DeleteDC(dc);
}

}  // namespace

namespace {

// The device sheet's tray list draws each tray in columns (its paper,
// orientation and media after the name), as the paper-source lists do.
class TrayListTest : public ui_testing::UiSheetTest {};

TEST_F(TrayListTest, TheTrayListShowsEachTraysPaperInColumns) {
  ctl::Picture list;
  ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
    ASSERT_TRUE(ctl::SelectSheetPage(sheet, 1));
    HWND page = ctl::CurrentSheetPage(sheet);
    HWND trays = GetDlgItem(page, 1739);
    ASSERT_NE(trays, nullptr);
    EXPECT_FALSE(ctl::ReadControl(trays).items.empty());
    list = ui_testing::CropToControl(ctl::DrawWindow(page), page, trays);
    ctl::PressSheetButton(sheet, IDCANCEL);
  });
  ctl::ShowPrinterSheet(kPrinter, ctl::PrinterSheet::kDevice);
  ASSERT_GT(list.width, 0);
  // Ink right of the middle: the columns, where a plain list shows nothing.
  size_t ink = 0;
  for (int y = 2; y < list.height - 2; ++y)
    for (int x = list.width / 2; x < list.width - 20; ++x)
      if ((list.At(x, y) & 0xFF) < 0x80 && ((list.At(x, y) >> 16) & 0xFF) < 0x80) ++ink;
  EXPECT_GT(ink, 20u);
}

}  // namespace
