// Keyword namespaces and prefixes, and DevmodeValue: typed "$" settings
// with the policy's override.
#include "dmvalue.h"

#include "kwlist.h"
#include "pdvalue.h"
#include "policy.h"
#include "prnutil.h"
#include "ps_core.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

// Sorts keywords by their first character, swaps the "QV" prefix for a two-character device prefix
// and back, and gives typed access to private DEVMODE settings. A conversion has two steps: Read
// turns the source into a Given, then a ConvertTo function writes it in the wanted type.
// DevmodeValue builds on this: Get asks the policy first and a DEVMODE part second, while Set
// learns the field's type from the part, converts to it and stores the result. The default part
// own_ is made on demand, by the constructor or by Get.
KeywordNamespace KeywordNamespaceOf(LPCSTR keyword) {
  if (keyword == nullptr) {
    return KWNS_PPD;
  }
  switch (keyword[0]) {
    case '%':
      return KWNS_CORE;
    case '#':
      return KWNS_PUBLIC;
    case '$':
      return KWNS_PRIVATE;
    case '!':
      return KWNS_UI_ONLY;
    default:
      return KWNS_PPD;
  }
}

// Follows strncmp, so 0 means a match; null counts as no match, and so does a keyword shorter than
// two characters.
int CompareMakerPrefix(LPCSTR keyword) {
  return keyword == nullptr ? 1 : std::strncmp(keyword, "QV", 2);
}

BOOL ToDevicePrefix(const char prefix[2], LPCSTR keyword, LPSTR out, DWORD capacity) {
  if (prefix == nullptr || keyword == nullptr || out == nullptr) {
    return FALSE;
  }
  const size_t length = std::strlen(keyword);
  if (length >= capacity) {
    return FALSE;
  }
  std::memcpy(out, keyword, length + 1);
  // A match proves that the copy has at least two characters, so overwriting them cannot touch the
  // terminator.
  if (CompareMakerPrefix(keyword) == 0) {
    out[0] = prefix[0];
    out[1] = prefix[1];
  }
  return TRUE;
}

BOOL ToDevicePrefixList(const char prefix[2], LPCSTR multi, LPSTR out, DWORD capacity) {
  if (prefix == nullptr || multi == nullptr || out == nullptr || capacity == 0) {
    return FALSE;
  }
  KeywordList list(multi);
  DWORD used = 0;
  for (int i = 0; i < list.count(); ++i) {
    const char* keyword = list.At(i);
    const size_t length = std::strlen(keyword);
    // The 2 covers this string's terminator and the one that ends the list. A first keyword of 4
    // characters needs a capacity of 6. On failure out holds the strings copied so far without the
    // list's end, so it must not be read as a multi-string.
    if (used + length + 2 > capacity) {
      return FALSE;
    }
    ToDevicePrefix(prefix, keyword, out + used, capacity - used);
    used += static_cast<DWORD>(length + 1);
  }
  out[used] = 0;
  return TRUE;
}

void ToMakerPrefix(const char prefix[2], LPSTR keyword) {
  if (prefix == nullptr || keyword == nullptr || keyword[0] == 0 || keyword[1] == 0) {
    return;
  }
  if (keyword[0] == prefix[0] && keyword[1] == prefix[1]) {
    keyword[0] = 'Q';
    keyword[1] = 'V';
  }
}

void ToMakerPrefixList(const char prefix[2], LPSTR multi, DWORD capacity) {
  // The walk below has no bound of its own and relies on this check against the capacity.
  // Replacing two characters by two keeps the string lengths, so the steps stay right while the
  // list is edited in place.
  if (multi == nullptr || MultiStringBytes(multi, capacity) == 0) {
    return;
  }
  for (LPSTR p = multi; *p != 0; p += std::strlen(p) + 1) {
    ToMakerPrefix(prefix, p);
  }
}

void PrefixFromFileName(char out[2], LPCWSTR path) {
  if (out == nullptr || path == nullptr) {
    return;
  }
  char text[256] = {};
  WCHAR cut[256] = {};
  lstrcpynW(cut, path, 256);
  if (WideToMultiByte(text, cut, sizeof(text), CP_ACP) <= 0) {
    text[0] = 0;
  }
  const char* name = text;
  // The last separator wins, so "C:\drv\ab12.ppd" gives 'A' and 'B'. The drive colon counts as a
  // separator too, for a path such as "C:ab12.ppd".
  for (const char* p = text; *p != 0; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') {
      name = p + 1;
    }
  }
  out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  // With an empty name, as after a trailing backslash, name[0] is already the terminator, so
  // name[1] must not be read; both characters become 0.
  out[1] = name[0] != 0 ? static_cast<char>(std::toupper(static_cast<unsigned char>(name[1]))) : 0;
}

