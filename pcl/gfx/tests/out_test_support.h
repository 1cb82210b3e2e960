// Helpers shared by the output tests: host-side views of files under the
// test's system root.
#pragma once

#include <platform/control.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vorn::testing {

inline std::vector<std::uint8_t> ReadHostFile(std::u16string_view windows_path) {
  std::ifstream in(ctl::HostPath(windows_path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool HostFileExists(std::u16string_view windows_path) {
  std::error_code ec;
  return std::filesystem::exists(ctl::HostPath(windows_path), ec);
}

// Replaces a folder by a plain file so that nothing can be created in it.
inline void BlockFolder(std::u16string_view windows_path) {
  auto host = ctl::HostPath(windows_path);
  std::error_code ec;
  std::filesystem::remove_all(host, ec);
  std::ofstream(host) << "blocked";
}

// ASCII view of a UTF-16 text for failure messages.
inline std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    out.push_back(c < 128 ? static_cast<char>(c) : '?');
  }
  return out;
}

inline std::vector<std::uint8_t> Pattern(size_t n, std::uint8_t seed = 1) {
  std::vector<std::uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) {
    bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
  }
  return bytes;
}

}  // namespace vorn::testing
