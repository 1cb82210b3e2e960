// Start and stop of the monitor, its MONITOR2 table and the utilities of
// the whole module.
#include "lm_module.h"

#include "lm_port.h"

#include <platform/ascii.h>
#include <snmp/lm_snmp.h>
#include <platform/win/winsock.h>

#include <cstring>

namespace {

// One instance serves the whole process. LmAttach resets it and LmDetach clears it again, so
// outside that span heap is null: LmAlloc then answers null and LmFree does nothing.
LmModuleState g_state{};

size_t WideLength(const WCHAR* text) {
  size_t n = 0;
  while (text[n] != 0) {
    ++n;
  }
  return n;
}

void WINAPI LmShutdown(HANDLE monitor);

// Value initialisation leaves the entries not named here null, which tells the spooler they are
// not offered. The table is static, so the pointer returned by InitializePrintMonitor2 stays good
// while the module is loaded.
MONITOR2 g_table = [] {
  MONITOR2 table{};
  table.cbSize = sizeof(MONITOR2);
  table.pfnOpenPortEx = LmOpenPortEx;
  table.pfnStartDocPort = LmStartDocPort;
  table.pfnWritePort = LmWritePort;
  table.pfnReadPort = LmReadPort;
  table.pfnEndDocPort = LmEndDocPort;
  table.pfnClosePort = LmClosePort;
  table.pfnGetPrinterDataFromPort = LmGetPrinterDataFromPort;
  table.pfnShutdown = LmShutdown;
  return table;
}();

void WINAPI LmShutdown(HANDLE monitor) {
  // A handle that is not the current cell is ignored, so a repeated shutdown frees nothing twice.
  // Once the cell is cleared, LmMonitorInit answers null.
  if (monitor != nullptr && monitor == g_state.monitor_cell) {
    LmFree(g_state.monitor_cell);
    g_state.monitor_cell = nullptr;
  }
}

BOOL WINAPI DllEntryPoint(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    LmAttach(instance);
  } else if (reason == DLL_PROCESS_DETACH) {
    LmDetach();
  }
  return TRUE;
}

// The UDP port of the printers' SNMP agents: the DWORD "SnmpAgentPort"
// under the monitor's registry root when it holds a port number, else the
// standard port.
void LmReadSnmpSettings(MONITORINIT* init) {
  // The defaults are loaded first and stored at the end on every path, so a missing key, a value
  // of another type or a number such as 0 or 65536 leaves the standard port in force.
  LmSnmpSettings settings = LmSnmpDefaultSettings();
  const MONITORREG* reg = init->pMonitorReg;
  HANDLE key = nullptr;
  if (reg->fpOpenKey != nullptr &&
      reg->fpOpenKey(init->hckRegistryRoot, u"", KEY_READ, &key, init->hSpooler) ==
          ERROR_SUCCESS) {
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    if (reg->fpQueryValue != nullptr &&
        reg->fpQueryValue(key, u"SnmpAgentPort", &type, reinterpret_cast<BYTE*>(&value), &size,
                          init->hSpooler) == ERROR_SUCCESS &&
        type == REG_DWORD && value >= 1 && value <= 0xFFFF) {
      settings.agent_port = static_cast<WORD>(value);
    }
    if (reg->fpCloseKey != nullptr) reg->fpCloseKey(key, init->hSpooler);
  }
  LmSnmpSetSettings(&settings);
}

}  // namespace

void LmAttach(HINSTANCE instance) {
  // The reset must come before the heap, socket and lock setup, since it would wipe their results.
  g_state = LmModuleState{};
  g_state.heap = HeapCreate(0, 0x8000, 0);
  // Version 1.1 is all the SNMP client needs.
  WSADATA sockets{};
  g_state.sockets_started = WSAStartup(0x0101, &sockets) == 0;
  InitializeCriticalSection(&g_state.global_lock);
  if (instance != nullptr) {
    DisableThreadLibraryCalls(instance);
  }
}

void LmDetach() {
  // No thread may still hold or wait for the global lock here. Destroying the heap releases every
  // block still allocated from it, including a monitor cell that was not shut down, so pointers
  // from LmAlloc are dead afterwards.
  DeleteCriticalSection(&g_state.global_lock);
  if (g_state.heap != nullptr) {
    HeapDestroy(g_state.heap);
  }
  if (g_state.sockets_started) {
    WSACleanup();
  }
  g_state = LmModuleState{};
}

VORN_MODULE_ENTRY(DllEntryPoint);

