// The common property-sheet UI: sheet functions and their reasons, results
// passed up, and the tree-view page with option items of every type.
#include "ui_fixture.h"

#include <algorithm>
#include <functional>
#include <string>

namespace {

using vorn::testing::UiTest;

// The option items of the test: one of every type, with their types and
// parameters, in a record the test owns.
struct Options {
  // Item types share these arrays: range serves the arrow, trackbar and scroll bar items, three
  // the three-state and the n-state item, list the list and combo boxes. There are eleven types
  // for twelve items because the first item is a heading without a type.
  OPTPARAM two[2]{}, three[3]{}, range[2]{}, list[3]{}, edit[2]{}, push[1]{}, check[1]{};
  OPTTYPE types[11]{};
  EXTCHKBOX collate{};
  EXTPUSH reset{};
  // The edit box writes its text here; the room includes the NUL and must match the 16 given in
  // edit[1].
  WCHAR name_buffer[16] = u"Job";
  OPTITEM items[12]{};
  COMPROPSHEETUI sheet{};
  // In order of arrival, with -1 as the index when the callback names no current item.
  std::vector<std::pair<WORD, int>> reasons;  // reason, item index
  // A test's own answer to the callback; while it is empty, each reason is answered with
  // CPSUICB_ACTION_NONE.
  std::function<LONG(PCPSUICBPARAM)> react;

  // The two numbers land in IconID and lParam, whose meaning depends on the item type: for
  // range[1] they are the limits 1 and 99, for edit[1] the low one is the text size.
  static void Param(OPTPARAM& p, const char16_t* text, LPARAM low = 0, LPARAM high = 0) {
    p.cbSize = sizeof p;
    p.pData = const_cast<LPWSTR>(text);
    p.IconID = static_cast<ULONG_PTR>(low);
    p.lParam = high;
  }

