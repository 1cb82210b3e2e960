// Writes of the conversion in the form each setting is kept in: the old
// layouts give a width per row, the current table decides what is stored.
#include "stores/upg_internal.h"

#include "description/dm.h"

namespace upg {

namespace {

// The slot of a number setting as read, with its type and size; false for
// texts, font records and settings that cannot be read.
bool ReadSlot(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData, WORD* type,
              LONG* size, ULONGLONG* value) {
  return dm_GetValue(ddmid, settings, printerData, type, size, value) == DMA_STATUS_OK &&
         *type != VALTYPE_STRING && *type != VALTYPE_LOGFONT && *size > 0 && *size <= 8;
}

}  // namespace

bool GetNumber(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData, ULONGLONG* number) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  if (!ReadSlot(ddmid, settings, printerData, &type, &size, &value)) return false;
  *number = 0;
  std::memcpy(number, &value, size_t(size));
  return true;
}

bool PutNumber(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData, ULONGLONG number) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  if (!ReadSlot(ddmid, settings, printerData, &type, &size, &value)) return false;
  // Only the setting's own bytes: a wider old value keeps its low bytes.
  value = 0;
  std::memcpy(&value, &number, size_t(size));
  return dm_SetValue(ddmid, settings, printerData, type, size, &value) == DMA_STATUS_OK;
}

bool PutText(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData, const BYTE* text,
             DWORD maxBytes) {
  if (text == nullptr || maxBytes < 2 || maxBytes > 1024) return false;
  WCHAR copy[513] = {};
  std::memcpy(copy, text, maxBytes);
  // A field filled to its end keeps room for the NUL inside it.
  DWORD units = 0;
  const DWORD fieldUnits = maxBytes / 2;
  while (units < fieldUnits && copy[units] != 0) ++units;
  if (units == fieldUnits) units = fieldUnits - 1;
  copy[units] = 0;
  const ULONGLONG slot = reinterpret_cast<ULONGLONG>(copy);
  return dm_SetValue(ddmid, settings, printerData, VALTYPE_STRING, LONG(units * 2 + 2), &slot) ==
         DMA_STATUS_OK;
}

bool PutFont(WORD ddmid, SettingsBuffer* settings, const BYTE* record) {
  if (record == nullptr) return false;
  LOGFONTW font;
  std::memcpy(&font, record, sizeof font);
  font.lfFaceName[LF_FACESIZE - 1] = 0;
  const ULONGLONG slot = reinterpret_cast<ULONGLONG>(&font);
  return dm_SetValue(ddmid, settings, nullptr, VALTYPE_LOGFONT, sizeof font, &slot) ==
         DMA_STATUS_OK;
}

OwnedPrinter OpenForAdministration(LPCWSTR printerName) {
  if (printerName == nullptr) return nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(printerName, &printer, &defaults)) return nullptr;
  return OwnedPrinter(printer);
}

}  // namespace upg
