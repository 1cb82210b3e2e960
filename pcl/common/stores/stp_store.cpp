// The user's stamps: one REG_BINARY value per stamp under the per-user key
// "Stamps" of the printer, seeded on first use from the installer's machine
// defaults or from the built-in stamps. A stamp is known by the name inside
// its record, compared exactly; a value of another type or size is no stamp.
#include "stores/stp.h"

#include "description/ddd.h"
#include "description/ddd_db.h"
#include "stores/ureg.h"
#include "util/utl.h"
#include "util/utl_owned.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <span>

namespace {

// The model attribute whose string is the base of the machine path, read by
// stp_GetMachineStampsPath.
constexpr WORD kMachinePathAttribute = 30;
constexpr WCHAR kStampsKey[] = u"Stamps";
constexpr WCHAR kOthersKey[] = u"Stamps\\Others";
constexpr WCHAR kVersionValue[] = u"Stamp Version";
// Stored as its four characters without a NUL.
constexpr WCHAR kVersion[] = {u'0', u'.', u'0', u'1'};
constexpr WCHAR kUndefined[] = u"Undefined";
constexpr DWORD kValueNameChars = 260;

using OwnedKey = OwnedRegKey;

// The built-in rows after the default one.
std::span<const StampRow> BuiltinStamps() {
  // Row 0 belongs to the default record, so the span starts at the second row: of 7 rows, 6
  // remain.
  int count = 0;
  const StampRow* rows = stp_BuiltinRows(&count);
  return {rows + 1, rows + count};
}

// String id of the resource container into text of chars characters;
// "Undefined" when it is missing or empty.
void LoadText(UINT id, WCHAR* text, int chars) {
  // Without the null test LoadStringW would look in the program's own executable. A string that is
  // too long is cut to chars - 1 characters.
  const HMODULE resources = utl_GetResourceModule();
  if (resources == nullptr || LoadStringW(resources, id, text, chars) <= 0 || text[0] == 0)
    lstrcpynW(text, kUndefined, chars);
}

// The name of a record ended within its field.
void RecordName(const StampRecord& record, WCHAR (&name)[STP_NAME_CHARS]) {
  // A value read from the registry may fill the whole field without a NUL. Overwriting the last
  // character bounds such a name to 32 characters, so that the string functions stop inside the
  // copy.
  std::copy(std::begin(record.name), std::end(record.name), name);
  name[STP_NAME_CHARS - 1] = 0;
}

bool SameName(const StampRecord& record, LPCWSTR name) {
  WCHAR own[STP_NAME_CHARS];
  RecordName(record, own);
  return lstrcmpW(own, name) == 0;
}

// A name a stamp may be stored under: not empty, ended within the field,
// no key separator (the name is also the value's name).
bool StorableName(const WCHAR* name) {
  // The count stops at the field's end, so an unended name is never read beyond it: 32 characters
  // and a NUL give n = 32 and pass, 33 characters without a NUL give n = 33 and are refused.
  // RegSetValueExW takes the name as an ended string and would otherwise read on into the text
  // field.
  DWORD n = 0;
  while (n < STP_NAME_CHARS && name[n] != 0) {
    if (name[n] == u'\\') return false;
    ++n;
  }
  return n > 0 && n < STP_NAME_CHARS;
}

// The user's key path of "Stamps" (which 0) or "Stamps\Others" (1).
bool UserPath(HANDLE printer, INT which, WCHAR (&path)[UREG_PATH_CHARS]) {
  return ureg_GetStampsKeyPath(printer, path, which) != FALSE;
}

// kStopped means the visitor had enough and is no error; kFailed means the enumeration itself
// broke off, so what was seen so far may be incomplete.
enum class Walk { kDone, kStopped, kFailed };

// Calls visit(valueName, record) for every stored stamp in enumeration
// order until it answers false.
template <typename Visit>
Walk ForEachStamp(HKEY key, Visit visit) {
  // The index also advances over values that are skipped. A visitor must not add or delete values,
  // since that can shift the indexes; the callers here change the key only after the walk.
  for (DWORD i = 0;; ++i) {
    WCHAR valueName[kValueNameChars];
    // Both sizes are in and out parameters of RegEnumValueW, so they are set anew for each value;
    // otherwise a short value would shrink the room offered to the next.
    DWORD nameChars = kValueNameChars;
    DWORD type = 0;
    StampRecord record{};
    DWORD size = sizeof record;
    const LSTATUS status = RegEnumValueW(key, i, valueName, &nameChars, nullptr, &type,
                                         reinterpret_cast<BYTE*>(&record), &size);
    if (status == ERROR_NO_MORE_ITEMS) return Walk::kDone;
    // A value name that does not fit in kValueNameChars ends here as well.
    if (status == ERROR_MORE_DATA) continue;  // larger than a stamp: none
    if (status != ERROR_SUCCESS) return Walk::kFailed;
    if (type != REG_BINARY || size != sizeof record) continue;
    if (!visit(valueName, record)) return Walk::kStopped;
  }
}

// The stored stamp of name: 1 found (record and value name filled), 99 not
// stored, 9 enumeration error.
INT FindStored(HKEY key, LPCWSTR name, StampRecord* found, WCHAR (*valueName)[kValueNameChars]) {
  // The walk stops at the first match, so of two values holding the same stamp name the one
  // enumerated first counts. found and valueName may be null and are written only on a match. The
  // value name is returned separately because it can differ from the name inside the record, and
  // deleting needs the former.
  bool hit = false;
  const Walk walk = ForEachStamp(key, [&](LPCWSTR value, const StampRecord& record) {
    if (!SameName(record, name)) return true;
    if (found != nullptr) *found = record;
    if (valueName != nullptr) lstrcpynW(*valueName, value, kValueNameChars);
    hit = true;
    return false;
  });
  if (walk == Walk::kFailed) return STP_ENUM_FAILED;
  return hit ? STP_OK : STP_MISSING;
}

// Counts on past STP_MAX_STORED, which is why the callers test with >= and not for equality. On an
// enumeration error *count stays as it was.
INT CountStored(HKEY key, DWORD* count) {
  DWORD n = 0;
  const Walk walk = ForEachStamp(key, [&n](LPCWSTR, const StampRecord&) {
    ++n;
    return true;
  });
  if (walk == Walk::kFailed) return STP_ENUM_FAILED;
  *count = n;
  return STP_OK;
}

// The names come from the resource container, so each row is built in full before it is compared.
// *record is written only on a match, which lets stp_GetStamp fall back on the default record
// afterwards.
bool BuiltinStamp(LPCWSTR name, StampRecord* record) {
  for (const StampRow& row : BuiltinStamps()) {
    StampRecord candidate{};
    stp_BuildDefaultStamp(&candidate, &row);
    if (name != nullptr && SameName(candidate, name)) {
      *record = candidate;
      return true;
    }
  }
  return false;
}

void DefaultRecord(StampRecord* record) {
  int count = 0;
  const StampRow* rows = stp_BuiltinRows(&count);
  stp_BuildDefaultStamp(record, &rows[0]);
}

// lfQuality is left out deliberately: two fonts that differ in nothing else count as equal. A
// comparison of the whole structure would bring it back in.
bool SameFont(const LOGFONTW& a, const LOGFONTW& b) {
  return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
         a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight &&
         a.lfItalic == b.lfItalic && a.lfUnderline == b.lfUnderline &&
         a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
         a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision &&
         a.lfPitchAndFamily == b.lfPitchAndFamily &&
         std::equal(std::begin(a.lfFaceName), std::end(a.lfFaceName), std::begin(b.lfFaceName));
}

// Names are not compared, as stp_CompareStamp has already found the stored stamp by name. The
// texts are copied first so that both end within 64 characters and whatever follows the NUL has no
// influence.
bool SameStamp(const StampRecord& a, const StampRecord& b) {
  WCHAR textA[STP_TEXT_CHARS], textB[STP_TEXT_CHARS];
  lstrcpynW(textA, a.text, STP_TEXT_CHARS);
  lstrcpynW(textB, b.text, STP_TEXT_CHARS);
  return lstrcmpW(textA, textB) == 0 && a.colour == b.colour && a.value300 == b.value300 &&
         a.flag1287 == b.flag1287 && a.frame == b.frame && a.size == b.size &&
         a.flag1288 == b.flag1288 && SameFont(a.font, b.font);
}

}  // namespace

