// Tooltips: the texts of the six status icons for a table of settings, the
// trays the description defines, and tools of a tooltip window.
#include "ui_fixture.h"

#include "ddmid.h"
#include "sheet/ui_session.h"
#include "sheet/ui_snapshot.h"
#include "controls/ui_tooltip.h"

#include <dddc.h>
#include <platform/win/commctrl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>

namespace {


using TooltipTest = ui_testing::UiSettingsTest;

// Each row writes its settings and stamp, has all the texts built into a cleared structure, and
// reads single entries back. The last row shows that an orientation without an option makes the
// whole build fail and leaves entry 0 empty and hidden.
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
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The buffer is shared by the rows: the third sets only the orientation and keeps the collate
    // value 0 of the second.
    for (const auto& [ddmid, value] : r.values) Set(settings_.get(), ddmid, value);
    // A string setting is passed as the address of its text, held in a 64-bit integer.
    const ULONGLONG text = reinterpret_cast<ULONGLONG>(r.stamp);
    // The size is in bytes and includes the closing zero: Draft takes (5 + 1) * 2 = 12. An empty
    // stamp is written too, so the third row does not keep the text of the second.
    ASSERT_EQ(dm_SetValue(DDMID_STAMP_NAME, settings_.get(), &printerData_, VALTYPE_STRING,
                          static_cast<LONG>((lstrlenW(r.stamp) + 1) * sizeof(WCHAR)), &text),
              DMA_STATUS_OK);
    // Cleared for every row, so that no text of an earlier row can pass for one of this row.
    SummaryTooltipData data{};
    ASSERT_EQ(ui_BuildSummaryTextsFor(db_, settings_.get(), &printerData_, &data), r.built);
    EXPECT_EQ(std::u16string(data.entries[0].text), r.orientation);
    EXPECT_EQ(data.entries[0].shown, r.built == 1 ? 1u : 0u);
    // After a failed build only entry 0 is checked; the columns for the others hold no
    // expectation.
    if (r.built == 0) continue;
    EXPECT_EQ(std::u16string(data.entries[1].text), r.collate);
    EXPECT_EQ(std::u16string(data.entries[3].text), r.mark);
    // An icon without text must also be marked as not shown, so text and flag are tested together.
    EXPECT_EQ(data.entries[3].shown, r.mark[0] != 0 ? 1u : 0u);
    // Nothing behind the other icons on this model.
    for (INT j : {2, 4, 5}) EXPECT_EQ(data.entries[j].shown, 0u) << j;
  }
}

// The mask has a bit for each tray, but the bit is not the tray's code: codes 1, 3 and 4 give
// 0x803, whereas shifting 1 by the code would give 0x1A.
TEST_F(TooltipTest, TheDescribedTraysMakeTheMask) {
  DWORD mask = 0;
  // Trays 1, 3 and the manual feed 4; the automatic choice 7 has no tip.
  ASSERT_TRUE(ui_DescribedTrayMask(db_, &mask));
  EXPECT_EQ(mask, 0x1u | 0x2u | 0x800u);
  // Without a description the call answers false, so the mask is of use only after a true result.
  EXPECT_FALSE(ui_DescribedTrayMask(nullptr, &mask));
  // A tray code of no tray gives no text.
  WCHAR text[UI_TRAY_TIP_CHARS] = {};
  // There is no page and no session here. With a sheet open, TrayTipTest finds a tip for this same
  // code 4.
  EXPECT_FALSE(ui_TrayTooltipText(nullptr, db_, settings_.get(), &printerData_, nullptr, 4, text,
                                  UI_TRAY_TIP_CHARS));
}

