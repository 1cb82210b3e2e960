// The DEVMODE conversion worker behind DrvConvertDevMode: a DEVMODE of
// another driver version into this driver's format, or the printer's
// default DEVMODE.
#include "settings/cat.h"

#include "stores/upg.h"
#include "util/utl.h"

#include <algorithm>
#include <cstring>

namespace {

// What the worker holds open while it runs.
struct PrinterContext {
  LPWSTR name = nullptr;
  DescriptionDb* db = nullptr;
  ~PrinterContext() {
    if (db != nullptr) ddd_CloseDb(db);
    if (name != nullptr) GlobalFree(name);
  }
};

bool OpenContext(LPCWSTR printerName, PrinterContext* context) {
  HANDLE printer = nullptr;
  if (printerName == nullptr || !OpenPrinterW(printerName, &printer, nullptr)) return false;
  auto* info = static_cast<PRINTER_INFO_2W*>(utl_GetPrinterInfo(printer, 2));
  if (info != nullptr) {
    context->name = ddd_DupText(info->pPrinterName, 0xFFFF);
    GlobalFree(info);
    if (context->name != nullptr) context->db = ddd_OpenForPrinter(printer);
  }
  ClosePrinter(printer);
  return context->db != nullptr;
}

// Checks *size against the bytes of a DEVMODE with its private part.
INT CheckSize(LONG* size) {
  const auto needed = static_cast<LONG>(utl_SettingsSize(UTL_SETTINGS_DEVMODE));
  if (*size < needed) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return -1;
  }
  *size = needed;
  return 0;
}

INT Convert(const PrinterContext& context, const DEVMODEW* input, DEVMODEW* output) {
  auto* old = static_cast<SettingsBuffer*>(GlobalAlloc(GPTR, sizeof(SettingsBuffer)));
  auto* converted = static_cast<SettingsBuffer*>(GlobalAlloc(GPTR, sizeof(SettingsBuffer)));
  INT answer = -2;
  if (old != nullptr && converted != nullptr) {
    // The input is read no further than it says it reaches; DEVMODEs of
    // older formats may reach past this driver's DEVMODE part.
    const DWORD own = DWORD{input->dmSize} + input->dmDriverExtra;
    std::memcpy(old, input, std::min<DWORD>(own, sizeof(SettingsBuffer)));
    switch (upg_ConvertDevmode(old, converted, context.name, context.db)) {
      case UPG_CONVERTED:
        answer = 1;
        break;
      case UPG_COPIED:
        answer = 2;
        break;
      case UPG_DEFAULTS:
        answer = 3;
        break;
      default:
        answer = -2;
        break;
    }
    if (answer != -2) std::memcpy(output, converted, SETTINGS_DEVMODE_SIZE);
  }
  if (old != nullptr) GlobalFree(old);
  if (converted != nullptr) GlobalFree(converted);
  return answer;
}

INT DriverDefault(const PrinterContext& context, DEVMODEW* output) {
  auto* settings = static_cast<SettingsBuffer*>(GlobalAlloc(GPTR, sizeof(SettingsBuffer)));
  auto* printerData = static_cast<PrinterData*>(GlobalAlloc(GPTR, sizeof(PrinterData)));
  INT answer = -2;
  if (settings != nullptr && printerData != nullptr) {
    const BOOL filled = cat_FillDefaults(context.db, settings, printerData, context.name);
    BOOL applied = FALSE;
    HANDLE printer = nullptr;
    if (OpenPrinterW(context.name, &printer, nullptr)) {
      applied = cat_ApplyPaperChoice(context.db, printer, settings, printerData);
      ClosePrinter(printer);
    }
    std::memcpy(output, settings, SETTINGS_DEVMODE_SIZE);
    answer = filled && applied ? 3 : -2;
  }
  if (settings != nullptr) GlobalFree(settings);
  if (printerData != nullptr) GlobalFree(printerData);
  return answer;
}

}  // namespace

INT cat_ConvertDevMode(LPCWSTR printerName, const DEVMODEW* input, DEVMODEW* output, LONG* size,
                       DWORD mode) {
  if (size == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -2;
  }
  PrinterContext context;
  if (!OpenContext(printerName, &context)) return -2;
  switch (mode) {
    case CAT_CDM_CONVERT:
      if (CheckSize(size) != 0) return -1;
      if (input == nullptr || output == nullptr) return -2;
      return Convert(context, input, output);
    case CAT_CDM_DRIVER_DEFAULT:
      if (CheckSize(size) != 0) return -1;
      if (output == nullptr) return -2;
      return DriverDefault(context, output);
    default:
      return -2;
  }
}

BOOL cns_AlwaysTrue() { return TRUE; }