BOOL stp_BuildDefaultStamp(StampRecord* record, const StampRow* row) {
  if (record == nullptr || row == nullptr) return FALSE;
  *record = StampRecord{};
  // A missing string does not make the build fail; LoadText puts "Undefined" in its place.
  LoadText(row->nameId, record->name, STP_NAME_CHARS);
  LoadText(row->textId, record->text, STP_TEXT_CHARS);
  record->colour = row->colour;
  record->value300 = row->value300;
  record->flag1287 = row->flag1287;
  record->frame = row->frame;
  record->size = row->size;
  record->flag1288 = row->flag1288;
  return stp_FillStampLogFont(&record->font, &row->font);
}

BOOL stp_IsDefaultStampName(LPCWSTR name) {
  StampRecord unused{};
  return name != nullptr && BuiltinStamp(name, &unused) ? TRUE : FALSE;
}

// All names are loaded before anything is copied, because the size must be known first. If all six
// were "Undefined", each would take (9 + 1) * 2 = 20 bytes, and with the final empty name needed
// would be 122.
INT stp_ListDefaultStampNames(LPWSTR target, DWORD* count, DWORD* size) {
  if (size == nullptr) return STP_MISSING;
  WCHAR names[STP_BUILTIN_STAMPS][STP_NAME_CHARS];
  DWORD needed = sizeof(WCHAR);  // the final empty name
  int i = 0;
  for (const StampRow& row : BuiltinStamps()) {
    LoadText(row.nameId, names[i], STP_NAME_CHARS);
    needed += (DWORD(lstrlenW(names[i])) + 1) * sizeof(WCHAR);
    ++i;
  }
  // Only with both pointers null is this a question for the size; a null target with a count given
  // is answered with STP_TOO_SMALL.
  if (target == nullptr && count == nullptr) {
    *size = needed;
    return STP_OK;
  }
  if (target == nullptr || *size < needed) return STP_TOO_SMALL;
  WCHAR* at = target;
  for (const auto& name : names) {
    lstrcpyW(at, name);
    at += lstrlenW(name) + 1;
  }
  *at = 0;
  // The count leaves out the closing empty name.
  if (count != nullptr) *count = STP_BUILTIN_STAMPS;
  return STP_OK;
}

