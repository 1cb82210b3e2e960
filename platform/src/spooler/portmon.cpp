// The platform's port monitor: file ports and TCP ports on the loopback
// address, with scripted answers for tests and a record of every call.
// WritePort hands the port a copy of the caller's bytes, so a monitor above
// never finds its buffer written into.
#include <platform/control.h>
#include <platform/control/portmon.h>
#include <platform/win/winsock.h>

#include "spooler/portmon_spooler.h"
#include "system/state.h"
#include "system/text_case.h"
#include "platform_shared/utf.h"

#include <cerrno>
#include <atomic>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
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
  // The open document's printer took nothing for the write time-out.
  bool stalled = false;
};

// An open port: the handle the port monitor gives out.
struct OpenedPort {
  std::u16string key;
  int fd = -1;  // the document's file or socket
  bool tcp = false;
  // The peer reset the connection: whatever it had not read is lost. The
  // monitor's reading thread may be the one that sees it.
  std::atomic<bool> dropped{false};
  // The printer took nothing for the write time-out: it has stopped
  // reading, and the document's end does not wait for it again.
  std::atomic<bool> stalled{false};
  ctl::PortSetup setup;  // as it was when the document opened
  // Whether the printer is still taking the job: the bytes handed to the
  // connection, those its side acknowledged, those still waiting on this
  // side to go out (its window shut), and when it last took some (more
  // acknowledged, fewer waiting, or room for more), on the platform's tick
  // count. Used by the port thread only.
  size_t handed = 0;
  size_t acknowledged = 0;
  size_t unsent = 0;
  ULONGLONG taking_at = 0;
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
  *handle = new OpenedPort{key, -1, false, false, false, {}, 0, 0, 0, 0};
  return TRUE;
}

std::atomic<int> g_open_documents{0};

// Waits until the socket is ready for `events` or the platform's tick count
// reaches `deadline` (WSAWaitSocketUntil counts on the platform's clock).
bool WaitReady(int fd, short events, ULONGLONG deadline) {
  return WSAWaitSocketUntil(fd, events == POLLOUT ? TRUE : FALSE, deadline) == 1;
}

// How often a wait for the printer looks at what it has acknowledged.
constexpr ULONGLONG kTakingLook = 500;

// Bytes of the connection the peer has not acknowledged yet (the end of
// the data too, once it is sent); -1 when the socket cannot say. The count
// outlives a reset: it tells what the printer had when it reset.
int Unacknowledged(int fd) {
  int count = 0;
  return ::ioctl(fd, SIOCOUTQ, &count) == 0 ? count : -1;
}

// Bytes of the connection (the job's end too, once asked for) that have
// not gone out yet; -1 when the socket cannot say. Kept after a reset.
int Unsent(int fd) {
  int count = 0;
  return ::ioctl(fd, SIOCOUTQNSD, &count) == 0 ? count : -1;
}

// Notes whether the printer has taken more of the job since the last look:
// its side acknowledged more bytes, or everything handed to it, or fewer
// bytes wait on this side to go out (its window opened: a printer reading
// from a deep buffer acknowledges nothing new until it has room again).
// A printer that reports a state that holds the job (busy with another
// job, out of paper) is not taking nothing: it is waited for.
void NoteTaking(OpenedPort* port) {
  const int left = Unacknowledged(port->fd);
  const bool holds = port->setup.holds_job && port->setup.holds_job();
  if (left < 0) {
    if (holds) port->taking_at = GetTickCount64();
    return;
  }
  const size_t unacknowledged = std::min<size_t>(static_cast<size_t>(left), port->handed);
  const size_t acknowledged = port->handed - unacknowledged;
  const int waiting = Unsent(port->fd);
  const size_t unsent = waiting < 0 ? port->unsent : static_cast<size_t>(waiting);
  if (holds || unacknowledged == 0 || acknowledged > port->acknowledged || unsent < port->unsent) {
    port->taking_at = GetTickCount64();
  }
  port->acknowledged = std::max(port->acknowledged, acknowledged);
  port->unsent = unsent;
}

