// What the dialog engine asks of the settings model: the option list of a
// setting, the constraint check of a setting or a proposed value, the
// resolution of a checked change, and the rule steps of the whole-settings
// check (ui_rules.cpp carries them to the catalogue and the rules).
#pragma once

#include <platform/win32.h>

#include "settings/cat.h"
#include "description/ddd_db.h"
#include "setstore.h"

#include <vector>

// List styles.
inline constexpr WORD UI_LIST_NONE = 0;
inline constexpr WORD UI_LIST_ON_OFF = 1;
inline constexpr WORD UI_LIST_ENUMERATED = 2;
inline constexpr WORD UI_LIST_SINGLE = 3;
inline constexpr WORD UI_LIST_RANGE = 4;
inline constexpr WORD UI_LIST_FREE_RANGE = 6;

struct UiOptionItem {
  ULONGLONG value;  // a number, or the address of a text for type 6
  WORD type;
  LPWSTR name;  // GlobalAlloc
  HICON icon;   // the item's picture, owned by the list's catalogue list; may be null
};
struct UiOptionList {
  WORD setting;
  WORD style;
  DWORD count;
  LPWSTR name;  // GlobalAlloc, may be null
  UiOptionItem* items;
  OptionList* catalogue;  // the settings catalogue's list the items come from (owns the icons)
};

// The result of a constraint check: the display state and the first
// conflicting setting.
struct UiConflictState {
  WORD state;
  WORD first;
};

// The option list of a setting as the settings catalogue gives it (its
// items, names and icons; sizes in inches for displayUnit 1), or null when
// it has none (*status 2) or on failure (*status 1).
UiOptionList* ui_BuildOptionList(HANDLE printer, DescriptionDb* db, WORD setting,
                                 SettingsBuffer* settings, PrinterData* printerData,
                                 WORD displayUnit, WORD* status);
void ui_FreeOptionList(UiOptionList* list);

// Runs the constraint rules for setting (value null: the setting as a
// whole) into *result. 0 when the check ran, non-zero on error.
INT ui_RunConstraintCheck(HWND window, DescriptionDb* db, SettingsBuffer* settings,
                          PrinterData* printerData, WORD setting, WORD type, const ULONGLONG* value,
                          UiConflictState* result);
// Decides a checked change (value null: the setting as it stands), asking
// the user where the rules say so: 4 accepted and written with the changes
// it brings (the touched ids in *changed, 0-ended, GlobalAlloc), 3 nothing
// written, 10 warned, 1 refused or failed.
INT ui_HandleValueConflict(HWND window, DescriptionDb* db, SettingsBuffer* settings,
                           PrinterData* printerData, WORD setting, WORD type, LONG size,
                           const ULONGLONG* value, const UiConflictState* check, WORD** changed);

// A number chosen for setting by the sheet itself (not by a control of the
// setting) goes through the rules as a user's choice does: what
// ui_HandleValueConflict answers, 1 when it cannot be checked.
INT ui_CommitSetting(HWND window, DescriptionDb* db, SettingsBuffer* settings,
                     PrinterData* printerData, WORD setting, LONG value);
// The gate at a page's or dialog's OK: whatever order the settings were
// made in, the rules that hold over them are settled (the settings changed
// are told in the notice). false when one cannot be settled: its box was
// shown and the settings are as they were.
bool ui_SettleSheetRules(HWND window, DescriptionDb* db, SettingsBuffer* settings,
                         PrinterData* printerData);

// --- The whole-settings check's rule steps ----------------------------------

// Applies the rule actions of the option record that holds setting's
// current value (the setting record for copies), adding the ids it
// changed to *changed. 0 done, 1 error.
INT ui_ApplyRecordRules(HANDLE printer, DescriptionDb* db, SettingsBuffer* settings,
                        PrinterData* printerData, WORD setting, const ULONGLONG* value, WORD type,
                        DescriptionRecord* record, std::vector<WORD>* changed);
// The value finishing setting 267, 320 or 341 takes for the page's
// orientation and feed. 0 with *value, 1 failure.
INT ui_RemapFinishingSetting(WORD setting, SettingsBuffer* settings, PrinterData* printerData,
                             WORD* value);
// The text that tells the user which settings changed, a GlobalAlloc text
// in *message (null when there is nothing to tell). false on failure.
bool ui_FormatChangedSettings(HMODULE resources, DescriptionDb* db, SettingsBuffer* settings,
                              PrinterData* printerData, const std::vector<WORD>& changed,
                              LPCWSTR argument1, LPCWSTR argument2, LPWSTR* message);
// Whether the scaled document fits the paper: 0 fits, 13 or 14 it does not
// (the message kinds 19 and 18) with the settings involved in *others
// (0-ended, GlobalAlloc; others may be null), other values errors.
INT ui_CheckScaledFit(DescriptionDb* db, SettingsBuffer* settings, PrinterData* printerData,
                      WORD** others);
