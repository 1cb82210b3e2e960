// The property-sheet engine's own rules, below the pages: snapshots and
// what Cancel and Apply restore, sessions that fail to allocate, the
// message slots, how the answers of several controls combine, where a
// document sheet is hosted, and the commit of a changed value.
#include "ui_fixture.h"

#include "ddmid.h"
#include "sheet/ui_dispatch.h"
#include "sheet/ui_model.h"
#include "sheet/ui_session.h"

#include <platform/control/memory.h>
#include <platform/control/msgbox.h>
#include <platform/win/gdi_draw.h>
#include <platform/control/ui.h>

#include <gmock/gmock.h>

#include <cstring>

namespace {

using ui_testing::UiTest;

// Base for the tests that need no dialog window held between calls; CommitTest derives from it and
// adds a window with a live session. Tests on this fixture build their copies, snapshots and lists
// themselves and release them before they end.
class EngineTest : public UiTest {
 protected:
  // The base fixture is set up first, then the printer is installed, so a derived SetUp can open
  // sessions on printer_ as soon as this returns.
  void SetUp() override {
    UiTest::SetUp();
    InstallPrinter(/*withUi=*/false);
  }

  // A copy whose DEVMODE says `copies`, with a fax list of `fax` bytes.
  static void Fill(UiSettingsCopy* copy, short copies, WORD fax) {
    // ASSERT in a helper returns only from the helper: if the init fails, the test is marked as
    // failed but the caller runs on with the copy as it is.
    ASSERT_TRUE(ui_InitSettingsCopy(copy));
    copy->settings->dmPublic.dmCopies = copies;
    if (fax != 0) {
      // GPTR gives fixed, zero-filled memory, so the result can be used as a plain pointer and a
      // test can mark single bytes. With `fax` 0 the list and its size stay as the init left them.
      copy->faxList = GlobalAlloc(GPTR, fax);
      copy->faxListSize = fax;
    }
  }
};

// Each case opens at 2 copies, edits to 5, may apply, edits to 9 and then restores. Without an
// apply the 9 goes back to 2; after one it goes back to 5, unless `force` asks for the opening
// value, 2, again.
TEST_F(EngineTest, CancelRestoresTheOpeningOrTheAppliedSettings) {
  UiSettingsCopy initial{};
  Fill(&initial, 2, 0);
  UiSheetSession session{};
  struct Case {
    const char* name;
    bool apply;
    bool force;
    short restored;
  } const cases[] = {
      {"no Apply: the opening settings", false, false, 2},
      {"after Apply: the applied settings", true, false, 5},
      {"forced after Apply: the opening settings", true, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new snapshot for each case keeps an earlier apply out of the next one. They all start from
    // `initial`, so the last case finds 2 there only if the edits to 5 and 9 stayed within the
    // snapshot's own settings.
    UiSettingsSnapshot* snapshot = ui_CreateSettingsSnapshot(nullptr, &session, &initial, nullptr);
    ASSERT_NE(snapshot, nullptr);
    snapshot->current.settings->dmPublic.dmCopies = 5;
    if (c.apply) {
      ASSERT_TRUE(ui_SaveSnapshot(snapshot));
    }
    // A second edit after the save makes the current value differ from both restore points, so a
    // restore that did nothing would show as 9.
    snapshot->current.settings->dmPublic.dmCopies = 9;
    ui_RestoreSnapshot(snapshot, c.force);
    EXPECT_EQ(snapshot->current.settings->dmPublic.dmCopies, c.restored);
    // The free call takes the address of the pointer, reports 1 and sets the pointer to null.
    EXPECT_EQ(ui_FreeSettingsSnapshot(&snapshot), 1);
    EXPECT_EQ(snapshot, nullptr);
  }
  // A snapshot needs a session and a ready copy; an alternate that is not
  // ready gives none.
  UiSettingsCopy empty{};
  // `empty` is zeroed but was not passed to ui_InitSettingsCopy, so it counts as not ready. As the
  // main copy it makes the creation fail; as the alternate, below, it is tolerated and the
  // snapshot simply has no ready alternate.
  EXPECT_EQ(ui_CreateSettingsSnapshot(nullptr, nullptr, &initial, nullptr), nullptr);
  EXPECT_EQ(ui_CreateSettingsSnapshot(nullptr, &session, &empty, nullptr), nullptr);
  UiSettingsSnapshot* snapshot = ui_CreateSettingsSnapshot(nullptr, &session, &initial, &empty);
  ASSERT_NE(snapshot, nullptr);
  EXPECT_FALSE(ui_IsSettingsCopyReady(&snapshot->alternate));
  ui_FreeSettingsSnapshot(&snapshot);
  ui_FreeSettingsCopy(&initial);
}

TEST_F(EngineTest, ACopyTakesTheSourcesFaxListOrNone) {
  UiSettingsCopy withList{}, without{};
  Fill(&withList, 1, 12);
  Fill(&without, 1, 0);
  // Byte 11 is the last of the 12, so finding the mark in the target shows that the list was
  // copied to its end.
  static_cast<BYTE*>(withList.faxList)[11] = 0x5A;
  UiSettingsCopy target{};
  // The target starts with a longer list of its own, 30 bytes, so the first copy has to replace a
  // list and not just fill an empty place.
  Fill(&target, 1, 30);
  ASSERT_TRUE(ui_CopySettingsCopy(&target, &withList));
  // The two lists must be separate blocks, because both copies are freed at the end of the test.
  ASSERT_NE(target.faxList, withList.faxList);
  EXPECT_EQ(target.faxListSize, 12);
  EXPECT_EQ(static_cast<BYTE*>(target.faxList)[11], 0x5A);
  // A source without a list clears the target's: the 12 bytes just copied go, and pointer and size
  // return to null and 0 together.
  ASSERT_TRUE(ui_CopySettingsCopy(&target, &without));
  EXPECT_EQ(target.faxList, nullptr);
  EXPECT_EQ(target.faxListSize, 0);
  for (UiSettingsCopy* c : {&withList, &without, &target}) ui_FreeSettingsCopy(c);
}

// Every allocation of a snapshot and of a sheet's session may fail: the
// step answers none and leaves no block behind.
TEST_F(EngineTest, AFailedAllocationLeavesNothingBehind) {
  UiSettingsCopy initial{};
  Fill(&initial, 1, 8);
  UiSheetSession session{};
  struct Case {
    const char* name;
    // Each function frees what it made before it returns, so the caller can compare block counts
    // directly. The free call also runs after a failed creation, with a null pointer behind the
    // address it gets, and must accept that.
    std::function<bool()> make;  // true when made (and already freed)
  } const cases[] = {
      {"snapshot",
       [&] {
         UiSettingsSnapshot* s = ui_CreateSettingsSnapshot(nullptr, &session, &initial, &initial);
         const bool made = s != nullptr;
         ui_FreeSettingsSnapshot(&s);
         return made;
       }},
      {"sheet session",
       [&] {
         UiSettingsSnapshot* root = ui_CreateSheetSession(printer_, nullptr, 0);
         const bool made = root != nullptr;
         ui_DestroySheetSession(&root);
         return made;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool made = false;
    long failing = 0;
    // Round after round, a later allocation is made to fail, until creation succeeds because the
    // failure point lies beyond its last allocation. The bound of 2000 ends the loop if that never
    // happens, and the check on `made` then reports it.
    for (; !made && failing < 2000; ++failing) {
      // The count is taken anew in each round, so whatever the cache reset at the end of the round
      // before released does not disturb the comparison.
      const size_t before = ctl::LiveProcessHeapBlocks();
      ctl::FailGlobalAllocAfter(failing);
      made = c.make();
      // The forced failure is switched off before anything else runs, so that it cannot hit the
      // checks or the cache reset.
      ctl::FailGlobalAllocAfter(-1);
      ASSERT_EQ(ctl::LiveProcessHeapBlocks(), before) << "failing allocation " << failing;
      utl_ResetCaches();
    }
    EXPECT_TRUE(made);
    // The counter still steps once after the successful round. A value above 3 therefore means
    // that at least rounds 0, 1 and 2 failed first, which shows that the forced failures really
    // reached the code under test.
    EXPECT_GT(failing, 3);
  }
  ui_FreeSettingsCopy(&initial);
}

// A lookup gives two results: the slot number, -1 for a message outside the table, and the
// handler. They are separate, since a slot can exist with no handler: the tab change finds slot 7
// but counts as not handled.
TEST_F(EngineTest, MessagesFindTheirSlots) {
  NMHDR notify{};
  struct Case {
    const char* name;
    UINT message;
    INT code;  // WM_NOTIFY: the notification
    WORD kind;
    INT slot;
    bool handled;
  } const cases[] = {
      {"a command", WM_COMMAND, 0, UI_DLG_PAGE, 0, true},
      {"a page's initialisation", WM_INITDIALOG, 0, UI_DLG_PAGE, 1, true},
      {"a group dialog's initialisation", WM_INITDIALOG, 0, UI_DLG_GROUP, 1, true},
      {"Apply", WM_NOTIFY, static_cast<INT>(PSN_APPLY), UI_DLG_SUB_PAGE, 5, true},
      {"a tab change has a slot and no handler", WM_NOTIFY, static_cast<INT>(TCN_SELCHANGE), UI_DLG_PAGE, 7, false},
      {"a notification outside the table", WM_NOTIFY, -12345, UI_DLG_PAGE, -1, false},
      {"a message outside the table", WM_SIZE, 0, UI_DLG_PAGE, -1, false},
      {"the warnings", UI_MSG_WARNINGS, 0, UI_DLG_PAGE, 24, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Notification codes such as PSN_APPLY are unsigned constants that wrap below zero. The table
    // stores them as INT, and the cast back restores the same bits.
    notify.code = static_cast<UINT>(c.code);
    UiSlotHandler handler = nullptr;
    // No case expects -2, so a lookup that left the slot unwritten would not pass for one that
    // answered -1.
    INT slot = -2;
    EXPECT_EQ(ui_LookupSlotHandler(c.message, 0, reinterpret_cast<LPARAM>(&notify), c.kind, &handler,
                                   &slot),
              c.handled);
    EXPECT_EQ(slot, c.slot);
    EXPECT_EQ(handler != nullptr, c.handled);
  }
  // The page and group kinds run different initialisations.
  UiSlotHandler page = nullptr, group = nullptr;
  INT slot = 0;
  // Both kinds find slot 1 for WM_INITDIALOG, as the table above shows, so the slot number alone
  // does not pick the handler; the dialog kind takes part too.
  ui_LookupSlotHandler(WM_INITDIALOG, 0, 0, UI_DLG_PAGE, &page, &slot);
  ui_LookupSlotHandler(WM_INITDIALOG, 0, 0, UI_DLG_GROUP, &group, &slot);
  EXPECT_NE(page, group);
  // A dialog procedure answers 0 for what it does not handle.
  notify.code = static_cast<UINT>(-12345);
  // The window is null here: a notification without a handler has to be answered before any window
  // data is needed.
  EXPECT_EQ(ui_EngineDialogProc(nullptr, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify), 1,
                                UI_DLG_PAGE),
            0);
}

// Handlers that answer from a table of answers, one per control.
INT_PTR g_answers[3];
// Counters and answers are globals because a control record holds a plain function pointer, which
// cannot carry captured state. Each case has to set both again before it dispatches.
INT g_calls;
// The control id serves as the index into g_answers, so a record that uses this handler must have
// an id from 0 to 2. The record with id 3 has no handler and so does not get here.
INT_PTR Answering(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord* record,
                  const void*) {
  ++g_calls;
  return g_answers[record->controlId];
}

// An answer of 0 is neutral and does not overwrite an earlier one: {0, 1, 0} gives 1. Of several
// others the last wins, so {2, 0, 5} gives 5. UI_MSG_VALIDATE stops at the first instead: {0, 7,
// 9} gives 7 after two calls, and the third control is not asked.
TEST_F(EngineTest, TheAnswersOfSeveralControlsCombine) {
  const UiControlRecord controls[] = {
      {0, 0, nullptr, UI_CTL_CUSTOM, Answering, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
      {1, 0, nullptr, UI_CTL_CUSTOM, Answering, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
      {2, 0, nullptr, UI_CTL_CUSTOM, Answering, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
      {3, 0, nullptr, UI_CTL_CUSTOM, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
  };
  struct Case {
    const char* name;
    UINT message;
    INT_PTR answers[3];
    INT_PTR combined;
    INT calls;
  } const cases[] = {
      {"one refusal among three keeps the page", WM_NOTIFY, {0, 1, 0}, 1, 3},
      {"the last differing answer wins", WM_NOTIFY, {2, 0, 5}, 5, 3},
      {"all neutral", WM_NOTIFY, {0, 0, 0}, 0, 3},
      {"validation ends at the first differing answer", UI_MSG_VALIDATE, {0, 7, 9}, 7, 2},
  };
  UiDispatchContext context{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::copy(std::begin(c.answers), std::end(c.answers), g_answers);
    g_calls = 0;
    // Four records go in but at most three calls come out: the record without a handler is passed
    // over and has no effect on the combined answer.
    EXPECT_EQ(ui_DispatchToControls(&context, c.message, 0, 0, controls, 4, 0), c.combined);
    EXPECT_EQ(g_calls, c.calls);
  }
}

// In the application mode the answer is 1 whatever the title. In the default mode the title
// decides: 2 for the container's text, 3 for a built-in title, 0 for neither. Text that belongs to
// the printer's name does not count, so "Printing Preferences Lab Properties" gives 0, while a
// second occurrence beside the name gives 2.
TEST_F(EngineTest, ThePreferencesWindowIsKnownByItsTitle) {
  struct Case {
    const char* name;
    const char16_t* title;
    const char16_t* printer;
    WORD mode;
    INT host;
  } const cases[] = {
      {"an application's own sheet", u"Office M640xe Printing Preferences", u"Office M640xe",
       UI_MODE_DOCUMENT_APPLICATION, 1},
      {"the container's own text", u"Office M640xe Printing Preferences", u"Office M640xe",
       UI_MODE_DOCUMENT_DEFAULT, 2},
      {"a built-in title", u"Office M640xe Druckeinstellungen", u"Office M640xe",
       UI_MODE_DOCUMENT_DEFAULT, 3},
      {"another default sheet", u"Office M640xe Properties", u"Office M640xe",
       UI_MODE_DOCUMENT_DEFAULT, 0},
      {"the text only in the printer's name", u"Printing Preferences Lab Properties",
       u"Printing Preferences Lab", UI_MODE_DOCUMENT_DEFAULT, 0},
      {"the text twice, once beside the printer's name",
       u"Printing Preferences Lab Printing Preferences", u"Printing Preferences Lab",
       UI_MODE_DOCUMENT_DEFAULT, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The sheet's frame, owned by the window that opened it, and a page.
    HWND opener = CreateWindowExW(0, u"STATIC", u"Printers", WS_POPUP, 0, 0, 100, 100, nullptr,
                                  nullptr, nullptr, nullptr);
    // For a WS_POPUP window the parent argument names the owner, so `opener` owns the frame. The
    // page below is WS_CHILD, a true child, and the detection has to climb from it to the frame.
    HWND frame = CreateWindowExW(0, u"STATIC", c.title, WS_POPUP, 0, 0, 100, 100, opener, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    HWND page = CreateWindowExW(0, u"STATIC", u"page", WS_CHILD, 0, 0, 10, 10, frame, nullptr,
                                nullptr, nullptr);
    EXPECT_EQ(ui_DetectPreferencesHost(frame, c.printer, c.mode), c.host);
    EXPECT_EQ(ui_DetectPreferencesHost(page, c.printer, c.mode), c.host) << "from a page too";
    // Destroying the frame takes its child page with it, so the page needs no call of its own.
    DestroyWindow(frame);
    DestroyWindow(opener);
    // A frame that nothing opened has no title to look at.
    HWND alone = CreateWindowExW(0, u"STATIC", c.title, WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    // The title is the same as before but there is no owner, so the cases that gave 2 or 3 now
    // give 0. The application mode does not depend on the title and stays at 1.
    EXPECT_EQ(ui_DetectPreferencesHost(alone, c.printer, c.mode),
              c.mode == UI_MODE_DOCUMENT_DEFAULT ? 0 : 1);
    DestroyWindow(alone);
  }
}

// One dialog window holding a snapshot of the printer's settings, with the
// copies edit and the orientation radios of the paper page.
class CommitTest : public EngineTest {
 protected:
  // The steps build on each other: session, database and group state, then the window, then the
  // context that ties them together, then the control states. A fatal failure here skips the test
  // body, but TearDown still runs.
  void SetUp() override {
    EngineTest::SetUp();
    root_ = ui_CreateSheetSession(printer_, nullptr, 0);
    ASSERT_NE(root_, nullptr);
    session_ = root_->session;
    session_->db = ddd_OpenForPrinter(printer_);
    session_->permission = 1;
    // The group number 1 must agree with context_.group, with the records in controls_ and with
    // the group the tests pass to ui_DispatchMessage. The record points at layout_, a member,
    // which outlives the session.
    const UiSheetRecord record{1, &layout_, nullptr};
    session_->groups = ui_CreateGroupState(&record, 1);
    // Windows of the system dialog class have the DWLP_USER slot, which a plain control class
    // would not provide. The root snapshot is stored there before any control state is created.
    window_ = CreateWindowExW(0, u"#32770", u"page", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    SetWindowLongPtrW(window_, DWLP_USER, reinterpret_cast<LONG_PTR>(root_));
    context_.window = window_;
    context_.group = 1;
    context_.db = session_->db;
    // The context points into the snapshot's current copy instead of holding its own, so what a
    // test sets or commits through the context is the sheet's live state.
    context_.settings = root_->current.settings;
    context_.printerData = root_->current.printerData;
    // States come first because they hold the slots, then the values are loaded from the settings,
    // then the option states are brought in line with those values. Tests that add a record of
    // their own follow the same order.
    ASSERT_TRUE(ui_InitControlStates(&context_, controls_, 2));
    ASSERT_TRUE(ui_LoadControlValues(&context_, controls_, 2));
    ASSERT_TRUE(ui_SyncOptionStates(&context_, controls_, 2));
  }
  // Teardown runs backwards: control states while the window still exists, then the window, then
  // the session, then the base. window_ is null if SetUp stopped early, and root_ may be null as
  // well.
  void TearDown() override {
    if (window_ != nullptr) {
      ui_ReleaseControlStates(&context_, controls_, 2);
      DestroyWindow(window_);
    }
    ui_DestroySheetSession(&root_);
    EngineTest::TearDown();
  }

  static constexpr UiValueKey kCopies[] = {{DDMID_COPIES, 3}};
  static constexpr UiValueKey kOrientation[] = {{DDMID_ORIENTATION, 3}};
  // The tests rely on the order: index 0 is the copies edit, index 1 the orientation control. The
  // count 2 is repeated in layout_, SetUp and TearDown and must change with the array.
  const UiControlRecord controls_[2] = {
      {1011, 1, kCopies, UI_CTL_EDIT, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
      {3836, 1, kOrientation, UI_CTL_CUSTOM, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
  };
  // 9999 is the help topic that the help test expects to receive.
  UiControlLayout layout_{controls_, 2, 9999, nullptr, nullptr, nullptr};
  UiSettingsSnapshot* root_ = nullptr;
  UiSheetSession* session_ = nullptr;
  HWND window_ = nullptr;
  UiDispatchContext context_{};
};

// The answers are 3 for an unchanged value, 2 while another commit runs, -1 for a value without an
// option and 1 for a commit that wrote. The cases share one set of settings, so landscape must
// come last: once it is stored, 1 would no longer be the value held.
TEST_F(CommitTest, ACommitWritesOnlyAChangeTheRulesAccept) {
  const UiControlRecord* orientation = &controls_[1];
  const UiValueSlot* slot = ui_GetCurrentValueSlot(window_, orientation);
  ASSERT_NE(slot, nullptr);
  ASSERT_EQ(ui_GetCurrentOptionIndex(window_, orientation), 0) << "portrait, the first option";
  struct Case {
    const char* name;
    ULONGLONG value;
    bool busy;
    INT answer;
    LONGLONG stored;
  } const cases[] = {
      {"the value it holds", 1, false, 3, 1},
      {"another commit is running", 2, true, 2, 1},
      {"a value no option has", 3, false, -1, 1},
      {"landscape", 2, false, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The busy case offers 2, the same value the last case gets accepted, so only the guard can be
    // the reason for its refusal.
    session_->commitGuard = c.busy ? 1 : 0;
    WORD* changed = nullptr;
    EXPECT_EQ(ui_CommitControlValue(&context_, orientation, slot, &c.value, &changed), c.answer);
    EXPECT_EQ(Get(context_.settings, DDMID_ORIENTATION), c.stored);
    if (c.answer == 1) {
      ASSERT_NE(changed, nullptr);
      // The page turned: the binding, staple and punch positions follow it.
      std::vector<WORD> ids;
      // The list ends with a 0 id. The committed setting comes first, followed by the settings
      // that changed because of it.
      for (const WORD* id = changed; *id != 0; ++id) ids.push_back(*id);
      EXPECT_THAT(ids, ::testing::ElementsAre(DDMID_ORIENTATION, 267, 320, 341));
      // The commit must leave the guard at 0, or the next commit would be turned away as busy.
      EXPECT_EQ(session_->commitGuard, 0u);
    } else {
      EXPECT_EQ(changed, nullptr);
    }
    // The caller owns the list. In the three cases that write nothing the pointer is still null,
    // so the free call has to accept null.
    ui_FreeNoResult(changed);
  }
}

TEST_F(CommitTest, ValuesAreReadForSettingsOnly) {
  // A control bound to an item keeps what its handler put into its slot.
  static constexpr UiValueKey kItem[] = {{0x9020, 1}};
  const UiControlRecord item{3833, 1, kItem, UI_CTL_PUSH, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr};
  // This record is a local and not part of controls_, so the states made for it must be released
  // in this test; TearDown covers only the fixture's two.
  ASSERT_TRUE(ui_InitControlStates(&context_, &item, 1));
  UiValueSlot* slot = ui_GetCurrentValueSlot(window_, &item);
  ASSERT_NE(slot, nullptr);
  slot->value = 77;
  EXPECT_TRUE(ui_LoadControlValues(&context_, &item, 1));
  EXPECT_EQ(slot->value, 77u);
  ui_ReleaseControlStates(&context_, &item, 1);
  // The copies edit's range is the one the settings catalogue gives the
  // setting: one copy up to the model's most.
  INT low = 0, high = 0;
  EXPECT_TRUE(ui_GetValueRange(&context_, &controls_[0], &low, &high));
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 999);
}

TEST_F(CommitTest, RestoreDefaultsResetsTheGroupsSettings) {
  Set(context_.settings, DDMID_ORIENTATION, DMORIENT_LANDSCAPE);
  Set(context_.settings, DDMID_COPIES, 5);
  static constexpr DWORD kNotCollected = UI_FLAG_NOT_COLLECTED;
  // Two records below carry setting 16, and each is left out for its own reason: one has no
  // control id, the other has the flag UI_FLAG_NOT_COLLECTED. The 2 written to it must therefore
  // survive.
  static constexpr UiValueKey kDuplex[] = {{16, 3}};
  const UiControlRecord controls[] = {
      controls_[0],
      controls_[1],
      {UI_ID_NONE, 1, kDuplex, UI_CTL_CUSTOM, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
      {1012, 1, kDuplex, UI_CTL_COMBO, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE, &kNotCollected},
  };
  Set(context_.settings, 16, 2);
  WORD* list = nullptr;
  // Despite its name this call also resets: nothing else runs before the values are read back as 1
  // copy and portrait. The list names the settings in record order, ends with 0 and is the
  // caller's to free with GlobalFree.
  ASSERT_TRUE(ui_ListDefaultableSettings(&context_, controls, 4, &list));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list[0], DDMID_COPIES);
  EXPECT_EQ(list[1], DDMID_ORIENTATION);
  EXPECT_EQ(list[2], 0);
  GlobalFree(list);
  EXPECT_EQ(Get(context_.settings, DDMID_COPIES), 1);
  EXPECT_EQ(Get(context_.settings, DDMID_ORIENTATION), DMORIENT_PORTRAIT);
  EXPECT_EQ(Get(context_.settings, 16), 2) << "the page's own record and a left-out record";
}

TEST_F(CommitTest, ALockedPrinterKeepsItsForcedValuesOnRestore) {
  // The lock is written with a null settings pointer, so it lives in the printer data alone.
  ASSERT_TRUE(ui_WriteSetting(5186, nullptr, context_.printerData, 1));
  Set(context_.settings, 270, 2);
  Set(context_.settings, 15, 2);
  Set(context_.settings, 345, 0);
  // Only 270 is passed, yet 15 and 345 change as well: under the lock one reset puts all three at
  // their forced value 1, from 2, 2 and 0.
  EXPECT_TRUE(ui_ResetSettingForDefaults(window_, context_.db, context_.settings, 270,
                                         context_.printerData));
  EXPECT_EQ(Get(context_.settings, 270), 1);
  EXPECT_EQ(Get(context_.settings, 15), 1);
  EXPECT_EQ(Get(context_.settings, 345), 1);
  // The lock's own settings are never reset.
  EXPECT_TRUE(ui_ResetSettingForDefaults(window_, context_.db, context_.settings, 5186,
                                         context_.printerData));
  LONGLONG scope = 0;
  ASSERT_TRUE(ui_ReadSetting(5186, context_.settings, context_.printerData, &scope));
  EXPECT_EQ(scope, 1);
}

TEST_F(CommitTest, HelpGoesToTheDriversHelpFileByItsExtension) {
  struct Case {
    const char* name;
    const char16_t* file;
    const char16_t* kind;  // empty: no help shown
    UINT command;
  } const cases[] = {
      {"HTML help", u"C:\\Help\\m640xe.chm", u"html", HH_HELP_CONTEXT},
      {"WinHelp", u"C:\\Help\\m640xe.hlp", u"winhelp", HELP_CONTEXT},
      {"an extension in capitals is not recognised", u"C:\\Help\\M640XE.CHM", u"", 0},
      {"no extension", u"C:\\Help\\m640xe", u"", 0},
  };
  NMHDR notify{};
  notify.code = static_cast<UINT>(PSN_HELP);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lstrcpynW(session_->helpFile, c.file, MAX_PATH);
    // The recorded help calls pile up over the cases, so each case compares against the count
    // taken just before it.
    const size_t before = ctl::HelpCalls().size();
    UiSlotHandler handler = nullptr;
    INT slot = 0;
    ASSERT_TRUE(ui_LookupSlotHandler(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify), UI_DLG_PAGE,
                                     &handler, &slot));
    // The answer is 1 even when the extension is not recognised and no help opens, so it cannot be
    // used to tell whether help appeared.
    EXPECT_EQ(ui_DispatchMessage(window_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify), 1,
                                 UI_DLG_PAGE, handler),
              1);
    const auto calls = ctl::HelpCalls();
    if (std::u16string(c.kind).empty()) {
      EXPECT_EQ(calls.size(), before);
      // Without a new call the last record, if there is one, belongs to an earlier case and must
      // not be checked.
      continue;
    }
    ASSERT_EQ(calls.size(), before + 1);
    EXPECT_EQ(calls.back().kind, c.kind);
    EXPECT_EQ(calls.back().file, c.file);
    EXPECT_EQ(calls.back().command, c.command);
    EXPECT_EQ(calls.back().data, 9999u) << "the layout's help topic";
  }
}

TEST_F(CommitTest, PicturesKeepTheirBackgroundPerControl) {
  // For a child window the menu argument carries the control id. Entries are added and found by
  // window but removed by this id, 1187.
  HWND picture = CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, 10, 10, window_,
                                 reinterpret_cast<HMENU>(1187), nullptr, nullptr);
  HWND other = CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, 10, 10, window_,
                               reinterpret_cast<HMENU>(1186), nullptr, nullptr);
  ASSERT_NE(picture, nullptr);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(ui_FindPictureCacheEntry(picture), nullptr);
  // The memory DC and the bitmap are created inside the call and the test keeps no handle to them,
  // so from here on only the cache entry refers to them.
  EXPECT_EQ(ui_AddPictureCacheEntry(picture, CreateCompatibleDC(screen),
                                    CreateCompatibleBitmap(screen, 4, 4), 7, 8),
            1);
  EXPECT_EQ(ui_AddPictureCacheEntry(other, nullptr, nullptr, 0, 0), 1);
  UiPictureBackground* entry = ui_FindPictureCacheEntry(picture);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->value1, 7u);
  EXPECT_EQ(entry->next, ui_FindPictureCacheEntry(other)) << "appended at the end";
  // The removed entry is the head of the list, so the session's list has to go on from the next
  // one; the second picture must still be found.
  ui_RemovePictureCache(session_, 1187);
  EXPECT_EQ(ui_FindPictureCacheEntry(picture), nullptr);
  EXPECT_NE(ui_FindPictureCacheEntry(other), nullptr);
  // A window of no dialog has no cache.
  EXPECT_EQ(ui_AddPictureCacheEntry(window_, nullptr, nullptr, 0, 0), 0);
  ReleaseDC(nullptr, screen);
  // The rest goes with the session.
}

TEST_F(CommitTest, TheSummaryLineIsKeptOnlyWhenShort) {
  WCHAR text[256] = {};
  EXPECT_TRUE(ui_SetSummaryText(session_, u"A4, 2 copies, duplex"));
  ASSERT_TRUE(ui_GetSummaryText(session_, text, 256));
  EXPECT_EQ(std::u16string(text), u"A4, 2 copies, duplex");
  // 128 characters are refused and 127 accepted, which makes 128 WCHARs with the terminator. A
  // line that is too long is not cut down; the call fails and the earlier text remains.
  const std::u16string longLine(128, u'x');
  EXPECT_FALSE(ui_SetSummaryText(session_, longLine.c_str()));
  ASSERT_TRUE(ui_GetSummaryText(session_, text, 256));
  EXPECT_EQ(std::u16string(text), u"A4, 2 copies, duplex") << "the old line stays";
  EXPECT_TRUE(ui_SetSummaryText(session_, std::u16string(127, u'y').c_str()));
}

TEST_F(CommitTest, AControlShowsTheFirstOfItsSettingsThatIsShown) {
  static constexpr UiValueKey kTwo[] = {{DDMID_ORIENTATION, 3}, {16, 3}};
  const UiControlRecord both{1012, 2, kTwo, UI_CTL_COMBO, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE,
                             nullptr};
  ASSERT_TRUE(ui_InitControlStates(&context_, &both, 1));
  ASSERT_TRUE(ui_LoadControlValues(&context_, &both, 1));
  ASSERT_TRUE(ui_SyncOptionStates(&context_, &both, 1));
  // Index 0 is the orientation key, the first in kTwo; index 1 is setting 16.
  EXPECT_EQ(ui_GetCurrentKeyIndex(window_, &both), 0);
  // Orientation hidden: the duplex key takes over.
  ASSERT_TRUE(ui_SetSettingDisplayState(window_, DDMID_ORIENTATION, UI_STATE_HIDDEN));
  // The key index is chosen in the sync, so it is run again after the display state changes and
  // before the index is read.
  ASSERT_TRUE(ui_SyncOptionStates(&context_, &both, 1));
  EXPECT_EQ(ui_GetCurrentKeyIndex(window_, &both), 1);
  EXPECT_EQ(ui_GetCurrentKeyId(window_, &both), 16);
  WORD state = 99;
  EXPECT_TRUE(ui_GetControlState(window_, &both, &state, nullptr));
  EXPECT_EQ(state, UI_STATE_NORMAL);
  // The key that follows another control's setting.
  EXPECT_TRUE(ui_SyncKeyIndexFromControl(window_, &both, 1, 3836));
  EXPECT_EQ(ui_GetCurrentKeyId(window_, &both), DDMID_ORIENTATION);
  EXPECT_FALSE(ui_SyncKeyIndexFromControl(window_, &both, 1, 4444));
  ui_ReleaseControlStates(&context_, &both, 1);
}

TEST_F(CommitTest, QueuedWarningsShowOnceWhenTheSheetFirstPaints) {
  // Builds each warning as a block of its own, since the session clears its entries once they are
  // shown and could not do that with a literal. The size counts the terminator and is in bytes,
  // not characters.
  auto text = [](const char16_t* t) {
    const size_t bytes = (std::u16string(t).size() + 1) * sizeof(WCHAR);
    auto* copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, bytes));
    std::memcpy(copy, t, bytes);
    return copy;
  };
  session_->warnings[0] = text(u"The paper was changed to Letter.");
  session_->warnings[1] = text(u"Print mode was reset.");
  ctl::ClearMessageBoxCalls();
  // Looks up the handler and then dispatches to it, as a dialog procedure would, with the page
  // kind and group 1.
  auto dispatch = [&](UINT message) {
    UiSlotHandler handler = nullptr;
    INT slot = 0;
    EXPECT_TRUE(ui_LookupSlotHandler(message, 0, 0, UI_DLG_PAGE, &handler, &slot));
    return ui_DispatchMessage(window_, message, 0, 0, 1, UI_DLG_PAGE, handler);
  };
  MSG posted{};
  EXPECT_EQ(dispatch(WM_ERASEBKGND), 0);
  // PM_REMOVE takes the message off the queue, so the second look can only find one posted by the
  // second paint. Both warnings are still waiting then, so it is the first paint that counts and
  // not whether warnings are left.
  EXPECT_TRUE(PeekMessageW(&posted, window_, UI_MSG_WARNINGS, UI_MSG_WARNINGS, PM_REMOVE));
  EXPECT_EQ(dispatch(WM_ERASEBKGND), 0);
  EXPECT_FALSE(PeekMessageW(&posted, window_, UI_MSG_WARNINGS, UI_MSG_WARNINGS, PM_REMOVE))
      << "only the first paint looks";
  // The posted message was removed above, so it is delivered by hand. The boxes then appear in the
  // order of the array.
  dispatch(UI_MSG_WARNINGS);
  const auto boxes = ctl::MessageBoxCalls();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, u"The paper was changed to Letter.");
  EXPECT_EQ(boxes[1].text, u"Print mode was reset.");
  WCHAR caption[128] = {};
  LoadStringW(utl_GetResourceModule(), 265, caption, 128);
  EXPECT_EQ(boxes[0].caption, caption);
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, UINT(MB_ICONWARNING));
  EXPECT_EQ(session_->warnings[0], nullptr);
}

TEST_F(CommitTest, HandlersKeepTheirDataPerControl) {
  int first = 1, second = 2;
  // Data is kept under kind, window, control id and one more number, here 7. A second attach under
  // the same key answers 2 and leaves the first pointer in place; kind 3 is refused with -1.
  EXPECT_EQ(ui_AttachControlData(0, window_, 1006, 7, &first), 0);
  EXPECT_EQ(ui_AttachControlData(0, window_, 1006, 7, &second), 2);
  EXPECT_EQ(ui_AttachControlData(1, window_, 1006, 7, &second), 0) << "another kind";
  EXPECT_EQ(ui_AttachControlData(3, window_, 1006, 7, &second), -1);
  EXPECT_EQ(ui_GetControlData(0, window_, 1006, 7), &first);
  EXPECT_EQ(ui_GetControlData(0, window_, 1006, 8), nullptr);
  // Detaching hands the pointer back and does not free it; the data here are locals of the test.
  EXPECT_EQ(ui_DetachControlData(0, window_, 1006, 7), &first);
  EXPECT_EQ(ui_GetControlData(0, window_, 1006, 7), nullptr);
  EXPECT_EQ(ui_DetachControlData(1, window_, 1006, 7), &second);
}

TEST_F(EngineTest, KeyedListPositionsCountFromTheTail) {
  UiKeyedList* list = ui_KeyedListCreate();
  ASSERT_NE(list, nullptr);
  // Each variable holds a different number, so the order of the list can be read as plain
  // integers: a is 0, b is 1, and so on.
  int a = 0, b = 1, c = 2, d = 3, e = 4;
  ASSERT_TRUE(ui_KeyedListPush(list, 1, 0, &a));
  ASSERT_TRUE(ui_KeyedListPush(list, 2, 0, &b));
  ASSERT_TRUE(ui_KeyedListPush(list, 3, 5, &c));
  auto order = [&] {
    std::vector<int> out;
    for (INT i = 0; i < ui_KeyedListCount(list); ++i) out.push_back(*static_cast<int*>(ui_KeyedListGetAt(list, i)));
    return out;
  };
  EXPECT_EQ(order(), (std::vector<int>{0, 1, 2}));
  // An insert puts the item in front of the one now at that position: {0, 1, 2} with 3 at position
  // 1 becomes {0, 3, 1, 2}.
  EXPECT_TRUE(ui_KeyedListInsertAt(list, 1, 9, 0, &d));
  EXPECT_EQ(order(), (std::vector<int>{0, 3, 1, 2}));
  EXPECT_TRUE(ui_KeyedListInsertAt(list, 0, 9, 0, &e));
  // Position 5 equals the count at this point and appends. The list then has six items, so 7 lies
  // past the end and is refused. The pointer to `a` is now in the list twice, which is allowed.
  EXPECT_TRUE(ui_KeyedListInsertAt(list, 5, 9, 0, &a));
  EXPECT_FALSE(ui_KeyedListInsertAt(list, 7, 9, 0, &a));
  EXPECT_EQ(order(), (std::vector<int>{4, 0, 3, 1, 2, 0}));
  EXPECT_TRUE(ui_KeyedListRemoveAt(list, 5));
  EXPECT_TRUE(ui_KeyedListRemoveAt(list, 0));
  // Two removals leave four items, at positions 0 to 3, so position 4 no longer exists.
  EXPECT_FALSE(ui_KeyedListRemoveAt(list, 4));
  EXPECT_EQ(order(), (std::vector<int>{0, 3, 1, 2}));
  // Finding by key and sub-key, any sub-key with 0xFFFF.
  EXPECT_EQ(ui_KeyedListFindNode(list, 3, 4, nullptr), nullptr);
  ASSERT_NE(ui_KeyedListFindNode(list, 3, UI_KEYED_ANY, nullptr), nullptr);
  EXPECT_TRUE(ui_KeyedListRemove(list, 3, 5));
  EXPECT_FALSE(ui_KeyedListRemove(list, 3, 5));
  EXPECT_EQ(ui_KeyedListGetAt(list, 9), nullptr);
  // The items point at locals, so destroying the list must leave the data alone; it also sets the
  // caller's pointer to null.
  ui_KeyedListDestroy(&list);
  EXPECT_EQ(list, nullptr);
}

}  // namespace
