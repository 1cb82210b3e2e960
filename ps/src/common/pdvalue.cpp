// Printer-data values: reading by data source with fall-backs, writing, and
// the accessors of the value family.
#include "pdvalue.h"

#include "prnutil.h"
#include "ps_core.h"
#include "userkeys.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Reads and writes named printer settings from the source the caller picks, and builds typed
// accessors on top. ReadValue sends a name to printer data or to the user and default values, and
// ReadOrFallBack decides what a failed read leads to, with the built-in table as the last resort.
// WriteValue takes the same sources except the table, which is read-only. Job account data travels
// as one block of "name=value" strings, parsed and formatted through a shared field table. The
// plain functions at the end go straight to the printer data, without fallback or retry.
struct BuiltinRow {
  const WCHAR* name;
  DWORD bytes;
  BYTE value[24];
};

// "UnknownUser" in UTF-16 with its terminator.
#define PS_UNKNOWN_USER_BYTES \
  {'U', 0, 'n', 0, 'k', 0, 'n', 0, 'o', 0, 'w', 0, 'n', 0, 'U', 0, 's', 0, 'e', 0, 'r', 0, 0, 0}

// bytes says how much of value is copied, so it must not exceed the 24 bytes of value; a row with
// an empty initializer yields that many zero bytes.
constexpr BuiltinRow kBuiltins[] = {
    {u"OEMLastCheckedPort", 2, {}},
    {u"OEMPrinterID", 2, {}},
    {u"OEMSecurePrintUserName", 16, {}},
    {u"OEMSecurePrintPIN", 16, {}},
    {u"OEMSpecifyJobOwner", 4, {7}},
    {u"OEMJobOwnerName", 24, PS_UNKNOWN_USER_BYTES},
    {u"OEMJobOwnerPassword", 2, {}},
    {u"OEMNetAddress", 2, {}},
    {u"OEMDisablePSFeatures", 4, {}},
    {u"OEMSupportCapability", 16, {}},
    {u"OEMEnableFunction", 16, {2}},
    {u"OEMJobAccountMode", 4, {1}},
    {u"OEMMailAddress", 2, {}},
    {u"SupportJobOwnerTool", 1, {1}},
};
#undef PS_UNKNOWN_USER_BYTES

// Writing is limited to the same 2048 bytes, 1024 characters, so a block written here fits the
// read buffer.
constexpr DWORD kAccountInfoReadBytes = 2048;

struct AccountField {
  const WCHAR* name;
  size_t offset;
  DWORD chars;
};
// chars includes the NUL: 33 keeps 32 characters. It may not pass the array it describes, nor the
// 34 characters of the copy in FormatJobAccountInfo.
constexpr AccountField kAccountFields[] = {
    {u"UserId", offsetof(JobAccountInfo, UserId), 33},
    {u"AccountId", offsetof(JobAccountInfo, AccountId), 33},
    {u"Password", offsetof(JobAccountInfo, Password), 17},
    {u"ChargeUserId", offsetof(JobAccountInfo, ChargeUserId), 33},
    {u"ChargePassword", offsetof(JobAccountInfo, ChargePassword), 17},
    {u"PopupUserId", offsetof(JobAccountInfo, PopupUserId), 33},
    {u"PopupAccountId", offsetof(JobAccountInfo, PopupAccountId), 33},
    {u"PopupPassword", offsetof(JobAccountInfo, PopupPassword), 17},
    {u"PopupChargeUserId", offsetof(JobAccountInfo, PopupChargeUserId), 33},
    {u"PopupChargePassword", offsetof(JobAccountInfo, PopupChargePassword), 17},
};

WCHAR* FieldOf(JobAccountInfo* info, const AccountField& field) {
  return reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(info) + field.offset);
}
const WCHAR* FieldOf(const JobAccountInfo* info, const AccountField& field) {
  return reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(info) + field.offset);
}

