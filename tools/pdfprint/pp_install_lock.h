// One command at a time checks and installs the printers of a system root:
// another command waits until the install record and the files it names
// agree again, rather than taking the new files of an install under way
// for damaged ones.
#pragma once

#include <platform/control.h>

#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

class InstallLock {
 public:
  InstallLock() {
    const std::filesystem::path file = std::filesystem::path(ctl::SystemRoot()) / "pdfprint-install.lock";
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
