// The lstr* family, CharUpper/CharLower and the wide C-runtime string
// functions on WCHAR text.
#include <platform/win/text.h>

#include "system/codepage_text.h"
#include "system/text_case.h"

#include <climits>
#include <string_view>

namespace {

// Implements the Windows and C-runtime string calls on shared helpers, so that the narrow and wide
// forms behave alike. Copies and appends run through the Copy templates, which rely on the caller
// for room in the target. Case-blind compares and case mapping rest on the plat character
// functions, with ANSI text widened first for comparing. Null pointers are answered rather than
// read: they count as length 0, sort first, or make the call return early, depending on the
// function.
template <typename Char>
size_t Length(const Char* text) {
  size_t n = 0;
  if (text != nullptr) {
    while (text[n] != 0) {
      ++n;
    }
  }
  return n;
}

// The target must hold the source and its terminator. It must not start inside the source, or the
// copy overwrites the terminator before reaching it.
template <typename Char>
Char* CopyTerminated(Char* target, const Char* source) {
  if (target == nullptr || source == nullptr) {
    return nullptr;
  }
  size_t i = 0;
  for (; source[i] != 0; ++i) {
    target[i] = source[i];
  }
  target[i] = 0;
  return target;
}

template <typename Char>
Char* CopyBounded(Char* target, const Char* source, int max_length) {
  if (target == nullptr || source == nullptr) {
    return nullptr;
  }
  // max_length counts the terminator: with 4, "abcdef" becomes "abc". With 0 or less there is no
  // room even for that, and the target stays untouched.
  if (max_length <= 0) {
    return target;
  }
  int i = 0;
  for (; i < max_length - 1 && source[i] != 0; ++i) {
    target[i] = source[i];
  }
  target[i] = 0;
  return target;
}

int Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// Windows sorts by word: case decides only between strings that are
// otherwise equal, and then lower case comes first.
int CompareWords(std::u16string_view a, std::u16string_view b) {
  if (int folded = plat::CompareIgnoringCase(a, b); folded != 0) {
    return Sign(folded);
  }
  // A folded result of 0 implies equal lengths, so indexing b by a's size stays in range. For "a"
  // against "A" the first difference has the lower-case letter in a, which gives -1.
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) {
      return a[i] == plat::LowerChar(a[i]) ? -1 : 1;
    }
  }
  return 0;
}

// A null string sorts before any other, and equals another null.
template <typename Char>
bool CompareNulls(const Char* a, const Char* b, int* result) {
  if (a != nullptr && b != nullptr) {
    return false;
  }
  *result = (a == b) ? 0 : (a == nullptr ? -1 : 1);
  return true;
}

std::u16string_view View(const WCHAR* text) { return {text, Length(text)}; }

// CharUpper and CharLower accept a single character in place of a pointer; a value below 0x10000
// is taken as one.
bool IsCharacterNotPointer(const void* p) { return (reinterpret_cast<ULONG_PTR>(p) >> 16) == 0; }

template <WCHAR (*Map)(WCHAR)>
LPWSTR MapString(LPWSTR text) {
  if (text == nullptr) {
    return nullptr;
  }
  if (IsCharacterNotPointer(text)) {
    auto c = static_cast<WCHAR>(reinterpret_cast<ULONG_PTR>(text));
    // A character passed in the pointer comes back the same way, so the result must not be
    // dereferenced.
    return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(Map(c)));
  }
  for (WCHAR* p = text; *p != 0; ++p) {
    *p = Map(*p);
  }
  return text;
}

// Goes by length alone, so zeros inside the buffer do not stop it and no terminator is needed.
template <WCHAR (*Map)(WCHAR)>
DWORD MapBuffer(LPWSTR text, DWORD length) {
  if (text == nullptr) {
    return 0;
  }
  for (DWORD i = 0; i < length; ++i) {
    text[i] = Map(text[i]);
  }
  return length;
}

bool IsBlank(WCHAR c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Leading blanks, an optional sign, then decimal digits; clamped to the
// 32-bit range as the runtime's conversions clamp.
LONG ParseDecimal(const WCHAR* text) {
  if (text == nullptr) {
    return 0;
  }
  while (IsBlank(*text)) {
    ++text;
  }
  bool negative = false;
  if (*text == u'+' || *text == u'-') {
    negative = (*text == u'-');
    ++text;
  }
  long long value = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) {
    value = value * 10 + (*text - u'0');
    // Capping at 2^31 in each round keeps the next multiplication by ten far inside long long,
    // however many digits follow. The cap is one above INT_MAX so that "-2147483648" still comes
    // out exactly.
    if (value > static_cast<long long>(INT_MAX) + 1) {
      value = static_cast<long long>(INT_MAX) + 1;
    }
  }
  if (negative) {
    value = -value;
  }
  if (value > INT_MAX) {
    return INT_MAX;
  }
  if (value < INT_MIN) {
    return INT_MIN;
  }
  return static_cast<LONG>(value);
}