LPSTR GetDataFilePrefix(LPSTR out, HANDLE printer) {
  if (out == nullptr) {
    return nullptr;
  }
  // Set before anything can fail, so that a caller gets an empty string and not old contents.
  out[0] = 0;
  HeapPtr<BYTE> info(GetDriverInfoBlock(printer, 2));
  if (!info) {
    return out;
  }
  const auto* driver = reinterpret_cast<DRIVER_INFO_2W*>(info.get());
  if (driver->pDataFile != nullptr) {
    PrefixFromFileName(out, driver->pDataFile);
    // PrefixFromFileName writes two characters and no terminator, which is why out needs three
    // bytes.
    out[2] = 0;
  }
  return out;
}

// --- Conversions -----------------------------------------------------------------

namespace {

// The given value as the integer the tables read from it.
struct Given {
  bool ok = false;
  bool text = false;
  bool is_bit = false;
  bool is_signed = false;
  int width = 0;  // bytes of the given number
  LONGLONG value = 0;
};

// Width and signedness of the numeric value types.
struct NumberType {
  int type;
  int width;
  bool is_signed;
};
// A bit is read as four bytes, so a caller passing DMTYPE_BIT must supply a full DWORD.
constexpr NumberType kNumberTypes[] = {
    {DMTYPE_BIT, 4, false},   {DMTYPE_UBYTE, 1, false}, {DMTYPE_UINT16, 2, false},
    {DMTYPE_UINT32, 4, false}, {DMTYPE_SBYTE, 1, true},  {DMTYPE_INT16, 2, true},
    {DMTYPE_INT32, 4, true},
};

Given Read(int given, const void* value) {
  Given g;
  if (value == nullptr) {
    return g;
  }
  if (given == DMTYPE_KEYWORD || given == DMTYPE_WSTRING) {
    g.ok = true;
    g.text = true;
    // Text is parsed as a leading decimal number: "12ab" gives 12, and text without leading digits
    // gives 0.
    g.value = given == DMTYPE_KEYWORD ? std::atoi(static_cast<const char*>(value))
                                      : _wtoi(static_cast<const WCHAR*>(value));
    return g;
  }
  // A type that is not in the table leaves ok false, which makes the conversion fail.
  for (const NumberType& n : kNumberTypes) {
    if (n.type != given) {
      continue;
    }
    ULONGLONG raw = 0;
    std::memcpy(&raw, value, static_cast<size_t>(n.width));  // little-endian
    const ULONGLONG sign = 1ull << (8 * n.width - 1);
    g.ok = true;
    g.is_bit = given == DMTYPE_BIT;
    g.is_signed = n.is_signed;
    g.width = n.width;
    // Sign extension by hand: for the signed byte 0xFE, sign is 0x80 and the mask ~0xFF fills the
    // upper bits, giving -2.
    g.value = (n.is_signed && (raw & sign)) ? static_cast<LONGLONG>(raw | ~((sign << 1) - 1))
                                            : static_cast<LONGLONG>(raw);
    return g;
  }
  return g;
}

// Call only with one of the two text types and a non-null value; a type other than DMTYPE_KEYWORD
// is read as wide text. The comparison is case-sensitive.
bool IsFalseText(int given, const void* value) {
  if (given == DMTYPE_KEYWORD) {
    return std::strcmp(static_cast<const char*>(value), "False") == 0;
  }
  return wcscmp(static_cast<const WCHAR*>(value), u"False") == 0;
}

// The given number extended to `bits` with the given type's own rule for the
// wanted width: zero- or sign-extension as the conversion table has it.
LONGLONG Extend(const Given& g, int bits, bool wanted_signed) {
  if (g.is_bit) {
    return g.value != 0 ? 1 : 0;
  }
  if (g.text) {
    return g.value;
  }
  const int from_bits = g.width * 8;
  // Narrowing is left to the cast in ConvertToNumber: 0x12345 as a WORD becomes 0x2345.
  if (from_bits >= bits) {
    return g.value;  // the low bits are taken by the caller
  }
  // Widening follows the target: sign-extended into a signed target (also
  // from an unsigned source), zero-extended into an unsigned one.
  const ULONGLONG mask = (1ull << from_bits) - 1;
  const ULONGLONG raw = static_cast<ULONGLONG>(g.value) & mask;
  // The unsigned byte 0xF0 becomes -16 as a SHORT but 240 as a WORD. In the same way the INT16 -2
  // becomes 65534 as a DWORD.
  if (wanted_signed) {
    const ULONGLONG sign = 1ull << (from_bits - 1);
    return (raw & sign) ? static_cast<LONGLONG>(raw | ~mask) : static_cast<LONGLONG>(raw);
  }
  return static_cast<LONGLONG>(raw);
}

template <typename T>
BOOL PutNumber(T v, void* out, DWORD size) {
  if (out == nullptr || size < sizeof(T)) {
    return FALSE;
  }
  // memcpy puts no alignment demand on out. Bytes past sizeof(T) keep their old contents, so a
  // larger buffer is not cleared.
  std::memcpy(out, &v, sizeof(T));
  return TRUE;
}

// The text of a number or bit for the string conversions.
bool NumberText(const Given& g, char (&text)[32]) {
  // These words match what IsFalseText looks for, so a bit written as text converts back to the
  // same truth value.
  if (g.is_bit) {
    std::snprintf(text, sizeof(text), "%s", g.value != 0 ? "True" : "False");
  } else if (g.is_signed) {
    std::snprintf(text, sizeof(text), "%d", static_cast<int>(g.value));
  } else {
    std::snprintf(text, sizeof(text), "%u", static_cast<unsigned>(g.value));
  }
  return true;
}

}  // namespace