  // The record fills itself with pointers to its own members, so it has to stay where it was
  // built: a copy's items would still point into the original.
  Options() {
    Param(two[0], u"Off");
    Param(two[1], u"On");
    Param(three[0], u"Low");
    Param(three[1], u"Middle");
    Param(three[2], u"High");
    Param(range[0], u"copies");
    Param(range[1], nullptr, 1, 99);
    Param(list[0], u"A4");
    Param(list[1], u"Letter");
    Param(list[2], u"Legal");
    Param(edit[0], nullptr);
    Param(edit[1], nullptr, 16);
    Param(push[0], nullptr);
    push[0].Style = PUSHBUTTON_TYPE_CALLBACK;
    Param(check[0], u"Mirror");
    struct TypeRow {
      BYTE type;
      WORD count;
      OPTPARAM* params;
    } rows[] = {{TVOT_2STATES, 2, two},   {TVOT_3STATES, 3, three},  {TVOT_UDARROW, 2, range},
                {TVOT_TRACKBAR, 2, range}, {TVOT_SCROLLBAR, 2, range}, {TVOT_LISTBOX, 3, list},
                {TVOT_COMBOBOX, 3, list},  {TVOT_EDITBOX, 2, edit},   {TVOT_PUSHBUTTON, 1, push},
                {TVOT_CHKBOX, 1, check},   {TVOT_NSTATES_EX, 3, three}};
    for (int i = 0; i < 11; ++i) {
      types[i].cbSize = sizeof(OPTTYPE);
      types[i].Type = rows[i].type;
      types[i].Count = rows[i].count;
      types[i].pOptParam = rows[i].params;
    }
    collate.cbSize = sizeof collate;
    collate.pTitle = const_cast<LPWSTR>(u"Collate");
    reset.cbSize = sizeof reset;
    reset.pTitle = const_cast<LPWSTR>(u"Reset");
    const char16_t* names[12] = {u"Document", u"Duplex", u"Quality", u"Copies", u"Density", u"Scale",
                                 u"Paper", u"Source", u"Name", u"Setup", u"Mirror", u"Mode"};
    for (int i = 0; i < 12; ++i) {
      OPTITEM& item = items[i];
      item.cbSize = sizeof(OPTITEM);
      // The level builds the tree: the heading is at 1 and the eleven others at 2 below it, which
      // shows as an indent of two spaces in the tree's lines.
      item.Level = i == 0 ? 1 : 2;
      item.Flags = OPTIF_CALLBACK;
      item.pName = const_cast<LPWSTR>(names[i]);
      // Shifted by one because of the heading: items[1] takes types[0], the two-state type, and
      // items[11] takes types[10].
      item.pOptType = i == 0 ? nullptr : &types[i - 1];
    }
    // Items not set here keep Sel at 0, their first choice, which is why Duplex starts as Off.
    items[3].Sel = 1;  // copies
    items[4].Sel = 10;
    items[5].Sel = 50;
    // pSel shares its storage with Sel, so this item has a pointer where the others have a number.
    items[8].pSel = name_buffer;
    items[3].pExtChkBox = &collate;
    items[6].pExtPush = &reset;
    // The extra check box and the extra push button share one pointer field, and this flag says
    // that it holds a push button.
    items[6].Flags |= OPTIF_EXT_IS_EXTPUSH;
    sheet.cbSize = sizeof sheet;
    // The first flag lets the user change items; the second sends the About button to the
    // callback.
    sheet.Flags = CPSUIF_UPDATE_PERMISSION | CPSUIF_ABOUT_CALLBACK;
    sheet.pCallerName = const_cast<LPWSTR>(u"Test driver");
    sheet.pOptItem = items;
    sheet.cOptItem = 12;
    sheet.pOptItemName = const_cast<LPWSTR>(u"Advanced");
    // The callback is a plain function pointer and cannot capture, so it finds its record through
    // this field.
    sheet.UserData = reinterpret_cast<ULONG_PTR>(this);
    sheet.pfnCallBack = [](PCPSUICBPARAM p) -> LONG {
      auto* self = reinterpret_cast<Options*>(p->UserData);
      // Subtracting the array's start from the current item gives the index: &items[6] less items
      // is 6.
      self->reasons.emplace_back(p->Reason, p->pCurItem != nullptr ? static_cast<int>(p->pCurItem - p->pOptItem) : -1);
      return self->react ? self->react(p) : CPSUICB_ACTION_NONE;
    };
  }
  // Keeps the order and the duplicates, so a test can check how often and in which sequence items
  // were reported.
  std::vector<int> ItemsWith(WORD reason) const {
    std::vector<int> out;
    for (const auto& r : reasons)
      if (r.first == reason) out.push_back(r.second);
    return out;
  }
};

// The sheet functions of the test: a host that adds the driver's function,
// and the driver, which adds the option items.
struct Functions {
  // What the two sheet functions need and what they record. They are plain functions called by the
  // system, so they reach it through g_functions.
  Options* options = nullptr;
  HMODULE module = nullptr;
  std::vector<std::pair<std::string, LPARAM>> host_calls;
  std::vector<WORD> driver_reasons;
  // Receives the number of pages added, 1 for the whole set of twelve items, or a negative
  // ERR_CPSUI code.
  LONG added = -1;
  HANDLE driver_sheet = nullptr;
  LONG_PTR driver_page = 0;  // what adding its items answered
  PFNCOMPROPSHEET callback = nullptr;
};
// Set by the fixture for the length of one test. Driver and Host use it unchecked, so sheets may
// only run between SetUp and TearDown.
Functions* g_functions = nullptr;

// On INIT it keeps the sheet handle and the callback, which a test's script needs later to set
// results, then adds the option items. An answer of 0 from the add becomes -1, which fails this
// function and, through it, the host.
LONG CALLBACK Driver(PPROPSHEETUI_INFO info, LPARAM param) {
  g_functions->driver_reasons.push_back(info->Reason);
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    g_functions->driver_sheet = info->hComPropSheet;
    g_functions->callback = info->pfnComPropSheet;
    g_functions->options->sheet.hInstCaller = g_functions->module;
    g_functions->driver_page = info->pfnComPropSheet(
        info->hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW,
        reinterpret_cast<LPARAM>(&g_functions->options->sheet),
        reinterpret_cast<LPARAM>(&g_functions->added));
    return g_functions->driver_page != 0 ? 1 : -1;
  }
  (void)param;
  return 1;
}

