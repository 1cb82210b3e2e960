// One command at a time checks and installs the printers of a system root:
// another command waits until the install record and the files it names
// agree again, rather than taking the new files of an install under way
// for damaged ones. The same lock of another name serialises another
// root-wide step: the making of a print's files that a killed print leaves
// (made and held by a print at once) with their removal by the next print.
#pragma once

#include "pp_causes.h"

#include <platform/control.h>

#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

inline constexpr const char* kLeftoversLock = "pdfprint-leftovers.lock";

class InstallLock {
 public:
  explicit InstallLock(const char* name = "pdfprint-install.lock") {
    const std::filesystem::path file = std::filesystem::path(ctl::SystemRoot()) / name;
    // Read-only: a lock file another user made is locked all the same.
    fd_ = ctl::OpenHostFile(file, O_RDONLY | O_CREAT, 0666, ctl::HostOperation::kLock);
    if (fd_ < 0) {
      refused_ = pp_RefusalText({errno, ctl::HostOperation::kLock, file});
      return;
    }
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      refused_ = pp_RefusalText({errno, ctl::HostOperation::kLock, file});
      break;
    }
  }
  ~InstallLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  InstallLock(const InstallLock&) = delete;
  InstallLock& operator=(const InstallLock&) = delete;

  // The line of a lock the system refused (a folder in its place, no
  // permission): the step it guards does not go on without it. Empty
  // when held.
  const std::string& Refused() const { return refused_; }

 private:
  int fd_ = -1;
  std::string refused_;
};