// The text after "name=" when `item` begins with it, else null.
const WCHAR* ValueAfter(const WCHAR* item, const WCHAR* name) {
  const size_t length = wcslen(name);
  // The "=" must follow at once, so that the name "UserId" does not match an item such as
  // "UserIdX=1".
  if (wcsncmp(item, name, length) != 0 || item[length] != u'=') {
    return nullptr;
  }
  return item + length + 1;
}

DWORD TextBytes(LPCWSTR text) { return static_cast<DWORD>((wcslen(text) + 1) * sizeof(WCHAR)); }

}  // namespace

void InitJobAccountInfo(JobAccountInfo* info) {
  if (info == nullptr) {
    return;
  }
  std::memset(info, 0, sizeof(*info));
  info->Flags = kAccountFlagsDefault;
}

// Fields that items does not mention keep their values, so callers run InitJobAccountInfo first to
// get the defaults. bytes is a size in bytes; when a name comes twice, the last one wins.
void ParseJobAccountInfo(const WCHAR* items, DWORD bytes, JobAccountInfo* info) {
  if (items == nullptr || info == nullptr) {
    return;
  }
  const size_t chars = bytes / sizeof(WCHAR);
  size_t pos = 0;
  while (pos < chars && items[pos] != 0) {
    // Each item must end inside the data; an unterminated tail is dropped.
    size_t end = pos;
    while (end < chars && items[end] != 0) {
      ++end;
    }
    if (end == chars) {
      break;
    }
    const WCHAR* item = items + pos;
    if (const WCHAR* value = ValueAfter(item, u"Flags")) {
      info->Flags = static_cast<DWORD>(_wtoi(value));
    }
    for (const AccountField& field : kAccountFields) {
      if (const WCHAR* value = ValueAfter(item, field.name)) {
        WCHAR* target = FieldOf(info, field);
        // Clears the whole field so that nothing of a longer old value stays behind the new NUL.
        std::memset(target, 0, field.chars * sizeof(WCHAR));
        lstrcpynW(target, value, static_cast<int>(field.chars));
      }
    }
    pos = end + 1;
  }
}

// Returns the size in bytes including the final NUL, or 0 as soon as one item does not fit; out
// then holds only part of the data. Empty fields are written too, as "name=", so reading them back
// clears the field.
DWORD FormatJobAccountInfo(const JobAccountInfo* info, WCHAR* out, DWORD capacity_chars) {
  if (info == nullptr || out == nullptr) {
    return 0;
  }
  DWORD used = 0;
  auto append = [&](const WCHAR* name, const WCHAR* value) {
    const size_t a = wcslen(name), b = wcslen(value);
    // The 2 stands for this item's NUL and the final one, so the write after the loop needs no
    // check. "Flags=1" needs 9 characters at the start and takes 8.
    if (used + a + 1 + b + 2 > capacity_chars) {
      return false;
    }
    std::memcpy(out + used, name, a * sizeof(WCHAR));
    out[used + a] = u'=';
    std::memcpy(out + used + a + 1, value, b * sizeof(WCHAR));
    used += static_cast<DWORD>(a + 1 + b);
    out[used++] = 0;
    return true;
  };
  char number[16] = {};
  // A value with the top bit set prints as a negative number, and _wtoi in the parser turns it
  // back into the same bits.
  std::snprintf(number, sizeof(number), "%d", static_cast<int>(info->Flags));
  WCHAR flags[16] = {};
  for (int i = 0; number[i] != 0; ++i) {
    flags[i] = static_cast<WCHAR>(number[i]);
  }
  if (!append(u"Flags", flags)) {
    return 0;
  }
  for (const AccountField& field : kAccountFields) {
    WCHAR value[34] = {};
    lstrcpynW(value, FieldOf(info, field), static_cast<int>(field.chars));
    if (!append(field.name, value)) {
      return 0;
    }
  }
  out[used++] = 0;
  return used * sizeof(WCHAR);
}

// --- PrinterDataValueBase -----------------------------------------------------

