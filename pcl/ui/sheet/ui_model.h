// The dialog engine's run-time model of each open dialog: the group table
// from page and group numbers to control tables, a value state per control,
// an option state per setting, the option lists shared by the dialogs of a
// sheet, and the commit of a changed value.
#pragma once

#include <platform/win32.h>

#include "sheet/ui_dispatch.h"
#include "sheet/ui_rules.h"
#include "util/ui_services.h"
#include "sheet/ui_tables.h"

#include <vector>

// The group table and option-list cache of a sheet.
struct UiGroupState {
  const UiControlLayout* table[UI_GROUP_SLOTS];
  UiKeyedList* optionCache;  // keyed by setting id; data UiCachedOptionList
};
struct UiCachedOptionList {
  DWORD setting;
  UiOptionList* list;
  DWORD references;
};

// The value of one key as read from the settings.
struct UiValueSlot {
  WORD id;
  WORD type;
  LONG size;
  ULONGLONG value;
};
struct UiValueEntry {
  INT optionIndex;
  UiValueSlot slot;
};
inline constexpr INT UI_KEY_NONE = -6;
struct UiValueState {
  INT controlId;
  INT currentKey;  // UI_KEY_NONE: none
  INT count;
  UiValueEntry entries[1];  // count of them
};

// The constraint state of a setting and of each of its options.
struct UiOptionState {
  WORD setting;
  INT count;
  UiConflictState whole;
  UiConflictState items[1];  // count of them
};

// Display states of a setting or option.
inline constexpr WORD UI_STATE_NORMAL = 0;
inline constexpr WORD UI_STATE_DISABLED = 1;
inline constexpr WORD UI_STATE_HIDDEN = 6;
inline constexpr WORD UI_STATE_SELECTABLE = 15;

// Page and group entries in the order of a sheet: a page entry followed by
// its group entries.
struct UiSheetRecord {
  INT number;
  const UiControlLayout* layout;
  const UiDialogRecord* dialog;  // null for group entries
};

// Group table.
UiGroupState* ui_CreateGroupState(const UiSheetRecord* records, DWORD count);
void ui_FreeGroupState(UiGroupState** state);
const UiControlLayout* ui_GetGroupEntry(HWND window, INT n);
bool ui_GetGroupTable(HWND window, INT n, const UiControlRecord** controls, DWORD* count);

// Option lists of the sheet (shared, counted).
INT ui_LoadOptionList(HWND window, WORD setting, UiOptionList** list);  // 0, -2 none, -1 failure
void ui_ReleaseOptionList(HWND window, WORD setting);
UiOptionList* ui_FindOptionList(HWND window, WORD setting);
// Builds a setting's cached list again from the description (its holders
// keep their references) with a fresh option state for its items. false
// when the setting has no cached list or the new one cannot be built (the
// old list then stays).
bool ui_RebuildOptionList(HWND window, WORD setting);
INT ui_FindOptionByValue(const UiOptionList* list, ULONGLONG value, WORD type);

// Value states.
UiValueState* ui_FindValueState(HWND window, const UiControlRecord* control);
INT ui_GetCurrentKeyIndex(HWND window, const UiControlRecord* control);
bool ui_SetCurrentKeyIndex(HWND window, const UiControlRecord* control, INT index);
UiValueSlot* ui_GetCurrentValueSlot(HWND window, const UiControlRecord* control);
INT ui_GetCurrentOptionIndex(HWND window, const UiControlRecord* control);

// Option states.
UiOptionState* ui_FindOptionState(HWND window, WORD setting);
// The display state of a setting: the customisation policy first, then its
// constraint state. false without an option state.
bool ui_GetSettingDisplayState(HWND window, WORD setting, WORD* state, WORD* first);
bool ui_GetOptionItemState(HWND window, WORD setting, INT item, WORD* state);

// Building and loading.
bool ui_InitControlStates(UiDispatchContext* context, const UiControlRecord* controls,
                          DWORD count);
void ui_ReleaseControlStates(UiDispatchContext* context, const UiControlRecord* controls,
                             DWORD count);
bool ui_LoadControlValues(UiDispatchContext* context, const UiControlRecord* controls,
                          DWORD count);
