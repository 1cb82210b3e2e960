// Window-system basics the drivers call outside of any dialog. The headless
// window system grows here when the property sheets arrive.
#pragma once
#include <platform/win/types.h>

extern "C" {
// The active window of the calling thread; null when none (always, until a
// window system exists).
VORN_API HWND WINAPI GetActiveWindow();
VORN_API HWND WINAPI GetDesktopWindow();

// Window queries. Until a window system exists no window does: IsWindow
// answers FALSE, and GetParent and GetWindowLongPtrW answer 0 with
// ERROR_INVALID_WINDOW_HANDLE.
#define GWLP_HINSTANCE (-6)
VORN_API BOOL WINAPI IsWindow(HWND window);
VORN_API HWND WINAPI GetParent(HWND window);
VORN_API LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index);
}
