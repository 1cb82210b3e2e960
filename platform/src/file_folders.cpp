#include "file_ansi.h"
#include "file_object.h"
#include "paths.h"
#include "state.h"
#include "utf.h"

#include <platform/win/errors.h>
#include <platform/win/file.h>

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

std::u16string TempFolder() { return u"C:\\Users\\" + std::u16string(kDefaultUser) + u"\\AppData\\Local\\Temp\\"; }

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