// The top function. Adding Driver runs the driver's INIT inside the call, so a failure there comes
// back as 0 and is passed on as -1.
LONG CALLBACK Host(PPROPSHEETUI_INFO info, LPARAM param) {
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      g_functions->host_calls.emplace_back("init", param);
      return info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW,
                                   reinterpret_cast<LPARAM>(Driver), 0) != 0
                 ? 1
                 : -1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(param);
      // Makes the sheet add its own word to the title: "Test printer" shows as "Test printer
      // Properties".
      header->Flags = PSUIHDRF_PROPTITLE;
      header->pTitle = const_cast<LPWSTR>(u"Test printer");
      g_functions->host_calls.emplace_back("header", 0);
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT:
      g_functions->host_calls.emplace_back("result", reinterpret_cast<const SETRESULT_INFO*>(param)->Result);
      // Hands the result on: Result of this first function is what CommonPropertySheetUIW stores
      // for its caller. Without this line a result set by the driver would end here.
      info->Result = static_cast<ULONG_PTR>(reinterpret_cast<const SETRESULT_INFO*>(param)->Result);
      return 1;
    case PROPSHEETUI_REASON_DESTROY:
      g_functions->host_calls.emplace_back("destroy", param);
      return 1;
    default:
      return 1;
  }
}

class CompstuiTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    functions_.options = &options_;
    functions_.module = module_;
    g_functions = &functions_;
  }
  void TearDown() override {
    g_functions = nullptr;
    UiTest::TearDown();
  }
  // The script is queued first because the call below is modal and returns only once the sheet is
  // closed, so each script has to end by pressing a button that closes it. The 5 is an arbitrary
  // parameter that Host must receive on INIT.
  LONG Run(std::function<void(HWND sheet, HWND page)> script, DWORD* result = nullptr) {
    ctl::QueueDialogScript([script](HWND sheet, DLGPROC) { script(sheet, ctl::CurrentSheetPage(sheet)); });
    DWORD ignored = 0;
    return CommonPropertySheetUIW(nullptr, Host, 5, result != nullptr ? result : &ignored);
  }
  // Selects item `index` in the tree (its place in the tree's lines).
  static void Pick(HWND page, const char16_t* name) {
    HWND tree = ctl::FindControl(page, 0x3101);
    // Matches by part of the line, since lines also carry the indent and the value, as in "
    // Duplex: Off". Without a match the selection stays as it was, and with several the last one
    // wins.
    const auto view = ctl::ReadControl(tree);
    for (size_t i = 0; i < view.items.size(); ++i)
      if (view.items[i].find(name) != std::u16string::npos) ctl::SelectItem(tree, static_cast<int>(i));
  }
  Options options_;
  Functions functions_;
};