// A tool goes through its whole course: added, given another text, given a rectangle, and then
// read back with the control's own messages, so that the helpers are not checked by themselves.
TEST_F(TooltipTest, ToolsTakeTheirTextAndRectangle) {
  HWND dialog = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                nullptr, nullptr);
  HWND tooltip = ui_CreateTooltipWindow(dialog, UI_TIP_MAX_WIDTH);
  ASSERT_NE(tooltip, nullptr);
  EXPECT_EQ(SendMessageW(tooltip, TTM_GETMAXTIPWIDTH, 0, 0), UI_TIP_MAX_WIDTH);
  // A tool without a text is refused, and the refusal must not keep the same number from being
  // added on the next line.
  EXPECT_EQ(ui_TooltipAdd(dialog, tooltip, 7000, UI_TIP_RECT_FLAGS, nullptr), 0);
  EXPECT_EQ(ui_TooltipAdd(dialog, tooltip, 7000, UI_TIP_RECT_FLAGS, u"first"), 1);
  EXPECT_EQ(ui_TooltipSetText(dialog, tooltip, 7000, UI_TIP_RECT_FLAGS, u"second"), 1);
  const RECT area{2, 3, 34, 35};
  EXPECT_EQ(ui_TooltipSetRect(dialog, tooltip, 7000, UI_TIP_RECT_FLAGS, &area), 1);
  TTTOOLINFOW info{};
  // The tooltip control goes by cbSize to tell which form of the structure it was given, so it
  // must be set before any message is sent.
  info.cbSize = UI_TIP_INFO_SIZE;
  // Window and number together identify a tool; both must be those it was added with.
  info.hwnd = dialog;
  info.uId = 7000;
  WCHAR text[32] = {};
  // The control copies the text through this pointer, so it needs a buffer to point at.
  info.lpszText = text;
  ASSERT_TRUE(SendMessageW(tooltip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info)));
  EXPECT_TRUE(EqualRect(&info.rect, &area));
  // The structure was open to changes by the message before, so the pointer is set again before
  // the text is fetched.
  info.lpszText = text;
  // The 32 is the buffer's length in characters, not bytes.
  SendMessageW(tooltip, TTM_GETTEXTW, 32, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(std::u16string(text), u"second");
  DestroyWindow(dialog);
}

// A printer whose description places its trays in the printer picture:
// tray 1 and the manual feed have their areas (settings 4609 and 4613), the
// size and type loaded in tray 1 and tray 2 have their options.
class TrayTipTest : public ui_testing::UiSheetTest {
 protected:
  // Pairs of an anchor in the model's source and the text to put in front of it. The labels named
  // in the settings of the first pair are defined in the second, and the two areas in the third,
  // so the three belong together.
  static constexpr std::pair<const char*, const char*> kInserts[] = {
      {"\ndocument_options:",
       "\n  - {id: 4609, name: Tray 1 Area, style: 1, default: 1, options: [area1_on, area1_off]}"
       "\n  - {id: 4613, name: Manual Feed Area, style: 1, default: 1, options: [area4_on, area4_off]}"
       "\n  - {id: 6145, name: Tray 1 Paper, style: 2, default: 1, options: [t1_a4, t1_letter]}"
       "\n  - {id: 6160, name: Tray 1 Type, style: 2, default: 1, options: [t1_plain, t1_thick]}"
       "\n  - {id: 6146, name: Tray 2 Paper, style: 2, default: 1, options: [t2_none, t2_odd]}"
       "\n  - {id: 6161, name: Tray 2 Type, style: 2, default: 1, options: [t1_plain, t1_thick]}\n"},
      {"\nprinter_settings:",
       "  - {label: area1_on, name: \"On\", pair: tray1_area, value: {bool: true}}\n"
       "  - {label: area1_off, name: \"Off\", pair: tray1_area, value: {bool: false}}\n"
       "  - {label: area4_on, name: \"On\", pair: tray4_area, value: {bool: true}}\n"
       "  - {label: area4_off, name: \"Off\", pair: tray4_area, value: {bool: false}}\n"
       "  - {label: t1_a4, name: A4 (210 x 297 mm), value: {word: 9}}\n"
       "  - {label: t1_letter, name: Letter, value: {word: 1}}\n"
       "  - {label: t1_plain, name: Plain, value: {word: 1}}\n"
       "  - {label: t1_thick, name: Thick, value: {word: 2}}\n"
       "  - {label: t2_none, name: No Paper, value: {word: 273}}\n"
       "  - {label: t2_odd, name: Odd, value: {word: 2}}\n"},
      {"  # What the duplex unit takes",
       "  - {id: 50, label: tray1_area, first: [10, 20], second: [50, 30]}\n"
       "  - {id: 51, label: tray4_area, first: [60, 5], second: [80, 15]}\n"},
  };
  // These must match the model's source to the letter, line ends included, since they are looked
  // up as text. The row for setting 4610 goes and nothing takes its place, so the test's
  // description gives tray 2 no area.
  static constexpr const char* kModelTrayRows[] = {
      "  - {id: 6145, name: Tray 1 Paper, style: 2, default: 4,\n"
      "     options: [tp_letter, tp_legal, tp_executive, tp_a4, tp_a5, tp_b5, tp_custom, tp_misfit]}\n",
      "  - {id: 6146, name: Tray 2 Paper, style: 2, default: 4,\n"
      "     options: [tp_letter, tp_legal, tp_executive, tp_a4, tp_a5, tp_b5, tp_custom, tp_misfit]}\n",
      "  - {id: 6160, name: Tray 1 Orientation, style: 2, default: 1, options: [to_portrait, to_landscape]}\n",
      "  - {id: 6161, name: Tray 2 Orientation, style: 2, default: 1, options: [to_portrait, to_landscape]}\n",
      "  - {id: 4609, name: Tray 1 Area, style: 1, default: 1, options: [area_tray1_on, area_tray1_off]}\n",
      "  - {id: 4610, name: Tray 2 Area, style: 1, default: 2, options: [area_tray2_on, area_tray2_off]}\n",
      "  - {id: 4613, name: Bypass Tray Area, style: 1, default: 1, options: [area_bypass_on, area_bypass_off]}\n",
  };
  // This starts from UiTest's SetUp and not from that of the sheet tests, because the printer must
  // be installed from the model compiled here. A fatal failure on the way keeps the test body from
  // running.
  void SetUp() override {
    ui_testing::UiTest::SetUp();
    ASSERT_FALSE(ctl::InstallModule("compstui", u"C:\\Windows\\System32", u"compstui.dll").empty());
    std::vector<std::pair<std::string, std::string>> edits;
    // The anchor is put back after the new text, so the edit inserts and does not replace.
    for (const auto& [anchor, text] : kInserts) edits.emplace_back(anchor, std::string(text) + anchor);
    // The model's own rows of these trays make way for the test's.
    for (const char* row : kModelTrayRows) edits.emplace_back(row, "");
    dddc::Output out;
    std::string error;
    // The edited source is compiled during the test; on failure the compiler's own message is
    // printed.
    ASSERT_TRUE(dddc::Compile(ModelSource(edits),
                              (std::filesystem::path(VORN_SOURCE_DIR) / "models/m640xe").string(), out,
                              error))
        << error;
    const std::filesystem::path staged = Root() / "staged";
    std::filesystem::create_directories(staged);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the printer is installed from the folder.
    std::ofstream(staged / "M640XE.DDD", std::ios::binary)
        .write(reinterpret_cast<const char*>(out.model.data()), static_cast<std::streamsize>(out.model.size()));
    std::ofstream(staged / "M640XE.DDC", std::ios::binary)
        .write(reinterpret_cast<const char*>(out.companion.data()),
               static_cast<std::streamsize>(out.companion.size()));
    // The staged folder goes along so that the printer gets the two files just written.
    InstallPrinter(/*withUi=*/true, PRINTER_ATTRIBUTE_LOCAL, "pxlgfx", kPrinter, staged);
  }

