// Paper margins in the printer's array and in the user's own store.
#include "settings/mrg.h"

#include "stores/pds.h"
#include "stores/ureg.h"

#include <cstring>
#include <memory>
#include <type_traits>

namespace {

// mrg_MakeMachineKeyPath appends this name directly, without a separator, so the machine base path
// has to end in a backslash.
constexpr WCHAR kMarginKey[] = u"Paper Margin";
// Size in characters, terminator included, that mrg_EnumUserMargin tells the registry the caller's
// name buffer has. A smaller buffer would be overrun by a long value name.
constexpr DWORD kNameChars = 256;

// Lets unique_ptr close a registry key on every return path. HKEY is itself a pointer type, so
// OwnedKey strips one pointer level and unique_ptr adds it back.
struct KeyCloser {
  void operator()(HKEY key) const { RegCloseKey(key); }
};
using OwnedKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

// Reads of the user's values in stored order, without reordering.
constexpr INT MRG_TO_STORED_ORDER = 0;

// Margins of a stored value (the 16 bytes behind the 4-byte code of a
// 20-byte entry, or a bare 16-byte record) in the order layout asks.
bool MarginsOfValue(const BYTE* data, DWORD size, INT layout, MarginRecord* margins) {
  // The size alone tells the two forms apart: 20 bytes are a whole entry, whose margins start at
  // offset 4, and 16 bytes are the margins themselves. Any other size is refused and leaves the
  // output untouched.
  MarginRecord stored{};
  if (size == sizeof(PaperMarginEntry)) {
    memcpy(&stored, data + sizeof(DWORD), sizeof stored);
  } else if (size == sizeof(MarginRecord)) {
    memcpy(&stored, data, sizeof stored);
  } else {
    return false;
  }
  // Layout 0 is handled here because mrg_ConvertMargin accepts 1 and 2 and refuses everything
  // else.
  if (layout == MRG_TO_STORED_ORDER) {
    *margins = stored;
    return true;
  }
  return mrg_ConvertMargin(MRG_TO_CALLER, layout, &stored, margins) == MRG_OK;
}

// The value name of a paper code.
struct CodeNameText {
  WCHAR name[16];
};
// The value name is the decimal code without padding, so code 9 becomes "9". The largest WORD,
// 65535, needs five digits and a terminator, well within the 16 characters.
CodeNameText CodeName(WORD code) {
  CodeNameText text;
  wsprintfW(text.name, u"%u", UINT(code));
  return text;
}

}  // namespace

// Returns a new list that the caller releases with mrg_FreeMarginList. GPTR zeroes it, so a
// printer without a stored value gives an empty list; null means that the list itself could not be
// allocated.
PaperMarginList* mrg_LoadMarginList(HANDLE printer) {
  auto* list = static_cast<PaperMarginList*>(GlobalAlloc(GPTR, sizeof(PaperMarginList)));
  if (list == nullptr) return nullptr;
  DWORD length = 0;
  void* block = nullptr;
  if (pds_ReadValue(printer, &length, PDS_PAPER_MARGINS, &block, FALSE)) {
    list->entries = static_cast<PaperMarginEntry*>(block);
    // The division drops a trailing partial entry: a value of 50 bytes gives a count of 2 and a
    // size of 40.
    list->count = length / sizeof(PaperMarginEntry);
    list->size = list->count * sizeof(PaperMarginEntry);
  }
  return list;
}

// Writes the smaller of the two sizes: 2 entries with a size of 60 are stored as 40 bytes. An
// empty list is refused; mrg_ResetMargins removes the printer's value instead.
INT mrg_SaveMarginList(HANDLE printer, const PaperMarginList* list) {
  if (list == nullptr || list->entries == nullptr || list->count == 0 || list->size == 0)
    return MRG_BAD_ARGUMENT;
  // The stored size never claims more than the entries the list holds.
  const DWORD size = list->count * sizeof(PaperMarginEntry) < list->size
                         ? list->count * sizeof(PaperMarginEntry)
                         : list->size;
  return pds_WriteValue(printer, list->entries, size, PDS_PAPER_MARGINS) ? MRG_OK
                                                                         : MRG_WRITE_FAILED;
}

// The entry block and the list are two separate global allocations. The entries go first, because
// their pointer lives in the list.
INT mrg_FreeMarginList(PaperMarginList* list) {
  if (list == nullptr) return MRG_NOT_FOUND;
  if (list->entries != nullptr) GlobalFree(list->entries);
  GlobalFree(list);
  return MRG_OK;
}