INT stp_GetMachineStampsPath(INT which, DescriptionDb* db, LPWSTR* path) {
  if (path == nullptr || db == nullptr || (which != 0 && which != 1)) return STP_MISSING;
  *path = nullptr;
  LPWSTR base = nullptr;
  if (ddd_ReadAttributeString(db->model, kMachinePathAttribute, 0, &base) != DDD_OK ||
      base == nullptr) {
    return STP_MISSING;
  }
  const LPCWSTR tail = which == 0 ? kStampsKey : kOthersKey;
  // The two parts are joined without a separator, so the base has to bring its own trailing
  // backslash. A base of 20 characters with "Stamps" needs 20 + 6 + 1 = 27 characters, the last
  // for the NUL.
  const SIZE_T chars = SIZE_T(lstrlenW(base)) + lstrlenW(tail) + 1;
  auto* text = static_cast<LPWSTR>(GlobalAlloc(GPTR, chars * sizeof(WCHAR)));
  if (text != nullptr) {
    lstrcpyW(text, base);
    lstrcatW(text, tail);
  }
  // The base string is released whether or not the allocation worked. The joined text passes to
  // the caller, who frees it with GlobalFree as stp_OpenStampsKey does.
  GlobalFree(base);
  if (text == nullptr) return STP_MISSING;
  *path = text;
  return STP_OK;
}

