// The common property-sheet UI's library as drivers load it at run time:
// its one entry point hands the call to the platform's sheet, which the
// process already has.
#include <platform/win32.h>

// The platform's entry under its own name (this module's export of the
// system's name would bind to itself).
extern "C" LONG WINAPI VornCommonPropertySheetUI(HWND owner, PFNPROPSHEETUI function, LPARAM param,
                                                 LPDWORD result);

extern "C" __attribute__((visibility("default"))) LONG WINAPI
CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI function, LPARAM param, LPDWORD result) {
  return VornCommonPropertySheetUI(owner, function, param, result);
}