  // The tool of a tray in the pages' tooltip window: its rectangle and text.
  static std::pair<RECT, std::u16string> Tool(HWND page, UINT_PTR tray) {
    HWND tooltip = ui_GetTooltipWindow(ui_GetSheetSession(page), UI_DLG_PAGE);
    TTTOOLINFOW info{};
    info.cbSize = UI_TIP_INFO_SIZE;
    info.hwnd = page;
    // The tray's code serves as the tool's number.
    info.uId = tray;
    WCHAR text[UI_TRAY_TIP_CHARS] = {};
    // A missing window and a missing tool give the same marker. Its rectangle counts as empty,
    // just like that of a hidden tool, so only the text tells the two apart.
    if (tooltip == nullptr || !SendMessageW(tooltip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info)))
      return {RECT{-1, -1, -1, -1}, u"(no tool)"};
    // The first message ran with a null text pointer, just for the rectangle; the text comes with
    // the second.
    info.lpszText = text;
    SendMessageW(tooltip, TTM_GETTEXTW, UI_TRAY_TIP_CHARS, reinterpret_cast<LPARAM>(&info));
    return {info.rect, text};
  }
};

// The settings are written into the open sheet's own buffers and the tips are then built by hand
// in three steps: data, tools, update. The rectangles are worked out again from where the picture
// control lies on the page.
TEST_F(TrayTipTest, EachTrayTellsWhatItHoldsOverItsAreaOfThePicture) {
  bool ran = false;
  OnDocumentSheet([&](HWND, HWND page) {
    ran = true;
    SettingsBuffer* settings = nullptr;
    PrinterData* printerData = nullptr;
    ASSERT_TRUE(ui_GetSheetBuffers(page, &settings, &printerData));
    // Trays 1 and 4 have their areas switched on and tray 2 has its off. Tray 1 holds size 9,
    // which is A4, and type 2, which is Thick; tray 2 is given size 2, the option called Odd.
    for (const auto& [ddmid, value] : std::initializer_list<std::pair<WORD, LONGLONG>>{
             {4609, 1}, {4610, 0}, {4613, 1}, {6145, 9}, {6160, 2}, {6146, 2}, {6161, 1}})
      ASSERT_TRUE(ui_WriteSetting(ddmid, settings, printerData, value)) << ddmid;
    // The data must be there before the tools are added, and the tools before the update below can
    // give them their texts and rectangles.
    ASSERT_EQ(ui_CreateTrayTooltipData(page), 1);
    ASSERT_EQ(ui_AddTrayTooltips(page), 1);
    // Filled by hand because the update is called straight from the test; the buffers must be the
    // sheet's, where the values were written.
    UiDispatchContext context{};
    context.window = page;
    context.settings = settings;
    context.printerData = printerData;
    context.kind = UI_DLG_PAGE;
    ASSERT_EQ(ui_UpdateTrayTooltips(&context, page), 1);
    RECT picture{};
    GetWindowRect(GetDlgItem(page, 1187), &picture);
    // GetWindowRect answers in screen coordinates and the tools use the page's. The 2 converts
    // both corners of the rectangle.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&picture), 2);
    // Tray 1: the size and type it holds, over its area.
    const auto [tray1, text1] = Tool(page, 1);
    EXPECT_EQ(text1, u"A4 (210 x 297 mm) Thick");
    // The description's corners (10, 20) and (50, 30) count from the picture's top-left, so the
    // picture's place on the page is added to each.
    const RECT area1{picture.left + 10, picture.top + 20, picture.left + 50, picture.top + 30};
    EXPECT_TRUE(EqualRect(&tray1, &area1));
    // Tray 2 is switched off: no area, so no tip.
    const auto [tray2, text2] = Tool(page, 3);
    EXPECT_TRUE(IsRectEmpty(&tray2));
    // The manual feed is named as the paper source names it.
    const auto [manual, textManual] = Tool(page, 4);
    EXPECT_EQ(textManual, u"Bypass Tray");
    // Worked out as for tray 1, from the corners (60, 5) and (80, 15).
    const RECT area4{picture.left + 60, picture.top + 5, picture.left + 80, picture.top + 15};
    EXPECT_TRUE(EqualRect(&manual, &area4));
    // A size the tray's table does not feed is told by the first size.
    WCHAR text[UI_TRAY_TIP_CHARS] = {};
    UiSheetSession* session = ui_GetSheetSession(page);
    // Code 3 is tray 2, whose size was set to 2 above. The text is asked for directly, since its
    // tool has no area to hover over.
    ASSERT_TRUE(ui_TrayTooltipText(page, session->db, settings, printerData, session, 3, text,
                                   UI_TRAY_TIP_CHARS));
    EXPECT_EQ(std::u16string(text), u"No Paper");
  });
  EXPECT_TRUE(ran);
}

