// wsprintfW/wsprintfA and their va_list forms: the formatter of the window
// system, which knows text, characters and 32-bit integers only.
#include <platform/win/errors.h>
#include <platform/win/text.h>

#include "system/codepage_text.h"

#include <string>
#include <string_view>

namespace {

// The window system's formatters never write more than this, NUL included.
constexpr size_t kMaxOutput = 1024;

struct Conversion {
  bool left = false;
  bool zero = false;
  bool alternate = false;
  size_t width = 0;
  bool has_precision = false;
  size_t precision = 0;
  char size = 0;  // 'h', 'l' or 0
};

template <typename Char>
std::basic_string<Char> Widen(std::string_view ascii) {
  return std::basic_string<Char>(ascii.begin(), ascii.end());
}

// Text of the other width, in the ANSI code page.
std::u16string ConvertText(std::string_view narrow, char16_t) { return plat::AnsiToWide(narrow); }
std::string ConvertText(std::u16string_view wide, char) { return plat::WideToAnsi(wide); }

template <typename Char>
std::basic_string<Char> TextArgument(const void* pointer, bool own_width, bool has_precision,
                                     size_t precision) {
  using Other = std::conditional_t<std::is_same_v<Char, char>, char16_t, char>;
  std::basic_string<Char> text;
  if (pointer == nullptr) {
    text = Widen<Char>("(null)");
  } else if (own_width) {
    text = static_cast<const Char*>(pointer);
  } else {
    text = ConvertText(std::basic_string_view<Other>(static_cast<const Other*>(pointer)), Char{});
  }
  if (has_precision && text.size() > precision) {
    text.resize(precision);
  }
  return text;
}

template <typename Char>
std::basic_string<Char> CharArgument(int value, bool own_width) {
  using Other = std::conditional_t<std::is_same_v<Char, char>, char16_t, char>;
  if (own_width) {
    return std::basic_string<Char>(1, static_cast<Char>(value));
  }
  Other c = static_cast<Other>(value);
  return ConvertText(std::basic_string_view<Other>(&c, 1), Char{});
}

// Digits of an integer with the precision as minimum digit count; the sign
// and the 0x prefix are returned apart so that zero padding goes between.
template <typename Char>
std::basic_string<Char> IntegerArgument(char type, const Conversion& fmt, int raw,
                                        std::basic_string<Char>* prefix) {
  unsigned long long magnitude = 0;
  if (type == 'd' || type == 'i') {
    long long value = fmt.size == 'h' ? static_cast<short>(raw) : raw;
    if (value < 0) {
      *prefix = Widen<Char>("-");
      magnitude = static_cast<unsigned long long>(-value);
    } else {
      magnitude = static_cast<unsigned long long>(value);
    }
  } else {
    magnitude = fmt.size == 'h' ? static_cast<unsigned short>(raw) : static_cast<unsigned int>(raw);
  }
  const char* digits = type == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  unsigned base = (type == 'x' || type == 'X') ? 16 : 10;
  std::basic_string<Char> out;
  for (unsigned long long m = magnitude; m != 0; m /= base) {
    out.insert(out.begin(), static_cast<Char>(digits[m % base]));
  }
  size_t min_digits = fmt.has_precision ? fmt.precision : 1;
  if (out.size() < min_digits) {
    out.insert(0, min_digits - out.size(), static_cast<Char>('0'));
  }
  if (fmt.alternate && base == 16 && magnitude != 0) {
    *prefix = Widen<Char>(type == 'X' ? "0X" : "0x");
  }
  return out;
}

template <typename Char>
size_t ReadNumber(const Char*& p) {
  size_t n = 0;
  while (*p >= '0' && *p <= '9') {
    if (n < kMaxOutput) {
      n = n * 10 + static_cast<size_t>(*p - '0');
    }
    ++p;
  }
  return n;
}

template <typename Char>
int Format(Char* target, const Char* format, va_list args) {
  if (target == nullptr || format == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::basic_string<Char> out;
  const Char* p = format;
  while (*p != 0 && out.size() < kMaxOutput) {
    if (*p != '%') {
      out.push_back(*p++);
      continue;
    }
    ++p;
    Conversion fmt;
    for (;; ++p) {
      if (*p == '-') {
        fmt.left = true;
      } else if (*p == '0') {
        fmt.zero = true;
      } else if (*p == '#') {
        fmt.alternate = true;
      } else {
        break;
      }
    }
    fmt.width = ReadNumber(p);
    if (*p == '.') {
      ++p;
      fmt.has_precision = true;
      fmt.precision = ReadNumber(p);
    }
    if (*p == 'h' || *p == 'l' || *p == 'w') {
      fmt.size = *p == 'h' ? 'h' : 'l';
      ++p;
    }
    if (*p == 0) {
      break;
    }
    Char type = *p++;
    // h names narrow text, l (or w) wide text; without them s and c are the
    // function's own width and S and C the other.
    bool own_width = std::is_same_v<Char, char> ? fmt.size != 'l' : fmt.size != 'h';
    if (fmt.size == 0 && (type == 'S' || type == 'C')) {
      own_width = false;
    }
    std::basic_string<Char> prefix;
    std::basic_string<Char> body;
    bool numeric = false;
    switch (type) {
      case 's':
      case 'S':
        body = TextArgument<Char>(va_arg(args, const void*), own_width, fmt.has_precision,
                                  fmt.precision);
        break;
      case 'c':
      case 'C':
        body = CharArgument<Char>(va_arg(args, int), own_width);
        break;
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X':
        body = IntegerArgument<Char>(static_cast<char>(type), fmt, va_arg(args, int), &prefix);
        numeric = true;
        break;
      default:
        // "%%", and any type the formatter does not know, stand for themselves.
        out.push_back(type);
        continue;
    }
    size_t length = prefix.size() + body.size();
    size_t pad = fmt.width > length ? fmt.width - length : 0;
    bool zero_pad = fmt.zero && !fmt.left && !(numeric && fmt.has_precision);
    if (!fmt.left && !zero_pad) {
      out.append(pad, static_cast<Char>(' '));
    }
    out += prefix;
    if (zero_pad) {
      out.append(pad, static_cast<Char>('0'));
    }
    out += body;
    if (fmt.left) {
      out.append(pad, static_cast<Char>(' '));
    }
  }
  if (out.size() > kMaxOutput - 1) {
    out.resize(kMaxOutput - 1);
  }
  out.copy(target, out.size());
  target[out.size()] = 0;
  return static_cast<int>(out.size());
}

}  // namespace

int WINAPI wvsprintfW(LPWSTR target, LPCWSTR format, va_list args) {
  return Format(target, format, args);
}

int WINAPI wvsprintfA(LPSTR target, LPCSTR format, va_list args) {
  return Format(target, format, args);
}

int WINAPIV wsprintfW(LPWSTR target, LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  int written = Format(target, format, args);
  va_end(args);
  return written;
}

int WINAPIV wsprintfA(LPSTR target, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  int written = Format(target, format, args);
  va_end(args);
  return written;
}
