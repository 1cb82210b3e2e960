/*
 * Finds a whole-file writer an unused name beside its target and clears away files whose writers
 * died. Both rest on the process id in the name: the maker puts it there to keep processes apart,
 * and the clean-up reads it back and asks the system whether that process still exists.
 */
#include "stores/temp_files.h"

#include "stores/file_object.h"

#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace plat {

namespace {

// The process id that starts `rest` ("<pid>-<n>"); 0 when there is none.
pid_t WriterOf(std::string_view rest) {
  size_t dash = rest.find('-');
  // At most ten digits, so the sum below cannot overflow; "123-4" gives 123.
  if (dash == 0 || dash == std::string_view::npos || dash > 10) {
    return 0;
  }
  long long pid = 0;
  for (char c : rest.substr(0, dash)) {
    if (c < '0' || c > '9') {
      return 0;
    }
    pid = pid * 10 + (c - '0');
  }
  return pid <= 0x7FFFFFFF ? static_cast<pid_t>(pid) : 0;
}

}  // namespace

void RemoveDeadWritersTemps(const std::filesystem::path& file, std::string_view marker) {
  const std::string prefix = file.filename().string() + std::string(marker);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(file.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!name.starts_with(prefix)) {
      continue;
    }
    pid_t pid = WriterOf(std::string_view(name).substr(prefix.size()));
    // 0 marks a name that holds no process id; such files stay.
    if (pid <= 0 || pid == ::getpid()) {
      continue;
    }
    // A process that exists under another user answers EPERM: kept.
    if (::kill(pid, 0) != 0 && errno == ESRCH) {
      ::unlink(it->path().c_str());
    }
  }
}

int MakeTempBeside(const std::filesystem::path& file, mode_t mode, std::filesystem::path* temp) {
  constexpr int kNames = 100;
  for (int n = 0; n < kNames; ++n) {
    *temp = file;
    *temp += "." + std::to_string(::getpid()) + (n == 0 ? "" : "." + std::to_string(n)) + ".part";
    const int fd = OpenRootFile(*temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode,
                                ctl::HostOperation::kCreate);
    // Only a taken name is worth trying the next number for.
    if (fd >= 0 || errno != EEXIST) {
      return fd;
    }
  }
  errno = EEXIST;
  return -1;
}

}  // namespace plat