TEST_F(CompstuiTest, OptionItemsOfEveryTypeAreShownAndChanged) {
  std::u16string title;
  std::vector<std::u16string> lines;
  const LONG answer = Run([&](HWND sheet, HWND page) {
    WCHAR text[128];
    GetWindowTextW(sheet, text, 128);
    title = text;
    // Read before the first change, so the lines hold the initial values that are checked after
    // the sheet has closed.
    lines = ctl::ReadControl(ctl::FindControl(page, 0x3101)).items;
    Pick(page, u"Duplex");
    ctl::Click(ctl::FindControlByText(page, u"On"));
    Pick(page, u"Quality");
    ctl::Click(ctl::FindControlByText(page, u"High"));
    Pick(page, u"Copies");
    // One step up takes Copies from 1 to 2. Collate is the extra check box of this item, so it is
    // clicked while Copies is still selected.
    ctl::ClickArrow(ctl::FindControl(page, 0x3106), 1);
    ctl::Click(ctl::FindControlByText(page, u"Collate"));
    Pick(page, u"Density");
    ctl::ScrollTo(ctl::FindControl(page, 0x3107), 40);
    Pick(page, u"Scale");
    ctl::ScrollTo(ctl::FindControl(page, 0x3108), 75);
    Pick(page, u"Paper");
    // The list box item and the combo box item use different controls, 0x3104 here and 0x3103 for
    // Source; Mode, the n-state item, also uses 0x3103.
    ctl::SelectItemText(ctl::FindControl(page, 0x3104), u"Legal");
    ctl::Click(ctl::FindControlByText(page, u"Reset"));
    Pick(page, u"Source");
    ctl::SelectItemText(ctl::FindControl(page, 0x3103), u"Letter");
    Pick(page, u"Name");
    ctl::TypeText(ctl::FindControl(page, 0x3105), u"Report");
    Pick(page, u"Setup");
    ctl::Click(ctl::FindControlByText(page, u"Setup..."));
    Pick(page, u"Mirror");
    ctl::Click(ctl::FindControlByText(page, u"Mirror"));
    Pick(page, u"Mode");
    ctl::SelectItemText(ctl::FindControl(page, 0x3103), u"Middle");
    ctl::Click(ctl::FindControlByText(page, u"About..."));
    ctl::PressSheetButton(sheet, IDOK);
  });
  EXPECT_EQ(answer, CPSUI_OK);
  EXPECT_EQ(title, u"Test printer Properties");
  EXPECT_EQ(functions_.added, 1);
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0], u"Document");
  EXPECT_EQ(lines[1], u"  Duplex: Off");
  EXPECT_EQ(lines[3], u"  Copies: 1 copies");
  EXPECT_EQ(lines[8], u"  Name: Job");
  EXPECT_EQ(lines[10], u"  Mirror: [ ] Mirror");
  const auto& items = options_.items;
  // Entries 0, 8 and 9 are fillers that are not compared: the heading is outside the loop, the
  // edit box holds a pointer and the push button has no value.
  const LONG expected[12] = {0, 1, 2, 2, 40, 75, 2, 1, 0, 0, 1, 1};
  for (int i = 1; i < 12; ++i) {
    SCOPED_TRACE(i);
    if (i != 8 && i != 9) {
      EXPECT_EQ(items[i].Sel, expected[i]);
    }
    if (i != 9) {
      EXPECT_NE(items[i].Flags & OPTIF_CHANGEONCE, 0u);
    }
  }
  EXPECT_EQ(std::u16string(options_.name_buffer), u"Report");
  EXPECT_NE(items[3].Flags & OPTIF_ECB_CHECKED, 0u);
  // Item 8 appears six times, once for each letter of "Report". Item 9 is absent because pressing
  // it is reported under a reason of its own.
  EXPECT_EQ(options_.ItemsWith(CPSUICB_REASON_SEL_CHANGED),
            (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8, 8, 8, 10, 11}));
  EXPECT_EQ(options_.ItemsWith(CPSUICB_REASON_ECB_CHANGED), (std::vector<int>{3}));
  EXPECT_EQ(options_.ItemsWith(CPSUICB_REASON_EXTPUSH), (std::vector<int>{6}));
  EXPECT_EQ(options_.ItemsWith(CPSUICB_REASON_PUSHBUTTON), (std::vector<int>{9}));
  EXPECT_EQ(options_.ItemsWith(CPSUICB_REASON_ABOUT).size(), 1u);
  EXPECT_EQ(options_.ItemsWith(CPSUICB_REASON_APPLYNOW).size(), 1u);
  EXPECT_EQ(options_.ItemsWith(CPSUICB_REASON_SETACTIVE).size(), 1u);
  // The driver's function: INIT, then DESTROY; the host's also its header.
  EXPECT_EQ(functions_.driver_reasons,
            (std::vector<WORD>{PROPSHEETUI_REASON_INIT, PROPSHEETUI_REASON_DESTROY}));
  // There is no "result" entry since no function set one; the TRUE of the last entry goes with
  // closing by OK, where Cancel gives FALSE.
  EXPECT_EQ(functions_.host_calls,
            (std::vector<std::pair<std::string, LPARAM>>{{"init", 5}, {"header", 0}, {"destroy", TRUE}}));
}

