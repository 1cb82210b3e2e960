#include "stores/file_ansi.h"
#include "stores/file_object.h"
#include "stores/paths.h"
#include "stores/registry.h"
#include "system/state.h"
#include "system/text_case.h"
#include "platform_shared/utf.h"

#include <platform/win/errors.h>
#include <platform/win/file.h>
#include <platform/win/sysinfo.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace plat {
namespace {

namespace fs = std::filesystem;

constexpr std::u16string_view kWindowsFolder = u"C:\\Windows";
constexpr std::u16string_view kSystemFolder = u"C:\\Windows\\System32";
// The account whose folders hold the temporary files.
constexpr std::u16string_view kDefaultUser = u"User";

struct Folders {
  std::mutex lock;
  std::u16string current{kSystemFolder};
};

Folders& TheFolders() {
  static Folders folders;
  return folders;
}

// The current user's temporary folder, in the user's profile.
std::u16string TempFolder() {
  std::u16string profile = CurrentProfileName();
  if (profile == u".DEFAULT") {
    profile = kDefaultUser;  // no user named
  }
  return u"C:\\Users\\" + profile + u"\\AppData\\Local\\Temp\\";
}

// Makes the folders a Windows system always has, as the layer names them.
void MakeStandardFolders() {
  const std::u16string temp = TempFolder();
  for (std::u16string_view folder : {kSystemFolder, std::u16string_view(temp)}) {
    if (auto host = MapPath(folder)) {
      std::error_code ec;
      fs::create_directories(*host, ec);
    }
  }
}

const ResetHook kResetFolders([] {
  {
    Folders& folders = TheFolders();
    std::lock_guard guard(folders.lock);
    folders.current = kSystemFolder;
  }
  MakeStandardFolders();
});

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace
}  // namespace plat

DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
  std::u16string folder = plat::TempFolder();
  if (auto host = plat::MapPath(folder)) {
    std::error_code ec;
    std::filesystem::create_directories(*host, ec);
  }
  return plat::CopyPathOut(folder, lpBuffer, nBufferLength);
}

DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
  std::string folder = plat::WideToAnsi(plat::TempFolder());
  GetTempPathW(0, nullptr);  // makes the folder
  if (lpBuffer == nullptr || nBufferLength <= folder.size()) {
    return static_cast<DWORD>(folder.size() + 1);
  }
  folder.copy(lpBuffer, folder.size());
  lpBuffer[folder.size()] = '\0';
  return static_cast<DWORD>(folder.size());
}

UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  return plat::CopyPathOut(plat::kWindowsFolder, lpBuffer, uSize);
}

UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  return plat::CopyPathOut(plat::kSystemFolder, lpBuffer, uSize);
}

DWORD WINAPI GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) {
  plat::Folders& folders = plat::TheFolders();
  std::lock_guard guard(folders.lock);
  return plat::CopyPathOut(folders.current, lpBuffer, nBufferLength);
}

BOOL WINAPI SetCurrentDirectoryW(LPCWSTR lpPathName) {
  DWORD error = ERROR_SUCCESS;
  auto host = plat::MapArgument(lpPathName, &error);
  if (!host) {
    return plat::Fail(error);
  }
  struct stat st {};
  if (stat(host->c_str(), &st) != 0) {
    return plat::Fail(plat::ErrorFromErrno(errno, *host));
  }
  if (!S_ISDIR(st.st_mode)) {
    return plat::Fail(ERROR_DIRECTORY);
  }
  auto windows = plat::UnmapPath(*host);
  if (!windows) {
    return plat::Fail(ERROR_PATH_NOT_FOUND);
  }
  plat::Folders& folders = plat::TheFolders();
  std::lock_guard guard(folders.lock);
  folders.current = *windows;
  return TRUE;
}

