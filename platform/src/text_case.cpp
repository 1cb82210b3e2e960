#include "text_case.h"

namespace plat {
namespace {

// Latin Extended-A pairs upper and lower case by parity; the runs differ in
// which parity is the capital.
bool EvenIsUpperInLatinExtendedA(WCHAR c) {
  return (c >= 0x0100 && c <= 0x012F) || (c >= 0x0132 && c <= 0x0137) || (c >= 0x014A && c <= 0x0177);
}
bool OddIsUpperInLatinExtendedA(WCHAR c) {
  return (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E);
}

}  // namespace

WCHAR UpperChar(WCHAR c) {
  if (c >= u'a' && c <= u'z') {
    return static_cast<WCHAR>(c - 0x20);
  }
  if (c < 0x80) {
    return c;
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
  if (c >= 0xFF21 && c <= 0xFF3A) {
    return static_cast<WCHAR>(c + 0x20);
  }
  return c;
}

int CompareIgnoringCase(std::u16string_view a, std::u16string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    int ca = LowerChar(a[i]);
    int cb = LowerChar(b[i]);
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
