// Module paths of the library: its instance, its file, the driver directory
// and the path of the resource container pxlres.
#include "description/dm.h"

#include <algorithm>
#include <cstring>

namespace {

// Holds one process-wide record of where the module lives, counted by refs. The first
// dm_InitModulePaths fills it through RecordPaths, the getters read from it, and the last release
// clears the instance and frees the resource container. The path texts survive that release and
// are overwritten by the next first reference. A handle given to dm_SetResourceHandle belongs to
// this record from then on.
struct ModulePaths {
  LONG refs = 0;
  HINSTANCE instance = nullptr;
  WCHAR modulePath[MAX_PATH] = {};
  WCHAR driverDir[MAX_PATH] = {};
  WCHAR resourcePath[MAX_PATH] = {};
  bool hasResourcePath = false;
  HMODULE resource = nullptr;
};

ModulePaths g_paths;

// Answers limit when no terminator is found, which CopyPath takes as too long.
size_t WideLength(const WCHAR* text, size_t limit) {
  size_t n = 0;
  while (n < limit && text[n] != 0) {
    ++n;
  }
  return n;
}

// Copies text into a MAX_PATH buffer; false when it does not fit.
bool CopyPath(WCHAR (&target)[MAX_PATH], const WCHAR* text) {
  const size_t n = WideLength(text, MAX_PATH);
  // 259 characters still fit with their terminator; 260 do not.
  if (n >= MAX_PATH) {
    return false;
  }
  std::copy_n(text, n, target);
  target[n] = 0;
  return true;
}

// Clears the old texts first, so an early return leaves empty paths rather than those of an
// earlier first reference.
void RecordPaths(HINSTANCE instance, LPCWSTR fallbackPath) {
  g_paths.instance = instance;
  g_paths.hasResourcePath = false;
  g_paths.resourcePath[0] = 0;
  g_paths.modulePath[0] = 0;
  g_paths.driverDir[0] = 0;

  WCHAR path[MAX_PATH] = {};
  const DWORD got = GetModuleFileNameW(instance, path, MAX_PATH);
  // A path that filled the whole buffer was cut; it names no file.
  const bool haveModulePath = got > 0 && got < MAX_PATH;
  if (haveModulePath) {
    CopyPath(g_paths.modulePath, path);
  } else if (fallbackPath == nullptr || !CopyPath(g_paths.modulePath, fallbackPath)) {
    g_paths.modulePath[0] = 0;
    return;
  }

  const size_t length = WideLength(g_paths.modulePath, MAX_PATH);
  size_t cut = 0;
  for (size_t i = 0; i < length; ++i) {
    // The cut lands just past the last backslash: C:\drv\a.dll gives 7 and the directory C:\drv\.
    // Without a backslash it stays 0 and the directory is empty.
    if (g_paths.modulePath[i] == u'\\') {
      cut = i + 1;
    }
  }
  std::copy_n(g_paths.modulePath, cut, g_paths.driverDir);
  g_paths.driverDir[cut] = 0;

  WCHAR name[MAX_PATH] = {};
  const int nameLength = LoadStringW(instance, DM_IDS_RESOURCE_FILE, name, MAX_PATH);
  // The first test counts the whole module path, the second keeps room for the terminator. A
  // 250-character module path allows a name of 10 characters, not 11; on refusal
  // dm_GetResourcePath answers null.
  if (nameLength > 0 && static_cast<size_t>(nameLength) + length <= MAX_PATH &&
      cut + static_cast<size_t>(nameLength) < MAX_PATH) {
    std::copy_n(g_paths.driverDir, cut, g_paths.resourcePath);
    std::copy_n(name, nameLength, g_paths.resourcePath + cut);
    g_paths.resourcePath[cut + nameLength] = 0;
    g_paths.hasResourcePath = true;
  }
}

}  // namespace

void dm_InitModulePaths(HINSTANCE instance, LPCWSTR fallbackPath) {
  if (g_paths.refs == 0) {
    RecordPaths(instance, fallbackPath);
  }
  ++g_paths.refs;
}

void dm_ReleaseModulePaths() {
  // A surplus release must not push the count below zero, or the next dm_InitModulePaths would
  // skip recording.
  if (g_paths.refs <= 0) {
    return;
  }
  if (--g_paths.refs > 0) {
    return;
  }
  g_paths.instance = nullptr;
  if (g_paths.resource != nullptr) {
    FreeLibrary(g_paths.resource);
    g_paths.resource = nullptr;
  }
}

void dm_ResetModulePaths() {
  if (g_paths.refs > 0) {
    // Dropping to one reference lets a single release run the full teardown.
    g_paths.refs = 1;
    dm_ReleaseModulePaths();
  }
}

HINSTANCE dm_GetModuleInstance() { return g_paths.instance; }

BOOL dm_GetDriverDirectory(LPWSTR buffer, DWORD bufferBytes) {
  if (buffer == nullptr || bufferBytes < MAX_PATH * sizeof(WCHAR)) {
    return FALSE;
  }
  const size_t capacity = bufferBytes / sizeof(WCHAR);
  const size_t n = std::min(WideLength(g_paths.driverDir, MAX_PATH), capacity - 1);
  std::copy_n(g_paths.driverDir, n, buffer);
  buffer[n] = 0;
  return TRUE;
}

LPCWSTR dm_GetResourcePath() { return g_paths.hasResourcePath ? g_paths.resourcePath : nullptr; }

HMODULE dm_GetResourceHandle() { return g_paths.resource; }

void dm_SetResourceHandle(HMODULE module) { g_paths.resource = module; }
