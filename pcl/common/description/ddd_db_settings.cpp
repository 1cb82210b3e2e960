// Settings and their options as the settings model asks for them: the
// default of a setting, its record, its options as OptionValueRecords, and
// whether a value is one of its options.
#include "description/ddd_db_internal.h"

#include "ddmid.h"
#include "setstore.h"

#include <algorithm>
#include <cstring>

namespace {

// Answers questions about one setting by its ddmid, from the loaded model and companion of a
// DescriptionDb. Each query has the description readers find or build a record or a value block,
// turns their result into a DDB status, and hands what was found to the caller. Records go back
// through ddd_ReleaseRecord or ddd_FreeRecordRef, and defaults from ddd_GetSettingDefault through
// ddd_FreeSettingDefault. The kind tests keep a lookup that hit some other record from passing as
// a setting or an option.
bool IsSettingKind(WORD kind) {
  return kind == DDD_KIND_PRINTER_SETTING || kind == DDD_KIND_DOCUMENT_SETTING;
}
bool IsOptionKind(WORD kind) {
  return kind == DDD_KIND_PRINTER_OPTION || kind == DDD_KIND_DOCUMENT_OPTION;
}

}  // namespace

// Returns a text default as a pointer carried in the integer, which the caller then owns and gives
// back with ddd_FreeSettingDefault. Any other type is copied into the number and its block freed
// here, so nothing is left to release.
BOOL ddd_GetSettingDefault(DescriptionDb* db, WORD ddmid, ULONGLONG* value, WORD* type,
                           WORD* status) {
  ddb_SetStatus(status, DDB_FAILED);
  if (db == nullptr || value == nullptr || type == nullptr || status == nullptr) return FALSE;
  void* block = nullptr;
  WORD read = ddd_ReadDefaultValue(db->model, db->companion, ddmid, &block, type);
  if (read != DDD_OK) {
    *status = ddd_DbStatus(read);
    return FALSE;
  }
  if (*type == VALTYPE_STRING) {
    *value = reinterpret_cast<ULONGLONG>(block);
  } else {
    // At most 32 bits, and never more than the stored value holds.
    DWORD number = 0;
    // The number starts at zero, so a block shorter than four bytes fills only the first ones and
    // the rest stay zero; a missing block gives 0.
    if (block != nullptr)
      std::memcpy(&number, block, std::min<SIZE_T>(GlobalSize(block), sizeof number));
    *value = number;
    ddd_FreeMemory(block);
  }
  *status = DDB_OK;
  return TRUE;
}

// Needs the type that came with the value: only for VALTYPE_STRING is the value a pointer, and
// freeing a plain number would corrupt the heap.
BOOL ddd_FreeSettingDefault(ULONGLONG value, WORD type) {
  if (type == VALTYPE_STRING && value != 0) GlobalFree(reinterpret_cast<void*>(value));
  return TRUE;
}

BOOL ddd_GetSettingInfo(DescriptionDb* db, WORD ddmid, WORD* listStyle, WORD* optionCount,
                        LPCWSTR* name, DescriptionRecord** record, WORD* status) {
  ddb_SetStatus(status, DDB_FAILED);
  if (record != nullptr) *record = nullptr;
  if (db == nullptr || record == nullptr || status == nullptr) return FALSE;
  WORD kind = 0;
  DescriptionRecord* found = nullptr;
  // Mode 1 without a value asks for the setting itself; ddb_FindOptionOfValue uses mode 0 with a
  // value to reach an option.
  WORD read = ddd_FindSettingRecord(1, db->model, db->companion, ddmid, nullptr, &kind, &found);
  if (read != DDD_OK) {
    *status = ddd_DbStatus(read);
    return FALSE;
  }
  if (!IsSettingKind(kind)) {
    // The model name of DDMIDs 1 and 259, or a record of another kind: no
    // setting to describe.
    ddd_FreeRecord(&found, kind == 0 ? 0 : -1);
    // The status still holds the failure stored on entry.
    return FALSE;
  }
  const auto* setting = static_cast<const SettingRecord*>(found);
  if (listStyle != nullptr) *listStyle = setting->listStyle;
  if (optionCount != nullptr) *optionCount = setting->optionCount;
  // The name is borrowed from the record, so it should not be used after the record is released.
  if (name != nullptr) *name = setting->name;
  *record = found;
  *status = DDB_OK;
  return TRUE;
}

