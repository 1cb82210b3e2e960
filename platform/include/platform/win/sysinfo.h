// System information the drivers read: clock and tick count, user and
// computer names, the system version, locale, process and thread ids, Sleep,
// the debugger output, and the security calls of the administrator test.
// The control side sets every value (<platform/control/sysinfo.h>).
#pragma once
#include <platform/win/constants.h>
#include <platform/win/types.h>

#include <ctime>

using LCTYPE = DWORD;

// Security identifiers and access tokens, as far as a group test needs them.
using PSID = void*;
struct SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
};
using PSID_IDENTIFIER_AUTHORITY = SID_IDENTIFIER_AUTHORITY*;
struct SID {
  BYTE Revision;
  BYTE SubAuthorityCount;
  SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
  DWORD SubAuthority[1];
};
static_assert(sizeof(SID) == 12 && offsetof(SID, SubAuthority) == 8);
struct SID_AND_ATTRIBUTES {
  PSID Sid;
  DWORD Attributes;
};
using PSID_AND_ATTRIBUTES = SID_AND_ATTRIBUTES*;
struct TOKEN_GROUPS {
  DWORD GroupCount;
  SID_AND_ATTRIBUTES Groups[1];
};
using PTOKEN_GROUPS = TOKEN_GROUPS*;
static_assert(sizeof(SID_AND_ATTRIBUTES) == 16 && sizeof(TOKEN_GROUPS) == 24 &&
              offsetof(TOKEN_GROUPS, Groups) == 8);
struct TOKEN_USER {
  SID_AND_ATTRIBUTES User;
};
using PTOKEN_USER = TOKEN_USER*;
enum TOKEN_INFORMATION_CLASS {
  TokenUser = 1,
  TokenGroups,
  TokenPrivileges,
  TokenOwner,
  TokenPrimaryGroup,
  TokenDefaultDacl,
  TokenSource,
  TokenType,
  TokenImpersonationLevel,
  TokenStatistics,
};
#define SID_REVISION 1
#define SID_MAX_SUB_AUTHORITIES 15
#define SECURITY_NULL_SID_AUTHORITY \
  { 0, 0, 0, 0, 0, 0 }
#define SECURITY_WORLD_SID_AUTHORITY \
  { 0, 0, 0, 0, 0, 1 }
#define SECURITY_NT_AUTHORITY \
  { 0, 0, 0, 0, 0, 5 }
#define SECURITY_WORLD_RID 0x00000000L
#define SECURITY_AUTHENTICATED_USER_RID 0x0000000BL
#define SECURITY_LOCAL_SYSTEM_RID 0x00000012L
#define SECURITY_BUILTIN_DOMAIN_RID 0x00000020L
#define DOMAIN_ALIAS_RID_ADMINS 0x00000220L
#define DOMAIN_ALIAS_RID_USERS 0x00000221L
#define SE_GROUP_MANDATORY 0x00000001L
#define SE_GROUP_ENABLED_BY_DEFAULT 0x00000002L
#define SE_GROUP_ENABLED 0x00000004L
#define SE_GROUP_OWNER 0x00000008L
#define SE_GROUP_USE_FOR_DENY_ONLY 0x00000010L
#define TOKEN_ASSIGN_PRIMARY 0x0001
#define TOKEN_DUPLICATE 0x0002
#define TOKEN_IMPERSONATE 0x0004
#define TOKEN_QUERY 0x0008
#define TOKEN_QUERY_SOURCE 0x0010
#define TOKEN_ADJUST_PRIVILEGES 0x0020
#define TOKEN_ADJUST_GROUPS 0x0040
#define TOKEN_ADJUST_DEFAULT 0x0080
#define TOKEN_READ 0x00020008L
#define UNLEN 256
#define MAX_COMPUTERNAME_LENGTH 15

// The C library's time() reads the host clock; driver code asks the platform
// clock through the Windows runtime's 64-bit forms instead.
using time64_t = std::int64_t;

extern "C" {

// The clock: local time, UTC, and UTC in 100-ns units since 1601.
VORN_API void WINAPI GetLocalTime(LPSYSTEMTIME time);
VORN_API void WINAPI GetSystemTime(LPSYSTEMTIME time);
VORN_API void WINAPI GetSystemTimeAsFileTime(LPFILETIME time);
// Conversions between the forms; FALSE with ERROR_INVALID_PARAMETER for a
// null pointer, a field out of range or a time past year 30827.
VORN_API BOOL WINAPI FileTimeToSystemTime(const FILETIME* file_time, LPSYSTEMTIME system_time);
VORN_API BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* system_time, LPFILETIME file_time);
// UTC to local time by the time-zone bias in force, and back.
VORN_API BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* file_time, LPFILETIME local_file_time);
VORN_API BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* local_file_time, LPFILETIME file_time);
// Milliseconds since the system started (the 32-bit form wraps).
VORN_API DWORD WINAPI GetTickCount();
VORN_API ULONGLONG WINAPI GetTickCount64();
// Seconds since 1970-01-01 UTC by the platform clock, also stored through
// `out` when given.
VORN_API time64_t _time64(time64_t* out);
// Local calendar time of a _time64 value; 0, or EINVAL for a null pointer
// or a negative time.
VORN_API int _localtime64_s(struct tm* out, const time64_t* time);