BOOL PrinterDataValueBase::ReadBuiltin(LPCWSTR name, LPBYTE buffer, DWORD size) {
  if (name == nullptr || buffer == nullptr) {
    return FALSE;
  }
  for (const BuiltinRow& row : kBuiltins) {
    if (wcscmp(row.name, name) == 0) {
      // Only row.bytes are written; a larger buffer keeps its old content behind them, so the
      // numeric readers start from zero.
      if (size < row.bytes) {
        return FALSE;
      }
      std::memcpy(buffer, row.value, row.bytes);
      return TRUE;
    }
  }
  return FALSE;
}

BOOL PrinterDataValueBase::ReadValue(LPCWSTR name, LPBYTE buffer, DWORD size, int source) {
  if (source != DATASOURCE_BUILTIN) {
    PSLOG(LOG_ERROR, "Invalid DataSource type(%d).", source);
    return FALSE;
  }
  return ReadBuiltin(name, buffer, size);
}

BOOL PrinterDataValueBase::IsCapabilitySupported(DWORD) { return FALSE; }
BOOL PrinterDataValueBase::IsFunctionEnabled(DWORD, int, int) { return FALSE; }

// --- PrinterDataValue -----------------------------------------------------------

BOOL PrinterDataValue::ReadOrFallBack(DWORD rc, DWORD needed, int line, LPCWSTR name,
                                      LPBYTE buffer, DWORD size, bool to_default_value) {
  if (rc == ERROR_SUCCESS) {
    return TRUE;
  }
  // The value exists but is too large. Falling back here would pass off a default as the stored
  // setting.
  if (rc == ERROR_MORE_DATA) {
    DebugLog(LOG_ERROR, __FILE__, line, "", "Insufficient buffer size more than %d.",
             static_cast<int>(needed));
    return FALSE;
  }
  if (to_default_value) {
    DWORD type = 0, default_needed = 0;
    const DWORD next = ReadUserValue(printer_, name, &type, buffer, size, &default_needed, TRUE);
    // Passing false ends the chain: a second miss goes to the built-in table and not back to the
    // default value.
    return ReadOrFallBack(next, default_needed, __LINE__, name, buffer, size, false);
  }
  return ReadBuiltin(name, buffer, size);
}

// A user value falls back to the printer's default value and then to the built-in table; printer
// data and default values go directly to the table. Too small a buffer ends the chain at any step.
BOOL PrinterDataValue::ReadValue(LPCWSTR name, LPBYTE buffer, DWORD size, int source) {
  if (name == nullptr || buffer == nullptr) {
    return FALSE;
  }
  DWORD type = 0, needed = 0;
  switch (source) {
    case DATASOURCE_BUILTIN:
      return ReadBuiltin(name, buffer, size);
    case DATASOURCE_PRINTERDATA: {
      const DWORD rc = GetPrinterDataW(printer_, name, &type, buffer, size, &needed);
      return ReadOrFallBack(rc, needed, __LINE__, name, buffer, size, false);
    }
    case DATASOURCE_USER: {
      const DWORD rc = ReadUserValue(printer_, name, &type, buffer, size, &needed, FALSE);
      return ReadOrFallBack(rc, needed, __LINE__, name, buffer, size, true);
    }
    case DATASOURCE_PRINTERDEFAULT: {
      const DWORD rc = ReadUserValue(printer_, name, &type, buffer, size, &needed, TRUE);
      return ReadOrFallBack(rc, needed, __LINE__, name, buffer, size, false);
    }
    case DATASOURCE_UNIMPLEMENTED:
      PSLOG(LOG_ERROR, "Currentry not implemented yet.");
      return FALSE;
    default:
      PSLOG(LOG_ERROR, "Invalid DataSource type(%d).", source);
      return FALSE;
  }
}

