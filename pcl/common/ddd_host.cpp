// The services the description module takes from outside it, in one place:
// mapping a file, converting ANSI texts, and the driver directory.
//
// Until the shared utilities (utl_MapFileReadOnly, utl_DupWide) and the
// module paths (dm_GetDriverDirectory) are in the library, these use the
// platform directly, and the driver directory is the folder of the last
// description file mapped (the spooler keeps the data file there).
#include "ddd_internal.h"

#include <cstring>

namespace {

WCHAR g_driverDirectory[MAX_PATH] = {};

void RememberFolder(LPCWSTR path) {
  std::size_t cut = 0;
  std::size_t length = 0;
  for (; path[length] != 0; ++length) {
    if (path[length] == u'\\') cut = length + 1;
  }
  if (cut == 0 || cut >= MAX_PATH) return;
  std::memcpy(g_driverDirectory, path, cut * sizeof(WCHAR));
  g_driverDirectory[cut] = 0;
}

}  // namespace

bool ddd_HostMapFile(LPCWSTR path, const BYTE** view, DWORD* size) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD bytes = GetFileSize(file, nullptr);
  if (bytes == INVALID_FILE_SIZE || bytes == 0) {
    // An empty file holds no description.
    CloseHandle(file);
    return false;
  }
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  CloseHandle(file);
  if (mapping == nullptr) return false;
  void* mapped = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  CloseHandle(mapping);
  if (mapped == nullptr) return false;
  RememberFolder(path);
  *view = static_cast<const BYTE*>(mapped);
  *size = bytes;
  return true;
}

void ddd_HostUnmap(const BYTE* view) {
  if (view != nullptr) UnmapViewOfFile(view);
}

LPWSTR ddd_HostDupAnsi(const char* text) {
  int chars = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (chars <= 0) return nullptr;
  auto* wide = static_cast<LPWSTR>(GlobalAlloc(GPTR, SIZE_T(chars) * sizeof(WCHAR)));
  if (wide == nullptr) return nullptr;
  if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide, chars) <= 0) {
    GlobalFree(wide);
    return nullptr;
  }
  return wide;
}

bool ddd_HostDriverDirectory(WCHAR* buffer, DWORD chars) {
  std::size_t length = 0;
  while (g_driverDirectory[length] != 0) ++length;
  if (length == 0 || length >= chars) return false;
  std::memcpy(buffer, g_driverDirectory, (length + 1) * sizeof(WCHAR));
  return true;
}
