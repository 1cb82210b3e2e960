// The resource container pxlres: loaded once as data, kept until the
// module paths are released.
#include "util/utl.h"

#include "description/dm.h"

#include <mutex>

namespace {

// Two threads asking at once must not both load it: only one reference is
// given back when the paths are released.
std::mutex g_loadLock;

bool ContainerPath(WCHAR (&path)[MAX_PATH]) {
  if (LPCWSTR recorded = dm_GetResourcePath(); recorded != nullptr) {
    lstrcpynW(path, recorded, MAX_PATH);
    return true;
  }
  if (!dm_GetDriverDirectory(path, sizeof(path))) {
    return false;
  }
  const int dirLength = lstrlenW(path);
  WCHAR name[MAX_PATH] = {};
  const int nameLength = LoadStringW(dm_GetModuleInstance(), DM_IDS_RESOURCE_FILE, name, MAX_PATH);
  if (nameLength <= 0 || dirLength + nameLength >= MAX_PATH) {
    return false;
  }
  lstrcatW(path, name);
  return true;
}

}  // namespace

void utl_LoadResourceModule() {
  std::lock_guard guard(g_loadLock);
  if (dm_GetModuleInstance() == nullptr || dm_GetResourceHandle() != nullptr) {
    return;
  }
  WCHAR path[MAX_PATH] = {};
  if (!ContainerPath(path)) {
    return;
  }
  // As data: none of the container's code runs.
  const HMODULE module =
      LoadLibraryExW(path, nullptr, DONT_RESOLVE_DLL_REFERENCES | LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module != nullptr) {
    dm_SetResourceHandle(module);
  }
}

HMODULE utl_GetResourceModule() {
  if (dm_GetResourceHandle() == nullptr) {
    utl_LoadResourceModule();
  }
  return dm_GetResourceHandle();
}

HMODULE utl_ResourceModule() { return utl_GetResourceModule(); }
