// The font substitution dialog through the window system's script: the
// table's pairs shown per TrueType font, a line changed by the printer-font
// choice or a double click, written at OK and left alone by Cancel.
#include "ui_pages_fixture.h"

#include "stores/pds.h"
#include "pages/pg_fontsub.h"

#include <algorithm>

namespace {

using ui_testing::PagesTest;

constexpr INT kSubList = 1223;
constexpr INT kCombo = 1268;
constexpr INT kSubOk = 1307;
constexpr INT kSubCancel = 1308;
constexpr INT kSubDefaults = 1309;

class FontSubTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    OpenSession(UI_SHEET_DEVICE);
  }
  static int LineOf(HWND dialog, const std::u16string& face) {
    const auto items = ctl::ReadControl(GetDlgItem(dialog, kSubList)).items;
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].substr(0, items[i].find(u'\t')) == face) return static_cast<int>(i);
    return -1;
  }
  // A double click on the selected line (a click in the list's middle would
  // pick whatever line lies there).
  static void DoubleClickSelected(HWND dialog) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kSubList, LBN_DBLCLK),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, kSubList)));
  }
  std::u16string StoredValue(const std::u16string& face) {
    LPWSTR table = pds_ReadFontSubTable(printer_);
    if (table == nullptr) return u"<no table>";
    LPCWSTR value = utl_FindPairValue(table, face.c_str());
    std::u16string out = value != nullptr ? value : u"<none>";
    GlobalFree(table);
    return out;
  }
};

// The faces are the machine's TrueType fonts: the tests take the first two
// lines, whatever they are, and give the first a pair in the table.
TEST_F(FontSubTest, ALineChangedByItsPrinterFontIsWrittenAtOk) {
  std::u16string first, second;
  RunGroupDialog(513, dlg_FontSubstitutionProc, [&](HWND dialog) {
    const auto items = ctl::ReadControl(GetDlgItem(dialog, kSubList)).items;
    ASSERT_GE(items.size(), 2u);
    first = items[0].substr(0, items[0].find(u'\t'));
    second = items[1].substr(0, items[1].find(u'\t'));
    EXPECT_TRUE(ctl::Click(GetDlgItem(dialog, kSubCancel)));
  });
  ASSERT_FALSE(first.empty());
  // The first face replaced by the model's last printer font; a pair
  // naming a font the model lacks shows as none and stays until changed.
  std::u16string table = first + u'\0' + u"Times Bold Italic" + u'\0' + u"Gone Face" + u'\0' +
                         u"No Such Font" + u'\0' + u'\0';
  ASSERT_TRUE(pds_WriteFontSubTable(printer_, table.c_str()));

  RunGroupDialog(513, dlg_FontSubstitutionProc, [&](HWND dialog) {
    const auto items = ctl::ReadControl(GetDlgItem(dialog, kSubList)).items;
    EXPECT_EQ(items[0], first + u"\tTimes Bold Italic");
    EXPECT_EQ(items[1], second + u"\tDownload as TrueType");
    EXPECT_EQ(ctl::ReadControl(GetDlgItem(dialog, kCombo)).selection, 12);
    // The second face gets the first printer font from the combo box.
    EXPECT_TRUE(ctl::SelectItem(GetDlgItem(dialog, kSubList), 1));
    EXPECT_TRUE(ctl::SelectItemText(GetDlgItem(dialog, kCombo), u"Helvetica"));
    // A double click on the first face's line steps past the last printer
    // font back to none, which removes its pair.
    EXPECT_TRUE(ctl::SelectItem(GetDlgItem(dialog, kSubList), 0));
    DoubleClickSelected(dialog);
    const auto changed = ctl::ReadControl(GetDlgItem(dialog, kSubList)).items;
    EXPECT_EQ(changed[0], first + u"\tDownload as TrueType");
    EXPECT_EQ(changed[1], second + u"\tHelvetica");
    EXPECT_TRUE(ctl::Click(GetDlgItem(dialog, kSubOk)));
  });
  EXPECT_EQ(StoredValue(first), u"<none>");
  EXPECT_EQ(StoredValue(second), u"Helvetica");
  EXPECT_EQ(StoredValue(u"Gone Face"), u"No Such Font") << "an unshown pair stays";
}

TEST_F(FontSubTest, CancelAndAMissingPermissionChangeNothing) {
  ASSERT_TRUE(pds_WriteFontSubTable(printer_, u"Gone Face\0No Such Font\0\0"));
  RunGroupDialog(513, dlg_FontSubstitutionProc, [&](HWND dialog) {
    EXPECT_TRUE(ctl::Click(GetDlgItem(dialog, kSubDefaults)));
    DoubleClickSelected(dialog);
    EXPECT_TRUE(ctl::Click(GetDlgItem(dialog, kSubCancel)));
  });
  EXPECT_EQ(StoredValue(u"Gone Face"), u"No Such Font");

  session_->permission = 0;
  RunGroupDialog(513, dlg_FontSubstitutionProc, [&](HWND dialog) {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kCombo)));
    const auto before = ctl::ReadControl(GetDlgItem(dialog, kSubList)).items;
    // The list can still be browsed.
    EXPECT_TRUE(ctl::SelectItem(GetDlgItem(dialog, kSubList), 1));
    DoubleClickSelected(dialog);
    EXPECT_EQ(ctl::ReadControl(GetDlgItem(dialog, kSubList)).items, before);
    EXPECT_TRUE(ctl::Click(GetDlgItem(dialog, kSubCancel)));
  });
}

}  // namespace
