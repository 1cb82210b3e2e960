// Text checks and number formats of the property sheets.
#include "sheet/ui_validate.h"

#include "settings/cat.h"
#include "util/utl.h"

#include <cstring>
#include <string>

namespace {

// Checks, parses and formats the texts of edit fields, working in the system's ANSI code page
// where characters are judged. ui_LoadCharRanges turns resource strings into zero-terminated byte
// tables, the form that ui_ValidateTextChars walks; for number fields that check first runs
// ui_PrepareNumberText, which takes out an accepted sign and the decimal point. ui_ParseFixedPoint
// and ui_FormatFixedPoint are counterparts: a number with decimals is held as a 32-bit integer
// scaled by a power of ten. Texts made by NewWide are GlobalAlloc memory that passes to the
// caller.
constexpr INT kMaxStringChars = 256;

// The first character of a resource string in its ANSI form, or fallback
// when the string or its conversion is missing.
std::string AnsiOfString(UINT id, const char* fallback) {
  WCHAR text[8] = {};
  HMODULE resources = utl_GetResourceModule();
  if (resources == nullptr || LoadStringW(resources, id, text, 8) <= 0) return fallback;
  // Only the first UTF-16 unit is kept. Its ANSI form may still take more than one byte, so
  // callers advance by the size of the returned string and not by 1.
  text[1] = 0;
  LPSTR ansi = nullptr;
  INT length = 0;
  if (!utl_ToMultiByte(text, &ansi, &length, CP_ACP) || length <= 0) {
    if (ansi != nullptr) GlobalFree(ansi);
    return fallback;
  }
  std::string out(ansi, static_cast<size_t>(length));
  GlobalFree(ansi);
  return out;
}

// An empty prefix matches nothing; otherwise it would be found at every position. The length test
// comes before memcmp so that the comparison stays inside the text.
bool StartsWith(LPCSTR text, INT length, const std::string& prefix) {
  return !prefix.empty() && static_cast<size_t>(length) >= prefix.size() &&
         std::memcmp(text, prefix.data(), prefix.size()) == 0;
}

// Covers the space and the control characters from tab to carriage return.
bool IsBlankByte(BYTE b) { return b == 0x20 || (b >= 0x09 && b <= 0x0D); }

// Lists end at an all-zero entry of their width.
bool InSingleRanges(const BYTE* list, BYTE b) {
  // Entries are inclusive low and high bytes: 30 39 accepts the digits 0 to 9. The list ends only
  // where both bytes are zero, so a range may start at 0.
  for (const BYTE* p = list; p[0] != 0 || p[1] != 0; p += 2)
    if (p[0] <= b && b <= p[1]) return true;
  return false;
}
bool InDoubleRanges(const BYTE* list, WORD c) {
  // An entry is two big-endian characters, low then high: the bytes 81 40 81 7E cover 0x8140 to
  // 0x817E. All four bytes must be zero to end the list.
  for (const BYTE* p = list; p[0] != 0 || p[1] != 0 || p[2] != 0 || p[3] != 0; p += 4) {
    const WORD low = static_cast<WORD>(p[0] << 8 | p[1]);
    const WORD high = static_cast<WORD>(p[2] << 8 | p[3]);
    if (low <= c && c <= high) return true;
  }
  return false;
}
bool InSingleList(const BYTE* list, BYTE b) {
  for (const BYTE* p = list; *p != 0; ++p)
    if (*p == b) return true;
  return false;
}
bool InDoubleList(const BYTE* list, BYTE lead, BYTE trail) {
  // Here a pair is one exact character, lead byte then trail byte, and not a range.
  for (const BYTE* p = list; p[0] != 0 || p[1] != 0; p += 2)
    if (p[0] == lead && p[1] == trail) return true;
  return false;
}

LPWSTR NewWide(const std::u16string& text) {
  auto* out = static_cast<LPWSTR>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR)));
  if (out != nullptr) std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  return out;
}

// The loop runs at least once, so 0 gives the text "0" and not an empty one.
std::u16string Digits(unsigned long value) {
  std::u16string out;
  do {
    out.insert(out.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value != 0);
  return out;
}

// Stops at nine steps because 10 to the 9th still fits a DWORD and the next power does not.
constexpr DWORD Power10(WORD n) {
  DWORD p = 1;
  for (WORD i = 0; i < n && i < 9; ++i) p *= 10;
  return p;
}

}  // namespace

