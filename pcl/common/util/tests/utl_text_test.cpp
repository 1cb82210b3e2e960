// Text lengths and code-page conversions.
#include "util/utl.h"

#include "platform_test.h"

#include <string>

namespace {

using UtlTextTest = vorn::testing::PlatformTest;

// The limit caps the count, so "abcdef" with limit 4 gives 4, and a text that ends earlier gives
// its own length without the NUL. A null text counts as empty.
TEST_F(UtlTextTest, BoundedLengths) {
  EXPECT_EQ(utl_WideLengthBounded(u"abcdef", 4), 4);
  EXPECT_EQ(utl_WideLengthBounded(u"ab", 4), 2);
  EXPECT_EQ(utl_WideLengthBounded(nullptr, 4), 0);
  EXPECT_EQ(utl_AnsiLengthBounded("abcdef", 10), 6);
  EXPECT_EQ(utl_AnsiLengthBounded("abcdef", 0), 0);
}

TEST_F(UtlTextTest, ResolvesUnknownCodePagesToTheAnsiPage) {
  EXPECT_EQ(utl_ResolveCodePage(0), 1252u);
  EXPECT_EQ(utl_ResolveCodePage(65001), 65001u);
  EXPECT_EQ(utl_ResolveCodePage(932), 932u);
  EXPECT_EQ(utl_ResolveCodePage(12345), 1252u);
  // The system page is asked for again on every call: after this change the unknown page 12345
  // resolves to 932 instead of 1252.
  ASSERT_TRUE(ctl::SetAnsiCodePage(932));
  EXPECT_EQ(utl_ResolveCodePage(12345), 932u);
}

TEST_F(UtlTextTest, CountsDoubleByteCharactersAsOne) {
  struct Case {
    const char* name;
    const char* text;
    INT count;
    std::u16string wide;
  };
  // clang-format off
  const Case cases[] = {
      {"single bytes", "abc", 3, u"abc"},
      {"lead and trail", "a\x82\xa0" "b", 3, u"aあb"},
      {"lead byte before the end", "a\x82", 2, u"a"},
      {"empty", "", 0, u""},
  };
  // clang-format on
  for (const Case& c : cases) {
    // A null target only counts. The call with a target below has to give the same number, so a
    // caller can measure first and convert afterwards.
    EXPECT_EQ(utl_MultiByteToWideCount(932, nullptr, c.text, 0), c.count) << c.name;
    WCHAR target[16];
    // The filler makes a missing terminator visible, since no element is 0 beforehand.
    std::fill(std::begin(target), std::end(target), u'#');
    EXPECT_EQ(utl_MultiByteToWideCount(932, target, c.text, 16), c.count) << c.name;
    EXPECT_EQ(target[c.count], 0) << c.name;
    // Only the expected part is compared. For "a\x82" the count is 2, because the lone lead byte
    // counts as a character, but the expected text is just "a".
    EXPECT_EQ(std::u16string(target).substr(0, c.wide.size()), c.wide) << c.name;
  }
  // A small target is cut and still terminated.
  WCHAR small[3] = {u'#', u'#', u'#'};
  // The return value is the full count of 6 although only two characters and the NUL fit, so a
  // result not below the target size means that the text was cut.
  EXPECT_EQ(utl_MultiByteToWideCount(932, small, "abcdef", 3), 6);
  EXPECT_EQ(std::u16string(small), u"ab");
}

TEST_F(UtlTextTest, ConvertsBetweenWideAndMultiByteTexts) {
  LPSTR ansi = nullptr;
  INT length = 0;
  ASSERT_TRUE(utl_ToMultiByte(u"Grüße", &ansi, &length, 0));
  // The literal is split because a hex escape takes in every hex digit that follows, and the "e"
  // would become part of it.
  EXPECT_EQ(std::string(ansi),
            "Gr\xfc\xdf"
            "e");
  // Five bytes without the NUL. The way back through utl_ToWide counts the NUL as well, so the two
  // lengths cannot be used for each other.
  EXPECT_EQ(length, 5);
  LPWSTR wide = nullptr;
  ASSERT_TRUE(utl_ToWide(ansi, &wide, &length, 1252));
  EXPECT_EQ(std::u16string(wide), u"Grüße");
  EXPECT_EQ(length, 6);  // with the NUL
  GlobalFree(ansi);
  GlobalFree(wide);

  ASSERT_TRUE(utl_ToMultiByte(u"日本", &ansi, &length, 932));
  // Both characters take two bytes in page 932.
  EXPECT_EQ(length, 4);
  GlobalFree(ansi);
  EXPECT_FALSE(utl_ToMultiByte(nullptr, &ansi, &length, 0));
}

TEST_F(UtlTextTest, MeasuresAndWritesUtf8) {
  // The letters need 1 + 2 + 3 = 7 bytes, and the NUL is not counted. Size 0 is what asks for
  // measuring: a null target with any other size gives 0.
  EXPECT_EQ(utl_WideToUtf8(u"aé日", nullptr, 0), 7);
  char out[8] = {};
  EXPECT_EQ(utl_WideToUtf8(u"aé日", out, 8), 7);
  EXPECT_EQ(std::string(out), "a\xc3\xa9\xe6\x97\xa5");
  EXPECT_EQ(utl_WideToUtf8(u"aé日", out, 6), 0);  // too small: nothing
  EXPECT_EQ(utl_WideToUtf8(u"a", out, -1), 0);
  EXPECT_EQ(utl_WideToUtf8(u"a", nullptr, 4), 0);
  // This one does count the NUL: 2 + 2 + 1 bytes of text and one more make 6.
  EXPECT_EQ(utl_WideToMultiByte(932, u"日本a", nullptr, 0), 6);

  INT size = 0;
  LPSTR utf8 = utl_DupUtf8(u"é", &size);
  ASSERT_NE(utf8, nullptr);
  // The size includes the NUL here, two bytes for the letter and one for the end.
  EXPECT_EQ(size, 3);
  GlobalFree(utf8);

  LPSTR converted = utl_AcpToUtf8("caf\xe9", &size);
  ASSERT_NE(converted, nullptr);
  EXPECT_EQ(std::string(converted), "caf\xc3\xa9");
  EXPECT_EQ(size, 6);
  GlobalFree(converted);

  LPSTR sjis = utl_DupMultiByte(932, u"あa");
  ASSERT_NE(sjis, nullptr);
  EXPECT_EQ(std::string(sjis),
            "\x82\xa0"
            "a");
  GlobalFree(sjis);

  INT count = 0;
  LPWSTR wide = utl_DupWide(932,
                            "\x82\xa0"
                            "a",
                            &count);
  ASSERT_NE(wide, nullptr);
  // Two characters without the NUL, although they came from three bytes.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(std::u16string(wide), u"あa");
  GlobalFree(wide);
}

}  // namespace
