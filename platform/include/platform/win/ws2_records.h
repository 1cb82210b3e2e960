// The records the socket library's exports take and hand back, in Windows'
// 64-bit layouts: start-up data, a host entry and an IPv4 address. Modules
// find those exports by name (GetProcAddress), so the library and every
// caller declare them with these same records: a call through a pointer
// then has exactly the type of the function it reaches.
#pragma once

#include <platform/win/types.h>

#include <cstddef>

// What WSAStartup reports of the socket library (WSADATA).
struct WsStartupData {
  WORD wVersion;
  WORD wHighVersion;
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
  char szDescription[257];
  char szSystemStatus[129];
};
static_assert(sizeof(WsStartupData) == 408);
static_assert(offsetof(WsStartupData, szDescription) == 16);

// An IPv4 address as the socket library passes it by value (in_addr).
struct WsInAddr {
  DWORD s_addr;
};
static_assert(sizeof(WsInAddr) == 4);

// What the socket library answers to gethostbyname (hostent).
struct WsHostEnt {
  char* h_name;
  char** h_aliases;
  short h_addrtype;
  short h_length;
  char** h_addr_list;
};
static_assert(sizeof(WsHostEnt) == 32);
static_assert(offsetof(WsHostEnt, h_addr_list) == 24);

// The exports' types.
using WsStartupFn = int (*)(WORD version, WsStartupData* data);
using WsCleanupFn = int (*)();
using WsHostNameFn = int (*)(char* name, int length);
using WsHostByNameFn = WsHostEnt* (*)(const char* name);
using WsNtoaFn = char* (*)(WsInAddr address);
