// Winsock over BSD sockets. The calls Windows shares with BSD (socket,
// sendto, recvfrom, select, setsockopt, getaddrinfo, freeaddrinfo) are the C
// library's own; this header adds what only Winsock has: the SOCKET type,
// closesocket, ioctlsocket with FIONBIO, and the WSA error codes read through
// WSAGetLastError. Code that uses sockets includes this header directly.
#pragma once

#include <platform/win/errors.h>
#include <platform/win/types.h>
#include <platform/win/ws2_records.h>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>

using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

// The Winsock error codes the drivers look at.
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSATRY_AGAIN = 11002;
constexpr int WSANO_RECOVERY = 11003;

// What WSAStartup reports of the socket library: the record the socket
// library loaded at run time fills too (ws2_records.h).
using WSADATA = WsStartupData;
using LPWSADATA = WSADATA*;

constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;

// Starts the socket library for a caller: 0 with `data` filled, or
// WSAVERNOTSUPPORTED for a version below 1.1 (or WSAEFAULT without `data`).
// Every successful start is matched by one WSACleanup; the library counts
// its users.
VORN_API int WINAPI WSAStartup(WORD version, LPWSADATA data);
// Ends one start: 0, or SOCKET_ERROR with WSANOTINITIALISED when no start
// is open.
VORN_API int WINAPI WSACleanup();

// The Winsock error of the calling thread's last socket call: the C
// library's errno translated to its WSA code, unless WSASetLastError set one
// since (a resolver code, for example).
VORN_API int WINAPI WSAGetLastError();
VORN_API void WINAPI WSASetLastError(int code);

// The WSA code of a getaddrinfo failure.
VORN_API int WINAPI WSAErrorFromResolver(int eai_code);

// Closes a socket: 0, or SOCKET_ERROR with the error in WSAGetLastError.
VORN_API int WINAPI closesocket(SOCKET s);

// Waits until the socket can be read (or written, with `for_write`) or the
// platform's tick count reaches `deadline`: 1 ready, 0 the deadline passed,
// SOCKET_ERROR when the wait itself failed. Not a Windows call: it is the
// layer's select() with a time-out, counted on the platform's clock so that
// a fixed clock with a simulated Sleep runs every time-out at once (when
// the clock did not move during a short real wait, Sleep moves it on).
VORN_API int WINAPI WSAWaitSocketUntil(SOCKET s, BOOL for_write, ULONGLONG deadline);

// FIONBIO with *argp non-zero puts the socket into non-blocking mode, zero
// back into blocking mode. Other commands fail with WSAEINVAL.
VORN_API int WINAPI ioctlsocket(SOCKET s, long cmd, ULONG* argp);