INT stp_CreateDefaultStamps(HKEY* key, HANDLE printer) {
  if (key == nullptr) return STP_MISSING;
  *key = nullptr;
  WCHAR stampsPath[UREG_PATH_CHARS];
  WCHAR othersPath[UREG_PATH_CHARS];
  if (!UserPath(printer, 0, stampsPath) || !UserPath(printer, 1, othersPath)) return STP_MISSING;
  HKEY stamps = nullptr;
  HKEY others = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, stampsPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &stamps, nullptr) != ERROR_SUCCESS) {
    return STP_MISSING;
  }
  OwnedKey stampsKey(stamps);
  if (RegCreateKeyExW(HKEY_CURRENT_USER, othersPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &others, nullptr) != ERROR_SUCCESS) {
    return STP_MISSING;
  }
  OwnedKey othersKey(others);
  // One flag carries through all the writes: after the first failure the loop ends and the
  // clean-up below runs.
  bool written =
      RegSetValueExW(others, kVersionValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(kVersion),
                     sizeof kVersion) == ERROR_SUCCESS;
  for (const StampRow& row : BuiltinStamps()) {
    if (!written) break;
    StampRecord record{};
    stp_BuildDefaultStamp(&record, &row);
    // The value is named after the stamp, as in stp_SaveStamp, so a later save of the same name
    // replaces this value.
    written =
        RegSetValueExW(stamps, record.name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&record),
                       sizeof record) == ERROR_SUCCESS;
  }
  if (!written) {
    // No half-built store: the next use starts over.
    othersKey.reset();
    stampsKey.reset();
    // RegDeleteKeyW refuses a key that still has subkeys, so "Others" must go before "Stamps".
    RegDeleteKeyW(HKEY_CURRENT_USER, othersPath);
    RegDeleteKeyW(HKEY_CURRENT_USER, stampsPath);
    return STP_WRITE_FAILED;
  }
  *key = stampsKey.release();
  return STP_OK;
}

// An existing user key is taken as it stands, even when it holds no stamps, so deleted stamps do
// not come back. db is needed only while that key cannot be opened; then a model without a machine
// path gives 99, and the built-in stamps are used only when the path is known but its key does not
// open. The caller closes *key.
INT stp_OpenStampsKey(HKEY* key, HANDLE printer, DescriptionDb* db) {
  if (key == nullptr) return STP_MISSING;
  *key = nullptr;
  WCHAR userPath[UREG_PATH_CHARS];
  if (!UserPath(printer, 0, userPath)) return STP_MISSING;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, userPath, 0, KEY_ALL_ACCESS, key) == ERROR_SUCCESS)
    return STP_OK;
  LPWSTR machinePath = nullptr;
  if (stp_GetMachineStampsPath(0, db, &machinePath) != STP_OK) return STP_MISSING;
  HKEY machine = nullptr;
  const bool seeded =
      RegOpenKeyExW(HKEY_LOCAL_MACHINE, machinePath, 0, KEY_READ, &machine) == ERROR_SUCCESS;
  GlobalFree(machinePath);
  if (seeded) {
    OwnedKey machineKey(machine);
    if (RegCreateKeyExW(HKEY_CURRENT_USER, userPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key,
                        nullptr) != ERROR_SUCCESS) {
      return STP_NO_STORE;
    }
    ureg_CopyKeyTree(*key, machine);
    return STP_OK;
  }
  // Both errors of the creation, 10 and 99, become 8 here.
  return stp_CreateDefaultStamps(key, printer) == STP_OK ? STP_OK : STP_NO_STORE;
}

// Like the other calls that open the store, this one may create and seed it, so even a mere count
// can write to the registry.
INT stp_CountStamps(HANDLE printer, DWORD* count, DescriptionDb* db) {
  if (count == nullptr) return STP_MISSING;
  HKEY raw = nullptr;
  const INT opened = stp_OpenStampsKey(&raw, printer, db);
  if (opened != STP_OK) return opened;
  OwnedKey key(raw);
  return CountStored(raw, count);
}

