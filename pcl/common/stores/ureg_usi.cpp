// The UserSettingInfo record: the user's own settings of the PrinterData
// block, taken out of it, stored per user (or with the printer), loaded
// with conversion of the two older versions, and written back.
#include "stores/ureg.h"

#include "description/ddd_db.h"
#include "ddmid.h"
#include "description/dm.h"
#include "stores/pds.h"
#include "usi_layout.h"
#include "util/utl.h"

#include <cstring>
#include <initializer_list>
#include <iterator>

namespace {

using UsiRow = usi::Row;
using usi::kHeaderRows;
using usi::kSection2Rows;
using usi::kSection3Rows;

// The user's own copy lives under this one value; the printer's copy goes through pds_WriteValue
// and pds_ReadValue instead, and loading falls back to it when the user has none.
constexpr WCHAR kValueName[] = u"UserSettingInfo";
constexpr UINT kDefaultNameString = 5052;

using usi::ReadWord;

void SetHeader(UserSettingInfo* record) { usi::SetHeader(record->bytes); }

// Printer flag 4128: bit 31 of the block's word at byte 8.
BYTE PrinterScopeFlag(const PrinterData* printerData) {
  // Byte 11 is the top byte of the little-endian word at 8, so 0x80 there gives 1 and 0x7F gives
  // 0.
  return BYTE((printerData->bytes[11] >> 7) & 1);
}

bool ReadRow(PrinterData* printerData, const UsiRow& row, BYTE* target) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  if (dm_GetValue(row.ddmid, nullptr, printerData, &type, &size, &value) != 0) return false;
  if (row.type == VALTYPE_STRING) {
    // The text, cut to its field with the NUL inside it.
    const auto* text = reinterpret_cast<const WCHAR*>(value);
    // Sizes are in bytes. A 66-byte field has 33 units, so at most 32 characters are copied and
    // the cleared rest holds at least the NUL.
    const int units = row.size / 2;
    const int length = text != nullptr ? utl_WideLengthBounded(text, units - 1) : 0;
    memcpy(target, text, size_t(length) * sizeof(WCHAR));
    memset(target + length * 2, 0, size_t(row.size - length * 2));
    return true;
  }
  // The low byte goes first whatever the type: 0x0102 in a two-byte row is stored as 02 01, and
  // bytes beyond row.size are dropped.
  for (WORD i = 0; i < row.size; ++i) target[i] = BYTE(value >> (8 * i));
  return true;
}

bool WriteRow(PrinterData* printerData, const UsiRow& row, const BYTE* source) {
  ULONGLONG slot = 0;
  WCHAR text[130];  // the largest text field is 258 bytes
  if (row.type == VALTYPE_STRING) {
    const int units = row.size / 2;
    memcpy(text, source, row.size);
    // The record's text may fill its field without a terminator, so the last unit is forced to NUL
    // before the text is passed on as a string.
    text[units - 1] = 0;
    // For text the slot carries the address of the local array, which is valid only until this
    // function returns; for numbers it carries the value itself.
    slot = reinterpret_cast<ULONGLONG>(text);
  } else if (row.type == VALTYPE_BOOL || row.type == VALTYPE_WORD || row.type == VALTYPE_BYTE) {
    for (WORD i = 0; i < row.size; ++i) slot |= ULONGLONG(source[i]) << (8 * i);
  } else {
    // ReadRow accepts number types beyond those listed above, so a row of a new type would extract
    // but make every apply that reaches it fail here.
    return false;
  }
  return dm_SetValue(row.ddmid, nullptr, printerData, row.type, row.size, &slot) == 0;
}

// When the printer's flag 4128 changed since the user's record was last
// reconciled, the user's scope (DDMID_USER_SCOPE) starts again from the printer's setting.
// known: the stored record as the caller has just loaded it, else null.
void ReconcileScope(HANDLE printer, PrinterData* printerData, UserSettingInfo* record,
                    const UserSettingInfo* known) {
  const BYTE flag = PrinterScopeFlag(printerData);
  // Without a printer nothing can be loaded: the defaults stand for the
  // user's record, as for a user who has none.
  UserSettingInfo stored{};
  bool loaded = true;
  if (known != nullptr) {
    stored = *known;
  } else {
    // The defaults go in first because a load without a printer returns before it touches the
    // record.
    ureg_InitUserSettingInfo(printer, &stored);
    loaded = ureg_LoadUserSettingInfo(printer, &stored, USI_WHOLE) != FALSE;
  }
  // An unchanged flag leaves the scope in the caller's record as the user set it.
  if (stored.bytes[USI_FLAG_OFFSET] == flag) return;
  const BYTE scope = BYTE(ureg_TestScopeFlags(printerData));
  record->bytes[USI_FLAG_OFFSET] = flag;
  record->bytes[USI_SCOPE_OFFSET] = scope;
  // The new flag is stored so that the next apply finds it equal and keeps the user's later
  // choice. The stored copy is written, not the caller's record, whose other fields may hold
  // unsaved changes.
  if (loaded) {
    stored.bytes[USI_FLAG_OFFSET] = flag;
    stored.bytes[USI_SCOPE_OFFSET] = scope;
    ureg_SetValue(printer, stored.bytes, USI_SIZE, REG_BINARY, nullptr, kValueName);
  }
}

