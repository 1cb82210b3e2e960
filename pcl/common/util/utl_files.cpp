// File helpers: age test, read-only mapped views, deletion.
#include "util/utl.h"

namespace {

constexpr ULONGLONG kTicksPerSecond = 10'000'000;  // FILETIME counts 100 ns

ULONGLONG Ticks(const FILETIME& time) {
  return (ULONGLONG{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

}  // namespace

// The time comes from the directory entry, so the file itself is never opened. A file that is not
// found counts as not older.
BOOL utl_IsFileOlderThan(LPCWSTR path, DWORD seconds) {
  if (path == nullptr) {
    return FALSE;
  }
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(path, &found);
  if (search == INVALID_HANDLE_VALUE) {
    return FALSE;
  }
  FindClose(search);
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const ULONGLONG written = Ticks(found.ftLastWriteTime);
  const ULONGLONG current = Ticks(now);
  // The first comparison keeps the unsigned difference from wrapping when the file is stamped in
  // the future; such a file is not older. The product is taken in 64 bits, which hold the largest
  // DWORD of seconds.
  return current >= written && current - written >= seconds * kTicksPerSecond ? TRUE : FALSE;
}

BOOL utl_MapFileReadOnly(LPCWSTR path, const void** view, const void** view2, DWORD* size) {
  if (path == nullptr || view == nullptr) {
    return FALSE;
  }
  const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return FALSE;
  }
  if (size != nullptr) {
    const DWORD bytes = GetFileSize(file, nullptr);
    if (bytes == INVALID_FILE_SIZE) {
      CloseHandle(file);
      return FALSE;
    }
    *size = bytes;
  }
  const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  const void* mapped =
      mapping != nullptr ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
  // The view keeps the mapping alive, so both handles can be closed here. The caller ends it with
  // one UnmapViewOfFile, as view2 receives the same address.
  if (mapping != nullptr) {
    CloseHandle(mapping);
  }
  CloseHandle(file);
  if (mapped == nullptr) {
    return FALSE;
  }
  *view = mapped;
  if (view2 != nullptr) {
    *view2 = mapped;
  }
  return TRUE;
}

BOOL utl_DeleteFile(LPCWSTR path) { return DeleteFileW(path); }

// Accepts folder, prefix, one to eight hex digits and extension, ignoring case. The folder must
// bring its closing separator and the extension its dot, since neither is added here.
BOOL utl_IsPlainFileIn(LPCWSTR path, LPCWSTR folder, LPCWSTR prefix, LPCWSTR extension) {
  if (path == nullptr || folder == nullptr || prefix == nullptr || extension == nullptr) {
    return FALSE;
  }
  const int folderLength = lstrlenW(folder);
  if (folderLength == 0 ||
      (folder[folderLength - 1] != u'\\' && folder[folderLength - 1] != u'/') ||
      _wcsnicmp(path, folder, size_t(folderLength)) != 0) {
    return FALSE;
  }
  const WCHAR* name = path + folderLength;
  const int nameLength = lstrlenW(name);
  const int prefixLength = lstrlenW(prefix);
  const int extensionLength = lstrlenW(extension);
  // With prefix "ab" and extension ".tmp", "ab1F.tmp" leaves 8 - 2 - 4 = 2 digits. The range test
  // runs before the extension is compared, because a name that is too short would put that pointer
  // ahead of its start.
  const int digits = nameLength - prefixLength - extensionLength;
  if (digits < 1 || digits > 8 || _wcsnicmp(name, prefix, size_t(prefixLength)) != 0 ||
      _wcsicmp(name + nameLength - extensionLength, extension) != 0) {
    return FALSE;
  }
  for (const WCHAR* c = name + prefixLength; c < name + prefixLength + digits; ++c) {
    const bool hex =
        (*c >= u'0' && *c <= u'9') || (*c >= u'a' && *c <= u'f') || (*c >= u'A' && *c <= u'F');
    if (!hex) {
      return FALSE;
    }
  }
  return TRUE;
}
