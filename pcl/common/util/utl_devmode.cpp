// A printer's information with its DEVMODE in this driver's format, and the
// header check of a DEVMODE handed in for a print query.
#include "util/utl.h"

#include "settings/cat.h"
#include "stores/pol.h"

#include <algorithm>
#include <cstring>

PRINTER_INFO_2W* utl_GetPrinterWithDevmode(HANDLE printer, DescriptionDb* db, DEVMODEW* buffer,
                                           LONG* size, BOOL* converted) {
  if (printer == nullptr || db == nullptr || buffer == nullptr || size == nullptr ||
      converted == nullptr) {
    return nullptr;
  }
  auto* info = static_cast<PRINTER_INFO_2W*>(utl_GetPrinterInfo(printer, 2));
  if (info == nullptr) {
    return nullptr;
  }
  const INT answer =
      cat_ConvertDevMode(info->pPrinterName, info->pDevMode, buffer, size, CAT_CDM_CONVERT);
  if (answer < 1 || answer > 3) {
    GlobalFree(info);
    return nullptr;
  }
  *converted = TRUE;
  // The caller's buffer holds the DEVMODE alone: the policy works on a
  // whole SettingsBuffer around it.
  auto* work = static_cast<SettingsBuffer*>(GlobalAlloc(GPTR, sizeof(SettingsBuffer)));
  if (work != nullptr) {
    std::memcpy(work, buffer, SETTINGS_DEVMODE_SIZE);
    pol_ApplyPolicy(db->policy, work, nullptr, POL_MODE_ENFORCED);
    std::memcpy(buffer, work, SETTINGS_DEVMODE_SIZE);
    GlobalFree(work);
  }
  info->pDevMode = buffer;
  return info;
}

BOOL utl_CheckDevmodeHeader(const DEVMODEW* devmode) {
  if (devmode == nullptr) {
    return FALSE;
  }
  // Read from a copy no longer than the DEVMODE says it is.
  auto* copy = static_cast<SettingsBuffer*>(GlobalAlloc(GPTR, sizeof(SettingsBuffer)));
  if (copy == nullptr) {
    return FALSE;
  }
  const DWORD own = DWORD{devmode->dmSize} + devmode->dmDriverExtra;
  std::memcpy(copy, devmode, std::min<DWORD>(own, SETTINGS_DEVMODE_SIZE));
  BOOL ok = TRUE;
  for (WORD ddmid : {WORD{2}, WORD{4}, WORD{5}, WORD{258}}) {
    if (!cat_CheckCurrentValue(nullptr, ddmid, copy, nullptr, CAT_OP_CHECK)) {
      ok = FALSE;
      break;
    }
  }
  GlobalFree(copy);
  return ok;
}