// The monitor handle is the address of a small heap cell that holds the spooler's MONITORINIT
// pointer. The structure itself is not copied, so it must outlive the monitor. On failure the
// caller's handle is left unwritten.
VORN_EXPORT LPMONITOR2 WINAPI InitializePrintMonitor2(PMONITORINIT init, PHANDLE monitor) {
  if (init == nullptr || init->pMonitorReg == nullptr || init->hckRegistryRoot == nullptr ||
      init->hSpooler == nullptr || monitor == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto** cell = static_cast<MONITORINIT**>(LmAlloc(sizeof(MONITORINIT*)));
  if (cell == nullptr) {
    return nullptr;
  }
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (GetVersionExW(&version)) {
    g_state.os_major = version.dwMajorVersion;
    g_state.os_minor = version.dwMinorVersion;
  } else {
    // Version 0.0 makes both version tests false, so a failed query selects the older pending mask
    // below.
    g_state.os_major = 0;
    g_state.os_minor = 0;
  }
  *cell = init;
  g_state.monitor_cell = cell;
  LmReadSnmpSettings(init);
  // This has to follow the version query, because LmIsXpOrLater reads os_major and os_minor from
  // the module state.
  g_state.pending_job_mask = LmIsXpOrLater() ? kLmPendingMaskXp : kLmPendingMaskOld;
  *monitor = cell;
  return &g_table;
}

LmModuleState& LmState() { return g_state; }

MONITORINIT* LmMonitorInit() {
  return g_state.monitor_cell == nullptr ? nullptr : *g_state.monitor_cell;
}

bool LmIsXpOrLater() {
  // Version 5.0 fails and 5.1 passes; 6.0 passes through the first test although its minor number
  // is 0.
  return g_state.os_major > 5 || (g_state.os_major == 5 && g_state.os_minor >= 1);
}
bool LmIsVistaOrLater() { return g_state.os_major > 5; }

void LmEnterLock(LmPortContext* port) {
  if (port == nullptr) {
    EnterCriticalSection(&g_state.global_lock);
    ++g_state.global_depth;
  } else if (port->port_lock != nullptr) {
    EnterCriticalSection(port->port_lock);
    ++port->port_lock_depth;
  }
}

void LmLeaveLock(LmPortContext* port) {
  if (port == nullptr) {
    --g_state.global_depth;
    LeaveCriticalSection(&g_state.global_lock);
  } else if (port->port_lock != nullptr) {
    --port->port_lock_depth;
    LeaveCriticalSection(port->port_lock);
  }
}

void* LmAlloc(size_t bytes) {
  if (g_state.heap == nullptr) {
    return nullptr;
  }
  // Asking for zero bytes still yields a distinct block of one byte, so null means failure alone.
  return HeapAlloc(g_state.heap, HEAP_ZERO_MEMORY, bytes == 0 ? 1 : bytes);
}

void LmFree(void* block) {
  if (block != nullptr && g_state.heap != nullptr) {
    HeapFree(g_state.heap, 0, block);
  }
}

char* LmStrDupA(const char* text) {
  if (text == nullptr) {
    return nullptr;
  }
  size_t n = std::strlen(text);
  // The extra byte stays zero from LmAlloc and serves as the terminator, which is why only n bytes
  // are copied.
  auto* copy = static_cast<char*>(LmAlloc(n + 1));
  if (copy != nullptr) {
    std::memcpy(copy, text, n);
  }
  return copy;
}

WCHAR* LmStrDupW(const WCHAR* text) {
  if (text == nullptr) {
    return nullptr;
  }
  size_t n = WideLength(text);
  auto* copy = static_cast<WCHAR*>(LmAlloc((n + 1) * sizeof(WCHAR)));
  if (copy != nullptr) {
    std::memcpy(copy, text, n * sizeof(WCHAR));
  }
  return copy;
}

void LmFreeA(char* text) { LmFree(text); }
void LmFreeW(WCHAR* text) { LmFree(text); }

// The joined string is complete before the old one is freed, so `more` may point into *text
// itself. *text must be null or a block from LmAlloc, because it is released here.
BOOL LmAppendString(char** text, const char* more) {
  if (text == nullptr || more == nullptr) {
    return FALSE;
  }
  size_t old = *text == nullptr ? 0 : std::strlen(*text);
  size_t add = std::strlen(more);
  auto* joined = static_cast<char*>(LmAlloc(old + add + 1));
  if (joined == nullptr) {
    return FALSE;
  }
  if (old != 0) {
    std::memcpy(joined, *text, old);
  }
  std::memcpy(joined + old, more, add);
  LmFree(*text);
  *text = joined;
  return TRUE;
}

BOOL LmAppendBuffer(BYTE** buffer, DWORD* length, const BYTE* data, DWORD count) {
  if (buffer == nullptr || length == nullptr || data == nullptr || count == 0) {
    return FALSE;
  }
  // The sum is formed in size_t and checked against the DWORD range, so a total that *length could
  // not express is refused before anything changes.
  const size_t total = static_cast<size_t>(*length) + count;
  if (total > 0xFFFFFFFFu) {
    return FALSE;
  }
  auto* joined = static_cast<BYTE*>(LmAlloc(total));
  if (joined == nullptr) {
    return FALSE;
  }
  if (*buffer != nullptr && *length != 0) {
    std::memcpy(joined, *buffer, *length);
  }
  std::memcpy(joined + *length, data, count);
  LmFree(*buffer);
  *buffer = joined;
  *length = static_cast<DWORD>(total);
  return TRUE;
}

BOOL LmTrimBuffer(BYTE** buffer, DWORD* length, DWORD count) {
  if (buffer == nullptr || length == nullptr) {
    return FALSE;
  }
  if (*buffer == nullptr && *length == 0 && count == 0) {
    return FALSE;
  }
  // With 10 bytes held, a count of 4 keeps 6. A count of 10 or more keeps 0, which frees the
  // buffer and leaves it null without an allocation, so that case cannot fail.
  DWORD keep = count >= *length ? 0 : *length - count;
  BYTE* rest = nullptr;
  if (keep != 0) {
    rest = static_cast<BYTE*>(LmAlloc(keep));
    if (rest == nullptr) {
      return FALSE;
    }
    std::memcpy(rest, *buffer + count, keep);
  }
  LmFree(*buffer);
  *buffer = rest;
  *length = keep;
  return TRUE;
}

char* LmWideToAnsi(const WCHAR* text) {
  if (text == nullptr) {
    return nullptr;
  }
  // Passing -1 makes the conversion include the terminator, so the size already covers it and an
  // empty text needs 1 byte. Callers free the result with LmFreeA.
  int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) {
    return nullptr;
  }
  auto* out = static_cast<char*>(LmAlloc(static_cast<size_t>(bytes)));
  if (out != nullptr &&
      WideCharToMultiByte(CP_ACP, 0, text, -1, out, bytes, nullptr, nullptr) <= 0) {
    LmFree(out);
    return nullptr;
  }
  return out;
}

