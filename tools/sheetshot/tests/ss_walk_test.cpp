// What the walk finds in one window: the rule that a label names a control.
#include "ss_walk.h"

#include <platform/control.h>

#include "platform_test.h"

#include <gtest/gtest.h>

namespace {

using WalkTest = vorn::testing::PlatformTest;

// One child control to create in the dialog: its window class, its text, and its rectangle in
// pixels relative to the dialog's client area.
struct Placed {
  const char16_t* klass;
  const char16_t* text;
  int x, y, width, height;
};

// One layout and whether the walk must report its label. When a tree is used it has to be the last
// entry of the controls, because the test fills the window it created last.
struct LabelCase {
  const char* what;
  std::vector<Placed> controls;  // the first is the label
  const char16_t* chosen;        // the tree's chosen item, null: no tree
  bool found;
};

// A dialog of the window-system tests without its text, made larger, with
// the case's controls on its right half (clear of its OK button).
TEST_F(WalkTest, ALabelWithNoControlBesideOrBelowItIsFound) {
  const std::u16string path = ctl::InstallModule("dlgtest", u"C:\\Windows\\System32");
  ASSERT_FALSE(path.empty());
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  // The tree's top at 150 lies far below the label's bottom edge at 26 (10 + 16), so position does
  // not tie the two together: only the chosen item's text decides the last two cases.
  const Placed tree{u"SysTreeView32", u"", 200, 150, 150, 80};
  // The distances matter: the list that counts as just below starts 8 pixels under the label (34
  // against 26), the edit that counts as too far starts 74 under it (100 against 26).
  const LabelCase cases[] = {
      {"an edit beside it",
       {{u"Static", u"Copies:", 200, 10, 60, 16}, {u"Edit", u"1", 280, 8, 60, 20}},
       nullptr,
       false},
      {"a list just below it",
       {{u"Static", u"Copies:", 200, 10, 60, 16}, {u"ComboBox", u"", 200, 34, 120, 80}},
       nullptr,
       false},
      {"nothing near it",
       {{u"Static", u"Copies:", 200, 10, 60, 16}, {u"Edit", u"1", 200, 100, 60, 20}},
       nullptr,
       true},
      {"only text beside it",
       {{u"Static", u"Copies:", 200, 10, 60, 16}, {u"Static", u"one", 280, 10, 60, 16}},
       nullptr,
       true},
      {"a control left of it",
       {{u"Static", u"Copies:", 280, 10, 60, 16}, {u"Edit", u"1", 200, 8, 60, 20}},
       nullptr,
       true},
      {"a text that is no label", {{u"Static", u"Copies", 200, 10, 60, 16}}, nullptr, false},
      {"the tree's chosen heading",
       {{u"Static", u"Paper:", 200, 10, 60, 16}, tree},
       u"Paper",
       false},
      {"another item of the tree chosen",
       {{u"Static", u"Paper:", 200, 10, 60, 16}, tree},
       u"Graphics",
       true},
  };
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new dialog for each case, so that no control or tree item of an earlier one can affect the
    // findings.
    HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(400), nullptr, nullptr, 0);
    ASSERT_NE(dialog, nullptr);
    SetWindowPos(dialog, nullptr, 0, 0, 420, 300, SWP_NOZORDER | SWP_NOMOVE);
    DestroyWindow(GetDlgItem(dialog, 401));
    ShowWindow(dialog, SW_SHOW);
    // Ids are handed out in list order, so the label is 900 in each case; the check of the
    // finding's id relies on this.
    int id = 900;
    std::vector<HWND> made;
    for (const Placed& p : c.controls) {
      made.push_back(CreateWindowExW(
          0, p.klass, p.text, WS_CHILD | WS_VISIBLE, p.x, p.y, p.width, p.height, dialog,
          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)), nullptr, nullptr));
      ASSERT_NE(made.back(), nullptr);
    }
    if (c.chosen != nullptr) {
      HWND view = made.back();
      for (const char16_t* text : {u"Paper", u"Graphics"}) {
        TVINSERTSTRUCTW in{};
        in.hParent = TVI_ROOT;
        in.hInsertAfter = TVI_LAST;
        in.item.mask = TVIF_TEXT;
        in.item.pszText = const_cast<LPWSTR>(text);
        const auto item = reinterpret_cast<HTREEITEM>(
            SendMessageW(view, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
        // Both items are inserted in either tree case, so the cases differ in the selection alone.
        if (std::u16string(text) == c.chosen)
          SendMessageW(view, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
      }
    }
    // With default options no picture or listing is written and the checks that need a callback
    // stay off.
    sheetshot::Walker walker({});
    walker.WalkDialog(dialog, "dialog", 0);
    std::vector<std::string> found;
    for (const sheetshot::Finding& f : walker.findings())
      found.push_back(std::to_string(f.id) + " " + f.what);
    if (c.found) {
      // Exactly one finding, so a layout that sets off another check as well fails here.
      ASSERT_EQ(found.size(), 1u) << testing::PrintToString(found);
      EXPECT_EQ(walker.findings()[0].id, 900);
      EXPECT_NE(found[0].find("names no control"), std::string::npos) << found[0];
    } else {
      EXPECT_TRUE(found.empty()) << testing::PrintToString(found);
    }
    DestroyWindow(dialog);
  }
  FreeLibrary(module);
}

}  // namespace
