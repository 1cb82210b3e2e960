// The controls' messages and notifications, as tables. Each row says which
// reference page of the control its expectation comes from. A row either
// sends a message and checks the answer, or plays the user and checks what
// the parent was told.
#include "ui_fixture.h"

#include <functional>

namespace {

using vorn::testing::Seen;

// ParentProc is a plain callback with no object behind it, so it reaches the running test's log
// through this pointer. It writes through the pointer without a check, so SetUp must set it before
// the parent window exists.
std::vector<Seen>* g_parent_log = nullptr;
// What the parent answers to WM_NOTIFY, apart from TTN_GETDISPINFOW. A test sets it to 1 to refuse
// a step or a selection change and must put it back to 0, or later notifications are refused as
// well.
LRESULT g_notify_answer = 0;

// The parent: notes what its controls tell it.
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Messages named here are logged before they are answered, so a notification the parent refuses
  // still shows in the log. Anything else goes to DefWindowProcW unlogged.
  if (message == WM_COMMAND || message == WM_NOTIFY || message == WM_HSCROLL || message == WM_VSCROLL ||
      message == WM_DRAWITEM || message == WM_MEASUREITEM || message == WM_VKEYTOITEM) {
    // A notification's record lives only for the call: keep its code (in
    // wparam) and its sender (in lparam).
    if (message == WM_NOTIFY) {
      // Notification codes are unsigned and the common ones are negative numbers in disguise:
      // NM_CLICK is 0xFFFFFFFE. RunActs casts the logged value to int, giving -2, which is why the
      // expected codes in the tables are cast to int too.
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      g_parent_log->push_back({message, header->code, reinterpret_cast<LPARAM>(header->hwndFrom)});
    } else {
      // For WM_COMMAND and the scroll messages lparam is the control's handle, which RunActs uses
      // to tell senders apart. For WM_DRAWITEM and WM_MEASUREITEM it is a pointer to a record of
      // the call.
      g_parent_log->push_back({message, wparam, lparam});
    }
    if (message == WM_NOTIFY) {
      const auto code = reinterpret_cast<const NMHDR*>(lparam)->code;
      if (code == TTN_GETDISPINFOW) {
        // The tooltip reads the text after this call has returned, so it must point at storage
        // that lasts; a string literal does. The cast is needed only because the field is not
        // const.
        reinterpret_cast<NMTTDISPINFOW*>(lparam)->lpszText = const_cast<LPWSTR>(u"Asked for");
        return 0;
      }
      return g_notify_answer;
    }
    // -1 tells the list box to do its default action for the key; 0 or more would name an item to
    // act on instead.
    if (message == WM_VKEYTOITEM) return -1;
    // ListBoxes reads this 20 back with LB_GETITEMHEIGHT, so the two numbers must change together.
    if (message == WM_MEASUREITEM) reinterpret_cast<MEASUREITEMSTRUCT*>(lparam)->itemHeight = 20;
    return 0;
  }
  // Creation messages pass through here as well; without the default answer to WM_NCCREATE the
  // parent window would not be created.
  return DefWindowProcW(window, message, wparam, lparam);
}

// A message sent by a program and what the control answers.
struct MessageRow {
  // Only a label: RunMessages puts it in the trace of a failure and compares nothing with it.
  const char* page;  // the reference page the answer comes from
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  LRESULT answer;
};

// An act of the user and the notifications the parent gets: for
// WM_COMMAND the notification codes, for WM_NOTIFY the codes, for scroll
// messages the scroll codes.
struct ActRow {
  const char* page;
  // Returns whether the act could be done; false fails the row even when the notifications match.
  std::function<bool(HWND)> act;
  // The exact codes in the order they arrive. An empty list means that the control must tell the
  // parent nothing.
  std::vector<int> told;
};

// Gives a test one visible parent whose procedure logs into log_, and the two table runners. Tests
// make their controls as children of parent_, so that their notifications end up in the log.
class ControlTest : public vorn::testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    // Set before CreateWindowExW below, because from then on the parent's procedure may be called.
    g_parent_log = &log_;
    g_notify_answer = 0;
    WNDCLASSEXW wc{};
    // RegisterClassExW refuses a record whose cbSize is not set.
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = u"Parent";
    RegisterClassExW(&wc);
    // The parent is visible because a child window counts as visible only when its parent is, and
    // the acts play a user who can see the controls.
    parent_ = CreateWindowExW(0, u"Parent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                              nullptr, nullptr);
  }
  void TearDown() override {
    // log_ dies with the fixture object, so the global must not keep pointing at it after the
    // test.
    g_parent_log = nullptr;
    PlatformTest::TearDown();
  }
  // Adds style to a visible child of the parent. Controls made here share one position and one id,
  // so tests tell them apart by handle. The order of the calls matters: radio groups and
  // UDS_AUTOBUDDY go by the order of the sibling windows.
  HWND Make(const char16_t* klass, DWORD style, const char16_t* text = u"", int width = 120, int height = 60) {
    // For a child window the menu argument carries the control id; the id is widened to pointer
    // size first so that the cast to a handle is well formed.
    return CreateWindowExW(0, klass, text, WS_CHILD | WS_VISIBLE | style, 10, 10, width, height, parent_,
                           reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(kId)), nullptr, nullptr);
  }
  // Sends the rows in order to one control, and the state a row leaves is the start of the next,
  // so rows cannot be reordered freely. A wrong answer does not stop the run, so one failure may
  // bring others after it.
  void RunMessages(HWND control, const std::vector<MessageRow>& rows) {
    for (const auto& row : rows) {
      SCOPED_TRACE(row.page);
      EXPECT_EQ(SendMessageW(control, row.message, row.wparam, row.lparam), row.answer);
    }
  }
  // Plays the rows in order on one control, keeping its state between rows but not the log. The
  // codes the control sent are picked out of the log and must equal the row's list, with none
  // missing, extra or out of order.
  void RunActs(HWND control, const std::vector<ActRow>& rows) {
    for (const auto& row : rows) {
      SCOPED_TRACE(row.page);
      // Drops what creation, earlier messages and earlier rows have logged, so a row answers only
      // for its own act.
      log_.clear();
      EXPECT_TRUE(row.act(control));
      // What the control itself told (other controls may notify too).
      std::vector<int> told;
      for (const auto& s : log_) {
        // An act may make a second control speak: a step of the up-down changes the text of its
        // buddy edit, whose own WM_COMMAND notifications do not belong to the row.
        if (reinterpret_cast<HWND>(s.lparam) != control) continue;
        // WM_COMMAND packs the notification code in the high word and the control id in the low
        // word.
        if (s.message == WM_COMMAND) told.push_back(HIWORD(s.wparam));
        if (s.message == WM_NOTIFY) told.push_back(static_cast<int>(s.wparam));
        // The low word is the scroll code. The high word, which holds the position for the thumb
        // codes, is dropped, so tests check positions by asking the control.
        if (s.message == WM_HSCROLL || s.message == WM_VSCROLL) told.push_back(LOWORD(s.wparam));
      }
      EXPECT_EQ(told, row.told);
    }
  }
  // Passes the bare pointer on, so the text must live until the row is sent; the string literals
  // in the tables do.
  static LPARAM Text(const char16_t* text) { return reinterpret_cast<LPARAM>(text); }

  static constexpr int kId = 77;
  // Googletest builds a new fixture object for each test, so the log starts empty.
  std::vector<Seen> log_;
  HWND parent_ = nullptr;
};