// The stored code is narrowed to 16 bits before the comparison, so its upper half plays no part.
// If a code occurs twice, the first entry wins, here and in mrg_SetMargin, so both work on the
// same one.
INT mrg_FindMargin(HANDLE, const PaperMarginList* list, WORD code, MarginRecord* margins) {
  if (list == nullptr || margins == nullptr || list->entries == nullptr) return MRG_NOT_FOUND;
  for (DWORD i = 0; i < list->count; ++i) {
    if (WORD(list->entries[i].code) == code) {
      *margins = list->entries[i].margins;
      return MRG_OK;
    }
  }
  return MRG_NOT_FOUND;
}

// Changes the list in memory; mrg_SaveMarginList has to follow for the printer to keep it. An
// unknown code is appended by moving the entries to a block one entry larger.
INT mrg_SetMargin(HANDLE, PaperMarginList* list, WORD code, const MarginRecord* margins) {
  if (list == nullptr || margins == nullptr) return MRG_NOT_FOUND;
  for (DWORD i = 0; list->entries != nullptr && i < list->count; ++i) {
    if (WORD(list->entries[i].code) == code) {
      list->entries[i].margins = *margins;
      return MRG_OK;
    }
  }
  const DWORD count = list->count + 1;
  auto* entries =
      static_cast<PaperMarginEntry*>(GlobalAlloc(GPTR, count * sizeof(PaperMarginEntry)));
  // Nothing in the list has changed yet, so a failed allocation leaves it usable.
  if (entries == nullptr) return MRG_NOT_FOUND;
  if (list->entries != nullptr) {
    memcpy(entries, list->entries, list->count * sizeof(PaperMarginEntry));
    GlobalFree(list->entries);
  }
  entries[count - 1].code = code;
  entries[count - 1].margins = *margins;
  list->entries = entries;
  list->count = count;
  list->size = count * sizeof(PaperMarginEntry);
  return MRG_OK;
}

INT mrg_GetDefaultMargin(MarginRecord* margins) {
  if (margins == nullptr) return MRG_BAD_ARGUMENT;
  for (LONG& m : margins->margins) m = MRG_DEFAULT_MARGIN;
  return MRG_OK;
}

// Reorders the four margins between the stored order and layout 1 or 2. Layout 1 swaps the last
// two, so {10, 20, 30, 40} becomes {10, 20, 40, 30}; layout 2 swaps the halves and gives {30, 40,
// 10, 20}.
INT mrg_ConvertMargin(INT direction, INT layout, MarginRecord* stored, MarginRecord* caller) {
  if (stored == nullptr || caller == nullptr) return MRG_BAD_ARGUMENT;
  if ((direction != MRG_TO_STORED && direction != MRG_TO_CALLER) || (layout != 1 && layout != 2)) {
    return MRG_BAD_ARGUMENT;
  }
  // Both layouts are their own inverse: the same order maps either way.
  static constexpr int kOrder[2][4] = {{0, 1, 3, 2}, {2, 3, 0, 1}};
  const int* order = kOrder[layout - 1];
  // The source is copied first, so the result stays right even when both pointers name the same
  // record; without the copy, the first writes would destroy values still to be read.
  const MarginRecord from = direction == MRG_TO_STORED ? *caller : *stored;
  MarginRecord* to = direction == MRG_TO_STORED ? stored : caller;
  for (int i = 0; i < 4; ++i) to->margins[i] = from.margins[order[i]];
  return MRG_OK;
}

INT mrg_MakeMachineKeyPath(LPCWSTR machineBase, LPWSTR* path) {
  if (machineBase == nullptr || path == nullptr) return MRG_NOT_FOUND;
  // Base, key name and one terminator: a base of 10 characters needs 10 + 12 + 1 = 23. The caller
  // frees the path with GlobalFree.
  const SIZE_T chars = SIZE_T(lstrlenW(machineBase)) + lstrlenW(kMarginKey) + 1;
  *path = static_cast<LPWSTR>(GlobalAlloc(GPTR, chars * sizeof(WCHAR)));
  if (*path == nullptr) return MRG_NO_MEMORY;
  lstrcpyW(*path, machineBase);
  lstrcatW(*path, kMarginKey);
  return MRG_OK;
}

