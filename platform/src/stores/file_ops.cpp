/*
 * Deletes, copies, moves and describes files, and makes and removes folders, on the host file
 * system in answer to Windows calls. An entry point has MapArgument turn the caller's path into a
 * host path, does the work there or in a helper that answers a Windows error, and reports failure
 * through the thread's last error. Deleting and moving a file run under ShareEntry::Exclusive, and
 * copying opens both ends with OpenHostFile, so opens on record in the share table are respected.
 * The ANSI forms check for null, widen the path and call the wide ones.
 */
#include "stores/file_ansi.h"
#include "stores/file_object.h"
#include "system/state.h"
#include "platform_shared/utf.h"

#include <platform/win/errors.h>
#include <platform/win/file.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace plat {
namespace {

namespace fs = std::filesystem;

// Returns FALSE so that a caller can set the last error and return in one statement.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  // An inode number is unique only within its device, so both must match. Two hard links to one
  // file count as the same file.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The drive folders themselves are never removed or renamed.
bool IsDriveFolder(const fs::path& host) {
  // Compares path text only, after removing "." and ".." parts: "<root>/x" is a drive folder,
  // "<root>/x/y" is not.
  return host.lexically_normal().parent_path() == fs::path(SystemRoot()).lexically_normal();
}

// Last component of a Windows path as the caller spelled it.
std::u16string LastComponent(std::u16string_view path) {
  // Trailing separators go first, or the search below would find an empty name.
  // "C:\Logs\Report.TXT. " gives "Report.TXT"; a path of separators alone gives an empty string.
  while (!path.empty() && (path.back() == u'\\' || path.back() == u'/')) {
    path.remove_suffix(1);
  }
  size_t cut = path.find_last_of(u"\\/");
  std::u16string_view name = cut == std::u16string_view::npos ? path : path.substr(cut + 1);
  // Windows drops dots and spaces at the end of a name, so they must not reach the host name.
  while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) {
    name.remove_suffix(1);
  }
  return std::u16string(name);
}

DWORD RemoveFile(const fs::path& host) {
  struct stat st {};
  if (lstat(host.c_str(), &st) != 0) {
    return ErrorFromErrno(errno, host);
  }
  // A file with no write bit at all counts as read-only: 0444 is refused, 0644 passes. The test is
  // needed because unlink asks for write permission on the folder, not on the file.
  if (S_ISDIR(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    return ERROR_ACCESS_DENIED;
  }
  return ShareEntry::Exclusive(st, kShareDelete, [&]() -> DWORD {
    struct stat now {};
    // The path may have come to name another file between the first lstat and this point, so the
    // identity is checked again before unlink.
    if (lstat(host.c_str(), &now) != 0 || !SameFile(now, st)) {
      return ERROR_FILE_NOT_FOUND;
    }
    return unlink(host.c_str()) == 0 ? ERROR_SUCCESS : ErrorFromErrno(errno, host);
  });
}

DWORD CopyContent(int from, int to) {
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    ssize_t n = read(from, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      return ERROR_READ_FAULT;
    }
    if (n == 0) {
      return ERROR_SUCCESS;
    }
    // The budget is taken before the block is written. A partial grant ends the copy with none of
    // this block written.
    if (TakeDiskBytes(static_cast<std::uint64_t>(n)) < static_cast<std::uint64_t>(n)) {
      return ERROR_DISK_FULL;
    }
    // One write may take less than asked: if 40000 of 65536 bytes go out, the next round starts at
    // offset 40000 with 25536 left.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(to, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) {
        continue;
      }
      if (w <= 0) {
        return errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
      }
      done += w;
    }
  }
}

