// Input rules of limit rows and the character check of JCL names.
#include "inputcheck.h"

#include "ps_fixture.h"

#include <string>

namespace pstest {
namespace {

using InputCheckTest = PsCoreTest;

// One row of the rule table. The status is compared for accepted and refused texts alike, and the
// text afterwards shows that a refusal leaves the input as it was.
struct RuleCase {
  const char* name;
  std::string text;
  DWORD flags;
  int minimum;
  int maximum;
  bool ok;
  int status;
  std::string after;  // the text after the check (cut texts)
};

TEST_F(InputCheckTest, InputRules) {
  // The double-byte character fills bytes 23 and 24. A cut to 24 bytes would keep only its lead
  // byte, so the whole character goes and 23 bytes remain.
  const std::string dbcs = std::string(23, 'a') + "\x82\xA0" + "bbbbb";  // lead byte at 23
  // The low bits choose the permitted characters and the high bits change the rules. With 0x20000
  // a long text is cut, and without it the text is refused. A maximum of 0 means no limit, except
  // with 0x10000, where even "a" is too long.
  const RuleCase cases[] = {
      {"digits, empty refused", "", 0x80001, 0, 0, false, INPUT_EMPTY, ""},
      {"digits, letter refused", "12a", 0x80001, 0, 0, false, INPUT_BAD_CHAR, "12a"},
      {"digits", "123", 0x80001, 0, 0, true, INPUT_OK, "123"},
      {"decimal point as a digit", "1.5", 0x100001, 0, 0, true, INPUT_OK, "1.5"},
      {"point is no digit otherwise", "1.5", 0x1, 0, 0, false, INPUT_BAD_CHAR, "1.5"},
      {"cut to the maximum", std::string(30, 'x'), 0x2000F, 0, 24, true, INPUT_OK, std::string(24, 'x')},
      {"cut keeps double-byte characters whole", dbcs, 0x2000F, 0, 24, true, INPUT_OK,
       std::string(23, 'a')},
      {"blanks only refused", "   ", 0x4000F, 0, 0, false, INPUT_BAD_CHAR, "   "},
      {"shorter than the minimum", "12", 0x1, 4, 0, false, INPUT_TOO_SHORT, "12"},
      {"longer than the maximum", "12345", 0x1, 0, 4, false, INPUT_TOO_LONG, "12345"},
      {"length only", "anything\x01", 0x10000, 0, 9, true, INPUT_OK, "anything\x01"},
      {"length only with maximum 0", "a", 0x10000, 0, 0, false, INPUT_TOO_LONG, "a"},
      {"control character", "ab\tc", 0xF, 0, 0, false, INPUT_BAD_CHAR, "ab\tc"},
      {"katakana allowed", "\xB1\xB2", 0x4, 0, 0, true, INPUT_OK, "\xB1\xB2"},
      {"katakana not allowed", "\xB1", 0x3, 0, 0, false, INPUT_BAD_CHAR, "\xB1"},
      {"double-byte with a bad trail", "\x82\x20", 0x8, 0, 0, false, INPUT_BAD_CHAR, "\x82\x20"},
      {"lead byte at the end", "a\x82", 0xA, 0, 0, false, INPUT_BAD_CHAR, "a\x82"},
      {"high bytes of class 0x10", "\xE9", 0x12, 0, 0, true, INPUT_OK, "\xE9"},
      {"no high bytes with 0x40", "\xE9", 0x42, 0, 0, false, INPUT_BAD_CHAR, "\xE9"},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The check may cut the text in place, so each row works on its own copy.
    std::string text = c.text;
    int status = -1;
    EXPECT_EQ(CheckInputRules(text.data(), c.flags, c.minimum, c.maximum, &status) != FALSE, c.ok);
    EXPECT_EQ(status, c.status);
    // A cut writes a terminator but does not change the length of the std::string. Going through
    // c_str() drops the bytes behind the new end.
    EXPECT_EQ(std::string(text.c_str()), c.after);
  }
}

TEST_F(InputCheckTest, ClassesOfATextAndItsBlanks) {
  // An empty text has no class at all and does not count as all blank.
  EXPECT_EQ(ClassifyInputChars("", 0), 0u);
  EXPECT_EQ(ClassifyInputChars("a1", 0), kCharDigit | kCharAscii);
  // The pair 0x81 0x40 is the double-byte space. It counts as a blank, so the text is all blank
  // although it also has the double-byte class.
  EXPECT_EQ(ClassifyInputChars(" \x81\x40 ", 0), kCharAscii | kCharDoubleByte | kCharAllBlank);
  EXPECT_EQ(ClassifyInputChars("\x80", 0), kCharInvalid);
}

TEST_F(InputCheckTest, ValidateConvertsWithTheCodePageTheClassesNeed) {
  char out[64] = {};
  int status = -1;
  // The wide text is converted first and the rules then run on the bytes, so the limits count
  // bytes and not wide characters.
  EXPECT_TRUE(ValidateInputText(u"4711", 0x80001, 0, 8, &status, out, sizeof(out)));
  EXPECT_STREQ(out, "4711");
  // Katakana in code page 932.
  EXPECT_TRUE(ValidateInputText(u"\uFF71\uFF72", 0x4, 0, 8, &status, out, sizeof(out)));
  EXPECT_STREQ(out, "\xB1\xB2");
  EXPECT_FALSE(ValidateInputText(u"x", 0x1, 0, 8, &status, out, sizeof(out)));
  EXPECT_EQ(status, INPUT_BAD_CHAR);
  EXPECT_FALSE(ValidateInputText(u"1234", 0x1, 0, 8, &status, out, 4));  // out below maximum + 1
}

TEST_F(InputCheckTest, JclCharacters) {
  struct Case {
    const char* name;
    std::string text;
    int maximum;
    DWORD flags;
    BOOL blanks_allowed;
    int result;
    int too_long;
  };
  // The result is 1 for a usable text, 0 for one that is empty or has only forbidden blanks, and
  // -1 for a bad character. Excess length is no failure: "abcdef" with a maximum of 4 still gives
  // 1 and only sets too_long.
  const Case cases[] = {
      {"ASCII with a double-byte space", std::string("Jo") + "\x81\x40" + "Doe", 31, 25, FALSE, 1, 0},
      {"spaces only", "   ", 31, 25, FALSE, 0, 0},
      {"spaces allowed", "   ", 31, 25, TRUE, 1, 0},
      {"empty", "", 31, 25, FALSE, 0, 0},
      {"control character", "a\nb", 31, 25, FALSE, -1, 0},
      {"double-byte not allowed", "\x82\xA0", 31, 0x1, FALSE, -1, 0},
      {"check switched off", "a\nb", 31, 0xFFFF, FALSE, 1, 0},
      {"longer than the maximum", "abcdef", 4, 25, FALSE, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int too_long = -1;
    EXPECT_EQ(CheckJclCharacters(c.text.c_str(), c.maximum, c.flags, c.blanks_allowed, &too_long), c.result);
    // The length flag is compared only for accepted texts; its value after another result is not
    // part of what this test fixes.
    if (c.result == 1) {
      EXPECT_EQ(too_long, c.too_long);
    }
  }
  int too_long = 0;
  EXPECT_EQ(CheckJclCharacters(nullptr, 4, 25, FALSE, &too_long), -2);
}

TEST_F(InputCheckTest, JclSafeTextsCannotEndAValueOrStartACommand) {
  struct Case {
    const char* name;
    std::string text;
    bool safe;
  };
  // In PJL a line feed ends a command, a quote ends a quoted value, and an escape sequence can
  // leave the job. Unlike the check above, IsJclSafeText() takes no flags that could let such
  // characters through.
  const Case cases[] = {
      {"plain", "Quarterly report", true},
      {"double-byte", "\x93\xFA\x96\x7B", true},
      {"line feed and a command", "x\n@PJL SET COPIES=99", false},
      {"carriage return", "x\r", false},
      {"escape", "\x1B%-12345X", false},
      {"quote", "a\"b", false},
      {"delete", "a\x7F", false},
      {"empty", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsJclSafeText(c.text.c_str()) != FALSE, c.safe) << c.name;
  }
  EXPECT_FALSE(IsJclSafeText(nullptr));
}

TEST_F(InputCheckTest, TruncateKeepsDoubleByteCharactersWhole) {
  // Whether 0x82 is a lead byte depends on the ANSI code page, so it is set before the first cut.
  ctl::SetAnsiCodePage(932);
  // The literal is split because a hex escape takes every hex digit that follows: "\xA0cd" would
  // be read as one escape.
  std::string text = "ab\x82\xA0" "cd";
  TruncateDbcs(3, text.data());
  EXPECT_EQ(std::string(text.c_str()), "ab");
  // The text is assigned again because the first cut changed it. A limit of 4 ends exactly behind
  // the double-byte character, so that one stays whole.
  text = "ab\x82\xA0" "cd";
  TruncateDbcs(4, text.data());
  EXPECT_EQ(std::string(text.c_str()), "ab\x82\xA0");
}

}  // namespace
}  // namespace pstest
