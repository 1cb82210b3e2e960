#include "stores/file_object.h"

#include "stores/paths.h"
#include "platform_shared/utf.h"

#include <platform/win/errors.h>
#include <platform/win/file.h>
#include <platform/win/sysinfo.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace plat {
namespace {

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kEpochDifference = 116444736000000000LL;

}  // namespace

DWORD ErrorFromErrno(int err, const std::filesystem::path& host, ctl::HostOperation operation) {
  NoteRefusal(err, host, operation);
  switch (err) {
    case ENOENT: {
      std::error_code ec;
      return std::filesystem::is_directory(host.parent_path(), ec) ? ERROR_FILE_NOT_FOUND
                                                                   : ERROR_PATH_NOT_FOUND;
    }
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENXIO:
    case EBUSY:
      return ERROR_ACCESS_DENIED;
    case EROFS:
      return ERROR_WRITE_PROTECT;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case EFBIG:
      return ERROR_FILE_TOO_LARGE;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    default:
      return ERROR_GEN_FAILURE;
  }
}

std::optional<std::filesystem::path> MapArgument(const WCHAR* windows_path, DWORD* error) {
  if (windows_path == nullptr) {
    *error = ERROR_INVALID_PARAMETER;
    return std::nullopt;
  }
  return MapPath(std::u16string_view(windows_path, WideLength(windows_path)), error);
}

FILETIME FileTimeFromHost(const struct timespec& ts) {
  std::int64_t ticks =
      static_cast<std::int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100 + kEpochDifference;
  if (ticks < 0) {
    ticks = 0;
  }
  auto value = static_cast<std::uint64_t>(ticks);
  return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

struct timespec HostTimeFromFileTime(const FILETIME& ft) {
  std::int64_t ticks =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) |
                                ft.dwLowDateTime) -
      kEpochDifference;
  struct timespec ts {};
  ts.tv_sec = static_cast<time_t>(ticks / 10000000);
  ts.tv_nsec = static_cast<long>(ticks % 10000000) * 100;
  if (ts.tv_nsec < 0) {
    ts.tv_sec -= 1;
    ts.tv_nsec += 1000000000L;
  }
  return ts;
}

void StampWriteTime(int fd) {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1] = HostTimeFromFileTime(now);
  futimens(fd, times);
}

DWORD AttributesOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) {
    return FILE_ATTRIBUTE_DIRECTORY;
  }
  DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    attributes |= FILE_ATTRIBUTE_READONLY;
  }
  return attributes;
}

WIN32_FILE_ATTRIBUTE_DATA AttributeDataOf(const struct stat& st) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  data.dwFileAttributes = AttributesOf(st);
  // The host keeps no creation time; the last change stands in for it.
  data.ftCreationTime = FileTimeFromHost(st.st_mtim);
  data.ftLastAccessTime = FileTimeFromHost(st.st_atim);
  data.ftLastWriteTime = FileTimeFromHost(st.st_mtim);
  auto size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
  data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data.nFileSizeLow = static_cast<DWORD>(size);
  return data;
}

DWORD CopyPathOut(std::u16string_view text, WCHAR* buffer, DWORD size) {
  if (buffer == nullptr || size <= text.size()) {
    return static_cast<DWORD>(text.size() + 1);
  }
  // The text may be the caller's own buffer (GetShortPathNameW in place).
  std::memmove(buffer, text.data(), text.size() * sizeof(WCHAR));
  buffer[text.size()] = 0;
  return static_cast<DWORD>(text.size());
}

}  // namespace plat
