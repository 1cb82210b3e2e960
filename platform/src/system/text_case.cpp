#include "system/text_case.h"

#include <platform/ascii.h>

namespace plat {
namespace {

// Latin Extended-A pairs upper and lower case by parity; the runs differ in
// which parity is the capital.
bool EvenIsUpperInLatinExtendedA(WCHAR c) {
  return (c >= 0x0100 && c <= 0x012F) || (c >= 0x0132 && c <= 0x0137) ||
         (c >= 0x014A && c <= 0x0177);
}
bool OddIsUpperInLatinExtendedA(WCHAR c) {
  return (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E);
}

}  // namespace

WCHAR UpperChar(WCHAR c) {
  if (c < 0x80) {
    return AsciiUpper(c);
  }
  if (c >= 0x00E0 && c <= 0x00FE && c != 0x00F7) {
    return static_cast<WCHAR>(c - 0x20);
  }
  if (c == 0x00FF) {
    return 0x0178;
  }
  if (EvenIsUpperInLatinExtendedA(c) && (c & 1) != 0) {
    return static_cast<WCHAR>(c - 1);
  }
  if (OddIsUpperInLatinExtendedA(c) && (c & 1) == 0) {
    return static_cast<WCHAR>(c - 1);
  }
  if (c == 0x0131) {
    return u'I';
  }
  if (c == 0x017F) {
    return u'S';
  }
  if (c >= 0x03B1 && c <= 0x03C9) {  // Greek; final sigma is a small sigma too
    return c == 0x03C2 ? WCHAR{0x03A3} : static_cast<WCHAR>(c - 0x20);
  }
  if (c >= 0x0430 && c <= 0x044F) {  // Cyrillic basic letters
    return static_cast<WCHAR>(c - 0x20);
  }
  if (c >= 0x0450 && c <= 0x045F) {  // Cyrillic letters with marks and others
    return static_cast<WCHAR>(c - 0x50);
  }
  if (c >= 0xFF41 && c <= 0xFF5A) {
    return static_cast<WCHAR>(c - 0x20);
  }
  return c;
}

WCHAR LowerChar(WCHAR c) {
  if (c >= u'A' && c <= u'Z') {
    return static_cast<WCHAR>(c + 0x20);
  }
  if (c < 0x80) {
    return c;
  }
  if (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) {
    return static_cast<WCHAR>(c + 0x20);
  }
  if (c == 0x0178) {
    return 0x00FF;
  }
  if (EvenIsUpperInLatinExtendedA(c) && (c & 1) == 0) {
    return static_cast<WCHAR>(c + 1);
  }
  if (OddIsUpperInLatinExtendedA(c) && (c & 1) != 0) {
    return static_cast<WCHAR>(c + 1);
  }
  if (c == 0x0130) {
    return u'i';
  }
  if (c >= 0x0391 && c <= 0x03A9 && c != 0x03A2) {
    return static_cast<WCHAR>(c + 0x20);
  }
  if (c >= 0x0410 && c <= 0x042F) {
    return static_cast<WCHAR>(c + 0x20);
  }
  if (c >= 0x0400 && c <= 0x040F) {
    return static_cast<WCHAR>(c + 0x50);
  }
  if (c >= 0xFF21 && c <= 0xFF3A) {
    return static_cast<WCHAR>(c + 0x20);
  }
  return c;
}

WCHAR FoldChar(WCHAR c) {
  // Through lower case and back, so that letters whose upper case is shared
  // (i and dotless i, s and long s) and capitals whose lower case is shared
  // (I and dotted I) meet in one character.
  return UpperChar(LowerChar(UpperChar(c)));
}

bool SameNameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && FoldChar(a[i]) != FoldChar(b[i])) {
      return false;
    }
  }
  return true;
}

std::u16string FoldedName(std::u16string_view name) {
  std::u16string out(name);
  for (auto& c : out) {
    c = FoldChar(c);
  }
  return out;
}

bool FoldedLess(std::u16string_view a, std::u16string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    WCHAR x = FoldChar(a[i]);
    WCHAR y = FoldChar(b[i]);
    if (x != y) {
      return x < y;
    }
  }
  return a.size() < b.size();
}

int CompareIgnoringCase(std::u16string_view a, std::u16string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    int ca = LowerChar(FoldChar(a[i]));
    int cb = LowerChar(FoldChar(b[i]));
    if (ca != cb) {
      return ca - cb;
    }
  }
  if (a.size() == b.size()) {
    return 0;
  }
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace plat
