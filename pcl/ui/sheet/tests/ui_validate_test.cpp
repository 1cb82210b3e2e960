// What the property sheets make of typed text and numbers: the character
// classes of the resource container, the number parsers and formats, the
// ANSI byte counts, and the small sheet utilities built on them.
#include "ui_fixture.h"

#include "sheet/ui_handlers.h"
#include "sheet/ui_session.h"
#include "sheet/ui_util.h"
#include "sheet/ui_validate.h"

#include <platform/control/sysinfo.h>

#include <gmock/gmock.h>

#include <array>
#include <string>

namespace {

using ui_testing::UiTest;

// Runs the text and number helpers of the sheets through tables of cases, each comparing an answer
// code and, on success, the value or text produced. Two kinds of memory pass through the fixture:
// class lists from Ranges live until the test ends, because the checks read them repeatedly, while
// texts the helpers allocate go through Take, which copies and frees them at once. The lists
// Ranges loads feed ui_ValidateTextChars, and their byte layout is pinned by the hexadecimal list
// test. One test switches the ANSI code page and must set it back before it ends.
class ValidateTest : public UiTest {
 protected:
  // A class list loaded from string ids (0-ended), freed with the test.
  const BYTE* Ranges(std::initializer_list<UINT> ids) {
    // The loader gets only a pointer, so the ids are copied to where the ending 0 can be added.
    std::vector<UINT> list(ids);
    list.push_back(0);
    BYTE* bytes = ui_LoadCharRanges(list.data());
    EXPECT_NE(bytes, nullptr);
    // Ownership passes to held_ here, so callers must not free the returned pointer. A null result
    // adds an empty holder, whose deleter is not called.
    held_.emplace_back(bytes, &ui_FreeNoResult);
    return bytes;
  }
  // Growth of the vector moves the holders but not the bytes, so pointers handed out earlier stay
  // valid.
  std::vector<std::unique_ptr<BYTE, void (*)(void*)>> held_;

