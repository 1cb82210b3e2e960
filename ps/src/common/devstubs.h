// Calls into the outside device-communication library: the library is
// loaded by the one path the process keeps, for every single call, and
// freed again.
#pragma once

#include <platform/win32.h>

// Keeps the first path it is given (at most 259 characters); afterwards 1
// only for that same path.
int dev_SetDevlinkPath(LPCSTR path);
// 0 when the library or the function is missing; else the library's own.
HANDLE dev_DevlinkOpenDevice(const void* record, LPCSTR text, DWORD value);
// These answer 1 when the library or the function is missing; 0 is success.
LONG dev_DevlinkSetAttribute(HANDLE device, LPCSTR name, const void* value);
LONG dev_DevlinkSelectDevice(HANDLE device, HWND owner, LPCSTR port, LPCSTR model,
                             LPCSTR object_id);
LONG dev_DevlinkCloseDevice(HANDLE device);
// `out` must hold the library's longest text (kDevlinkTextBytes).
LONG dev_DevlinkGetValueString(HANDLE device, LPCSTR keyword, WORD index, LPSTR out);
LONG dev_DevlinkGetValueInteger(HANDLE device, LPCSTR keyword, WORD index, LONG* out);
LONG dev_DevlinkGetValueBoolean(HANDLE device, LPCSTR keyword, WORD index, WORD* out);

// What the device-communication library writes for a text at most.
inline constexpr DWORD kDevlinkTextBytes = 256;
