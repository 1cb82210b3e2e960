// Text lengths and conversions between UTF-16 and the code pages.
#include "util/utl.h"

#include <algorithm>
#include <string>

namespace {

// Bytes (with the NUL) wide takes in codePage; 0 when it cannot be had.
INT MeasureMultiByte(UINT codePage, LPCWSTR wide) {
  // The length of -1 makes the converter run to the terminator and include it in the count.
  return WideCharToMultiByte(codePage, 0, wide, -1, nullptr, 0, nullptr, nullptr);
}

// With size 0 this only measures. Otherwise it converts the whole text or nothing: "abc" needs 4
// bytes, and a size of 3 returns 0 instead of a cut text.
INT ConvertToMultiByte(UINT codePage, LPCWSTR wide, LPSTR target, INT size) {
  if (wide == nullptr) {
    return 0;
  }
  const INT needed = MeasureMultiByte(codePage, wide);
  if (size == 0 || needed <= 0) {
    return needed;
  }
  if (size < needed || target == nullptr) {
    return 0;
  }
  const INT written = WideCharToMultiByte(codePage, 0, wide, -1, target, size, nullptr, nullptr);
  return written;
}

// The lead bytes of a page, asked of the system once per text: a text is
// counted a byte at a time. A page the system does not know has none.
struct LeadBytes {
  bool lead[256] = {};
  explicit LeadBytes(UINT page) {
    CPINFO info{};
    if (!GetCPInfo(page, &info)) {
      return;
    }
    // LeadByte holds pairs of first and last byte, both inclusive, ended by zeros. Page 932, for
    // example, has 0x81 to 0x9F and 0xE0 to 0xFC.
    for (size_t k = 0; k + 1 < MAX_LEADBYTES && info.LeadByte[k] != 0; k += 2) {
      // b is wider than a byte so that a range ending at 255 can finish.
      for (UINT b = info.LeadByte[k]; b <= info.LeadByte[k + 1]; ++b) {
        lead[b] = true;
      }
    }
  }
};

// Characters of text in page as utl_MultiByteToWideCount counts them;
// *bytes gets the bytes they take.
INT CountCharacters(UINT page, LPCSTR text, INT* bytes) {
  INT count = 0;
  INT at = 0;
  // The converter's count includes the terminator, hence the -1; the maximum turns a failed call,
  // 0 - 1, into 0. The bytes are counted separately.
  if (page == CP_UTF8) {
    // UTF-8 has no lead bytes in the DBCS sense; the converter counts.
    count = std::max(0, MultiByteToWideChar(page, 0, text, -1, nullptr, 0) - 1);
    while (text[at] != 0) {
      ++at;
    }
  } else if (text[0] != 0) {
    const LeadBytes leads(page);
    while (text[at] != 0) {
      // CHAR can be signed, and without the cast a byte from 0x80 up would give a negative index.
      if (leads.lead[static_cast<BYTE>(text[at])]) {
        if (text[at + 1] == 0) {
          ++at;  // a lead byte without its trail byte ends the text
          ++count;
          break;
        }
        // A lead byte and its trail byte make one character: in page 932 the bytes 81 40 41 count
        // as 2 characters in 3 bytes.
        at += 2;
      } else {
        ++at;
      }
      ++count;
    }
  }
  *bytes = at;
  return count;
}

// Converts the counted bytes of text into target (size > 0 characters),
// at most count characters, the rest of the counted room zeroed.
void ConvertCounted(UINT page, LPCSTR text, INT bytes, INT count, LPWSTR target, INT size) {
  // One place is kept for the terminator: 10 characters into a size of 5 leave end at 4.
  const INT end = std::min(count, size - 1);
  INT got = 0;
  if (bytes > 0 && end == count) {
    // Room for all of it: straight into the target.
    got = MultiByteToWideChar(page, 0, text, bytes, target, count + 1);
  } else if (bytes > 0) {
    // The converter fails on a target that is too small instead of cutting the text, so everything
    // is converted aside and the first end characters are copied.
    std::u16string converted(static_cast<size_t>(count) + 1, u'\0');
    got = MultiByteToWideChar(page, 0, text, bytes, converted.data(),
                              static_cast<INT>(converted.size()));
    std::copy_n(converted.data(), std::clamp(got, 0, end), target);
  }
  const INT copied = std::clamp(got, 0, end);
  // Zeroes from the last character copied up to and including index end, which terminates the text
  // even when the conversion failed. Places beyond end are left untouched.
  std::fill(target + copied, target + end + 1, u'\0');
}

template <typename T>
T* AllocText(size_t characters) {
  // GPTR zero-fills the block; the functions that return one leave it to the caller to free with
  // GlobalFree.
  return static_cast<T*>(GlobalAlloc(GPTR, characters * sizeof(T)));
}

}  // namespace

// The bound is tested before the character is read, so text needs no terminator within n. A null
// text or a negative n gives 0.
INT utl_WideLengthBounded(LPCWSTR text, INT n) {
  INT length = 0;
  if (text != nullptr) {
    while (length < n && text[length] != 0) {
      ++length;
    }
  }
  return length;
}

INT utl_AnsiLengthBounded(LPCSTR text, INT n) {
  INT length = 0;
  if (text != nullptr) {
    while (length < n && text[length] != 0) {
      ++length;
    }
  }
  return length;
}

