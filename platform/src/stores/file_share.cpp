#include "stores/file_object.h"

#include "system/state.h"

#include <platform/win/errors.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace plat {
namespace {

namespace fs = std::filesystem;

// Bytes of a lock file: the guard serialises checks and records; an open
// holds a shared lock on the byte of each access it has and of each access
// it denies to others.
constexpr off_t kGuardByte = 0;
constexpr off_t kAccessBase = 1;
constexpr off_t kDenyBase = 4;
constexpr int kModes = 3;

bool SetLock(int fd, short type, off_t start, bool wait) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = 1;
  for (;;) {
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) {
      return true;
    }
    if (errno != EINTR) {
      return false;
    }
  }
}

// Whether an open other than the one of `fd` holds a byte of the range.
bool HeldByOther(int fd, off_t start, off_t length = 1) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) {
    return true;  // cannot tell: be safe and refuse
  }
  return lock.l_type != F_UNLCK;
}

fs::path LockPath(const struct stat& st) {
  char name[64];
  std::snprintf(name, sizeof name, "%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  return fs::path(SystemRoot()) / ".share" / name;
}

// Opens the lock file of a host file and takes its guard; -1 with the
// error. A lock file removed while we waited is opened again.
int OpenGuarded(const fs::path& path, DWORD* error) {
  bool made_folder = false;
  for (;;) {
    int fd = OpenRootFile(path, O_RDWR | O_CREAT, 0666, ctl::HostOperation::kLock);
    if (fd < 0 && errno == ENOENT && !made_folder) {
      // The folder of lock files comes with the first open under a root.
      std::error_code ec;
      fs::create_directories(path.parent_path(), ec);
      made_folder = true;
      continue;
    }
    if (fd < 0) {
      *error = ErrorFromErrno(errno, path, ctl::HostOperation::kLock);
      return -1;
    }
    struct stat own {};
    if (!SetLock(fd, F_WRLCK, kGuardByte, true) || fstat(fd, &own) != 0) {
      *error = ErrorFromErrno(errno, path);
      close(fd);
      return -1;
    }
    if (own.st_nlink > 0) {
      return fd;
    }
    close(fd);
  }
}

// Whether another open holds any access or deny byte: when none does, as
// with a file nobody else has open, one probe answers for all of them.
bool AnyOpenOnRecord(int fd) {
  return HeldByOther(fd, kAccessBase, kDenyBase + kModes - kAccessBase);
}

DWORD Conflict(int fd, DWORD access, DWORD share) {
  if (!AnyOpenOnRecord(fd)) {
    return ERROR_SUCCESS;
  }
  for (int mode = 0; mode < kModes; ++mode) {
    DWORD bit = 1u << mode;
    if (((access & bit) != 0 && HeldByOther(fd, kDenyBase + mode)) ||
        ((share & bit) == 0 && HeldByOther(fd, kAccessBase + mode))) {
      return ERROR_SHARING_VIOLATION;
    }
  }
  return ERROR_SUCCESS;
}

// With the guard held: removes the lock file once no open is on record.
void RemoveIfUnused(int fd, const fs::path& path) {
  if (!AnyOpenOnRecord(fd)) {
    unlink(path.c_str());
  }
}

}  // namespace

void RemoveUnheldShareEntries() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(SystemRoot()) / ".share", ec)) {
    const int fd = open(entry.path().c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      continue;
    }
    // An open under way holds the guard: its file stays. One removed meanwhile
    // is opened again by whoever waits for its guard.
    struct stat own {};
    if (SetLock(fd, F_WRLCK, kGuardByte, false) && fstat(fd, &own) == 0 && S_ISREG(own.st_mode) &&
        own.st_nlink > 0) {
      RemoveIfUnused(fd, entry.path());
    }
    close(fd);
  }
}

DWORD ShareEntry::Acquire(const struct stat& st, DWORD access, DWORD share,
                          const std::function<bool()>& still_there) {
  Release();
  fs::path path = LockPath(st);
  DWORD error = ERROR_SUCCESS;
  int fd = OpenGuarded(path, &error);
  if (fd < 0) {
    return error;
  }
  if (!still_there()) {
    error = ERROR_FILE_NOT_FOUND;
  } else {
    error = Conflict(fd, access, share);
  }
  if (error != ERROR_SUCCESS) {
    RemoveIfUnused(fd, path);
    close(fd);
    return error;
  }
  for (int mode = 0; mode < kModes; ++mode) {
    DWORD bit = 1u << mode;
    bool ok = ((access & bit) == 0 || SetLock(fd, F_RDLCK, kAccessBase + mode, false)) &&
              ((share & bit) != 0 || SetLock(fd, F_RDLCK, kDenyBase + mode, false));
    if (!ok) {
      error = ErrorFromErrno(errno, path);
      close(fd);
      return error;
    }
  }
  SetLock(fd, F_UNLCK, kGuardByte, false);
  fd_ = fd;
  path_ = std::move(path);
  return ERROR_SUCCESS;
}

DWORD ShareEntry::Exclusive(const struct stat& st, DWORD access,
                            const std::function<DWORD()>& action) {
  fs::path path = LockPath(st);
  DWORD error = ERROR_SUCCESS;
  int fd = OpenGuarded(path, &error);
  if (fd < 0) {
    return error;
  }
  error = Conflict(fd, access, kShareAll);
  if (error == ERROR_SUCCESS) {
    error = action();
  }
  RemoveIfUnused(fd, path);
  close(fd);
  return error;
}

void ShareEntry::Release() {
  if (fd_ < 0) {
    return;
  }
  // The open's own descriptor takes the guard and gives up its bytes; the
  // lock file is still linked, as this open kept its bytes till now.
  int fd = fd_;
  fd_ = -1;
  if (SetLock(fd, F_WRLCK, kGuardByte, true)) {
    struct flock bytes {};
    bytes.l_type = F_UNLCK;
    bytes.l_whence = SEEK_SET;
    bytes.l_start = kAccessBase;
    bytes.l_len = kDenyBase + kModes - kAccessBase;
    if (fcntl(fd, F_OFD_SETLK, &bytes) == 0) {
      RemoveIfUnused(fd, path_);
    }
  }
  close(fd);  // drops whatever this open still holds
}

}  // namespace plat