INT mrg_GetListMargin(HANDLE printer, WORD code, MarginRecord* caller, const PaperMarginList* list,
                      INT layout) {
  MarginRecord stored{};
  const INT found = mrg_FindMargin(printer, list, code, &stored);
  if (found != MRG_OK) return found;
  return mrg_ConvertMargin(MRG_TO_CALLER, layout, &stored, caller);
}

INT mrg_PutListMargin(HANDLE printer, WORD code, const MarginRecord* caller, PaperMarginList* list,
                      INT layout) {
  if (caller == nullptr) return MRG_BAD_ARGUMENT;
  MarginRecord stored{};
  // mrg_ConvertMargin takes both records as writable pointers, so the caller's const record is
  // passed as a copy.
  MarginRecord given = *caller;
  const INT converted = mrg_ConvertMargin(MRG_TO_STORED, layout, &stored, &given);
  if (converted != MRG_OK) return converted;
  return mrg_SetMargin(printer, list, code, &stored);
}

INT mrg_GetDefaultMarginFor(MarginRecord* caller, INT layout) {
  MarginRecord stored{};
  mrg_GetDefaultMargin(&stored);
  // The four defaults are equal, so the reordering changes no number; the call copies them out and
  // refuses a null record or an unknown layout.
  return mrg_ConvertMargin(MRG_TO_CALLER, layout, &stored, caller);
}

// Opens the user's margin key, creating it if needed. On success the caller closes the key and, if
// a path was asked for, frees it with GlobalFree.
INT mrg_OpenUserMarginKey(HANDLE printer, LPCWSTR machineBase, HKEY* key, LPWSTR* path) {
  if (key == nullptr) return MRG_NOT_FOUND;
  *key = nullptr;
  if (path != nullptr) *path = nullptr;
  WCHAR full[UREG_PATH_CHARS];
  if (!ureg_GetMarginKeyPath(printer, full)) return MRG_NOT_FOUND;
  DWORD disposition = 0;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, full, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key,
                      &disposition) != ERROR_SUCCESS) {
    return MRG_NO_USER_KEY;
  }
  // Machine defaults are copied just once, when the key is new, so they never overwrite margins
  // the user has stored since. A missing machine key is no error: the new key then starts empty.
  if (disposition == REG_CREATED_NEW_KEY && machineBase != nullptr) {
    LPWSTR machinePath = nullptr;
    if (mrg_MakeMachineKeyPath(machineBase, &machinePath) == MRG_OK) {
      HKEY defaults = nullptr;
      if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, machinePath, 0, KEY_READ, &defaults) == ERROR_SUCCESS) {
        ureg_CopyKeyTree(*key, defaults);
        RegCloseKey(defaults);
      }
      GlobalFree(machinePath);
    }
  }
  if (path != nullptr) {
    *path = static_cast<LPWSTR>(GlobalAlloc(GPTR, (SIZE_T(lstrlenW(full)) + 1) * sizeof(WCHAR)));
    if (*path == nullptr) {
      // The caller gets either both results or neither, so after a failure there is nothing to
      // close or free.
      RegCloseKey(*key);
      *key = nullptr;
      return MRG_NO_MEMORY;
    }
    lstrcpyW(*path, full);
  }
  return MRG_OK;
}

INT mrg_ReadUserMargin(HANDLE printer, LPCWSTR machineBase, WORD code, MarginRecord* stored) {
  if (stored == nullptr) return MRG_BAD_ARGUMENT;
  HKEY raw = nullptr;
  const INT opened = mrg_OpenUserMarginKey(printer, machineBase, &raw, nullptr);
  if (opened != MRG_OK) return opened;
  // Closes the key after the return expression has been evaluated, so raw stays valid throughout
  // the query.
  OwnedKey key(raw);
  return mrg_QueryUserMargin(raw, CodeName(code).name, MRG_TO_STORED_ORDER, stored)
             ? MRG_OK
             : MRG_READ_FAILED;
}

