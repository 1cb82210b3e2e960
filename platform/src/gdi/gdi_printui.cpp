// Spooler calls that go through a printer's user-interface library:
// DocumentPropertiesW, DeviceCapabilitiesW and the printer-initialise
// event at installation.
#include "gdi/gdi_printui.h"
#include "gdi/gdi_engine.h"

#include <platform/win32.h>

#include <vector>

namespace plat::gdi {
namespace {

// The user-interface library of an open printer, loaded; null with the
// last error when the printer names none or it cannot be loaded.
HMODULE LoadUiLibrary(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed == 0) return nullptr;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) return nullptr;
  const auto* info = reinterpret_cast<DRIVER_INFO_2W*>(buffer.data());
  if (info->pConfigFile == nullptr || *info->pConfigFile == 0) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return LoadLibraryW(info->pConfigFile);
}

// An open printer handle for a call: the caller's, or one opened by name
// and closed again when the holder goes.
struct PrinterFor {
  HANDLE handle = nullptr;
  bool owned = false;
  PrinterFor(HANDLE given, LPCWSTR name) {
    if (given != nullptr) {
      handle = given;
    } else if (name != nullptr && OpenPrinterW(name, &handle, nullptr)) {
      owned = true;
    } else {
      handle = nullptr;
    }
  }
  ~PrinterFor() {
    if (owned) ClosePrinter(handle);
  }
};

std::u16string PrinterName(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return {};
  const auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
  return info->pPrinterName != nullptr ? info->pPrinterName : u"";
}

}  // namespace

void SendPrinterInitialize(const std::u16string& printer_name) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(printer_name.c_str(), &printer, nullptr)) return;
  const DWORD error = GetLastError();
  if (HMODULE ui = LoadUiLibrary(printer)) {
    if (auto event =
            plat::gdi::ProcAs<PFN_DrvPrinterEvent>(GetProcAddress(ui, "DrvPrinterEvent"))) {
      std::u16string name = printer_name;
      event(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0);
    }
    FreeLibrary(ui);
  }
  ClosePrinter(printer);
  SetLastError(error);
}

}  // namespace plat::gdi

extern "C" {

LONG WINAPI DocumentPropertiesW(HWND owner, HANDLE printer, LPWSTR device_name, PDEVMODEW out,
                                PDEVMODEW in, DWORD mode) {
  plat::gdi::PrinterFor open(printer, device_name);
  if (open.handle == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  HMODULE ui = plat::gdi::LoadUiLibrary(open.handle);
  if (ui == nullptr) return -1;
  auto sheets = plat::gdi::ProcAs<PFN_DrvDocumentPropertySheets>(
      GetProcAddress(ui, "DrvDocumentPropertySheets"));
  if (sheets == nullptr) {
    FreeLibrary(ui);
    SetLastError(ERROR_PROC_NOT_FOUND);
    return -1;
  }
  std::u16string name =
      device_name != nullptr ? std::u16string(device_name) : plat::gdi::PrinterName(open.handle);
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof(header);
  header.hPrinter = open.handle;
  header.pszPrinterName = name.data();
  // The size of the driver's DEVMODE first: it bounds what is copied out.
  LONG result = sheets(nullptr, reinterpret_cast<LPARAM>(&header));
  if (mode != 0 && result > 0) {
    header.pdmIn = (mode & DM_IN_BUFFER) != 0 ? in : nullptr;
    header.pdmOut = (mode & DM_OUT_BUFFER) != 0 ? out : nullptr;
    header.cbOut = header.pdmOut != nullptr ? static_cast<DWORD>(result) : 0;
    if ((mode & DM_PROMPT) != 0) {
      // The driver's document sheet, shown by the common property-sheet UI:
      // IDOK when it was closed with OK, IDCANCEL when cancelled (also
      // after some pages applied and another kept the sheet open).
      header.fMode = mode;
      DWORD sheet_result = 0;
      const LONG answer = CommonPropertySheetUIW(
          owner, sheets, reinterpret_cast<LPARAM>(&header), &sheet_result);
      result = answer < 0                                         ? -1
               : answer == CPSUI_OK && sheet_result == CPSUI_OK ? IDOK
                                                                 : IDCANCEL;
    } else {
      header.fMode = mode;
      result = sheets(nullptr, reinterpret_cast<LPARAM>(&header));
    }
  }
  FreeLibrary(ui);
  return result;
}

int WINAPI DeviceCapabilitiesW(LPCWSTR device, LPCWSTR, WORD capability, LPWSTR output,
                               const DEVMODEW* devmode) {
  plat::gdi::PrinterFor open(nullptr, device);
  if (open.handle == nullptr) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return -1;
  }
  HMODULE ui = plat::gdi::LoadUiLibrary(open.handle);
  if (ui == nullptr) return -1;
  auto caps =
      plat::gdi::ProcAs<PFN_DrvDeviceCapabilities>(GetProcAddress(ui, "DrvDeviceCapabilities"));
  int result = -1;
  if (caps != nullptr) {
    std::u16string name = device;
    result = static_cast<int>(
        caps(open.handle, name.data(), capability, output, const_cast<PDEVMODEW>(devmode)));
  } else {
    SetLastError(ERROR_PROC_NOT_FOUND);
  }
  FreeLibrary(ui);
  return result;
}

}  // extern "C"
