// The dialog engine's dispatch: every page, sub-sheet page and group dialog
// maps its window messages to one of 25 slots and lets one dispatcher run
// the slot's handler with a fresh context; the slot handlers pass control
// messages on to the control's own handler or its type's default.
#pragma once

#include <vector>

#include <platform/win32.h>

#include "description/ddd_db.h"
#include "setstore.h"
#include "sheet/ui_tables.h"

// Private messages of the engine.
inline constexpr UINT UI_MSG_REFRESH = 2524;    // wParam: the record that changed; lParam: 0-ended changed ids
inline constexpr UINT UI_MSG_VALIDATE = 2526;   // before a dialog's OK
inline constexpr UINT UI_MSG_RESTORED = 2527;   // after Cancel restored the values
inline constexpr UINT UI_MSG_WARNINGS = 2528;   // show the queued warnings
inline constexpr UINT UI_MSG_GET_GROUP = 2529;  // lParam: INT* receiving the group index
inline constexpr UINT UI_MSG_CONTROL_A = 2530;  // wParam: control id
inline constexpr UINT UI_MSG_CONTROL_B = 2531;
// To a push button's own handler, which answers this same number when the
// button opens nothing now (any other answer: it opens what its data says).
inline constexpr UINT UI_MSG_OPENS_NOTHING = 2532;

inline constexpr INT UI_SLOT_COUNT = 25;
inline constexpr INT UI_SLOT_INITDIALOG = 1;
inline constexpr INT UI_SLOT_SETACTIVE = 2;

struct UiDispatchContext {
  INT message;
  INT result;
  HWND window;
  HWND owner;
  INT permission;
  INT group;
  INT refresh;
  WORD* idList;  // owned, 0-ended
  UiControlHandler defaultHandler;
  const UiControlRecord* control;
  INT buttonKind;
  DescriptionDb* db;
  SettingsBuffer* settings;
  PrinterData* printerData;
  WORD kind;  // UiDialogKind
};
static_assert(sizeof(UiDispatchContext) == 104);

// What a slot handler is given besides the message.
struct UiDispatchFrame {
  UiDispatchContext* context;
  const UiControlRecord* controls;
  DWORD count;
  INT group;
  WORD kind;
};
using UiSlotHandler = INT_PTR (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                  UiDispatchFrame* frame);

// The slot and handler of a message for a dialog kind. false when the
// message has no row (slot -1) or the slot no handler.
bool ui_LookupSlotHandler(UINT message, WPARAM wParam, LPARAM lParam, WORD kind,
                          UiSlotHandler* handler, INT* slot);
// Replaces *handler by own when found is slot (slots above 24 are refused).
bool ui_OverrideSlotHandler(UiSlotHandler own, INT slot, UiSlotHandler* handler, INT found);
// Runs handler with a new context; 0 without a handler.
INT_PTR ui_DispatchMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT group,
                           WORD kind, UiSlotHandler handler);
// Passes a message to every control of the table; the last answer that
// differs from neutral wins (for UI_MSG_VALIDATE the first ends the walk).
INT_PTR ui_DispatchToControls(UiDispatchContext* context, UINT message, WPARAM wParam,
                              LPARAM lParam, const UiControlRecord* controls, DWORD count,
                              INT_PTR neutral);
// The dialog procedure every engine dialog of a group and kind can use.
INT_PTR ui_EngineDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT group,
                            WORD kind);
template <INT Group, WORD Kind>
INT_PTR CALLBACK ui_EngineProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ui_EngineDialogProc(window, message, wParam, lParam, Group, Kind);
}

// Re-reads values and states after a committed change and tells the
// controls which settings changed.
void ui_RefreshGroup(UiDispatchContext* context, const WORD* idList);
// The groups that lie on the context's page: every control of theirs is
// on it. None for another window.
std::vector<INT> ui_GroupsOnPage(const UiDispatchContext* context);
// The control records of the context's window: its own table's, and on a
// page those of the groups that lie on it.
std::vector<const UiControlRecord*> ui_WindowControls(const UiDispatchContext* context);
// Whether a group's controls leave a user nothing to set on this model:
// each shows only settings the model lacks or fixes to one value (with
// opener: or that the window of the context offers already), or is a
// picture, a text or a button that closes, restores, helps or does
// nothing.
bool ui_HoldsNothingToSet(const UiDispatchContext* context, INT group, bool opener);
// Whether the group dialog or sub-sheet a push button of the context's
// window opens would hold nothing to set (a sub-sheet: the page it starts
// on, or every page), or the button's own handler says it opens nothing
// (UI_MSG_OPENS_NOTHING).
bool ui_OpensNothingToSet(const UiDispatchContext* context, const UiControlRecord& button);
// Page activation (also after a modal dialog closed); afterRefusal keeps
// the display unit.
INT_PTR ui_ActivatePage(UiDispatchContext* context, const UiControlRecord* controls, DWORD count,
                        bool afterRefusal);
// Enables, disables, shows or hides a window by a display state and the
// user's permission.
void ui_ApplyWindowState(HWND window, const UiControlRecord* record, INT permission, WORD state);

// Context accessors for the handlers.
HWND ui_CtxGetWindow(const UiDispatchContext* context);
INT ui_CtxGetGroupIndex(const UiDispatchContext* context);
INT ui_CtxGetPermission(const UiDispatchContext* context);
bool ui_CtxGetBuffers(const UiDispatchContext* context, SettingsBuffer** settings,
                      PrinterData** printerData);
DescriptionDb* ui_CtxGetDescription(const UiDispatchContext* context);
// Asks for a refresh after the handler returns; a new id list replaces
// (and frees) the old one.
void ui_CtxSetRefresh(UiDispatchContext* context, INT flag, WORD* idList,
                      const UiControlRecord* control);
bool ui_CtxIdListContains(const UiDispatchContext* context, WORD id);
