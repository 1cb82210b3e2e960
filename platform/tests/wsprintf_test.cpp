/*
 * Formats into the fixture's buffers with wsprintfW and wsprintfA and compares the resulting text,
 * and in some tests the returned count, with fixed expectations. Tables of cases cover integers
 * and text; single calls cover argument order, characters, the narrow form, the length limit and
 * null pointers. The arguments are variadic, so each one's type has to suit its format by hand.
 */
#include <platform/control.h>

#include "platform_test.h"

#include <string>

namespace {

class WsprintfTest : public vorn::testing::PlatformTest {
 protected:
  // Larger than the 1024-character limit, so the limit test sees the function's own stop and not
  // the end of the buffer.
  WCHAR out_[1100] = {};
  char narrow_[1100] = {};
};

TEST_F(WsprintfTest, FormatsIntegers) {
  // The h forms keep the low 16 bits: 0x18000 becomes 0x8000, which %hd prints as -32768. The l
  // forms stay 32 bits wide, so -2 under %lu gives 4294967294. A precision switches off zero
  // padding, hence the spaces for %08.3d.
  struct Case {
    const char16_t* format;
    int value;
    const char16_t* expected;
  };
  // clang-format off
  const Case cases[] = {
      {u"%d", 42, u"42"},
      {u"%i", -42, u"-42"},
      {u"%u", -1, u"4294967295"},
      {u"%ld", -2147483647 - 1, u"-2147483648"},
      {u"%lu", -2, u"4294967294"},
      {u"%hd", 0x18000, u"-32768"},
      {u"%hu", 0x1FFFF, u"65535"},
      {u"%x", 255, u"ff"},
      {u"%X", 0xBEEF, u"BEEF"},
      {u"%lx", -1, u"ffffffff"},
      {u"%#x", 255, u"0xff"},
      {u"%#X", 255, u"0XFF"},
      {u"%#x", 0, u"0"},
      {u"%5d", 42, u"   42"},
      {u"%-5d|", 42, u"42   |"},
      {u"%05d", -42, u"-0042"},
      {u"%.3d", 7, u"007"},
      {u"%08.3d", 7, u"     007"},
      {u"%#06x", 255, u"0x00ff"},
  };
  // clang-format on
  for (const Case& c : cases) {
    int written = wsprintfW(out_, c.format, c.value);
    EXPECT_EQ(std::u16string(out_), c.expected)
        << "format " << std::string(c.format, c.format + lstrlenW(c.format));
    // The count leaves out the closing NUL.
    EXPECT_EQ(written, lstrlenW(c.expected));
  }
}

TEST_F(WsprintfTest, TakesArgumentsInOrder) {
  wsprintfW(out_, u"%04d/%02d/%02d %s", 2024, 2, 9, u"ok");
  EXPECT_EQ(std::u16string(out_), u"2024/02/09 ok");
}

TEST_F(WsprintfTest, TextOfEachWidth) {
  struct Case {
    const char16_t* format;
    // An untyped pointer lets one table hold both wide and narrow text.
    const void* argument;
    const char16_t* expected;
  };
  // clang-format off
  const Case cases[] = {
      {u"[%s]", u"wide", u"[wide]"},
      {u"[%ls]", u"wide", u"[wide]"},
      {u"[%S]", "narrow", u"[narrow]"},
      {u"[%hs]", "narrow", u"[narrow]"},
      {u"[%8s]", u"right", u"[   right]"},
      {u"[%-8s]", u"left", u"[left    ]"},
      {u"[%.3s]", u"precision", u"[pre]"},
      {u"[%s]", nullptr, u"[(null)]"},
  };
  // clang-format on
  for (const Case& c : cases) {
    wsprintfW(out_, c.format, c.argument);
    EXPECT_EQ(std::u16string(out_), c.expected);
  }
}

TEST_F(WsprintfTest, CharactersAndPercent) {
  // An unknown letter such as q is copied and its percent sign dropped.
  wsprintfW(out_, u"%c%C%hc%lc %% %q", u'\u00E9', 'a', 'b', u'\u3042');
  EXPECT_EQ(std::u16string(out_), u"\u00E9ab\u3042 % q");
}

TEST_F(WsprintfTest, NarrowFormTakesNarrowTextForS) {
  ASSERT_TRUE(ctl::SetAnsiCodePage(932));
  int written = wsprintfA(narrow_, "%s|%S|%d|%c", "abc", u"\u3042", 12, 'z');
  EXPECT_STREQ(narrow_, "abc|\x82\xA0|12|z");
  // Counts bytes: 3 + 1 + 2 + 1 + 2 + 1 + 1, with U+3042 taking two in code page 932.
  EXPECT_EQ(written, 11);
  wsprintfW(out_, u"%S", "\x82\xA0");
  EXPECT_EQ(std::u16string(out_), u"\u3042");
}

TEST_F(WsprintfTest, OutputStopsAt1024Characters) {
  std::u16string long_text(2000, u'x');
  // The first text alone fills the 1023 places before the NUL, so nothing of the second appears.
  EXPECT_EQ(wsprintfW(out_, u"%s%s", long_text.c_str(), u"tail"), 1023);
  EXPECT_EQ(out_[1022], u'x');
  EXPECT_EQ(out_[1023], u'\0');
}

TEST_F(WsprintfTest, NullTargetOrFormatFails) {
  // Cleared first, so the error read below must come from the failing call.
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(wsprintfW(nullptr, u"%d", 1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(wsprintfA(narrow_, nullptr), 0);
}

}  // namespace
