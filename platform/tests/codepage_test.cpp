/*
 * Checks conversion between byte text and UTF-16 for pages 1252, 932 and UTF-8, with the error
 * codes, the lead-byte queries and the switchable ANSI page. ToWide and ToBytes convert in two
 * calls, one for the size and one into a buffer of just that size, and several table tests run
 * their rows through them. Wherever a last error is checked, it is first set to ERROR_SUCCESS, so
 * the code read afterwards comes from the call under test.
 */
#include <platform/control.h>

#include "platform_test.h"

#include <string>

namespace {

using CodePageTest = vorn::testing::PlatformTest;

// The length is passed explicitly, so no NUL is needed or counted. A size query that answers 0,
// for a failure or for empty input, gives an empty string; otherwise the second call must write
// exactly as many units as the first announced.
std::u16string ToWide(UINT page, const std::string& bytes, DWORD flags = 0) {
  int n =
      MultiByteToWideChar(page, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(n), u'\0');
  if (n > 0) {
    EXPECT_EQ(MultiByteToWideChar(page, flags, bytes.data(), static_cast<int>(bytes.size()),
                                  out.data(), n),
              n);
  }
  return out;
}

// Works like ToWide in the other direction. Both calls get the same default character and flag
// pointer, because a default of two bytes changes the size as well as the content.
std::string ToBytes(UINT page, const std::u16string& text, BOOL* used_default = nullptr,
                    LPCSTR default_char = nullptr) {
  int n = WideCharToMultiByte(page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              default_char, used_default);
  std::string out(static_cast<size_t>(n), '\0');
  if (n > 0) {
    EXPECT_EQ(WideCharToMultiByte(page, 0, text.data(), static_cast<int>(text.size()), out.data(),
                                  n, default_char, used_default),
              n);
  }
  return out;
}

// Text that both pages carry converts the same both ways.
TEST_F(CodePageTest, ConvertsBothWays) {
  struct Case {
    const char* name;
    UINT page;
    std::string bytes;
    std::u16string text;
  };
  // clang-format off
  const Case cases[] = {
      {"ascii", 1252, "Letter", u"Letter"},
      {"1252 accents", 1252, "caf\xE9 \xDF", u"caf\u00E9 \u00DF"},
      {"1252 euro and quotes", 1252, "\x80\x93\x94", u"\u20AC\u201C\u201D"},
      {"1252 undefined byte keeps its number", 1252, "\x81", u"\u0081"},
      {"932 hiragana", 932, "\x82\xA0", u"\u3042"},
      {"932 kanji among ascii", 932, "A\x88\x9F" "B", u"A\u4E9CB"},
      {"932 half-width katakana", 932, "\xB1\xDF", u"\uFF71\uFF9F"},
      {"932 trail byte in ascii range", 932, "\x83\x5C", u"\u30BD"},
      {"utf-8", CP_UTF8, "\xE3\x81\x82\xF0\x9F\x98\x80", u"\u3042\U0001F600"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Comparing whole strings checks the length too: 82 A0 must become one unit and return to two
    // bytes, while U+1F600 takes two UTF-16 units and four UTF-8 bytes.
    EXPECT_EQ(ToWide(c.page, c.bytes), c.text) << c.name;
    EXPECT_EQ(ToBytes(c.page, c.text), c.bytes) << c.name;
  }
}

TEST_F(CodePageTest, SizeQueriesAndTheNulForm) {
  // -1 converts through the NUL and counts it; size 0 asks for the size.
  EXPECT_EQ(MultiByteToWideChar(932, 0, "\x82\xA0x", -1, nullptr, 0), 3);
  // Two bytes for the kana, one for x and one for the NUL make 4, where the wide form above counts
  // 3.
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"\u3042x", -1, nullptr, 0, nullptr, nullptr), 4);
  // The filler is not NUL, so the comparison below, which spans three units, shows that the
  // terminator was really written.
  WCHAR wide[4] = {u'#', u'#', u'#', u'#'};
  EXPECT_EQ(MultiByteToWideChar(932, 0, "\x82\xA0x", -1, wide, 4), 3);
  EXPECT_EQ(std::u16string(wide, 3), std::u16string(u"\u3042x\0", 3));
  char bytes[4] = {};
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"\u3042x", -1, bytes, 4, nullptr, nullptr), 4);
  EXPECT_STREQ(bytes, "\x82\xA0x");
}