BOOL PrinterDataValue::WriteValue(LPCWSTR name, DWORD type, const BYTE* data, DWORD size,
                                  int source) {
  if (name == nullptr) {
    return FALSE;
  }
  switch (source) {
    case DATASOURCE_BUILTIN:
      PSLOG(LOG_ERROR, "Cannot set the default value.");
      return FALSE;
    case DATASOURCE_PRINTERDATA: {
      if (SetPrinterDataW(printer_, name, type, const_cast<LPBYTE>(data), size) == ERROR_SUCCESS) {
        return TRUE;
      }
      // The caller's handle may lack the right to write: once more with a
      // handle opened for full access.
      HeapPtr<BYTE> info(GetPrinterInfoBlock(printer_, 4));
      if (!info) {
        return FALSE;
      }
      PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
      HANDLE full = nullptr;
      const auto* printer_info = reinterpret_cast<PRINTER_INFO_4W*>(info.get());
      // Opening by name gives a second handle with its own rights; the caller's handle stays as it
      // is.
      if (printer_info->pPrinterName == nullptr ||
          !OpenPrinterW(printer_info->pPrinterName, &full, &defaults)) {
        return FALSE;
      }
      const DWORD rc = SetPrinterDataW(full, name, type, const_cast<LPBYTE>(data), size);
      ClosePrinter(full);
      return rc == ERROR_SUCCESS;
    }
    case DATASOURCE_USER:
      return WriteUserValue(printer_, name, type, data, size, FALSE) == ERROR_SUCCESS;
    case DATASOURCE_PRINTERDEFAULT:
      return WriteUserValue(printer_, name, type, data, size, TRUE) == ERROR_SUCCESS;
    case DATASOURCE_UNIMPLEMENTED:
      PSLOG(LOG_ERROR, "Currentry not implemented yet.");
      return FALSE;
    default:
      PSLOG(LOG_ERROR, "Invalid DataSource type(%d).", source);
      return FALSE;
  }
}

BOOL PrinterDataValue::WriteString(LPCWSTR name, LPCWSTR text, int source) {
  if (text == nullptr) {
    return FALSE;
  }
  return WriteValue(name, REG_SZ, reinterpret_cast<const BYTE*>(text), TextBytes(text), source);
}

BOOL PrinterDataValue::WriteBinary16(LPCWSTR name, const BYTE* data, int source) {
  if (data == nullptr) {
    return FALSE;
  }
  return WriteValue(name, REG_BINARY, data, 16, source);
}

BOOL PrinterDataValue::ReadBinary16(LPCWSTR name, LPBYTE buffer, int source) {
  return ReadValue(name, buffer, 16, source);
}

WORD PrinterDataValue::GetSpecifyJobOwner(int source) {
  DWORD mode = 0;
  // A missing value already comes back as the built-in row, so 2 is left for reads that still
  // fail, such as an unknown source.
  if (!ReadValue(u"OEMSpecifyJobOwner", reinterpret_cast<LPBYTE>(&mode), sizeof(mode), source)) {
    return 2;
  }
  return LOWORD(mode);
}

BOOL PrinterDataValue::SetSpecifyJobOwner(WORD mode, int source) {
  const DWORD value = mode;
  return WriteValue(u"OEMSpecifyJobOwner", REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                    sizeof(value), source);
}

// size counts bytes, not characters, since it goes unchanged to ReadValue. The setter stores the
// text with its NUL and refuses null.
#define PS_TEXT_ACCESSORS(Read, Set, value_name)                                         \
  BOOL PrinterDataValue::Read(LPWSTR buffer, DWORD size, int source) {                   \
    return ReadValue(value_name, reinterpret_cast<LPBYTE>(buffer), size, source);        \
  }                                                                                      \
  BOOL PrinterDataValue::Set(LPCWSTR text, int source) {                                 \
    return WriteString(value_name, text, source);                                        \
  }
PS_TEXT_ACCESSORS(ReadJobOwnerName, SetJobOwnerName, u"OEMJobOwnerName")
PS_TEXT_ACCESSORS(ReadJobOwnerPassword, SetJobOwnerPassword, u"OEMJobOwnerPassword")
PS_TEXT_ACCESSORS(ReadSecurePrintUserName, SetSecurePrintUserName, u"OEMSecurePrintUserName")
PS_TEXT_ACCESSORS(ReadSecurePrintPIN, SetSecurePrintPIN, u"OEMSecurePrintPIN")
PS_TEXT_ACCESSORS(ReadMailAddress, SetMailAddress, u"OEMMailAddress")
#undef PS_TEXT_ACCESSORS

