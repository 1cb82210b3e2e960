// GetUpgradedPrinterData: the printer's PrinterData block for outside
// callers, as the driver itself loads it.
#include <platform/win32.h>

#include "description/ddd_db.h"
#include "stores/pds.h"

VORN_EXPORT BOOL WINAPI GetUpgradedPrinterData(HANDLE printer, BYTE* buffer, DWORD* size) {
  if (size == nullptr) return FALSE;
  if (buffer == nullptr) {
    if (*size != 0) return FALSE;
    *size = PRINTER_DATA_SIZE;
    return TRUE;
  }
  if (*size < PRINTER_DATA_SIZE) return FALSE;
  DescriptionDb* db = ddd_OpenForPrinter(printer);
  if (db == nullptr) return FALSE;
  const BOOL loaded = pds_LoadPrinterData(printer, reinterpret_cast<PrinterData*>(buffer), db);
  ddd_CloseDb(db);
  return loaded;
}
