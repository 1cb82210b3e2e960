// Accessors of the constant dialog tables and the common button records.
#include "sheet/ui_tables.h"

#include "sheet/ui_model.h"

#include <iterator>

namespace {

// Defines the standard button records and gives checked, read-only access to the control and
// dialog tables. Searches by control or by shared keys first get the group's table for the window
// and then take the first match in table order. The returned pointers lead into the tables
// themselves, so callers must not free them.
constexpr DWORD kKeepEnabled = UI_FLAG_KEEP_ENABLED;
constexpr UiButtonData kOkButton{UI_BTN_OK, nullptr, 0, 0, UI_ID_NONE, 0, 0, nullptr};
constexpr UiButtonData kCancelButton{UI_BTN_CANCEL, nullptr, 0, 0, UI_ID_NONE, 0, 0, nullptr};
constexpr UiButtonData kDefaultsButton{UI_BTN_DEFAULTS, nullptr, 0, 0, UI_ID_NONE, 0, 0, nullptr};
constexpr UiButtonData kHelpButton{UI_BTN_HELP, nullptr, 0, 0, UI_ID_NONE, 0, 0, nullptr};

// Ids 1091 and 2 both cancel: 2 is IDCANCEL, which Windows also sends for the Esc key. The
// defaults button alone has no flags, so it is not exempt from being disabled without permission.
// Records hold the address of their type data and flags, which is why those are named constants.
constexpr UiControlRecord kCommonButtons[] = {
    {1092, 0, nullptr, UI_CTL_PUSH, nullptr, &kOkButton, UI_ID_NONE, UI_ID_NONE, &kKeepEnabled},
    {1091, 0, nullptr, UI_CTL_PUSH, nullptr, &kCancelButton, UI_ID_NONE, UI_ID_NONE, &kKeepEnabled},
    {2, 0, nullptr, UI_CTL_PUSH, nullptr, &kCancelButton, UI_ID_NONE, UI_ID_NONE, &kKeepEnabled},
    {1090, 0, nullptr, UI_CTL_PUSH, nullptr, &kDefaultsButton, UI_ID_NONE, UI_ID_NONE, nullptr},
    {1341, 0, nullptr, UI_CTL_PUSH, nullptr, &kHelpButton, UI_ID_NONE, UI_ID_NONE, &kKeepEnabled},
};

}  // namespace

const UiControlRecord* ui_CommonButtonRecords(DWORD* count) {
  if (count != nullptr) *count = static_cast<DWORD>(std::size(kCommonButtons));
  return kCommonButtons;
}

bool ui_ControlRecordId(const UiControlRecord* record, INT* id) {
  if (record == nullptr || id == nullptr) return false;
  *id = record->controlId;
  return true;
}

// Answers -1 for a missing record, so that it differs from a record with 0 values.
INT ui_ControlValueCount(const UiControlRecord* record) {
  return record != nullptr ? record->valueCount : -1;
}

const void* ui_ControlTypeData(const UiControlRecord* record) {
  return record != nullptr ? record->typeData : nullptr;
}

bool ui_ControlRecordType(const UiControlRecord* record, INT* type) {
  if (record == nullptr || type == nullptr) return false;
  *type = record->type;
  return true;
}

// The index is unsigned, so the single comparison also rejects a negative number converted to
// DWORD.
const UiControlRecord* ui_ControlRecordAt(const UiControlRecord* table, DWORD count, DWORD n) {
  return table != nullptr && n < count ? &table[n] : nullptr;
}

const UiDialogRecord* ui_DialogRecordAt(const UiDialogRecord* array, DWORD count, DWORD n) {
  return array != nullptr && n < count ? &array[n] : nullptr;
}

const UiValueKey* ui_GetValueKeyAt(const UiControlRecord* record, INT n) {
  if (record == nullptr || record->keys == nullptr || n < 0 || n >= record->valueCount)
    return nullptr;
  return &record->keys[n];
}

// The index is set to 0 even when nothing is found, and 0 is a valid position too, so only the
// return value tells them apart. With keys 10 and 20, setting 20 gives index 1.
bool ui_FindValueKeyIndex(const UiControlRecord* record, WORD setting, INT* index) {
  if (index != nullptr) *index = 0;
  for (INT i = 0; record != nullptr && i < record->valueCount && record->keys != nullptr; ++i) {
    if (record->keys[i].id != setting) continue;
    if (index != nullptr) *index = i;
    return true;
  }
  return false;
}

const UiControlRecord* ui_FindControlInGroup(HWND window, INT group, INT controlId) {
  const UiControlRecord* controls = nullptr;
  DWORD count = 0;
  if (!ui_GetGroupTable(window, group, &controls, &count)) return nullptr;
  for (DWORD i = 0; i < count; ++i)
    if (controls[i].controlId == controlId) return &controls[i];
  return nullptr;
}

// Compares the address of the key arrays, not their contents: two controls are buddies only when
// their records point to the same array. Given an edit field's record and UI_CTL_UPDOWN, it finds
// the up-down control that shares its keys. The record itself is skipped.
const UiControlRecord* ui_FindBuddyControl(HWND window, INT group, const UiControlRecord* record,
                                           INT type) {
  const UiControlRecord* controls = nullptr;
  DWORD count = 0;
  if (record == nullptr || !ui_GetGroupTable(window, group, &controls, &count)) return nullptr;
  for (DWORD i = 0; i < count; ++i)
    if (&controls[i] != record && controls[i].keys == record->keys && controls[i].type == type)
      return &controls[i];
  return nullptr;
}
