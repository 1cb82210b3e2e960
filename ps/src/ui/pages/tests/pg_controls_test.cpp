// The number edit and the text field typed into as a user types, and the
// dialog helpers, on a modal dialog of the test's own over a psfuncs
// template.
#include "pg_fixture.h"
#include "pg_pages.h"
#include "pg_util.h"
#include "ps_core.h"

#include <platform/control/msgbox.h>
#include <platform/control/ui.h>

#include <functional>

namespace pgtest {
namespace {

constexpr int kWidthEdit = 11504;
constexpr int kCodeEdit = 11508;

// The margin shift template with a width (0 to 50 mm, stored in
// micrometres) and a code of two to four digits.
class EditsDialog : public pg::ModalDialog {
 public:
  using ModalDialog::ModalDialog;
  bool BuildControls(pg::DialogMessage*) override {
    static const pg::ControlDef kWidth{"$SaddleMarginWidth", kWidthEdit, 11503, 0};
    static const pg::ControlDef kCode{"$Code", kCodeEdit, 11507, 0};
    AddControl(new pg::SpinEditControl(kWidth, window_, 0, {11505, 0, 50, 1000}));
    AddControl(new pg::TextFieldControl(kCode, window_, 0, rows_, true));
    return true;
  }
  InputLimitRow rows_[2] = {{static_cast<WORD>(kCodeEdit), 0, kCharDigit, {}, 2, 4, {}}, {}};
};

class ControlsTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    model_.features["$SaddleMarginWidth"].name = u"Width";
    model_.features["$SaddleMarginWidth"].selection = 10000;
    model_.features["$Code"].name = u"Code";
    model_.features["$Code"].text = u"12";
  }
  INT_PTR Run(const std::function<void(HWND)>& script) {
    EditsDialog dialog(&context_, 0);
    ctl::QueueDialogScript([&](HWND window, DLGPROC) { script(window); });
    return DialogBoxParamW(resources_, MAKEINTRESOURCEW(11500), nullptr, pg::ModalProc,
                           reinterpret_cast<LPARAM>(&dialog));
  }
};

TEST_F(ControlsTest, NumberEditKeepsItsRangeWhileTyping) {
  struct Row {
    const char16_t* typed;
    const char16_t* shown;
    LONG stored;
  };
  const Row rows[] = {
      {u"75", u"7", 7000},    // 75 is above 50: the last digit is dropped
      {u"50", u"50", 50000},  // the maximum is stored in micrometres
      {u"007", u"7", 7000},   // leading zeros go at the refresh after storing
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.typed, row.typed + std::char_traits<char16_t>::length(row.typed)));
    model_.features["$SaddleMarginWidth"].selection = 10000;
    std::u16string shown;
    Run([&](HWND dialog) {
      HWND edit = GetDlgItem(dialog, kWidthEdit);
      EXPECT_EQ(ItemText(dialog, kWidthEdit), u"10");
      SetWindowTextW(edit, u"");
      ctl::TypeText(edit, row.typed);
      ctl::PumpMessages();
      shown = ItemText(dialog, kWidthEdit);
      ctl::Click(GetDlgItem(dialog, pg::kIdCancel));
    });
    EXPECT_EQ(shown, row.shown);
    // Cancel gives back the value the dialog opened with.
    EXPECT_EQ(model_.features["$SaddleMarginWidth"].selection, 10000);
  }
}

TEST_F(ControlsTest, LeavingTheNumberEditShowsTheStoredValueAndOkKeepsIt) {
  Run([&](HWND dialog) {
    HWND edit = GetDlgItem(dialog, kWidthEdit);
    ctl::Focus(edit);
    SetWindowTextW(edit, u"");
    ctl::Focus(GetDlgItem(dialog, kCodeEdit));
    EXPECT_EQ(ItemText(dialog, kWidthEdit), u"10") << "an empty edit stores nothing";
    ctl::TypeText(edit, u"25");
    ctl::Click(GetDlgItem(dialog, pg::kIdOk));
  });
  EXPECT_EQ(model_.features["$SaddleMarginWidth"].selection, 25000);
}

TEST_F(ControlsTest, TextFieldRefusesWhatBreaksItsRulesWhileTypingAndAtOk) {
  std::vector<ctl::MessageBoxCall> boxes;
  const INT_PTR result = Run([&](HWND dialog) {
    HWND code = GetDlgItem(dialog, kCodeEdit);
    ctl::TypeText(code, u"a");  // not a digit: undone
    EXPECT_EQ(ItemText(dialog, kCodeEdit), u"12");
    ctl::TypeText(code, u"12345");  // the fifth digit is over the maximum
    EXPECT_EQ(ItemText(dialog, kCodeEdit), u"1234");
    EXPECT_EQ(model_.features["$Code"].text, u"1234");
    // Too short is taken while typing, and refused at OK.
    ctl::Focus(code);
    ctl::TypeText(code, u"7");
    EXPECT_EQ(model_.features["$Code"].text, u"7");
    ctl::Click(GetDlgItem(dialog, pg::kIdOk));
    boxes = ctl::MessageBoxCalls();
    EXPECT_EQ(ctl::ReadControl(dialog).visible, true) << "the dialog stays open";
    ctl::TypeText(code, u"78");  // typing into the field replaces its text
    ctl::Click(GetDlgItem(dialog, pg::kIdOk));
  });
  EXPECT_EQ(model_.features["$Code"].text, u"78");
  EXPECT_EQ(result, 2);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"Varoitus");
  EXPECT_NE(boxes[0].text.find(u"Code"), std::u16string::npos) << "the feature is named";
  EXPECT_NE(boxes[0].text.find(u"2 - 4"), std::u16string::npos) << "with its lengths";
}