// User and computer name. Sizes are in characters and count the NUL.
// GetUserName: on success *size = characters written with the NUL; too
// small: FALSE, ERROR_INSUFFICIENT_BUFFER and *size = size needed.
VORN_API BOOL WINAPI GetUserNameW(LPWSTR buffer, LPDWORD size);
VORN_API BOOL WINAPI GetUserNameA(LPSTR buffer, LPDWORD size);
// GetComputerName: on success *size = characters without the NUL; too
// small: FALSE, ERROR_BUFFER_OVERFLOW and *size = size needed.
VORN_API BOOL WINAPI GetComputerNameW(LPWSTR buffer, LPDWORD size);
VORN_API BOOL WINAPI GetComputerNameA(LPSTR buffer, LPDWORD size);

// The system version. dwOSVersionInfoSize must be the size of
// OSVERSIONINFOW or OSVERSIONINFOEXW, else ERROR_INSUFFICIENT_BUFFER.
VORN_API BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info);
// Add a condition for one version field to a mask.
VORN_API ULONGLONG WINAPI VerSetConditionMask(ULONGLONG condition_mask, DWORD type_mask,
                                              BYTE condition);
// TRUE when the system version meets every condition; FALSE with
// ERROR_OLD_WIN_VERSION when not, ERROR_INVALID_PARAMETER for a bad request.
// Major, minor and service-pack numbers compare as one version number.
VORN_API BOOL WINAPI VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD type_mask,
                                        ULONGLONG condition_mask);

// Locale: the user's and system's locale ids, and the items of a locale.
VORN_API LCID WINAPI GetUserDefaultLCID();
VORN_API LCID WINAPI GetSystemDefaultLCID();
VORN_API LANGID WINAPI GetUserDefaultLangID();
VORN_API LANGID WINAPI GetSystemDefaultLangID();
VORN_API LANGID WINAPI GetUserDefaultUILanguage();
VORN_API LCID WINAPI GetThreadLocale();
// One item as text (LOCALE_RETURN_NUMBER: a DWORD, size 2 characters).
// Answers the characters written with the NUL, the size needed for size 0,
// or 0 with ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_FLAGS (unknown item) or
// ERROR_INVALID_PARAMETER (unknown locale, null buffer with a size).
VORN_API int WINAPI GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size);
VORN_API int WINAPI GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size);

// Process and thread.
VORN_API HANDLE WINAPI GetCurrentProcess();
VORN_API HANDLE WINAPI GetCurrentThread();
VORN_API DWORD WINAPI GetCurrentProcessId();
VORN_API DWORD WINAPI GetCurrentThreadId();
// Waits the given milliseconds, or with simulated sleep set by the control
// side moves the platform clock and tick count on at once.
VORN_API void WINAPI Sleep(DWORD milliseconds);

// Text for the debugger; the control side reads it back.
VORN_API void WINAPI OutputDebugStringW(LPCWSTR text);
VORN_API void WINAPI OutputDebugStringA(LPCSTR text);

// The access token of the process, a handle closed with CloseHandle. The
// thread has no token of its own: OpenThreadToken fails with ERROR_NO_TOKEN.
VORN_API BOOL WINAPI OpenProcessToken(HANDLE process, DWORD access, PHANDLE token);
VORN_API BOOL WINAPI OpenThreadToken(HANDLE thread, DWORD access, BOOL open_as_self, PHANDLE token);
// TokenUser or TokenGroups into the buffer; too small: FALSE with
// ERROR_INSUFFICIENT_BUFFER and *return_length = size needed.
VORN_API BOOL WINAPI GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS type, LPVOID info,
                                         DWORD info_length, PDWORD return_length);
// TRUE in *is_member when the token (NULL: the process's) holds the group.
VORN_API BOOL WINAPI CheckTokenMembership(HANDLE token, PSID sid, PBOOL is_member);
// A SID with up to 8 sub-authorities, freed with FreeSid.
VORN_API BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority,
                                              BYTE sub_authority_count, DWORD sub0, DWORD sub1,
                                              DWORD sub2, DWORD sub3, DWORD sub4, DWORD sub5,
                                              DWORD sub6, DWORD sub7, PSID* sid);
// Answers NULL.
VORN_API PVOID WINAPI FreeSid(PSID sid);
VORN_API BOOL WINAPI EqualSid(PSID a, PSID b);
VORN_API BOOL WINAPI IsValidSid(PSID sid);
VORN_API DWORD WINAPI GetLengthSid(PSID sid);

}  // extern "C"

#define VER_SET_CONDITION(mask, type, condition) \
  ((mask) = VerSetConditionMask((mask), (type), (condition)))