TEST_F(CodePageTest, TooSmallATargetFails) {
  WCHAR wide[2];
  SetLastError(ERROR_SUCCESS);
  // "abc" with its NUL needs four units and only two are offered; below, the kana needs two bytes
  // and its NUL a third.
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, wide, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  char bytes[2];
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"\u3042", -1, bytes, 2, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(CodePageTest, MissingCharactersTakeTheDefaultCharacter) {
  struct Case {
    const char* name;
    UINT page;
    std::u16string text;
    LPCSTR default_char;
    std::string expected;
    BOOL used;
  };
  const Case cases[] = {
      {"kana in 1252", 1252, u"a\u3042b", nullptr, "a?b", TRUE},
      {"caller's default", 1252, u"a\u3042b", "*", "a*b", TRUE},
      {"double-byte default", 932, u"\u00E9", "\x81\x45", "\x81\x45", TRUE},
      {"one default for a surrogate pair", 1252, u"\U0001F600", nullptr, "?", TRUE},
      {"nothing missing", 932, u"\u3042", "*", "\x82\xA0", FALSE},
  };
  for (const Case& c : cases) {
    // Neither TRUE nor FALSE, so a row passes only if the call writes the flag, also when nothing
    // was replaced.
    BOOL used = 2;
    EXPECT_EQ(ToBytes(c.page, c.text, &used, c.default_char), c.expected) << c.name;
    EXPECT_EQ(used, c.used) << c.name;
  }
  BOOL used = FALSE;
  SetLastError(ERROR_SUCCESS);
  // UTF-8 does not take a used-default pointer: passing one is an invalid parameter, even in a
  // size query.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, nullptr, 0, nullptr, &used), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(CodePageTest, BadSequences) {
  struct Case {
    const char* name;
    UINT page;
    std::string bytes;
    std::u16string lenient;
  };
  // clang-format off
  const Case cases[] = {
      {"932 lead byte at the end", 932, "a\x82", u"a\u30FB"},
      {"932 lead byte before a control", 932, "\x82\x0A", u"\u30FB\n"},
      {"utf-8 stray continuation", CP_UTF8, "a\x80" "b", u"a\uFFFDb"},
      {"utf-8 overlong", CP_UTF8, "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"utf-8 surrogate", CP_UTF8, "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Without flags bad bytes are replaced and the rest survives: 82 0A in page 932 gives U+30FB
    // and keeps the newline. In UTF-8 the surrogate ED A0 80 gives three U+FFFD, one for each
    // byte.
    EXPECT_EQ(ToWide(c.page, c.bytes), c.lenient) << c.name;
    SetLastError(ERROR_SUCCESS);
    // With MB_ERR_INVALID_CHARS the same bytes must fail already in the size query.
    EXPECT_EQ(MultiByteToWideChar(c.page, MB_ERR_INVALID_CHARS, c.bytes.data(),
                                  static_cast<int>(c.bytes.size()), nullptr, 0),
              0)
        << c.name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION)) << c.name;
  }
}

