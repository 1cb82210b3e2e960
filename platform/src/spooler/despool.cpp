// The spooler's port thread: a job that has been spooled goes to its
// printer's port, through the language monitor its driver names when it
// has one, else straight to the port monitor. Monitors are loaded once and
// each port is opened once, as the spooler keeps them, until
// ShutdownSpoolerPorts (or a reset) closes them.
#include <platform/ascii.h>
#include <platform/control.h>
#include <platform/control/portmon.h>
#include <platform/win/winsock.h>

#include "spooler/portmon_spooler.h"
#include "spooler/printers.h"
#include "system/state.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr const char16_t kMonitorsKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\";
constexpr DWORD kChunk = 16384;

struct LoadedMonitor {
  HMODULE module = nullptr;
  MONITOR2* table = nullptr;
  HANDLE handle = nullptr;
};

struct OpenedPort {
  std::mutex thread;  // the port's one port thread: jobs go one at a time
  MONITOR2* table = nullptr;
  HANDLE handle = nullptr;
};

std::mutex g_lock;  // guards the two maps, not the ports' work
std::map<std::u16string, LoadedMonitor> g_monitors;
std::map<std::u16string, std::shared_ptr<OpenedPort>> g_ports;  // monitor + "|" + port

std::u16string Upper(std::u16string text) {
  for (auto& c : text) c = plat::AsciiUpper(c);
  return text;
}

// The spooler's record of a printer: port and the monitor its driver names.
// False with the last error set (ERROR_INVALID_PRINTER_NAME for no such
// printer, ERROR_PRINTER_DELETED for one removed meanwhile), as opening
// and reading the printer answers.
bool PrinterPortAndMonitor(const std::u16string& printer, std::u16string* port,
                           std::u16string* monitor) {
  // The settings read once, where asking through a handle read them at
  // each of four calls and counted the printer's queue besides.
  const auto stores = plat::FindPrinter(std::u16string_view(printer.c_str()));
  if (stores == nullptr) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return false;
  }
  plat::PrinterRecord record;
  if (!plat::LoadPrinter(*stores, &record)) {
    SetLastError(ERROR_PRINTER_DELETED);
    return false;
  }
  *port = record.port;
  *monitor = record.driver.monitor_name;
  return true;
}

// The language monitor of that name, loaded on first use. Call with g_lock.
LoadedMonitor* MonitorNamed(const std::u16string& name, DWORD* error) {
  auto it = g_monitors.find(Upper(name));
  if (it != g_monitors.end()) return &it->second;
  HKEY key = nullptr;
  std::u16string path = std::u16string(kMonitorsKey) + name;
  WCHAR file[260] = {};
  DWORD size = sizeof file - sizeof(WCHAR);
  LONG status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key);
  if (status == ERROR_SUCCESS) {
    status =
        RegQueryValueExW(key, u"Driver", nullptr, nullptr, reinterpret_cast<BYTE*>(file), &size);
    RegCloseKey(key);
  }
  if (status != ERROR_SUCCESS) {
    *error = ERROR_UNKNOWN_PRINT_MONITOR;
    return nullptr;
  }
  LoadedMonitor loaded;
  loaded.module = LoadLibraryW((std::u16string(u"C:\\Windows\\System32\\") + file).c_str());
  auto initialize = loaded.module == nullptr
                        ? nullptr
                        : reinterpret_cast<PFN_InitializePrintMonitor2>(reinterpret_cast<void*>(
                              GetProcAddress(loaded.module, "InitializePrintMonitor2")));
  MONITORINIT* init = initialize == nullptr ? nullptr : ctl::SpoolerMonitorInit(name);
  loaded.table = init == nullptr ? nullptr : initialize(init, &loaded.handle);
  if (loaded.table == nullptr) {
    *error = GetLastError() != 0 ? GetLastError() : ERROR_UNKNOWN_PRINT_MONITOR;
    if (loaded.module != nullptr) FreeLibrary(loaded.module);
    return nullptr;
  }
  return &(g_monitors[Upper(name)] = loaded);
}

