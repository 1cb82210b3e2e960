// The user's name, the system version and the administrator test.
#include "util/utl.h"

#include "util/utl_private.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace {

constexpr const WCHAR* kWinlogonKey = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
constexpr const WCHAR* kDefaultUserValue = u"DefaultUserName";
constexpr WCHAR kUnknownUser[] = u"UnknownUser";

// -1 not computed, else the cached answer of utl_IsXpOrLater.
std::atomic<int> g_xpOrLater{-1};

// The machine's default logon name into target; false when the key or the
// value cannot be read.
bool ReadDefaultUserName(LPWSTR target, DWORD size) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kWinlogonKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  // The size in characters serves as the limit in bytes, so the value
  // always fits the target with room for a terminator.
  DWORD bytes = size;
  DWORD type = 0;
  // Clears the full target in bytes, size being in characters.
  std::memset(target, 0, static_cast<size_t>(size) * sizeof(WCHAR));
  const LONG rc = RegQueryValueExW(key, kDefaultUserValue, nullptr, &type,
                                   reinterpret_cast<LPBYTE>(target), &bytes);
  RegCloseKey(key);
  // On failure or a value that is not text, the target is emptied, so bytes the query left there
  // are not taken for a name.
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
    target[0] = 0;
    return false;
  }
  // A registry string may be stored without its terminator. bytes now holds the length read, so 10
  // bytes put the zero at index 5; the minimum keeps the index inside the target.
  target[std::min<DWORD>(bytes / sizeof(WCHAR), size - 1)] = 0;
  return true;
}

bool IsSystemAccount(LPCWSTR name) {
  return lstrcmpW(name, u"SYSTEM") == 0 || lstrcmpW(name, u"System") == 0;
}

}  // namespace

// Tries the current user, then the machine's default logon name, then a fixed text. Given a target
// with room, it therefore returns TRUE in every case, and FALSE means only a null target or zero
// size.
BOOL utl_GetUserNameOrDefault(LPWSTR target, DWORD size) {
  if (target == nullptr || size == 0) {
    return FALSE;
  }
  // GetUserNameW overwrites the length it is given, so a copy goes in and size stays valid for the
  // fallbacks.
  DWORD got = size;
  if (GetUserNameW(target, &got) && !IsSystemAccount(target)) {
    return TRUE;
  }
  // The spooler's own account names no person: take the machine's default
  // logon name instead.
  if (ReadDefaultUserName(target, size)) {
    return TRUE;
  }
  // lstrcpynW cuts the text and terminates it: a size of 5 gives "Unkn". The cap keeps the size
  // positive when converted to int.
  lstrcpynW(target, kUnknownUser, static_cast<int>(std::min<DWORD>(size, 0x7FFFFFFF)));
  return TRUE;
}

// Returns 1 with *code set, or -1. The high byte tells the platform family and the low byte the
// step within it: NT 4 gives 0x201, any later NT 0x202, and 4.10 of the other family 0x102.
INT utl_GetOsVersionCode(WORD* code) {
  if (code == nullptr) {
    return -1;
  }
  OSVERSIONINFOW info{};
  // GetVersionExW fails unless the structure states its own size.
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionExW(&info)) {
    return -1;
  }
  const DWORD major = info.dwMajorVersion;
  const DWORD minor = info.dwMinorVersion;
  switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32_WINDOWS:
      *code = major < 4 ? 0x100 : (major == 4 && minor == 0 ? 0x101 : 0x102);
      break;
    case VER_PLATFORM_WIN32_NT:
      *code = major < 4 ? 0x200 : (major == 4 ? 0x201 : 0x202);
      break;
    default:
      *code = 0;
      break;
  }
  return 1;
}

// Returns 1 with *flag set to 512, 0 for the older systems with *flag untouched, or -1 on failure,
// so the flag may be read only after a 1.
INT utl_GetOsFeatureFlag(WORD* flag) {
  WORD code = 0;
  if (flag == nullptr || utl_GetOsVersionCode(&code) != 1) {
    return -1;
  }
  if (code == 0x100 || code == 0x101 || code == 0x200 || code == 0x201) {
    return 0;
  }
  *flag = 512;
  return 1;
}

BOOL utl_IsXpOrLater() {
  int cached = g_xpOrLater.load();
  if (cached < 0) {
    OSVERSIONINFOEXW wanted{};
    wanted.dwOSVersionInfoSize = sizeof(wanted);
    wanted.dwMajorVersion = 5;
    wanted.dwMinorVersion = 1;
    ULONGLONG mask = 0;
    VER_SET_CONDITION(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
    VER_SET_CONDITION(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    // The minor version counts only when the major versions are equal, so 6.0 passes the test for
    // 5.1 although its minor number is lower.
    cached = VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION, mask) ? 1 : 0;
    g_xpOrLater.store(cached);
  }
  return cached;
}

BOOL utl_IsAdministrator() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    return FALSE;
  }
  // 1024 bytes is a first guess; a longer group list reports its size in needed and is fetched
  // again.
  std::vector<BYTE> groups(1024);
  DWORD needed = 0;
  if (!GetTokenInformation(token, TokenGroups, groups.data(), static_cast<DWORD>(groups.size()),
                           &needed)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) {
      return FALSE;
    }
    // The Sid pointers in the list point into this buffer, so it must be resized before the fill
    // and stay in place until the comparison is done.
    groups.resize(needed);
    if (!GetTokenInformation(token, TokenGroups, groups.data(), needed, &needed)) {
      return FALSE;
    }
  }
  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  // Two sub-authorities, the builtin domain and the administrators alias, make up the well-known
  // SID of the local Administrators group.
  if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &administrators)) {
    return FALSE;
  }
  const auto* list = reinterpret_cast<const TOKEN_GROUPS*>(groups.data());
  // The count comes from the token; never walk past the bytes it filled.
  const size_t room = (groups.size() - offsetof(TOKEN_GROUPS, Groups)) / sizeof(SID_AND_ATTRIBUTES);
  const size_t count = std::min<size_t>(list->GroupCount, room);
  const SID_AND_ATTRIBUTES* entries = list->Groups;
  BOOL member = FALSE;
  for (size_t i = 0; i < count && !member; ++i) {
    member = EqualSid(entries[i].Sid, administrators) ? TRUE : FALSE;
  }
  // Freed only after the loop, which compares each entry with it.
  FreeSid(administrators);
  return member;
}

void utl_ResetOsCaches() { g_xpOrLater.store(-1); }

void utl_ResetCaches() {
  utl_ResetLocaleCaches();
  utl_ResetOsCaches();
}
