// The part of the system's socket library that drivers load at run time to
// learn the local host's name and address: start-up and clean-up, the host
// name, the host's address list and the dotted form of an address. Records
// have Windows' 64-bit layouts. The local host's name (the computer name)
// lists the host's IPv4 interface addresses (the loopback address only when
// there is no other); other names are resolved as IPv4 names.
#include <platform/win32.h>
#include <platform/win/ws2_records.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <type_traits>
#include <vector>

#define WS2_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kWsaVersionNotSupported = 10092;
constexpr int kWsaNotInitialised = 10093;
constexpr int kMaxAddresses = 16;

// Per thread, as the system keeps them.
struct HostStore {
  char name[260];
  DWORD addresses[kMaxAddresses];
  char* list[kMaxAddresses + 1];
  char* aliases[1];
  WsHostEnt host;
  char dotted[16];
};
thread_local HostStore t_store;
int g_starts = 0;

bool IsLocalName(const char* name) {
  char computer[64] = {};
  DWORD size = sizeof(computer);
  return strcasecmp(name, "localhost") == 0 ||
         (GetComputerNameA(computer, &size) && strcasecmp(name, computer) == 0);
}

int LocalAddresses(DWORD* out) {
  int count = 0;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) == 0) {
    for (ifaddrs* a = list; a != nullptr && count < kMaxAddresses; a = a->ifa_next) {
      if (a->ifa_addr != nullptr && a->ifa_addr->sa_family == AF_INET) {
        const DWORD address = reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr;
        if (address != htonl(INADDR_LOOPBACK)) {
          out[count++] = address;
        }
      }
    }
    freeifaddrs(list);
  }
  if (count == 0) {
    out[count++] = htonl(INADDR_LOOPBACK);
  }
  return count;
}

int ResolvedAddresses(const char* name, DWORD* out) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &found) != 0) {
    return 0;
  }
  int count = 0;
  for (addrinfo* a = found; a != nullptr && count < kMaxAddresses; a = a->ai_next) {
    out[count++] = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
  }
  freeaddrinfo(found);
  return count;
}

}  // namespace

// The exports keep the system's names; the C++ names differ from the host
// C library's functions of the same names.
WS2_EXPORT int ws_WSAStartup(WORD version, WsStartupData* data) __asm__("WSAStartup");
WS2_EXPORT int ws_WSACleanup() __asm__("WSACleanup");
WS2_EXPORT int ws_gethostname(char* name, int length) __asm__("gethostname");
WS2_EXPORT WsHostEnt* ws_gethostbyname(const char* name) __asm__("gethostbyname");
WS2_EXPORT char* ws_inet_ntoa(WsInAddr address) __asm__("inet_ntoa");
static_assert(std::is_same_v<decltype(&ws_WSAStartup), WsStartupFn>);
static_assert(std::is_same_v<decltype(&ws_WSACleanup), WsCleanupFn>);
static_assert(std::is_same_v<decltype(&ws_gethostname), WsHostNameFn>);
static_assert(std::is_same_v<decltype(&ws_gethostbyname), WsHostByNameFn>);
static_assert(std::is_same_v<decltype(&ws_inet_ntoa), WsNtoaFn>);

int ws_WSAStartup(WORD version, WsStartupData* data) {
  if (LOBYTE(version) < 1 || (LOBYTE(version) == 1 && HIBYTE(version) < 1)) {
    return kWsaVersionNotSupported;
  }
  if (data != nullptr) {
    std::memset(data, 0, sizeof(*data));
    // The highest version there is, or the one asked for below it.
    data->wVersion = LOBYTE(version) >= 2 && HIBYTE(version) >= 2 ? 0x0202 : version;
    data->wHighVersion = 0x0202;
    std::snprintf(data->szDescription, sizeof(data->szDescription), "WinSock 2.0");
    std::snprintf(data->szSystemStatus, sizeof(data->szSystemStatus), "Running");
  }
  ++g_starts;
  return 0;
}

int ws_WSACleanup() {
  if (g_starts == 0) {
    return kWsaNotInitialised;
  }
  --g_starts;
  return 0;
}

int ws_gethostname(char* name, int length) {
  char computer[64] = {};
  DWORD size = sizeof(computer);
  if (name == nullptr || !GetComputerNameA(computer, &size) ||
      static_cast<int>(std::strlen(computer)) + 1 > length) {
    return -1;
  }
  std::memcpy(name, computer, std::strlen(computer) + 1);
  return 0;
}

WsHostEnt* ws_gethostbyname(const char* name) {
  if (name == nullptr) {
    return nullptr;
  }
  HostStore& s = t_store;
  const int count = IsLocalName(name) ? LocalAddresses(s.addresses) : ResolvedAddresses(name, s.addresses);
  if (count == 0) {
    return nullptr;
  }
  std::snprintf(s.name, sizeof(s.name), "%s", name);
  for (int i = 0; i < count; ++i) {
    s.list[i] = reinterpret_cast<char*>(&s.addresses[i]);
  }
  s.list[count] = nullptr;
  s.aliases[0] = nullptr;
  s.host = WsHostEnt{s.name, s.aliases, AF_INET, 4, s.list};
  return &s.host;
}

char* ws_inet_ntoa(WsInAddr address) {
  const auto* b = reinterpret_cast<const BYTE*>(&address.s_addr);
  std::snprintf(t_store.dotted, sizeof(t_store.dotted), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return t_store.dotted;
}
