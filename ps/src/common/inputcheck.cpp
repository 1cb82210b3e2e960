// Input rules of limit rows and the character check of JCL names.
#include "inputcheck.h"

#include "ps_core.h"

#include <cstring>

namespace {

// Checks typed text against length and character rules, and JCL text against its own flags.
// ValidateInputText converts wide text to bytes and hands them to CheckInputRules, which may cut
// them, has ClassifyInputChars collect the classes present and compares those with the allowed
// ones. CheckJclCharacters is a separate path that judges characters one at a time and stops at
// the first bad one. Lengths are in bytes, so a double-byte character counts as two.
bool IsLead932(BYTE b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
// Trail values overlap ASCII and the lead range, so a byte can be judged only by scanning from the
// start of the text.
bool IsTrail932(BYTE b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// Class of one single byte under the flags' view of the high bytes.
DWORD SingleByteClass(BYTE b, DWORD flags) {
  if (b < 0x20 || b == 0x7F) {
    return kCharInvalid;
  }
  if (b < 0x7F) {
    return (b >= '0' && b <= '9') ? kCharDigit : kCharAscii;
  }
  // The order sets the priority when several flags are given: kCharHigh10, then kCharHigh20, then
  // kCharNoHigh. With none of them, 0xA1 to 0xDF are half-width katakana.
  if (flags & kCharHigh10) {
    return b >= 0xA0 ? kCharHigh10 : kCharInvalid;
  }
  if (flags & kCharHigh20) {
    return b >= 0xA0 ? kCharHigh20 : kCharInvalid;
  }
  if (flags & kCharNoHigh) {
    return kCharInvalid;
  }
  return (b >= 0xA1 && b <= 0xDF) ? kCharKatakana : kCharInvalid;
}

// Whether double-byte characters are read at all under these flags.
bool ReadsDoubleBytes(DWORD flags) {
  return (flags & (kCharHigh10 | kCharHigh20 | kCharNoHigh)) == 0;
}

}  // namespace

DWORD ClassifyInputChars(LPCSTR text, DWORD flags) {
  // Empty text has no class and is not reported as all blank; refusing it is the job of
  // kRuleNotEmpty.
  if (text == nullptr || text[0] == 0) {
    return 0;
  }
  DWORD classes = 0;
  bool all_blank = true;
  const auto* p = reinterpret_cast<const BYTE*>(text);
  while (*p != 0) {
    if (ReadsDoubleBytes(flags) && IsLead932(*p)) {
      // A lead byte at the end has no partner; stepping two bytes would jump over the terminator.
      if (p[1] == 0) {
        classes |= kCharInvalid;
        all_blank = false;
        break;
      }
      if (!IsTrail932(p[1])) {
        classes |= kCharInvalid;
      } else {
        classes |= kCharDoubleByte;
      }
      // 0x8140 is the double-byte space, so text made only of it still counts as blank.
      if (!(p[0] == 0x81 && p[1] == 0x40)) {
        all_blank = false;
      }
      p += 2;
      continue;
    }
    classes |= SingleByteClass(*p, flags);
    if (*p != ' ') {
      all_blank = false;
    }
    ++p;
  }
  return classes | (all_blank ? kCharAllBlank : 0);
}

// text must have room for a terminator at position. For the bytes 41 88 9F and position 2, the cut
// leaves the lead 88 alone at the end, so it is removed too and "A" remains.
void TruncateIncompleteDbcs(size_t position, BOOL double_byte, LPSTR text) {
  if (text == nullptr) {
    return;
  }
  text[position] = 0;
  if (!double_byte) {
    return;
  }
  // Walk from the start: only a scan knows whether the last byte is a lead.
  const auto* p = reinterpret_cast<BYTE*>(text);
  size_t i = 0;
  while (i < position) {
    if (IsLead932(p[i])) {
      if (i + 1 >= position) {
        text[i] = 0;
        return;
      }
      i += 2;
    } else {
      ++i;
    }
  }
}

BOOL CheckInputRules(LPSTR text, DWORD flags, int minimum, int maximum, int* status) {
  int local = 0;
  if (status == nullptr) {
    status = &local;
  }
  *status = INPUT_OK;
  if (text == nullptr) {
    *status = INPUT_EMPTY;
    return FALSE;
  }
  int length = static_cast<int>(std::strlen(text));
  if (length == 0 && (flags & kRuleNotEmpty)) {
    *status = INPUT_EMPTY;
    return FALSE;
  }
  // This rule ends the check here, without the minimum or the character classes. A maximum of 0
  // admits only empty text, whereas further down 0 means no upper limit.
  if (flags & kRuleLengthOnly) {
    if (maximum >= length) {
      return TRUE;
    }
    *status = INPUT_TOO_LONG;
    return FALSE;
  }
  if ((flags & kRuleCut) && maximum > 0 && length > maximum) {
    TruncateIncompleteDbcs(static_cast<size_t>(maximum), (flags & kCharDoubleByte) != 0, text);
    // Measured again because the cut can drop one byte more than asked, when a lead byte stood
    // last.
    length = static_cast<int>(std::strlen(text));
  }
  if (maximum > 0 && length > maximum) {
    *status = INPUT_TOO_LONG;
    return FALSE;
  }
  // The low 16 bits name the allowed classes; when none is set, the characters are not checked.
  const DWORD allowed = flags & 0xFFFF;
  if (allowed != 0 && length > 0) {
    DWORD classes = ClassifyInputChars(text, flags);
    DWORD allowed_classes = allowed;
    if (flags == kRuleDecimal) {
      // A decimal number: "." counts as a digit.
      bool only_digits_and_points = true;
      for (const char* p = text; *p != 0; ++p) {
        if (!((*p >= '0' && *p <= '9') || *p == '.')) {
          only_digits_and_points = false;
        }
      }
      if (only_digits_and_points) {
        classes = (classes & ~0xFFFFu) | kCharDigit;
      }
    }
    // One class outside the allowed set is enough: "12a" holds digits and ASCII, so it fails where
    // only digits are allowed.
    if ((classes & 0xFFFF & ~allowed_classes) != 0 ||
        ((flags & kRuleNoBlankOnly) && (classes & kCharAllBlank))) {
      *status = INPUT_BAD_CHAR;
      return FALSE;
    }
  }
  if (minimum <= 0 || length == 0 || length >= minimum) {
    return TRUE;
  }
  *status = INPUT_TOO_SHORT;
  return FALSE;
}

BOOL ValidateInputText(LPCWSTR text, DWORD flags, int minimum, int maximum, int* status, LPSTR out,
                       DWORD out_size) {
  if (text == nullptr || out == nullptr) {
    return FALSE;
  }
  // The class flags for katakana and double-byte text need code page 932, the encoding that the
  // classifier's byte ranges describe.
  const UINT code_page = (flags & (kCharKatakana | kCharDoubleByte)) ? 932 : CP_ACP;
  CPINFO info{};
  if (code_page == 932 && !GetCPInfo(932, &info)) {
    return FALSE;
  }
  const int needed = WideCharToMultiByte(code_page, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) {
    return FALSE;
  }
  // The larger of the converted text and the maximum, each with its terminator. "AB" with a
  // maximum of 8 needs 9 bytes, and a smaller out is refused before status is written.
  const DWORD capacity = static_cast<DWORD>(needed > maximum + 1 ? needed : maximum + 1);
  if (out_size < capacity) {
    return FALSE;
  }
  HeapPtr<char> converted(allocZeroed<char>(capacity));
  if (!converted ||
      WideCharToMultiByte(code_page, 0, text, -1, converted.get(), static_cast<int>(capacity),
                          nullptr, nullptr) <= 0) {
    return FALSE;
  }
  const BOOL ok = CheckInputRules(converted.get(), flags, minimum, maximum, status);
  // Copied even when the check fails, so the caller gets the converted text, including a cut made
  // by the rules.
  std::memcpy(out, converted.get(), capacity);
  return ok;
}

int CheckDbcsCharClass(WORD character, DWORD flags, BOOL* blank) {
  if (blank != nullptr) {
    *blank = character == 0x8140;
  }
  // Only the trail byte is tested, as the caller has already recognised the lead byte.
  const BYTE trail = LOBYTE(character);
  if (!(flags & kJclDoubleByte) || trail < 0x40 || trail > 0xFC) {
    return -1;
  }
  return 1;
}

int CheckSbcsCharClass(BYTE c, DWORD flags, BOOL* blank) {
  if (blank != nullptr) {
    *blank = c == ' ';
  }
  // The flags add up: a byte passes as soon as one set flag admits it.
  if ((flags & kJclAscii) && c >= 0x20 && c <= 0x7E) {
    return 1;
  }
  if ((flags & kJclAsciiHigh) && ((c >= 0x20 && c <= 0x7E) || c >= 0xA0)) {
    return 1;
  }
  if ((flags & kJclAnyFrom20) && c >= 0x20) {
    return 1;
  }
  if ((flags & kJclKatakana) && c >= 0xA1 && c <= 0xDF) {
    return 1;
  }
  return -1;
}

// Returns 1 for accepted, 0 for blank text that is not allowed, -1 for a bad character and -2 for
// a null argument. Excess length is reported through too_long, with the scan ending there, so the
// remaining characters are not checked.
int CheckJclCharacters(LPCSTR text, int maximum, DWORD flags, BOOL blanks_allowed, int* too_long) {
  if (text == nullptr || too_long == nullptr) {
    return -2;
  }
  *too_long = 0;
  if (flags == kJclCheckOff) {
    return 1;
  }
  const UINT code_page = (flags & (kJclKatakana | kJclDoubleByte)) ? 932 : 1252;
  const auto* p = reinterpret_cast<const BYTE*>(text);
  int count = 0;
  bool all_blank = true;
  while (*p != 0) {
    BOOL blank = FALSE;
    int rc = 0;
    // A lead byte just before the terminator is judged as a single byte, which keeps the step of
    // two inside the text.
    if (IsDBCSLeadByteEx(code_page, *p) && p[1] != 0) {
      rc = CheckDbcsCharClass(static_cast<WORD>((p[0] << 8) | p[1]), flags, &blank);
      p += 2;
      count += 2;
    } else {
      rc = CheckSbcsCharClass(*p, flags, &blank);
      ++p;
      ++count;
    }
    if (rc != 1) {
      return rc;
    }
    if (!blank) {
      all_blank = false;
    }
    if (count > maximum) {
      *too_long = 1;
      break;
    }
  }
  if (all_blank && !blanks_allowed) {
    return 0;
  }
  return 1;
}

BOOL IsJclSafeText(LPCSTR text) {
  if (text == nullptr) {
    return FALSE;
  }
  // Read as unsigned bytes, since with a signed char the values from 0x80 up would compare below
  // 0x20 and be refused.
  for (const auto* p = reinterpret_cast<const BYTE*>(text); *p != 0; ++p) {
    if (*p < 0x20 || *p == 0x7F || *p == '"') {
      return FALSE;
    }
  }
  return TRUE;
}

// Uses the system's ANSI code page. With maximum 3 and two double-byte characters, the second
// would end at 4, so the text is cut at 2. Text that fits is not written to.
void TruncateDbcs(int maximum, LPSTR text) {
  if (text == nullptr || maximum < 0) {
    return;
  }
  const auto* p = reinterpret_cast<BYTE*>(text);
  int i = 0;
  while (p[i] != 0) {
    const int width = (IsDBCSLeadByte(p[i]) && p[i + 1] != 0) ? 2 : 1;
    if (i + width > maximum) {
      text[i] = 0;
      return;
    }
    i += width;
  }
}