// Takes the pointer by value, so the caller's own copy is not cleared; ddd_FreeRecordRef does that
// and also accepts a pointer that is already null.
BOOL ddd_ReleaseRecord(DescriptionRecord* record) {
  if (record == nullptr) return FALSE;
  return ddd_FreeRecord(&record, -1) == DDD_OK;
}

BOOL ddd_GetOptionValueRecord(DescriptionDb* db, WORD ddmid, WORD n, DescriptionRecord** record,
                              WORD* status) {
  ddb_SetStatus(status, DDB_FAILED);
  if (record != nullptr) *record = nullptr;
  if (db == nullptr || record == nullptr || status == nullptr) return FALSE;
  WORD built = ddd_BuildOptionValueRecord(db->model, db->companion, ddmid, n, record);
  *status = ddd_DbStatus(built);
  return built == DDD_OK;
}

BOOL ddd_FreeRecordRef(DescriptionRecord** record) {
  if (record == nullptr) return FALSE;
  if (*record != nullptr) ddd_FreeRecord(record, -1);
  *record = nullptr;
  return TRUE;
}

BOOL ddd_GetOptionFields(const DescriptionRecord* option, const void** value, LPCWSTR* name,
                         WORD* valueType, const PictureBlockRecord** picture) {
  // The kind check is what makes the cast below valid. On failure no output is written.
  if (option == nullptr || option->kind != DDD_KIND_OPTION_VALUE) return FALSE;
  const auto* record = static_cast<const OptionValueRecord*>(option);
  if (value != nullptr) *value = record->value;
  if (name != nullptr) *name = record->name;
  if (valueType != nullptr) *valueType = record->valueType;
  if (picture != nullptr) *picture = record->picture;
  return TRUE;
}

// Checks none of its pointers, so callers must. The status is written only on failure, and a
// returned record belongs to the caller.
DescriptionRecord* ddb_FindOptionOfValue(DescriptionDb* db, WORD ddmid, const ULONGLONG* value,
                                         WORD* status) {
  WORD kind = 0;
  DescriptionRecord* found = nullptr;
  WORD read = ddd_FindSettingRecord(0, db->model, db->companion, ddmid, value, &kind, &found);
  if (read != DDD_OK) {
    *status = ddd_DbStatus(read);
    return nullptr;
  }
  if (!IsOptionKind(kind)) {
    // A pseudo-DDMID finds its record by id: that is no option.
    ddd_FreeRecord(&found, kind == 0 ? 0 : -1);
    *status = DDB_FAILED;
    return nullptr;
  }
  return found;
}

BOOL ddd_IsOptionValue(DescriptionDb* db, WORD ddmid, const ULONGLONG* value) {
  if (db == nullptr || value == nullptr) return FALSE;
  WORD status = DDB_OK;
  DescriptionRecord* option = ddb_FindOptionOfValue(db, ddmid, value, &status);
  ddd_ReleaseRecord(option);
  // Releasing changed only the callee's copy of the pointer, so this merely asks whether a record
  // was found and does not touch it.
  return option != nullptr;
}

// Hands over the default's block as read, text or number alike, without the conversion
// ddd_GetSettingDefault makes; the type is dropped.
BOOL ddd_GetDefaultOptionValue(DescriptionDb* db, WORD ddmid, void** value, WORD* status) {
  ddb_SetStatus(status, DDB_FAILED);
  if (value != nullptr) *value = nullptr;
  if (db == nullptr || value == nullptr || status == nullptr) return FALSE;
  WORD type = 0;
  WORD read = ddd_ReadDefaultValue(db->model, db->companion, ddmid, value, &type);
  *status = ddd_DbStatus(read);
  return read == DDD_OK;
}
