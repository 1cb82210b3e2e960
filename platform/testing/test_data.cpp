/*
 * Plain helpers without shared state: one lays UTF-16 text out as bytes, the others read a host
 * file whole in binary mode.
 */
#include "test_data.h"

#include <fstream>
#include <iterator>

namespace vorn::testing {

std::vector<BYTE> Utf16Bytes(std::u16string_view text, bool terminated) {
  std::vector<BYTE> out;
  for (char16_t c : text) {
    // Low byte first whatever the host's own order: U+3042 gives 42 30, and the terminator adds 00
    // 00.
    out.push_back(static_cast<BYTE>(c & 0xFF));
    out.push_back(static_cast<BYTE>(c >> 8));
  }
  if (terminated) {
    out.push_back(0);
    out.push_back(0);
  }
  return out;
}

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadFileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace vorn::testing