DWORD PrinterDataValue::GetJobAccountMode(int source) {
  DWORD mode = 0;
  if (!ReadValue(u"OEMJobAccountMode", reinterpret_cast<LPBYTE>(&mode), sizeof(mode), source)) {
    return 0;
  }
  return mode;
}

BOOL PrinterDataValue::SetJobAccountMode(DWORD mode, int source) {
  return WriteValue(u"OEMJobAccountMode", REG_DWORD, reinterpret_cast<const BYTE*>(&mode),
                    sizeof(mode), source);
}

BOOL PrinterDataValue::ReadJobAccountInfo(JobAccountInfo* info, int source) {
  if (info == nullptr) {
    return FALSE;
  }
  // Runs before the read because the parser fills in only the items it finds.
  InitJobAccountInfo(info);
  // The built-in table has no row for this record; its defaults are what InitJobAccountInfo has
  // just set.
  if (source == DATASOURCE_BUILTIN) {
    return TRUE;
  }
  // Two spare terminators behind the read bytes keep the walk inside.
  HeapPtr<WCHAR> items(allocZeroed<WCHAR>(kAccountInfoReadBytes / sizeof(WCHAR) + 2));
  if (!items) {
    return FALSE;
  }
  if (!ReadValue(u"OEMJobAccountInfo", reinterpret_cast<LPBYTE>(items.get()), kAccountInfoReadBytes,
                 source)) {
    return TRUE;  // nothing stored: the defaults
  }
  // The full buffer size is passed, not the stored size; the zeroed rest of the buffer ends the
  // walk.
  ParseJobAccountInfo(items.get(), kAccountInfoReadBytes, info);
  return TRUE;
}

BOOL PrinterDataValue::WriteJobAccountInfo(const JobAccountInfo* info, int source) {
  constexpr DWORD kChars = kAccountInfoReadBytes / sizeof(WCHAR);
  HeapPtr<WCHAR> items(allocZeroed<WCHAR>(kChars));
  if (!items) {
    return FALSE;
  }
  const DWORD bytes = FormatJobAccountInfo(info, items.get(), kChars);
  // 0 bytes means that info was null or did not fit, and then nothing is written, so a stored
  // block is not replaced by a partial one.
  return bytes != 0 && WriteValue(u"OEMJobAccountInfo", REG_MULTI_SZ,
                                  reinterpret_cast<const BYTE*>(items.get()), bytes, source);
}

BOOL PrinterDataValue::SetSupportJobOwnerTool(BOOL on) {
  const DWORD value = on ? 1 : 0;
  return WriteValue(u"SupportJobOwnerTool", REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                    sizeof(value), own_source_);
}

WORD PrinterDataValue::GetSupportType(int kind) {
  // kind indexes this array, so the range check below has to follow its length. These names have
  // no built-in row, and a missing value gives 0.
  static const WCHAR* const kNames[] = {u"OEMSupportJCL", u"OEMSupportFilestead",
                                        u"OEMSupportSecurePrint"};
  if (kind < 0 || kind > 2) {
    return 0;
  }
  DWORD value = 0;
  if (!ReadValue(kNames[kind], reinterpret_cast<LPBYTE>(&value), sizeof(value),
                 DATASOURCE_PRINTERDATA)) {
    return 0;
  }
  return LOWORD(value);
}

DWORD PrinterDataValue::GetSupportCapability() {
  DWORD words[4] = {};
  if (!ReadBinary16(u"OEMSupportCapability", reinterpret_cast<LPBYTE>(words),
                    DATASOURCE_PRINTERDATA)) {
    return 0;
  }
  return words[0];
}

BOOL PrinterDataValue::SetSupportCapability(DWORD flags) {
  DWORD words[4] = {};
  // Reads first so that the other three words survive the write. A failed read is ignored, and the
  // write goes ahead.
  ReadBinary16(u"OEMSupportCapability", reinterpret_cast<LPBYTE>(words), DATASOURCE_PRINTERDATA);
  words[0] = flags;
  return WriteBinary16(u"OEMSupportCapability", reinterpret_cast<const BYTE*>(words),
                       DATASOURCE_PRINTERDATA);
}