BOOL ConvertToBool(int given, const void* value, void* out, DWORD size) {
  const Given g = Read(given, value);
  if (!g.ok) {
    return FALSE;
  }
  DWORD result = 0;
  if (g.text) {
    // Text is true unless it is exactly "False": "false" and "0" both give 1.
    result = IsFalseText(given, value) ? 0 : 1;
  } else if (g.is_bit) {
    result = static_cast<DWORD>(g.value);
  } else {
    result = g.value != 0 ? 1 : 0;
  }
  return PutNumber<DWORD>(result, out, size);
}

namespace {

// The given value as a number of type T: its low bits, or widened by the
// target's signedness.
template <typename T>
BOOL ConvertToNumber(int given, const void* value, void* out, DWORD size) {
  const Given g = Read(given, value);
  return g.ok && PutNumber<T>(static_cast<T>(Extend(g, 8 * sizeof(T), std::is_signed_v<T>)), out, size);
}

}  // namespace

BOOL ConvertToByte(int given, const void* value, void* out, DWORD size) {
  return ConvertToNumber<BYTE>(given, value, out, size);
}
BOOL ConvertToUInt16(int given, const void* value, void* out, DWORD size) {
  return ConvertToNumber<WORD>(given, value, out, size);
}
BOOL ConvertToInt16(int given, const void* value, void* out, DWORD size) {
  return ConvertToNumber<SHORT>(given, value, out, size);
}
BOOL ConvertToUInt32(int given, const void* value, void* out, DWORD size) {
  return ConvertToNumber<DWORD>(given, value, out, size);
}
BOOL ConvertToInt32(int given, const void* value, void* out, DWORD size) {
  return ConvertToNumber<LONG>(given, value, out, size);
}

BOOL ConvertToString(int given, const void* value, void* out, DWORD size) {
  const Given g = Read(given, value);
  if (!g.ok || out == nullptr || size == 0) {
    return FALSE;
  }
  auto* target = static_cast<char*>(out);
  if (given == DMTYPE_KEYWORD) {
    // Text that is too long is cut to size - 1 bytes and still reported as a success.
    std::snprintf(target, size, "%s", static_cast<const char*>(value));
    return TRUE;
  }
  if (given == DMTYPE_WSTRING) {
    // Whole characters only: a conversion that does not fit is cut.
    char converted[1024] = {};
    WCHAR cut[512] = {};
    lstrcpynW(cut, static_cast<const WCHAR*>(value), 512);
    WideToMultiByte(converted, cut, sizeof(converted), CP_ACP);
    std::snprintf(target, size, "%s", converted);
    return TRUE;
  }
  char text[32] = {};
  NumberText(g, text);
  std::snprintf(target, size, "%s", text);
  return TRUE;
}

BOOL ConvertToWideString(int given, const void* value, void* out, DWORD size) {
  const Given g = Read(given, value);
  if (!g.ok || out == nullptr || size < 2 * sizeof(WCHAR)) {
    return FALSE;
  }
  auto* target = static_cast<WCHAR*>(out);
  // The terminator's place: character (size - 1) / 2, kept inside an odd size.
  const DWORD terminator = std::min<DWORD>((size - 1) / 2, size / 2 - 1);
  const DWORD max_chars = terminator;  // lstrcpynW's count includes the terminator
  std::memset(out, 0, (terminator + 1) * sizeof(WCHAR));
  if (given == DMTYPE_WSTRING) {
    lstrcpynW(target, static_cast<const WCHAR*>(value), static_cast<int>(max_chars));
    return TRUE;
  }
  const char* text = nullptr;
  char number[32] = {};
  if (given == DMTYPE_KEYWORD) {
    // Keywords and formatted numbers share the widening path below.
    text = static_cast<const char*>(value);
  } else {
    NumberText(g, number);
    text = number;
  }
  // Never more characters than fit before the terminator.
  WCHAR converted[1024] = {};
  char cut[1024] = {};
  std::snprintf(cut, sizeof(cut), "%s", text);
  MultiByteToWide(converted, cut, 1024, CP_ACP);
  lstrcpynW(target, converted, static_cast<int>(max_chars));
  return TRUE;
}