TEST_F(ControlTest, Buttons) {
  HWND check = Make(u"Button", BS_AUTOCHECKBOX, u"Check");
  // Leaves the box checked, which the click below depends on.
  RunMessages(check, {
                         {"BM_GETCHECK: a new check box is unchecked", BM_GETCHECK, 0, 0, BST_UNCHECKED},
                         {"BM_SETCHECK: always answers 0", BM_SETCHECK, BST_CHECKED, 0, 0},
                         {"BM_GETCHECK: the state set", BM_GETCHECK, 0, 0, BST_CHECKED},
                         {"BM_SETCHECK: BST_INDETERMINATE on a two-state box checks it", BM_SETCHECK,
                          BST_INDETERMINATE, 0, 0},
                         {"BM_GETCHECK", BM_GETCHECK, 0, 0, BST_CHECKED},
                     });
  RunActs(check, {
                     {"BN_CLICKED: an automatic check box toggles, then notifies", ctl::Click, {BN_CLICKED}},
                 });
  // The box was checked before the one click, so toggling leaves it unchecked.
  EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EnableWindow(check, FALSE);
  EXPECT_FALSE(ctl::Click(check));  // a disabled button cannot be reached

  HWND push = Make(u"Button", BS_PUSHBUTTON, u"Push");
  RunMessages(push, {{"BM_GETCHECK: push buttons answer BST_UNCHECKED", BM_GETCHECK, 0, 0, BST_UNCHECKED},
                     {"BM_SETCHECK: push buttons take no check", BM_SETCHECK, BST_CHECKED, 0, 0},
                     {"BM_GETCHECK", BM_GETCHECK, 0, 0, BST_UNCHECKED}});
  // BM_CLICK has no result of interest and answers 0; the proof that the click happened is the
  // BN_CLICKED the parent gets.
  RunActs(push, {{"BM_CLICK: the button is clicked as by the user",
                  [](HWND b) { return SendMessageW(b, BM_CLICK, 0, 0) == 0; },
                  {BN_CLICKED}}});
  HWND notify = Make(u"Button", BS_PUSHBUTTON | BS_NOTIFY, u"Notify");
  // The click first moves the focus to the button, hence BN_SETFOCUS before BN_CLICKED. The second
  // row relies on that focus: moving it to the other button is what brings BN_KILLFOCUS.
  RunActs(notify, {{"BN_SETFOCUS: sent only with BS_NOTIFY", ctl::Click, {BN_SETFOCUS, BN_CLICKED}},
                   {"BN_KILLFOCUS: sent only with BS_NOTIFY", [&](HWND) { return ctl::Focus(push); }, {BN_KILLFOCUS}}});
}