// --- Character classes --------------------------------------------------------

INT ui_ParseHexBytes(LPCWSTR text, BYTE* bytes, INT capacity) {
  // Counts all numbers found but stores only as many as fit, so a call with null bytes measures
  // the text for a second call. Empty fields add nothing. Only the low eight bits of a number are
  // kept.
  if (text == nullptr) return 0;
  INT count = 0;
  const WCHAR* p = text;
  while (*p != 0) {
    DWORD value = 0;
    bool any = false;
    while (*p == u' ' || *p == u'\t') ++p;
    for (; *p != 0; ++p) {
      INT digit = -1;
      if (*p >= u'0' && *p <= u'9') digit = *p - u'0';
      else if (*p >= u'a' && *p <= u'f') digit = *p - u'a' + 10;
      else if (*p >= u'A' && *p <= u'F') digit = *p - u'A' + 10;
      if (digit < 0) break;
      value = (value << 4) | static_cast<DWORD>(digit);
      any = true;
    }
    while (*p == u' ' || *p == u'\t') ++p;
    if (any) {
      if (bytes != nullptr && count < capacity) bytes[count] = static_cast<BYTE>(value);
      ++count;
    }
    if (*p == 0) break;
    // One character is skipped here without being looked at, so a comma or a dash serves equally:
    // "20-7E" gives the bytes 20 and 7E. Blanks alone do not separate numbers, since they were
    // passed over before this point.
    ++p;  // the separator
  }
  return count;
}

BYTE* ui_LoadCharRanges(UiStringIdList ids) {
  if (ids == nullptr) return nullptr;
  HMODULE resources = utl_GetResourceModule();
  std::u16string joined;
  for (const UINT* id = ids; *id != 0; ++id) {
    WCHAR text[kMaxStringChars + 1] = {};
    if (resources != nullptr) LoadStringW(resources, *id, text, kMaxStringChars + 1);
    // The comma keeps the last number of one string from running into the first of the next.
    if (!joined.empty()) joined += u',';
    joined += text;
  }
  const INT count = ui_ParseHexBytes(joined.c_str(), nullptr, 0);
  // The four extra bytes end a table of the widest entry, the double-byte range. An empty id list
  // thus gives a table that matches no character.
  auto* bytes = static_cast<BYTE*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(count) + 4));
  if (bytes == nullptr) return nullptr;
  ui_ParseHexBytes(joined.c_str(), bytes, count);
  return bytes;  // the four zero bytes come from the zeroed allocation
}

// Prepares a number for the character check and not for its value: with fixed decimals, "12.5"
// becomes "125" and the length drops from 4 to 3. The output is no longer than the input, so a
// capacity above the input length leaves room for the terminator.
INT ui_PrepareNumberText(WORD flags, WORD decimals, LPCSTR text, INT* length, LPSTR out,
                         INT capacity) {
  if (text == nullptr || length == nullptr || out == nullptr || *length < 0 ||
      capacity <= *length)
    return 0;
  INT start = 0;
  if ((flags & UI_EDIT_NUMBER) != 0) {
    const std::string minus = AnsiOfString(IDS_MINUS_SIGN, "-");
    const std::string plus = AnsiOfString(IDS_PLUS_SIGN, "+");
    INT sign = 0;
    if (StartsWith(text, *length, minus)) sign = static_cast<INT>(minus.size());
    else if (StartsWith(text, *length, plus)) sign = static_cast<INT>(plus.size());
    if (sign != 0) {
      if ((flags & UI_EDIT_SIGNED) != 0) start = sign;
      else if ((flags & UI_EDIT_NO_SIGN) != 0) return 0;
      // Otherwise the sign stays and fails the character check.
    }
  }
  INT n = 0;
  if ((flags & UI_EDIT_FIXED_DECIMALS) != 0) {
    const std::string point = AnsiOfString(IDS_DECIMAL_POINT, ".");
    INT at = -1;
    for (INT i = start; i < *length; ++i) {
      if (!StartsWith(text + i, *length - i, point)) continue;
      // A second decimal point makes the text invalid.
      if (at >= 0) return 0;
      at = i;
    }
    if (at >= 0) {
      const INT after = *length - at - static_cast<INT>(point.size());
      // Too many decimals are refused unless they may be cut. Even then all of them are copied
      // below, so that the surplus characters are checked too.
      if (after > decimals && (flags & UI_EDIT_CUT_DECIMALS) == 0) return 0;
      for (INT i = start; i < at; ++i) out[n++] = text[i];
      for (INT i = at + static_cast<INT>(point.size()); i < *length; ++i) out[n++] = text[i];
      out[n] = 0;
      *length = n;
      // A text with nothing left, such as a lone decimal point, is refused.
      return n > 0 ? 1 : 0;
    }
  }
  for (INT i = start; i < *length; ++i) out[n++] = text[i];
  out[n] = 0;
  *length = n;
  return n > 0 ? 1 : 0;
}