BOOL PrinterDataValue::IsCapabilitySupported(DWORD mask) {
  // One common bit is enough; a mask with several bits does not need all of them, and a mask of 0
  // gives FALSE.
  return (GetSupportCapability() & mask) != 0;
}

BOOL PrinterDataValue::IsFunctionEnabled(DWORD mask, int slot, int source) {
  // Slots count from 1 and index words from 0: slot 2 with mask 0x4 tests bit 2 of words[1].
  if (slot < 1 || slot > 4) {
    PSLOG(LOG_ERROR, "Invalid slot no = %d.", slot);
    return FALSE;
  }
  DWORD words[4] = {};
  if (!ReadBinary16(u"OEMEnableFunction", reinterpret_cast<LPBYTE>(words), source)) {
    return FALSE;
  }
  return (words[slot - 1] & mask) != 0;
}

BOOL PrinterDataValue::SetFunctionEnabled(DWORD mask, int slot, BOOL on, int source) {
  if (slot < 1 || slot > 4) {
    PSLOG(LOG_ERROR, "Invalid slot no = %d.", slot);
    return FALSE;
  }
  DWORD words[4] = {};
  // This read takes the same fallbacks as any other. When source has no value yet, the change is
  // applied to the default one, and all 16 bytes are then stored in source.
  ReadBinary16(u"OEMEnableFunction", reinterpret_cast<LPBYTE>(words), source);
  // With 0x6 in the word and mask 0x2, on keeps 0x6 and off leaves 0x4.
  words[slot - 1] = on ? (words[slot - 1] | mask) : (words[slot - 1] & ~mask);
  return WriteBinary16(u"OEMEnableFunction", reinterpret_cast<const BYTE*>(words), source);
}

DWORD DisableFlagOfSource(int selector) {
  switch (selector) {
    case 0:
      return 0x1;
    case 1:
      return 0x80000000;
    default:
      return 0;
  }
}

BOOL PrinterDataValue::SwitchPSFeatures(int selector, bool disable) {
  DWORD value = 0;
  if (!ReadValue(u"OEMDisablePSFeatures", reinterpret_cast<LPBYTE>(&value), sizeof(value),
                 DATASOURCE_PRINTERDATA)) {
    value = 0;
  }
  const DWORD bit = DisableFlagOfSource(selector);
  // Only the selector's own bit changes: disabling selector 0 turns 0x80000000 into 0x80000001.
  value = disable ? (value | bit) : (value & ~bit);
  return WriteValue(u"OEMDisablePSFeatures", REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                    sizeof(value), DATASOURCE_PRINTERDATA);
}

BOOL PrinterDataValue::EnablePSFeatures(int selector) { return SwitchPSFeatures(selector, false); }
BOOL PrinterDataValue::DisablePSFeatures(int selector) { return SwitchPSFeatures(selector, true); }

BOOL PrinterDataValue::ArePSFeaturesDisabled(int selector) {
  DWORD value = 0;
  if (!ReadValue(u"OEMDisablePSFeatures", reinterpret_cast<LPBYTE>(&value), sizeof(value),
                 DATASOURCE_PRINTERDATA)) {
    return FALSE;
  }
  // The top bit disables the features for every selector. With 0x80000001 stored, enabling
  // selector 0 leaves 0x80000000, and selector 0 still counts as disabled until selector 1 is
  // enabled too.
  return (value & (0x80000000u | DisableFlagOfSource(selector))) != 0;
}

BOOL CreatePrinterDataValue(PrinterDataValue** holder, HANDLE printer) {
  if (holder == nullptr) {
    return FALSE;
  }
  *holder = nullptr;
  void* memory = nullptr;
  // Memory comes from the module heap and the object is built in place, so it must go back through
  // DestroyPrinterDataValue and not delete. On failure the holder stays null.
  if (!allocZeroedMem(&memory, sizeof(PrinterDataValue))) {
    return FALSE;
  }
  *holder = new (memory) PrinterDataValue(printer);
  return TRUE;
}