// Whether the printer has closed its side of the connection (its end came
// in order, or a reset).
bool PeerClosed(int fd) {
  pollfd poll_fd{fd, POLLRDHUP, 0};
  return ::poll(&poll_fd, 1, 0) == 1 && (poll_fd.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// Every open TCP connection of a document, for an interrupted process to
// abort (AbortPortConnections): a slot each, -1 when free, else twice the
// socket, plus one once the document's end has gone out on it.
constexpr int kConnectionSlots = 64;
std::atomic<int> g_connections[kConnectionSlots] = {};
const bool g_connections_free = [] {
  for (auto& slot : g_connections) slot = -1;
  return true;
}();

void KeepConnection(int fd) {
  for (auto& slot : g_connections) {
    int expected = -1;
    if (slot.compare_exchange_strong(expected, fd * 2)) return;
  }
}

// Notes that the document's end goes out on the connection, or, when it
// could not be sent, that it did not.
void NoteEndSent(int fd, bool sent = true) {
  for (auto& slot : g_connections) {
    int expected = sent ? fd * 2 : fd * 2 + 1;
    if (slot.compare_exchange_strong(expected, sent ? fd * 2 + 1 : fd * 2)) return;
  }
}

void ForgetConnection(int fd) {
  for (auto& slot : g_connections) {
    for (const int kept : {fd * 2, fd * 2 + 1}) {
      int expected = kept;
      if (slot.compare_exchange_strong(expected, -1)) return;
    }
  }
}

// Ends a connection at once with a reset: the printer learns that what it
// has is no whole job, rather than print a job the sender calls failed.
void Abort(int fd) {
  linger abort{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

// The Winsock error of a failed connect: refused (nobody listens on the
// port), or no way to the host at all.
DWORD ConnectError(int code) {
  switch (code) {
    case ENETUNREACH:
      return WSAENETUNREACH;
    case EHOSTUNREACH:
    case EHOSTDOWN:
      return WSAEHOSTUNREACH;
    case ETIMEDOUT:
      return ERROR_TIMEOUT;
    default:
      return WSAECONNREFUSED;
  }
}

// Connects to the port's host within the write time-out; the socket stays
// non-blocking. -1 with the Winsock error in *error (ERROR_TIMEOUT when
// the host never answered).
int ConnectTo(const ctl::PortSetup& setup, DWORD* error) {
  *error = WSAECONNREFUSED;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(setup.tcp_port);
  const std::string host = setup.host.empty() ? std::string("127.0.0.1") : setup.host;
  if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
      *error = 11001;  // WSAHOST_NOT_FOUND
      return -1;
    }
    address.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
  }
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    return -1;
  }
  // A send buffer of a printer port's size: a printer that stops reading
  // stalls the writer soon, as it would on the wire.
  int send_buffer = 65536;
  ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &send_buffer, sizeof send_buffer);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const int code = errno;
    if (code != EINPROGRESS) {
      *error = ConnectError(code);
      ::close(fd);
      return -1;
    }
    if (!WaitReady(fd, POLLOUT, GetTickCount64() + setup.write_timeout)) {
      *error = ERROR_TIMEOUT;
      ::close(fd);
      return -1;
    }
    int result = 0;
    socklen_t length = sizeof result;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &length) != 0 || result != 0) {
      *error = ConnectError(result);
      ::close(fd);
      return -1;
    }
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
  port->setup = setup;
  if (setup.tcp_port != 0) {
    port->tcp = true;
    port->dropped = false;
    port->stalled = false;
    {
      std::lock_guard guard(g_lock);
      Find(port->key)->stalled = false;
    }
    DWORD error = 0;
    port->fd = ConnectTo(setup, &error);
    if (port->fd < 0) {
      return Fail(error);
    }
    KeepConnection(port->fd);
    port->handed = 0;
    port->acknowledged = 0;
    port->unsent = 0;
    port->taking_at = GetTickCount64();
  } else if (!setup.file.empty()) {
    port->fd = ::open(setup.file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (port->fd < 0) {
      return Fail(ERROR_ACCESS_DENIED);
    }
  } else {
    port->fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  }
  ++g_open_documents;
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

// Hands the bytes to the connection while the printer takes the job, for
// at most a look: answers how many went (0 too, when the printer took
// nothing meanwhile; the caller offers them again). *error: 0, or
// ERROR_TIMEOUT once the printer has taken nothing for the time-out (bytes
// that only filled this side's buffers, or trickled in at the end of a
// wait, are no sign of it taking the job), WSAECONNRESET when the
// connection broke.
size_t SendWithin(OpenedPort* port, const BYTE* data, size_t size, DWORD timeout, DWORD* error) {
  size_t done = 0;
  *error = 0;
  NoteTaking(port);
  if (GetTickCount64() >= port->taking_at + timeout) {
    *error = ERROR_TIMEOUT;  // given up already: nothing more goes
    return 0;
  }
  const ULONGLONG look_end = GetTickCount64() + kTakingLook;
  while (done < size) {
    ssize_t sent = ::send(port->fd, data + done, size - done, MSG_NOSIGNAL);
    if (sent > 0) {
      done += static_cast<size_t>(sent);
      port->handed += static_cast<size_t>(sent);
      NoteTaking(port);
      continue;
    }
    if (sent < 0 && errno == EINTR) {
      continue;
    }
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (PeerClosed(port->fd)) {
        *error = WSAECONNRESET;  // it closed its side with the job unread
        return done;
      }
      NoteTaking(port);
      const ULONGLONG deadline = port->taking_at + timeout;
      const ULONGLONG now = GetTickCount64();
      if (now >= deadline) {
        *error = ERROR_TIMEOUT;
        return done;
      }
      // What went is answered; a write that moved nothing waits a look at
      // most, so that whoever holds the port above lets it go meanwhile.
      if (done != 0 || now >= look_end) return done;
      WaitReady(port->fd, POLLOUT, std::min(deadline, look_end));
      continue;
    }
    *error = WSAECONNRESET;
    return done;
  }
  return done;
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
  DWORD error = 0;
  size_t moved = 0;
  if (port->tcp) {
    moved = SendWithin(port, reinterpret_cast<const BYTE*>(copy.data()), copy.size(),
                       port->setup.write_timeout, &error);
    if (error == WSAECONNRESET) port->dropped = true;
    port->stalled = error == ERROR_TIMEOUT;
  } else if (::write(port->fd, copy.data(), copy.size()) == static_cast<ssize_t>(copy.size())) {
    moved = copy.size();
  } else {
    error = ERROR_WRITE_FAULT;
  }
  {
    std::lock_guard guard(g_lock);
    Port* p = Find(port->key);
    p->bytes.append(copy, 0, moved);
    p->calls.push_back("WritePort " + std::to_string(size) + " " + std::to_string(moved));
    p->stalled = port->stalled;
  }
  *written = static_cast<DWORD>(moved);
  // A write that moved some bytes succeeds short; the caller offers the rest
  // again and learns of the trouble then.
  if (moved == 0 && error != 0) {
    return Fail(error);
  }
  return TRUE;
}