namespace plat {
namespace {

constexpr size_t kMaxPrefix = 3;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

std::u16string TempFileName(std::u16string folder, std::u16string_view prefix, UINT number) {
  if (!folder.empty() && !IsSeparator(folder.back())) {
    folder += u'\\';
  }
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", number & 0xFFFF);
  return folder + std::u16string(prefix.substr(0, kMaxPrefix)) + FromUtf8(hex) + u".TMP";
}

// Where the search for a free number starts, so that processes that make
// temporary files at once seldom try the same numbers.
UINT StartNumber() {
  static std::atomic<UINT> next{static_cast<UINT>(getpid()) * 7919u};
  return next.fetch_add(1);
}

UINT MakeTempFile(std::u16string_view folder, std::u16string_view prefix, UINT unique,
                  std::u16string* name) {
  if (unique != 0) {
    *name = TempFileName(std::u16string(folder), prefix, unique);
    if (name->size() >= MAX_PATH) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    return unique;
  }
  UINT start = StartNumber();
  for (UINT attempt = 0; attempt < 0xFFFF; ++attempt) {
    UINT number = (start + attempt) % 0xFFFF + 1;
    *name = TempFileName(std::u16string(folder), prefix, number);
    if (name->size() >= MAX_PATH) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    DWORD error = ERROR_SUCCESS;
    auto host = MapPath(*name, &error);
    if (!host) {
      SetLastError(error);
      return 0;
    }
    bool existed = false;
    auto file = OpenHostFile(*host, {kShareWrite, 0, CREATE_NEW, 0}, &existed, &error);
    if (file != nullptr) {
      SetLastError(ERROR_SUCCESS);
      return number;
    }
    if (error == ERROR_PATH_NOT_FOUND) {
      SetLastError(ERROR_DIRECTORY);
      return 0;
    }
    if (error != ERROR_FILE_EXISTS && error != ERROR_ACCESS_DENIED) {
      SetLastError(error);
      return 0;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

// The full form of a Windows path: resolved against the current folder,
// one separator, no "." or "..", never above the drive.
std::u16string FullPath(std::u16string_view name, std::u16string_view current) {
  std::u16string joined;
  if (name.size() >= 2 && IsSeparator(name[0]) && IsSeparator(name[1])) {
    joined = name;  // network and device paths are only tidied
  } else if (name.size() >= 2 && name[1] == u':') {
    bool same_drive = !current.empty() && FoldChar(current[0]) == FoldChar(name[0]);
    if (name.size() >= 3 && IsSeparator(name[2])) {
      joined = name;
    } else if (same_drive) {
      joined = std::u16string(current) + u"\\" + std::u16string(name.substr(2));
    } else {
      joined = std::u16string(name.substr(0, 2)) + u"\\" + std::u16string(name.substr(2));
    }
  } else if (!name.empty() && IsSeparator(name[0])) {
    joined = std::u16string(current.substr(0, 2)) + std::u16string(name);
  } else {
    joined = std::u16string(current) + u"\\" + std::u16string(name);
  }
  size_t head = joined.size() >= 2 && joined[1] == u':' ? 2 : 0;
  if (head == 0) {
    while (head < joined.size() && IsSeparator(joined[head])) {
      ++head;
    }
  }
  std::vector<std::u16string> parts;
  size_t pos = head;
  while (pos <= joined.size()) {
    size_t next = joined.find_first_of(u"\\/", pos);
    if (next == std::u16string::npos) {
      next = joined.size();
    }
    std::u16string part = joined.substr(pos, next - pos);
    pos = next + 1;
    if (part == u"..") {
      if (!parts.empty()) {
        parts.pop_back();
      }
      continue;
    }
    while (!part.empty() && part != u"." && (part.back() == u'.' || part.back() == u' ')) {
      part.pop_back();
    }
    if (!part.empty() && part != u".") {
      parts.push_back(std::move(part));
    }
  }
  std::u16string out = head == 2 ? joined.substr(0, 2) : std::u16string(u"\\\\");
  for (const auto& part : parts) {
    out += u'\\';
    out += part;
  }
  bool trailing = !name.empty() && IsSeparator(name.back());
  if ((parts.empty() && head == 2) || (trailing && !parts.empty())) {
    out += u'\\';
  }
  if (head == 2) {
    out[0] = FoldChar(out[0]);
  }
  return out;
}

}  // namespace
}  // namespace plat

UINT WINAPI GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique,
                             LPWSTR lpTempFileName) {
  if (lpPathName == nullptr || lpTempFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string name;
  std::u16string_view prefix(lpPrefixString != nullptr ? lpPrefixString : u"",
                             plat::WideLength(lpPrefixString));
  UINT number = plat::MakeTempFile(std::u16string_view(lpPathName, plat::WideLength(lpPathName)),
                                   prefix, uUnique, &name);
  if (number != 0) {
    plat::CopyPathOut(name, lpTempFileName, MAX_PATH);
  }
  return number;
}

UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique,
                             LPSTR lpTempFileName) {
  if (lpPathName == nullptr || lpTempFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string name;
  UINT number = plat::MakeTempFile(
      plat::AnsiToWide(lpPathName),
      plat::AnsiToWide(lpPrefixString != nullptr ? lpPrefixString : ""), uUnique, &name);
  if (number != 0) {
    std::string narrow = plat::WideToAnsi(name);
    narrow.copy(lpTempFileName, narrow.size());
    lpTempFileName[narrow.size()] = '\0';
  }
  return number;
}

DWORD WINAPI GetShortPathNameW(LPCWSTR lpszLongPath, LPWSTR lpszShortPath, DWORD cchBuffer) {
  DWORD error = ERROR_SUCCESS;
  auto host = plat::MapArgument(lpszLongPath, &error);
  if (!host) {
    SetLastError(error);
    return 0;
  }
  struct stat st {};
  if (stat(host->c_str(), &st) != 0) {
    SetLastError(plat::ErrorFromErrno(errno, *host));
    return 0;
  }
  // No name here has a separate short form; the copy allows the two
  // buffers to be one.
  std::u16string path(lpszLongPath, plat::WideLength(lpszLongPath));
  return plat::CopyPathOut(path, lpszShortPath, cchBuffer);
}

DWORD WINAPI GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer,
                              LPWSTR* lpFilePart) {
  if (lpFileName == nullptr || *lpFileName == 0) {
    SetLastError(lpFileName == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_NAME);
    return 0;
  }
  std::u16string current;
  {
    plat::Folders& folders = plat::TheFolders();
    std::lock_guard guard(folders.lock);
    current = folders.current;
  }
  std::u16string full =
      plat::FullPath(std::u16string_view(lpFileName, plat::WideLength(lpFileName)), current);
  DWORD answer = plat::CopyPathOut(full, lpBuffer, nBufferLength);
  if (lpFilePart != nullptr && lpBuffer != nullptr && answer < nBufferLength) {
    size_t last = full.find_last_of(u'\\');
    *lpFilePart = last + 1 < full.size() ? lpBuffer + last + 1 : nullptr;
  }
  return answer;
}