bool ui_SyncOptionStates(UiDispatchContext* context, const UiControlRecord* controls,
                         DWORD count);
bool ui_CheckConstraints(UiDispatchContext* context, const UiControlRecord* controls, DWORD count,
                         WORD mask, const WORD* idList);

// Values.
bool ui_GetValueRange(UiDispatchContext* context, const UiControlRecord* control, INT* minimum,
                      INT* maximum);
// Commits a new value of the slot's setting: 1 accepted (written, the ids
// it touched in *changed, a 0-ended GlobalAlloc list), -1 refused or
// failed, 2 locked or another commit running, 3 unchanged.
INT ui_CommitControlValue(UiDispatchContext* context, const UiControlRecord* control,
                          const UiValueSlot* slot, const ULONGLONG* value, WORD** changed);

// Per-control data of the handlers, in three kinds, keyed by control id
// and a sub-key the handler chooses. The data belongs to the handler.
struct UiControlData {
  INT controlId;
  void* data;
};
UiKeyedList* ui_ControlDataList(INT kind, HWND window);
void* ui_GetControlData(INT kind, HWND window, INT controlId, ULONGLONG subKey);
// 0 attached, 2 already present, -1 failure.
INT ui_AttachControlData(INT kind, HWND window, INT controlId, ULONGLONG subKey, void* data);
// The data that was attached (for the caller to free), or null.
void* ui_DetachControlData(INT kind, HWND window, INT controlId, ULONGLONG subKey);

// Restore-defaults of one setting through the constraint rules: setting 12
// by its catalogue default, 5186 and 5187 left alone, a locked printer
// (5186 or 5187 set) forcing the values of 20, 21, 270, 271, 15, 345 and
// 1295. false on a failed read or a rule error.
bool ui_ResetSettingForDefaults(HWND window, DescriptionDb* db, SettingsBuffer* settings,
                                WORD setting, PrinterData* printerData);
// The settings of the group's controls (the dialog's own record, records
// with state flag bit 1 and records without keys left out): counted into
// *keys; with reset, each reset to its default and its id recorded in *ids.
bool ui_CollectChangedSettings(UiDispatchContext* context, const UiControlRecord* controls,
                               DWORD count, INT* keys, std::vector<WORD>* ids, bool reset);
// The 0-ended list (GlobalAlloc) of the ids that were reset; false on
// failure.
bool ui_ListDefaultableSettings(UiDispatchContext* context, const UiControlRecord* controls,
                                DWORD count, WORD** list);

// Further accessors of the model for the handlers.
UiOptionList* ui_GetKeyOptionList(HWND window, const UiControlRecord* control, INT key);
UiOptionList* ui_GetCurrentOptionList(HWND window, const UiControlRecord* control);
// The first item's value of a key's list, or null.
const UiOptionItem* ui_GetKeyOptionData(HWND window, const UiControlRecord* control, INT key);
INT ui_GetKeyOptionIndex(HWND window, const UiControlRecord* control, INT key);
WORD ui_GetCurrentKeyId(HWND window, const UiControlRecord* control);
UiValueSlot* ui_GetKeyValueSlot(UiDispatchContext* context, const UiControlRecord* control, INT key);
// The current option of a setting's list as item and as name; false when
// the setting's control shows none.
bool ui_GetCurrentOptionItem(UiDispatchContext* context, WORD setting, const UiOptionItem** item);
bool ui_GetCurrentOptionName(UiDispatchContext* context, WORD setting, LPCWSTR* name);
bool ui_SetSettingDisplayState(HWND window, WORD setting, WORD state);
bool ui_SetOptionItemState(HWND window, WORD setting, INT item, WORD state);
UiConflictState* ui_OptionStateItem(HWND window, WORD setting, INT item);
// The display state of the control's current setting.
bool ui_GetControlState(HWND window, const UiControlRecord* control, WORD* state, WORD* first);
// Makes current the key of control whose setting is the current setting of
// the other control of the group. false when there is none.
bool ui_SyncKeyIndexFromControl(HWND window, const UiControlRecord* control, INT group,
                                INT otherControlId);