void DestroyPrinterDataValue(PrinterDataValue** holder) {
  if (holder == nullptr || *holder == nullptr) {
    return;
  }
  PrinterDataValue* value = *holder;
  *holder = nullptr;
  // Placement new needs an explicit destructor call, and it has to run before freeMem gives the
  // memory back. The holder is already null, so a second call does nothing.
  value->~PrinterDataValue();
  freeMem(value);
}

// --- Plain functions ------------------------------------------------------------

namespace {

BOOL SetText(HANDLE printer, LPCWSTR name, LPCWSTR text) {
  if (printer == nullptr || text == nullptr) {
    return FALSE;
  }
  return SetPrinterDataW(printer, name, REG_SZ,
                         reinterpret_cast<LPBYTE>(const_cast<LPWSTR>(text)),
                         TextBytes(text)) == ERROR_SUCCESS;
}

BOOL SetWordValue(HANDLE printer, LPCWSTR name, WORD value) {
  // A full DWORD matches the four-byte reads in GetSupportType and GetSupportFilestead.
  DWORD stored = value;
  return printer != nullptr &&
         SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<LPBYTE>(&stored),
                         sizeof(stored)) == ERROR_SUCCESS;
}

}  // namespace

BOOL SetUserModeDriverName(HANDLE printer, LPCWSTR file_name) {
  return SetText(printer, u"SPLUserModePrinterDriver", file_name);
}

BOOL SetEulaResult(HANDLE printer, BOOL agreed) {
  return SetText(printer, u"OEMEULAResult", agreed ? u"Agree" : u"Deny");
}

BOOL HasEulaResult(HANDLE printer) {
  DWORD type = 0, needed = 0;
  BYTE probe[2] = {};
  // With a size of 0 an existing value is reported as ERROR_MORE_DATA, so any result but
  // ERROR_FILE_NOT_FOUND counts as present, including other errors.
  return GetPrinterDataW(printer, u"OEMEULAResult", &type, probe, 0, &needed) !=
         ERROR_FILE_NOT_FOUND;
}

BOOL SetNetAddress(HANDLE printer, LPCWSTR text) { return SetText(printer, u"OEMNetAddress", text); }

BOOL GetNetAddress(HANDLE printer, LPWSTR buffer, LPDWORD size) {
  if (size == nullptr) {
    return FALSE;
  }
  DWORD type = 0, needed = 0;
  // A null buffer is passed with size 0, which turns the call into a query for the needed size.
  const DWORD rc = GetPrinterDataW(printer, u"OEMNetAddress", &type,
                                   reinterpret_cast<LPBYTE>(buffer), buffer ? *size : 0, &needed);
  // On failure size gets the bytes needed with the NUL, on success the length without it: a stored
  // "abc" takes 8 bytes and reports 6.
  if (rc != ERROR_SUCCESS) {
    *size = needed;
    return FALSE;
  }
  *size = needed >= sizeof(WCHAR) ? needed - sizeof(WCHAR) : 0;
  return TRUE;
}

BOOL SetSupportJCL(HANDLE printer, WORD value) {
  return SetWordValue(printer, u"OEMSupportJCL", value);
}
BOOL SetSupportFilestead(HANDLE printer, WORD value) {
  return SetWordValue(printer, u"OEMSupportFilestead", value);
}
BOOL SetSupportSecurePrint(HANDLE printer, WORD value) {
  return SetWordValue(printer, u"OEMSupportSecurePrint", value);
}

BOOL GetSupportFilestead(HANDLE printer, WORD* value) {
  DWORD stored = 0, type = 0, needed = 0;
  // value is tested first, so a null pointer stops before the read. Unlike GetSupportType, a
  // missing value is reported as FALSE and *value stays untouched.
  if (value == nullptr ||
      GetPrinterDataW(printer, u"OEMSupportFilestead", &type, reinterpret_cast<LPBYTE>(&stored),
                      sizeof(stored), &needed) != ERROR_SUCCESS) {
    return FALSE;
  }
  *value = LOWORD(stored);
  return TRUE;
}
