// Small helpers shared by the compiler and the dumper.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dddc {

// Decimal or 0x-prefixed hexadecimal, with an optional minus sign.
inline bool ParseInteger(std::string_view s, std::int64_t& value) {
  bool negative = !s.empty() && s[0] == '-';
  if (negative) s.remove_prefix(1);
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    base = 16;
  }
  if (s.empty()) return false;
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (ec != std::errc() || end != s.data() + s.size() || v > (std::uint64_t(1) << 40)) return false;
  value = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
  return true;
}

inline bool ParseHex(std::string_view s, std::vector<std::uint8_t>& out) {
  out.clear();
  int high = -1;
  for (char c : s) {
    if (c == ' ' || c == '\n' || c == '\t') continue;
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else
      return false;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(high * 16 + v));
      high = -1;
    }
  }
  return high < 0;
}

inline std::string Hex(std::uint32_t v) {
  char buf[16];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, 16);
  (void)ec;
  return std::string(buf, end);
}

// The version rule of the readers: after the first ':' come major, one
// separator, minor, one separator and the build, each decimal.
inline bool ParseVersion(std::string_view text) {
  std::size_t i = text.find(':');
  if (i == std::string_view::npos) return false;
  ++i;
  std::uint32_t parts[3] = {};
  for (int part = 0; part < 3; ++part) {
    if (i >= text.size()) return false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      parts[part] = parts[part] * 10 + static_cast<std::uint32_t>(text[i] - '0');
      if (parts[part] > 0xFFFFFF) parts[part] = 0xFFFFFF;
      ++i;
    }
    if (part < 2) {
      if (i >= text.size()) return false;
      ++i;  // the separator
    }
  }
  return parts[0] <= 255 && parts[1] <= 255 && parts[2] <= 65535;
}

}  // namespace dddc
