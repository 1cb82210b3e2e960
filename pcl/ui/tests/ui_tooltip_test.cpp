// Tooltips: the texts of the six status icons for a table of settings, the
// trays the description defines, and tools of a tooltip window.
#include "ui_fixture.h"

#include "ddmid.h"
#include "ui_tooltip.h"

#include <platform/win/commctrl.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace {

using ui_testing::UiTest;

// These tests check the texts behind the status icons, the mask of trays the description defines,
// and tools added to a tooltip window. Setup installs a printer without the user-interface
// library, then takes its settings and loads its printer data; that order matters because the load
// works on the installed printer. The icon and tray tests use settings_ and printerData_ together,
// while the window test needs a dialog and a tooltip window of its own.
class TooltipTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    InstallPrinter(/*withUi=*/false);
    settings_ = PrinterSettings();
    // A failed load is fatal here, so the test body does not run with printer data that was never
    // filled.
    ASSERT_TRUE(pds_LoadPrinterData(printer_, &printerData_, db_));
  }
  std::unique_ptr<SettingsBuffer> settings_;
  PrinterData printerData_{};
};

TEST_F(TooltipTest, StatusIconTipsNameTheSettingsBehindEachIcon) {
  struct Row {
    const char* name;
    std::initializer_list<std::pair<WORD, LONGLONG>> values;
    const char16_t* stamp;
    INT built;
    const char16_t* orientation;  // entry 0
    const char16_t* collate;      // entry 1
    const char16_t* mark;         // entry 3; empty: not shown
  } const rows[] = {
      {"portrait, collated", {{DDMID_ORIENTATION, 1}, {DDMID_COLLATE, 1}}, u"", 1,
       u"Orientation: Portrait", u"Collate: On", u""},
      {"landscape, not collated, a stamp",
       {{DDMID_ORIENTATION, 2}, {DDMID_COLLATE, 0}}, u"Draft", 1, u"Orientation: Landscape",
       u"Collate: Off", u"Text: Draft"},
      {"an orientation no option has fails", {{DDMID_ORIENTATION, 3}}, u"", 0, u"", u"", u""},
  };
  // The rows write into one settings buffer, so what a row leaves out carries over. The third row
  // sets orientation 3 and keeps collate 0 from the second.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    for (const auto& [ddmid, value] : r.values) Set(settings_.get(), ddmid, value);
    // A string value travels as a pointer held in an integer, with its size in bytes including the
    // terminator: "Draft" is (5 + 1) * 2 = 12 bytes, the empty stamp 2.
    const ULONGLONG text = reinterpret_cast<ULONGLONG>(r.stamp);
    ASSERT_EQ(dm_SetValue(DDMID_STAMP_NAME, settings_.get(), &printerData_, VALTYPE_STRING,
                          static_cast<LONG>((lstrlenW(r.stamp) + 1) * sizeof(WCHAR)), &text),
              DMA_STATUS_OK);
    SummaryTooltipData data{};
    ASSERT_EQ(ui_BuildSummaryTextsFor(db_, settings_.get(), &printerData_, &data), r.built);
    EXPECT_EQ(std::u16string(data.entries[0].text), r.orientation);
    EXPECT_EQ(data.entries[0].shown, r.built == 1 ? 1u : 0u);
    // When building fails, only entry 0 is held to a result: empty and not shown.
    if (r.built == 0) continue;
    EXPECT_EQ(std::u16string(data.entries[1].text), r.collate);
    EXPECT_EQ(std::u16string(data.entries[3].text), r.mark);
    EXPECT_EQ(data.entries[3].shown, r.mark[0] != 0 ? 1u : 0u);
    // Nothing behind the other icons on this model.
    for (INT j : {2, 4, 5}) EXPECT_EQ(data.entries[j].shown, 0u) << j;
  }
}

TEST_F(TooltipTest, TheDescribedTraysMakeTheMask) {
  DWORD mask = 0;
  // Trays 1, 3 and the manual feed 4; the automatic choice 7 has no tip.
  ASSERT_TRUE(ui_DescribedTrayMask(db_, &mask));
  // The bits do not follow the tray numbers; the three trays together make 0x803.
  EXPECT_EQ(mask, 0x1u | 0x2u | 0x800u);
  EXPECT_FALSE(ui_DescribedTrayMask(nullptr, &mask));
  // A tray code of no tray gives no text.
  WCHAR text[UI_TRAY_TIP_CHARS] = {};
  EXPECT_FALSE(ui_TrayTooltipText(nullptr, db_, settings_.get(), &printerData_, nullptr, 4, text,
                                  UI_TRAY_TIP_CHARS));
}

TEST_F(TooltipTest, ToolsTakeTheirTextAndRectangle) {
  HWND dialog = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                nullptr, nullptr);
  HWND tooltip = ui_CreateTooltipWindow(dialog, UI_TIP_MAX_WIDTH);
  ASSERT_NE(tooltip, nullptr);
  EXPECT_EQ(SendMessageW(tooltip, TTM_GETMAXTIPWIDTH, 0, 0), UI_TIP_MAX_WIDTH);
  // A null text is refused with 0, and the same id can still be added afterwards.
  EXPECT_EQ(ui_TooltipAdd(dialog, tooltip, 7000, UI_TIP_RECT_FLAGS, nullptr), 0);
  EXPECT_EQ(ui_TooltipAdd(dialog, tooltip, 7000, UI_TIP_RECT_FLAGS, u"first"), 1);
  EXPECT_EQ(ui_TooltipSetText(dialog, tooltip, 7000, UI_TIP_RECT_FLAGS, u"second"), 1);
  const RECT area{2, 3, 34, 35};
  EXPECT_EQ(ui_TooltipSetRect(dialog, tooltip, 7000, UI_TIP_RECT_FLAGS, &area), 1);
  // The tool is looked up by window and id together, so both must match what ui_TooltipAdd was
  // given. The text pointer must name a real buffer, because the query can copy the text there.
  TTTOOLINFOW info{};
  info.cbSize = UI_TIP_INFO_SIZE;
  info.hwnd = dialog;
  info.uId = 7000;
  WCHAR text[32] = {};
  info.lpszText = text;
  ASSERT_TRUE(SendMessageW(tooltip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info)));
  EXPECT_TRUE(EqualRect(&info.rect, &area));
  // The pointer is set again so that the text query writes into the local buffer, whatever the
  // query before left in the structure.
  info.lpszText = text;
  SendMessageW(tooltip, TTM_GETTEXTW, 32, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(std::u16string(text), u"second");
  DestroyWindow(dialog);
}

}  // namespace