// The text must pass every list that is given; a null list sets no limit. Checking is done on the
// ANSI bytes, so the result depends on the system's code page.
INT ui_ValidateTextChars(LPCWSTR text, const BYTE* allowedSingle, const BYTE* allowedDouble,
                         const BYTE* forbiddenSingle, const BYTE* forbiddenDouble, WORD flags,
                         WORD decimals) {
  if (text == nullptr) return 0;
  // Half a surrogate pair is no character the code page can hold.
  for (LPCWSTR p = text; *p != 0; ++p) {
    // Looking at p[1] stays within the text, because at the last character it is the terminator.
    if (*p >= 0xD800 && *p <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      ++p;
      continue;
    }
    if (*p >= 0xD800 && *p <= 0xDFFF) return 0;
  }
  LPSTR ansi = nullptr;
  INT length = 0;
  if (!utl_ToMultiByte(text, &ansi, &length, CP_ACP)) return 0;
  // Frees the converted text on each of the many returns that follow.
  struct Holder {
    LPSTR text;
    ~Holder() { GlobalFree(text); }
  } holder{ansi};
  if (length == 0) return (flags & UI_EDIT_CUT_DECIMALS) != 0 ? 1 : 0;
  std::string prepared(ansi, static_cast<size_t>(length));
  if ((flags & (UI_EDIT_NUMBER | UI_EDIT_FIXED_DECIMALS)) != 0) {
    // One byte more than the text, as ui_PrepareNumberText requires a capacity above the length.
    std::string out(static_cast<size_t>(length) + 1, '\0');
    INT n = length;
    if (!ui_PrepareNumberText(flags, decimals, ansi, &n, out.data(), length + 1)) return 0;
    prepared.assign(out.data(), static_cast<size_t>(n));
  }
  // The double-byte blank comes from the resources as two hexadecimal numbers, lead and trail. If
  // the string is missing, blank[0] stays 0 and the comparison in the loop is switched off.
  WCHAR blankText[32] = {};
  BYTE blank[2] = {};
  if (HMODULE resources = utl_GetResourceModule();
      resources != nullptr && LoadStringW(resources, IDS_DOUBLE_BYTE_BLANK, blankText, 32) > 0) {
    ui_ParseHexBytes(blankText, blank, 2);
  }
  // Counts bytes and not characters, which is why a double-byte blank adds 2: the total is
  // compared with the byte size at the end.
  size_t blanks = 0;
  const auto* bytes = reinterpret_cast<const BYTE*>(prepared.data());
  for (size_t i = 0; i < prepared.size(); ++i) {
    const BYTE b = bytes[i];
    if (IsDBCSLeadByte(b)) {
      if (i + 1 >= prepared.size()) return 0;  // a lead byte without its trail
      // Moves past the trail byte as well, so that it is not judged as a character of its own.
      const BYTE trail = bytes[++i];
      const WORD c = static_cast<WORD>(b << 8 | trail);
      if (allowedDouble != nullptr && !InDoubleRanges(allowedDouble, c)) return 0;
      if (forbiddenDouble != nullptr && InDoubleList(forbiddenDouble, b, trail)) return 0;
      if (blank[0] != 0 && b == blank[0] && trail == blank[1]) blanks += 2;
      continue;
    }
    if (allowedSingle != nullptr && !InSingleRanges(allowedSingle, b)) return 0;
    if (forbiddenSingle != nullptr && InSingleList(forbiddenSingle, b)) return 0;
    if (IsBlankByte(b)) ++blanks;
  }
  // With this flag a text of blanks alone is refused: two spaces give 2 blanks in 2 bytes.
  if ((flags & UI_EDIT_HIDE_ZERO_FRACTION) != 0 && blanks == prepared.size()) return 0;
  return 1;
}