// Returned by _wcsicmp and _wcsnicmp for a null string. It is positive, so a caller that tests
// only the sign sees a as the greater.
constexpr int kInvalidCompare = 0x7FFFFFFF;

}  // namespace

int WINAPI MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  // The product of two 32-bit values always fits 64 bits, so only the final quotient can be out of
  // range.
  long long product = static_cast<long long>(number) * numerator;
  const bool negative = (product < 0) != (denominator < 0);
  const long long magnitude = product < 0 ? -product : product;
  const long long divisor = denominator < 0 ? -static_cast<long long>(denominator) : denominator;
  // Adding half the divisor to the magnitude rounds halves away from zero: 5 * 3 / 2 gives (15 +
  // 1) / 2 = 8, and -5 * 3 / 2 gives -8.
  const long long rounded = (magnitude + divisor / 2) / divisor;
  // Tested on the magnitude, before the sign is applied, so a result of -2147483648 also gives -1.
  if (rounded > 0x7FFFFFFFLL) return -1;
  return static_cast<int>(negative ? -rounded : rounded);
}

int WINAPI lstrlenW(LPCWSTR text) { return static_cast<int>(Length(text)); }
int WINAPI lstrlenA(LPCSTR text) { return static_cast<int>(Length(text)); }

LPWSTR WINAPI lstrcpyW(LPWSTR target, LPCWSTR source) { return CopyTerminated(target, source); }
LPSTR WINAPI lstrcpyA(LPSTR target, LPCSTR source) { return CopyTerminated(target, source); }

LPWSTR WINAPI lstrcpynW(LPWSTR target, LPCWSTR source, int max_length) {
  return CopyBounded(target, source, max_length);
}
LPSTR WINAPI lstrcpynA(LPSTR target, LPCSTR source, int max_length) {
  return CopyBounded(target, source, max_length);
}

LPWSTR WINAPI lstrcatW(LPWSTR target, LPCWSTR source) {
  if (target == nullptr || source == nullptr) {
    return nullptr;
  }
  CopyTerminated(target + Length(target), source);
  return target;
}
LPSTR WINAPI lstrcatA(LPSTR target, LPCSTR source) {
  if (target == nullptr || source == nullptr) {
    return nullptr;
  }
  CopyTerminated(target + Length(target), source);
  return target;
}

int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b) {
  int result = 0;
  if (CompareNulls(a, b, &result)) {
    return result;
  }
  // Word order differs from the plain code order of wcscmp: "a" against "B" gives -1 here, but 1
  // there because 0x61 is above 0x42.
  return CompareWords(View(a), View(b));
}

int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b) {
  int result = 0;
  if (CompareNulls(a, b, &result)) {
    return result;
  }
  return Sign(plat::CompareIgnoringCase(View(a), View(b)));
}

// The ANSI compares go through UTF-16 in the ANSI code page, as on Windows.
int WINAPI lstrcmpA(LPCSTR a, LPCSTR b) {
  int result = 0;
  if (CompareNulls(a, b, &result)) {
    return result;
  }
  // The widened temporaries live until the end of the full expression, so the views CompareWords
  // takes of them stay valid.
  return CompareWords(plat::AnsiToWide(a), plat::AnsiToWide(b));
}

int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) {
  int result = 0;
  if (CompareNulls(a, b, &result)) {
    return result;
  }
  return Sign(plat::CompareIgnoringCase(plat::AnsiToWide(a), plat::AnsiToWide(b)));
}

LPWSTR WINAPI CharUpperW(LPWSTR text) { return MapString<plat::UpperChar>(text); }
LPWSTR WINAPI CharLowerW(LPWSTR text) { return MapString<plat::LowerChar>(text); }
DWORD WINAPI CharUpperBuffW(LPWSTR text, DWORD length) {
  return MapBuffer<plat::UpperChar>(text, length);
}
DWORD WINAPI CharLowerBuffW(LPWSTR text, DWORD length) {
  return MapBuffer<plat::LowerChar>(text, length);
}