  static std::u16string Take(LPWSTR text) {
    std::u16string out = text != nullptr ? text : u"<none>";
    ui_FreeNoResult(text);
    return out;
  }
};

// The accepted range joins the signed and unsigned ones, from -2147483648 to 4294967295, so a
// caller cannot tell "4294967295" from "-1" by the value alone. Blanks, a lone sign and trailing
// letters are refused.
TEST_F(ValidateTest, DecimalTextsParseWithinThirtyTwoBits) {
  struct Case {
    const char* text;
    INT ok;
    INT value;
  } const cases[] = {
      {"0", 1, 0},
      {"+17", 1, 17},
      {"-2147483648", 1, INT(0x80000000)},
      {"4294967295", 1, -1},  // the bit pattern 0xFFFFFFFF
      {"4294967296", 0, 0},
      {"+4294967296", 0, 0},
      {"-2147483649", 0, 0},
      {"12345678901", 0, 0},
      {"", 0, 0},
      {"-", 0, 0},
      {"1a", 0, 0},
      {" 1", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    INT value = 0;
    EXPECT_EQ(ui_ParseDecimalAnsi(c.text, &value), c.ok);
    // The value is compared only on success; what a refused text leaves in it is not pinned.
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

// The result is the number times ten to the power of decimals: "0.2" with 2 decimals gives 20.
// Half steps round down to a multiple of 5, so "12.7" goes from 127 to 125. Half steps alone still
// refuse surplus decimals unless cutting is also set: "12.75" is then cut to 127 and stepped to
// 125. A digit must stand before the point, but none need follow it. "429496729.6" scales to
// 4294967296, one past the largest 32-bit value.
TEST_F(ValidateTest, FixedPointTextsBecomeScaledNumbers) {
  struct Case {
    const char* text;
    WORD decimals;
    WORD flags;
    INT ok;
    INT value;
  } const cases[] = {
      {"1.5", 1, 0, 1, 15},
      {"12", 1, 0, 1, 120},
      {"12.", 1, 0, 1, 120},
      {"-0.5", 1, 0, 1, -5},
      {"0.25", 2, 0, 1, 25},
      {"0.2", 2, 0, 1, 20},
      {"12.75", 1, 0, 0, 0},  // surplus decimals refused...
      {"12.79", 1, UI_EDIT_CUT_DECIMALS, 1, 127},  // ...or cut
      {"12.3", 1, UI_EDIT_HALF_STEPS, 1, 120},
      {"12.7", 1, UI_EDIT_HALF_STEPS, 1, 125},
      {"12.5", 1, UI_EDIT_HALF_STEPS, 1, 125},
      {"12.75", 1, UI_EDIT_HALF_STEPS | UI_EDIT_CUT_DECIMALS, 1, 125},
      {"1.2.3", 1, 0, 0, 0},
      {".5", 1, 0, 0, 0},
      {"1.-5", 1, 0, 0, 0},
      {"1,5", 1, 0, 0, 0},
      {"429496729.6", 1, 0, 0, 0},  // beyond 32 bits once scaled
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    INT value = 0;
    EXPECT_EQ(ui_ParseFixedPoint(c.text, &value, c.decimals, c.flags), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

// The way back from scaled numbers: 5 with 2 decimals is padded to "0.05". Hiding a zero fraction
// drops it only when it is zero, so 120 shows as "12" but 125 keeps "12.5".
TEST_F(ValidateTest, ScaledNumbersShowWithTheirDecimals) {
  struct Case {
    INT value;
    WORD decimals;
    BOOL isSigned;
    WORD flags;
    const char16_t* shown;
  } const cases[] = {
      {120, 1, FALSE, UI_EDIT_FIXED_DECIMALS, u"12.0"},
      {120, 1, FALSE, UI_EDIT_FIXED_DECIMALS | UI_EDIT_HIDE_ZERO_FRACTION, u"12"},
      {125, 1, FALSE, UI_EDIT_FIXED_DECIMALS | UI_EDIT_HIDE_ZERO_FRACTION, u"12.5"},
      {5, 2, FALSE, UI_EDIT_FIXED_DECIMALS, u"0.05"},
      {-5, 1, TRUE, UI_EDIT_FIXED_DECIMALS, u"-0.5"},
      {4, 1, FALSE, UI_EDIT_FIXED_DECIMALS, u"0.4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    LPWSTR text = nullptr;
    EXPECT_EQ(ui_FormatFixedPoint(&text, c.decimals, c.isSigned, c.flags, c.value), 1);
    EXPECT_EQ(Take(text), c.shown);
  }
  // Without fixed decimals there is no fixed-point text; the number format
  // then takes the value's type.
  LPWSTR text = nullptr;
  // An answer of 0 leaves the text null, so there is nothing to free.
  EXPECT_EQ(ui_FormatFixedPoint(&text, 1, FALSE, 0, 12), 0);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(ui_FormatNumberText(&text, 0, TRUE, VALTYPE_SHORT, -7), 1);
  EXPECT_EQ(Take(text), u"-7");
  EXPECT_EQ(ui_FormatNumberText(&text, 1, TRUE, VALTYPE_SHORT, 120), 1);
  EXPECT_EQ(Take(text), u"12.0") << "a zero fraction shows with decimals";
}

// A class list holds pairs of lowest and highest byte: 9219 is 0x30 to 0x39, 9235 is 0x20 to 0x7E.
TEST_F(ValidateTest, TextsPassTheResourceContainersCharacterClasses) {
  const BYTE* digits = Ranges({9219});
  const BYTE* printable = Ranges({9235});
  const BYTE* doubleByte = Ranges({9286});
  // Differs from a null pointer: a present but empty list accepts no character, while null skips
  // the class check.
  static constexpr BYTE kNothing[4] = {};  // a list present but empty
  // The quote, 0x22, lies within the printable range, so its row shows that the forbidden list
  // wins over the allowed one.
  static constexpr BYTE kForbidQuote[2] = {'"', 0};
  // Two flags change meaning with the kind of field: for UI_EDIT_TEXT, UI_EDIT_CUT_DECIMALS
  // permits an empty text and UI_EDIT_HIDE_ZERO_FRACTION refuses one of blanks only. A sign is
  // accepted apart from the digits only with UI_EDIT_SIGNED; otherwise it must pass the class, and
  // "+" is outside 0x30 to 0x39. Surrogates must be paired even when no list is given.
  struct Case {
    const char* name;
    const char16_t* text;
    const BYTE* single;
    const BYTE* forbidden;
    WORD flags;
    WORD decimals;
    INT valid;
  } const cases[] = {
      {"digits", u"123", digits, nullptr, UI_EDIT_NUMBER, 0, 1},
      {"a letter among digits", u"12a", digits, nullptr, UI_EDIT_NUMBER, 0, 0},
      {"an accepted sign", u"-12", digits, nullptr, UI_EDIT_NUMBER | UI_EDIT_SIGNED, 0, 1},
      {"a refused sign", u"-12", digits, nullptr, UI_EDIT_NUMBER | UI_EDIT_NO_SIGN, 0, 0},
      {"a sign left to fail the class", u"+12", digits, nullptr, UI_EDIT_NUMBER, 0, 0},
      {"a decimal point of fixed decimals", u"1.5", digits, nullptr,
       UI_EDIT_NUMBER | UI_EDIT_FIXED_DECIMALS, 1, 1},
      {"another decimal separator", u"1,5", digits, nullptr, UI_EDIT_NUMBER | UI_EDIT_FIXED_DECIMALS,
       1, 0},
      {"too many decimals", u"1.55", digits, nullptr, UI_EDIT_NUMBER | UI_EDIT_FIXED_DECIMALS, 1, 0},
      {"a sign alone", u"-", digits, nullptr, UI_EDIT_NUMBER | UI_EDIT_SIGNED, 0, 0},
      {"empty, not allowed", u"", printable, nullptr, UI_EDIT_TEXT, 0, 0},
      {"empty, allowed", u"", printable, nullptr, UI_EDIT_TEXT | UI_EDIT_CUT_DECIMALS, 0, 1},
      {"blanks only, refused", u"   ", printable, nullptr, UI_EDIT_TEXT | UI_EDIT_HIDE_ZERO_FRACTION,
       0, 0},
      {"blanks only, taken", u"   ", printable, nullptr, UI_EDIT_TEXT, 0, 1},
      {"outside the printable range", u"caf\u00e9", printable, nullptr, UI_EDIT_TEXT, 0, 0},
      {"a forbidden character", u"say \"hi\"", printable, kForbidQuote, UI_EDIT_TEXT, 0, 0},
      {"an empty allowed list", u"a", kNothing, nullptr, UI_EDIT_TEXT, 0, 0},
      {"no list at all", u"caf\u00e9", nullptr, nullptr, UI_EDIT_TEXT, 0, 1},
      {"an unpaired surrogate", u"ab\xD800", nullptr, nullptr, UI_EDIT_TEXT, 0, 0},
      {"a surrogate pair", u"\xD83D\xDE00", nullptr, nullptr, UI_EDIT_TEXT, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ui_ValidateTextChars(c.text, c.single, doubleByte, c.forbidden, nullptr, c.flags,
                                   c.decimals),
              c.valid);
  }
}

// In a double-byte code page a character is checked whole and never split.
TEST_F(ValidateTest, DoubleByteCharactersAreCheckedAndCutWhole) {
  // Byte counts and classes depend on this page. An ASSERT added further down could return before
  // the last line restores 1252.
  ASSERT_TRUE(ctl::SetAnsiCodePage(932));
  const BYTE* printable = Ranges({9235});
  const BYTE* doubleByte = Ranges({9286});
  static constexpr BYTE kNoDoubleByte[4] = {};
  const char16_t* kanji = u"a\u65E5";  // one single-byte, one double-byte character
  EXPECT_EQ(ui_AnsiByteLength(kanji), 3);
  EXPECT_EQ(ui_ValidateTextChars(kanji, printable, doubleByte, nullptr, nullptr, UI_EDIT_TEXT, 0), 1);
  // The single-byte list cannot stand in for the double-byte one: with that one empty, the kanji
  // is refused.
  EXPECT_EQ(ui_ValidateTextChars(kanji, printable, kNoDoubleByte, nullptr, nullptr, UI_EDIT_TEXT, 0), 0);
  // The double-byte blank counts as two blank bytes.
  EXPECT_EQ(ui_ValidateTextChars(u"\u3000", printable, doubleByte, nullptr, nullptr,
                                 UI_EDIT_TEXT | UI_EDIT_HIDE_ZERO_FRACTION, 0),
            0);
  // With 2 bytes allowed, "a" takes one and the kanji would need two more, so the cut leaves a
  // single byte rather than half a character.
  struct Case {
    INT bytes;
    const char16_t* kept;
  } const cases[] = {{3, u"a\u65E5"}, {2, u"a"}, {1, u"a"}, {0, u""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // The cut is made in place, so each row needs a fresh copy. The string object keeps its old
    // length, hence the comparison through c_str().
    std::u16string text = kanji;
    EXPECT_EQ(ui_TruncateAnsiBytes(c.bytes, text.data()), 1);
    EXPECT_EQ(std::u16string(text.c_str()), c.kept);
  }
  ASSERT_TRUE(ctl::SetAnsiCodePage(1252));
}

// Blanks and tabs around a comma are skipped, and a trailing comma adds no value.
TEST_F(ValidateTest, HexadecimalListsAreReadValueByValue) {
  struct Case {
    const char16_t* text;
    std::vector<BYTE> bytes;
  } const cases[] = {
      {u"30,39", {0x30, 0x39}},
      {u"30 ,\t39,", {0x30, 0x39}},
      {u"1FF,a", {0xFF, 0x0A}},  // the low byte of a wider value
      {u"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    // A null buffer asks only for the count, so a caller can size its buffer before the second
    // call.
    ASSERT_EQ(ui_ParseHexBytes(c.text, nullptr, 0), INT(c.bytes.size()));
    // The extra byte keeps data() from being null for the empty list, which would ask for a count
    // again; it is dropped before comparing.
    std::vector<BYTE> out(c.bytes.size() + 1, 0xEE);
    ui_ParseHexBytes(c.text, out.data(), INT(c.bytes.size()));
    out.pop_back();
    EXPECT_EQ(out, c.bytes);
  }
  // Joined lists end with four zero bytes; an absent list gives none.
  const BYTE* joined = Ranges({9219, 9235});
  // The pairs follow each other in the order of the ids with no zero between them: two pairs and
  // the end make the 8 bytes read here.
  EXPECT_EQ(std::vector<BYTE>(joined, joined + 8),
            (std::vector<BYTE>{0x30, 0x39, 0x20, 0x7E, 0, 0, 0, 0}));
  EXPECT_EQ(ui_LoadCharRanges(nullptr), nullptr);
}

TEST_F(ValidateTest, SmallTextRoutines) {
  LPWSTR out = nullptr;
  INT length = -1;
  EXPECT_EQ(ui_ExtractBetween(&out, &length, u"Tray (A4) [x]", u'(', u')'), 1);
  EXPECT_EQ(Take(out), u"A4");
  EXPECT_EQ(ui_ExtractBetween(&out, &length, u"name()", u'(', u')'), 1);
  EXPECT_EQ(Take(out), u"");
  EXPECT_EQ(ui_ExtractBetween(&out, &length, u"no brackets", u'(', u')'), 0);
  std::u16string text = u"Letter (8.5 x 11)";
  // The blank before the parenthesis stays, unlike with ui_TrimLabel, which drops it too.
  EXPECT_EQ(ui_CutAtParenthesis(text.data()), 1);
  EXPECT_EQ(std::u16string(text.c_str()), u"Letter ");
  EXPECT_EQ(std::u16string(ui_FileNamePart(u"C:\\a\\b\\c.ini")), u"c.ini");
  EXPECT_EQ(std::u16string(ui_FileNamePart(u"c.ini")), u"c.ini");
  WCHAR buffer[6] = u"ab";
  // The limit counts the terminator: "ab" takes three more characters and the ending zero to fill
  // 6. The rest is dropped, yet the answer is still 1.
  EXPECT_EQ(ui_AppendLimited(buffer, u"cdefgh", 6), 1);
  EXPECT_EQ(std::u16string(buffer), u"abcde");
  std::u16string stripped = u"1 234-5";
  EXPECT_EQ(ui_StripChars(stripped.data(), u" -"), 1);
  EXPECT_EQ(std::u16string(stripped.c_str()), u"12345");
}

// --- Sheet utilities ----------------------------------------------------------

TEST_F(ValidateTest, FormattedStringsMustFitTheirCapacity) {
  // String 460 is "mm": 2 characters; 730 is " (%1s - %2s %3s)".
  LPWSTR text = nullptr;
  // Capacity 0 sets no limit.
  EXPECT_EQ(ui_FormatStringResource(nullptr, &text, 0, 730, u"1.0", u"30.0", u"mm"), 1);
  EXPECT_EQ(Take(text), u" (1.0 - 30.0 mm)");
  // The fixed parts take 9 characters, so "1" gives 10 and "12" gives 11. Eleven and a terminator
  // would fill 12 exactly, yet are refused: the longest accepted result is capacity - 2.
  struct Case {
    INT capacity;
    const char16_t* argument;  // result " (" + argument + " - x y)"
    INT ok;
  } const cases[] = {
      {12, u"1", 1},    // 10 characters: capacity - 2
      {12, u"12", 0},   // 11 characters: capacity - 1
      {12, u"123", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    EXPECT_EQ(ui_FormatStringResource(nullptr, &text, c.capacity, 730, c.argument, u"x", u"y"), c.ok);
    EXPECT_EQ(text != nullptr, c.ok == 1);
    ui_FreeNoResult(text);
    // Clears the freed pointer, so the next null check sees that row's own result.
    text = nullptr;
  }
  EXPECT_EQ(ui_FormatStringResource(nullptr, &text, 0, 64999), 0) << "a missing string";
  EXPECT_EQ(text, nullptr);
}

// Decimals depend on both setting and unit: 268 has none in millimetres but one in inches.
TEST_F(ValidateTest, MeasuredSettingsAndUnits) {
  struct Case {
    WORD setting;
    WORD unit;
    INT measured;
    WORD decimals;
  } const cases[] = {
      {268, UI_UNIT_MM, 1, 0}, {268, UI_UNIT_INCH, 1, 1}, {460, UI_UNIT_MM, 1, 1},
      {1826, UI_UNIT_INCH, 1, 2}, {5889, UI_UNIT_INCH, 1, 2}, {5928, UI_UNIT_MM, 1, 1},
      {12, UI_UNIT_INCH, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    // Starting from 99 shows that the decimals are written even for setting 12, which is not
    // measured and gets 0.
    WORD decimals = 99;
    EXPECT_EQ(ui_GetUnitDecimals(c.setting, c.unit, &decimals), c.measured);
    EXPECT_EQ(decimals, c.decimals);
  }
  INT sides[4] = {1, 2, 3, 4};
  // Selector 2 writes the third side alone, 4 writes all four, and 5 is refused.
  EXPECT_EQ(ui_SetFourSides(sides, 2, 0, 0, 9, 0), 1);
  EXPECT_THAT(sides, ::testing::ElementsAre(1, 2, 9, 4));
  EXPECT_EQ(ui_SetFourSides(sides, 4, 5, 6, 7, 8), 1);
  INT a = 0, d = 0;
  // Sides the caller does not want may be passed as null.
  EXPECT_EQ(ui_GetFourSides(sides, 4, &a, nullptr, nullptr, &d), 1);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(d, 8);
  EXPECT_EQ(ui_SetFourSides(sides, 5, 0, 0, 0, 0), 0);
}

TEST_F(ValidateTest, PathTemplatesNameSystemFolders) {
  WCHAR system[MAX_PATH] = {};
  // The expected paths are built on this machine's own system folder, so the rows hold wherever
  // the system is installed.
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  const std::u16string root = system;
  // Names are case-sensitive and need both percent signs. The folder replaces the name where it
  // stands, so "D:%DRIVER%" keeps its "D:" before a full path; text without a percent sign comes
  // back unchanged.
  struct Case {
    const char16_t* text;
    INT ok;
    std::u16string expanded;
  } const cases[] = {
      {u"%SYSTEM%", 1, root},
      {u"%ICM%\\Profiles", 1, root + u"\\Spool\\Drivers\\Color"},
      {u"D:%DRIVER%", 1, u"D:" + root + u"\\Spool\\Drivers\\x64\\3"},
      {u"C:\\Plain\\Folder", 1, u"C:\\Plain\\Folder"},
      {u"%%", 0, u""},
      {u"%icm%", 0, u""},
      {u"%ICM", 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    LPWSTR out = nullptr;
    EXPECT_EQ(ui_ExpandPathTemplate(c.text, &out), c.ok);
    if (c.ok) {
      EXPECT_EQ(Take(out), c.expanded);
    } else {
      // A refused template leaves the pointer null, so only the successful branch has a text to
      // free.
      EXPECT_EQ(out, nullptr);
    }
  }
}

}  // namespace
