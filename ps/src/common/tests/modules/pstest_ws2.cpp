// A socket library for the tests, installed as "Ws2_32": its start-up,
// host name and host addresses are what the test sets.
#include "jclheader.h"

#include <cstdio>
#include <cstring>
#include <vector>

// Imitates the few socket calls needed to find the host's own addresses, answering from globals
// that pstest_ws2_Set fills. Starts and clean-ups move one counter, which a test reads to see
// whether they balance.
#define PSTEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int g_startup_rc = 0;
WORD g_version = 0x0202;
bool g_hostname_ok = true;
bool g_host_found = true;
std::vector<DWORD> g_addresses;  // network order
std::vector<char*> g_list;
char g_name[] = "testhost";
WsHostEnt g_host{};
char g_dotted[16];
int g_open = 0;

}  // namespace

PSTEST_EXPORT void pstest_ws2_Set(int startup_rc, WORD version, int hostname_ok, int host_found,
                                  const DWORD* addresses, int count) {
  g_startup_rc = startup_rc;
  g_version = version;
  g_hostname_ok = hostname_ok != 0;
  g_host_found = host_found != 0;
  g_addresses.assign(addresses, addresses + count);
}
PSTEST_EXPORT int pstest_ws2_OpenStarts() { return g_open; }

PSTEST_EXPORT int WSAStartup(WORD, WsStartupData* data) {
  // A failed start returns before the counter moves, as it needs no matching WSACleanup.
  if (g_startup_rc != 0) {
    return g_startup_rc;
  }
  std::memset(data, 0, sizeof(*data));
  data->wVersion = g_version;
  ++g_open;
  return 0;
}

PSTEST_EXPORT int WSACleanup() {
  --g_open;
  return 0;
}

// The label exports the function under the library's real name. It sits on a separate declaration
// because GCC does not accept it on a definition.
PSTEST_EXPORT int pstest_gethostname(char* name, int length) __asm__("gethostname");
int pstest_gethostname(char* name, int length) {
  // Needs 9 bytes, 8 characters and the terminator.
  if (!g_hostname_ok || length < static_cast<int>(sizeof(g_name))) {
    return -1;
  }
  std::memcpy(name, g_name, sizeof(g_name));
  return 0;
}

PSTEST_EXPORT WsHostEnt* pstest_gethostbyname(const char*) __asm__("gethostbyname");
WsHostEnt* pstest_gethostbyname(const char*) {
  if (!g_host_found) {
    return nullptr;
  }
  g_list.clear();
  // Iterates by reference, since the list keeps pointers to the stored addresses; they hold until
  // the next pstest_ws2_Set.
  for (DWORD& address : g_addresses) {
    g_list.push_back(reinterpret_cast<char*>(&address));
  }
  g_list.push_back(nullptr);
  g_host = WsHostEnt{g_name, nullptr, 2, 4, g_list.data()};
  return &g_host;
}

PSTEST_EXPORT char* pstest_inet_ntoa(WsInAddr address) __asm__("inet_ntoa");
char* pstest_inet_ntoa(WsInAddr address) {
  // Network order puts the first number at the lowest address, so no swapping is needed.
  const auto* b = reinterpret_cast<const BYTE*>(&address.s_addr);
  std::snprintf(g_dotted, sizeof(g_dotted), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return g_dotted;
}
