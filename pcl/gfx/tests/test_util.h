// Helpers the writer's tests share.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace gfxtest {

// Bytes as "C0 02 F8 03".
inline std::string Hex(std::span<const std::uint8_t> bytes) {
  std::string s;
  char buf[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
    s += buf;
  }
  return s;
}

inline std::string Hex(const std::uint8_t* bytes, std::size_t count) { return Hex({bytes, count}); }

// The bytes of a record, for tests that read or change it at byte offsets.
template <typename Record>
std::uint8_t* BytesOf(Record& record) {
  return reinterpret_cast<std::uint8_t*>(&record);
}

// The name of a parameterised case from its `name` field: letters and
// digits kept, everything else '_'.
struct CaseName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    std::string n = info.param.name;
    for (char& ch : n) {
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return n;
  }
};

}  // namespace gfxtest
