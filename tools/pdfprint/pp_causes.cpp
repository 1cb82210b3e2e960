#include "pp_causes.h"

#include <cerrno>

#include <sys/resource.h>

namespace {

// The soft limit on `resource` as text ("unlimited" when there is none).
std::string LimitText(int resource) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return "unlimited";
  return std::to_string(limit.rlim_cur);
}

}  // namespace

std::string pp_ErrnoCause(int error) {
  switch (error) {
    case EMFILE:
      return "too many open files (the limit on open files, ulimit -n, is " +
             LimitText(RLIMIT_NOFILE) + ")";
    case ENFILE:
      return "too many open files in the system";
    case ENOMEM:
      return "more memory than the system gives";
    case EAGAIN:
      return "no more processes (the limit on processes, ulimit -u, is " + LimitText(RLIMIT_NPROC) +
             ")";
    case EFBIG:
      return "file too large (a limit on file sizes)";
    case ENOSPC:
    case EDQUOT:
      return "the disk is full";
    case EROFS:
      return "read-only";
    default:
      return {};
  }
}

std::string pp_WindowsCause(DWORD error) {
  switch (error) {
    case ERROR_TOO_MANY_OPEN_FILES:
      return pp_ErrnoCause(EMFILE);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return pp_ErrnoCause(ENOMEM);
    case ERROR_NO_PROC_SLOTS:
      return pp_ErrnoCause(EAGAIN);
    case ERROR_FILE_TOO_LARGE:
      return pp_ErrnoCause(EFBIG);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return pp_ErrnoCause(ENOSPC);
    case ERROR_WRITE_PROTECT:
      return pp_ErrnoCause(EROFS);
    default:
      return {};
  }
}

std::string pp_WindowsErrorLine(const std::string& what, DWORD error) {
  if (std::string cause = pp_WindowsCause(error); !cause.empty()) return what + ": " + cause;
  return what + " (Windows error " + std::to_string(error) + ")";
}

std::string pp_CheckOpenFilesLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= kLeastOpenFiles) return {};
  if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= kLeastOpenFiles) {
    limit.rlim_cur = kLeastOpenFiles;
    if (::setrlimit(RLIMIT_NOFILE, &limit) == 0) return {};
  }
  return "too many open files (the limit on open files, ulimit -n, is " +
         std::to_string(limit.rlim_cur) + "; a print holds up to " +
         std::to_string(kLeastOpenFiles) + " files at once)";
}