// Reads what the peer sent within the port's read time-out, counted on the
// platform tick count.
// A reset seen here is kept in *dropped: the read takes the socket's error,
// and the end of the document must still know of it.
DWORD ReadSocket(int fd, LPBYTE buffer, DWORD size, const COMMTIMEOUTS& timeouts,
                 std::atomic<bool>* dropped) {
  // All-ones interval and multiplier with a constant below that: what
  // has come is answered at once, else the first bytes within the
  // constant. Otherwise the total time-out is constant + multiplier x size.
  ULONGLONG total = timeouts.ReadTotalTimeoutConstant +
                    static_cast<ULONGLONG>(timeouts.ReadTotalTimeoutMultiplier) * size;
  if (timeouts.ReadIntervalTimeout == 0xFFFFFFFF &&
      timeouts.ReadTotalTimeoutMultiplier == 0xFFFFFFFF &&
      timeouts.ReadTotalTimeoutConstant != 0xFFFFFFFF) {
    total = timeouts.ReadTotalTimeoutConstant;
  }
  const ULONGLONG end = GetTickCount64() + total;
  if (!WaitReady(fd, POLLIN, end)) {
    return 0;
  }
  ssize_t got = ::recv(fd, buffer, size, 0);
  if (got < 0 && errno != EINTR && errno != EAGAIN) *dropped = true;
  return got > 0 ? static_cast<DWORD>(got) : 0;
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
    *read = ReadSocket(port->fd, buffer, size, timeouts, &port->dropped);
  }
  Record(port, "ReadPort " + std::to_string(size) + " " + std::to_string(*read));
  return TRUE;
}