// size is the capacity of out in bytes, for wide strings too. Failure means a null value, an
// unknown type on either side, or a buffer too small for the number; text is cut instead.
BOOL DevmodeValue::Convert(int given, const void* value, int wanted, void* out, DWORD size) {
  switch (wanted) {
    case DMTYPE_BIT:
      return ConvertToBool(given, value, out, size);
    // One function serves both signs because a byte target never widens: the INT16 -2 is stored as
    // 0xFE, which reads as 254 or -2 depending on the type.
    case DMTYPE_UBYTE:
    case DMTYPE_SBYTE:
      return ConvertToByte(given, value, out, size);
    case DMTYPE_UINT16:
      return ConvertToUInt16(given, value, out, size);
    case DMTYPE_UINT32:
      return ConvertToUInt32(given, value, out, size);
    case DMTYPE_INT16:
      return ConvertToInt16(given, value, out, size);
    case DMTYPE_INT32:
      return ConvertToInt32(given, value, out, size);
    case DMTYPE_KEYWORD:
      return ConvertToString(given, value, out, size);
    case DMTYPE_WSTRING:
      return ConvertToWideString(given, value, out, size);
    default:
      PSLOG(LOG_ERROR, "Unsupported dmTypeOut(%d).\n", wanted);
      return FALSE;
  }
}

// --- DevmodeValue ------------------------------------------------------------------

DevmodeValue::DevmodeValue(OemPrivateDevmode* part, const ConfigPolicy* policy,
                           PrinterDataValue* values)
    : part_(part), policy_(policy), values_(values) {
  // Without a caller's part the object works on its own default one, so part_ and own_ are then
  // the same block. If the allocation fails, part_ stays null and Set refuses.
  if (part_ == nullptr && EnsureOwnDevmode()) {
    part_ = own_;
  }
}

// Frees only the block made here; a part passed to the constructor stays with the caller.
DevmodeValue::~DevmodeValue() { freeMem(own_); }

// Allocates and initialises own_ once; later calls return at the first test. values_ may be null,
// in which case the InitSpecifyDocName step is skipped.
BOOL DevmodeValue::EnsureOwnDevmode() {
  if (own_ != nullptr) {
    return TRUE;
  }
  DWORD size = 0;
  GetPrivateDevmodeSize(&size);
  own_ = static_cast<OemPrivateDevmode*>(static_cast<void*>(allocZeroed<BYTE>(size)));
  if (own_ == nullptr) {
    return FALSE;
  }
  InitPrivateDevmode(own_);
  if (values_ != nullptr) {
    InitSpecifyDocName(values_, own_);
  }
  return TRUE;
}

BOOL DevmodeValue::Get(LPCSTR keyword, int wanted, void* out, DWORD size, BOOL use_default) {
  if (keyword == nullptr || out == nullptr) {
    return FALSE;
  }
  if (policy_ != nullptr) {
    const ConfigPolicyEntry* entry = policy_->FindEntry(keyword);
    // With use_default an entry is enough, otherwise it must be enforced. The policy's answer is
    // final: if its text does not convert, Get fails and does not fall back to the DEVMODE.
    if (entry != nullptr && (use_default || entry->enforced)) {
      return Convert(DMTYPE_KEYWORD, entry->value, wanted, out, size);
    }
  }
  const OemPrivateDevmode* from = part_;
  if (use_default) {
    if (!EnsureOwnDevmode()) {
      return FALSE;
    }
    from = own_;
  }
  BYTE field[256] = {};
  int type = 0;
  if (!GetDevmodeField(from, keyword, &type, field, sizeof(field))) {
    return FALSE;
  }
  return Convert(type, field, wanted, out, size);
}

BOOL DevmodeValue::Set(LPCSTR keyword, int given, const void* value) {
  int type = 0;
  // Called without a buffer just to learn the field's type, and to refuse a keyword that the part
  // does not have.
  if (part_ == nullptr || !GetDevmodeField(part_, keyword, &type, nullptr, 0)) {
    return FALSE;
  }
  BYTE converted[256] = {};
  // Converting into a local buffer first leaves the part unchanged on failure. The policy is not
  // consulted here, so an enforced entry still wins in the next Get.
  if (!Convert(given, value, type, converted, sizeof(converted))) {
    return FALSE;
  }
  return SetDevmodeField(part_, keyword, type, converted);
}