INT stp_GetStamp(HANDLE printer, LPCWSTR name, StampRecord* record, BOOL builtinOnly,
                 DescriptionDb* db) {
  if (record == nullptr) return STP_MISSING;
  if (name == nullptr) {
    DefaultRecord(record);
    return STP_OK;
  }
  // This branch never opens the store, so it needs neither printer nor db and cannot fail.
  if (builtinOnly) {
    if (!BuiltinStamp(name, record)) DefaultRecord(record);
    return STP_OK;
  }
  HKEY raw = nullptr;
  // The built-in stamps stand in only for a store that does not open. A name missing from an open
  // store is reported as 99, even if it is a built-in one the user's key lacks.
  if (stp_OpenStampsKey(&raw, printer, db) != STP_OK)
    return BuiltinStamp(name, record) ? STP_OK : STP_NO_STORE;
  OwnedKey key(raw);
  return FindStored(raw, name, record, nullptr);
}

INT stp_ListStampNames(HANDLE printer, LPWSTR target, DWORD* count, DWORD* size,
                       DescriptionDb* db) {
  if (size == nullptr) return STP_MISSING;
  HKEY raw = nullptr;
  if (stp_OpenStampsKey(&raw, printer, db) != STP_OK) {
    // The built-in list, its size reported to a caller that asks for the
    // size alone as it is for the stored list.
    if (target == nullptr) {
      stp_ListDefaultStampNames(nullptr, nullptr, size);
      if (count != nullptr) *count = STP_BUILTIN_STAMPS;
      return STP_TOO_SMALL;
    }
    return stp_ListDefaultStampNames(target, count, size);
  }
  OwnedKey key(raw);
  // With a null target *size is not read, so the caller may leave it unset when asking for the
  // size.
  const DWORD room = target != nullptr ? *size : 0;
  DWORD needed = 0;
  DWORD found = 0;
  const Walk walk = ForEachStamp(raw, [&](LPCWSTR, const StampRecord& record) {
    WCHAR name[STP_NAME_CHARS];
    RecordName(record, name);
    const DWORD bytes = (DWORD(lstrlenW(name)) + 1) * sizeof(WCHAR);
    // needed grows even when a name is not copied. Once a name does not fit, needed is beyond room
    // and no later name is copied either, so the list has no gaps.
    if (target != nullptr && needed + bytes <= room)
      std::memcpy(reinterpret_cast<BYTE*>(target) + needed, name, bytes);
    needed += bytes;
    ++found;
    // Stops after the 32nd name, so a store holding more is listed only in part, and *count then
    // says 32.
    return found < STP_MAX_STORED;
  });
  if (walk == Walk::kFailed) return STP_ENUM_FAILED;
  // The final empty name needs room too: names of 40 bytes in a buffer of 40 give STP_TOO_SMALL
  // with *size = 42, and target then holds the names without the closing NUL.
  const bool fits = target != nullptr && needed + sizeof(WCHAR) <= room;
  if (fits) target[needed / sizeof(WCHAR)] = 0;
  *size = needed + sizeof(WCHAR);
  if (count != nullptr) *count = found;
  return fits ? STP_OK : STP_TOO_SMALL;
}

INT stp_StampExists(HANDLE printer, LPCWSTR name, DescriptionDb* db) {
  if (name == nullptr) return STP_MISSING;
  // Asked before the store, because a store seeded from the built-in rows holds these names as
  // well and would answer 1.
  if (stp_IsDefaultStampName(name)) return STP_BUILTIN;
  HKEY raw = nullptr;
  const INT opened = stp_OpenStampsKey(&raw, printer, db);
  if (opened != STP_OK) return opened == STP_MISSING ? STP_MISSING : STP_NO_STORE;
  OwnedKey key(raw);
  return FindStored(raw, name, nullptr, nullptr);
}

