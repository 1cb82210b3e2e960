// Start and stop of a PostScript module, its paths and driver key settings,
// and the loader of the printer-function module.
#include "ps_core.h"

#include "ps_state.h"

#include <array>
#include <clocale>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kCleanupSlots = 16;
// A null entry is a free slot.
std::array<void (*)(), kCleanupSlots> g_cleanup{};

constexpr UINT kDriverKeyString = 1;
constexpr UINT kFunctionModuleString = 2;
constexpr DWORD kInitialHeapSize = 0x10000;

// Index just past the last path separator of a Windows path.
size_t FileNameStart(const WCHAR* path) {
  // Stays 0 when the path has no separator. For `C:\drv\ps.dll` the last separator is at index 6,
  // so the result is 7.
  size_t start = 0;
  for (size_t i = 0; path[i] != 0; ++i) {
    if (path[i] == u'\\' || path[i] == u'/' || path[i] == u':') {
      start = i + 1;
    }
  }
  return start;
}

}  // namespace

namespace pscore_state {
ModuleState g_module;
}
using pscore_state::g_module;

// Returning FALSE on attach makes the loader reject the module. Thread notifications need no work.
BOOL ModuleDllMain(HINSTANCE instance, DWORD reason) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      return CoreInitialize(instance);
    case DLL_PROCESS_DETACH:
      CoreTerminate();
      return TRUE;
    default:
      return TRUE;
  }
}

BOOL CoreInitialize(HINSTANCE instance) {
  // The instance must be set first, because the registry path read below comes from this module's
  // string resources.
  g_module.instance = instance;
  ResetCleanupHandlers();
  InitializeCriticalSection(&g_module.lock);
  g_module.lock_ready = true;
  // A missing setting reads as 0, which HeapCreate takes as a heap that can grow; any other value
  // fixes its maximum size.
  g_module.heap = HeapCreate(0, kInitialHeapSize, ReadDriverKeyDWord(u"MaxHeapSize"));
  const bool paths = g_module.heap != nullptr && InitModulePaths();
  // Later wide-to-ANSI conversions of the library follow the user's locale.
  std::setlocale(LC_CTYPE, "");
  ReadDebugLevel();
  // CoreTerminate copes with a half-built state, so a failed heap and a failed path lookup share
  // this one exit.
  if (!paths) {
    CoreTerminate();
    return FALSE;
  }
  return TRUE;
}

void CoreTerminate() {
  // Handlers run first, while the heap, the lock and the function module still exist for them to
  // use.
  RunCleanupHandlers();
  StubNoOperation();
  UnloadFunctionModule();
  if (g_module.lock_ready) {
    EnterCriticalSection(&g_module.lock);
    // HeapDestroy releases every block at once, so no pointer into this heap may be used
    // afterwards. The process heap is shared with other code and must not be destroyed.
    if (g_module.heap != nullptr && g_module.heap != GetProcessHeap()) {
      HeapDestroy(g_module.heap);
    }
    g_module.heap = nullptr;
    g_module.foreign_heap_count = 0;
    LeaveCriticalSection(&g_module.lock);
    DeleteCriticalSection(&g_module.lock);
    // Clearing the flag lets a second call skip the deleted lock.
    g_module.lock_ready = false;
  }
  g_module.debug_level = 0;
}

HINSTANCE GetModuleInstance() { return g_module.instance; }
HANDLE GetModuleHeap() { return g_module.heap; }
int GetDebugLevel() { return g_module.debug_level; }
LPCWSTR GetModuleFileNamePart() { return g_module.file_name; }

BOOL InitModulePaths() {
  WCHAR path[kCoreMaxPath] = {};
  const DWORD length = GetModuleFileNameW(g_module.instance, path, kCoreMaxPath);
  // A length equal to the buffer size means the path was cut, which counts as failure.
  if (length == 0 || length >= kCoreMaxPath) {
    return FALSE;
  }
  const size_t start = FileNameStart(path);
  if (start == 0 || path[start] == 0) {
    return FALSE;
  }
  std::memset(g_module.directory, 0, sizeof(g_module.directory));
  std::memset(g_module.file_name, 0, sizeof(g_module.file_name));
  // The directory keeps its trailing separator, and BuildCompanionPath relies on that when it
  // joins the parts without adding one. The terminator comes from the zeroing above.
  std::memcpy(g_module.directory, path, start * sizeof(WCHAR));
  lstrcpynW(g_module.file_name, path + start, kCoreMaxPath);
  return TRUE;
}

BOOL GetModuleDirW(LPWSTR buffer, DWORD capacity) {
  if (buffer == nullptr) {
    return FALSE;
  }
  const size_t length = wcslen(g_module.directory);
  // Capacity counts characters including the NUL, so a directory of 20 characters needs at least
  // 21.
  if (length >= capacity) {
    return FALSE;
  }
  std::memcpy(buffer, g_module.directory, (length + 1) * sizeof(WCHAR));
  return TRUE;
}

