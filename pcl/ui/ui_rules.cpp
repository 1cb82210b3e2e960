// The settings model's side of the dialog engine before the constraint
// rules exist: option lists read from the description data, checks that
// find no conflict, and changes written as they are. Alone in its file so
// that the rule engine can take its place call by call.
#include "ui_rules.h"

#include "cat.h"
#include "dm.h"
#include "ui_services.h"

#include <cstring>
#include <string>

// Builds option lists from the description database and carries a changed setting through check,
// write and message without applying constraints. A list lives in GlobalAlloc memory with its own
// copies of the texts, and the caller gives it back through ui_FreeOptionList. For a change, the
// check fills a conflict state, the conflict handler takes that state and stores the value in the
// settings, and the formatter reads the settings back to describe the changed ids. Nothing is kept
// between calls.
UiOptionList* ui_BuildOptionList(DescriptionDb* db, WORD setting, SettingsBuffer* /*settings*/,
                                 PrinterData* /*printerData*/, WORD* status) {
  WORD ignored = 0;
  if (status == nullptr) status = &ignored;
  *status = 1;
  if (db == nullptr) return nullptr;
  WORD style = 0;
  WORD count = 0;
  LPCWSTR name = nullptr;
  DescriptionRecord* record = nullptr;
  WORD infoStatus = 0;
  if (!ddd_GetSettingInfo(db, setting, &style, &count, &name, &record, &infoStatus)) {
    *status = infoStatus == 2 ? 2 : 1;
    return nullptr;
  }
  auto* list = static_cast<UiOptionList*>(GlobalAlloc(GPTR, sizeof(UiOptionList)));
  bool ok = list != nullptr;
  if (ok) {
    list->setting = setting;
    list->style = style;
    list->name = ddd_DupText(name, 0xFFFF);
    // One slot more than count, so a setting with no options still gets a real array and null can
    // only mean a failed allocation.
    list->items =
        static_cast<UiOptionItem*>(GlobalAlloc(GPTR, sizeof(UiOptionItem) * (count + 1u)));
    ok = list->items != nullptr;
  }
  // The name was duplicated above, so the list does not depend on the record once it is released.
  ddd_ReleaseRecord(record);
  for (WORD position = 1; ok && position <= count; ++position) {
    LPWSTR itemName = nullptr;
    void* value = nullptr;
    WORD type = 0;
    if (ddd_GetOptionValueCopy(db->model, db->companion, setting, position, &itemName, &value,
                               &type) != 0) {
      continue;  // an option the description cannot give is left out
    }
    // Positions count from 1, while items are packed from 0. If the second of three options cannot
    // be read, positions 1 and 3 land in items[0] and items[1], and count ends at 2.
    UiOptionItem& item = list->items[list->count++];
    item.name = itemName;
    item.type = type;
    if (type == VALTYPE_STRING) {
      item.value = reinterpret_cast<ULONGLONG>(value);  // the item keeps the text
      // Cleared because the item now owns the text; the free below would otherwise release it.
      // Other types are converted into the item's slot, so their copy can go.
      value = nullptr;
    } else if (value != nullptr) {
      cat_StoreTypedValue(type, &item.value, value);
    }
    ui_FreeNoResult(value);
  }
  if (!ok) {
    ui_FreeOptionList(list);
    return nullptr;
  }
  if (list->style == UI_LIST_NONE) {
    ui_FreeOptionList(list);
    *status = 2;
    return nullptr;
  }
  *status = 0;
  return list;
}

// Also takes a partly built list: items may be null after a failed allocation. A value is freed as
// a pointer for string items alone, since other types hold the value itself in the slot.
void ui_FreeOptionList(UiOptionList* list) {
  if (list == nullptr) return;
  for (DWORD i = 0; list->items != nullptr && i < list->count; ++i) {
    ui_FreeNoResult(list->items[i].name);
    if (list->items[i].type == VALTYPE_STRING)
      ui_FreeNoResult(reinterpret_cast<void*>(list->items[i].value));
  }
  ui_FreeNoResult(list->items);
  ui_FreeNoResult(list->name);
  GlobalFree(list);
}

INT ui_RunConstraintCheck(DescriptionDb* db, SettingsBuffer* settings, PrinterData* /*printerData*/,
                          WORD /*setting*/, WORD /*type*/, const ULONGLONG* /*value*/,
                          UiConflictState* result) {
  // A return of 0 means the check ran; the cleared result is what says there is no conflict.
  if (db == nullptr || settings == nullptr || result == nullptr) return 1;
  *result = {};
  return 0;
}

