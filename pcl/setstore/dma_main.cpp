// The library's entry point. setstore declares no entry point to the loader,
// so this never runs: loading the library creates no state.
#include <platform/win/types.h>

VORN_EXPORT BOOL WINAPI DllMain(HINSTANCE /*instance*/, DWORD /*reason*/, LPVOID /*reserved*/) {
  return TRUE;
}
