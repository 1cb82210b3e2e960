#include "file_ansi.h"

#include <array>

namespace plat {
namespace {

// Code page 1252 at 0x80-0x9F (0 where the code page has no character);
// the rest of it is Latin-1.
constexpr std::array<char16_t, 32> kHigh1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

std::u16string AnsiToWide(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char ch : text) {
    auto b = static_cast<unsigned char>(ch);
    char16_t c = b;
    if (b >= 0x80 && b < 0xA0) {
      c = kHigh1252[b - 0x80] != 0 ? kHigh1252[b - 0x80] : static_cast<char16_t>(b);
    }
    out.push_back(c);
  }
  return out;
}

std::string WideToAnsi(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    char b = '?';
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      b = static_cast<char>(c);
    } else {
      for (size_t i = 0; i < kHigh1252.size(); ++i) {
        if (kHigh1252[i] == c || (kHigh1252[i] == 0 && c == 0x80 + i)) {
          b = static_cast<char>(0x80 + i);
          break;
        }
      }
    }
    out.push_back(b);
  }
  return out;
}

}  // namespace plat
