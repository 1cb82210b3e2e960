#include <platform/control.h>
#include <platform/win32.h>
#include <platform/win/winsock.h>

#include "platform_test.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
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

// With the tick count fixed, a socket wait that finds nothing moves the
// clock on step by step until its deadline, but not while a watched peer
// runs: the peer's work takes what real time it takes, and the deadline
// still lies ahead when the peer's datagram comes. An unwatched peer, or
// a watched one that has ended, leaves the clock to run out.
TEST_F(WinsockTest, AFixedClockWaitsForAWatchedPeerThatRuns) {
  struct Case {
    const char* name;
    bool watched;
    bool ended;   // the peer thread ends before the wait
    bool answers; // the peer sends a datagram after its work
    int want;
  };
  const Case cases[] = {
      {"watched peer at work", true, false, true, 1},
      {"unwatched peer at work", false, false, false, 0},
      {"watched peer that ended", true, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctl::SetTickCount(10'000);
    ctl::SetSleepSimulated(true);
    sockaddr_in addr;
    SOCKET s = BoundSocket(&addr);
    ASSERT_NE(INVALID_SOCKET, s);
    std::atomic<int> task{0};
    std::atomic<bool> go{false}, stop{false};
    std::thread peer([&] {
      task = gettid();
      if (c.ended) return;
      while (!go) std::this_thread::yield();
      // Works (runs, never blocks) through many of the wait's real polls:
      // a fifth of a second, or until the wait is over.
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
      while (!stop && (!c.answers || std::chrono::steady_clock::now() < until)) {
      }
      if (c.answers) sendto(s, "x", 1, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    });
    if (c.ended) peer.join();
    while (task == 0) std::this_thread::yield();
    if (c.watched) ctl::WatchPeer(task);
    go = true;
    const int ready = WSAWaitSocketUntil(s, FALSE, 10'300);
    const ULONGLONG after = GetTickCount64();
    stop = true;
    if (peer.joinable()) peer.join();
    if (c.watched) ctl::ForgetPeer(task);
    EXPECT_EQ(ready, c.want);
    EXPECT_EQ(after, c.want == 1 ? 10'000u : 10'300u);
    closesocket(s);
  }
}

}  // namespace
