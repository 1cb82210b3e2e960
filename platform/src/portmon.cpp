// The platform's port monitor: file ports and TCP ports on the loopback
// address, with scripted answers for tests and a record of every call.
// WritePort hands the port a copy of the caller's bytes, so a monitor above
// never finds its buffer written into.
#include <platform/control.h>
#include <platform/control/portmon.h>

#include "portmon_spooler.h"
#include "state.h"
#include "text_case.h"
#include "platform_shared/utf.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::u16string Key(std::u16string_view name) {
  std::u16string key;
  for (WCHAR c : name) {
    key.push_back(plat::UpperChar(c));
  }
  return key;
}

struct Port {
  ctl::PortSetup setup;
  std::deque<ctl::PortStep> writes;
  std::deque<ctl::PortStep> reads;
  std::vector<std::string> calls;
  std::string bytes;
  COMMTIMEOUTS timeouts{};
};

// An open port: the handle the port monitor gives out.
struct OpenedPort {
  std::u16string key;
  int fd = -1;  // the document's file or socket
  bool tcp = false;
};

std::mutex g_lock;
std::map<std::u16string, Port>& Ports() {
  static std::map<std::u16string, Port> ports;
  return ports;
}

const plat::ResetHook g_reset([] {
  std::lock_guard guard(g_lock);
  Ports().clear();
});

Port* Find(const std::u16string& key) {
  auto it = Ports().find(key);
  return it == Ports().end() ? nullptr : &it->second;
}

