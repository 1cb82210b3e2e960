// The model's default SettingsExtension.
#include "stores/blob.h"

#include "settings/cat.h"
#include "description/ddd_db.h"

#include <cstring>

// Builds the model's complete default settings in zeroed scratch blocks and copies only the 3844
// extension bytes out. The caller's buffer must hold that many and stays untouched on failure. The
// scratch blocks and the description are released whether or not the fill succeeds.
BOOL blob_GetDefaultExtension(HANDLE printer, BYTE* extension) {
  if (printer == nullptr || extension == nullptr) return FALSE;
  DescriptionDb* db = ddd_OpenForPrinter(printer);
  if (db == nullptr) return FALSE;
  auto* scratch = static_cast<SettingsBuffer*>(GlobalAlloc(GPTR, sizeof(SettingsBuffer)));
  auto* printerData = static_cast<PrinterData*>(GlobalAlloc(GPTR, sizeof(PrinterData)));
  const BOOL filled = scratch != nullptr && printerData != nullptr &&
                      cat_FillDefaults(db, scratch, printerData, u"DummyName");
  if (filled) memcpy(extension, &scratch->extension, BLOB_EXTENSION_BYTES);
  if (scratch != nullptr) GlobalFree(scratch);
  if (printerData != nullptr) GlobalFree(printerData);
  ddd_CloseDb(db);
  return filled;
}
