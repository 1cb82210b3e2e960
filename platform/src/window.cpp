#include <platform/win/errors.h>
#include <platform/win/window.h>

HWND WINAPI GetActiveWindow() { return nullptr; }

HWND WINAPI GetDesktopWindow() { return nullptr; }

BOOL WINAPI IsWindow(HWND) { return FALSE; }

HWND WINAPI GetParent(HWND) {
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return nullptr;
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND, int) {
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}
