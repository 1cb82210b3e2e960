#include <platform/win32.h>

#include "platform_test.h"

#include <climits>
#include <string>

namespace {

using TextTest = vorn::testing::PlatformTest;

TEST_F(TextTest, LengthsAndCopiesTolerateNull) {
  WCHAR buffer[8] = u"keep";
  EXPECT_EQ(lstrlenW(nullptr), 0);
  EXPECT_EQ(lstrlenA(nullptr), 0);
  EXPECT_EQ(lstrlenW(u"\u00E9t\u00E9"), 3);
  EXPECT_EQ(lstrcpyW(nullptr, u"x"), nullptr);
  EXPECT_EQ(lstrcpyW(buffer, nullptr), nullptr);
  EXPECT_EQ(lstrcatW(buffer, nullptr), nullptr);
  EXPECT_EQ(wcslen(static_cast<const WCHAR*>(nullptr)), 0u);
  EXPECT_EQ(wcschr(static_cast<const WCHAR*>(nullptr), u'a'), nullptr);
  EXPECT_EQ(std::u16string(buffer), u"keep");
}

TEST_F(TextTest, CopyNStopsAtTheLimitAndTerminates) {
  struct Case {
    const char* name;
    const char16_t* source;
    int max_length;
    const char16_t* expected;
  };
  const Case cases[] = {
      {"fits", u"abc", 8, u"abc"},
      {"cut to max - 1", u"abcdef", 4, u"abc"},
      {"max 1 leaves only the NUL", u"abc", 1, u""},
      {"max 0 writes nothing", u"abc", 0, u"#######"},
  };
  for (const Case& c : cases) {
    WCHAR buffer[8] = u"#######";
    EXPECT_EQ(lstrcpynW(buffer, c.source, c.max_length), buffer) << c.name;
    EXPECT_EQ(std::u16string(buffer), c.expected) << c.name;
  }
  char narrow[8] = "#######";
  lstrcpynA(narrow, "abcdef", 3);
  EXPECT_STREQ(narrow, "ab");
}

TEST_F(TextTest, ConcatenatesAndCopies) {
  WCHAR buffer[16] = {};
  lstrcpyW(buffer, u"C:\\");
  lstrcatW(buffer, u"dir");
  EXPECT_EQ(std::u16string(buffer), u"C:\\dir");
  WCHAR padded[6];
  wcsncpy(padded, u"ab", 6);
  EXPECT_EQ(std::u16string(padded, 6), std::u16string(u"ab\0\0\0\0", 6));
}

TEST_F(TextTest, ComparesLikeWindows) {
  struct Case {
    const char* name;
    const char16_t* a;
    const char16_t* b;
    int exact;
    int ignoring_case;
  };
  const Case cases[] = {
      {"equal", u"Form", u"Form", 0, 0},
      {"case only: lower first", u"form", u"Form", -1, 0},
      {"letters before case", u"a", u"B", -1, -1},
      {"prefix first", u"Let", u"Letter", -1, -1},
      {"Latin-1 letters fold", u"\u00C9T\u00C9", u"\u00E9t\u00E9", 1, 0},
      {"null before text", nullptr, u"", -1, -1},
      {"text after null", u"a", nullptr, 1, 1},
      {"two nulls", nullptr, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lstrcmpW(c.a, c.b), c.exact) << c.name;
    EXPECT_EQ(lstrcmpiW(c.a, c.b), c.ignoring_case) << c.name;
  }
  EXPECT_EQ(lstrcmpiA("LETTER", "letter"), 0);
  EXPECT_LT(lstrcmpA("abc", "abd"), 0);
}

TEST_F(TextTest, MapsCaseOfAsciiAndLatinLetters) {
  struct Case {
    const char* name;
    const char16_t* lower;
    const char16_t* upper;
  };
  const Case cases[] = {
      {"ascii", u"letter-a4 9x", u"LETTER-A4 9X"},
      {"Latin-1", u"\u00E0\u00E9\u00FE", u"\u00C0\u00C9\u00DE"},
      {"y with diaeresis", u"\u00FF", u"\u0178"},
      {"Latin Extended-A even/odd", u"\u0105\u0107", u"\u0104\u0106"},
      {"Latin Extended-A odd/even", u"\u0142\u017E", u"\u0141\u017D"},
      {"full-width", u"\uFF41\uFF5A", u"\uFF21\uFF3A"},
  };
  for (const Case& c : cases) {
    std::u16string text = c.lower;
    CharUpperW(text.data());
    EXPECT_EQ(text, c.upper) << c.name;
    CharLowerW(text.data());
    EXPECT_EQ(text, c.lower) << c.name;
  }
  // Characters without case stay: multiplication sign, sharp s, kana.
  std::u16string caseless = u"\u00D7\u00DF\u3042";
  CharUpperW(caseless.data());
  EXPECT_EQ(caseless, u"\u00D7\u00DF\u3042");
}

TEST_F(TextTest, CharUpperTakesASingleCharacterInThePointer) {
  LPWSTR answer = CharUpperW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(u'q')));
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(answer), static_cast<ULONG_PTR>(u'Q'));
  WCHAR buffer[] = u"abcd";
  EXPECT_EQ(CharUpperBuffW(buffer, 2), 2u);
  EXPECT_EQ(std::u16string(buffer), u"ABcd");
}

