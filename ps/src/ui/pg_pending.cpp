// Method bodies that belong with the plug-in's pages, dialogs and prompts,
// in the plain form the job road needs until those files carry them: the
// DEVMODE part is made and merged (and settled when no sheet follows the
// merge), sheets are not offered, printer events
// and upgrades change nothing, and the print-time checks let every job go.
#include "docevent.h"
#include "featuremodel.h"
#include "prnutil.h"
#include "ps_core.h"
#include "uiplugin.h"

#include <platform/win/version.h>

BOOL PluginDevMode(DWORD mode, POEMDMPARAM param, IPrintCoreUI2* core) {
  if (param == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* out = static_cast<OemPrivateDevmode*>(param->pOEMDMOut);
  switch (mode) {
    case OEMDM_SIZE: {
      DWORD size = 0;
      GetPrivateDevmodeSize(&size);
      param->cbBufSize = size;
      return TRUE;
    }
    case OEMDM_DEFAULT:
      return InitPrivateDevmode(out) && InitPrinterIdentity(param->hPrinter, out);
    case OEMDM_CONVERT:
      return ConvertPrivateDevmode(out, param->pOEMDMIn, param->cbBufSize);
    case OEMDM_MERGE:
      if (!MergePrivateDevmode(out, static_cast<const OemPrivateDevmode*>(param->pOEMDMIn),
                               param->cbBufSize))
        return FALSE;
      // Handed over without a sheet: no user settles the merged settings,
      // so the plug-in's own rules are settled here, as the core settled
      // the PPD's. A model that cannot be built leaves the merge as it is.
      if (core != nullptr && param->pdriverobj != nullptr) {
        SettleMergedDevmode(core, static_cast<POEMUIOBJ>(param->pdriverobj), param->hPrinter,
                            param->pPublicDMOut, out);
      }
      return TRUE;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
}


BOOL GetCoreDriverVersion(HANDLE printer, LPWSTR out, DWORD capacity) {
  if (out == nullptr || capacity == 0) return FALSE;
  HeapPtr<BYTE> info(GetDriverInfoBlock(printer, 2));
  if (!info) return FALSE;
  const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(info.get());
  if (driver->pConfigFile == nullptr) return FALSE;
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(driver->pConfigFile, &ignored);
  if (size == 0) return FALSE;
  HeapPtr<BYTE> block(allocZeroed<BYTE>(size));
  if (!block || !GetFileVersionInfoW(driver->pConfigFile, 0, size, block.get())) return FALSE;
  WORD* translation = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.get(), u"\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translation), &length) ||
      length < 2 * sizeof(WORD)) {
    return FALSE;
  }
  WCHAR path[64] = {};
  wsprintfW(path, u"\\StringFileInfo\\%04x%04x\\ProductVersion", translation[0], translation[1]);
  LPWSTR text = nullptr;
  if (!VerQueryValueW(block.get(), path, reinterpret_cast<void**>(&text), &length) ||
      text == nullptr) {
    return FALSE;
  }
  lstrcpynW(out, text, static_cast<int>(capacity));
  return TRUE;
}