INT mrg_WriteUserMargin(HANDLE printer, LPCWSTR machineBase, WORD code,
                        const MarginRecord* stored) {
  if (stored == nullptr) return MRG_BAD_ARGUMENT;
  HKEY raw = nullptr;
  const INT opened = mrg_OpenUserMarginKey(printer, machineBase, &raw, nullptr);
  if (opened != MRG_OK) return opened;
  OwnedKey key(raw);
  // Values are written in the 20-byte form with the code in front, which MarginsOfValue recognises
  // by its size when reading back.
  const PaperMarginEntry entry{code, *stored};
  return RegSetValueExW(raw, CodeName(code).name, 0, REG_BINARY,
                        reinterpret_cast<const BYTE*>(&entry), sizeof entry) == ERROR_SUCCESS
             ? MRG_OK
             : MRG_WRITE_FAILED;
}

INT mrg_GetUserMargin(HANDLE printer, WORD code, MarginRecord* caller, LPCWSTR machineBase,
                      INT layout) {
  MarginRecord stored{};
  const INT read = mrg_ReadUserMargin(printer, machineBase, code, &stored);
  if (read != MRG_OK) return read;
  return mrg_ConvertMargin(MRG_TO_CALLER, layout, &stored, caller);
}

INT mrg_PutUserMargin(HANDLE printer, WORD code, const MarginRecord* caller, LPCWSTR machineBase,
                      INT layout) {
  if (caller == nullptr) return MRG_BAD_ARGUMENT;
  MarginRecord stored{};
  MarginRecord given = *caller;
  const INT converted = mrg_ConvertMargin(MRG_TO_STORED, layout, &stored, &given);
  if (converted != MRG_OK) return converted;
  return mrg_WriteUserMargin(printer, machineBase, code, &stored);
}

// For the printer's own array the stored value is deleted. For the user's store the key tree is
// removed and an empty key put in its place, so a later mrg_OpenUserMarginKey finds an existing
// key and copies no machine defaults.
INT mrg_ResetMargins(HANDLE printer, BOOL userStore, LPCWSTR) {
  if (!userStore) return pds_DeleteValue(printer, PDS_PAPER_MARGINS) ? MRG_OK : MRG_NOT_FOUND;
  WCHAR full[UREG_PATH_CHARS];
  if (!ureg_GetMarginKeyPath(printer, full)) return MRG_NOT_FOUND;
  RegDeleteTreeW(HKEY_CURRENT_USER, full);
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, full, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return MRG_NO_USER_KEY;
  }
  RegCloseKey(key);
  return MRG_OK;
}

// Tries the user's store if asked to, then the list, then the built-in default; any failure of one
// source moves on to the next. The user lookup opens its key through mrg_OpenUserMarginKey, so
// even this read can create and seed that key.
INT mrg_GetEffectiveMargin(HANDLE printer, WORD code, MarginRecord* caller, LPCWSTR machineBase,
                           const PaperMarginList* list, BYTE userStore, INT layout) {
  if (caller == nullptr) return MRG_BAD_ARGUMENT;
  if (userStore != 0 && mrg_GetUserMargin(printer, code, caller, machineBase, layout) == MRG_OK)
    return MRG_OK;
  if (mrg_GetListMargin(printer, code, caller, list, layout) == MRG_OK) return MRG_OK;
  mrg_GetDefaultMarginFor(caller, layout);
  return MRG_OK;
}

// The name buffer must hold kNameChars characters. FALSE means the end of the values as well as a
// value that does not fit or has another size.
BOOL mrg_EnumUserMargin(HKEY key, DWORD index, INT layout, LPWSTR name, MarginRecord* caller) {
  if (key == nullptr || name == nullptr || caller == nullptr) return FALSE;
  DWORD nameChars = kNameChars;
  BYTE data[sizeof(PaperMarginEntry)];
  DWORD size = sizeof data;
  DWORD type = 0;
  return RegEnumValueW(key, index, name, &nameChars, nullptr, &type, data, &size) ==
                     ERROR_SUCCESS &&
                 MarginsOfValue(data, size, layout, caller)
             ? TRUE
             : FALSE;
}

BOOL mrg_QueryUserMargin(HKEY key, LPCWSTR name, INT layout, MarginRecord* caller) {
  if (key == nullptr || name == nullptr || caller == nullptr) return FALSE;
  // Room for the larger of the two forms; a longer value makes the query fail instead of being cut
  // off.
  BYTE data[sizeof(PaperMarginEntry)];
  DWORD size = sizeof data;
  DWORD type = 0;
  return RegQueryValueExW(key, name, nullptr, &type, data, &size) == ERROR_SUCCESS &&
                 MarginsOfValue(data, size, layout, caller)
             ? TRUE
             : FALSE;
}
