// Window-system basics the drivers call outside of any dialog. The headless
// window system grows here when the property sheets arrive.
#pragma once
#include <platform/win/types.h>

extern "C" {
// The active window of the calling thread; null when none (always, until a
// window system exists).
VORN_API HWND WINAPI GetActiveWindow();
VORN_API HWND WINAPI GetDesktopWindow();
}