// The port opened for the printer through the monitor (or the port
// monitor itself when `monitor` is empty).
std::shared_ptr<OpenedPort> PortFor(const std::u16string& monitor, const std::u16string& port,
                                    const std::u16string& printer, DWORD* error) {
  std::lock_guard guard(g_lock);
  const std::u16string key = Upper(monitor) + u"|" + Upper(port);
  if (auto it = g_ports.find(key); it != g_ports.end()) return it->second;
  HANDLE port_monitor = nullptr;
  MONITOR2* port_table = ctl::PortMonitorTable(&port_monitor);
  auto opened = std::make_shared<OpenedPort>();
  std::u16string port_name = port;
  std::u16string printer_name = printer;
  if (monitor.empty()) {
    opened->table = port_table;
    if (!port_table->pfnOpenPort(port_monitor, port_name.data(), &opened->handle)) {
      *error = GetLastError();
      return nullptr;
    }
  } else {
    LoadedMonitor* language = MonitorNamed(monitor, error);
    if (language == nullptr) return nullptr;
    opened->table = language->table;
    if (!language->table->pfnOpenPortEx(language->handle, port_monitor, port_name.data(),
                                        printer_name.data(), &opened->handle, port_table)) {
      *error = GetLastError();
      return nullptr;
    }
  }
  g_ports[key] = opened;
  return opened;
}

// Why a port did not start the job, in the words a person reads: the
// printer refused the connection or cannot be reached.
std::string StartFailure(DWORD error) {
  switch (error) {
    case WSAECONNREFUSED:
      return "the printer refused the connection";
    case ERROR_TIMEOUT:
      return "the printer cannot be reached (it did not answer the connection)";
    case static_cast<DWORD>(WSAENETUNREACH):
    case static_cast<DWORD>(WSAEHOSTUNREACH):
      return "the printer cannot be reached";
    case static_cast<DWORD>(WSAHOST_NOT_FOUND):
      return "the printer's host name is not known";
    default:
      return "the port refused the job";
  }
}

// What a failure of the port means once the printer took the connection:
// it took nothing for the port's time-out (stalled), or the connection no
// longer carries the job (dropped). Nothing else can happen to it.
std::string ConnectionFailure(DWORD error) {
  return error == ERROR_TIMEOUT ? "the printer took nothing for too long"
                                : "the printer dropped the job";
}

ctl::DespoolResult Failed(DWORD error, const std::string& what) {
  ctl::DespoolResult result;
  result.error = error;
  result.failure = what;
  return result;
}

// A port that took nothing of an offer and has not given the job up is
// offered the data again after this much real time: the monitor above
// lets go of the port between two offers, and its status polling, which
// waits for it, is to have its turn.
constexpr auto kOfferPause = std::chrono::milliseconds(10);

const plat::ResetHook g_reset([] { ctl::ShutdownSpoolerPorts(); });

// What the spooler has been told: a count, and its waiters; and the moves
// of the clock by hand, which its waiters look at.
std::mutex g_news_lock;
std::condition_variable g_news_changed;
unsigned long long g_news = 0;
unsigned long long g_news_clock_moves = 0;

// The steps of a wait where sleeps are simulated: some real time each, at
// a socket wait's pace, so that a step does not outrun the threads that
// bring what is waited for (a monitor awaiting the printer's reply on a
// socket would see its time-outs pass before the peer could answer). While
// a watched peer (the printer) is at work the clock stays: its answer is
// not late however slowly the host runs it. While nothing of this process
// runs but the waiter, nothing is under way that the clock could outrun,
// and it moves on by a look at once. False when the clock stays.
void StepSimulated(ULONGLONG deadline) {
  constexpr auto kRealStep = std::chrono::milliseconds(20);
  constexpr DWORD kClockStep = 100;
  constexpr DWORD kIdleStep = 1000;
  std::this_thread::sleep_for(kRealStep);
  if (plat::PeersAtWork()) return;
  const ULONGLONG after = GetTickCount64();
  if (after >= deadline) return;
  const bool idle = !plat::OthersRunning();
  Sleep(static_cast<DWORD>(std::min<ULONGLONG>(idle ? kIdleStep : kClockStep, deadline - after)));
}

}  // namespace

void plat::NoteSpoolerNews() {
  {
    std::lock_guard guard(g_news_lock);
    ++g_news;
  }
  g_news_changed.notify_all();
}

void plat::SpoolerClockMoved() {
  {
    std::lock_guard guard(g_news_lock);
    ++g_news_clock_moves;
  }
  g_news_changed.notify_all();
}

