// Entry point of pxlui: records the module paths and loads the settings
// manager for the life of the process.
#include <platform/win32.h>

#include "description/dm.h"
#include "util/trc.h"

// Exported as well as declared the module's entry point: the spooler knows
// the library by it.
VORN_EXPORT BOOL WINAPI DllInitialize(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      trc_UseLogFile(TRC_LOG_FILE_UI);
      dm_InitModulePaths(instance, nullptr);
      trc_Enter(u"DllInitialize_ATTACH");
      // A missing settings manager is not fatal: every read then answers
      // "no value" and every write fails.
      dm_LoadStore(instance);
      trc_Leave(u"DllInitialize_ATTACH");
      break;
    case DLL_PROCESS_DETACH:
      trc_Enter(u"DllInitialize_DETACH");
      dm_ResetModulePaths();
      dm_UnloadStore();
      trc_Leave(u"DllInitialize_DETACH");
      trc_Reset();
      break;
    default:
      break;
  }
  return TRUE;
}

VORN_MODULE_ENTRY(DllInitialize);