TEST_F(CodePageTest, BadArgumentsAnswerTheWindowsError) {
  WCHAR wide[8];
  char bytes[8];
  struct Case {
    const char* name;
    int result;
    DWORD error;
  };
  // Reads the last error straight after the call, before anything else can change it. The calls
  // run while the table below is built; the loop then only compares what they left. The name stays
  // empty here because the table pairs each result with its own.
  auto mb = [&](UINT page, DWORD flags, LPCSTR src, int len, LPWSTR dst, int size) {
    SetLastError(ERROR_SUCCESS);
    int r = MultiByteToWideChar(page, flags, src, len, dst, size);
    return Case{"", r, GetLastError()};
  };
  auto wc = [&](UINT page, DWORD flags, LPCWSTR src, int len, LPSTR dst, int size) {
    SetLastError(ERROR_SUCCESS);
    int r = WideCharToMultiByte(page, flags, src, len, dst, size, nullptr, nullptr);
    return Case{"", r, GetLastError()};
  };
  const std::pair<const char*, Case> cases[] = {
      {"null source", mb(1252, 0, nullptr, -1, wide, 8)},
      {"zero length", mb(1252, 0, "a", 0, wide, 8)},
      {"length below -1", mb(1252, 0, "a", -2, wide, 8)},
      {"negative size", mb(1252, 0, "a", 1, wide, -1)},
      {"null target with a size", mb(1252, 0, "a", 1, nullptr, 8)},
      {"unknown page", mb(12345, 0, "a", 1, wide, 8)},
      {"wide null source", wc(1252, 0, nullptr, -1, bytes, 8)},
      {"wide zero length", wc(1252, 0, u"a", 0, bytes, 8)},
      {"wide unknown page", wc(12345, 0, u"a", 1, bytes, 8)},
  };
  for (const auto& [name, c] : cases) {
    EXPECT_EQ(c.result, 0) << name;
    EXPECT_EQ(c.error, static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << name;
  }
  // The page and the other arguments are valid here, so the flag alone is refused, with an error
  // code of its own.
  Case flags = mb(CP_UTF8, MB_PRECOMPOSED, "a", 1, wide, 8);
  EXPECT_EQ(flags.error, static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

TEST_F(CodePageTest, AnsiPageIsAControlSetting) {
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_EQ(GetOEMCP(), 437u);
  EXPECT_FALSE(IsDBCSLeadByte(0x82));
  // In page 1252 these bytes are two characters; after the switch to 932 below the same bytes are
  // one kana.
  EXPECT_EQ(ToWide(CP_ACP, "\x82\xA0"), u"\u201A\u00A0");

  ASSERT_TRUE(ctl::SetAnsiCodePage(932));
  EXPECT_EQ(GetACP(), 932u);
  EXPECT_EQ(GetOEMCP(), 932u);
  EXPECT_TRUE(IsDBCSLeadByte(0x82));
  EXPECT_EQ(ToWide(CP_ACP, "\x82\xA0"), u"\u3042");
  // An unknown page is refused and leaves the current one in force.
  EXPECT_FALSE(ctl::SetAnsiCodePage(4242));
  EXPECT_EQ(GetACP(), 932u);

  ctl::Reset(Root().string());
  EXPECT_EQ(GetACP(), 1252u);
}

TEST_F(CodePageTest, LeadBytesAndPageInformation) {
  struct Case {
    UINT page;
    BYTE byte;
    BOOL lead;
  };
  // The rows probe the edges of the two lead ranges of page 932, 81 to 9F and E0 to FC, and the
  // half-width katakana between them, which are single bytes.
  const Case cases[] = {
      {932, 0x81, TRUE}, {932, 0x9F, TRUE}, {932, 0xA0, FALSE}, {932, 0xB1, FALSE},
      {932, 0xE0, TRUE}, {932, 0xFC, TRUE}, {932, 0xFD, FALSE}, {1252, 0x82, FALSE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsDBCSLeadByteEx(c.page, c.byte), c.lead) << c.page << " " << int{c.byte};
  }
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(IsDBCSLeadByteEx(12345, 0x81));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  CPINFO info{};
  ASSERT_TRUE(GetCPInfo(932, &info));
  EXPECT_EQ(info.MaxCharSize, 2u);
  EXPECT_EQ(info.DefaultChar[0], '?');
  // Pairs of first and last lead byte. The remaining elements are zero, so the comparison also
  // checks that the list ends after two ranges.
  const BYTE leads[MAX_LEADBYTES] = {0x81, 0x9F, 0xE0, 0xFC};
  EXPECT_EQ(std::memcmp(info.LeadByte, leads, sizeof leads), 0);
  ASSERT_TRUE(GetCPInfo(1252, &info));
  EXPECT_EQ(info.MaxCharSize, 1u);
  EXPECT_EQ(info.LeadByte[0], 0);
  ASSERT_TRUE(GetCPInfo(CP_UTF8, &info));
  EXPECT_EQ(info.MaxCharSize, 4u);
  EXPECT_FALSE(GetCPInfo(12345, &info));
  EXPECT_FALSE(GetCPInfo(932, nullptr));
}

}  // namespace
