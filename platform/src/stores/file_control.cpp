#include "stores/file_object.h"
#include "stores/paths.h"

#include <platform/control.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace ctl {

std::filesystem::path HostPath(std::u16string_view windows_path) {
  return plat::MapPath(windows_path).value_or(std::filesystem::path());
}

std::u16string WindowsPath(const std::filesystem::path& host_path) {
  return plat::UnmapPath(host_path).value_or(std::u16string());
}

bool SetFileLastWriteTime(std::u16string_view windows_path, FILETIME time) {
  auto host = plat::MapPath(windows_path);
  if (!host) {
    return false;
  }
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1] = plat::HostTimeFromFileTime(time);
  return utimensat(AT_FDCWD, host->c_str(), times, 0) == 0;
}

void RemoveUnheldShareEntries() { plat::RemoveUnheldShareEntries(); }

}  // namespace ctl