void Record(OpenedPort* port, const std::string& line) {
  std::lock_guard guard(g_lock);
  if (Port* p = Find(port->key)) {
    p->calls.push_back(line);
  }
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

OpenedPort* Opened(HANDLE handle) { return static_cast<OpenedPort*>(handle); }

BOOL WINAPI PmOpenPort(HANDLE, LPWSTR name, PHANDLE handle) {
  if (name == nullptr || handle == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  std::u16string key = Key(name);
  {
    std::lock_guard guard(g_lock);
    Port* port = Find(key);
    if (port == nullptr) {
      return Fail(ERROR_UNKNOWN_PORT);
    }
    port->calls.push_back("OpenPort");
  }
  *handle = new OpenedPort{key};
  return TRUE;
}

int ConnectLoopback(std::uint16_t tcp_port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return -1;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(tcp_port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never any other address
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

BOOL WINAPI PmStartDocPort(HANDLE handle, LPWSTR, DWORD job_id, DWORD, LPBYTE) {
  OpenedPort* port = Opened(handle);
  if (port == nullptr) {
    return Fail(ERROR_INVALID_HANDLE);
  }
  Record(port, "StartDocPort " + std::to_string(job_id));
  if (port->fd >= 0) {
    return TRUE;  // a document is open already
  }
  ctl::PortSetup setup;
  {
    std::lock_guard guard(g_lock);
    setup = Find(port->key)->setup;
  }
  if (setup.tcp_port != 0) {
    port->tcp = true;
    port->fd = ConnectLoopback(setup.tcp_port);
    return port->fd >= 0 ? TRUE : Fail(WSAECONNREFUSED);
  }
  if (!setup.file.empty()) {
    port->fd = ::open(setup.file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    return port->fd >= 0 ? TRUE : Fail(ERROR_ACCESS_DENIED);
  }
  port->fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  return TRUE;
}

// Next scripted step of a port, if any.
bool NextStep(const std::u16string& key, bool write, ctl::PortStep* step) {
  std::lock_guard guard(g_lock);
  Port* port = Find(key);
  auto& queue = write ? port->writes : port->reads;
  if (queue.empty()) {
    return false;
  }
  *step = queue.front();
  queue.pop_front();
  return true;
}

bool SendAll(int fd, const BYTE* data, size_t size) {
  while (size > 0) {
    ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) {
      continue;
    }
    if (sent <= 0) {
      return false;
    }
    data += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

BOOL WINAPI PmWritePort(HANDLE handle, LPBYTE buffer, DWORD size, LPDWORD written) {
  OpenedPort* port = Opened(handle);
  if (port == nullptr || written == nullptr || (buffer == nullptr && size != 0)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  *written = 0;
  ctl::PortStep step;
  DWORD take = size;
  if (NextStep(port->key, true, &step)) {
    if (step.error != 0) {
      Record(port, "WritePort " + std::to_string(size) + " 0");
      return Fail(step.error);
    }
    take = std::min(take, step.bytes);
  }
  if (port->fd < 0) {
    Record(port, "WritePort " + std::to_string(size) + " 0");
    return Fail(ERROR_INVALID_HANDLE);
  }
  std::string copy(reinterpret_cast<const char*>(buffer),
                   take);  // the caller's buffer stays untouched
  bool ok = port->tcp
                ? SendAll(port->fd, reinterpret_cast<const BYTE*>(copy.data()), copy.size())
                : ::write(port->fd, copy.data(), copy.size()) == static_cast<ssize_t>(copy.size());
  if (!ok) {
    Record(port, "WritePort " + std::to_string(size) + " 0");
    return Fail(port->tcp ? WSAECONNRESET : ERROR_WRITE_FAULT);
  }
  {
    std::lock_guard guard(g_lock);
    Port* p = Find(port->key);
    p->bytes += copy;
    p->calls.push_back("WritePort " + std::to_string(size) + " " + std::to_string(take));
  }
  *written = take;
  return TRUE;
}

// Reads what the peer sent within the port's read time-out, counted on the
// platform tick count.
DWORD ReadSocket(int fd, LPBYTE buffer, DWORD size, const COMMTIMEOUTS& timeouts) {
  const ULONGLONG end = GetTickCount64() + timeouts.ReadTotalTimeoutConstant +
                        static_cast<ULONGLONG>(timeouts.ReadTotalTimeoutMultiplier) * size;
  for (;;) {
    pollfd poll_fd{fd, POLLIN, 0};
    if (::poll(&poll_fd, 1, 0) > 0) {
      ssize_t got = ::recv(fd, buffer, size, 0);
      return got > 0 ? static_cast<DWORD>(got) : 0;
    }
    if (GetTickCount64() >= end) {
      return 0;
    }
    Sleep(1);
  }
}

BOOL WINAPI PmReadPort(HANDLE handle, LPBYTE buffer, DWORD size, LPDWORD read) {
  OpenedPort* port = Opened(handle);
  if (port == nullptr || read == nullptr || (buffer == nullptr && size != 0)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  *read = 0;
  ctl::PortStep step;
  if (NextStep(port->key, false, &step)) {
    if (step.error != 0) {
      Record(port, "ReadPort " + std::to_string(size) + " 0");
      return Fail(step.error);
    }
    DWORD count = static_cast<DWORD>(std::min<size_t>(size, step.data.size()));
    std::memcpy(buffer, step.data.data(), count);
    *read = count;
  } else if (port->tcp && port->fd >= 0) {
    COMMTIMEOUTS timeouts;
    {
      std::lock_guard guard(g_lock);
      timeouts = Find(port->key)->timeouts;
    }
    *read = ReadSocket(port->fd, buffer, size, timeouts);
  }
  Record(port, "ReadPort " + std::to_string(size) + " " + std::to_string(*read));
  return TRUE;
}

void CloseDocument(OpenedPort* port) {
  if (port->fd < 0) {
    return;
  }
  if (port->tcp) {
    // Tell the peer the document is complete and wait until it has closed
    // its side: only then has it taken every byte.
    ::shutdown(port->fd, SHUT_WR);
    char sink[512];
    while (::recv(port->fd, sink, sizeof sink, 0) > 0) {}
  }
  ::close(port->fd);
  port->fd = -1;
}

BOOL WINAPI PmEndDocPort(HANDLE handle) {
  OpenedPort* port = Opened(handle);
  if (port == nullptr) {
    return Fail(ERROR_INVALID_HANDLE);
  }
  Record(port, "EndDocPort");
  CloseDocument(port);
  return TRUE;
}

BOOL WINAPI PmClosePort(HANDLE handle) {
  OpenedPort* port = Opened(handle);
  if (port == nullptr) {
    return Fail(ERROR_INVALID_HANDLE);
  }
  Record(port, "ClosePort");
  CloseDocument(port);
  delete port;
  return TRUE;
}

BOOL WINAPI PmGetPrinterDataFromPort(HANDLE handle, DWORD control_id, LPWSTR, LPWSTR, DWORD,
                                     LPWSTR out, DWORD out_size, LPDWORD returned) {
  OpenedPort* port = Opened(handle);
  if (port == nullptr || returned == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  Record(port, "GetPrinterDataFromPort " + std::to_string(control_id));
  std::string id;
  {
    std::lock_guard guard(g_lock);
    id = Find(port->key)->setup.device_id;
  }
  *returned = 0;
  if (control_id != IOCTL_PAR_QUERY_DEVICE_ID || id.empty()) {
    return Fail(ERROR_NOT_SUPPORTED);
  }
  // The device ID as the parallel class answers it: two length bytes
  // (big-endian, counting themselves) and the text.
  size_t total = id.size() + 2;
  if (total > 0xFFFF) {
    return Fail(ERROR_INVALID_DATA);
  }
  if (out == nullptr || out_size < total) {
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  auto* bytes = reinterpret_cast<BYTE*>(out);
  bytes[0] = static_cast<BYTE>(total >> 8);
  bytes[1] = static_cast<BYTE>(total & 0xFF);
  std::memcpy(bytes + 2, id.data(), id.size());
  *returned = static_cast<DWORD>(total);
  return TRUE;
}

BOOL WINAPI PmSetPortTimeOuts(HANDLE handle, LPCOMMTIMEOUTS timeouts, DWORD) {
  OpenedPort* port = Opened(handle);
  if (port == nullptr || timeouts == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  std::lock_guard guard(g_lock);
  Port* p = Find(port->key);
  p->timeouts = *timeouts;
  p->calls.push_back("SetPortTimeOuts " + std::to_string(timeouts->ReadIntervalTimeout) + " " +
                     std::to_string(timeouts->ReadTotalTimeoutMultiplier) + " " +
                     std::to_string(timeouts->ReadTotalTimeoutConstant) + " " +
                     std::to_string(timeouts->WriteTotalTimeoutMultiplier) + " " +
                     std::to_string(timeouts->WriteTotalTimeoutConstant));
  return TRUE;
}

MONITOR2 g_table = [] {
  MONITOR2 table{};
  table.cbSize = sizeof(MONITOR2);
  table.pfnOpenPort = PmOpenPort;
  table.pfnStartDocPort = PmStartDocPort;
  table.pfnWritePort = PmWritePort;
  table.pfnReadPort = PmReadPort;
  table.pfnEndDocPort = PmEndDocPort;
  table.pfnClosePort = PmClosePort;
  table.pfnGetPrinterDataFromPort = PmGetPrinterDataFromPort;
  table.pfnSetPortTimeOuts = PmSetPortTimeOuts;
  return table;
}();

int g_monitor_cell = 0;  // its address is the port monitor's handle

}  // namespace

namespace plat {

// The ports for EnumPortsW: name and monitor name.
std::vector<std::pair<std::u16string, std::u16string>> ListedPorts() {
  std::lock_guard guard(g_lock);
  std::vector<std::pair<std::u16string, std::u16string>> list;
  for (const auto& [key, port] : Ports()) {
    std::u16string monitor = port.setup.monitor_name;
    if (monitor.empty()) {
      monitor = port.setup.tcp_port != 0 ? u"TCPMON.DLL" : u"Local Port";
    }
    list.emplace_back(port.setup.name, monitor);
  }
  return list;
}

}  // namespace plat

namespace ctl {

void AddPort(const PortSetup& setup) {
  std::lock_guard guard(g_lock);
  Port port;
  port.setup = setup;
  Ports()[Key(setup.name)] = std::move(port);
}

void ScriptPortWrite(const std::u16string& port, const PortStep& step) {
  std::lock_guard guard(g_lock);
  if (Port* p = Find(Key(port))) {
    p->writes.push_back(step);
  }
}

void ScriptPortRead(const std::u16string& port, const PortStep& step) {
  std::lock_guard guard(g_lock);
  if (Port* p = Find(Key(port))) {
    p->reads.push_back(step);
  }
}

std::vector<std::string> PortCalls(const std::u16string& port) {
  std::lock_guard guard(g_lock);
  Port* p = Find(Key(port));
  return p == nullptr ? std::vector<std::string>{} : p->calls;
}

std::string PortBytes(const std::u16string& port) {
  std::lock_guard guard(g_lock);
  Port* p = Find(Key(port));
  return p == nullptr ? std::string{} : p->bytes;
}

MONITOR2* PortMonitorTable(HANDLE* monitor) {
  if (monitor != nullptr) {
    *monitor = &g_monitor_cell;
  }
  return &g_table;
}

}  // namespace ctl