TEST_F(ControlTest, RadioButtonsOfAGroup) {
  HWND first = Make(u"Button", BS_AUTORADIOBUTTON | WS_GROUP, u"One");
  HWND second = Make(u"Button", BS_AUTORADIOBUTTON, u"Two");
  HWND third = Make(u"Button", BS_AUTORADIOBUTTON, u"Three");
  // WS_GROUP begins a new group here, which ends the group of the first three buttons.
  HWND next_group = Make(u"Button", BS_AUTORADIOBUTTON | WS_GROUP, u"Other");
  // Checked beforehand so that the last check on it means something: a click in the first group
  // must not clear it.
  SendMessageW(next_group, BM_SETCHECK, BST_CHECKED, 0);
  ctl::Click(first);
  // Clicking the first button and then the third shows the clearing: the first was checked and
  // must lose its check.
  ctl::Click(third);
  // BS_AUTORADIOBUTTON: a click checks the button and clears the others of
  // its group (up to the next WS_GROUP).
  EXPECT_EQ(SendMessageW(first, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(second, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(third, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(next_group, BM_GETCHECK, 0, 0), BST_CHECKED);
  // CheckRadioButton checks one id of a range and clears the rest.
  SetWindowLongPtrW(first, GWLP_ID, 10);
  // Make gives its controls the same id, while CheckRadioButton works on a range of ids, so the
  // three get 10, 11 and 12. The button of the other group keeps 77 and stays outside the range.
  SetWindowLongPtrW(second, GWLP_ID, 11);
  SetWindowLongPtrW(third, GWLP_ID, 12);
  // The arguments are first id, last id and the id to check. Before the call 12 is checked;
  // afterwards 11 must be, and 12 must be cleared.
  EXPECT_TRUE(CheckRadioButton(parent_, 10, 12, 11));
  EXPECT_EQ(IsDlgButtonChecked(parent_, 11), UINT(BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(parent_, 12), UINT(BST_UNCHECKED));
}

TEST_F(ControlTest, Edits) {
  HWND edit = Make(u"Edit", ES_AUTOHSCROLL, u"start");
  // The limit of 4 does not stop WM_SETTEXT from storing the six characters of "longer". With that
  // text, selecting from 2 to -1 gives 2 to 6, packed into one answer.
  RunMessages(edit, {
                        {"WM_GETTEXTLENGTH: the text of the window name", WM_GETTEXTLENGTH, 0, 0, 5},
                        {"EM_GETLIMITTEXT: 32,767 before EM_SETLIMITTEXT", EM_GETLIMITTEXT, 0, 0, 32767},
                        {"EM_SETLIMITTEXT", EM_LIMITTEXT, 4, 0, 0},
                        {"EM_GETLIMITTEXT", EM_GETLIMITTEXT, 0, 0, 4},
                        {"EM_LIMITTEXT: text set by WM_SETTEXT is not limited", WM_SETTEXT, 0, Text(u"longer"),
                         TRUE},
                        {"WM_GETTEXTLENGTH", WM_GETTEXTLENGTH, 0, 0, 6},
                        {"EM_GETMODIFY: WM_SETTEXT clears the flag", EM_GETMODIFY, 0, 0, FALSE},
                        {"EM_SETSEL: -1 as end selects to the end", EM_SETSEL, 2, -1, 0},
                        {"EM_GETSEL: start in the low word, end in the high word", EM_GETSEL, 0, 0,
                         MAKELRESULT(2, 6)},
                        {"EM_LIMITTEXT 0: 0x7FFFFFFE for a single-line edit", EM_LIMITTEXT, 0, 0, 0},
                        {"EM_GETLIMITTEXT", EM_GETLIMITTEXT, 0, 0, 0x7FFFFFFE},
                        {"EM_SETPASSWORDCHAR", EM_SETPASSWORDCHAR, u'*', 0, 0},
                        {"EM_GETPASSWORDCHAR", EM_GETPASSWORDCHAR, 0, 0, u'*'},
                    });
  // The first row leaves "x" in the edit, and the second types two more characters after taking
  // the focus. The undo rows below build on this text.
  RunActs(edit, {
                    {"EN_CHANGE: a single-line edit notifies WM_SETTEXT (EN_UPDATE first)",
                     [](HWND e) { return SetWindowTextW(e, u"x") != FALSE; },
                     {EN_UPDATE, EN_CHANGE}},
                    {"EN_SETFOCUS, then EN_UPDATE and EN_CHANGE for each character typed",
                     [](HWND e) { return ctl::TypeText(e, u"ab"); },
                     {EN_SETFOCUS, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}},
                    {"EN_KILLFOCUS when the focus leaves", [&](HWND) { return ctl::Focus(parent_); }, {EN_KILLFOCUS}},
                });
  // The text is three characters long here, and one EM_UNDO takes back both typed ones, leaving
  // length 1. An undo can itself be undone, so EM_EMPTYUNDOBUFFER is needed before EM_CANUNDO can
  // answer FALSE.
  RunMessages(edit, {{"EM_GETMODIFY: typing sets the flag", EM_GETMODIFY, 0, 0, TRUE},
                     {"EM_CANUNDO: typing can be undone", EM_CANUNDO, 0, 0, TRUE},
                     {"EM_UNDO", EM_UNDO, 0, 0, TRUE},
                     {"WM_GETTEXTLENGTH: the text before the last change", WM_GETTEXTLENGTH, 0, 0, 1},
                     {"EM_EMPTYUNDOBUFFER", EM_EMPTYUNDOBUFFER, 0, 0, 0},
                     {"EM_CANUNDO", EM_CANUNDO, 0, 0, FALSE}});

  // One case is a fresh edit with a style and a limit, the keys typed into it, and the text and
  // codes that must result.
  struct Typing {
    const char* page;
    DWORD style;
    // 0 means that the control's own limit is left alone.
    int limit;
    std::u16string typed;
    std::u16string text;
    std::vector<int> told;  // after EN_SETFOCUS
  } cases[] = {
      {"ES_NUMBER: only digits are taken", ES_NUMBER, 0, u"1a2", u"12",
       {EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}},
      {"EN_MAXTEXT: text past the limit is refused", 0, 2, u"abc", u"ab",
       {EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_MAXTEXT}},
      {"ES_UPPERCASE: typed letters become capitals", ES_UPPERCASE, 0, u"aB", u"AB",
       {EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}},
      {"ES_READONLY: nothing typed is taken", ES_READONLY, 0, u"ab", u"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    HWND e = Make(u"Edit", c.style, u"");
    // A 0 must not be sent: EM_LIMITTEXT takes it as a request for the largest limit, not for no
    // change.
    if (c.limit != 0) SendMessageW(e, EM_LIMITTEXT, c.limit, 0);
    log_.clear();
    ctl::TypeText(e, c.typed);
    EXPECT_EQ(ctl::ReadControl(e).text, c.text);
    // The codes are gathered here rather than by RunActs because EN_SETFOCUS, which typing also
    // causes, has to be left out.
    std::vector<int> codes;
    for (const auto& s : log_)
      if (s.message == WM_COMMAND && reinterpret_cast<HWND>(s.lparam) == e && HIWORD(s.wparam) != EN_SETFOCUS)
        codes.push_back(HIWORD(s.wparam));
    // An accepted character brings EN_UPDATE and EN_CHANGE. With limit 2, "abc" gives two such
    // pairs and then EN_MAXTEXT alone for the "c"; in "1a2" the refused "a" adds nothing.
    EXPECT_EQ(codes, c.told);
  }
}

TEST_F(ControlTest, ListBoxes) {
  HWND list = Make(u"ListBox", LBS_SORT | LBS_NOTIFY);
  // After the four additions the order is Zeta, alpha, Beta, Gamma, because LB_INSERTSTRING puts
  // Zeta at 0 despite LBS_SORT. Searches begin after the given index, so -1 starts at the top and
  // 3 wraps round to Zeta. Deleting Zeta moves the selected Beta from 2 to 1.
  RunMessages(list, {
                        {"LB_ADDSTRING: the index of the string", LB_ADDSTRING, 0, Text(u"Beta"), 0},
                        {"LB_ADDSTRING: LBS_SORT sorts, ignoring case", LB_ADDSTRING, 0, Text(u"alpha"), 0},
                        {"LB_ADDSTRING", LB_ADDSTRING, 0, Text(u"Gamma"), 2},
                        {"LB_INSERTSTRING: never sorted", LB_INSERTSTRING, 0, Text(u"Zeta"), 0},
                        {"LB_GETCOUNT", LB_GETCOUNT, 0, 0, 4},
                        {"LB_GETCURSEL: LB_ERR without a selection", LB_GETCURSEL, 0, 0, LB_ERR},
                        {"LB_SETCURSEL: LB_ERR for an index out of range", LB_SETCURSEL, 9, 0, LB_ERR},
                        {"LB_FINDSTRING: a prefix, ignoring case", LB_FINDSTRING, static_cast<WPARAM>(-1), Text(u"g"), 3},
                        {"LB_FINDSTRING: the search wraps round after the start", LB_FINDSTRING, 3, Text(u"z"), 0},
                        {"LB_FINDSTRINGEXACT: the whole string", LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), Text(u"bet"), LB_ERR},
                        {"LB_SELECTSTRING: selects and answers the index", LB_SELECTSTRING, static_cast<WPARAM>(-1), Text(u"bet"), 2},
                        {"LB_GETCURSEL", LB_GETCURSEL, 0, 0, 2},
                        {"LB_GETTEXTLEN", LB_GETTEXTLEN, 2, 0, 4},
                        {"LB_SETITEMDATA", LB_SETITEMDATA, 2, 99, TRUE},
                        {"LB_GETITEMDATA", LB_GETITEMDATA, 2, 0, 99},
                        {"LB_DELETESTRING: answers the count left", LB_DELETESTRING, 0, 0, 3},
                        {"LB_GETCURSEL: the selection moves with its string", LB_GETCURSEL, 0, 0, 1},
                        {"LB_DELETESTRING: LB_ERR out of range", LB_DELETESTRING, 7, 0, LB_ERR},
                    });
  // Starts with alpha, Beta, Gamma and Beta selected. Picking 0 therefore changes the selection
  // once, and picking it again does not. The double click in the middle rows must leave another
  // string selected, or the pick of entry 0 after it would bring no LBN_SELCHANGE.
  RunActs(list, {
                    {"LBN_SELCHANGE: the user picks another string (LBS_NOTIFY)",
                     [](HWND l) { return ctl::SelectItem(l, 0); },
                     {LBN_SETFOCUS, LBN_SELCHANGE}},
                    {"LBN_SELCHANGE is not sent when the selection stays",
                     [](HWND l) { return ctl::SelectItem(l, 0); },
                     {}},
                    {"LBN_DBLCLK: the first click picks the string under the mouse",
                     ctl::DoubleClick,
                     {LBN_SELCHANGE, LBN_DBLCLK}},
                    {"LBN_DBLCLK on an entry named: that entry is picked first",
                     [](HWND l) {
                       // The selection is read only after the double click succeeded, and the act
                       // counts as done only if entry 0 is then the selected one.
                       return ctl::DoubleClickItem(l, 0) &&
                              SendMessageW(l, LB_GETCURSEL, 0, 0) == 0;
                     },
                     {LBN_SELCHANGE, LBN_DBLCLK}},
                    {"an entry that is not there: nothing is done",
                     [](HWND l) { return !ctl::DoubleClickItem(l, 9); },
                     {}},
                });
  HWND quiet = Make(u"ListBox", 0);
  SendMessageW(quiet, LB_ADDSTRING, 0, Text(u"one"));
  SendMessageW(quiet, LB_ADDSTRING, 0, Text(u"two"));
  RunActs(quiet, {{"LBN_SELCHANGE needs LBS_NOTIFY", [](HWND l) { return ctl::SelectItem(l, 1); }, {LBN_SETFOCUS}}});
  // The style governs only the notification; the pick itself must still have taken effect.
  EXPECT_EQ(SendMessageW(quiet, LB_GETCURSEL, 0, 0), 1);

  // Owner-drawn entries without strings: the parent measures them and the
  // item data stands in for the text.
  log_.clear();
  // The log is cleared just before because WM_MEASUREITEM comes while the list is being created.
  HWND drawn = Make(u"ListBox", LBS_OWNERDRAWFIXED);
  // Stops the test here if the count is wrong, since the next line reads the first entry. With
  // LBS_OWNERDRAWFIXED the height is asked once for the whole list, not per entry.
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0].message, UINT(WM_MEASUREITEM));
  EXPECT_EQ(SendMessageW(drawn, LB_GETITEMHEIGHT, 0, 0), 20);
  // Without LBS_HASSTRINGS an owner-drawn list keeps lparam as the item data and does not read it
  // as a string, so a number that is no address can be passed.
  SendMessageW(drawn, LB_ADDSTRING, 0, 0x1234);
  EXPECT_EQ(SendMessageW(drawn, LB_GETITEMDATA, 0, 0), 0x1234);
  log_.clear();
  ctl::DrawWindow(parent_);
  // Guards the calls of back() below, which are undefined on an empty log.
  ASSERT_FALSE(log_.empty());
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(log_.back().lparam);
  EXPECT_EQ(log_.back().message, UINT(WM_DRAWITEM));
  EXPECT_EQ(item, reinterpret_cast<const DRAWITEMSTRUCT*>(log_.back().lparam));
}

// LBS_USETABSTOPS: the text after a tab starts at the list's tab stop,
// whatever the length of the text before it; without the style the call
// is refused.
TEST_F(ControlTest, ListBoxTabStopsLineUpTheColumns) {
  HWND list = Make(u"ListBox", LBS_USETABSTOPS, u"", 300, 60);
  SendMessageW(list, LB_ADDSTRING, 0, Text(u"A\tX"));
  SendMessageW(list, LB_ADDSTRING, 0, Text(u"A much longer name\tX"));
  // A horizontal dialog unit is a quarter of the font's average character width. With an average
  // of 8 pixels, 120 units are 240 pixels, which falls in the last third of this 300 pixel wide
  // list, where columnStart looks.
  const INT stop = 120;  // dialog units
  EXPECT_EQ(SendMessageW(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop)), TRUE);
  const ctl::Picture picture = ctl::DrawWindow(list);
  ASSERT_GT(picture.width, 0);
  const int lineHeight = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
  // The left edge of the ink in the last third of a line: its column.
  auto columnStart = [&](int line) {
    // Goes column by column from the left, so the first dark pixel found is the left edge.
    // Starting at two thirds of the width skips the text before the tab. A pixel counts as ink
    // when its low byte is below half.
    for (int x = picture.width * 2 / 3; x < picture.width; ++x)
      for (int y = line * lineHeight; y < (line + 1) * lineHeight && y < picture.height; ++y)
        if ((picture.At(x, y) & 0xFF) < 0x80) return x;
    // No ink in that part of the line.
    return -1;
  };
  // Without this, two lines with no text after the tab would both answer -1 and pass as lined up.
  EXPECT_GT(columnStart(0), 0);
  EXPECT_EQ(columnStart(0), columnStart(1));
  HWND plain = Make(u"ListBox", 0);
  EXPECT_EQ(SendMessageW(plain, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop)), FALSE);
}

