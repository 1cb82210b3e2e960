// Winsock over BSD sockets: the Windows-only calls and the error codes.
#include <platform/control/portmon.h>
#include <platform/control/sysinfo.h>
#include <platform/win/winsock.h>

#include "spooler/portmon_spooler.h"

#include <netdb.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A code set by WSASetLastError; it holds while errno stays 0, that is
// until the next failing C library call sets errno (-1: none set).
thread_local int t_set_code = -1;

int FromErrno(int e) {
  switch (e) {
    case 0:
      return 0;
    case EINTR:
      return WSAEINTR;
    case EBADF:
      return WSAEBADF;
    case EACCES:
      return WSAEACCES;
    case EFAULT:
      return WSAEFAULT;
    case EINVAL:
      return WSAEINVAL;
    case EMFILE:
      return WSAEMFILE;
    case EAGAIN:
      return WSAEWOULDBLOCK;
    case EMSGSIZE:
      return WSAEMSGSIZE;
    case EPROTONOSUPPORT:
      return WSAEPROTONOSUPPORT;
    case EAFNOSUPPORT:
      return WSAEAFNOSUPPORT;
    case ENETUNREACH:
      return WSAENETUNREACH;
    case ECONNREFUSED:
    case ECONNRESET:
      return WSAECONNRESET;
    case ENOBUFS:
      return WSAENOBUFS;
    case EHOSTUNREACH:
      return WSAEHOSTUNREACH;
    default:
      return 10000 + e;
  }
}

}  // namespace

int WINAPI WSAGetLastError() {
  if (t_set_code >= 0 && errno == 0) return t_set_code;
  return FromErrno(errno);
}

void WINAPI WSASetLastError(int code) {
  t_set_code = code;
  errno = 0;
}

int WINAPI WSAErrorFromResolver(int eai_code) {
  switch (eai_code) {
    case 0:
      return 0;
    case EAI_AGAIN:
      return WSATRY_AGAIN;
    case EAI_FAIL:
      return WSANO_RECOVERY;
    case EAI_MEMORY:
      return WSAENOBUFS;
    case EAI_FAMILY:
      return WSAEAFNOSUPPORT;
    case EAI_SOCKTYPE:
      return WSAEPROTONOSUPPORT;
    default:
      return WSAHOST_NOT_FOUND;
  }
}

int WINAPI closesocket(SOCKET s) { return close(s) == 0 ? 0 : SOCKET_ERROR; }

int WINAPI ioctlsocket(SOCKET s, long cmd, ULONG* argp) {
  if (cmd != static_cast<long>(FIONBIO) || argp == nullptr) {
    errno = EINVAL;
    return SOCKET_ERROR;
  }
  int flags = fcntl(s, F_GETFL);
  if (flags < 0) return SOCKET_ERROR;
  flags = *argp != 0 ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return fcntl(s, F_SETFL, flags) == 0 ? 0 : SOCKET_ERROR;
}

namespace {
std::atomic<int> g_started{0};
}

// The layer's start and clean-up have the types of the socket library's
// exports: a caller holding either through a pointer calls it by its type.
static_assert(std::is_same_v<decltype(&WSAStartup), WsStartupFn>);
static_assert(std::is_same_v<decltype(&WSACleanup), WsCleanupFn>);

int WINAPI WSAStartup(WORD version, LPWSADATA data) {
  if (data == nullptr) return WSAEFAULT;
  const BYTE major = static_cast<BYTE>(version & 0xFF);
  const BYTE minor = static_cast<BYTE>(version >> 8);
  if (major < 1 || (major == 1 && minor < 1)) return WSAVERNOTSUPPORTED;
  std::memset(data, 0, sizeof *data);
  // The library speaks 2.2 at most and answers the version asked when lower.
  data->wHighVersion = 0x0202;
  data->wVersion = major > 2 || (major == 2 && minor > 2) ? WORD{0x0202} : version;
  std::strcpy(data->szDescription, "Sockets over the host's BSD sockets");
  std::strcpy(data->szSystemStatus, "Running");
  data->iMaxUdpDg = 65467;
  ++g_started;
  return 0;
}

int WINAPI WSACleanup() {
  int count = g_started.load();
  while (count > 0 && !g_started.compare_exchange_weak(count, count - 1)) {
  }
  if (count <= 0) {
    WSASetLastError(WSANOTINITIALISED);
    return SOCKET_ERROR;
  }
  return 0;
}

namespace ctl {
int SocketLibraryStarts() { return g_started.load(); }
}  // namespace ctl

namespace {

std::mutex g_peers_lock;
std::vector<int> g_peers;

// Whether the task is running or ready to run, as the host's process table
// says ("R" after the command name in its stat line). A task that has
// ended, or cannot be read, is not.
bool TaskRunning(int task) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", task);
  FILE* file = std::fopen(path, "re");
  if (file == nullptr) return false;
  char line[512];
  const size_t length = std::fread(line, 1, sizeof line - 1, file);
  std::fclose(file);
  line[length] = '\0';
  const char* close = std::strrchr(line, ')');
  return close != nullptr && close[1] == ' ' && close[2] == 'R';
}

}  // namespace

namespace plat {

bool PeersAtWork() {
  std::lock_guard guard(g_peers_lock);
  return std::any_of(g_peers.begin(), g_peers.end(), TaskRunning);
}

bool OthersRunning() {
  const int me = static_cast<int>(::gettid());
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return true;  // cannot tell: taken as busy
  bool running = false;
  while (const dirent* entry = ::readdir(tasks)) {
    const int task = std::atoi(entry->d_name);
    if (task > 0 && task != me && TaskRunning(task)) {
      running = true;
      break;
    }
  }
  ::closedir(tasks);
  return running;
}

}  // namespace plat

namespace ctl {

void WatchPeer(int task) {
  std::lock_guard guard(g_peers_lock);
  g_peers.push_back(task);
}

void ForgetPeer(int task) {
  std::lock_guard guard(g_peers_lock);
  const auto found = std::find(g_peers.begin(), g_peers.end(), task);
  if (found != g_peers.end()) g_peers.erase(found);
}

}  // namespace ctl

int WINAPI WSAWaitSocketUntil(SOCKET s, BOOL for_write, ULONGLONG deadline) {
  // With a fixed clock a real wait that finds nothing moves the clock on by
  // one step, unless a peer of the test's own is at work (ctl::WatchPeer):
  // then the time-out is left for what the peer does, not for how soon the
  // host runs it.
  constexpr ULONGLONG kRealWaitMs = 20;
  constexpr DWORD kClockStep = 100;
  for (;;) {
    const ULONGLONG before = GetTickCount64();
    const ULONGLONG left = deadline > before ? deadline - before : 0;
    pollfd poll_fd{s, static_cast<short>(for_write ? POLLOUT : POLLIN), 0};
    int ready = ::poll(&poll_fd, 1, static_cast<int>(std::min(kRealWaitMs, left)));
    if (ready > 0) {
      return 1;
    }
    if (ready < 0 && errno != EINTR) {
      return SOCKET_ERROR;
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) {
      return 0;
    }
    if (now == before && !plat::PeersAtWork()) {
      Sleep(kClockStep);
    }
  }
}