template <size_t N>
bool ReadRows(PrinterData* printerData, UserSettingInfo* record, const UsiRow (&rows)[N]) {
  for (const UsiRow& row : rows) {
    if (!ReadRow(printerData, row, record->bytes + row.offset)) return false;
  }
  return true;
}

template <size_t N>
bool ApplyRows(HANDLE printer, PrinterData* printerData, UserSettingInfo* record,
               const UsiRow (&rows)[N], const UserSettingInfo* known) {
  for (const UsiRow& row : rows) {
    // This must precede WriteRow, since it may replace the scope in the record that the row is
    // then written from.
    if (row.ddmid == DDMID_USER_SCOPE) ReconcileScope(printer, printerData, record, known);
    // A failure stops the run, but rows already written stay in the printer data.
    if (!WriteRow(printerData, row, record->bytes + row.offset)) return false;
  }
  return true;
}

}  // namespace

BOOL ureg_ExtractUserSettingInfo(HANDLE printer, PrinterData* printerData,
                                 UserSettingInfo* record) {
  if (printerData == nullptr || record == nullptr) return FALSE;
  memset(record->bytes, 0, USI_SIZE);
  SetHeader(record);
  if (!ReadRows(printerData, record, kHeaderRows) ||
      !ReadRows(printerData, record, kSection2Rows) ||
      !ReadRows(printerData, record, kSection3Rows)) {
    return FALSE;
  }
  // Kept beside the settings so that ReconcileScope can later tell whether the printer's flag has
  // moved since.
  record->bytes[USI_FLAG_OFFSET] = PrinterScopeFlag(printerData);
  DescriptionDb* db = ddd_OpenPairForPrinter(printer);
  LPWSTR name = nullptr;
  if (db != nullptr) {
    WORD status = 0;
    name = ddd_GetModelName(db, &status);
    ddd_CloseDb(db);
  }
  // Without a model name the extraction fails as a whole, although the rows are already in the
  // record; callers must go by the result.
  if (name == nullptr) return FALSE;
  // One unit is held back, so the zeros from the memset above end even a cut name.
  const int length = utl_WideLengthBounded(name, USI_NAME_UNITS - 1);
  memcpy(record->bytes + USI_NAME_OFFSET, name, size_t(length) * sizeof(WCHAR));
  GlobalFree(name);
  return TRUE;
}

// The override decides first: 1 gives TRUE, 0 defers to DDMID_USER_SCOPE, and any other value or a
// failed read gives FALSE.
BOOL ureg_TestScopeFlags(PrinterData* printerData) {
  if (printerData == nullptr) return FALSE;
  WORD type = 0;
  LONG size = 0;
  ULONGLONG scope = 0;
  ULONGLONG printerScope = 0;
  if (dm_GetValue(DDMID_USER_SCOPE_OVERRIDE, nullptr, printerData, &type, &size, &scope) != 0)
    return FALSE;
  if (scope == 1) return TRUE;
  if (scope != 0 ||
      dm_GetValue(DDMID_USER_SCOPE, nullptr, printerData, &type, &size, &printerScope) != 0)
    return FALSE;
  return printerScope == 1 ? TRUE : FALSE;
}

BOOL ureg_InitUserSettingInfo(HANDLE printer, UserSettingInfo* record) {
  if (record == nullptr) return FALSE;
  memset(record->bytes, 0, USI_SIZE);
  SetHeader(record);
  // Zeroed so that both name fields become empty text when the resource string cannot be loaded.
  WCHAR user[33] = {};
  HMODULE resources = utl_GetResourceModule();
  if (resources != nullptr) LoadStringW(resources, kDefaultNameString, user, 33);
  for (WORD offset : {WORD(432), WORD(642)})
    memcpy(record->bytes + offset, user, sizeof user);  // 5150, 5174
  for (WORD offset : {WORD(628), WORD(632), WORD(636)})
    record->bytes[offset] = 1;  // 5169, 5171, 5173
  PrinterData stored{};
  void* buffer = &stored;
  DWORD length = sizeof stored;
  // Without a printer or its stored block the scope stays 0.
  if (printer != nullptr && pds_ReadValue(printer, &length, PDS_PRINTER_DATA, &buffer, TRUE)) {
    record->bytes[USI_SCOPE_OFFSET] = BYTE(ureg_TestScopeFlags(&stored));
  }
  return TRUE;
}

BOOL ureg_UpgradeUserSettingInfo(const BYTE* stored, DWORD storedBytes, UserSettingInfo* record) {
  // A record shorter than its version's layout is not taken in part.
  if (record == nullptr) return FALSE;
  return usi::Upgrade(stored, storedBytes, record->bytes) ? TRUE : FALSE;
}

