// Code page 1252 conversion and the two stored text forms.
#include "dddc.h"

#include "platform_shared/utf.h"

#include <array>
#include <optional>
#include <string>

namespace dddc {
namespace {

// Characters of bytes 0x80-0x9F; 0 where the code page leaves a hole.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool EncodeChar(char32_t c, std::string& out) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
    out.push_back(static_cast<char>(c));
    return true;
  }
  for (std::size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] != 0 && kHigh[i] == c) {
      out.push_back(static_cast<char>(0x80 + i));
      return true;
    }
  }
  return false;
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

bool Utf8ToAnsi(const std::string& utf8, std::string& ansi) {
  ansi.clear();
  // The platform's strict decoder: overlong forms and surrogates are errors,
  // never other characters.
  std::optional<std::u16string> wide = plat::DecodeUtf8(utf8);
  if (!wide) return false;
  for (char16_t c : *wide) {
    // Surrogates (characters beyond the Basic Multilingual Plane) and NUL
    // have no place in the code page's texts.
    if (c == 0 || !EncodeChar(c, ansi)) return false;
  }
  return true;
}

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  for (char ch : ansi) {
    auto b = static_cast<unsigned char>(ch);
    char32_t c = b;
    if (b >= 0x80 && b < 0xA0) {
      c = kHigh[b - 0x80] != 0 ? kHigh[b - 0x80] : 0xFFFD;
    }
    AppendUtf8(c, out);
  }
  return out;
}

std::vector<std::uint8_t> EncodeInverted(const std::string& ansi) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(ansi.size() + 1);
  for (char ch : ansi) bytes.push_back(static_cast<std::uint8_t>(~static_cast<unsigned char>(ch)));
  bytes.push_back(0xFF);  // the terminator, inverted
  return bytes;
}

// A reference keeps an inverted fallback text in front of its library and
// string numbers: a reader that cannot load the library reads that text.
std::vector<std::uint8_t> EncodeReference(std::uint16_t library, std::uint16_t string,
                                          const std::string& fallbackAnsi) {
  std::vector<std::uint8_t> bytes = EncodeInverted(fallbackAnsi);
  bytes.push_back(static_cast<std::uint8_t>(library));
  bytes.push_back(static_cast<std::uint8_t>(library >> 8));
  bytes.push_back(static_cast<std::uint8_t>(string));
  bytes.push_back(static_cast<std::uint8_t>(string >> 8));
  bytes.push_back(0);
  return bytes;
}

}  // namespace dddc