// WS_VSCROLL: a list with more lines than its window holds draws a scroll
// bar at its right edge, whose thumb moves down as the list scrolls; a list
// whose lines all fit draws none; LBS_DISABLENOSCROLL always draws it.
TEST_F(ControlTest, ListBoxesLongerThanTheirWindowDrawAScrollBar) {
  struct Case {
    const char* name;
    DWORD style;
    int lines;
    // The index of the line to scroll to the top before drawing.
    int top;
    bool bar;
  } const cases[] = {
      {"all lines fit", WS_VSCROLL, 2, 0, false},
      {"more lines than fit", WS_VSCROLL, 20, 0, true},
      {"scrolled down", WS_VSCROLL, 20, 15, true},
      {"no scroll style", 0, 20, 0, false},
      {"always a bar", WS_VSCROLL | LBS_DISABLENOSCROLL, 2, 0, true},
  };
  // The thumb's place in the unscrolled long list. The "more lines than fit" case must come before
  // "scrolled down", which compares its own thumb with this one.
  int firstThumb = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND list = Make(u"ListBox", c.style, u"", 120, 60);
    for (int i = 0; i < c.lines; ++i) SendMessageW(list, LB_ADDSTRING, 0, Text(u"line"));
    SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(c.top), 0);
    const ctl::Picture picture = ctl::DrawWindow(list);
    ASSERT_GT(picture.width, 20);
    // A sample of the empty background: halfway across, to the right of the short text, and just
    // above the bottom edge.
    const std::uint32_t window = picture.At(picture.width / 2, picture.height - 3);
    // The middle of the strip a scroll bar would fill. With a width of 120 and a bar of 17 this is
    // 119 - 8 = 111.
    const int x = picture.width - 1 - GetSystemMetrics(SM_CXVSCROLL) / 2;
    const COLORREF track = GetSysColor(COLOR_SCROLLBAR);
    // A COLORREF holds red in its low byte, while the picture's pixels hold blue there, so the
    // channels are put in the picture's order before comparing.
    const std::uint32_t trackPixel = (GetRValue(track) << 16) | (GetGValue(track) << 8) | GetBValue(track);
    // The arrow buttons are taken to be as high as the bar is wide, but at most half the height.
    // With a height of 60 and a bar of 17, rows 17 to 42 are searched for the thumb.
    const int arrow = std::min(GetSystemMetrics(SM_CXVSCROLL), picture.height / 2);
    int differing = 0, thumbRows = 0, thumbSum = 0;
    for (int y = 0; y < picture.height; ++y) {
      if (picture.At(x, y) != window) ++differing;
      // The thumb: what is not the track between the two arrows.
      if (y >= arrow && y < picture.height - arrow && picture.At(x, y) != trackPixel) ++thumbRows, thumbSum += y;
    }
    // The mean of the thumb's rows is its middle, or -1 if no row was found. Where no bar is drawn
    // the number means nothing and is not used.
    const int thumb = thumbRows > 0 ? thumbSum / thumbRows : -1;
    // A bar fills its strip from top to bottom, so more than half of the rows must differ from the
    // background; a few stray rows, such as a border, do not count as a bar.
    EXPECT_EQ(differing > picture.height / 2, c.bar);
    // The line count keeps out the LBS_DISABLENOSCROLL case, whose bar has nothing to scroll.
    if (c.bar && c.lines > 2 && c.top == 0) firstThumb = thumb;
    if (c.top > 0) {
      EXPECT_GT(thumb, firstThumb) << "the thumb moved down";
    }
    // The lists are made at the same place, so one must go before the next is drawn.
    DestroyWindow(list);
  }
}

