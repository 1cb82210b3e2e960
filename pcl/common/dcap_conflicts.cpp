// The constraint check of a source value before the driver has a rule
// engine: no value conflicts with anything. Alone in its file so that a test
// program can link its own check instead of this one.
#include "dcap.h"

BOOL dcap_CheckSourceConflict(HANDLE /*printer*/, DescriptionDb* /*db*/,
                              SettingsBuffer* /*settings*/, PrinterData* /*printerData*/,
                              WORD /*ddmid*/, WORD /*valueType*/, ULONGLONG /*value*/, WORD* kind) {
  if (kind != nullptr) *kind = 0;
  return TRUE;
}