TEST_F(CompstuiTest, CallbackActionsAreCarriedOut) {
  // Changing Duplex makes the callback change Quality and answer
  // CPSUICB_ACTION_OPTIF_CHANGED: the tree shows the new value.
  options_.react = [this](PCPSUICBPARAM p) -> LONG {
    // Limited to Duplex, so other changes get no special answer. The flag set on Quality marks it
    // as the item to show anew.
    if (p->Reason == CPSUICB_REASON_SEL_CHANGED && p->pCurItem == &options_.items[1]) {
      options_.items[2].Sel = 2;
      options_.items[2].Flags |= OPTIF_CHANGED;
      return CPSUICB_ACTION_OPTIF_CHANGED;
    }
    if (p->Reason == CPSUICB_REASON_APPLYNOW) return CPSUICB_ACTION_NO_APPLY_EXIT;
    return CPSUICB_ACTION_NONE;
  };
  std::u16string quality;
  bool open_after_ok = false;
  DWORD result = 99;
  const LONG answer = Run(
      [&](HWND sheet, HWND page) {
        Pick(page, u"Duplex");
        ctl::Click(ctl::FindControlByText(page, u"On"));
        quality = ctl::ReadControl(ctl::FindControl(page, 0x3101)).items[2];
        // CPSUICB_ACTION_NO_APPLY_EXIT keeps the sheet open.
        ctl::PressSheetButton(sheet, IDOK);
        // Kept in a variable because the window is gone by the time Run returns.
        open_after_ok = IsWindowVisible(sheet) != FALSE;
        // Cancel puts every item back and says so.
        ctl::PressSheetButton(sheet, IDCANCEL);
      },
      &result);
  EXPECT_EQ(quality, u"  Quality: High");
  EXPECT_TRUE(open_after_ok);
  EXPECT_EQ(answer, CPSUI_CANCEL);
  // Back to Off, although the click had set it to 1 and OK was pressed in between: the refused OK
  // did not make the change final.
  EXPECT_EQ(options_.items[1].Sel, 0);
  EXPECT_EQ(options_.ItemsWith(CPSUICB_REASON_ITEMS_REVERTED).size(), 1u);
  EXPECT_EQ(functions_.host_calls.back(), (std::pair<std::string, LPARAM>{"destroy", FALSE}));
}

// A callback that stretches the tree over the whole page on activation
// (as a caller may, for a tree that edits in place) keeps the tree's new
// width, but not its height over the editing controls: they stay visible.
TEST_F(CompstuiTest, AStretchedTreeLeavesTheEditingControlsVisible) {
  options_.react = [](PCPSUICBPARAM p) -> LONG {
    if (p->Reason == CPSUICB_REASON_SETACTIVE) {
      RECT client{};
      GetClientRect(p->hDlg, &client);
      // Leaves a margin of 5 on each side, so the width asked for is the client width less 10, the
      // number compared below.
      MoveWindow(GetDlgItem(p->hDlg, 0x3101), 5, 5, client.right - 10, client.bottom - 10, TRUE);
    }
    return CPSUICB_ACTION_NONE;
  };
  RECT tree{}, label{};
  LONG client_width = 0;
  Run([&](HWND sheet, HWND page) {
    // Selects an item that has a value to edit, so its controls are laid out before the rectangles
    // are read.
    Pick(page, u"Duplex");
    // The rectangles and the width are copied out while the sheet is open; after the Cancel below
    // there is no page left to measure.
    const auto views = ctl::ReadWindow(page);
    for (const auto& view : views) {
      if (view.id == 0x3101) tree = view.rect;
      if (view.id == 0x3102) label = view.rect;
    }
    RECT client{};
    GetClientRect(page, &client);
    client_width = client.right;
    ctl::PressSheetButton(sheet, IDCANCEL);
  });
  EXPECT_EQ(tree.right - tree.left, client_width - 10) << "the width is the caller's";
  EXPECT_LT(tree.bottom, label.top) << "the item's name shows under the tree";
}