TEST_F(ControlTest, ComboBoxes) {
  HWND combo = Make(u"ComboBox", CBS_DROPDOWNLIST, u"", 120, 100);
  // Without CBS_SORT the entries stay in the order added: A4, Letter, Legal. "Letter" gives the
  // length 6, and the prefix "L" finds Letter before Legal. The last selection, index 1, is where
  // the acts below start.
  RunMessages(combo, {
                         {"CB_ADDSTRING", CB_ADDSTRING, 0, Text(u"A4"), 0},
                         {"CB_ADDSTRING", CB_ADDSTRING, 0, Text(u"Letter"), 1},
                         {"CB_INSERTSTRING: -1 adds at the end", CB_INSERTSTRING, static_cast<WPARAM>(-1), Text(u"Legal"), 2},
                         {"CB_GETCURSEL: CB_ERR without a selection", CB_GETCURSEL, 0, 0, CB_ERR},
                         {"CB_SETCURSEL: answers the index", CB_SETCURSEL, 1, 0, 1},
                         {"WM_GETTEXTLENGTH: a drop-down list shows its selection", WM_GETTEXTLENGTH, 0, 0, 6},
                         {"CB_SETCURSEL -1: clears the selection and answers CB_ERR", CB_SETCURSEL,
                          static_cast<WPARAM>(-1), 0, CB_ERR},
                         {"CB_FINDSTRINGEXACT", CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), Text(u"legal"), 2},
                         {"CB_SELECTSTRING", CB_SELECTSTRING, static_cast<WPARAM>(-1), Text(u"L"), 1},
                         {"CB_GETLBTEXTLEN: CB_ERR out of range", CB_GETLBTEXTLEN, 5, 0, CB_ERR},
                         {"CB_GETDROPPEDSTATE", CB_GETDROPPEDSTATE, 0, 0, FALSE},
                         {"CB_SETMINVISIBLE", CB_SETMINVISIBLE, 5, 0, TRUE},
                         {"CB_GETMINVISIBLE", CB_GETMINVISIBLE, 0, 0, 5},
                     });
  // The drop-down list is a field: the template's height is that of the
  // open list.
  RECT rect;
  GetWindowRect(combo, &rect);
  // The combo was made 100 high, so a closed height under 40 shows that the given height went to
  // the list.
  EXPECT_LT(rect.bottom - rect.top, 40);
  // The first pick goes from entry 1 to 2 and changes the selection. The second picks 2 again, so
  // the list still opens and closes with CBN_SELENDOK but CBN_SELCHANGE is missing.
  RunActs(combo, {
                     {"CBN_DROPDOWN; a pick sends CBN_SELENDOK, CBN_CLOSEUP and CBN_SELCHANGE",
                      [](HWND c) { return ctl::SelectItem(c, 2); },
                      {CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE}},
                     {"CBN_SELCHANGE is not sent when the same entry is picked",
                      [](HWND c) { return ctl::SelectItem(c, 2); },
                      {CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP}},
                     {"CB_SHOWDROPDOWN FALSE closes the list without a pick: CBN_SELENDCANCEL",
                      [](HWND c) {
                        // Opens the list, since there must be an open one for CB_SHOWDROPDOWN
                        // FALSE to cancel.
                        ctl::Click(c);
                        return SendMessageW(c, CB_SHOWDROPDOWN, FALSE, 0) == TRUE;
                      },
                      {CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}},
                     {"CBN_SELCHANGE is not sent for CB_SETCURSEL",
                      [](HWND c) { return SendMessageW(c, CB_SETCURSEL, 0, 0) == 0; },
                      {}},
                 });
  HWND editable = Make(u"ComboBox", CBS_DROPDOWN, u"", 120, 100);
  SendMessageW(editable, CB_ADDSTRING, 0, Text(u"Custom"));
  // The sender must be the combo box itself: RunActs would drop codes that carried the handle of
  // the edit field inside it.
  RunActs(editable, {{"CBN_EDITUPDATE and CBN_EDITCHANGE for text typed in the edit field",
                      [](HWND c) { return ctl::TypeText(c, u"x"); },
                      {CBN_SETFOCUS, CBN_EDITUPDATE, CBN_EDITCHANGE}}});
  EXPECT_EQ(ctl::ReadControl(editable).text, u"x");
}

