// Bytes and host files of tests: text as the registry stores it, and
// files read back whole.
#pragma once

#include <platform/win32.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::testing {

// The little-endian UTF-16 bytes of text, as the registry and printer data
// store it: with the terminating NUL unless terminated is false.
std::vector<BYTE> Utf16Bytes(std::u16string_view text, bool terminated = true);

// The bytes of a host file; none when it cannot be read.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& file);
// The same as text.
std::string ReadFileText(const std::filesystem::path& file);

}  // namespace vorn::testing