// A result goes to the function that added the page or function named in
// the call, then to each function above it; the first function's Result is
// what the sheet answers.
TEST_F(CompstuiTest, ResultsGoToTheFunctionThatAddedThePageThenUp) {
  struct Case {
    const char* name;
    bool driversPage;  // the driver names a page it added, else its own sheet
    long driverHears;  // SET_RESULT calls of the driver's function
  } const cases[] = {
      {"the driver's own sheet: its adder, the host", false, 0},
      {"a page the driver added: the driver, then the host", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the records of the previous row, which would otherwise shift the indexes checked
    // below. The options and the module are lost with them and are set again; g_functions still
    // points to the same object.
    functions_ = Functions{};
    functions_.options = &options_;
    functions_.module = module_;
    DWORD result = 0;
    Run(
        [&](HWND sheet, HWND) {
          // Naming the page makes the driver the first to hear the result; naming its own sheet
          // starts with the host, which added it.
          const LPARAM named = c.driversPage ? static_cast<LPARAM>(functions_.driver_page)
                                             : reinterpret_cast<LPARAM>(functions_.driver_sheet);
          EXPECT_EQ(functions_.callback(functions_.driver_sheet, CPSFUNC_SET_RESULT, named, CPSUI_OK), 1);
          // Closing by Cancel proves the point: the OK checked below can only have come from the
          // result set above, not from the button.
          ctl::PressSheetButton(sheet, IDCANCEL);
        },
        &result);
    EXPECT_EQ(std::count(functions_.driver_reasons.begin(), functions_.driver_reasons.end(),
                         WORD{PROPSHEETUI_REASON_SET_RESULT}),
              c.driverHears);
    // The host's record starts with "init" and "header", so the result is the third entry; the
    // assertion guards that index.
    ASSERT_GE(functions_.host_calls.size(), 3u);
    EXPECT_EQ(functions_.host_calls[2], (std::pair<std::string, LPARAM>{"result", CPSUI_OK}));
    EXPECT_EQ(result, DWORD(CPSUI_OK));
  }
}

TEST_F(CompstuiTest, MalformedItemsAreRefused) {
  struct Case {
    const char* name;
    std::function<void(Options&)> spoil;
    LONG error;
  } cases[] = {
      {"OPTITEM of the wrong size", [](Options& o) { o.items[4].cbSize = 80; }, ERR_CPSUI_INVALID_OPTITEM_CBSIZE},
      {"no items", [](Options& o) { o.sheet.cOptItem = 0; }, ERR_CPSUI_ZERO_OPTITEM},
      {"an unknown type", [](Options& o) { o.types[0].Type = 42; }, ERR_CPSUI_INVALID_TVOT_TYPE},
      {"a list without parameters", [](Options& o) { o.types[5].pOptParam = nullptr; }, ERR_CPSUI_NULL_POPTPARAM},
      {"an edit box without its buffer", [](Options& o) { o.items[8].pSel = nullptr; }, ERR_CPSUI_INVALID_EDITBOX_PSEL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh record for each row, so one row's damage does not reach the next or the fixture's
    // own options.
    Options options;
    c.spoil(options);
    functions_ = Functions{};
    functions_.options = &options;
    functions_.module = module_;
    // The driver's function fails its INIT, the host's with it: no sheet.
    EXPECT_LT(CommonPropertySheetUIW(nullptr, Host, 0, nullptr), 0);
    // The code comes back through the pointer that Driver passed with its items, while the call
    // itself only answers a negative number.
    EXPECT_EQ(functions_.added, c.error);
    EXPECT_TRUE(ctl::ModalWindows().empty());
  }
}

}  // namespace
