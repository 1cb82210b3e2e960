// The services the description module takes from the shared utilities and
// the module paths, in one place.
#include "ddd_internal.h"
#include "dm.h"
#include "utl.h"

bool ddd_HostMapFile(LPCWSTR path, const BYTE** view, DWORD* size) {
  const void* mapped = nullptr;
  DWORD bytes = 0;
  if (!utl_MapFileReadOnly(path, &mapped, nullptr, &bytes)) return false;
  if (bytes == 0) {
    // An empty file holds no description.
    UnmapViewOfFile(mapped);
    return false;
  }
  *view = static_cast<const BYTE*>(mapped);
  *size = bytes;
  return true;
}

void ddd_HostUnmap(const BYTE* view) {
  if (view != nullptr) UnmapViewOfFile(view);
}

LPWSTR ddd_HostDupAnsi(const char* text) {
  INT count = 0;
  return utl_DupWide(CP_ACP, text, &count);
}

bool ddd_HostDriverDirectory(WCHAR* buffer, DWORD chars) {
  return chars >= MAX_PATH && dm_GetDriverDirectory(buffer, chars * sizeof(WCHAR));
}
