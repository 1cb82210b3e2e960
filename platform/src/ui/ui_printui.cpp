// The printing UI's side of a printer's property sheets: the host sheet
// function that the system's printer folder and the spooler run above a
// driver's own, with the window titles the drivers look for.
#include <platform/control/printui.h>

#include "spooler/printers.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace {

struct Host {
  ctl::PrinterSheet kind;
  std::u16string title;
  LPARAM driver_param;
  PFNPROPSHEETUI driver;
  ctl::PrinterSheetResult* result;
};
thread_local Host* t_host = nullptr;

LONG CALLBACK HostFunction(PPROPSHEETUI_INFO info, LPARAM param) {
  Host* host = t_host;
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      return info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW,
                                   reinterpret_cast<LPARAM>(host->driver), host->driver_param) != 0
                 ? 1
                 : -1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(param);
      header->Flags = PSUIHDRF_EXACT_PTITLE | PSUIHDRF_NOAPPLYNOW;
      header->pTitle = host->title.data();
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      const auto* set = reinterpret_cast<const SETRESULT_INFO*>(param);
      host->result->results.push_back(set->Result);
      info->Result = static_cast<ULONG_PTR>(set->Result);
      return 1;
    }
    default:
      return 1;
  }
}

}  // namespace

namespace ctl {

PrinterSheetResult ShowPrinterSheet(const std::u16string& printer, PrinterSheet kind, HWND owner) {
  PrinterSheetResult result;
  result.answer = ERR_CPSUI_GETLASTERROR;
  // The printer sheet gets a handle that may administer the printer when
  // the user may; otherwise one that may only use it, and the driver hears
  // that its settings cannot be changed.
  HANDLE handle = nullptr;
  PRINTER_DEFAULTSW administer{nullptr, nullptr, PRINTER_ALL_ACCESS};
  const bool may_administer =
      kind == PrinterSheet::kDevice && OpenPrinterW(printer.c_str(), &handle, &administer);
  if (!may_administer && !OpenPrinterW(printer.c_str(), &handle, nullptr)) return result;
  DWORD needed = 0;
  GetPrinterDriverW(handle, nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  HMODULE library = nullptr;
  if (needed != 0 && GetPrinterDriverW(handle, nullptr, 2, buffer.data(), needed, &needed)) {
    const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
    if (driver->pConfigFile != nullptr) library = LoadLibraryW(driver->pConfigFile);
  }
  const char* export_name = kind == PrinterSheet::kDevice ? "DrvDevicePropertySheets" : "DrvDocumentPropertySheets";
  std::vector<BYTE> preferences;
  PFNPROPSHEETUI function = nullptr;
  if (library != nullptr) {
    // A function pointer of another type, as GetProcAddress hands it out.
    const FARPROC found = GetProcAddress(library, export_name);
    static_assert(sizeof found == sizeof function);
    std::memcpy(&function, &found, sizeof function);
  }
  if (function != nullptr) {
    std::u16string name = printer;
    DOCUMENTPROPERTYHEADER document{};
    DEVICEPROPERTYHEADER device{};
    LPARAM param = 0;
    if (kind == PrinterSheet::kDevice) {
      device.cbSize = sizeof device;
      device.hPrinter = handle;
      device.pszPrinterName = name.data();
      device.Flags = may_administer ? 0 : DPS_NOPERMISSION;
      param = reinterpret_cast<LPARAM>(&device);
    } else {
      document.cbSize = sizeof document;
      document.hPrinter = handle;
      document.pszPrinterName = name.data();
      // The size of the driver's DEVMODE first, asked without a sheet.
      const LONG size = function(nullptr, reinterpret_cast<LPARAM>(&document));
      result.devmode.assign(static_cast<size_t>(size > 0 ? size : 0), 0);
      document.pdmOut = result.devmode.empty() ? nullptr : reinterpret_cast<PDEVMODEW>(result.devmode.data());
      document.cbOut = static_cast<DWORD>(result.devmode.size());
      document.fMode = DM_OUT_BUFFER | DM_PROMPT;
      if (kind == PrinterSheet::kPreferences) {
        // The user's preferences open on what he kept; without it the
        // driver starts from the printer's default, as it reads it itself.
        preferences = plat::UserDevMode(printer);
        document.fMode |= DM_USER_DEFAULT;
        if (!preferences.empty()) {
          document.pdmIn = reinterpret_cast<PDEVMODEW>(preferences.data());
          document.fMode |= DM_IN_BUFFER;
        }
      }
      param = reinterpret_cast<LPARAM>(&document);
    }
    Host host{kind, printer + (kind == PrinterSheet::kPreferences ? u" Printing Preferences" : u" Properties"),
              param, function, &result};
    Host* outer = t_host;
    t_host = &host;
    DWORD sheet_result = 0;
    result.answer = CommonPropertySheetUIW(owner, HostFunction, 0, &sheet_result);
    t_host = outer;
    // OK in the preferences keeps what the driver handed back as the
    // user's own default settings of the printer.
    if (kind == PrinterSheet::kPreferences && result.answer == CPSUI_OK &&
        sheet_result == CPSUI_OK &&
        plat::DevModeSize(result.devmode.data(), result.devmode.size())) {
      PRINTER_INFO_9W own{reinterpret_cast<LPDEVMODEW>(result.devmode.data())};
      if (!SetPrinterW(handle, 9, reinterpret_cast<LPBYTE>(&own), 0)) result.kept = GetLastError();
    }
  } else if (library != nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
  }
  if (library != nullptr) FreeLibrary(library);
  ClosePrinter(handle);
  return result;
}

}  // namespace ctl
