#include <platform/win32.h>
#include <platform/win/winsock.h>

#include "platform_test.h"

#include <arpa/inet.h>

#include <cerrno>
#include <thread>

namespace {

using WinsockTest = vorn::testing::PlatformTest;

// A UDP socket bound to a free loopback port.
SOCKET BoundSocket(sockaddr_in* addr) {
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  *addr = {};
  addr->sin_family = AF_INET;
  addr->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(addr), sizeof *addr);
  socklen_t len = sizeof *addr;
  getsockname(s, reinterpret_cast<sockaddr*>(addr), &len);
  return s;
}

TEST_F(WinsockTest, NonBlockingReceiveReportsWouldBlockAndBlockingModeComesBack) {
  sockaddr_in addr;
  SOCKET s = BoundSocket(&addr);
  ASSERT_NE(INVALID_SOCKET, s);
  ULONG on = 1;
  ASSERT_EQ(0, ioctlsocket(s, static_cast<long>(FIONBIO), &on));
  char buffer[16];
  EXPECT_EQ(SOCKET_ERROR, recvfrom(s, buffer, sizeof buffer, 0, nullptr, nullptr));
  EXPECT_EQ(WSAEWOULDBLOCK, WSAGetLastError());

  // A datagram that is there is read in non-blocking mode too.
  sendto(s, "x", 1, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  ASSERT_EQ(1, select(s + 1, &set, nullptr, nullptr, nullptr));
  EXPECT_EQ(1, recvfrom(s, buffer, sizeof buffer, 0, nullptr, nullptr));

  ULONG off = 0;
  EXPECT_EQ(0, ioctlsocket(s, static_cast<long>(FIONBIO), &off));
  EXPECT_EQ(SOCKET_ERROR, ioctlsocket(s, 0x1234, &off));
  EXPECT_EQ(WSAEINVAL, WSAGetLastError());
  EXPECT_EQ(0, closesocket(s));
  EXPECT_EQ(SOCKET_ERROR, closesocket(s));
  EXPECT_EQ(WSAEBADF, WSAGetLastError());
}

TEST_F(WinsockTest, SetErrorHoldsUntilTheNextFailingCallAndIsPerThread) {
  WSASetLastError(WSAHOST_NOT_FOUND);
  EXPECT_EQ(WSAHOST_NOT_FOUND, WSAGetLastError());
  int seen_in_other = -1;
  std::thread other([&] { seen_in_other = WSAGetLastError(); });
  other.join();
  EXPECT_NE(WSAHOST_NOT_FOUND, seen_in_other);
  EXPECT_EQ(SOCKET_ERROR, closesocket(-1));
  EXPECT_EQ(WSAEBADF, WSAGetLastError());
  struct Case {
    int eai;
    int wsa;
  };
  for (const Case& c : {Case{EAI_NONAME, WSAHOST_NOT_FOUND}, Case{EAI_AGAIN, WSATRY_AGAIN},
                        Case{EAI_FAIL, WSANO_RECOVERY}, Case{0, 0}}) {
    EXPECT_EQ(c.wsa, WSAErrorFromResolver(c.eai)) << c.eai;
  }
}

}  // namespace