int _wcsicmp(const WCHAR* a, const WCHAR* b) {
  if (a == nullptr || b == nullptr) {
    return kInvalidCompare;
  }
  // Returns the raw difference, not reduced to a sign as in lstrcmpiW: "a" against "c" gives -2.
  return plat::CompareIgnoringCase(View(a), View(b));
}

int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t count) {
  // Decided before the pointers are looked at, so a count of 0 gives equality even for null
  // strings.
  if (count == 0) {
    return 0;
  }
  if (a == nullptr || b == nullptr) {
    return kInvalidCompare;
  }
  std::u16string_view va = View(a);
  std::u16string_view vb = View(b);
  // substr cuts at the end of the view, so a count beyond the string is harmless.
  return plat::CompareIgnoringCase(va.substr(0, count), vb.substr(0, count));
}

int _wtoi(const WCHAR* text) { return ParseDecimal(text); }
LONG _wtol(const WCHAR* text) { return ParseDecimal(text); }

size_t wcslen(const WCHAR* text) { return Length(text); }

WCHAR* wcscpy(WCHAR* target, const WCHAR* source) {
  // Unlike lstrcpyW, which returns null, this hands the target back when the source is null.
  if (target == nullptr || source == nullptr) {
    return target;
  }
  return CopyTerminated(target, source);
}

WCHAR* wcsncpy(WCHAR* target, const WCHAR* source, size_t count) {
  if (target == nullptr || source == nullptr) {
    return target;
  }
  size_t i = 0;
  for (; i < count && source[i] != 0; ++i) {
    target[i] = source[i];
  }
  // Pads the rest with zeros. A source of count or more characters leaves no rest, and then the
  // target gets no terminator.
  for (; i < count; ++i) {
    target[i] = 0;
  }
  return target;
}

WCHAR* wcscat(WCHAR* target, const WCHAR* source) {
  if (target == nullptr || source == nullptr) {
    return target;
  }
  CopyTerminated(target + Length(target), source);
  return target;
}

// The limit is never what ends the compare; the terminator is.
int wcscmp(const WCHAR* a, const WCHAR* b) { return wcsncmp(a, b, SIZE_MAX); }

int wcsncmp(const WCHAR* a, const WCHAR* b, size_t count) {
  int result = 0;
  if (CompareNulls(a, b, &result)) {
    return result;
  }
  for (size_t i = 0; i < count; ++i) {
    if (a[i] != b[i]) {
      return a[i] < b[i] ? -1 : 1;
    }
    // Both characters are equal at this point, so one test finds the end of both strings.
    if (a[i] == 0) {
      break;
    }
  }
  return 0;
}

const WCHAR* wcschr(const WCHAR* text, WCHAR c) {
  if (text == nullptr) {
    return nullptr;
  }
  for (;; ++text) {
    // Tested before the terminator, so searching for 0 finds the end of the string.
    if (*text == c) {
      return text;
    }
    if (*text == 0) {
      return nullptr;
    }
  }
}
WCHAR* wcschr(WCHAR* text, WCHAR c) {
  // The cast selects the const overload; without it the function would call itself without end.
  return const_cast<WCHAR*>(wcschr(static_cast<const WCHAR*>(text), c));
}

const WCHAR* wcsrchr(const WCHAR* text, WCHAR c) {
  if (text == nullptr) {
    return nullptr;
  }
  const WCHAR* found = nullptr;
  for (;; ++text) {
    if (*text == c) {
      // Keeps going after a match, so the last one remains. As in wcschr, a search for 0 yields
      // the terminator.
      found = text;
    }
    if (*text == 0) {
      return found;
    }
  }
}
WCHAR* wcsrchr(WCHAR* text, WCHAR c) {
  return const_cast<WCHAR*>(wcsrchr(static_cast<const WCHAR*>(text), c));
}

const WCHAR* wcsstr(const WCHAR* text, const WCHAR* part) {
  if (text == nullptr || part == nullptr) {
    return nullptr;
  }
  std::u16string_view haystack = View(text);
  // An empty part is found at position 0, so the result is text itself.
  size_t at = haystack.find(View(part));
  return at == std::u16string_view::npos ? nullptr : text + at;
}
WCHAR* wcsstr(WCHAR* text, const WCHAR* part) {
  return const_cast<WCHAR*>(wcsstr(static_cast<const WCHAR*>(text), part));
}
