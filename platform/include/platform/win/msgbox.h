// Message boxes. No window appears: each call is recorded for the control
// side, which scripts the answers (<platform/control/msgbox.h>).
#pragma once
#include <platform/win/constants.h>
#include <platform/win/types.h>

extern "C" {

// Show a message box; answers the button pressed (IDOK, IDCANCEL, ...): the
// next scripted answer, else the box's default button. 0 with
// ERROR_INVALID_PARAMETER for an unknown button set.
VORN_API int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// The same with text in the ANSI code page.
VORN_API int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

}  // extern "C"