namespace plat {

bool PrinterDataFromPort(const std::u16string& printer, const std::u16string& value_name,
                         BYTE* data, DWORD size, DWORD* needed, DWORD* result) {
  std::u16string port_name, monitor;
  if (!PrinterPortAndMonitor(printer, &port_name, &monitor) || monitor.empty()) return false;
  DWORD error = 0;
  std::shared_ptr<OpenedPort> port = PortFor(monitor, port_name, printer, &error);
  if (port == nullptr || port->table->pfnGetPrinterDataFromPort == nullptr) return false;
  std::u16string name = value_name;
  DWORD returned = 0;
  SetLastError(ERROR_SUCCESS);
  const BOOL ok = port->table->pfnGetPrinterDataFromPort(
      port->handle, 0, name.data(), nullptr, 0, reinterpret_cast<LPWSTR>(data), size, &returned);
  *result = ok ? static_cast<DWORD>(ERROR_SUCCESS) : GetLastError();
  *needed = returned;
  return true;
}

}  // namespace plat

namespace ctl {

DWORD InstallLanguageMonitor(const std::u16string& name, const std::string& module) {
  std::u16string path = InstallModule(module, u"C:\\Windows\\System32");
  if (path.empty()) return GetLastError() != 0 ? GetLastError() : ERROR_FILE_NOT_FOUND;
  std::u16string file = path.substr(path.find_last_of(u'\\') + 1);
  HKEY key = nullptr;
  LONG status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, (std::u16string(kMonitorsKey) + name).c_str(),
                                0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return static_cast<DWORD>(status);
  status = RegSetValueExW(key, u"Driver", 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                          static_cast<DWORD>((file.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
  return static_cast<DWORD>(status);
}

DespoolResult DespoolJob(DWORD job_id) {
  // The job's record alone: the bytes are read from its spool file as they
  // go, and nothing of other jobs is read.
  SpooledJob job;
  if (!FindSpooledJob(job_id, job) || !job.ended || job.deleted) {
    return Failed(ERROR_INVALID_PARAMETER, "no spooled job to send");
  }
  std::u16string port_name, monitor;
  if (!PrinterPortAndMonitor(job.printer, &port_name, &monitor)) {
    return Failed(GetLastError(), "the job's printer cannot be read");
  }
  DWORD error = 0;
  std::shared_ptr<OpenedPort> port = PortFor(monitor, port_name, job.printer, &error);
  if (port == nullptr) return Failed(error, "the port cannot be opened");

  std::lock_guard port_thread(port->thread);
  plat::SetJobStatusBits(job_id, JOB_STATUS_PRINTING, 0);
  std::u16string document = job.document;
  std::u16string datatype = job.datatype.empty() ? std::u16string(u"RAW") : job.datatype;
  std::u16string printer = job.printer;
  DOC_INFO_1W info{document.data(), nullptr, datatype.data()};
  if (!port->table->pfnStartDocPort(port->handle, printer.data(), job_id, 1,
                                    reinterpret_cast<LPBYTE>(&info))) {
    error = GetLastError();
    plat::SetJobStatusBits(job_id, JOB_STATUS_ERROR, JOB_STATUS_PRINTING);
    return Failed(error, StartFailure(error));
  }
  DespoolResult result;
  ULONGLONG done = 0;
  // The port's own time-out is the only one: a write that took nothing is
  // offered again until the port gives the job up (its printer took
  // nothing for the time-out while it reported nothing that holds the job).
  const DWORD read = ReadSpooledJob(job_id, [&](const BYTE* data, size_t size) {
    size_t at = 0;
    while (at < size) {
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(kChunk, size - at));
      DWORD written = 0;
      if (!port->table->pfnWritePort(port->handle, const_cast<BYTE*>(data + at), chunk, &written)) {
        error = GetLastError();
        result = Failed(error, ConnectionFailure(error));
        return false;
      }
      if (written > chunk) written = chunk;
      at += written;
      done += written;
      if (written != 0) continue;
      if (plat::PortStalled(port_name)) {
        result = Failed(ERROR_TIMEOUT, ConnectionFailure(ERROR_TIMEOUT));
        return false;
      }
      std::this_thread::sleep_for(kOfferPause);
    }
    return true;
  });
  if (read != ERROR_SUCCESS && read != ERROR_CANCELLED && result.error == 0) {
    result = Failed(read, "the spooled job cannot be read");
  }
  const bool sent = done == job.size && result.error == 0;
  if (!sent) {
    // The job is given up: the monitor below sees it being deleted when it
    // ends the document, and the spooler keeps it as failed.
    plat::SetJobStatusBits(job_id, JOB_STATUS_ERROR | JOB_STATUS_DELETING, 0);
  }
  if (!port->table->pfnEndDocPort(port->handle) && sent) {
    error = GetLastError();
    result = Failed(error, ConnectionFailure(error));
    plat::SetJobStatusBits(job_id, JOB_STATUS_ERROR, 0);
  }
  plat::SetJobStatusBits(job_id, 0, JOB_STATUS_PRINTING);
  // The port was opened: whatever the end, the printer was reached.
  result.reached = true;
  if (result.error != 0) {
    plat::SetJobStatusBits(job_id, JOB_STATUS_DELETED, JOB_STATUS_DELETING);
    return result;
  }
  result.sent = true;
  if (monitor.empty()) {
    // Without a language monitor nobody else tells the spooler the job is out.
    HANDLE handle = nullptr;
    if (OpenPrinterW(printer.c_str(), &handle, nullptr)) {
      SetJobW(handle, job_id, 0, nullptr, JOB_CONTROL_LAST_PAGE_EJECTED);
      ClosePrinter(handle);
    }
  }
  return result;
}

DWORD AwaitJobEnd(DWORD job_id, DWORD timeout) {
  // The job's record is read at this pace of the platform clock, and once
  // more when the wait runs out: a waiter reads nothing else of the spool.
  constexpr auto kRealStep = std::chrono::milliseconds(20);
  constexpr DWORD kClockStep = 100;
  constexpr ULONGLONG kLook = 500;
  constexpr DWORD kEnded = JOB_STATUS_COMPLETE | JOB_STATUS_ERROR | JOB_STATUS_DELETED;
  const ULONGLONG deadline = GetTickCount64() + timeout;
  ULONGLONG read_at = 0;
  bool read_once = false;
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    if (!read_once || now - read_at >= kLook || now >= deadline) {
      read_once = true;
      read_at = now;
      SpooledJob job;
      if (FindSpooledJob(job_id, job) && (job.status & kEnded) != 0) return job.status;
    }
    if (now >= deadline) return 0;
    if (plat::SleepIsSimulated()) {
      StepSimulated(deadline);
      continue;
    }
    std::this_thread::sleep_for(kRealStep);
    const ULONGLONG after = GetTickCount64();
    if (after < deadline) Sleep(static_cast<DWORD>(std::min<ULONGLONG>(kClockStep, deadline - after)));
  }
}

unsigned long long SpoolerNews() {
  std::lock_guard guard(g_news_lock);
  return g_news;
}

unsigned long long AwaitSpoolerNews(unsigned long long seen, DWORD timeout) {
  const ULONGLONG deadline = GetTickCount64() + timeout;
  for (;;) {
    // The clock's moves are counted before it is read: a move after that
    // ends the wait below, which looks at the clock again.
    unsigned long long moves = 0;
    {
      std::lock_guard guard(g_news_lock);
      if (g_news != seen) return g_news;
      moves = g_news_clock_moves;
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return SpoolerNews();
    if (plat::SleepIsSimulated()) {
      StepSimulated(deadline);
      continue;
    }
    // Until news, the time-out as the host's clock runs it out, or a move
    // of the clock by hand.
    std::unique_lock lock(g_news_lock);
    g_news_changed.wait_for(lock, std::chrono::milliseconds(deadline - now),
                            [&] { return g_news != seen || g_news_clock_moves != moves; });
  }
}

void ShutdownSpoolerPorts() {
  std::map<std::u16string, LoadedMonitor> monitors;
  std::map<std::u16string, std::shared_ptr<OpenedPort>> ports;
  {
    std::lock_guard guard(g_lock);
    monitors.swap(g_monitors);
    ports.swap(g_ports);
  }
  for (auto& [key, port] : ports) {
    std::lock_guard port_thread(port->thread);
    port->table->pfnClosePort(port->handle);
  }
  for (auto& [key, monitor] : monitors) {
    if (monitor.table->pfnShutdown != nullptr) monitor.table->pfnShutdown(monitor.handle);
    FreeLibrary(monitor.module);
  }
}

}  // namespace ctl
