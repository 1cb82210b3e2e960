// What the host system refused of the files under the root, kept for the
// control side, and the one way the layer opens, reads and replaces a
// plain file there: a folder or a special file standing where a file is
// kept is refused before anything reads it or waits on it.
#include "stores/file_object.h"
#include "stores/temp_files.h"

#include <platform/control/files.h>
#include <platform/win/errors.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace plat {
namespace {

std::mutex g_refusal_lock;
unsigned long long g_refusals = 0;
ctl::HostRefusal g_last_refusal;

}  // namespace

void NoteRefusal(int err, const std::filesystem::path& host, ctl::HostOperation operation) {
  // A file that is not there (or is, where a new one was asked for) is the
  // Windows error's to say; EINTR is retried, and EAGAIN is a lock another
  // holds, not a refusal of the file.
  if (err == 0 || err == ENOENT || err == EEXIST || err == EINTR || err == EAGAIN) return;
  std::lock_guard guard(g_refusal_lock);
  ++g_refusals;
  g_last_refusal = ctl::HostRefusal{err, operation, host};
}

int OpenRootFile(const std::filesystem::path& host, int flags, mode_t mode,
                 ctl::HostOperation operation) {
  // Without O_NONBLOCK an open of a FIFO waits for its other end.
  int fd = ::open(host.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode);
  if (fd < 0) {
    const int err = errno;
    NoteRefusal(err, host, operation);
    errno = err;
    return -1;
  }
  struct stat st {};
  int err = 0;
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (S_ISDIR(st.st_mode)) {
    err = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    err = ENXIO;
  } else if ((flags & O_NONBLOCK) == 0) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  if (err != 0) {
    ::close(fd);
    NoteRefusal(err, host, operation);
    errno = err;
    return -1;
  }
  return fd;
}

}  // namespace plat

namespace ctl {

unsigned long long HostRefusalMark() {
  std::lock_guard guard(plat::g_refusal_lock);
  return plat::g_refusals;
}

std::optional<HostRefusal> HostRefusalSince(unsigned long long mark) {
  std::lock_guard guard(plat::g_refusal_lock);
  if (plat::g_refusals <= mark) return std::nullopt;
  return plat::g_last_refusal;
}

int OpenHostFile(const std::filesystem::path& file, int flags, mode_t mode,
                 HostOperation operation) {
  return plat::OpenRootFile(file, flags, mode, operation);
}

DWORD ReadHostFile(const std::filesystem::path& file, std::string* text) {
  text->clear();
  const int fd = plat::OpenRootFile(file, O_RDONLY, 0, HostOperation::kRead);
  if (fd < 0) {
    return errno == ENOENT ? ERROR_FILE_NOT_FOUND
                           : plat::ErrorFromErrno(errno, file, HostOperation::kRead);
  }
  char buffer[16384];
  DWORD error = ERROR_SUCCESS;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = plat::ErrorFromErrno(errno, file, HostOperation::kRead);
      text->clear();
      break;
    }
    if (n == 0) break;
    text->append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return error;
}

DWORD WriteHostFileWhole(const std::filesystem::path& file, std::string_view text) {
  // What stands there is replaced only when it is a plain file the
  // process could have written in place.
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) {
    const int err = S_ISDIR(st.st_mode)                                     ? EISDIR
                    : !S_ISREG(st.st_mode)                                  ? ENXIO
                    : ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0 ? errno
                                                                                 : 0;
    if (err != 0) return plat::ErrorFromErrno(err, file, HostOperation::kWrite);
  }
  std::filesystem::path temp;
  const int fd = plat::MakeTempBeside(file, 0644, &temp);
  if (fd < 0) return plat::ErrorFromErrno(errno, temp, HostOperation::kCreate);
  DWORD error = ERROR_SUCCESS;
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = plat::ErrorFromErrno(n < 0 ? errno : ENOSPC, temp, HostOperation::kWrite);
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0 && error == ERROR_SUCCESS) {
    error = plat::ErrorFromErrno(errno, temp, HostOperation::kWrite);
  }
  if (error == ERROR_SUCCESS && ::rename(temp.c_str(), file.c_str()) != 0) {
    error = plat::ErrorFromErrno(errno, file, HostOperation::kRename);
  }
  if (error != ERROR_SUCCESS) ::unlink(temp.c_str());
  return error;
}

}  // namespace ctl
