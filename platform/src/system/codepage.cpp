// GetACP and friends, MultiByteToWideChar and WideCharToMultiByte, and the
// control side's choice of the ANSI code page.
#include <platform/control.h>

#include "system/codepage_tables.h"
#include "system/codepage_text.h"
#include "system/state.h"
#include "platform_shared/utf.h"

#include <atomic>
#include <cstring>
#include <string>

namespace {

// Converts text between byte code pages and UTF-16 behind the Windows calls, and answers what the
// ANSI and OEM pages are. One process-wide ANSI page is the shared state: SetAnsiCodePage changes
// it, and Resolve turns the symbolic page numbers into a real one from it. The two conversion
// calls check their arguments, resolve the page, convert the whole text into a string of their own
// and only then let Deliver copy it out. UTF-8 takes its own path with stricter flag rules; other
// pages go through CodePageTable.
constexpr UINT kDefaultAnsiPage = 1252;

// Atomic because calls on any thread may read it while another sets it. A conversion reads it
// once, in Resolve, so a change meanwhile does not switch pages halfway through a text.
std::atomic<UINT> g_ansi_page{kDefaultAnsiPage};

// A double-byte ANSI page is its own OEM page, so 932 gives 932; a single-byte page such as 1252,
// or one without a table, gives 437.
UINT OemPageFor(UINT ansi_page) {
  const plat::CodePageTable* table = plat::CodePageTable::Find(ansi_page);
  return table != nullptr && table->IsDoubleByte() ? ansi_page : 437;
}

const plat::ResetHook g_reset([] { g_ansi_page = kDefaultAnsiPage; });

// The page a request names: CP_ACP and CP_THREAD_ACP are the ANSI page,
// CP_OEMCP the OEM page. 0 for a page that cannot be named here.
UINT Resolve(UINT code_page) {
  switch (code_page) {
    case CP_ACP:
    case CP_THREAD_ACP:
      return g_ansi_page;
    case CP_OEMCP:
      return OemPageFor(g_ansi_page);
    // 0 is free to mean "no such page" because CP_ACP, which is 0 itself, was already turned into
    // a real page above. Callers must test for it before they look for a table.
    case CP_MACCP:
    case CP_SYMBOL:
    case CP_UTF7:
      return 0;
    default:
      // Passed on unchecked: whether the page exists shows only when the caller looks up its
      // table.
      return code_page;
  }
}

// The 0 returned serves the int functions as their failure count and the BOOL functions as FALSE.
int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string EncodeUtf8(std::u16string_view text, bool* invalid) {
  *invalid = !plat::IsWellFormedUtf16(text);
  return plat::ToUtf8(text);
}

// The default character of a page: the caller's (one character, which may
// be a double-byte one), else '?'.
std::string DefaultCharOf(const plat::CodePageTable& table, LPCSTR default_char) {
  if (default_char == nullptr || default_char[0] == '\0') {
    return "?";
  }
  auto first = static_cast<BYTE>(default_char[0]);
  // The second byte is looked at only after a lead byte, so a lone single-byte character needs no
  // terminator behind it. A lead byte followed by the terminator is used alone.
  if (table.IsLeadByte(first) && default_char[1] != '\0') {
    return std::string(default_char, 2);
  }
  return std::string(1, default_char[0]);
}

template <typename Char>
size_t LengthOf(const Char* text) {
  size_t n = 0;
  while (text[n] != 0) {
    ++n;
  }
  return n;
}

// Copy a converted text into the caller's buffer under the Windows size
// rules: size 0 asks for the size; too small is ERROR_INSUFFICIENT_BUFFER.
template <typename Char>
int Deliver(const std::basic_string<Char>& converted, Char* target, int target_size) {
  // Must come before the cast to int, which could not hold a larger count.
  if (converted.size() > static_cast<size_t>(INT32_MAX)) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  int needed = static_cast<int>(converted.size());
  // The count includes a terminator only when the source length did: "abc" passed with length -1
  // needs 4, so a target of 3 fails and nothing is copied.
  if (target_size == 0) {
    return needed;
  }
  if (needed > target_size) {
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(target, converted.data(), converted.size() * sizeof(Char));
  return needed;
}

// Compares half-open byte ranges, so buffers that merely touch do not overlap: 4 bytes at 100 and
// a target at 104 pass. Both sizes are in bytes, not characters.
bool Overlap(const void* a, size_t a_bytes, const void* b, size_t b_bytes) {
  auto pa = reinterpret_cast<uintptr_t>(a);
  auto pb = reinterpret_cast<uintptr_t>(b);
  return pa < pb + b_bytes && pb < pa + a_bytes;
}

}  // namespace

namespace plat {

// Never fails: bytes that do not decode are replaced and the invalid flag is dropped. Without a
// table for the ANSI page the text is read as UTF-8.
std::u16string AnsiToWide(std::string_view text) {
  const CodePageTable* table = CodePageTable::Find(g_ansi_page);
  bool invalid = false;
  return table != nullptr ? table->Decode(text, &invalid)
                          : plat::DecodeUtf8Replacing(text, &invalid);
}

std::string WideToAnsi(std::u16string_view text) {
  const CodePageTable* table = CodePageTable::Find(g_ansi_page);
  bool invalid = false;
  return table != nullptr ? table->Encode(text, "?", &invalid) : EncodeUtf8(text, &invalid);
}

}  // namespace plat

UINT WINAPI GetACP() { return g_ansi_page; }

UINT WINAPI GetOEMCP() { return OemPageFor(g_ansi_page); }

BOOL WINAPI GetCPInfo(UINT code_page, LPCPINFO info) {
  if (info == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  UINT page = Resolve(code_page);
  // Filled in locally so that the caller's structure stays untouched on failure; the zeroed
  // LeadByte array also supplies the pair of zeros that ends the list.
  CPINFO result{};
  result.DefaultChar[0] = '?';
  if (page == CP_UTF8) {
    result.MaxCharSize = 4;
  } else if (const plat::CodePageTable* table =
                 page != 0 ? plat::CodePageTable::Find(page) : nullptr) {
    result.MaxCharSize = table->IsDoubleByte() ? 2 : 1;
    size_t k = 0;
    for (auto [first, last] : table->LeadRanges()) {
      // Keeps the last two of the 12 bytes zero, leaving room for five ranges. Page 932 gives 81
      // 9F E0 FC, then zeros.
      if (k + 2 < MAX_LEADBYTES) {
        result.LeadByte[k++] = first;
        result.LeadByte[k++] = last;
      }
    }
  } else {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  *info = result;
  return TRUE;
}

BOOL WINAPI IsDBCSLeadByte(BYTE test_char) { return IsDBCSLeadByteEx(CP_ACP, test_char); }

BOOL WINAPI IsDBCSLeadByteEx(UINT code_page, BYTE test_char) {
  UINT page = Resolve(code_page);
  if (page == CP_UTF8) {
    // A plain answer, with no error set; an unknown page also returns FALSE but sets
    // ERROR_INVALID_PARAMETER.
    return FALSE;
  }
  const plat::CodePageTable* table = page != 0 ? plat::CodePageTable::Find(page) : nullptr;
  if (table == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  return table->IsLeadByte(test_char) ? TRUE : FALSE;
}

int WINAPI MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR source, int source_bytes,
                               LPWSTR target, int target_chars) {
  if (source == nullptr || source_bytes == 0 || source_bytes < -1 || target_chars < 0 ||
      (target == nullptr && target_chars > 0)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  // With -1 the terminator counts as text, so it is converted and included in the result's length.
  size_t length = source_bytes == -1 ? std::strlen(source) + 1 : static_cast<size_t>(source_bytes);
  if (target != nullptr && target_chars > 0 &&
      Overlap(source, length, target, static_cast<size_t>(target_chars) * sizeof(WCHAR))) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  UINT page = Resolve(code_page);
  std::string_view text(source, length);
  bool invalid = false;
  std::u16string converted;
  if (page == CP_UTF8) {
    if ((flags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) != 0) {
      return Fail(ERROR_INVALID_FLAGS);
    }
    converted = plat::DecodeUtf8Replacing(text, &invalid);
  } else {
    const plat::CodePageTable* table = page != 0 ? plat::CodePageTable::Find(page) : nullptr;
    if (table == nullptr) {
      return Fail(ERROR_INVALID_PARAMETER);
    }
    constexpr DWORD kKnown =
        MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
    if ((flags & ~kKnown) != 0 || ((flags & MB_PRECOMPOSED) != 0 && (flags & MB_COMPOSITE) != 0)) {
      return Fail(ERROR_INVALID_FLAGS);
    }
    converted = table->Decode(text, &invalid);
  }
  // Checked before Deliver, so a strict call fails on bad input even when it only asks for the
  // size, and writes nothing to the target.
  if (invalid && (flags & MB_ERR_INVALID_CHARS) != 0) {
    return Fail(ERROR_NO_UNICODE_TRANSLATION);
  }
  return Deliver(converted, target, target_chars);
}

int WINAPI WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR source, int source_chars,
                               LPSTR target, int target_bytes, LPCSTR default_char,
                               LPBOOL used_default_char) {
  if (source == nullptr || source_chars == 0 || source_chars < -1 || target_bytes < 0 ||
      (target == nullptr && target_bytes > 0)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  size_t length = source_chars == -1 ? LengthOf(source) + 1 : static_cast<size_t>(source_chars);
  if (target != nullptr && target_bytes > 0 &&
      Overlap(source, length * sizeof(WCHAR), target, static_cast<size_t>(target_bytes))) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  UINT page = Resolve(code_page);
  std::u16string_view text(source, length);
  std::string converted;
  if (page == CP_UTF8) {
    if ((flags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) != 0) {
      return Fail(ERROR_INVALID_FLAGS);
    }
    // UTF-8 has no use for a default character, so both pointers must be null here, even if the
    // text would convert without one.
    if (default_char != nullptr || used_default_char != nullptr) {
      return Fail(ERROR_INVALID_PARAMETER);
    }
    bool invalid = false;
    converted = EncodeUtf8(text, &invalid);
    if (invalid && (flags & WC_ERR_INVALID_CHARS) != 0) {
      return Fail(ERROR_NO_UNICODE_TRANSLATION);
    }
  } else {
    const plat::CodePageTable* table = page != 0 ? plat::CodePageTable::Find(page) : nullptr;
    if (table == nullptr) {
      return Fail(ERROR_INVALID_PARAMETER);
    }
    constexpr DWORD kKnown =
        WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS;
    if ((flags & ~kKnown) != 0) {
      return Fail(ERROR_INVALID_FLAGS);
    }
    bool used = false;
    converted = table->Encode(text, DefaultCharOf(*table, default_char), &used);
    // Set before Deliver, so the caller learns of replaced characters from a size query too, or
    // when the target is too small.
    if (used_default_char != nullptr) {
      *used_default_char = used ? TRUE : FALSE;
    }
  }
  return Deliver(converted, target, target_bytes);
}

namespace ctl {

bool SetAnsiCodePage(UINT code_page) {
  // Symbolic numbers such as CP_ACP have no table and are refused here, so Resolve never yields
  // another symbolic page from the stored one. On false the old page stays in force.
  if (code_page == CP_UTF8 || plat::CodePageTable::Find(code_page) == nullptr) {
    return false;
  }
  g_ansi_page = code_page;
  return true;
}

}  // namespace ctl
