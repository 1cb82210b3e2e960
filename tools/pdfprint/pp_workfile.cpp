#include "pp_workfile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

std::atomic<int> g_refused{0};

// A working file: its descriptor, and whether a write to it was refused
// (what comes after is dropped: the print fails once the drawing ends).
struct WorkFile {
  int fd = -1;
  bool refused = false;
};

ssize_t WriteWork(void* cookie, const char* data, size_t size) {
  auto* file = static_cast<WorkFile*>(cookie);
  for (size_t done = 0; !file->refused && done < size;) {
    const ssize_t wrote = ::write(file->fd, data + done, size - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      int expected = 0;
      g_refused.compare_exchange_strong(expected, wrote < 0 ? errno : ENOSPC);
      file->refused = true;
      break;
    }
    done += static_cast<size_t>(wrote);
  }
  return static_cast<ssize_t>(size);
}

ssize_t ReadWork(void* cookie, char* data, size_t size) {
  auto* file = static_cast<WorkFile*>(cookie);
  ssize_t got;
  do {
    got = ::read(file->fd, data, size);
  } while (got < 0 && errno == EINTR);
  return got;
}

int SeekWork(void* cookie, off64_t* offset, int whence) {
  const off64_t at = ::lseek64(static_cast<WorkFile*>(cookie)->fd, *offset, whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

int CloseWork(void* cookie) {
  auto* file = static_cast<WorkFile*>(cookie);
  const int closed = ::close(file->fd);
  delete file;
  return closed;
}

// A file of the temporary folder the C library's own tmpfile uses, gone
// once closed.
int OpenAnonymous() {
  const int fd = ::open(P_tmpdir, O_TMPFILE | O_RDWR | O_EXCL, 0600);
  if (fd >= 0) return fd;
  char name[] = P_tmpdir "/pdfprintXXXXXX";
  const int named = ::mkstemp(name);
  if (named >= 0) ::unlink(name);
  return named;
}

}  // namespace

int pp_TakeWorkFileError() { return g_refused.exchange(0); }

std::string pp_WorkFileErrorLine(int error) {
  if (error == EFBIG) return "file too large (a limit on file sizes)";
  if (error == ENOSPC || error == EDQUOT)
    return "the disk is full (the temporary folder " P_tmpdir " cannot hold the pages)";
  return std::string("a working file cannot be written: ") + std::strerror(error);
}

// In place of the C library's: the same file, written through WriteWork.
// (The command's link exports them, so that the libraries it loads call
// these.)
extern "C" __attribute__((visibility("default"))) FILE* tmpfile() {
  const int fd = OpenAnonymous();
  if (fd < 0) return nullptr;
  auto* file = new (std::nothrow) WorkFile{fd, false};
  FILE* stream = file != nullptr
                     ? ::fopencookie(file, "w+", {ReadWork, WriteWork, SeekWork, CloseWork})
                     : nullptr;
  if (stream == nullptr) {
    const int error = errno;
    ::close(fd);
    delete file;
    errno = error;
  }
  return stream;
}
extern "C" __attribute__((visibility("default"))) FILE* tmpfile64() { return tmpfile(); }