TEST_F(ControlTest, ScrollBarsTrackbarsAndUpDowns) {
  HWND bar = Make(u"ScrollBar", SBS_HORZ, u"", 120, 16);
  // Range 0 to 100, page 10, position 95. The highest position is 100 - 10 + 1 = 91, so 95 is held
  // to 91, and the first row below gets it back as the previous position.
  SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 95, 0};
  // SetScrollInfo keeps the position within nMax - nPage + 1.
  EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &info, TRUE), 91);
  RunMessages(bar, {{"SBM_SETPOS: answers the previous position", SBM_SETPOS, 20, TRUE, 91},
                    {"SBM_GETPOS", SBM_GETPOS, 0, 0, 20}});
  RunActs(bar, {{"SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL: a scroll bar does not move itself",
                 [](HWND b) { return ctl::ScrollTo(b, 40); },
                 {SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}}});
  // The drag to 40 was only reported. The position stays at 20 until the program sets it.
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 20);

  HWND track = Make(TRACKBAR_CLASSW, TBS_AUTOTICKS, u"", 120, 30);
  // The rows shrink the range from 100 to 10, so position 50 is held to 10. The page size then
  // goes from 20 to 3, which the Page Up row below counts on.
  RunMessages(track, {{"TBM_GETRANGEMAX: 100 at first", TBM_GETRANGEMAX, 0, 0, 100},
                      {"TBM_GETPAGESIZE: a fifth of the range at first", TBM_GETPAGESIZE, 0, 0, 20},
                      {"TBM_SETRANGE: min in the low word, max in the high word", TBM_SETRANGE, TRUE, MAKELPARAM(0, 10), 0},
                      {"TBM_SETPOS: held within the range", TBM_SETPOS, TRUE, 50, 0},
                      {"TBM_GETPOS", TBM_GETPOS, 0, 0, 10},
                      {"TBM_SETPAGESIZE: answers the previous size", TBM_SETPAGESIZE, 0, 3, 20}});
  RunActs(track, {{"TB_THUMBTRACK, TB_THUMBPOSITION and TB_ENDTRACK; the trackbar moves itself",
                   [](HWND t) { return ctl::ScrollTo(t, 4); },
                   {TB_THUMBTRACK, TB_THUMBPOSITION, TB_ENDTRACK}},
                  {"TB_PAGEUP on Page Up, TB_ENDTRACK when the key is released",
                   [](HWND t) { return ctl::PressKey(t, VK_PRIOR); },
                   {TB_PAGEUP, TB_ENDTRACK}}});
  // The drag left the trackbar at 4, and Page Up took off one page of 3.
  EXPECT_EQ(SendMessageW(track, TBM_GETPOS, 0, 0), 1);

  // Must be made directly before the up-down, because UDS_AUTOBUDDY takes the window that precedes
  // it.
  HWND buddy = Make(u"Edit", 0, u"", 60, 20);
  HWND updown = CreateWindowExW(0, UPDOWN_CLASSW, u"", WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ALIGNRIGHT,
                                0, 0, 10, 20, parent_, nullptr, nullptr, nullptr);
  // UDM_GETRANGE answers the maximum in the low word and the minimum in the high word, hence 0 and
  // 100. The 32-bit messages are used next because 999999 does not fit the 16-bit ones. The
  // previous position is expected to be 1, the new minimum.
  RunMessages(updown, {{"UDM_GETRANGE: 100 (minimum) to 0 (maximum) at first", UDM_GETRANGE, 0, 0, MAKELRESULT(0, 100)},
                       {"UDM_GETBUDDY: UDS_AUTOBUDDY takes the window before it", UDM_GETBUDDY, 0, 0,
                        reinterpret_cast<LRESULT>(buddy)},
                       {"UDM_SETRANGE32", UDM_SETRANGE32, 1, 999999, 0},
                       {"UDM_SETPOS32: answers the previous position", UDM_SETPOS32, 0, 1234, 1},
                       {"UDM_GETPOS32", UDM_GETPOS32, 0, 0, 1234}});
  // UDS_SETBUDDYINT: the buddy shows the position, with thousands separators.
  EXPECT_EQ(ctl::ReadControl(buddy).text, u"1,234");
  // UDN_DELTAPOS comes before the change and can refuse it; the scroll messages follow once the
  // step is made. The buddy's own edit notifications are filtered out by sender.
  RunActs(updown, {{"UDN_DELTAPOS, then WM_VSCROLL SB_THUMBPOSITION and SB_ENDSCROLL",
                    [](HWND u) { return ctl::ClickArrow(u, 1); },
                    {static_cast<int>(UDN_DELTAPOS), SB_THUMBPOSITION, SB_ENDSCROLL}}});
  EXPECT_EQ(ctl::ReadControl(buddy).text, u"1,235");
  // A non-zero answer to UDN_DELTAPOS stops the step, so the row below expects no scroll message.
  g_notify_answer = 1;
  RunActs(updown, {{"UDN_DELTAPOS answered non-zero: the step is refused",
                    [](HWND u) { return ctl::ClickArrow(u, 1); },
                    {static_cast<int>(UDN_DELTAPOS)}}});
  g_notify_answer = 0;
  // UDM_GETPOS reads the buddy's text; text that is no number is an error.
  SetWindowTextW(buddy, u"17");
  // The low word is the position and a high word of 0 means that the text could be read; below,
  // with "x", the high word must be non-zero.
  EXPECT_EQ(SendMessageW(updown, UDM_GETPOS, 0, 0), MAKELRESULT(17, 0));
  SetWindowTextW(buddy, u"x");
  EXPECT_NE(HIWORD(SendMessageW(updown, UDM_GETPOS, 0, 0)), 0);
  // UDS_ALIGNRIGHT: the arrows sit at the buddy's right edge.
  RECT b, u;
  GetWindowRect(buddy, &b);
  GetWindowRect(updown, &u);
  // Both rectangles are in screen coordinates, so the edges compare directly. UDS_ALIGNRIGHT
  // narrows the buddy to make room, so this is its right edge after the up-down was attached.
  EXPECT_EQ(u.left, b.right);
}