INT ui_HandleValueConflict(HWND /*window*/, DescriptionDb* /*db*/, SettingsBuffer* settings,
                           PrinterData* printerData, WORD setting, WORD type, LONG size,
                           const ULONGLONG* value, const UiConflictState* check, WORD** changed) {
  if (settings == nullptr || value == nullptr || check == nullptr || changed == nullptr) return 1;
  *changed = nullptr;
  // States other than 0 and 15 are refused before anything is written, with *changed already null.
  if (check->state != 0 && check->state != 15) return 1;
  if (dm_SetValue(setting, settings, printerData, type, size, value) != DMA_STATUS_OK) return 1;
  // GPTR zeroes the block, so the second WORD ends the list: setting 267 gives {267, 0}. The
  // caller takes over the block. If the allocation fails the value is still stored and 4 returned,
  // so *changed may be null.
  auto* ids = static_cast<WORD*>(GlobalAlloc(GPTR, 2 * sizeof(WORD)));
  if (ids != nullptr) ids[0] = setting;
  *changed = ids;
  return 4;
}

INT ui_ApplyRecordRules(HANDLE /*printer*/, DescriptionDb* db, SettingsBuffer* settings,
                        PrinterData* /*printerData*/, WORD /*setting*/, const ULONGLONG* /*value*/,
                        WORD /*type*/, DescriptionRecord* /*record*/, std::vector<WORD>* changed) {
  // Reports success without adding to the changed list.
  return db != nullptr && settings != nullptr && changed != nullptr ? 0 : 1;
}

INT ui_RemapFinishingSetting(WORD setting, SettingsBuffer* settings, PrinterData* printerData,
                             WORD* value) {
  if (settings == nullptr || value == nullptr) return 1;
  // Just these three settings are read; for others *value stays untouched and 1 is returned.
  if (setting != 267 && setting != 320 && setting != 341) return 1;
  WORD type = 0;
  LONG size = 0;
  ULONGLONG slot = 0;
  if (dm_GetValue(setting, settings, printerData, &type, &size, &slot) != DMA_STATUS_OK) return 1;
  *value = static_cast<WORD>(cat_ValueToUInt(type, &slot));
  return 0;
}

bool ui_FormatChangedSettings(HMODULE resources, DescriptionDb* db, SettingsBuffer* settings,
                              PrinterData* printerData, const std::vector<WORD>& changed,
                              LPCWSTR /*argument1*/, LPCWSTR /*argument2*/, LPWSTR* message) {
  if (db == nullptr || settings == nullptr || message == nullptr) return false;
  *message = nullptr;
  // Success with a null message: callers must test the pointer as well as the result.
  if (changed.empty()) return true;
  // One "name: value" line per changed setting.
  WCHAR format[64] = {};
  // Either format receives two strings, the setting's name first and then its option's name.
  if (resources == nullptr || LoadStringW(resources, 706, format, 64) <= 0)
    lstrcpynW(format, u"%s: %s", 64);
  std::u16string text;
  for (WORD id : changed) {
    WORD style = 0, count = 0, status = 0;
    LPCWSTR name = nullptr;
    DescriptionRecord* record = nullptr;
    // The result is not checked: a name that stays null is printed as empty text, as is a missing
    // option name.
    ddd_GetSettingInfo(db, id, &style, &count, &name, &record, &status);
    WORD type = 0;
    LONG size = 0;
    ULONGLONG slot = 0;
    LPWSTR optionName = nullptr;
    if (dm_GetValue(id, settings, printerData, &type, &size, &slot) == DMA_STATUS_OK)
      ddd_GetOptionName(db->model, db->companion, id, &slot, &optionName);
    WCHAR line[512] = {};
    wsprintfW(line, format, name != nullptr ? name : u"", optionName != nullptr ? optionName : u"");
    // Released after the line is formatted, because name comes from the same lookup and is not
    // copied here.
    ddd_ReleaseRecord(record);
    ui_FreeNoResult(optionName);
    if (!text.empty()) text += u"\n";
    text += line;
  }
  // Counts the terminator: four characters need (4 + 1) * 2 = 10 bytes. The caller owns the block.
  const size_t bytes = (text.size() + 1) * sizeof(WCHAR);
  *message = static_cast<LPWSTR>(GlobalAlloc(GMEM_FIXED, bytes));
  if (*message == nullptr) return false;
  std::memcpy(*message, text.c_str(), bytes);
  return true;
}

INT ui_CheckScaledFit(DescriptionDb* db, SettingsBuffer* settings, PrinterData* /*printerData*/) {
  // Measures nothing; 0 is the answer whenever both pointers are given.
  return db != nullptr && settings != nullptr ? 0 : 1;
}
