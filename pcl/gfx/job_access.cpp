#include "job_access.h"

#include "dm.h"
#include "pdev.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr WCHAR kSystemUser[] = u"SYSTEM";
constexpr WCHAR kWinlogonKey[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
constexpr WCHAR kDefaultUserName[] = u"DefaultUserName";
// Room for the longest account name the system allows, so that a long
// name is cut to kJobOwnerChars rather than lost.
constexpr DWORD kUserNameRoom = 257;

// Copies at most kJobOwnerChars characters of a text of at most `length`
// characters (it may end earlier at a NUL) and terminates it.
void CopyName(WCHAR* name, const WCHAR* text, DWORD length) {
  DWORD n = 0;
  while (n < length && n < kJobOwnerChars && text[n]) {
    name[n] = text[n];
    ++n;
  }
  name[n] = 0;
}

bool IsSystem(const WCHAR* user) { return std::u16string_view(user) == kSystemUser; }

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

// One setting of the Pdev through the settings manager; false when it
// cannot be read.
bool ReadSetting(Pdev* pdev, WORD ddmid, WORD* type, ULONGLONG* value) {
  if (!pdev) return false;
  LONG size = 0;
  *value = 0;
  return dm_GetValue(ddmid, reinterpret_cast<SettingsBuffer*>(pdev->settings),
                     reinterpret_cast<PrinterData*>(pdev->printerBlock), type, &size, value) == 0;
}

// Value type of a text setting.
constexpr WORD kTextType = 6;

}  // namespace

WORD job_GetSettingWord(Pdev* pdev, WORD ddmid) {
  WORD type = 0;
  ULONGLONG value = 0;
  return ReadSetting(pdev, ddmid, &type, &value) ? static_cast<WORD>(value) : 0;
}

LONG job_GetSettingLong(Pdev* pdev, WORD ddmid) {
  WORD type = 0;
  ULONGLONG value = 0;
  return ReadSetting(pdev, ddmid, &type, &value) ? static_cast<LONG>(value) : 0;
}

const WCHAR* job_GetSettingString(Pdev* pdev, WORD ddmid) {
  WORD type = 0;
  ULONGLONG value = 0;
  // Only a text setting's slot holds an address; a number is no pointer.
  if (!ReadSetting(pdev, ddmid, &type, &value) || type != kTextType) return nullptr;
  return reinterpret_cast<const WCHAR*>(static_cast<ULONG_PTR>(value));
}

int job_OwnerName(WCHAR* name, const WCHAR* jobOwner) {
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
    CopyName(name, jobOwner, kJobOwnerChars);
    return 0;
  }
  if (WinlogonDefaultUser(name) != 0) {
    name[0] = 0;
    return -1;
  }
  return 0;
}

int job_StoreJobId(DWORD* place, DWORD jobId) {
  if (!place) return -1;
  place[0] = jobId;
  place[1] = 0;
  return 0;
}

int job_NoOp() { return 0; }
