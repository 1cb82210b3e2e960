// Bookkeeping of settings transfer files in the user's registry: each one
// is listed with the window that owns it, and files whose owner is gone and
// that are a week old are deleted.
#include "job/fax.h"

#include "stores/blob.h"
#include "util/utl.h"

#include <cstring>

namespace {

constexpr WCHAR kCurrentKey[] = u"Software\\Tessaly\\QV Printer Driver Data\\TempFile";
constexpr WCHAR kOlderKey[] = u"Software\\Tessaly\\QV RVL Printer Driver\\DirectFax\\TempFile";
constexpr WCHAR kPrefix[] = u"DFaxInfo_";
// The length of kPrefix without its terminator; the two must change together.
constexpr int kPrefixChars = 9;
constexpr DWORD kNameChars = 260;
constexpr DWORD kAgeLimitSeconds = 604800;  // seven days

#pragma pack(push, 1)
// The stored form of an entry: 264 x 2 + 8 + 8 = 544 bytes. Both handles are kept 64 bits wide, so
// 32-bit and 64-bit processes write and accept the same size.
struct TempFileEntry {
  WCHAR path[FAX_TEMP_PATH_UNITS];
  ULONGLONG window;
  ULONGLONG instance;
};
#pragma pack(pop)
static_assert(sizeof(TempFileEntry) == 544);

// A value of any other size is not taken as an entry. The path's last unit is set to 0 because
// registry data need not hold a terminator.
bool ReadEntry(HKEY key, LPCWSTR name, TempFileEntry* entry) {
  DWORD type = 0;
  DWORD size = sizeof *entry;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(entry), &size) !=
          ERROR_SUCCESS ||
      size != sizeof *entry) {
    return false;
  }
  entry->path[FAX_TEMP_PATH_UNITS - 1] = 0;
  return true;
}

// Windows reuses window handles, so a live handle alone does not prove the owner. The module
// instance must match too.
bool OwnerStillThere(const TempFileEntry& entry) {
  const HWND window = reinterpret_cast<HWND>(entry.window);
  return IsWindow(window) && ULONGLONG(GetWindowLongPtrW(window, GWLP_HINSTANCE)) == entry.instance;
}

// Decides one listed entry; true when the entry was removed.
bool PurgeEntry(HKEY key, LPCWSTR name, const TempFileEntry& entry) {
  const HANDLE file = CreateFileW(entry.path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return RegDeleteValueW(key, name) == ERROR_SUCCESS;
  // Closed before the deletion below, which this handle would block since it does not share delete
  // access.
  CloseHandle(file);
  if (OwnerStillThere(entry) || !utl_IsFileOlderThan(entry.path, kAgeLimitSeconds)) return false;
  // The entry goes first. If that fails the file is kept as well, so a later purge finds both
  // again.
  if (RegDeleteValueW(key, name) != ERROR_SUCCESS) return false;
  // Only a transfer file of the driver's own is ever deleted; the list is
  // in the user's hands and may name anything.
  if (blob_IsOwnTransferFile(entry.path)) DeleteFileW(entry.path);
  return true;
}

}  // namespace

BOOL fax_IsTempInfoName(LPCWSTR name) {
  return name != nullptr && wcsncmp(name, kPrefix, kPrefixChars) == 0 ? TRUE : FALSE;
}

void fax_PurgeTempFiles(LPCWSTR subKey) {
  HKEY key = nullptr;
  if (subKey == nullptr ||
      RegOpenKeyExW(HKEY_CURRENT_USER, subKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
    return;
  }
  // After a removal the enumeration starts again; an entry whose removal
  // fails is stepped over, so every pass ends.
  for (DWORD index = 0;;) {
    WCHAR name[kNameChars];
    DWORD nameChars = kNameChars;
    const LSTATUS status =
        RegEnumValueW(key, index, name, &nameChars, nullptr, nullptr, nullptr, nullptr);
    // The name does not fit 260 units. Names written here have at most 9 + 10 characters, so it
    // cannot be one of them.
    if (status == ERROR_MORE_DATA) {
      ++index;
      continue;
    }
    if (status != ERROR_SUCCESS) break;
    TempFileEntry entry{};
    if (fax_IsTempInfoName(name) && ReadEntry(key, name, &entry) && PurgeEntry(key, name, entry)) {
      // Removing a value can shift the others: with entries 0, 1 and 2, once 1 is gone the old 2
      // may sit at 1, and going on to 2 would miss it.
      index = 0;
    } else {
      ++index;
    }
  }
  RegCloseKey(key);
}

void fax_PurgeAllTempFiles() {
  fax_PurgeTempFiles(kOlderKey);
  fax_PurgeTempFiles(kCurrentKey);
}

void fax_RegisterTempFile(LPCWSTR path, HWND owner, HINSTANCE instance) {
  // 263 characters are the most that fit with the terminator, which keeps the lstrcpyW below
  // inside the field.
  if (path == nullptr || lstrlenW(path) >= int(FAX_TEMP_PATH_UNITS)) return;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kCurrentKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return;
  }
  // Zeroed because all 544 bytes are stored, including the units behind the path's end.
  TempFileEntry wanted{};
  lstrcpyW(wanted.path, path);
  wanted.window = reinterpret_cast<ULONGLONG>(owner);
  wanted.instance = reinterpret_cast<ULONGLONG>(instance);
  for (DWORD index = 0;; ++index) {
    WCHAR name[kNameChars];
    DWORD nameChars = kNameChars;
    const LSTATUS status =
        RegEnumValueW(key, index, name, &nameChars, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) break;
    TempFileEntry entry{};
    // Paths compare without case, as Windows file names do. The same path with another window or
    // instance is a separate entry.
    if (fax_IsTempInfoName(name) && ReadEntry(key, name, &entry) &&
        _wcsicmp(entry.path, path) == 0 && entry.window == wanted.window &&
        entry.instance == wanted.instance) {
      RegCloseKey(key);
      return;
    }
  }
  // Takes the lowest free number: with DFaxInfo_1 and DFaxInfo_3 present the new entry becomes
  // DFaxInfo_2. The loop ends at the latest when n wraps to 0.
  for (DWORD n = 1; n != 0; ++n) {
    WCHAR name[32];
    wsprintfW(name, u"%s%lu", kPrefix, n);
    DWORD type = 0;
    DWORD size = 0;
    // Asks only whether the value exists. Any answer but "not found" counts as taken, so no
    // existing value is overwritten.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_FILE_NOT_FOUND) {
      RegSetValueExW(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&wanted),
                     sizeof wanted);
      break;
    }
  }
  RegCloseKey(key);
}

// The purge runs before the new entry is listed, so it never judges that entry. GetParent also
// answers the owner of a popup window, so the climb passes from a dialog to the window that opened
// it, which is likely to outlive the dialog.
void fax_TrackTempFile(HWND window, LPCWSTR path) {
  fax_PurgeAllTempFiles();
  HWND top = window;
  for (HWND parent = GetParent(top); parent != nullptr; parent = GetParent(parent)) top = parent;
  // Taken from the top window, not the one passed in, because OwnerStillThere later compares it
  // with that window's instance.
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(top, GWLP_HINSTANCE));
  fax_RegisterTempFile(path, top, instance);
}