// --- Numbers --------------------------------------------------------------------

INT ui_ParseDecimalAnsi(LPCSTR text, INT* value) {
  if (text == nullptr || value == nullptr) return 0;
  bool negative = false;
  LPCSTR p = text;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  // Leading zeros count toward the ten digits. Nine digits fit 32 bits in any case, so only the
  // ten-digit form needs the limit below.
  const size_t digits = std::strlen(p);
  if (digits < 1 || digits > 10) return 0;
  for (size_t i = 0; i < digits; ++i)
    if (p[i] < '0' || p[i] > '9') return 0;
  if (digits == 10) {
    // Both strings have ten digits, so comparing them as text orders them as numbers. Without a
    // minus the full unsigned range is accepted: "4294967295" arrives in the INT as -1, and the
    // caller must know which reading it wants.
    const char* limit = negative ? "2147483648" : "4294967295";
    if (std::strcmp(p, limit) > 0) return 0;
  }
  DWORD accumulated = 0;
  for (size_t i = 0; i < digits; ++i) accumulated = accumulated * 10 + static_cast<DWORD>(p[i] - '0');
  // Negating as unsigned lets 2147483648 become the smallest INT without signed overflow.
  if (negative) accumulated = 0u - accumulated;
  *value = static_cast<INT>(accumulated);
  return 1;
}

// Splits the text at the point, parses both sides as integers and joins them at the requested
// scale. With two decimals "12.5" gives 12 and 5, the 5 grows to 50, and the result is 1250.
INT ui_ParseFixedPoint(LPCSTR text, INT* value, WORD decimals, WORD flags) {
  if (text == nullptr || value == nullptr || decimals > 9) return 0;
  std::string whole(text);
  const size_t point = whole.find('.');
  std::string fraction;
  if (point != std::string::npos) {
    if (whole.find('.', point + 1) != std::string::npos) return 0;
    fraction = whole.substr(point + 1);
    whole.resize(point);
  }
  // The sign is held apart from the integer part because -0 would lose it: "-0.5" with one decimal
  // has to give -5.
  bool negative = false;
  if (!whole.empty() && (whole[0] == '-' || whole[0] == '+')) {
    negative = whole[0] == '-';
    whole.erase(0, 1);
  }
  // Both parts are plain digits: a sign belongs in front of the number only.
  auto digitsOnly = [](const std::string& s) {
    for (char c : s)
      if (c < '0' || c > '9') return false;
    return true;
  };
  INT integer = 0;
  // Digits are needed before the point, so ".5" is refused, while "5." passes with an empty
  // fraction.
  if (whole.empty() || !digitsOnly(whole) || !ui_ParseDecimalAnsi(whole.c_str(), &integer)) return 0;
  DWORD part = 0;
  WORD d = decimals;
  if (!fraction.empty()) {
    INT parsed = 0;
    if (!digitsOnly(fraction) || !ui_ParseDecimalAnsi(fraction.c_str(), &parsed)) return 0;
    part = static_cast<DWORD>(parsed);
    d = static_cast<WORD>(fraction.size());
  }
  if (d > decimals) {
    if ((flags & UI_EDIT_CUT_DECIMALS) == 0) return 0;
    // Surplus decimals are cut and not rounded: "1.239" with two decimals keeps 239 / 10 = 23 and
    // gives 123.
    part /= Power10(static_cast<WORD>(d - decimals));
    d = decimals;
  }
  if ((flags & UI_EDIT_HALF_STEPS) != 0 && decimals > 0) {
    // The first decimal of the shown number, taken at the record's count.
    DWORD scaled = part * Power10(static_cast<WORD>(decimals - d));
    const DWORD p = Power10(static_cast<WORD>(decimals - 1));
    const DWORD c = scaled / p;
    // A first decimal of 1 to 4 goes down to 0 and one of 6 to 9 down to 5; 0 and 5 stay. With one
    // decimal, 1.3 becomes 1.0 and 1.8 becomes 1.5.
    if (c >= 1 && c <= 4) scaled -= c * p;
    else if (c >= 6 && c <= 9) scaled = scaled - c * p + 5 * p;
    part = scaled;
    d = decimals;
  }
  if (d < decimals) part *= Power10(static_cast<WORD>(decimals - d));
  // A number the scaled 32 bits cannot hold is refused rather than wrapped.
  const unsigned long long magnitude =
      static_cast<unsigned long long>(static_cast<DWORD>(integer)) * Power10(decimals) + part;
  // A negative number may reach 0x80000000 because that is the magnitude of the smallest INT.
  if (magnitude > 0xFFFFFFFFull || (negative && magnitude > 0x80000000ull)) return 0;
  DWORD result = static_cast<DWORD>(magnitude);
  if (negative) result = 0u - result;
  *value = static_cast<INT>(result);
  return 1;
}

