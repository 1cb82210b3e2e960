// The spooler's side of print monitors: loading a language monitor with
// its MONITORINIT and registry callbacks, the port list of EnumPortsW, and
// the records of SetPortW and SetJobW that tests read back.
#include <platform/control.h>
#include <platform/control/portmon.h>

#include "spooler/portmon_spooler.h"
#include "spooler/printers.h"
#include "system/state.h"
#include "system/text_case.h"

#include <cstring>
#include <map>
#include <mutex>

namespace {

// Gives a print monitor the spooler surroundings it expects and keeps what it reports back.
// LoadLanguageMonitor installs the module, has SpoolerMonitorInit open the monitor's registry key
// and fill a MONITORINIT, then calls the module's entry point; UnloadLanguageMonitor runs the
// steps backwards. The monitor's registry calls come back through g_registry with the spooler
// handle from that MONITORINIT and go on to the Win32 registry functions. The other entry points
// list ports, pass port configuration requests on and answer network connections. Recorded calls,
// connections and the open root key are shared state under g_lock.
std::mutex g_lock;
std::vector<ctl::PortStatusCall> g_port_status;
std::vector<ctl::JobControlCall> g_job_control;
std::map<std::u16string, std::u16string> g_connections;  // upper-case local name -> remote
// One block serves the whole process. The pointer SpoolerMonitorInit returns stays good, but its
// next call and the reset rewrite what the pointer shows.
MONITORINIT g_init{};
// Owned here: SpoolerMonitorInit closes the old key before storing a new one, and
// UnloadLanguageMonitor closes it and sets null, so that no key is closed twice.
HKEY g_root = nullptr;
int g_spooler_cell = 0;  // its address is the spooler handle a monitor gets

const plat::ResetHook g_reset([] {
  std::lock_guard guard(g_lock);
  g_port_status.clear();
  g_job_control.clear();
  g_connections.clear();
  g_init = MONITORINIT{};
  g_root = nullptr;  // the reset closes every key
});

// SetNetworkConnection stores and WNetGetConnectionW looks up through this folding, so both must
// keep using it or stored names are no longer found.
std::u16string Upper(std::u16string_view text) {
  std::u16string out;
  for (WCHAR c : text) {
    out.push_back(plat::UpperChar(c));
  }
  return out;
}

// Compares the address alone; the value of the cell is not read. The registry callbacks ask this
// before they touch a key.
bool IsSpooler(HANDLE spooler) { return spooler == &g_spooler_cell; }

// The monitor's argument order differs from that of RegCreateKeyExW, which also wants a reserved
// zero and a class that monitors do not give. The result pointer is tested here together with the
// spooler handle, and either failure answers ERROR_INVALID_HANDLE.
LONG WINAPI RegCreate(HANDLE key, LPCWSTR sub_key, DWORD options, REGSAM access,
                      PSECURITY_ATTRIBUTES security, PHANDLE result, PDWORD disposition,
                      HANDLE spooler) {
  if (!IsSpooler(spooler) || result == nullptr) {
    return ERROR_INVALID_HANDLE;
  }
  return RegCreateKeyExW(static_cast<HKEY>(key), sub_key, 0, nullptr, options, access, security,
                         reinterpret_cast<PHKEY>(result), disposition);
}

LONG WINAPI RegOpen(HANDLE key, LPCWSTR sub_key, REGSAM access, PHANDLE result, HANDLE spooler) {
  if (!IsSpooler(spooler) || result == nullptr) {
    return ERROR_INVALID_HANDLE;
  }
  return RegOpenKeyExW(static_cast<HKEY>(key), sub_key, 0, access, reinterpret_cast<PHKEY>(result));
}

LONG WINAPI RegClose(HANDLE key, HANDLE spooler) {
  return IsSpooler(spooler) ? RegCloseKey(static_cast<HKEY>(key)) : ERROR_INVALID_HANDLE;
}

LONG WINAPI RegDelete(HANDLE key, LPCWSTR sub_key, HANDLE spooler) {
  return IsSpooler(spooler) ? RegDeleteKeyW(static_cast<HKEY>(key), sub_key) : ERROR_INVALID_HANDLE;
}

LONG WINAPI RegEnum(HANDLE key, DWORD index, LPWSTR name, PDWORD name_size, PFILETIME last_write,
                    HANDLE spooler) {
  return IsSpooler(spooler) ? RegEnumKeyExW(static_cast<HKEY>(key), index, name, name_size, nullptr,
                                            nullptr, nullptr, last_write)
                            : ERROR_INVALID_HANDLE;
}

// MONITORREG has no place for the class name, its length or the longest class, so those arguments
// go down as null. The remaining counts and sizes keep their order.
LONG WINAPI RegInfo(HANDLE key, PDWORD sub_keys, PDWORD key_size, PDWORD values, PDWORD value_size,
                    PDWORD data_size, PDWORD security_size, PFILETIME last_write, HANDLE spooler) {
  return IsSpooler(spooler) ? RegQueryInfoKeyW(static_cast<HKEY>(key), nullptr, nullptr, nullptr,
                                               sub_keys, key_size, nullptr, values, value_size,
                                               data_size, security_size, last_write)
                            : ERROR_INVALID_HANDLE;
}

LONG WINAPI RegSet(HANDLE key, LPCWSTR value, DWORD type, const BYTE* data, DWORD size,
                   HANDLE spooler) {
  return IsSpooler(spooler) ? RegSetValueExW(static_cast<HKEY>(key), value, 0, type, data, size)
                            : ERROR_INVALID_HANDLE;
}

LONG WINAPI RegDeleteValue(HANDLE key, LPCWSTR value, HANDLE spooler) {
  return IsSpooler(spooler) ? RegDeleteValueW(static_cast<HKEY>(key), value) : ERROR_INVALID_HANDLE;
}

LONG WINAPI RegEnumValue(HANDLE key, DWORD index, LPWSTR value, PDWORD value_size, PDWORD type,
                         PBYTE data, PDWORD data_size, HANDLE spooler) {
  return IsSpooler(spooler) ? RegEnumValueW(static_cast<HKEY>(key), index, value, value_size,
                                            nullptr, type, data, data_size)
                            : ERROR_INVALID_HANDLE;
}

LONG WINAPI RegQuery(HANDLE key, LPCWSTR value, PDWORD type, PBYTE data, PDWORD data_size,
                     HANDLE spooler) {
  return IsSpooler(spooler)
             ? RegQueryValueExW(static_cast<HKEY>(key), value, nullptr, type, data, data_size)
             : ERROR_INVALID_HANDLE;
}

// Filled by position, so the order must follow the members of MONITORREG. It has static storage
// because g_init hands out its address for as long as a monitor is loaded.
MONITORREG g_registry = {
    sizeof(MONITORREG), RegCreate,    RegOpen,  RegClose, RegDelete, RegEnum, RegInfo, RegSet,
    RegDeleteValue,     RegEnumValue, RegQuery,
};

// Lays out PORT_INFO records with their texts after them, as the spooler does.
BOOL PackPorts(DWORD level, LPBYTE ports, DWORD size, LPDWORD needed, LPDWORD returned) {
  // Taken once and used for both passes: the size reckoned first holds for the copying below only
  // if the list is the same.
  auto list = plat::ListedPorts();
  // Any level but 1 counts as 2 here; EnumPortsW has already turned the others away.
  const size_t record = level == 1 ? sizeof(PORT_INFO_1W) : sizeof(PORT_INFO_2W);
  size_t total = list.size() * record;
  for (const auto& [name, monitor] : list) {
    total += (name.size() + 1) * sizeof(WCHAR);
    if (level == 2) {
      // One terminator for the monitor name and one for the description. A monitor name of 5
      // characters adds (5 + 1 + 1) * 2 = 14 bytes to the port name's share.
      total += (monitor.size() + 1 + 1) * sizeof(WCHAR);  // and an empty description
    }
  }
  *needed = static_cast<DWORD>(total);
  *returned = 0;
  if (ports == nullptr || size < total) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // The texts begin right behind the last record. Record sizes are multiples of the pointer size,
  // so the characters that follow are aligned.
  auto* text = reinterpret_cast<WCHAR*>(ports + list.size() * record);
  // Copies a text with its terminator and moves on to the next free place. It checks no bounds:
  // the total above must count exactly what is put here.
  auto put = [&](const std::u16string& value) {
    WCHAR* start = text;
    std::memcpy(text, value.c_str(), (value.size() + 1) * sizeof(WCHAR));
    text += value.size() + 1;
    return start;
  };
  for (size_t i = 0; i < list.size(); ++i) {
    if (level == 1) {
      reinterpret_cast<PORT_INFO_1W*>(ports)[i].pName = put(list[i].first);
    } else {
      PORT_INFO_2W& info = reinterpret_cast<PORT_INFO_2W*>(ports)[i];
      info = PORT_INFO_2W{};
      info.pPortName = put(list[i].first);
      info.pMonitorName = put(list[i].second);
      info.pDescription = put(u"");
      info.fPortType = PORT_TYPE_WRITE | PORT_TYPE_READ;
    }
  }
  *returned = static_cast<DWORD>(list.size());
  return TRUE;
}

}  // namespace

