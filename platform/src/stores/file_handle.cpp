#include "stores/file_ansi.h"
#include "stores/file_object.h"
#include "system/state.h"
#include "platform_shared/utf.h"

#include <platform/control.h>
#include <platform/win/errors.h>
#include <platform/win/file.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <mutex>

namespace plat {

constinit const HandleKind kFileKind{"file", true};

namespace {

namespace fs = std::filesystem;

struct DiskBudget {
  std::mutex lock;
  std::optional<std::uint64_t> free_bytes;
  DWORD short_write = 0;
};

DiskBudget& Budget() {
  static DiskBudget budget;
  return budget;
}

const ResetHook kResetBudget([] {
  DiskBudget& budget = Budget();
  std::lock_guard guard(budget.lock);
  budget.free_bytes.reset();
  budget.short_write = 0;
});

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::shared_ptr<FileObject> GetFile(HANDLE handle) {
  return GetHandle<FileObject>(handle, kFileKind);
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Bytes `count` more at the file position may add to the file's size.
std::uint64_t Growth(int fd, std::uint64_t count, std::uint64_t* position, std::uint64_t* size) {
  struct stat st {};
  off_t pos = lseek(fd, 0, SEEK_CUR);
  if (pos < 0 || fstat(fd, &st) != 0) {
    return 0;
  }
  *position = static_cast<std::uint64_t>(pos);
  *size = static_cast<std::uint64_t>(st.st_size);
  std::uint64_t end = *position + count;
  return end > *size ? end - *size : 0;
}

}  // namespace

std::uint64_t TakeDiskBytes(std::uint64_t wanted) {
  DiskBudget& budget = Budget();
  std::lock_guard guard(budget.lock);
  if (!budget.free_bytes) {
    return wanted;
  }
  std::uint64_t granted = std::min(wanted, *budget.free_bytes);
  *budget.free_bytes -= granted;
  return granted;
}

bool DiskBudgetSet() {
  DiskBudget& budget = Budget();
  std::lock_guard guard(budget.lock);
  return budget.free_bytes.has_value();
}

DWORD ShortWriteLimit() {
  DiskBudget& budget = Budget();
  std::lock_guard guard(budget.lock);
  return budget.short_write;
}

FileObject::FileObject(int fd, DWORD access, fs::path host, bool delete_on_close, ShareEntry share)
    : HandleObject(kFileKind),
      fd_(fd),
      access_(access),
      host_(std::move(host)),
      delete_on_close_(delete_on_close),
      share_(std::move(share)) {}

FileObject::~FileObject() {
  FileObject::Close();
  close(fd_);
}

DWORD FileObject::Close() {
  if (closed_) {
    return ERROR_SUCCESS;
  }
  closed_ = true;
  if (delete_on_close_) {
    struct stat by_path {
    }, by_fd{};
    if (stat(host_.c_str(), &by_path) == 0 && fstat(fd_, &by_fd) == 0 && SameFile(by_path, by_fd)) {
      unlink(host_.c_str());
    }
  }
  share_.Release();
  return ERROR_SUCCESS;
}

DWORD AccessSet(DWORD desired_access) {
  DWORD set = 0;
  if ((desired_access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) != 0) {
    set |= kShareRead;
  }
  if ((desired_access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0) {
    set |= kShareWrite;
  }
  if ((desired_access & (DELETE | GENERIC_ALL)) != 0) {
    set |= kShareDelete;
  }
  return set;
}

std::shared_ptr<FileObject> OpenHostFile(const fs::path& host, const OpenRequest& request,
                                         bool* existed, DWORD* error) {
  bool reading = (request.access & kShareRead) != 0;
  bool writing = (request.access & kShareWrite) != 0;
  int mode = O_CLOEXEC | (reading && writing ? O_RDWR : writing ? O_WRONLY : O_RDONLY);
  mode_t permissions = (request.flags_and_attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  // A file removed or replaced between opening and recording the open is
  // opened again; a few rounds settle any such race.
  // A folder or a special file where the file is asked for is refused (a
  // FIFO never waited on), and what the system refused is noted.
  const ctl::HostOperation operation = writing ? ctl::HostOperation::kWrite
                                               : ctl::HostOperation::kRead;
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = -1;
    *existed = true;
    switch (request.disposition) {
      case CREATE_NEW:
        fd = OpenRootFile(host, mode | O_CREAT | O_EXCL, permissions, operation);
        *existed = false;
        break;
      case CREATE_ALWAYS:
      case OPEN_ALWAYS:
        fd = OpenRootFile(host, mode | O_CREAT | O_EXCL, permissions, operation);
        if (fd >= 0) {
          *existed = false;
        } else if (errno == EEXIST) {
          fd = OpenRootFile(host, mode, 0, operation);
          if (fd < 0 && errno == ENOENT) {
            continue;
          }
        }
        break;
      default:
        fd = OpenRootFile(host, mode, 0, operation);
        break;
    }
    if (fd < 0) {
      *error = ErrorFromErrno(errno, host, operation);
      return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      close(fd);
      *error = ERROR_ACCESS_DENIED;
      return nullptr;
    }
    ShareEntry share;
    if (request.access != 0) {
      DWORD share_error = share.Acquire(st, request.access, request.share, [&] {
        struct stat now {};
        return stat(host.c_str(), &now) == 0 && SameFile(now, st);
      });
      if (share_error != ERROR_SUCCESS) {
        close(fd);
        if (share_error == ERROR_FILE_NOT_FOUND) {
          continue;
        }
        *error = share_error;
        return nullptr;
      }
    }
    bool truncate = request.disposition == TRUNCATE_EXISTING ||
                    (request.disposition == CREATE_ALWAYS && *existed);
    if (truncate && st.st_size > 0 && ftruncate(fd, 0) != 0 && ::truncate(host.c_str(), 0) != 0) {
      *error = ErrorFromErrno(errno, host);
      close(fd);
      return nullptr;
    }
    if (truncate || !*existed) {
      StampWriteTime(fd);
    }
    *error = ERROR_SUCCESS;
    return std::make_shared<FileObject>(
        fd, request.access, host, (request.flags_and_attributes & FILE_FLAG_DELETE_ON_CLOSE) != 0,
        std::move(share));
  }
  *error = ERROR_SHARING_VIOLATION;
  return nullptr;
}

}  // namespace plat

using plat::Fail;

HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE) {
  if (dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING ||
      (dwShareMode & ~plat::kShareAll) != 0 ||
      (dwCreationDisposition == TRUNCATE_EXISTING &&
       (plat::AccessSet(dwDesiredAccess) & plat::kShareWrite) == 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if ((dwFlagsAndAttributes & FILE_FLAG_OVERLAPPED) != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);  // every handle here is synchronous
    return INVALID_HANDLE_VALUE;
  }
  DWORD error = ERROR_SUCCESS;
  auto host = plat::MapArgument(lpFileName, &error);
  if (!host) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  plat::OpenRequest request{plat::AccessSet(dwDesiredAccess), dwShareMode, dwCreationDisposition,
                            dwFlagsAndAttributes};
  bool existed = false;
  auto file = plat::OpenHostFile(*host, request, &existed, &error);
  if (file == nullptr) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = plat::AddHandle(std::move(file));
  bool says_existed =
      existed && (dwCreationDisposition == OPEN_ALWAYS || dwCreationDisposition == CREATE_ALWAYS);
  SetLastError(says_existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  if (lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string name = plat::AnsiToWide(lpFileName);
  return CreateFileW(name.c_str(), dwDesiredAccess, dwShareMode, lpSecurityAttributes,
                     dwCreationDisposition, dwFlagsAndAttributes, hTemplateFile);
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
  auto file = plat::GetFile(hFile);
  if (file == nullptr) {
    return FALSE;
  }
  if (lpOverlapped != nullptr || lpNumberOfBytesRead == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  *lpNumberOfBytesRead = 0;
  if (nNumberOfBytesToRead == 0) {
    return TRUE;
  }
  if (lpBuffer == nullptr) {
    return Fail(ERROR_NOACCESS);
  }
  if (!file->can_read()) {
    return Fail(ERROR_ACCESS_DENIED);
  }
  auto* out = static_cast<char*>(lpBuffer);
  DWORD done = 0;
  while (done < nNumberOfBytesToRead) {
    ssize_t n = read(file->fd(), out + done, nNumberOfBytesToRead - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      *lpNumberOfBytesRead = done;
      plat::NoteRefusal(errno, file->host(), ctl::HostOperation::kRead);
      return Fail(ERROR_READ_FAULT);
    }
    if (n == 0) {
      break;
    }
    done += static_cast<DWORD>(n);
  }
  *lpNumberOfBytesRead = done;
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  auto file = plat::GetFile(hFile);
  if (file == nullptr) {
    return FALSE;
  }
  if (lpOverlapped != nullptr || lpNumberOfBytesWritten == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  *lpNumberOfBytesWritten = 0;
  if (nNumberOfBytesToWrite == 0) {
    return TRUE;
  }
  if (lpBuffer == nullptr) {
    return Fail(ERROR_NOACCESS);
  }
  if (!file->can_write()) {
    return Fail(ERROR_ACCESS_DENIED);
  }
  DWORD count = nNumberOfBytesToWrite;
  if (DWORD limit = plat::ShortWriteLimit(); limit != 0 && count > limit) {
    count = limit;
  }
  std::uint64_t position = 0;
  std::uint64_t size = 0;
  // The position and size matter only to a disk that is running out.
  std::uint64_t growth =
      plat::DiskBudgetSet() ? plat::Growth(file->fd(), count, &position, &size) : 0;
  bool disk_full = false;
  if (growth > 0) {
    std::uint64_t granted = plat::TakeDiskBytes(growth);
    if (granted < growth) {
      // Only the bytes up to the old end plus what the disk still holds.
      std::uint64_t end = size + granted;
      count =
          end > position ? static_cast<DWORD>(std::min<std::uint64_t>(count, end - position)) : 0;
      disk_full = true;
    }
  }
  const auto* in = static_cast<const char*>(lpBuffer);
  DWORD done = 0;
  while (done < count) {
    ssize_t n = write(file->fd(), in + done, count - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      *lpNumberOfBytesWritten = done;
      const int err = n < 0 ? errno : ENOSPC;
      plat::NoteRefusal(err, file->host(), ctl::HostOperation::kWrite);
      // EFBIG: the process's limit on file sizes (SIGXFSZ ignored).
      return Fail(err == ENOSPC || err == EDQUOT ? ERROR_DISK_FULL
                  : err == EFBIG                 ? ERROR_FILE_TOO_LARGE
                                                 : ERROR_WRITE_FAULT);
    }
    done += static_cast<DWORD>(n);
  }
  *lpNumberOfBytesWritten = done;
  // The write itself gave the file the host's time; a platform clock of
  // its own must restamp it.
  if (done > 0 && !plat::ClockIsHost()) {
    plat::StampWriteTime(file->fd());
  }
  return disk_full ? Fail(ERROR_DISK_FULL) : TRUE;
}

BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove,
                             PLARGE_INTEGER lpNewFilePointer, DWORD dwMoveMethod) {
  auto file = plat::GetFile(hFile);
  if (file == nullptr) {
    return FALSE;
  }
  if (liDistanceToMove.QuadPart == 0 && (dwMoveMethod == FILE_CURRENT || dwMoveMethod == FILE_END)) {
    // Asking where the position is, or moving to the end: one host call.
    off_t now = lseek(file->fd(), 0, dwMoveMethod == FILE_CURRENT ? SEEK_CUR : SEEK_END);
    if (now < 0) {
      return Fail(ERROR_INVALID_HANDLE);
    }
    if (lpNewFilePointer != nullptr) {
      lpNewFilePointer->QuadPart = now;
    }
    return TRUE;
  }
  std::int64_t base = 0;
  if (dwMoveMethod == FILE_CURRENT) {
    base = lseek(file->fd(), 0, SEEK_CUR);
  } else if (dwMoveMethod == FILE_END) {
    struct stat st {};
    base = fstat(file->fd(), &st) == 0 ? st.st_size : -1;
  } else if (dwMoveMethod != FILE_BEGIN) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  if (base < 0) {
    return Fail(ERROR_INVALID_HANDLE);
  }
  std::int64_t target = 0;
  if (__builtin_add_overflow(base, liDistanceToMove.QuadPart, &target) || target < 0) {
    return Fail(ERROR_NEGATIVE_SEEK);
  }
  if (lseek(file->fd(), static_cast<off_t>(target), SEEK_SET) < 0) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  if (lpNewFilePointer != nullptr) {
    lpNewFilePointer->QuadPart = target;
  }
  return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                            DWORD dwMoveMethod) {
  LARGE_INTEGER distance{};
  if (lpDistanceToMoveHigh != nullptr) {
    distance.QuadPart = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(*lpDistanceToMoveHigh)) << 32) |
        static_cast<std::uint32_t>(lDistanceToMove));
  } else {
    distance.QuadPart = lDistanceToMove;
  }
  LARGE_INTEGER result{};
  if (!SetFilePointerEx(hFile, distance, &result, dwMoveMethod)) {
    return INVALID_SET_FILE_POINTER;
  }
  if (lpDistanceToMoveHigh != nullptr) {
    *lpDistanceToMoveHigh = static_cast<LONG>(result.QuadPart >> 32);
  }
  // A position whose low part is all ones is told apart by the last error.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(result.QuadPart);
}

BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
  auto file = plat::GetFile(hFile);
  if (file == nullptr) {
    return FALSE;
  }
  if (lpFileSize == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  struct stat st {};
  if (fstat(file->fd(), &st) != 0) {
    return Fail(ERROR_INVALID_HANDLE);
  }
  lpFileSize->QuadPart = st.st_size;
  return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(hFile, &size)) {
    return INVALID_FILE_SIZE;
  }
  if (lpFileSizeHigh != nullptr) {
    *lpFileSizeHigh = static_cast<DWORD>(static_cast<std::uint64_t>(size.QuadPart) >> 32);
  }
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size.QuadPart);
}

