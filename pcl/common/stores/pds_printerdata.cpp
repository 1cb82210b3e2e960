// The PrinterData block in printer data: loading with the user's own
// fields merged in, saving with them taken out, and the user-mode driver
// name the spooler reads.
#include "stores/pds.h"

#include "settings/cat.h"
#include "description/ddd_db.h"
#include "ddmid.h"
#include "description/dm.h"
#include "stores/pol.h"
#include "stores/upg.h"
#include "stores/ureg.h"
#include "util/utl.h"

#include <cstring>

namespace {

constexpr WORD kCurrentDriverVersion = 0x1013;
constexpr WORD kPerUserFormat = 0x4005;  // from this format on the PrnId keys the user's store
constexpr WCHAR kDefaultsDevice[] = u"DummyName";

// A second handle on the same printer with every right; null when it cannot
// be had, with *denied set when the spooler refused the rights.
HANDLE OpenAdministration(HANDLE printer, bool* denied) {
  *denied = false;
  auto* info = static_cast<PRINTER_INFO_2W*>(utl_GetPrinterInfo(printer, 2));
  if (info == nullptr) return nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE second = nullptr;
  if (!OpenPrinterW(info->pPrinterName, &second, &defaults)) {
    *denied = GetLastError() == ERROR_ACCESS_DENIED;
    second = nullptr;
  }
  GlobalFree(info);
  return second;
}

WORD ReadWordSetting(PrinterData* block, WORD ddmid, bool* ok) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  *ok = dm_GetValue(ddmid, nullptr, block, &type, &size, &value) == 0;
  return WORD(value);
}

// Merges the user's own fields into block.
void MergeUserFields(HANDLE printer, PrinterData* block, WORD format) {
  bool denied = false;
  HANDLE second = OpenAdministration(printer, &denied);
  HANDLE handle = second != nullptr ? second : printer;
  BYTE id[UREG_ID_BYTES];
  UserSettingInfo record{};
  if (format < kPerUserFormat) {
    if (ureg_HasUserSettingInfo(handle)) {
      if (ureg_LoadUserSettingInfo(handle, &record, USI_WHOLE)) {
        ureg_ApplyLoadedUserSettingInfo(handle, block, &record, USI_WHOLE);
      }
    } else if (ureg_ExtractUserSettingInfo(handle, block, &record)) {
      ureg_SaveUserSettingInfo(handle, &record, USI_WHOLE);
    }
  } else {
    if (!ureg_ReadPrnId(handle, id) && !denied && ureg_CreatePrnId(handle, id))
      ureg_WritePrnIdOnce(handle, id);
    if (ureg_LoadUserSettingInfo(handle, &record, USI_WHOLE)) {
      ureg_ApplyLoadedUserSettingInfo(handle, block, &record, USI_WHOLE);
    }
  }
  if (second != nullptr) ClosePrinter(second);
}

BOOL LoadDefaults(DescriptionDb* db, PrinterData* printerData) {
  auto* scratch = static_cast<SettingsBuffer*>(GlobalAlloc(GPTR, sizeof(SettingsBuffer)));
  if (scratch == nullptr) return FALSE;
  const BOOL filled = cat_FillDefaults(db, scratch, printerData, kDefaultsDevice);
  GlobalFree(scratch);
  if (!filled) return FALSE;
  pol_ApplyPolicy(db->policy, nullptr, printerData, POL_MODE_DEFAULT);
  return TRUE;
}

}  // namespace

BOOL pds_LoadPrinterData(HANDLE printer, PrinterData* printerData, DescriptionDb* db) {
  if (printer == nullptr || printerData == nullptr || db == nullptr) return FALSE;
  // The per-user store finds its keys through the printer's description.
  const DescriptionShare share(db);
  auto* stored = static_cast<PrinterData*>(GlobalAlloc(GPTR, sizeof(PrinterData)));
  if (stored == nullptr) return FALSE;
  void* buffer = stored;
  DWORD length = sizeof(PrinterData);
  bool ok = pds_ReadValue(printer, &length, PDS_PRINTER_DATA, &buffer, TRUE) != FALSE;
  const WORD format = ok ? ReadWordSetting(stored, DDMID_PRINTER_DATA_FORMAT, &ok) : 0;
  BOOL result = FALSE;
  if (ok) {
    MergeUserFields(printer, stored, format);
    // A block of another driver version is converted; one the conversion
    // cannot take gets the model's defaults below.
    const WORD driver = ReadWordSetting(stored, DDMID_PRINTER_DATA_DRIVER_VERSION, &ok);
    if (ok && driver == kCurrentDriverVersion) {
      *printerData = *stored;
      result = TRUE;
    } else if (ok) {
      result = upg_ConvertPrinterData(stored, printerData, db) != UPG_FAILED;
    }
    if (result) pol_ApplyPolicy(db->policy, nullptr, printerData, POL_MODE_DEFAULT);
  }
  GlobalFree(stored);
  return result ? TRUE : LoadDefaults(db, printerData);
}

BOOL pds_SavePrinterData(HANDLE printer, PrinterData* printerData, BOOL store) {
  if (printer == nullptr || printerData == nullptr) return FALSE;
  pds_WriteUserModeDriverName(printer);
  if (!store) return FALSE;
  // The block goes to printer data with the user's own fields at their
  // defaults, stored once: the user's values never reach printer-wide data.
  auto* shared = static_cast<PrinterData*>(GlobalAlloc(GPTR, sizeof(PrinterData)));
  if (shared == nullptr) return FALSE;
  *shared = *printerData;
  UserSettingInfo defaults{};
  bool ok = ureg_InitUserSettingInfo(nullptr, &defaults) != FALSE;
  defaults.bytes[USI_SCOPE_OFFSET] = BYTE(ureg_TestScopeFlags(shared));
  ok = ok && ureg_ApplyUserSettingInfo(printer, shared, &defaults, USI_WHOLE) &&
       pds_WriteValue(printer, shared, sizeof(PrinterData), PDS_PRINTER_DATA);
  GlobalFree(shared);
  return ok ? TRUE : FALSE;
}

BOOL pds_WriteUserModeDriverName(HANDLE printer) {
  if (printer == nullptr) return FALSE;
  DescriptionDb* db = ddd_OpenForPrinter(printer);
  if (db == nullptr) return FALSE;
  LPWSTR name = nullptr;
  const WORD status = ddd_GetNamedString(db->model, 2, &name);
  ddd_CloseDb(db);
  if (status != DDD_OK || name == nullptr) return FALSE;
  bool denied = false;
  HANDLE second = OpenAdministration(printer, &denied);
  BOOL written = FALSE;
  if (second != nullptr) {
    const DWORD bytes = DWORD(lstrlenW(name) + 1) * sizeof(WCHAR);
    written = SetPrinterDataW(second, u"SPLUserModePrinterDriver", REG_SZ,
                              reinterpret_cast<const BYTE*>(name), bytes) == ERROR_SUCCESS;
    ClosePrinter(second);
  }
  GlobalFree(name);
  return written;
}

INT pds_PrinterHook(HANDLE, HMODULE) { return 0; }