namespace plat {
// Takes g_lock itself, so the caller must not hold it. JobControlCalls gives the commands back in
// the order they arrived here.
void RecordJobControl(DWORD job_id, DWORD command) {
  std::lock_guard guard(g_lock);
  g_job_control.push_back({job_id, command});
}
}  // namespace plat

BOOL WINAPI EnumPortsW(LPWSTR, DWORD level, LPBYTE ports, DWORD size, LPDWORD needed,
                       LPDWORD returned) {
  if (needed == nullptr || returned == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (level != 1 && level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  return PackPorts(level, ports, size, needed, returned);
}

BOOL WINAPI SetPortW(LPWSTR, LPWSTR port_name, DWORD level, LPBYTE info) {
  if (port_name == nullptr || info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (level != 3) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  const auto* status = reinterpret_cast<const PORT_INFO_3W*>(info);
  {
    // The block ends the lock before NoteSpoolerNews runs, so that a woken waiter can read the
    // record through PortStatusCalls at once.
    std::lock_guard guard(g_lock);
    g_port_status.push_back({port_name, status->dwStatus,
                             status->pszStatus != nullptr ? status->pszStatus : u"",
                             status->dwSeverity});
  }
  plat::NoteSpoolerNews();
  return TRUE;
}

BOOL WINAPI XcvDataW(HANDLE printer, LPCWSTR data_name, PBYTE in, DWORD in_size, PBYTE out,
                     DWORD out_size, PDWORD needed, PDWORD status) {
  auto handle = plat::GetHandle<plat::PrinterHandle>(printer, plat::kPrinterKind);
  // Only a handle that OpenPrinterW made from a ",XcvPort " name carries an xcv value; a handle on
  // a printer or on the server is refused.
  if (handle == nullptr || handle->xcv == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (needed == nullptr || status == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *status = ctl::PortMonitorTable(nullptr)->pfnXcvDataPort(handle->xcv, data_name, in, in_size, out,
                                                          out_size, needed);
  // TRUE means that the request reached the port monitor. Whether the monitor carried it out is
  // told by *status alone, so callers must look at both.
  return TRUE;
}

// Answers its error code directly and leaves the last error alone, unlike the spooler calls above.
DWORD WINAPI WNetGetConnectionW(LPCWSTR local_name, LPWSTR remote_name, LPDWORD size) {
  if (local_name == nullptr || size == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  std::u16string remote;
  {
    std::lock_guard guard(g_lock);
    auto it = g_connections.find(Upper(local_name));
    if (it == g_connections.end()) {
      return ERROR_NOT_CONNECTED;
    }
    remote = it->second;
  }
  // Counted in characters with the terminator: a remote name of 7 characters needs 8. A shorter
  // buffer, or none, gets 8 in *size and ERROR_MORE_DATA; on success *size stays as the caller
  // gave it.
  DWORD chars = static_cast<DWORD>(remote.size() + 1);
  if (remote_name == nullptr || *size < chars) {
    *size = chars;
    return ERROR_MORE_DATA;
  }
  std::memcpy(remote_name, remote.c_str(), chars * sizeof(WCHAR));
  return NO_ERROR;
}

namespace ctl {

void SetNetworkConnection(const std::u16string& local_name, const std::u16string& remote_name) {
  std::lock_guard guard(g_lock);
  g_connections[Upper(local_name)] = remote_name;
}

std::vector<PortStatusCall> PortStatusCalls(size_t from) {
  std::lock_guard guard(g_lock);
  // With three records, from = 2 gives the last one and from = 3 gives none. The test must come
  // first, since an iterator beyond the end is undefined.
  if (from >= g_port_status.size()) return {};
  return {g_port_status.begin() + static_cast<std::ptrdiff_t>(from), g_port_status.end()};
}

std::vector<JobControlCall> JobControlCalls() {
  std::lock_guard guard(g_lock);
  return g_job_control;
}

MONITORINIT* SpoolerMonitorInit(const std::u16string& monitor_name) {
  HKEY root = nullptr;
  std::u16string key = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\" + monitor_name;
  // Creates the key when it is missing, so a monitor that was never set up still gets a root to
  // keep its settings in.
  LONG status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &root, nullptr);
  if (status != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(status));
    return nullptr;
  }
  std::lock_guard guard(g_lock);
  // One root is kept at a time: opening another closes the key that an earlier MONITORINIT handed
  // out.
  if (g_root != nullptr) {
    RegCloseKey(g_root);
  }
  g_root = root;
  g_init = MONITORINIT{sizeof(MONITORINIT), &g_spooler_cell, root, &g_registry, TRUE, nullptr};
  return &g_init;
}

// Stops at the first step that fails and returns what it has so far. A null module means nothing
// was loaded; a module with a null table means the entry point is missing or gave no table.
// UnloadLanguageMonitor accepts either.
LanguageMonitor LoadLanguageMonitor(const std::string& module, const std::u16string& monitor_name) {
  LanguageMonitor monitor;
  std::u16string path = InstallModule(module, u"C:\\Windows\\System32");
  if (path.empty()) {
    return monitor;
  }
  MONITORINIT* init = SpoolerMonitorInit(monitor_name);
  if (init == nullptr) {
    return monitor;
  }
  monitor.module = LoadLibraryW(path.c_str());
  if (monitor.module == nullptr) {
    return monitor;
  }
  auto initialize = reinterpret_cast<PFN_InitializePrintMonitor2>(
      reinterpret_cast<void*>(GetProcAddress(monitor.module, "InitializePrintMonitor2")));
  if (initialize == nullptr) {
    return monitor;
  }
  monitor.table = initialize(init, &monitor.handle);
  return monitor;
}

void UnloadLanguageMonitor(LanguageMonitor& monitor) {
  // Shutdown has to come before FreeLibrary, because the table's functions live in the module, and
  // before the root key is closed, because the monitor may still use it.
  if (monitor.table != nullptr && monitor.table->pfnShutdown != nullptr) {
    monitor.table->pfnShutdown(monitor.handle);
  }
  if (monitor.module != nullptr) {
    FreeLibrary(monitor.module);
  }
  {
    std::lock_guard guard(g_lock);
    if (g_root != nullptr) {
      RegCloseKey(g_root);
      g_root = nullptr;
    }
  }
  // Emptied so that a second call with the same object neither shuts the monitor down nor frees
  // the module again.
  monitor = LanguageMonitor{};
}

}  // namespace ctl