// The paper sources of the layout page draw each tray in columns: its
// name, the icon of its paper type, the size and type it holds.
TEST_F(TrayTipTest, PaperSourcesShowWhatEachTrayHolds) {
  const std::filesystem::path drawn = std::filesystem::path(VORN_BINARY_DIR) / "pictures";
  const std::filesystem::path stored = std::filesystem::path(VORN_SOURCE_DIR) / "pcl/ui/tests/pictures";
  std::filesystem::create_directories(drawn);
  ctl::Picture shown;
  OnDocumentSheet([&](HWND sheet, HWND first) {
    SettingsBuffer* settings = nullptr;
    PrinterData* printerData = nullptr;
    // The buffers are taken through the first page, and the values are in place before the second
    // page is opened and drawn.
    ASSERT_TRUE(ui_GetSheetBuffers(first, &settings, &printerData));
    for (const auto& [ddmid, value] : std::initializer_list<std::pair<WORD, LONGLONG>>{
             {6145, 9}, {6160, 2}})
      ASSERT_TRUE(ui_WriteSetting(ddmid, settings, printerData, value)) << ddmid;
    ASSERT_TRUE(ctl::SelectSheetPage(sheet, 1));
    HWND page = ctl::CurrentSheetPage(sheet);
    HWND source = GetDlgItem(page, 1016);
    ASSERT_NE(source, nullptr);
    // The closed list shows only the chosen source, so Tray 1 has to be selected before the page
    // is drawn.
    ASSERT_TRUE(ctl::SelectItemText(source, u"Tray 1"));
    const ctl::Picture whole = ctl::DrawWindow(page);
    RECT area{};
    GetWindowRect(source, &area);
    // The control's rectangle is moved into page coordinates, because the picture's pixels count
    // from the page's corner.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&area), 2);
    shown.width = area.right - area.left;
    shown.height = area.bottom - area.top;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) shown.pixels.push_back(whole.At(x, y));
  });
  // If the callback stopped early, the picture is still empty and there is nothing to write or
  // compare.
  ASSERT_GT(shown.width, 0);
  ctl::WritePng(shown, (drawn / "paper_source_tray1.png").string());
  ctl::Picture expected;
  // With only one picture in this test a missing stored one ends it; the new one has been written
  // by then.
  ASSERT_TRUE(ctl::ReadPng((stored / "paper_source_tray1.png").string(), &expected))
      << "look at " << (drawn / "paper_source_tray1.png");
  EXPECT_EQ(ctl::CountDifferentPixels(shown, expected, 8), 0u);
}