// Divides the scaled integer back into its two parts: 1250 with two decimals gives 12 and 50,
// shown as "12.50". The output pointer is cleared first, so it is null after a later refusal.
INT ui_FormatFixedPoint(LPWSTR* text, WORD decimals, BOOL isSigned, WORD flags, INT value) {
  if (text == nullptr) return 0;
  *text = nullptr;
  if ((flags & UI_EDIT_FIXED_DECIMALS) == 0 || decimals > 9) return 0;
  std::u16string sign;
  DWORD magnitude = static_cast<DWORD>(value);
  // With isSigned off, a negative INT is shown as its unsigned 32-bit value, so -1 prints as
  // 4294967295.
  if (isSigned && value < 0) {
    sign = u"-";
    magnitude = 0u - static_cast<DWORD>(value);
  }
  const DWORD p = Power10(decimals);
  const DWORD integer = magnitude / p;
  const DWORD fraction = magnitude % p;
  std::u16string out = sign + Digits(integer);
  if (!((flags & UI_EDIT_HIDE_ZERO_FRACTION) != 0 && fraction == 0) && decimals > 0) {
    // The remainder has lost its leading zeros, which the padding restores: 1205 leaves 5 and must
    // read "12.05".
    std::u16string digits = Digits(fraction);
    while (digits.size() < decimals) digits.insert(digits.begin(), u'0');
    out += u'.';
    out += digits;
  }
  *text = NewWide(out);
  return *text != nullptr ? 1 : 0;
}

INT ui_FormatNumberText(LPWSTR* text, WORD decimals, BOOL isSigned, WORD type, INT value) {
  if (text == nullptr) return 0;
  *text = nullptr;
  // Only the fixed-decimals flag is passed on, so a zero fraction stays visible: 1200 with two
  // decimals reads "12.00".
  if (decimals > 0) return ui_FormatFixedPoint(text, decimals, isSigned, UI_EDIT_FIXED_DECIMALS, value);
  ULONGLONG slot = 0;
  // Without decimals the catalogue type decides how the value is stored and printed, and isSigned
  // has no effect.
  if (!cat_StoreTypedValue(type, &slot, &value)) return 0;
  WCHAR buffer[24] = {};
  if (cat_FormatValue(type, &slot, buffer) == nullptr) return 0;
  *text = NewWide(buffer);
  return *text != nullptr ? 1 : 0;
}

// --- Texts ----------------------------------------------------------------------

INT ui_WideToAnsi(LPCWSTR text, LPSTR* out, INT* length) {
  if (text == nullptr || out == nullptr) return 0;
  INT n = 0;
  if (!utl_ToMultiByte(text, out, &n, CP_ACP)) return 0;
  if (length != nullptr) *length = n;
  return 1;
}

INT ui_AnsiToWide(LPCSTR text, LPWSTR* out, INT* length) {
  if (text == nullptr || out == nullptr) return 0;
  INT n = 0;
  if (!utl_ToWide(text, out, &n, CP_ACP)) return 0;
  // The length reported is one below the count from utl_ToWide, and 0 when that count is 0.
  if (length != nullptr) *length = n > 0 ? n - 1 : 0;
  return 1;
}

