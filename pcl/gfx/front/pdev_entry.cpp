// The driver-level calls: the table GDI asks for at load time, the
// process-wide locks that live from driver enable to driver disable, and the
// query of the driver's mode.
#include <platform/win32.h>

#include "description/dm.h"
#include "front/drv.h"
#include "front/pdev_api.h"
#include "render/fnt_devfonts.h"

namespace {

// The creation lock: device contexts open their description files one at a
// time. GDI enables the driver before the first device context and disables
// it after the last one, so the lock is never used outside that window.
CRITICAL_SECTION g_creationLock;
bool g_creationLockLive = false;
HINSTANCE g_instance = nullptr;

}  // namespace

void pdev_SetModuleInstance(HINSTANCE instance) { g_instance = instance; }

void pdev_EnterCreationLock() {
  if (g_creationLockLive) EnterCriticalSection(&g_creationLock);
}

void pdev_LeaveCreationLock() {
  if (g_creationLockLive) LeaveCriticalSection(&g_creationLock);
}

BOOL pdev_EnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data) {
  if (engineVersion < kPdevDriverVersion || size < sizeof(DRVENABLEDATA) || data == nullptr) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return FALSE;
  }
  data->iDriverVersion = kPdevDriverVersion;
  data->c = kPdevTableRows;
  data->pdrvfn = const_cast<DRVFN*>(drv_FunctionTable());
  // Disabling the driver released the module paths; a new enable in the
  // same process records them again.
  if (dm_GetModuleInstance() == nullptr && g_instance != nullptr)
    dm_InitModulePaths(g_instance, nullptr);
  if (!g_creationLockLive) {
    InitializeCriticalSection(&g_creationLock);
    g_creationLockLive = true;
  }
  return fnt_InitGlyphSets();
}

void pdev_DisableDriver() {
  if (g_creationLockLive) {
    DeleteCriticalSection(&g_creationLock);
    g_creationLockLive = false;
  }
  fnt_FreeGlyphSets();
  dm_ResetModulePaths();
}

BOOL pdev_QueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) {
  if (mode != DRVQUERY_USERMODE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (needed != nullptr) *needed = sizeof(DWORD);
  if (buffer == nullptr || size < sizeof(DWORD)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  *static_cast<DWORD*>(buffer) = 1;
  return TRUE;
}
