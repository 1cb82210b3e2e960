// Control side of the printing UI: showing an installed printer's property
// sheets as the system's printer folder and applications do, through the
// common property-sheet UI. A script queued with ctl::QueueDialogScript
// plays the user in the sheet.
#pragma once
#include <platform/win32.h>

#include <string>
#include <vector>

namespace ctl {

enum class PrinterSheet {
  kDocument,     // an application's document properties ("<printer> Properties")
  kPreferences,  // the system's "<printer> Printing Preferences" window
  kDevice,       // the printer's properties ("<printer> Properties")
};

struct PrinterSheetResult {
  LONG answer = 0;              // CommonPropertySheetUIW's answer (CPSUI_OK, CPSUI_CANCEL, ERR_CPSUI_*)
  std::vector<LRESULT> results;  // what the driver gave CPSFUNC_SET_RESULT, in order
  std::vector<BYTE> devmode;     // document sheets: the DEVMODE the driver wrote out
  DWORD kept = ERROR_SUCCESS;    // the preferences: why OK could not keep the DEVMODE
};

// Loads the printer's user-interface library and shows its sheet: the
// library's DrvDocumentPropertySheets (DrvDevicePropertySheets for kDevice)
// is added under the host's own sheet function with its header
// (DOCUMENTPROPERTYHEADER with DM_OUT_BUFFER | DM_PROMPT; DEVICEPROPERTYHEADER
// for the device sheet, whose handle may administer the printer when the
// user may, and which carries DPS_NOPERMISSION when not). The preferences,
// as the system's window, add DM_USER_DEFAULT and open on the user's own
// default DEVMODE of the printer with DM_IN_BUFFER when he keeps one (the
// driver starts from the printer's default otherwise), and their OK keeps
// the DEVMODE the driver handed back as the user's own default
// (SetPrinterW level 9): the next preferences and every document that
// starts from the printer's default (DocumentPropertiesW without an input
// DEVMODE) start from it. The answer is
// ERR_CPSUI_GETLASTERROR with the last error when the printer or its
// library cannot be had.
VORN_API PrinterSheetResult ShowPrinterSheet(const std::u16string& printer, PrinterSheet kind,
                                             HWND owner = nullptr);

}  // namespace ctl
