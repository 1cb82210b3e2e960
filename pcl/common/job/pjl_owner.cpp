// Who owns a job: the user of the calling thread, or, when a service is
// printing, the owner the spooler recorded for the job.
#include "job/pjl.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr WCHAR kWinlogonKey[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
constexpr WCHAR kDefaultUserName[] = u"DefaultUserName";
// Room for the longest account name the system allows, so that a long
// name is cut to PJL_OWNER_CHARS rather than lost.
constexpr DWORD kUserNameRoom = 257;

// Copies at most PJL_OWNER_CHARS characters of a text of at most `length`
// characters (it may end earlier at a NUL) and terminates it.
void CopyName(WCHAR* name, const WCHAR* text, DWORD length) {
  DWORD n = 0;
  while (n < length && n < PJL_OWNER_CHARS && text[n]) {
    name[n] = text[n];
    ++n;
  }
  name[n] = 0;
}

bool IsSystem(const WCHAR* user) {
  const std::u16string_view name(user);
  return name == u"SYSTEM" || name == u"System";
}

// The machine's Winlogon default user, the one who last logged on.
int WinlogonDefaultUser(WCHAR* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kWinlogonKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return -1;
  }
  int result = -1;
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, kDefaultUserName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    auto* text = static_cast<WCHAR*>(GlobalAlloc(GPTR, size + sizeof(WCHAR)));
    if (text) {
      DWORD read = size;
      if (RegQueryValueExW(key, kDefaultUserName, nullptr, &type, reinterpret_cast<BYTE*>(text),
                           &read) == ERROR_SUCCESS) {
        CopyName(name, text, std::min(read, size) / sizeof(WCHAR));
        result = 0;
      }
      GlobalFree(text);
    }
  }
  RegCloseKey(key);
  return result;
}

}  // namespace

INT pjl_OwnerName(WCHAR* name, LPCWSTR jobOwner) {
  if (!name) return -1;
  name[0] = 0;
  WCHAR user[kUserNameRoom] = {};
  DWORD size = kUserNameRoom;
  if (GetUserNameW(user, &size) && !IsSystem(user)) {
    CopyName(name, user, kUserNameRoom);
    return 0;
  }
  // A service is printing. The job's own owner, when the spooler knows
  // one, is who asked for it; the last user to log on is only a guess for
  // a job that nobody else owns.
  if (jobOwner && jobOwner[0] && !IsSystem(jobOwner)) {
    CopyName(name, jobOwner, PJL_OWNER_CHARS);
    return 0;
  }
  if (WinlogonDefaultUser(name) != 0) {
    name[0] = 0;
    return -1;
  }
  return 0;
}
