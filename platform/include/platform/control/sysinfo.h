// Control side of the system information: what the drivers read through
// sysinfo.h and codepage.h. ctl::Reset brings each value back to its default,
// given beside it.
#pragma once
#include <platform/win32.h>

#include <string>

namespace ctl {

// Clock. Default: the host clock. SetClock fixes the clock at a UTC time;
// with `advancing` it runs on from there with real time.
VORN_API void SetClock(const SYSTEMTIME& utc, bool advancing = false);
VORN_API void UseHostClock();
// Moves the clock and the tick count on by the given milliseconds.
VORN_API void AdvanceClock(ULONGLONG milliseconds);
// Local time = UTC - bias (minutes), as Windows counts it. Default: the
// host's offset at reset time.
VORN_API void SetTimeZoneBias(LONG minutes);

// Tick count. Default: the host's monotonic clock. SetTickCount fixes it at
// a value (which AdvanceClock and simulated Sleep move on); with `advancing`
// it runs on with real time.
VORN_API void SetTickCount(ULONGLONG milliseconds, bool advancing = false);

// Peers of the test's own that a wait on a socket waits for: a scripted
// agent's thread or an agent's process, by task id. With the tick count
// fixed, a wait on a socket that finds nothing moves the clock on a step
// now and then (WSAWaitSocketUntil), but never while a watched peer is
// running or ready to run: a peer the host woke with a request answers
// before the wait runs out, however long the host takes to give it a
// processor. A task that has ended counts as idle. Default: none.
VORN_API void WatchPeer(int task);
VORN_API void ForgetPeer(int task);

// Sleep. Default: Sleep really waits. Simulated: it returns at once and
// moves the clock and tick count on instead.
VORN_API void SetSleepSimulated(bool simulated);
// Milliseconds asked of Sleep since the last reset.
VORN_API ULONGLONG SleptMilliseconds();

// User and computer names. Defaults: "User" and "VORN-PC". An empty name
// makes GetUserName (GetComputerName) fail with ERROR_NOT_FOUND.
VORN_API void SetUserName(const std::u16string& name);
VORN_API void SetComputerName(const std::u16string& name);

// The profile the user's settings and folders are kept under: the key of
// that name under HKEY_USERS is HKEY_CURRENT_USER, and C:\Users\NAME holds
// the user's folders (the temporary one). Default (empty): the user's
// name, as a profile is named after its user.
VORN_API void SetUserProfile(const std::u16string& name);

// Whether the user belongs to the Administrators group. Default: false.
VORN_API void SetAdministrator(bool administrator);

// The version GetVersionExW reports (dwOSVersionInfoSize is ignored).
// Default: 10.0, build 19045, NT platform, a workstation.
VORN_API void SetOsVersion(const OSVERSIONINFOEXW& version);

// User and system locale. Known: 0x0409 en-US (default), 0x0809 en-GB,
// 0x1009 en-CA, 0x0407 de-DE, 0x040C fr-FR, 0x0411 ja-JP, 0x0412 ko-KR,
// 0x0804 zh-CN; false for another. The code pages stay as they are.
VORN_API bool SetLocale(LCID lcid);
// Replace one item of every locale (type without modifier flags), or make
// it unreadable (GetLocaleInfo then fails with ERROR_INVALID_FLAGS).
VORN_API void SetLocaleItem(LCTYPE type, const std::u16string& value);
VORN_API void RemoveLocaleItem(LCTYPE type);

// ANSI code page (default 1252). The OEM page follows: the same page for the
// double-byte pages, 437 otherwise. False for a page the layer lacks.
VORN_API bool SetAnsiCodePage(UINT code_page);

// Everything written with OutputDebugString since the last reset or clear
// (the A form converted from the ANSI code page). Keeps the last 1 MiB.
VORN_API std::u16string DebugOutput();
VORN_API void ClearDebugOutput();

}  // namespace ctl