// Page 0 and pages the system does not know become the ANSI code page; UTF-8 passes unasked.
UINT utl_ResolveCodePage(UINT codePage) {
  if (codePage == CP_UTF8) {
    return codePage;
  }
  CPINFO info{};
  if (codePage != 0 && GetCPInfo(codePage, &info)) {
    return codePage;
  }
  return GetACP();
}

// *length leaves out the terminator, 3 for "abc". On failure the outputs are not written.
BOOL utl_ToMultiByte(LPCWSTR wide, LPSTR* text, INT* length, UINT codePage) {
  if (wide == nullptr || text == nullptr || length == nullptr) {
    return FALSE;
  }
  const UINT page = utl_ResolveCodePage(codePage);
  const INT needed = MeasureMultiByte(page, wide);
  if (needed <= 0) {
    return FALSE;
  }
  LPSTR block = AllocText<CHAR>(needed);
  if (block == nullptr) {
    return FALSE;
  }
  if (WideCharToMultiByte(page, 0, wide, -1, block, needed, nullptr, nullptr) <= 0) {
    GlobalFree(block);
    return FALSE;
  }
  *text = block;
  *length = needed - 1;
  return TRUE;
}

// Here *length includes the terminator, 4 for "abc", unlike in utl_ToMultiByte.
BOOL utl_ToWide(LPCSTR text, LPWSTR* wide, INT* length, UINT codePage) {
  if (text == nullptr || wide == nullptr || length == nullptr) {
    return FALSE;
  }
  const UINT page = utl_ResolveCodePage(codePage);
  const INT needed = MultiByteToWideChar(page, 0, text, -1, nullptr, 0);
  if (needed <= 0) {
    return FALSE;
  }
  LPWSTR block = AllocText<WCHAR>(needed);
  if (block == nullptr) {
    return FALSE;
  }
  if (MultiByteToWideChar(page, 0, text, -1, block, needed) <= 0) {
    GlobalFree(block);
    return FALSE;
  }
  *wide = block;
  *length = needed;
  return TRUE;
}

// Returns the full character count without the terminator even if target holds fewer, so a result
// of size or more means the text was cut.
INT utl_MultiByteToWideCount(UINT codePage, LPWSTR target, LPCSTR text, INT size) {
  if (text == nullptr) {
    return 0;
  }
  // Only page 0 is replaced here; an unknown page is not resolved as in the other conversions.
  const UINT page = codePage == 0 ? GetACP() : codePage;
  INT bytes = 0;
  const INT count = CountCharacters(page, text, &bytes);
  if (size > 0 && target != nullptr) {
    ConvertCounted(page, text, bytes, count, target, size);
  }
  return count;
}

INT utl_WideToUtf8(LPCWSTR wide, LPSTR target, INT size) {
  if (size < 0) {
    return 0;
  }
  return ConvertToMultiByte(CP_UTF8, wide, target, size);
}

INT utl_WideToMultiByte(UINT codePage, LPCWSTR wide, LPSTR target, INT size) {
  if (size < 0) {
    return 0;
  }
  return ConvertToMultiByte(utl_ResolveCodePage(codePage), wide, target, size);
}

// Measures, then converts into a block of that size. *size includes the terminator. A null text
// measures as 0 and so returns null.
LPSTR utl_DupUtf8(LPCWSTR wide, INT* size) {
  const INT needed = utl_WideToUtf8(wide, nullptr, 0);
  if (needed <= 0) {
    return nullptr;
  }
  LPSTR block = AllocText<CHAR>(needed);
  if (block == nullptr) {
    return nullptr;
  }
  const INT written = utl_WideToUtf8(wide, block, needed);
  if (written <= 0) {
    GlobalFree(block);
    return nullptr;
  }
  if (size != nullptr) {
    *size = written;
  }
  return block;
}

LPSTR utl_DupMultiByte(UINT codePage, LPCWSTR wide) {
  const UINT page = utl_ResolveCodePage(codePage);
  const INT needed = utl_WideToMultiByte(page, wide, nullptr, 0);
  if (needed <= 0) {
    return nullptr;
  }
  // One byte more than needed; being zero-filled, the block ends in two zero bytes.
  LPSTR block = AllocText<CHAR>(static_cast<size_t>(needed) + 1);
  if (block == nullptr) {
    return nullptr;
  }
  if (utl_WideToMultiByte(page, wide, block, needed + 1) <= 0) {
    GlobalFree(block);
    return nullptr;
  }
  return block;
}

LPWSTR utl_DupWide(UINT codePage, LPCSTR text, INT* count) {
  if (text == nullptr) {
    return nullptr;
  }
  const UINT page = utl_ResolveCodePage(codePage);
  INT bytes = 0;
  const INT characters = CountCharacters(page, text, &bytes);
  LPWSTR block = AllocText<WCHAR>(static_cast<size_t>(characters) + 1);
  if (block == nullptr) {
    return nullptr;
  }
  // The block has room for every character, so ConvertCounted writes straight into it. *count
  // excludes the terminator.
  ConvertCounted(page, text, bytes, characters, block, characters + 1);
  if (count != nullptr) {
    *count = characters;
  }
  return block;
}

LPSTR utl_AcpToUtf8(LPCSTR text, INT* size) {
  LPWSTR wide = utl_DupWide(CP_ACP, text, nullptr);
  if (wide == nullptr) {
    return nullptr;
  }
  LPSTR utf8 = utl_DupUtf8(wide, size);
  // The UTF-16 text is only a step between the two encodings and is freed whether or not the
  // second conversion succeeded.
  GlobalFree(wide);
  return utf8;
}
