// Test module of the loader. Its entry point writes each call to
// <system root>/modtest.log, so that tests can see attach and detach after
// the module is gone.
#include <platform/control.h>
#include <platform/win32.h>

#include <fstream>

namespace {

void Log(const char* line) {
  std::ofstream(ctl::SystemRoot() + "/modtest.log", std::ios::app) << line << '\n';
}

// The instance handed to the entry point must be the handle the loader
// answers for the module's own code.
bool IsOwnInstance(HINSTANCE instance) {
  HMODULE own = nullptr;
  return GetModuleHandleExW(
             GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
             reinterpret_cast<LPCWSTR>(&Log), &own) != FALSE &&
         own == instance;
}

[[maybe_unused]] BOOL WINAPI Entry(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  bool own = IsOwnInstance(instance);
  if (reason == DLL_PROCESS_ATTACH) {
    Log(own ? "attach" : "attach with a foreign instance");
#ifdef MODTEST_REFUSE_ATTACH
    return FALSE;
#endif
  } else if (reason == DLL_PROCESS_DETACH) {
    Log(own ? "detach" : "detach with a foreign instance");
  }
  return TRUE;
}

}  // namespace

#ifdef MODTEST_NO_ENTRY
// Exported under the conventional name but not declared as the entry point:
// the loader must never run it.
VORN_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
  Log("DllMain ran");
  return TRUE;
}
#else
VORN_MODULE_ENTRY(Entry);
#endif

VORN_EXPORT int modtest_Add(int a, int b) { return a + b; }

// Answers the Windows path of the module that holds this code, found the way
// a module finds its own file.
VORN_EXPORT DWORD modtest_OwnPath(LPWSTR buffer, DWORD size) {
  HMODULE own = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&modtest_OwnPath), &own)) {
    return 0;
  }
  return GetModuleFileNameW(own, buffer, size);
}
