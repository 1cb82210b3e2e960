// The installed options page of the device sheet, driven as a user drives
// it: its list shows each option with its value, and the combo box beside
// it and a double click on a line change the value of the line chosen.
#include "ui_fixture.h"

#include "ddmid.h"

#include <platform/control/printui.h>
#include <platform/control/ui.h>

namespace {

using ui_testing::UiSheetTest;

constexpr int kOptionList = 1046;
constexpr int kValueCombo = 3742;
constexpr const char16_t* kSheetsPerSet = u"Booklet Sheets per Set";

class OptionsPageTest : public UiSheetTest {
 protected:
  // Plays the user on the device sheet's options page, then presses the
  // sheet's button.
  void OnOptionsPage(const std::function<void(HWND page)>& play, int button = IDOK) {
    ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
      EXPECT_TRUE(ctl::SelectSheetPage(sheet, 1));
      play(ctl::CurrentSheetPage(sheet));
      ctl::PressSheetButton(sheet, button);
    });
    ctl::ShowPrinterSheet(kPrinter, ctl::PrinterSheet::kDevice);
  }
  // The line of the list whose setting is named so; -1 when none.
  static int LineOf(HWND page, const std::u16string& name) {
    const ctl::ControlView list = ctl::ReadControl(GetDlgItem(page, kOptionList));
    for (size_t i = 0; i < list.items.size(); ++i)
      if (list.items[i].substr(0, list.items[i].find(u'\t')) == name) return static_cast<int>(i);
    return -1;
  }
  static std::u16string ValueOf(HWND page, const std::u16string& name) {
    const int line = LineOf(page, name);
    if (line < 0) return u"<no line>";
    const std::u16string text =
        ctl::ReadControl(GetDlgItem(page, kOptionList)).items[static_cast<size_t>(line)];
    return text.substr(text.find(u'\t') + 1);
  }
  LONGLONG Stored(WORD setting) {
    PrinterData data{};
    EXPECT_TRUE(pds_LoadPrinterData(printer_, &data, db_));
    LONGLONG value = -1;
    EXPECT_TRUE(ui_ReadSetting(setting, nullptr, &data, &value));
    return value;
  }
};

// A number of a range (the booklet's sheets per set: 1 to 15, 5 at
// first) shows in its line; the combo box offers the whole range with the
// value chosen, a double click steps it on and wraps from the largest to
// the least, and OK stores it.
TEST_F(OptionsPageTest, ANumberOfARangeIsShownChosenAndStepped) {
  std::u16string first, chosen, stepped, wrapped;
  ctl::ControlView combo;
  OnOptionsPage([&](HWND page) {
    const int line = LineOf(page, kSheetsPerSet);
    ASSERT_GE(line, 0);
    first = ValueOf(page, kSheetsPerSet);
    ASSERT_TRUE(ctl::SelectItem(GetDlgItem(page, kOptionList), line));
    combo = ctl::ReadControl(GetDlgItem(page, kValueCombo));
    EXPECT_TRUE(ctl::SelectItemText(GetDlgItem(page, kValueCombo), u"14"));
    chosen = ValueOf(page, kSheetsPerSet);
    EXPECT_TRUE(ctl::DoubleClickItem(GetDlgItem(page, kOptionList), line));
    stepped = ValueOf(page, kSheetsPerSet);
    EXPECT_TRUE(ctl::DoubleClickItem(GetDlgItem(page, kOptionList), line));
    wrapped = ValueOf(page, kSheetsPerSet);
    EXPECT_EQ(ctl::ReadControl(GetDlgItem(page, kValueCombo)).text, u"1")
        << "the combo box follows";
    EXPECT_TRUE(ctl::DoubleClickItem(GetDlgItem(page, kOptionList), line));
  });
  EXPECT_EQ(first, u"5");
  ASSERT_EQ(combo.items.size(), 15u);
  EXPECT_EQ(combo.items.front(), u"1");
  EXPECT_EQ(combo.items.back(), u"15");
  EXPECT_EQ(combo.text, u"5");
  EXPECT_TRUE(combo.enabled);
  EXPECT_EQ(chosen, u"14");
  EXPECT_EQ(stepped, u"15");
  EXPECT_EQ(wrapped, u"1");
  EXPECT_EQ(Stored(DDMID_BOOKLET_SHEETS_PER_SET), 2);
}

// What is stored is what the booklet's sets are made of: the layout
// details of the document sheet count the pages of a set by it once the
// booklet is split into sets of the printer's sheets per set.
TEST_F(OptionsPageTest, TheStoredNumberMakesTheBookletsSets) {
  OnOptionsPage([&](HWND page) {
    ASSERT_TRUE(ctl::SelectItem(GetDlgItem(page, kOptionList), LineOf(page, kSheetsPerSet)));
    EXPECT_TRUE(ctl::SelectItemText(GetDlgItem(page, kValueCombo), u"3"));
  });
  std::u16string sets;
  ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
    ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
      EXPECT_TRUE(ctl::Click(ctl::FindControl(dialog, 1515)));
      EXPECT_TRUE(ctl::Click(ctl::FindControlByText(dialog, u"Sheets per Set")));
      sets = ctl::ReadControl(GetDlgItem(dialog, 1777)).text;
      ctl::Click(ctl::FindControl(dialog, 2));
    });
    EXPECT_TRUE(ctl::Click(ctl::FindControl(ctl::CurrentSheetPage(sheet), 1352)));
    ctl::PressSheetButton(sheet, IDCANCEL);
  });
  ctl::ShowPrinterSheet(kPrinter, ctl::PrinterSheet::kDocument);
  EXPECT_EQ(sets, u"Sheets in a set: up to 3 (12 pages), made even");
}

}  // namespace
