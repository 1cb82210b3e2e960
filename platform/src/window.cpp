#include <platform/win/window.h>

HWND WINAPI GetActiveWindow() { return nullptr; }

HWND WINAPI GetDesktopWindow() { return nullptr; }
