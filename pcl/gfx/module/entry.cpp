// Entry point of pxlgfx: records the module paths. The settings manager is
// loaded per device context, in DrvEnablePDEV; the driver's exports live in
// the graphics code (drv_exports.cpp).
#include <platform/win32.h>

#include "description/dm.h"
#include "front/pdev_api.h"
#include "util/trc.h"

namespace {

BOOL WINAPI pdev_DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      trc_UseLogFile(TRC_LOG_FILE_GFX);
      pdev_SetModuleInstance(instance);
      dm_InitModulePaths(instance, nullptr);
      break;
    case DLL_PROCESS_DETACH:
      dm_ResetModulePaths();
      trc_Reset();
      break;
    default:
      break;
  }
  return TRUE;
}

}  // namespace

VORN_MODULE_ENTRY(pdev_DllMain);
