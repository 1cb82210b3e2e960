// The summary line of the paper page for a table of settings, as the page
// shows it when the sheet opens with them, and its tooltip.
#include "ui_fixture.h"

#include "ddmid.h"
#include "sheet/ui_session.h"
#include "sheet/ui_summary.h"
#include "controls/ui_tooltip.h"

#include <platform/control/dialogs.h>
#include <platform/control/printui.h>
#include <platform/control/ui.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace {


// The text of the tool over the control in the pages' tooltip window, when
// the tool lies over the control.
std::u16string TipText(HWND page, HWND control) {
  HWND tooltip = ui_GetTooltipWindow(ui_GetSheetSession(page), UI_DLG_PAGE);
  TTTOOLINFOW info{};
  info.cbSize = UI_TIP_INFO_SIZE;
  info.hwnd = page;
  info.uId = static_cast<UINT_PTR>(GetDlgCtrlID(control));
  if (tooltip == nullptr || !SendMessageW(tooltip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info)))
    return u"(no tool)";
  RECT area{};
  GetWindowRect(control, &area);
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&area), 2);
  if (!EqualRect(&area, &info.rect)) return u"(not over the control)";
  WCHAR text[256] = {};
  info.lpszText = text;
  SendMessageW(tooltip, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&info));
  return text;
}

class SummaryLineTest : public ui_testing::UiSheetTest {
 protected:
  // The line and tooltip the paper page shows for the printer's settings
  // with values written over them.
  std::pair<std::u16string, std::u16string> Shown(
      std::initializer_list<std::pair<WORD, LONGLONG>> values) {
    auto settings = PrinterSettings();
    for (const auto& [ddmid, value] : values) Set(settings.get(), ddmid, value);
    std::pair<std::u16string, std::u16string> shown;
    OnDocumentSheet(
        [&](HWND, HWND page) {
          HWND line = ctl::FindControl(page, UI_SUMMARY_CONTROL);
          shown.first = ctl::ReadControl(line).text;
          shown.second = TipText(page, line);
        },
        settings.get());
    return shown;
  }
};

TEST_F(SummaryLineTest, TheLineNamesPaperOutputAndScale) {
  struct Row {
    const char* name;
    std::initializer_list<std::pair<WORD, LONGLONG>> values;
    std::u16string line;
  } const rows[] = {
      {"same size as the paper", {{DDMID_PAPER_SIZE, DMPAPER_A4}, {DDMID_OUTPUT_SIZE, 267}},
       u"A4, 100%"},
      {"manual zoom wins over the fit",
       {{DDMID_PAPER_SIZE, DMPAPER_A4}, {DDMID_OUTPUT_SIZE, 1}, {DDMID_ZOOM_ON, 1},
        {DDMID_ZOOM_PERCENT, 150}},
       u"A4 to Letter, 150%"},
      {"fitted onto a smaller paper",
       {{DDMID_PAPER_SIZE, DMPAPER_A4}, {DDMID_OUTPUT_SIZE, 11}, {DDMID_ZOOM_ON, 0}},
       u"A4 to A5, 69%"},
      {"a paper name loses its parenthesised size",
       {{DDMID_PAPER_SIZE, DMPAPER_B5}, {DDMID_OUTPUT_SIZE, 267}}, u"B5, 100%"},
      {"two pages per sheet show the remark",
       {{DDMID_PAPER_SIZE, DMPAPER_A4}, {DDMID_OUTPUT_SIZE, 267}, {DDMID_PAGES_PER_SHEET, 2}},
       u"A4, laid out"},
      // A booklet is printed on both sides (the sheet's opening check
      // resets one that is not).
      {"a booklet shows the remark",
       {{DDMID_PAPER_SIZE, DMPAPER_A4}, {DDMID_OUTPUT_SIZE, 267}, {DDMID_DUPLEX, 2}, {DDMID_LAYOUT, 2}},
       u"A4, laid out"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto [line, tip] = Shown(r.values);
    EXPECT_EQ(line, r.line);
    EXPECT_EQ(tip, r.line);
  }
}

TEST_F(SummaryLineTest, TrimmingDropsTheParenthesisedPartAndTheBlankBeforeIt) {
  struct Row {
    std::u16string in, out;
  } const rows[] = {
      {u"A4", u"A4"},
      {u"B5 (JIS)", u"B5"},
      {u"Custom1 (210 x 297 mm)", u"Custom1"},
      {u"(only)", u""},
      {u"Two (a) (b)", u"Two (a)"},
  };
  for (const Row& r : rows) {
    std::u16string text = r.in;
    ui_TrimLabel(text.data());
    EXPECT_EQ(std::u16string(text.c_str()), r.out) << std::string(r.in.begin(), r.in.end());
  }
}

}  // namespace