DWORD CopyHostFile(const fs::path& from, const fs::path& to, bool fail_if_exists) {
  bool existed = false;
  DWORD error = ERROR_SUCCESS;
  auto source = OpenHostFile(from, {kShareRead, kShareAll, OPEN_EXISTING, 0}, &existed, &error);
  if (source == nullptr) {
    return error;
  }
  // Share 0 keeps others from opening the target while it is half written, whereas the source is
  // shared fully. CREATE_NEW makes the open itself refuse an existing target.
  auto target = OpenHostFile(
      to, {kShareWrite, 0, static_cast<DWORD>(fail_if_exists ? CREATE_NEW : CREATE_ALWAYS), 0},
      &existed, &error);
  if (target == nullptr) {
    return error;
  }
  error = CopyContent(source->fd(), target->fd());
  if (error != ERROR_SUCCESS) {
    // No half-copied file stays behind.
    target->Close();
    unlink(to.c_str());
    return error;
  }
  struct stat st {};
  if (fstat(source->fd(), &st) == 0) {
    // Set after the last write, since writing would move the modification time again. Failing to
    // carry the times over does not fail the copy.
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(target->fd(), times);
  }
  return ERROR_SUCCESS;
}

// Renames a file or folder. `to_windows` is the target as the caller spelled it, needed when only
// the case changes, because `to` then carries the spelling already on disk.
DWORD MoveHostPath(const fs::path& from, const fs::path& to, std::u16string_view to_windows,
                   DWORD flags) {
  struct stat source {};
  if (lstat(from.c_str(), &source) != 0) {
    return ErrorFromErrno(errno, from);
  }
  if (IsDriveFolder(from) || IsDriveFolder(to)) {
    return ERROR_ACCESS_DENIED;
  }
  fs::path target = to;
  struct stat existing {};
  bool replace = false;
  if (lstat(to.c_str(), &existing) == 0) {
    // Tested before the replace flag, so that renaming "a.txt" to "A.TXT" is not refused as an
    // existing target.
    if (SameFile(existing, source)) {
      // Only the case of the name changes: the target resolved to the source.
      target = to.parent_path() / ToUtf8(LastComponent(to_windows));
    } else if ((flags & MOVEFILE_REPLACE_EXISTING) == 0) {
      return ERROR_ALREADY_EXISTS;
    } else if (S_ISDIR(existing.st_mode) || S_ISDIR(source.st_mode)) {
      return ERROR_ACCESS_DENIED;
    } else {
      // The empty action makes this a pure question: does an open on record deny deleting the
      // target? Such a conflict is answered as ERROR_ACCESS_DENIED, while one on the source stays
      // ERROR_SHARING_VIOLATION.
      DWORD error = ShareEntry::Exclusive(existing, kShareDelete,
                                          [] { return static_cast<DWORD>(ERROR_SUCCESS); });
      if (error != ERROR_SUCCESS) {
        return error == ERROR_SHARING_VIOLATION ? ERROR_ACCESS_DENIED : error;
      }
      replace = true;
    }
  }
  auto rename_it = [&]() -> DWORD {
    // Plain rename overwrites, so it serves only an allowed replacement or a change of case.
    // Otherwise RENAME_NOREPLACE has the kernel refuse a target that appeared after the lstat
    // above.
    int rc = replace || target != to
                 ? rename(from.c_str(), target.c_str())
                 : renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (rc == 0) {
      return ERROR_SUCCESS;
    }
    return errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrorFromErrno(errno, target);
  };
  // Folders are renamed without asking the share table.
  if (S_ISDIR(source.st_mode)) {
    return rename_it();
  }
  return ShareEntry::Exclusive(source, kShareDelete, rename_it);
}

bool FillAttributeData(const fs::path& host, WIN32_FILE_ATTRIBUTE_DATA* data, DWORD* error) {
  struct stat st {};
  // Follows symbolic links, unlike the lstat used for deleting and moving. `data` is left
  // untouched on failure.
  if (stat(host.c_str(), &st) != 0) {
    *error = ErrorFromErrno(errno, host);
    return false;
  }
  *data = AttributeDataOf(st);
  return true;
}

}  // namespace
}  // namespace plat

using plat::Fail;

BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) {
  DWORD error = ERROR_SUCCESS;
  auto host = plat::MapArgument(lpFileName, &error);
  if (host) {
    error = plat::RemoveFile(*host);
  }
  return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
  if (lpFileName == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  return DeleteFileW(plat::AnsiToWide(lpFileName).c_str());
}

BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
  DWORD error = ERROR_SUCCESS;
  auto from = plat::MapArgument(lpExistingFileName, &error);
  // The second path is mapped only if the first was, so the error of the first is the one
  // reported.
  auto to = from ? plat::MapArgument(lpNewFileName, &error) : std::nullopt;
  if (to) {
    error = plat::CopyHostFile(*from, *to, bFailIfExists != FALSE);
  }
  if (error != ERROR_SUCCESS) {
    return Fail(error);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
  if ((dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT) != 0) {
    return Fail(ERROR_NOT_SUPPORTED);  // there is no reboot to wait for
  }
  DWORD error = ERROR_SUCCESS;
  auto from = plat::MapArgument(lpExistingFileName, &error);
  auto to = from ? plat::MapArgument(lpNewFileName, &error) : std::nullopt;
  if (to) {
    // lpNewFileName cannot be null here, as MapArgument refuses null and `to` would then be empty.
    error = plat::MoveHostPath(
        *from, *to, std::u16string_view(lpNewFileName, plat::WideLength(lpNewFileName)), dwFlags);
  }
  return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

BOOL WINAPI MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
  // Without MOVEFILE_REPLACE_EXISTING, an existing other target gives ERROR_ALREADY_EXISTS.
  // MoveHostPath does not look at MOVEFILE_COPY_ALLOWED.
  return MoveFileExW(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES) {
  DWORD error = ERROR_SUCCESS;
  auto host = plat::MapArgument(lpPathName, &error);
  if (!host) {
    return Fail(error);
  }
  if (mkdir(host->c_str(), 0777) != 0) {
    // ENOENT from mkdir means that a parent folder is missing, hence the path error and not the
    // file one. EEXIST covers a file of that name as well as a folder.
    return Fail(errno == EEXIST   ? ERROR_ALREADY_EXISTS
                : errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                  : plat::ErrorFromErrno(errno, *host));
  }
  return TRUE;
}

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  if (lpPathName == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  return CreateDirectoryW(plat::AnsiToWide(lpPathName).c_str(), lpSecurityAttributes);
}

BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName) {
  DWORD error = ERROR_SUCCESS;
  auto host = plat::MapArgument(lpPathName, &error);
  if (!host) {
    return Fail(error);
  }
  struct stat st {};
  if (lstat(host->c_str(), &st) != 0) {
    return Fail(plat::ErrorFromErrno(errno, *host));
  }
  // lstat does not follow links, so a symbolic link to a folder is refused here too.
  if (!S_ISDIR(st.st_mode)) {
    return Fail(ERROR_DIRECTORY);
  }
  if (plat::IsDriveFolder(*host)) {
    return Fail(ERROR_ACCESS_DENIED);
  }
  if (rmdir(host->c_str()) != 0) {
    return Fail(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : plat::ErrorFromErrno(errno, *host));
  }
  return TRUE;
}

BOOL WINAPI GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId,
                                 LPVOID lpFileInformation) {
  // Only the standard level is served, which fixes the type the buffer is cast to below.
  if (fInfoLevelId != GetFileExInfoStandard || lpFileInformation == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  DWORD error = ERROR_SUCCESS;
  auto host = plat::MapArgument(lpFileName, &error);
  if (!host || !plat::FillAttributeData(
                   *host, static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(lpFileInformation), &error)) {
    return Fail(error);
  }
  return TRUE;
}

DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(lpFileName, GetFileExInfoStandard, &data)) {
    // The last error was already set by GetFileAttributesExW.
    return INVALID_FILE_ATTRIBUTES;
  }
  return data.dwFileAttributes;
}

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
  if (lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  return GetFileAttributesW(plat::AnsiToWide(lpFileName).c_str());
}
