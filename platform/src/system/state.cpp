/*
 * Holds the system root folder and the list of reset hooks. Hooks are added as ResetHook objects
 * are constructed; ctl::Reset then switches the root, creates its folder and runs the hooks in
 * that order, so a hook already sees the new root.
 */
#include "system/state.h"

#include <platform/control.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

namespace plat {
namespace {

std::mutex g_lock;

// A local static exists from its first use, so ResetHook globals in other files can register
// whatever order the files are initialised in.
std::vector<std::function<void()>>& Hooks() {
  static std::vector<std::function<void()>> hooks;
  return hooks;
}

std::string DefaultRoot() {
  // This variable is taken as the root itself; the later choices are base folders that get the
  // subfolders below appended.
  if (const char* env = std::getenv("VORN_SYSROOT"); env != nullptr && *env != '\0') {
    return env;
  }
  std::filesystem::path base;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data != '\0') {
    base = data;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    base = std::filesystem::temp_directory_path();
  }
  return (base / "vorn-m640xe" / "sysroot").string();
}

std::string& RootSlot() {
  static std::string root = DefaultRoot();
  return root;
}

}  // namespace

ResetHook::ResetHook(std::function<void()> fn) {
  std::lock_guard lock(g_lock);
  Hooks().push_back(std::move(fn));
}

const std::string& SystemRoot() { return RootSlot(); }

}  // namespace plat

namespace ctl {

void Reset(const std::string& system_root) {
  {
    std::lock_guard lock(plat::g_lock);
    plat::RootSlot() = system_root.empty() ? plat::DefaultRoot() : system_root;
  }
  std::error_code ec;
  std::filesystem::create_directories(plat::RootSlot(), ec);
  // The lock is released by now, so a hook that constructs a ResetHook does not deadlock on it.
  for (auto& hook : plat::Hooks()) {
    hook();
  }
}

std::string SystemRoot() { return plat::SystemRoot(); }

}  // namespace ctl
