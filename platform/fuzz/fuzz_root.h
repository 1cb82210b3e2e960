// What every fuzz target of the project needs around the platform: a system
// root of its own process (fuzz runs of several targets, or several jobs of
// one, share the machine) that goes away when the run ends, and a way to put
// the input where the code under test reads it.
#pragma once

#include <platform/control.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>
#include <unistd.h>

namespace vorn::fuzz {

inline std::filesystem::path& RootSlot() {
  static std::filesystem::path root;
  return root;
}

// Where roots go: TMPDIR when set, else a memory file system when there is
// one. The stores sync each write, which on a disk is a wait per input and
// leaves a target a few inputs a second on a busy machine.
inline std::filesystem::path RootBase() {
  std::error_code ec;
  if (std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm", ec)) {
    return "/dev/shm";
  }
  return std::filesystem::temp_directory_path();
}

// Makes a fresh system root for this process and resets the platform to it.
inline void OwnRoot(std::string_view target) {
  RootSlot() =
      RootBase() / ("vorn-fuzz-" + std::string(target) + "-" + std::to_string(::getpid()));
  std::error_code ec;
  std::filesystem::remove_all(RootSlot(), ec);
  std::filesystem::create_directories(RootSlot(), ec);
  ctl::Reset(RootSlot().string());
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(RootSlot(), ignored);
  });
}

// Back to the start of the same root, with everything cached dropped.
inline void ResetRoot() { ctl::Reset(RootSlot().string()); }

// Writes the bytes as the whole content of a host file, making its folder.
inline void WriteHostFile(const std::filesystem::path& file, const std::uint8_t* data,
                          std::size_t size) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Stops the run when two readings that must agree do not, showing the
// first place where they part.
inline void CheckSame(const std::vector<std::u16string>& before,
                      const std::vector<std::u16string>& after, const char* what) {
  if (before == after) return;
  size_t i = 0;
  while (i < before.size() && i < after.size() && before[i] == after[i]) ++i;
  auto show = [](const std::vector<std::u16string>& list, size_t at) {
    std::string out;
    if (at >= list.size()) return std::string("(end)");
    for (char16_t c : list[at]) {
      if (c >= 0x20 && c < 0x7F) {
        out.push_back(static_cast<char>(c));
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\u%04x", unsigned(c));
        out += hex;
      }
    }
    return out;
  };
  std::fprintf(stderr, "%s: line %zu differs\n  before: %s\n  after:  %s\n", what, i,
               show(before, i).c_str(), show(after, i).c_str());
  std::abort();
}

}  // namespace vorn::fuzz