// The M640xe's own sheet: both pages put a tool over each of the model's
// trays (tray 1, tray 2, the bypass tray) and over each status icon of
// their composite preview into the pages' tooltip window, as they open.
class SheetTipTest : public ui_testing::UiSheetTest {
 protected:
  // Reads a tool back as TrayTipTest does, but with the buffer length of the status icons' tips,
  // as both kinds of tool are read here.
  static std::pair<RECT, std::u16string> Tool(HWND page, UINT_PTR id) {
    HWND tooltip = ui_GetTooltipWindow(ui_GetSheetSession(page), UI_DLG_PAGE);
    TTTOOLINFOW info{};
    info.cbSize = UI_TIP_INFO_SIZE;
    info.hwnd = page;
    info.uId = id;
    WCHAR text[UI_SUMMARY_TIP_CHARS] = {};
    // The marker text lets a row expect that a tool does not exist at all, which differs from a
    // tool that exists with an empty rectangle.
    if (tooltip == nullptr || !SendMessageW(tooltip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info)))
      return {RECT{-1, -1, -1, -1}, u"(no tool)"};
    info.lpszText = text;
    SendMessageW(tooltip, TTM_GETTEXTW, UI_SUMMARY_TIP_CHARS, reinterpret_cast<LPARAM>(&info));
    return {info.rect, text};
  }
};

// The callback only gathers what each page's tools hold, and the rows are compared once the sheet
// is done. Nothing is written first, so the texts come from the sheet's own settings as it opens.
TEST_F(SheetTipTest, BothPagesTipTheTraysAndTheStatusIcons) {
  struct Row {
    UINT_PTR tool;
    bool shown;         // a rectangle to hover
    // The orientation and collate icons leave this null, and then only a text that is not empty is
    // asked for.
    const char16_t* text;  // null: any text
  } const rows[] = {
      {1, true, u"A4 Portrait"},  // tray 1: size and orientation
      {3, false, u""},            // tray 2: the optional tray is not installed
      {4, true, u"Bypass Tray"},
      {2, false, u"(no tool)"},  // a tray the model does not have
      {7000, true, nullptr},    // orientation
      {7001, true, nullptr},    // collate
      {7005, false, u""},       // nothing inserted
  };
  std::vector<std::pair<int, std::vector<std::pair<RECT, std::u16string>>>> seen;
  OnDocumentSheet([&](HWND sheet, HWND first) {
    for (int index : {0, 1}) {
      // Page 0 is selected as well, so both pages are read while they are the current one.
      ASSERT_TRUE(ctl::SelectSheetPage(sheet, index));
      HWND page = index == 0 ? first : ctl::CurrentSheetPage(sheet);
      std::vector<std::pair<RECT, std::u16string>> tools;
      for (const Row& r : rows) tools.push_back(Tool(page, r.tool));
      seen.push_back({index, tools});
    }
  });
  // A failed selection in the callback would leave fewer entries, and the loop below would then
  // pass without having checked both pages.
  ASSERT_EQ(seen.size(), 2u);
  for (const auto& [index, tools] : seen) {
    for (size_t i = 0; i < std::size(rows); ++i) {
      SCOPED_TRACE("page " + std::to_string(index + 1) + ", tool " + std::to_string(rows[i].tool));
      // An empty rectangle stands both for a hidden tool and for a missing one: tools 3 and 2 look
      // alike here and are told apart by their texts, empty and (no tool).
      EXPECT_EQ(!IsRectEmpty(&tools[i].first), rows[i].shown);
      // With a null text the marker would pass as not empty, but a missing tool in those rows has
      // already failed the rectangle check above.
      if (rows[i].text != nullptr) EXPECT_EQ(tools[i].second, std::u16string(rows[i].text));
      else EXPECT_FALSE(tools[i].second.empty());
    }
  }
}

}  // namespace