BOOL WINAPI SetEndOfFile(HANDLE hFile) {
  auto file = plat::GetFile(hFile);
  if (file == nullptr) {
    return FALSE;
  }
  if (!file->can_write()) {
    return Fail(ERROR_ACCESS_DENIED);
  }
  std::uint64_t position = 0;
  std::uint64_t size = 0;
  std::uint64_t growth = plat::Growth(file->fd(), 0, &position, &size);
  if (growth > 0 && plat::TakeDiskBytes(growth) < growth) {
    return Fail(ERROR_DISK_FULL);
  }
  if (ftruncate(file->fd(), static_cast<off_t>(position)) != 0) {
    return Fail(errno == ENOSPC ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED);
  }
  plat::StampWriteTime(file->fd());
  return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
  auto file = plat::GetFile(hFile);
  if (file == nullptr) {
    return FALSE;
  }
  if (!file->can_write()) {
    return Fail(ERROR_ACCESS_DENIED);
  }
  if (fdatasync(file->fd()) != 0 && errno != EINVAL) {
    return Fail(ERROR_WRITE_FAULT);
  }
  return TRUE;
}

namespace ctl {

void SetDiskFreeBytes(std::optional<std::uint64_t> bytes) {
  plat::DiskBudget& budget = plat::Budget();
  std::lock_guard guard(budget.lock);
  budget.free_bytes = bytes;
}

std::optional<std::uint64_t> DiskFreeBytes() {
  plat::DiskBudget& budget = plat::Budget();
  std::lock_guard guard(budget.lock);
  return budget.free_bytes;
}

void SetShortWrites(DWORD max_bytes_per_call) {
  plat::DiskBudget& budget = plat::Budget();
  std::lock_guard guard(budget.lock);
  budget.short_write = max_bytes_per_call;
}

}  // namespace ctl