// Ends the open document. On a TCP port the job's end follows its last
// byte, and the job is delivered once the printer's side has acknowledged
// every byte and the end (nothing left in the connection's send queue),
// whatever it then does with the connection. Before that:
//  - the printer closes its side in order: it stopped reading, and what it
//    had not acknowledged is dropped;
//  - it resets the connection: dropped while bytes of the job still
//    waited on this side to go out to it (a printer that ends every job
//    with a reset once it read the end resets before its last
//    acknowledgement leaves: everything had gone out to it);
//  - it takes nothing for the end time-out (no byte acknowledged, none
//    leaving this side): stalled.
// A stalled or dropped document is aborted with a reset, so that the
// printer does not print what the sender calls failed. FALSE with
// WSAECONNRESET when the job was dropped, ERROR_TIMEOUT when it stalled.
BOOL CloseDocument(OpenedPort* port) {
  if (port->fd < 0) {
    return TRUE;
  }
  bool whole = !port->dropped && !port->stalled;
  if (port->tcp && whole) {
    // Noted before it goes: an interruption from the moment the printer
    // may have the end finds the document delivered once every byte is
    // acknowledged (it sends the end itself, should this thread not have).
    NoteEndSent(port->fd);
    const bool end_sent = ::shutdown(port->fd, SHUT_WR) == 0;
    if (!end_sent) NoteEndSent(port->fd, false);
    NoteTaking(port);
    char sink[512];
    // Bytes of the job its side has not acknowledged (the job's end, once
    // sent, counts one more in the connection's queue until it is).
    auto unacknowledged = [&] {
      const int left = Unacknowledged(port->fd);
      return left < 0 ? left : std::max(0, left - (end_sent ? 1 : 0));
    };
    for (;;) {
      if (Unacknowledged(port->fd) == 0 && end_sent) {
        break;  // delivered
      }
      if (port->dropped) {
        // Reset: what it had acknowledged by then is what it took; or the
        // job whole, when every byte and the end had gone out to it within
        // the room it gave: a printer that ends each job with a reset as
        // soon as it reads the end sends it before its acknowledgement of
        // the last bytes, which the reset then cancels.
        whole = unacknowledged() == 0 || (end_sent && Unsent(port->fd) == 0);
        break;
      }
      NoteTaking(port);
      const ULONGLONG deadline = port->taking_at + port->setup.end_timeout;
      const ULONGLONG now = GetTickCount64();
      if (now >= deadline) {
        port->stalled = true;
        whole = false;
        break;
      }
      if (!WaitReady(port->fd, POLLIN, std::min(deadline, now + kTakingLook))) {
        continue;
      }
      ssize_t got = ::recv(port->fd, sink, sizeof sink, 0);
      if (got == 0) {
        // Its side closed: its close acknowledges all it read, so what is
        // still unacknowledged now it never took.
        if (unacknowledged() != 0) {
          port->dropped = true;
          whole = false;
          break;
        }
        break;  // delivered: every byte, its end's acknowledgement aside
      }
      if (got < 0 && errno != EINTR && errno != EAGAIN) {
        port->dropped = true;  // decided above, by what had gone out to it
      }
    }
  }
  if (port->tcp && !whole) {
    Abort(port->fd);
  }
  // Delivered: said before the connection is forgotten, so that an
  // interruption from now on finds the job either here or there.
  if (port->tcp && whole && port->setup.delivered) {
    port->setup.delivered();
  }
  const bool dropped = port->dropped;
  if (port->tcp) {
    ForgetConnection(port->fd);
  }
  ::close(port->fd);
  port->fd = -1;
  --g_open_documents;
  return whole ? TRUE : Fail(dropped ? WSAECONNRESET : ERROR_TIMEOUT);
}

