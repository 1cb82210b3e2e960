// Window-system basics: window queries and modal dialog boxes. There is no
// screen: a dialog box runs its procedure on WM_INITDIALOG and then a script
// the control side queued (<platform/control/dialogs.h>); with none queued
// the user presses Enter (WM_COMMAND IDOK). A procedure that has not ended
// its dialog after the script gets WM_COMMAND IDCANCEL, as when the user
// closes the window, and the box answers IDCANCEL when even that does not
// end it.
#pragma once
#include <platform/win/types.h>

extern "C" {
// The active window of the calling thread; null when none (always, until a
// window system exists).
VORN_API HWND WINAPI GetActiveWindow();
VORN_API HWND WINAPI GetDesktopWindow();

// Window queries. The only windows are dialog boxes while they run:
// IsWindow answers FALSE and GetWindowLongPtrW 0 with
// ERROR_INVALID_WINDOW_HANDLE for anything else; GetParent answers a
// dialog's owner.
#define GWLP_HINSTANCE (-6)
VORN_API BOOL WINAPI IsWindow(HWND window);
VORN_API HWND WINAPI GetParent(HWND window);
VORN_API LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index);

using DLGPROC = INT_PTR(CALLBACK*)(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))

// Runs a modal dialog box (see the top of this file) and answers the
// result its procedure gave EndDialog; -1 with ERROR_INVALID_PARAMETER
// without a procedure.
VORN_API INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR template_name, HWND owner,
                                        DLGPROC procedure, LPARAM param);
// Ends a running dialog box with result; FALSE for any other window.
VORN_API BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);
}
