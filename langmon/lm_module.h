// Module state of the language monitor and the small utilities every part
// of it uses: the two kinds of lock, private-heap strings and buffers, text
// conversions, version tests and model masks.
#pragma once
#include <platform/win32.h>
#include <platform/win/monitor.h>

struct LmPortContext;

// A model mask: 64 bits kept as two words, low word first.
struct LmModelMask {
  DWORD low;
  DWORD high;
};

// Job states that mark a spooler job as no longer pending.
constexpr DWORD kLmPendingMaskXp = 0x1195;
constexpr DWORD kLmPendingMaskOld = 0x195;

struct LmModuleState {
  HANDLE heap;
  MONITORINIT** monitor_cell;  // its address is the monitor handle
  DWORD os_major;
  DWORD os_minor;
  DWORD pending_job_mask;
  CRITICAL_SECTION global_lock;
  LONG global_depth;
  LmPortContext* ports;
  bool sockets_started;  // WSAStartup answered 0: WSACleanup at detach
};

// What the module does when it is loaded and unloaded (its entry point
// calls them; tests that link the code call them themselves).
void LmAttach(HINSTANCE instance);
void LmDetach();

// The module's export: the MONITOR2 table, or null with the last error.
VORN_EXPORT LPMONITOR2 WINAPI InitializePrintMonitor2(PMONITORINIT init, PHANDLE monitor);

// The one instance of the process.
LmModuleState& LmState();

// The spooler's MONITORINIT of the initialised monitor, or null.
MONITORINIT* LmMonitorInit();

// Sets the last error and answers FALSE: the failure form of every entry.
inline BOOL LmFail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

bool LmIsXpOrLater();
bool LmIsVistaOrLater();

// Enter or leave the global lock (null) or a port's own lock; re-entrant.
void LmEnterLock(LmPortContext* port);
void LmLeaveLock(LmPortContext* port);

// Zero-filled block of the private heap; null on failure. LmFree ignores null.
void* LmAlloc(size_t bytes);
void LmFree(void* block);

char* LmStrDupA(const char* text);
WCHAR* LmStrDupW(const WCHAR* text);
void LmFreeA(char* text);
void LmFreeW(WCHAR* text);
// Replaces *text by text + more; 0 on a failed allocation (nothing changed).
BOOL LmAppendString(char** text, const char* more);
// Replaces the buffer by old bytes + count bytes of data; 0 and no change
// for null data, a zero count or a failed allocation.
BOOL LmAppendBuffer(BYTE** buffer, DWORD* length, const BYTE* data, DWORD count);
// Keeps only the bytes after the first `count`; 0 without change when
// buffer, length and count are all zero.
BOOL LmTrimBuffer(BYTE** buffer, DWORD* length, DWORD count);

// New heap strings: wide to ANSI by the ANSI code page, UTF-8 to wide.
char* LmWideToAnsi(const WCHAR* text);
WCHAR* LmUtf8ToWide(const char* text);

const char* LmStrChr(const char* text, char c);
// Compares exactly `count` bytes, past zero bytes too, as signed 8-bit values.
int LmStrNCmp(const char* a, const char* b, size_t count);

// The port context of a port name (case-insensitive), or null. Callers hold
// the global lock.
LmPortContext* LmFindPortContext(const WCHAR* port_name);

bool LmMaskIntersects(const LmModelMask& a, const LmModelMask& b);
bool LmMaskDiffers(const LmModelMask& a, const LmModelMask& b);
void LmMaskAssign(LmModelMask* target, const LmModelMask& value);

// Case-insensitive comparison of two wide names (ASCII letters fold).
bool LmSameName(const WCHAR* a, const WCHAR* b);
