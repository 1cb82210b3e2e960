// Control side of the loader: installing built modules under the system root
// and the search folders for bare names.
#include "system/loader.h"
#include "stores/file_object.h"
#include "stores/paths.h"
#include "stores/temp_files.h"
#include "system/state.h"
#include "platform_shared/utf.h"

#include <platform/control.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <mutex>

namespace {

std::string DefaultSourceDir() {
  if (const char* env = std::getenv("VORN_MODULE_DIR"); env != nullptr && *env != '\0') {
    return env;
  }
#ifdef VORN_BUILD_MODULE_DIR
  return VORN_BUILD_MODULE_DIR;
#else
  return {};
#endif
}

std::mutex g_source_lock;
std::string g_source_dir = DefaultSourceDir();

const plat::ResetHook g_reset([] {
  std::lock_guard lock(g_source_lock);
  g_source_dir = DefaultSourceDir();
});

// The built file of module `name`: <name>.so first, else <name>.<ext> for a
// module built with another suffix, else its resources alone.
std::optional<std::filesystem::path> BuiltFile(const std::filesystem::path& dir,
                                               const std::string& name) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(dir / (name + ".so"), ec)) {
    return dir / (name + ".so");
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const auto& path = entry.path();
    if (path.stem() == name && path.has_extension() && path.extension() != ".rsrc" &&
        entry.is_regular_file(ec)) {
      return path;
    }
  }
  if (std::filesystem::is_regular_file(dir / (name + ".rsrc"), ec)) {
    return dir / (name + ".rsrc");
  }
  return std::nullopt;
}

std::u16string Fail(DWORD error) {
  SetLastError(error);
  return {};
}

}  // namespace

namespace plat {

namespace {

// Copies the bytes of `in` into `out`; 0 or the errno of the failed step.
int CopyBytes(int in, int out) {
  bool ranged = true;
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = -1;
    if (ranged) {
      n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 20, 0);
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        ranged = false;  // not between these files: read and written instead
        continue;
      }
    } else {
      n = ::read(in, buffer, sizeof buffer);
      for (ssize_t done = 0; n > 0 && done < n;) {
        const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return w < 0 ? errno : ENOSPC;
        done += w;
      }
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
  }
}

std::error_code CopyFreshOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Only a plain file where the copy goes is replaced: a folder or a
  // special file standing there is nobody's to take away.
  struct stat there {};
  if (::stat(to.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
    return std::make_error_code(S_ISDIR(there.st_mode) ? std::errc::is_a_directory
                                                       : std::errc::no_such_device_or_address);
  }
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return {errno, std::generic_category()};
  struct stat source {};
  if (::fstat(in, &source) != 0) {
    const int error = errno;
    ::close(in);
    return {error, std::generic_category()};
  }
  // The copy is made under a name of its own, new and never through a link.
  std::filesystem::path temp;
  const int out = MakeTempBeside(to, source.st_mode & 07777, &temp);
  if (out < 0) {
    const int error = errno;
    ::close(in);
    return {error, std::generic_category()};
  }
  int error = CopyBytes(in, out);
  if (error == 0 && ::fchmod(out, source.st_mode & 07777) != 0) error = errno;
  if (::close(out) != 0 && error == 0) error = errno;
  ::close(in);
  if (error != 0) {
    ::unlink(temp.c_str());
    // A copy cut short by a full disk may come back as a bare I/O error:
    // a disk without room for the file is named as full.
    std::error_code ignored;
    const auto size = static_cast<std::uintmax_t>(source.st_size);
    const std::filesystem::space_info space = std::filesystem::space(to.parent_path(), ignored);
    if (!ignored && space.available < size) {
      return std::make_error_code(std::errc::no_space_on_device);
    }
    // So may a copy cut short by the process's limit on file sizes.
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        size > limit.rlim_cur) {
      return std::make_error_code(std::errc::file_too_large);
    }
    return {error, std::generic_category()};
  }
  std::error_code ec;
  std::filesystem::rename(temp, to, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
  }
  return ec;
}

}  // namespace

std::error_code CopyFresh(const std::filesystem::path& from, const std::filesystem::path& to) {
  const std::error_code ec = CopyFreshOver(from, to);
  if (ec && ec.category() == std::generic_category()) {
    NoteRefusal(ec.value(), to, ctl::HostOperation::kWrite);
  }
  return ec;
}

DWORD CopyError(std::error_code ec) {
  if (ec == std::errc::no_such_file_or_directory) return ERROR_FILE_NOT_FOUND;
  if (ec == std::errc::read_only_file_system) return ERROR_WRITE_PROTECT;
  if (ec == std::errc::no_space_on_device || ec.value() == EDQUOT) return ERROR_DISK_FULL;
  // Past the process's limit on file sizes (SIGXFSZ ignored).
  if (ec == std::errc::file_too_large) return ERROR_FILE_TOO_LARGE;
  return ERROR_ACCESS_DENIED;
}

}  // namespace plat

namespace ctl {

std::u16string InstallModule(std::string_view name, std::u16string_view folder,
                             std::u16string_view file_name) {
  if (name.empty() || name.find('/') != std::string_view::npos) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  auto built = BuiltFile(ModuleSourceDir(), std::string(name));
  if (!built) {
    return Fail(ERROR_MOD_NOT_FOUND);
  }
  bool resources_only = built->extension() == ".rsrc";
  std::u16string target_name(file_name);
  if (target_name.empty()) {
    bool so = built->extension() == ".so" || resources_only;
    target_name = plat::FromUtf8(std::string(name) + (so ? ".dll" : built->extension().string()));
  }
  DWORD error = ERROR_SUCCESS;
  auto host_folder = plat::MapPath(folder, &error);
  if (!host_folder) {
    return Fail(error);
  }
  std::error_code ec;
  std::filesystem::create_directories(*host_folder, ec);
  auto target = plat::MapPath(std::u16string(folder) + u"\\" + target_name, &error);
  if (!target) {
    return Fail(error);
  }
  if (plat::IsModuleFileInUse(*target)) {
    return Fail(ERROR_SHARING_VIOLATION);
  }
  if (std::error_code copy = plat::CopyFresh(*built, *target)) {
    return Fail(plat::CopyError(copy));
  }
  if (!resources_only) {
    std::filesystem::path built_rsrc = *built;
    built_rsrc.replace_extension(".rsrc");
    std::filesystem::path target_rsrc = *target;
    target_rsrc.replace_extension(".rsrc");
    if (std::filesystem::exists(built_rsrc, ec)) {
      if (std::error_code copy = plat::CopyFresh(built_rsrc, target_rsrc)) {
        return Fail(plat::CopyError(copy));
      }
    } else {
      std::filesystem::remove(target_rsrc, ec);  // no leftover from another module
    }
  }
  auto windows_path = plat::UnmapPath(*target);
  return windows_path ? *windows_path : Fail(ERROR_PATH_NOT_FOUND);
}

void AddModuleSearchFolder(std::u16string_view folder) {
  plat::AddSearchFolder(std::u16string(folder));
}

void SetModuleSourceDir(const std::string& host_folder) {
  std::lock_guard lock(g_source_lock);
  g_source_dir = host_folder;
}

std::string ModuleSourceDir() {
  std::lock_guard lock(g_source_lock);
  return g_source_dir;
}

}  // namespace ctl
