// One command at a time checks and installs the printers of a system root:
// another command waits until the install record and the files it names
// agree again, rather than taking the new files of an install under way
// for damaged ones. The same lock of another name serialises another
// root-wide step: the making of a print's files that a killed print leaves
// (made and held by a print at once) with their removal by the next print.
#pragma once

#include <platform/control.h>

#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

inline constexpr const char* kLeftoversLock = "pdfprint-leftovers.lock";

class InstallLock {
 public:
  explicit InstallLock(const char* name = "pdfprint-install.lock") {
    const std::filesystem::path file = std::filesystem::path(ctl::SystemRoot()) / name;
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~InstallLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  InstallLock(const InstallLock&) = delete;
  InstallLock& operator=(const InstallLock&) = delete;

 private:
  int fd_ = -1;
};