WCHAR* LmUtf8ToWide(const char* text) {
  if (text == nullptr) {
    return nullptr;
  }
  int chars = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (chars <= 0) {
    return nullptr;
  }
  auto* out = static_cast<WCHAR*>(LmAlloc(static_cast<size_t>(chars) * sizeof(WCHAR)));
  if (out != nullptr && MultiByteToWideChar(CP_UTF8, 0, text, -1, out, chars) <= 0) {
    LmFree(out);
    return nullptr;
  }
  return out;
}

// The terminator is not searched: looking for a zero byte gives null, where strchr would return
// the end of the text.
const char* LmStrChr(const char* text, char c) {
  if (text == nullptr) {
    return nullptr;
  }
  for (; *text != 0; ++text) {
    if (*text == c) {
      return text;
    }
  }
  return nullptr;
}

int LmStrNCmp(const char* a, const char* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // Bytes from 0x80 up count as negative: 0xE9 is -23, so it sorts before 'a' (97) with a
    // difference of -120. Both arguments must have `count` readable bytes, as a terminator does
    // not stop the loop.
    int diff = static_cast<signed char>(a[i]) - static_cast<signed char>(b[i]);
    if (diff != 0) {
      return diff;
    }
  }
  return 0;
}

bool LmSameName(const WCHAR* a, const WCHAR* b) {
  if (a == nullptr || b == nullptr) {
    return false;
  }
  for (; *a != 0 && *b != 0; ++a, ++b) {
    if (plat::AsciiUpper(*a) != plat::AsciiUpper(*b)) {
      return false;
    }
  }
  // The loop ends when either name does, so equality here means both ended together: "LPT1"
  // against "LPT1:" compares 0 with ':' and fails.
  return *a == *b;
}

// A null name matches no port, because LmSameName answers false for null.
LmPortContext* LmFindPortContext(const WCHAR* port_name) {
  for (LmPortContext* port = g_state.ports; port != nullptr; port = port->next) {
    if (LmSameName(port->port_name, port_name)) {
      return port;
    }
  }
  return nullptr;
}

bool LmMaskIntersects(const LmModelMask& a, const LmModelMask& b) {
  // Each word is tested against its counterpart only: {1, 0} and {0, 1} share no bit.
  return (a.low & b.low) != 0 || (a.high & b.high) != 0;
}

bool LmMaskDiffers(const LmModelMask& a, const LmModelMask& b) {
  return a.low != b.low || a.high != b.high;
}

void LmMaskAssign(LmModelMask* target, const LmModelMask& value) {
  if (target != nullptr) {
    *target = value;
  }
}
