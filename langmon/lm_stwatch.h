// The status manager of the status-monitor application, reached through
// its library "stwatch.DLL" by entry-point name. Results are 0 on success.
#pragma once
#include "lm_module.h"

// Answers of GetPrinterStatusA when the buffer is missing or too small.
constexpr LONG kLmStwatchNoBuffer = -33;
constexpr LONG kLmStwatchSmallBuffer = -36;

struct LmStatusManager {
  HMODULE module;
  LONG(WINAPI* OpenManagerExW)(LPCWSTR printer, LPCWSTR client, DWORD mode, HANDLE* manager);
  LONG(WINAPI* CloseManager)(HANDLE manager);
  LONG(WINAPI* GetPrinterStatusA)
  (HANDLE manager, LPCSTR name, BYTE* buffer, DWORD size, DWORD* needed);
  LONG(WINAPI* GetPrinterStatusW)
  (HANDLE manager, LPCWSTR name, BYTE* buffer, DWORD size, DWORD* needed);
  LONG(WINAPI* UpdatePrinterStatusA)(HANDLE manager, LPCSTR name, const BYTE* value, DWORD size);
  LONG(WINAPI* SetNotificationEventExA)
  (HANDLE manager, DWORD count, LPCSTR names, HANDLE* events, DWORD* cookie);
  LONG(WINAPI* KillNotificationEvent)(HANDLE manager, DWORD cookie);
  // Looked up with the others; the monitor never calls them.
  FARPROC SetReqPrinterStatusEventA;
  FARPROC ResSetPrinterStatus;
  FARPROC SetNotificationEventA;
  FARPROC SetNotificationCallbackExA;
  FARPROC KillNotificationCallback;
};

// The client name the monitor opens a manager with.
inline constexpr const WCHAR* kLmStwatchClient = u"\\\\.\\tarvex";
// The values whose changes the monitor asks to be told of, in event order.
inline constexpr const char* kLmStwatchNotifications =
    "Port;PrinterName;TerminateManager;PrinterExtStatus";

// Loads the library and looks up its entry points by name; an entry point
// the library lacks stays null (callers test the ones they need). With
// `callbacks` false the two callback functions are not looked up. FALSE
// (nothing kept) when the library cannot be loaded.
BOOL LmLoadStatusManager(LmStatusManager* manager, bool callbacks = true);
void LmUnloadStatusManager(LmStatusManager* manager);

// Opens the manager of a printer; FALSE unless it answers 0 with a handle.
BOOL LmOpenManager(const LmStatusManager* manager, const WCHAR* printer, HANDLE* handle);

// Reads "Port" (516 bytes: a count and port names in slots of 128 wide
// characters) and tells whether it names exactly this port: a count of 0 is
// no port; otherwise the first slot begins with the port name (case
// ignored) and the second slot is empty.
BOOL LmManagerServesPort(const LmStatusManager* manager, HANDLE handle, const WCHAR* port_name);

// What "Port" says of a port: the read failed, the list is empty, it is
// exactly this port, or it names others.
enum class LmPortListing { kReadFailed, kEmpty, kThisPort, kOther };
LmPortListing LmReadPortListing(const LmStatusManager* manager, HANDLE handle,
                                const WCHAR* port_name);

// Reads a 4-byte ANSI-named value ("TerminateManager"); FALSE when the read
// fails.
BOOL LmReadManagerDword(const LmStatusManager* manager, HANDLE handle, const char* name,
                        DWORD* value);

// Reads an ANSI-named value whose size is asked first; a heap block
// (LmFree) with *size set, or null.
BYTE* LmReadManagerValue(const LmStatusManager* manager, HANDLE handle, const char* name,
                         DWORD* size);