BOOL GetModuleDirA(LPSTR buffer, DWORD capacity) {
  if (buffer == nullptr) {
    return FALSE;
  }
  const int needed =
      WideCharToMultiByte(CP_ACP, 0, g_module.directory, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0 || capacity <= static_cast<DWORD>(needed)) {
    return FALSE;
  }
  return WideToMultiByte(buffer, g_module.directory, static_cast<int>(capacity), CP_ACP) > 0;
}

BOOL LoadModuleString(UINT id, LPWSTR out, int capacity) {
  if (out == nullptr || capacity <= 0) {
    return FALSE;
  }
  // On failure the caller finds an empty string. An empty resource counts as failure too, because
  // its length is 0.
  out[0] = 0;
  return LoadStringW(g_module.instance, id, out, capacity) > 0;
}

// Every failure gives 0, so callers cannot tell a missing value from a stored 0.
DWORD ReadDriverKeyDWord(LPCWSTR value_name) {
  WCHAR key_path[kCoreMaxPath] = {};
  if (!LoadModuleString(kDriverKeyString, key_path, kCoreMaxPath)) {
    return 0;
  }
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key_path, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return 0;
  }
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof(value);
  const LONG rc =
      RegQueryValueExW(key, value_name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
  RegCloseKey(key);
  // The query also succeeds for a short value of another type, so type and size are checked as
  // well.
  if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value)) {
    return 0;
  }
  return value;
}

void ReadDebugLevel() {
  const DWORD level = ReadDriverKeyDWord(u"DebugLevel");
  // Levels outside LOG_INFO to LOG_ASSERT turn into 0.
  g_module.debug_level = (level >= LOG_INFO && level <= LOG_ASSERT) ? static_cast<int>(level) : 0;
}

// Joins module directory, the stem from the string resources and the extension, which must bring
// its own dot, as in ".fpl". Nothing is written unless the whole path and its NUL fit.
BOOL BuildCompanionPath(LPWSTR out, DWORD capacity, LPCWSTR extension) {
  WCHAR stem[kCoreMaxPath] = {};
  if (out == nullptr || extension == nullptr ||
      !LoadModuleString(kFunctionModuleString, stem, kCoreMaxPath)) {
    return FALSE;
  }
  const size_t dir = wcslen(g_module.directory);
  const size_t name = wcslen(stem);
  const size_t ext = wcslen(extension);
  if (dir + name + ext >= capacity) {
    return FALSE;
  }
  std::memcpy(out, g_module.directory, dir * sizeof(WCHAR));
  std::memcpy(out + dir, stem, name * sizeof(WCHAR));
  std::memcpy(out + dir + name, extension, (ext + 1) * sizeof(WCHAR));
  return TRUE;
}

BOOL GetCompanionPath(LPWSTR out, DWORD capacity, LPCWSTR extension) {
  // A work buffer of the system's path length bounds every companion path.
  WCHAR path[kCoreMaxPath] = {};
  if (out == nullptr || !BuildCompanionPath(path, kCoreMaxPath, extension)) {
    return FALSE;
  }
  const size_t length = wcslen(path);
  if (length >= capacity) {
    return FALSE;
  }
  std::memcpy(out, path, (length + 1) * sizeof(WCHAR));
  return TRUE;
}

BOOL GetCompanionPathA(LPSTR out, DWORD capacity, LPCSTR extension) {
  WCHAR wide_ext[512] = {};
  // The extension has to fit 512 wide characters with its NUL, or the conversion returns 0 and the
  // call fails.
  if (out == nullptr || extension == nullptr ||
      MultiByteToWide(wide_ext, extension, 512, CP_ACP) <= 0) {
    return FALSE;
  }
  WCHAR path[kCoreMaxPath] = {};
  if (!GetCompanionPath(path, kCoreMaxPath, wide_ext)) {
    return FALSE;
  }
  // The first conversion only measures, with the NUL included, so a short buffer is refused before
  // anything is written to it.
  const int needed = WideCharToMultiByte(CP_ACP, 0, path, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0 || static_cast<DWORD>(needed) > capacity) {
    return FALSE;
  }
  return WideToMultiByte(out, path, static_cast<int>(capacity), CP_ACP) > 0;
}

// The length of -1 makes the count include the NUL: an empty text returns 1, and 0 always means
// failure.
int WideToMultiByte(LPSTR out, LPCWSTR text, int capacity, UINT code_page) {
  if (out == nullptr || text == nullptr) {
    return 0;
  }
  return WideCharToMultiByte(code_page, 0, text, -1, out, capacity, nullptr, nullptr);
}

int MultiByteToWide(LPWSTR out, LPCSTR text, int capacity, UINT code_page) {
  if (out == nullptr || text == nullptr) {
    return 0;
  }
  return MultiByteToWideChar(code_page, 0, text, -1, out, capacity);
}

