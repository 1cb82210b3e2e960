// File helpers: age test, read-only mapped views, deletion.
#include "utl.h"

namespace {

constexpr ULONGLONG kTicksPerSecond = 10'000'000;  // FILETIME counts 100 ns

ULONGLONG Ticks(const FILETIME& time) {
  return (ULONGLONG{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

}  // namespace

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
  const void* mapped = mapping != nullptr ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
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