// A failed conversion gives -1, so that it differs from an empty text; ui_TruncateAnsiBytes relies
// on this.
INT ui_AnsiByteLength(LPCWSTR text) {
  if (text == nullptr) return 0;
  LPSTR ansi = nullptr;
  INT length = 0;
  if (!utl_ToMultiByte(text, &ansi, &length, CP_ACP)) return -1;
  GlobalFree(ansi);
  return length;
}

// Shortens the text in place to at most count ANSI bytes without splitting a character. With a
// count of 3 and characters of two bytes, the second would need 4, so one remains. A character
// that cannot be converted ends the text as well.
INT ui_TruncateAnsiBytes(INT count, LPWSTR text) {
  if (text == nullptr || count < 0) return 0;
  INT used = 0;
  for (LPWSTR p = text; *p != 0; ++p) {
    // A surrogate pair is one character; its ANSI form is measured whole.
    const bool pair = *p >= 0xD800 && *p <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF;
    WCHAR one[3] = {p[0], pair ? p[1] : WCHAR(0), 0};
    const INT bytes = ui_AnsiByteLength(one);
    if (bytes < 0 || used + bytes > count) {
      *p = 0;
      return 1;
    }
    used += bytes;
    if (pair) ++p;
  }
  return 1;
}

// Works in place, as the write position cannot overtake the read position. Only characters below
// 0x80 are removed; others stay even when they are listed.
INT ui_StripChars(LPWSTR text, LPCWSTR characters) {
  if (text == nullptr || characters == nullptr) return 0;
  LPWSTR to = text;
  for (LPCWSTR from = text; *from != 0; ++from) {
    bool strip = false;
    if (*from < 0x80)
      for (LPCWSTR c = characters; *c != 0; ++c) strip = strip || *c == *from;
    if (!strip) *to++ = *from;
  }
  *to = 0;
  return 1;
}

INT ui_ExtractBetween(LPWSTR* out, INT* length, LPCWSTR text, WCHAR opening, WCHAR closing) {
  if (out == nullptr || text == nullptr) return 0;
  *out = nullptr;
  const std::u16string s(text);
  if (s.size() < 2) return 0;
  // Takes the first opening and the last closing character, so nested pairs stay whole:
  // "a(b(c)d)e" gives "b(c)d". Nothing between the two still succeeds, with an empty new text.
  const size_t open = s.find(opening);
  const size_t close = s.rfind(closing);
  if (open == std::u16string::npos || close == std::u16string::npos || close <= open) return 0;
  const std::u16string part = s.substr(open + 1, close - open - 1);
  *out = NewWide(part);
  if (*out == nullptr) return 0;
  if (length != nullptr) *length = static_cast<INT>(part.size());
  return 1;
}

// Cuts at the last opening parenthesis only, and a blank before it stays: "Tray (A) (B)" becomes
// "Tray (A) ". Returns 0 with the text unchanged when there is none.
INT ui_CutAtParenthesis(LPWSTR text) {
  if (text == nullptr) return 0;
  LPWSTR last = nullptr;
  for (LPWSTR p = text; *p != 0; ++p)
    if (*p == u'(') last = p;
  if (last == nullptr) return 0;
  *last = 0;
  return 1;
}

// The result points into path and is valid only as long as path is. A path that ends in a
// backslash gives an empty text.
LPCWSTR ui_FileNamePart(LPCWSTR path) {
  if (path == nullptr) return nullptr;
  LPCWSTR part = path;
  for (LPCWSTR p = path; *p != 0; ++p)
    if (*p == u'\\') part = p + 1;
  return part;
}

// The size is that of the whole buffer, terminator included. With size 8, "abc" and "defgh" give
// "abcdefg"; an addition that is cut still returns 1.
INT ui_AppendLimited(LPWSTR text, LPCWSTR addition, INT size) {
  if (text == nullptr || addition == nullptr || size <= 0) return 0;
  INT n = utl_WideLengthBounded(text, size);
  // No terminator within size means the buffer holds no complete text, so nothing is written.
  if (n >= size) return 0;
  for (LPCWSTR a = addition; *a != 0 && n + 1 < size; ++a) text[n++] = *a;
  text[n] = 0;
  return 1;
}