BOOL ureg_SaveUserSettingInfo(HANDLE printer, const UserSettingInfo* record, INT mode) {
  if (printer == nullptr || record == nullptr) return FALSE;
  if (mode == USI_PRINTER)
    return pds_WriteValue(printer, record->bytes, USI_SIZE, PDS_USER_SETTING_INFO);
  if (mode != USI_WHOLE && mode != USI_SECTION3 && mode != USI_SECTION2) return FALSE;
  // The caller's record is const, so the stored section is merged into a copy.
  UserSettingInfo merged = *record;
  if (mode != USI_WHOLE) {
    UserSettingInfo stored{};
    DWORD read = 0;
    const INT status = ureg_QueryValue(printer, stored.bytes, USI_SIZE, nullptr, kValueName, &read);
    if (status < 0) return FALSE;
    // A positive status means no stored value to merge, so the caller's record is then written
    // whole, even for a one-section mode.
    if (status == 0) {
      // Keep the stored other section; its header length never reaches
      // past the section it names.
      const bool keepSection2 = mode == USI_SECTION3;
      const DWORD offset = keepSection2 ? USI_SECTION2_OFFSET : USI_SECTION3_OFFSET;
      const DWORD real = keepSection2 ? USI_SECTION2_LENGTH : USI_SECTION3_LENGTH;
      const DWORD claimed = ReadWord(stored.bytes + (keepSection2 ? 72 : 428));
      DWORD length = claimed < real ? claimed : real;
      // A stored record may be shorter than the full size. With a section at 400, a length of 100
      // and 450 bytes read, only 50 are taken; the rest stays as the caller gave it.
      if (offset + length > read) length = read > offset ? read - offset : 0;
      memcpy(merged.bytes + offset, stored.bytes + offset, length);
    }
  }
  return ureg_SetValue(printer, merged.bytes, USI_SIZE, REG_BINARY, nullptr, kValueName);
}

// Every mode but USI_PRINTER loads alike: the user's value first, then the printer's copy. A
// failed query fills in defaults and returns FALSE.
BOOL ureg_LoadUserSettingInfo(HANDLE printer, UserSettingInfo* record, INT mode) {
  if (printer == nullptr || record == nullptr) return FALSE;
  if (mode < USI_WHOLE || mode > USI_PRINTER) return FALSE;
  BYTE stored[USI_SIZE] = {};
  DWORD read = 0;
  bool have = false;
  if (mode != USI_PRINTER) {
    const INT status = ureg_QueryValue(printer, stored, USI_SIZE, nullptr, kValueName, &read);
    if (status < 0) {
      ureg_InitUserSettingInfo(printer, record);
      return FALSE;
    }
    have = status == 0;
  }
  if (!have) {
    void* buffer = stored;
    // Set again because the query above received its byte count in the same variable, while here
    // it goes in as the buffer's size.
    read = USI_SIZE;
    have = pds_ReadValue(printer, &read, PDS_USER_SETTING_INFO, &buffer, TRUE) != FALSE;
  }
  ureg_InitUserSettingInfo(printer, record);
  // The upgrade's result is not passed on, so TRUE does not tell the caller that a stored record
  // was found or accepted.
  if (have) ureg_UpgradeUserSettingInfo(stored, read, record);
  return TRUE;
}

namespace {

BOOL ApplyRecord(HANDLE printer, PrinterData* printerData, UserSettingInfo* record, INT mode,
                 const UserSettingInfo* known) {
  if (printerData == nullptr || record == nullptr) return FALSE;
  switch (mode) {
    case USI_WHOLE:
      // Section 3 is not tried once section 2 has failed. The header rows are extracted but not
      // written back in any mode.
      return ApplyRows(printer, printerData, record, kSection2Rows, known) &&
                     ApplyRows(printer, printerData, record, kSection3Rows, known)
                 ? TRUE
                 : FALSE;
    case USI_SECTION3:
      return ApplyRows(printer, printerData, record, kSection3Rows, known) ? TRUE : FALSE;
    case USI_SECTION2:
    // A record kept with the printer applies section 2 only.
    case USI_PRINTER:
      return ApplyRows(printer, printerData, record, kSection2Rows, known) ? TRUE : FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

BOOL ureg_ApplyUserSettingInfo(HANDLE printer, PrinterData* printerData, UserSettingInfo* record,
                               INT mode) {
  // With no known record, ReconcileScope loads the stored one itself when it reaches the scope
  // row.
  return ApplyRecord(printer, printerData, record, mode, nullptr);
}

BOOL ureg_ApplyLoadedUserSettingInfo(HANDLE printer, PrinterData* printerData,
                                     UserSettingInfo* record, INT mode) {
  if (record == nullptr) return FALSE;
  // The copy keeps the state as loaded while ReconcileScope changes record, and it spares a second
  // load. Pass a record unchanged since loading, because a changed flag writes this copy back to
  // the user's store.
  const UserSettingInfo loaded = *record;
  return ApplyRecord(printer, printerData, record, mode, &loaded);
}
