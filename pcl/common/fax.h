// Settings transfer files listed in the user's registry with the window
// that owns each one, and their purge.
#pragma once

#include <platform/win32.h>

// A listed path holds at most 263 characters and its terminator.
inline constexpr DWORD FAX_TEMP_PATH_UNITS = 264;

// Purges both lists, then lists path with the top-level window of window
// and that window's module instance.
void fax_TrackTempFile(HWND window, LPCWSTR path);
// Lists path with owner and instance unless an equal entry is listed.
void fax_RegisterTempFile(LPCWSTR path, HWND owner, HINSTANCE instance);
// Purges the list under HKEY_CURRENT_USER subKey: an entry whose file is
// gone is removed; one whose owner window is gone and whose file is seven
// days old is removed, and the file deleted when it is a transfer file of
// the driver's own.
void fax_PurgeTempFiles(LPCWSTR subKey);
// Purges the older list, then the current one.
void fax_PurgeAllTempFiles();
// TRUE when name starts with "DFaxInfo_" (case-sensitive).
BOOL fax_IsTempInfoName(LPCWSTR name);