INT stp_DeleteStamp(HANDLE printer, LPCWSTR name, DescriptionDb* db) {
  if (name == nullptr) return STP_MISSING;
  // Keeps the stored copies of the built-in stamps from being deleted.
  if (stp_IsDefaultStampName(name)) return STP_BUILTIN;
  HKEY raw = nullptr;
  if (stp_OpenStampsKey(&raw, printer, db) != STP_OK) return STP_NO_STORE;
  OwnedKey key(raw);
  WCHAR valueName[kValueNameChars];
  const INT found = FindStored(raw, name, nullptr, &valueName);
  if (found == STP_ENUM_FAILED) return STP_DELETE_FAILED;
  if (found != STP_OK) return STP_MISSING;
  // Deletes by the value name found, not by the stamp name, as the two may differ.
  return RegDeleteValueW(raw, valueName) == ERROR_SUCCESS ? STP_OK : STP_DELETE_FAILED;
}

INT stp_CheckNewStampName(HANDLE printer, LPCWSTR name, DescriptionDb* db) {
  if (name == nullptr) return STP_OK;
  if (stp_IsDefaultStampName(name)) return STP_NAME_TAKEN;
  HKEY raw = nullptr;
  const INT opened = stp_OpenStampsKey(&raw, printer, db);
  if (opened != STP_OK) return opened;
  OwnedKey key(raw);
  // The name is looked up before the count, so a name already stored is reported as taken even
  // when the store is full.
  const INT found = FindStored(raw, name, nullptr, nullptr);
  if (found == STP_OK) return STP_NAME_TAKEN;
  if (found != STP_MISSING) return found;
  DWORD count = 0;
  const INT counted = CountStored(raw, &count);
  if (counted != STP_OK) return counted;
  // Seeded built-in stamps count too: a store that starts with those six has room for 26 more.
  return count >= STP_MAX_STORED ? STP_FULL : STP_OK;
}

INT stp_SaveStamp(HANDLE printer, const StampRecord* record, DescriptionDb* db) {
  // Built-in names are not refused here, unlike in stp_CheckNewStampName, so the stored copy of a
  // built-in stamp can be replaced.
  if (record == nullptr || !StorableName(record->name)) return STP_MISSING;
  HKEY raw = nullptr;
  const INT opened = stp_OpenStampsKey(&raw, printer, db);
  if (opened != STP_OK) return opened;
  OwnedKey key(raw);
  WCHAR oldValue[kValueNameChars] = {};
  const INT found = FindStored(raw, record->name, nullptr, &oldValue);
  if (found == STP_ENUM_FAILED) return found;
  // The limit applies only to a new name; replacing one of 32 stamps is still allowed.
  if (found != STP_OK) {
    DWORD count = 0;
    const INT counted = CountStored(raw, &count);
    if (counted != STP_OK) return counted;
    if (count >= STP_MAX_STORED) return STP_FULL;
  }
  if (RegSetValueExW(raw, record->name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(record),
                     sizeof *record) != ERROR_SUCCESS) {
    return STP_WRITE_FAILED;
  }
  // The stamp of that name stored under another value name goes.
  if (found == STP_OK && lstrcmpW(oldValue, record->name) != 0) RegDeleteValueW(raw, oldValue);
  return STP_OK;
}

INT stp_CompareStamp(HANDLE printer, const StampRecord* record, DescriptionDb* db) {
  if (record == nullptr) return STP_MISSING;
  HKEY raw = nullptr;
  if (stp_OpenStampsKey(&raw, printer, db) != STP_OK) return STP_NO_STORE;
  OwnedKey key(raw);
  WCHAR name[STP_NAME_CHARS];
  // The caller's record may hold a name without a NUL, so the bounded copy is what is looked up.
  RecordName(*record, name);
  StampRecord stored{};
  const INT found = FindStored(raw, name, &stored, nullptr);
  if (found == STP_ENUM_FAILED) return found;
  if (found != STP_OK) return STP_NOT_STORED;
  return SameStamp(stored, *record) ? STP_OK : STP_DIFFERENT;
}