BOOL GetVersionText(LPWSTR out, DWORD capacity) {
  if (out == nullptr) {
    return FALSE;
  }
  HRSRC found = FindResourceW(g_module.instance, MAKEINTRESOURCEW(VS_VERSION_INFO),
                              MAKEINTRESOURCEW(16));
  if (found == nullptr) {
    return FALSE;
  }
  const void* data = LockResource(LoadResource(g_module.instance, found));
  LPVOID fixed = nullptr;
  UINT length = 0;
  if (data == nullptr || !VerQueryValueW(data, u"\\", &fixed, &length) ||
      length < sizeof(VS_FIXEDFILEINFO)) {
    return FALSE;
  }
  // Each 32-bit half packs two numbers: 0x00020001 and 0x0003002A give "Version 2.1.3 (Build 42)".
  VS_FIXEDFILEINFO info{};
  std::memcpy(&info, fixed, sizeof(info));
  char text[64] = {};
  std::snprintf(text, sizeof(text), "Version %d.%d.%d (Build %d)",
                static_cast<int>(HIWORD(info.dwProductVersionMS)),
                static_cast<int>(LOWORD(info.dwProductVersionMS)),
                static_cast<int>(HIWORD(info.dwProductVersionLS)),
                static_cast<int>(LOWORD(info.dwProductVersionLS)));
  const size_t length_out = std::strlen(text);
  if (length_out >= capacity) {
    return FALSE;
  }
  // The text is plain ASCII, so widening each char is enough; the loop also copies the NUL.
  for (size_t i = 0; i <= length_out; ++i) {
    out[i] = static_cast<WCHAR>(text[i]);
  }
  return TRUE;
}

// Takes the first free slot and returns FALSE once all 16 are in use.
BOOL RegisterCleanupHandler(void (*handler)()) {
  for (auto& slot : g_cleanup) {
    if (slot == nullptr) {
      slot = handler;
      return TRUE;
    }
  }
  return FALSE;
}

void ResetCleanupHandlers() { g_cleanup.fill(nullptr); }

void RunCleanupHandlers() {
  // Runs from the last slot down, so later registrations go first. Each slot is emptied before its
  // call, so a handler that gets back here is not run twice.
  for (int i = kCleanupSlots - 1; i >= 0; --i) {
    if (g_cleanup[i] != nullptr) {
      void (*handler)() = g_cleanup[i];
      g_cleanup[i] = nullptr;
      handler();
    }
  }
}

int StubReturnZero() { return 0; }
void StubNoOperation() {}

// --- Printer-function module --------------------------------------------------

BOOL LoadFunctionModule() {
  // Both pointers must be set. A module that loaded without the entry point is therefore released
  // and loaded again on the next call.
  if (g_module.function_module != nullptr && g_module.oupm != nullptr) {
    return TRUE;
  }
  WCHAR path[kCoreMaxPath] = {};
  if (!BuildCompanionPath(path, kCoreMaxPath, u".fpl")) {
    return FALSE;
  }
  UnloadFunctionModule();
  g_module.function_module = LoadLibraryW(path);
  if (g_module.function_module == nullptr) {
    // Read at once, before the conversion and the logging can replace the error code.
    const DWORD error = GetLastError();
    char name[kCoreMaxPath * 2] = {};
    WideToMultiByte(name, path, sizeof(name), CP_ACP);
    PSLOG(LOG_ERROR, "Cannot load the Printer DLL [name = %s, err = %d].", name,
          static_cast<int>(error));
    return FALSE;
  }
  g_module.oupm = reinterpret_cast<OUPMFUNCTION>(
      reinterpret_cast<void*>(GetProcAddress(g_module.function_module, kOupmFunctionName)));
  return g_module.oupm != nullptr;
}

BOOL CallPrinterFunction(DWORD function, WORD printer_type, void* in, void* out) {
  if (!LoadFunctionModule()) {
    return FALSE;
  }
  // Starts at 0 so that a module that writes no answer counts as not supporting the function. The
  // id travels in the pointer value itself, as function 0 expects.
  DWORD supported = 0;
  g_module.oupm(0, printer_type, reinterpret_cast<LPVOID>(static_cast<uintptr_t>(function)),
                &supported);
  if (supported == 0) {
    return FALSE;
  }
  // TRUE only says that the function was called; its outcome is whatever it wrote to `out`.
  g_module.oupm(static_cast<LONG>(function), printer_type, in, out);
  return TRUE;
}

HMODULE GetFunctionModule() {
  // The handle can be valid even when the entry point was not found, and is null if loading
  // failed. It stays owned here, so callers must not free it.
  LoadFunctionModule();
  return g_module.function_module;
}

void UnloadFunctionModule() {
  if (g_module.function_module != nullptr) {
    FreeLibrary(g_module.function_module);
  }
  // Both are cleared together so that no call can go through an entry point of an unloaded module.
  g_module.function_module = nullptr;
  g_module.oupm = nullptr;
}