TEST_F(ControlTest, TooltipsTreesAndTabs) {
  HWND target = Make(u"Static", SS_NOTIFY, u"target", 50, 20);
  HWND asked = Make(u"Static", 0, u"asked", 50, 20);
  // TTS_ALWAYSTIP lets the tip show even when the parent is not the active window.
  HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, parent_, nullptr,
                             nullptr, nullptr);
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  // TTF_IDISHWND makes uId a window handle instead of a number, and TTF_SUBCLASS lets the tooltip
  // watch that window's mouse messages itself, so the test need not relay them.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  // The window that gets the tooltip's notifications, so the request for the text arrives at
  // ParentProc.
  tool.hwnd = parent_;
  tool.uId = reinterpret_cast<UINT_PTR>(target);
  tool.lpszText = const_cast<LPWSTR>(u"Fixed text");
  RunMessages(tip, {{"TTM_ADDTOOL: TRUE when added", TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool), TRUE}});
  // The record is reused for the second tool. The first must have kept its own handle and text,
  // which the hover expecting "Fixed text" shows.
  tool.uId = reinterpret_cast<UINT_PTR>(asked);
  tool.lpszText = LPSTR_TEXTCALLBACKW;
  RunMessages(tip, {{"TTM_ADDTOOL", TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool), TRUE},
                    {"TTM_GETTOOLCOUNT", TTM_GETTOOLCOUNT, 0, 0, 2},
                    {"TTM_SETMAXTIPWIDTH: answers the previous width, -1 at first", TTM_SETMAXTIPWIDTH, 0, 300, -1}});
  EXPECT_EQ(ctl::Hover(target), u"Fixed text");
  log_.clear();
  // LPSTR_TEXTCALLBACK: the text is asked of the tool's window with
  // TTN_GETDISPINFO when the tip shows.
  EXPECT_EQ(ctl::Hover(asked), u"Asked for");
  std::vector<int> codes;
  // Taken by message and not by sender, because these notifications come from the tooltip and not
  // from the window hovered over.
  for (const auto& s : log_)
    if (s.message == WM_NOTIFY) codes.push_back(static_cast<int>(s.wparam));
  EXPECT_EQ(codes, (std::vector<int>{static_cast<int>(TTN_GETDISPINFOW), static_cast<int>(TTN_SHOW)}));
  SendMessageW(tip, TTM_ACTIVATE, FALSE, 0);
  // A tooltip switched off with TTM_ACTIVATE shows nothing, even for a tool that worked before.
  EXPECT_EQ(ctl::Hover(target), u"");

  HWND tree = Make(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_LINESATROOT, u"", 150, 120);
  // Adds an entry after its last sibling and returns its handle, which serves as the parent of
  // further entries. The mask names only the text, so the other item fields are ignored.
  auto insert = [&](HTREEITEM parent, const char16_t* text) {
    TVINSERTSTRUCTW in{};
    in.hParent = parent;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT;
    in.item.pszText = const_cast<LPWSTR>(text);
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
  };
  HTREEITEM paper = insert(TVI_ROOT, u"Paper");
  HTREEITEM size = insert(paper, u"Size: A4");
  insert(TVI_ROOT, u"Graphics");
  // The count includes the child although its parent starts collapsed. TVM_EXPAND is needed for
  // what follows: it puts the child among the visible lines.
  RunMessages(tree, {{"TVM_GETCOUNT", TVM_GETCOUNT, 0, 0, 3},
                     {"TVM_GETNEXTITEM TVGN_CHILD", TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(paper),
                      reinterpret_cast<LRESULT>(size)},
                     {"TVM_GETNEXTITEM TVGN_PARENT: null at the root", TVM_GETNEXTITEM, TVGN_PARENT,
                      reinterpret_cast<LPARAM>(paper), 0},
                     {"TVM_EXPAND", TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(paper), TRUE},
                     {"TVM_GETITEMSTATE: TVIS_EXPANDED", TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(paper),
                      TVIS_EXPANDED, TVIS_EXPANDED}});
  // The items come as one flat list with the child indented by two spaces. The indexes used below
  // follow it: Paper 0, the size 1, Graphics 2.
  EXPECT_EQ(ctl::ReadControl(tree).items, (std::vector<std::u16string>{u"Paper", u"  Size: A4", u"Graphics"}));
  // The first row moves the selection to the child by message, so the click on entry 2 is a real
  // change. That click also brings the focus, which later clicks do not report again.
  RunActs(tree, {{"TVN_SELCHANGING and TVN_SELCHANGED for TVM_SELECTITEM",
                  [&](HWND t) { return SendMessageW(t, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(size)) == TRUE; },
                  {static_cast<int>(TVN_SELCHANGINGW), static_cast<int>(TVN_SELCHANGEDW)}},
                 {"a click: NM_SETFOCUS, the selection notifications, then NM_CLICK",
                  [](HWND t) { return ctl::SelectItem(t, 2); },
                  {static_cast<int>(NM_SETFOCUS), static_cast<int>(TVN_SELCHANGINGW),
                   static_cast<int>(TVN_SELCHANGEDW), static_cast<int>(NM_CLICK)}}});
  EXPECT_EQ(ctl::ReadControl(tree).selection, 2);
  // TRUE as the answer to TVN_SELCHANGING forbids the change, so the click is still reported but
  // TVN_SELCHANGED must be missing.
  g_notify_answer = 1;
  RunActs(tree, {{"TVN_SELCHANGING answered TRUE keeps the selection",
                  [](HWND t) { return ctl::SelectItem(t, 0); },
                  {static_cast<int>(TVN_SELCHANGINGW), static_cast<int>(NM_CLICK)}}});
  // Put back before the tabs, where a non-zero answer to TCN_SELCHANGING would block the user's
  // pick.
  g_notify_answer = 0;
  EXPECT_EQ(ctl::ReadControl(tree).selection, 2);

  HWND tabs = Make(WC_TABCONTROLW, 0, u"", 200, 100);
  for (const char16_t* text : {u"Paper", u"Layout", u"Graphics"}) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPWSTR>(text);
    // Index 9 lies past the last tab each time; the count of 3 below shows that the tabs are taken
    // all the same.
    SendMessageW(tabs, TCM_INSERTITEMW, 9, reinterpret_cast<LPARAM>(&item));
  }
  // The previous tab is 0, so the first tab counts as selected without having been picked.
  RunMessages(tabs, {{"TCM_GETITEMCOUNT", TCM_GETITEMCOUNT, 0, 0, 3},
                     {"TCM_SETCURSEL: answers the previous tab", TCM_SETCURSEL, 2, 0, 0},
                     {"TCM_GETCURSEL", TCM_GETCURSEL, 0, 0, 2}});
  // The pick goes from tab 2 to tab 1, which is why TCM_SETCURSEL in the second row must answer 1.
  RunActs(tabs, {{"TCN_SELCHANGING then TCN_SELCHANGE when the user picks a tab",
                  [](HWND t) { return ctl::SelectItem(t, 1); },
                  {static_cast<int>(TCN_SELCHANGING), static_cast<int>(TCN_SELCHANGE)}},
                 {"TCM_SETCURSEL sends nothing",
                  [](HWND t) { return SendMessageW(t, TCM_SETCURSEL, 0, 0) == 1; },
                  {}}});
}

}  // namespace