BOOL WINAPI PmEndDocPort(HANDLE handle) {
  OpenedPort* port = Opened(handle);
  if (port == nullptr) {
    return Fail(ERROR_INVALID_HANDLE);
  }
  Record(port, "EndDocPort");
  return CloseDocument(port);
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
  std::function<std::string()> source;
  {
    std::lock_guard guard(g_lock);
    id = Find(port->key)->setup.device_id;
    source = Find(port->key)->setup.device_id_source;
  }
  if (source) {
    id = source();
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

// An Xcv handle of a port: its name key.
struct XcvPort {
  std::u16string key;
};

BOOL WINAPI PmXcvOpenPort(HANDLE, LPCWSTR object, ACCESS_MASK, PHANDLE xcv) {
  if (object == nullptr || xcv == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  std::u16string key = Key(object);
  {
    std::lock_guard guard(g_lock);
    if (Find(key) == nullptr) {
      return Fail(ERROR_UNKNOWN_PORT);
    }
  }
  *xcv = new XcvPort{key};
  return TRUE;
}

// "IPAddress": the host of a TCP port as wide text with its terminator (a
// file port has none: ERROR_INVALID_PARAMETER).
DWORD WINAPI PmXcvDataPort(HANDLE xcv, LPCWSTR data_name, PBYTE, DWORD, PBYTE out, DWORD out_size,
                           PDWORD needed) {
  auto* port = static_cast<XcvPort*>(xcv);
  if (port == nullptr || data_name == nullptr || needed == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  *needed = 0;
  if (std::u16string_view(data_name) != u"IPAddress") {
    return ERROR_INVALID_PARAMETER;
  }
  ctl::PortSetup setup;
  {
    std::lock_guard guard(g_lock);
    Port* p = Find(port->key);
    if (p == nullptr) {
      return ERROR_UNKNOWN_PORT;
    }
    setup = p->setup;
  }
  if (setup.tcp_port == 0) {
    return ERROR_INVALID_PARAMETER;
  }
  std::u16string host;
  for (char c : setup.host.empty() ? std::string("127.0.0.1") : setup.host) {
    host.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  }
  const DWORD bytes = static_cast<DWORD>((host.size() + 1) * sizeof(char16_t));
  *needed = bytes;
  if (out == nullptr || out_size < bytes) {
    return ERROR_INSUFFICIENT_BUFFER;
  }
  std::memcpy(out, host.c_str(), bytes);
  return ERROR_SUCCESS;
}

BOOL WINAPI PmXcvClosePort(HANDLE xcv) {
  delete static_cast<XcvPort*>(xcv);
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
  table.pfnXcvOpenPort = PmXcvOpenPort;
  table.pfnXcvDataPort = PmXcvDataPort;
  table.pfnXcvClosePort = PmXcvClosePort;
  return table;
}();

int g_monitor_cell = 0;  // its address is the port monitor's handle

}  // namespace

namespace plat {

bool PortStalled(const std::u16string& port) {
  std::lock_guard guard(g_lock);
  Port* p = Find(Key(port));
  return p != nullptr && p->stalled;
}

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

int OpenPortDocuments() { return g_open_documents.load(); }

bool AbortPortConnections() {
  bool delivered = false;
  for (auto& slot : g_connections) {
    const int kept = slot.load();
    if (kept < 0) continue;
    const int fd = kept / 2;
    // Every byte and the end acknowledged: the printer has the document,
    // and a reset would only take from it what it has not read yet. The
    // end goes out, should the port's thread not have sent it yet.
    if (kept % 2 == 1 && Unacknowledged(fd) == 0) {
      ::shutdown(fd, SHUT_WR);
      delivered = true;
    } else {
      Abort(fd);
    }
  }
  return delivered;
}

std::string PortBytes(const std::u16string& port, size_t count) {
  std::lock_guard guard(g_lock);
  Port* p = Find(Key(port));
  return p == nullptr ? std::string{} : p->bytes.substr(0, count);
}

MONITOR2* PortMonitorTable(HANDLE* monitor) {
  if (monitor != nullptr) {
    *monitor = &g_monitor_cell;
  }
  return &g_table;
}

}  // namespace ctl