TEST_F(TextTest, RuntimeComparesIgnoreCase) {
  EXPECT_EQ(_wcsicmp(u"Vorn", u"VORN"), 0);
  EXPECT_LT(_wcsicmp(u"a", u"B"), 0);
  EXPECT_LT(_wcsicmp(u"_", u"A"), 0);  // compared in lower case, as the runtime does: '_' < 'a'
  EXPECT_EQ(_wcsnicmp(u"Letter", u"LETTERHEAD", 6), 0);
  EXPECT_NE(_wcsnicmp(u"Letter", u"LETTERHEAD", 7), 0);
  EXPECT_EQ(_wcsnicmp(nullptr, u"x", 0), 0);
  EXPECT_EQ(_wcsicmp(nullptr, u"x"), 0x7FFFFFFF);
}

TEST_F(TextTest, ParsesDecimalNumbers) {
  struct Case {
    const char16_t* text;
    int expected;
  };
  // clang-format off
  const Case cases[] = {
      {u"42", 42},         {u"  \t-17", -17}, {u"+8", 8},
      {u"12abc", 12},      {u"", 0},          {u"abc", 0},
      {u"2147483647", INT_MAX}, {u"2147483648", INT_MAX}, {u"-2147483648", INT_MIN},
      {u"-99999999999", INT_MIN}, {nullptr, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    const char* label = c.text == nullptr ? "null" : "text";
    EXPECT_EQ(_wtoi(c.text), c.expected) << label;
    EXPECT_EQ(_wtol(c.text), c.expected) << label;
  }
}

TEST_F(TextTest, SearchesText) {
  const WCHAR* path = u"C:\\drivers\\pxlui.dll";
  EXPECT_EQ(wcschr(path, u'\\'), path + 2);
  EXPECT_EQ(wcsrchr(path, u'\\'), path + 10);
  EXPECT_EQ(wcschr(path, u'\0'), path + wcslen(path));
  EXPECT_EQ(wcschr(path, u'#'), nullptr);
  EXPECT_EQ(wcsstr(path, u"pxl"), path + 11);
  EXPECT_EQ(wcsstr(path, u""), path);
  EXPECT_EQ(wcsstr(path, u"gfx"), nullptr);
  EXPECT_EQ(wcscmp(u"abc", u"abd"), -1);
  EXPECT_EQ(wcsncmp(u"abc", u"abd", 2), 0);
}

TEST(MulDivTest, RoundsHalfAwayFromZeroAndRefusesWhatDoesNotFit) {
  struct Row {
    int number, numerator, denominator, expected;
  } const rows[] = {
      {10, 96, 72, 13},   {-10, 96, 72, -13}, {5, 1, 2, 3},         {-5, 1, 2, -3},
      {7, 3, -2, -11},    {1, 1, 0, -1},      {0x7FFFFFFF, 4, 2, -1}, {0x40000000, 3, 4, 0x30000000},
  };
  for (const Row& r : rows)
    EXPECT_EQ(MulDiv(r.number, r.numerator, r.denominator), r.expected)
        << r.number << " " << r.numerator << " " << r.denominator;
}

}  // namespace