// Placeholders are filled by what each argument is, whatever letter the
// text uses: a text placeholder given a number never reads memory.
TEST(FormatTextTest, PlaceholdersTakeTheArgumentsInOrder) {
  struct Row {
    const char16_t* format;
    std::u16string expected;
  };
  const Row rows[] = {
      {u"%s: %d - %d", u"Name: 1 - 32"},
      {u"%d %s %S", u"Name 1 32"},          // mismatched letters
      {u"100%% %5d|%-3s|", u"100% Name|1|"}, // flags and widths skipped
      {u"%s %d %d %d %s", u"Name 1 32  "},   // more placeholders than arguments
      {u"tail %", u"tail "},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(pg::FormatText(row.format, {u"Name", 1, 32}), row.expected);
  }
}

// psfuncs' own rows replace the caller's defaults of the same id, whole;
// rows of ids the caller lacks and caller rows psfuncs lacks stay as they are.
TEST_F(PageTest, LimitRowsOfTheModuleReplaceTheCallersRowsById) {
  ASSERT_TRUE(LoadFunctionModule());
  InputLimitRow rows[] = {{10206, 0, 0xC000F, {}, 1, 32, {}}, {10999, 0, 0x1, {}, 2, 3, {}}, {}};
  EXPECT_TRUE(pg::LoadInputLimits(9009, rows));
  EXPECT_EQ(rows[0].flags, 0xC0013u);
  EXPECT_EQ(rows[0].minLength, 1);
  EXPECT_EQ(rows[0].maxLength, 31);
  EXPECT_EQ(rows[1].maxLength, 3) << "psfuncs has no row for it";
  EXPECT_EQ(pg::FindInputLimitRow(rows, 11104), nullptr) << "psfuncs' other rows are not added";
  EXPECT_FALSE(pg::LoadInputLimits(1, rows)) << "an unknown printer type";
  EXPECT_EQ(rows[0].maxLength, 31);
  EXPECT_EQ(pg::FindInputLimitRow(nullptr, 10206), nullptr);
  UnloadFunctionModule();
}

// Items of plain dialog procedures: a text change is taken once, a text
// over its maximum is undone, and a check box change is reported once.
TEST_F(PageTest, ItemHelpersTrackChangesOnce) {
  const InputLimitRow rows[] = {{10502, 0, kCharDigit | kCharAscii, {}, 1, 5, {}}, {}};
  struct Seen {
    std::vector<bool> changes;
  } seen;
  WCHAR last[1025] = {};
  ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
    HWND edit = GetDlgItem(dialog, 10502);
    ctl::TypeText(edit, u"abcdef");
    EXPECT_EQ(ItemText(dialog, 10502), u"abcde") << "the sixth character is undone";
    EXPECT_EQ(std::u16string(last), u"abcde");
    ctl::Click(GetDlgItem(dialog, pg::kIdCancel));
  });
  struct Context {
    const InputLimitRow* rows;
    WCHAR* last;
    std::vector<bool>* changes;
  } context{rows, last, &seen.changes};
  DialogBoxParamW(
      resources_, MAKEINTRESOURCEW(10500), nullptr,
      [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
        if (message == WM_INITDIALOG) {
          SetWindowLongPtrW(dialog, DWLP_USER, lParam);
          return TRUE;
        }
        auto* c = reinterpret_cast<Context*>(GetWindowLongPtrW(dialog, DWLP_USER));
        if (message == WM_COMMAND && LOWORD(wParam) == 10502 && HIWORD(wParam) == EN_CHANGE && c != nullptr) {
          c->changes->push_back(pg::OnItemTextChange(dialog, wParam, c->rows, true, c->last));
        }
        if (message == WM_COMMAND && (LOWORD(wParam) == pg::kIdCancel || LOWORD(wParam) == IDCANCEL)) {
          EndDialog(dialog, 0);
        }
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&context));
  // Five characters taken; the sixth refused, and its undo is no change.
  EXPECT_EQ(seen.changes, (std::vector<bool>{true, true, true, true, true, false, false}));

  // A check box change is reported once.
  HWND frame = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND box = CreateWindowExW(0, u"BUTTON", u"x", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 50, 10, frame,
                             reinterpret_cast<HMENU>(7), nullptr, nullptr);
  BOOL stored = FALSE;
  EXPECT_FALSE(pg::TrackCheckBox(frame, 7, &stored));
  SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_TRUE(pg::TrackCheckBox(frame, 7, &stored));
  EXPECT_TRUE(stored);
  EXPECT_FALSE(pg::TrackCheckBox(frame, 7, &stored));
  DestroyWindow(frame);
}

}  // namespace
}  // namespace pgtest
