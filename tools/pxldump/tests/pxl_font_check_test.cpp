// The checker's font rules: headers, character data by format, the
// downloads a name must have before BeginChar, SetFont and Text use it,
// and what a bitmap font forbids. Each case is a small job built here.
#include "pxl_font_fixture.h"

#include <gtest/gtest.h>

using namespace pxltest;

namespace {

// One pixel wide and one row high, so a single byte of row data is enough. It serves wherever a
// case needs a valid bitmap character and its shape does not matter.
const Bytes kDot = BitmapChar(0, 1, 1, 1, {0x80});
// A square glyph of 1000 units.
const Bytes kSquare = Outline({{0, 0}, {0, 700}, {500, 700}, {500, 0}});

// A job with one bitmap font "B" (character 1: a dot) and one TrueType
// font "T" (character 5: glyph 2) downloaded, then `body` in a page.
Bytes FontJob(const Bytes& body) {
  // Each header comes before its characters, since a character for a name without a header is
  // itself a problem. Both downloads come before the page begins, so the body can select either
  // font at once, remove it or define it again. Only character 1 of "B" and character 5 of "T"
  // exist, which is why text using character 2 of "B" is reported as never read.
  return Cat({kHeader, kOpen, HeaderOps("B", BitmapHeader()), CharOps("B", {{1, kDot}}),
              HeaderOps("T", TrueTypeHeader()), CharOps("T", {{5, TrueTypeChar(2, kSquare)}}),
              kBeginPage, body, kEndPage, kClose, kUel});
}

// The header is downloaded under the name "F" with no characters and no page, so a problem found
// can come only from the header or the plain session around it.
Bytes HeaderJob(const Bytes& header) {
  return Cat({kHeader, kOpen, HeaderOps("F", header), kClose, kUel});
}

// Works on its own copy, so the shared headers stay intact for the other cases. The length never
// changes, which lets a case damage one field and leave the rest in place.
Bytes Replace(Bytes b, size_t at, const Bytes& with) {
  // Nothing checks the range: `at` plus the size of `with` must not pass the end of `b`, as the
  // copy overwrites and does not grow the vector.
  std::copy(with.begin(), with.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
  return b;
}

// Many rows sit right at a limit. A bitmap 9 pixels wide takes 2 bytes a row, so 2 rows and 10
// leading bytes need 14, and 3 row bytes give 13. Glyph 4 is the first one past a font of 4
// glyphs, numbered 0 to 3. Symbol set 59 is 1 * 32 + 27, one letter past Z, which is 26.
struct Case {
  // CaseName reads this field by its name to build the test's name, so it must keep being called
  // `name`.
  const char* name;
  Bytes job;
  // Must not be null. A fragment of the message is enough, as it is searched for in all the
  // messages of the job.
  const char* problem;  // empty: the job is clean
};

// Both headers must stay above the table, which copies them while it is being initialised; objects
// in one file are initialised in the order they are defined. The cases patch this one by offset: 0
// is the format, 4 the scaling technology, 8 the first segment's name, 10 its four-byte size and
// 14 a resolution.
const Bytes kBitmap = BitmapHeader();
// Here the GT data starts at 14, after 8 bytes of header, 2 of name and 4 of size. The font's
// table directory starts 12 bytes later with entries of 16 bytes, so 14 + 12 + 8 is the offset
// field of the first entry and 14 + 12 + 48 the tag of the fourth. The last 6 bytes are the null
// segment. A change in the order of tables would make those cases patch something else.
const Bytes kTrueType = TrueTypeHeader();

// clang-format off
const Case kFontCheckCases[] = {
    {"bitmap and TrueType text", FontJob(Cat({CursorOp(100, 100), SetFontOp("B", 50, 309), TextOp({1, 1}, {10, 0}),
                                             SetFontOp("T", 50, 590), Hex("C1 5A 00 F8 A1 64"), TextOp({5})})), ""},
    {"resident font", PageJob(Cat({CursorOp(1, 1), SetFontOp("Courier         ", 12, 277), TextOp({65})})), ""},
    {"resident font in Unicode", PageJob(Cat({CursorOp(1, 1), SetFontOp("Helvetica     Bd", 12, 590), TextOp({0x20AC})})), ""},
    {"resident name unpadded", PageJob(Cat({CursorOp(1, 1), SetFontOp("Courier", 12, 277), TextOp({65})})),
     "font \"Courier\" is neither downloaded nor a resident font name"},
    {"resident name with a control byte", PageJob(Cat({CursorOp(1, 1), SetFontOp("Courier\x01        ", 12, 277), TextOp({65})})),
     "is neither downloaded nor a resident font name"},
    {"resident name padded in front", PageJob(Cat({CursorOp(1, 1), SetFontOp("         Courier", 12, 277), TextOp({65})})),
     "is neither downloaded nor a resident font name"},
    {"resident font in symbol set 0", PageJob(Cat({CursorOp(1, 1), SetFontOp("Courier         ", 12, 0), TextOp({65})})),
     "with symbol set 0, which is no PCL symbol set"},
    {"resident font in symbol set 27 of a letter past Z", PageJob(Cat({CursorOp(1, 1), SetFontOp("Courier         ", 12, 59), TextOp({65})})),
     "with symbol set 59, which is no PCL symbol set"},
    {"removed and downloaded again",
     FontJob(Cat({RemoveFontOp("B"), HeaderOps("B", kBitmap), CharOps("B", {{7, kDot}}), CursorOp(1, 1),
                  SetFontOp("B", 50, 309), TextOp({7})})), ""},
    {"header of 19 bytes", HeaderJob(Bytes(kBitmap.begin(), kBitmap.begin() + 19)), "font header of 19 bytes"},
    {"format 1", HeaderJob(Replace(kBitmap, 0, {1})), "font header format 1"},
    {"technology 2", HeaderJob(Replace(kBitmap, 4, {2})), "font scaling technology 2"},
    {"turned TrueType font", HeaderJob(Replace(kTrueType, 1, {1})), "font orientation 1"},
    {"bitmap font with a GT segment", HeaderJob(Replace(kBitmap, 8, Text("GT"))), "segment GT in a bitmap font"},
    {"resolution 0", HeaderJob(Replace(kBitmap, 14, {0, 0})), "resolution of 0"},
    {"no null segment", HeaderJob(Bytes(kTrueType.begin(), kTrueType.end() - 6)), "without its null segment"},
    {"bytes after the null segment", HeaderJob(Cat({kBitmap, {0}})), "1 bytes after the null segment"},
    {"segment past the header", HeaderJob(Replace(kBitmap, 10, {0, 0, 1, 0})), "segment BR runs past"},
    {"GT table outside its segment", HeaderJob(Replace(kTrueType, 14 + 12 + 8, {0, 0, 0x10, 0})), "lies outside the segment"},
    {"GT without maxp", HeaderJob(Replace(kTrueType, 14 + 12 + 48, Text("xaxp"))), "without a maxp table"},
    {"name defined twice", Cat({kHeader, kOpen, HeaderOps("F", kBitmap), HeaderOps("F", kBitmap), kClose, kUel}),
     "font \"F\" is already defined"},
    {"BeginChar of no font", Cat({kHeader, kOpen, CharOps("N", {{1, kDot}}), kClose, kUel}), "font \"N\" is not downloaded"},
    {"bitmap character one row short", Cat({kHeader, kOpen, HeaderOps("F", kBitmap), CharOps("F", {{1, BitmapChar(0, 0, 9, 2, {1, 2, 3})}}), kClose, kUel}),
     "bitmap character of 13 bytes, 14 needed"},
    {"bitmap character of width 0", Cat({kHeader, kOpen, HeaderOps("F", kBitmap), CharOps("F", {{1, BitmapChar(0, 0, 0, 1, {})}}), kClose, kUel}),
     "bitmap character of 0 x 1"},
    {"TrueType character in a bitmap font", Cat({kHeader, kOpen, HeaderOps("F", kBitmap), CharOps("F", {{1, TrueTypeChar(1, kSquare)}}), kClose, kUel}),
     "character format 1 in a bitmap font"},
    {"glyph past the font", Cat({kHeader, kOpen, HeaderOps("F", kTrueType), CharOps("F", {{1, TrueTypeChar(4, kSquare)}}), kClose, kUel}),
     "glyph 4 past the font's 4 glyphs"},
    {"TrueType size field wrong", Cat({kHeader, kOpen, HeaderOps("F", kTrueType), CharOps("F", {{1, Replace(TrueTypeChar(1, kSquare), 3, {1})}}), kClose, kUel}),
     "size field"},
    {"class 0 without hmtx", Cat({kHeader, kOpen, HeaderOps("F", TrueTypeHeader(4, 1024, false)), CharOps("F", {{1, TrueTypeChar(1, kSquare)}}), kClose, kUel}),
     "class 0 in a font without hmtx"},
    {"class 1 without hmtx",
     Cat({kHeader, kOpen, HeaderOps("F", TrueTypeHeader(4, 1024, false)),
          CharOps("F", {{1, Cat({Hex("01 01"), Hex("00 08 00 32 02 58 00 01"), {}})}}), kClose, kUel}), ""},
    {"outline cut to 4 bytes", Cat({kHeader, kOpen, HeaderOps("F", kTrueType), CharOps("F", {{1, TrueTypeChar(1, {0, 1, 0, 0})}}), kClose, kUel}),
     "outline of 4 bytes"},
    {"character never read", FontJob(Cat({CursorOp(1, 1), SetFontOp("B", 50, 309), TextOp({1, 2})})),
     "character 2 of \"B\" was never read"},
    {"bitmap text turned", FontJob(Cat({CursorOp(1, 1), SetFontOp("B", 50, 309), Hex("C1 5A 00 F8 A1 64"), TextOp({1})})),
     "with a character angle, scale or shear"},
    {"bitmap text scaled", FontJob(Cat({CursorOp(1, 1), SetFontOp("B", 50, 309), Hex("D5 00 00 00 40 00 00 80 3F F8 A4 65"), TextOp({1})})),
     "with a character angle, scale or shear"},
    {"text after RemoveFont", FontJob(Cat({RemoveFontOp("T"), CursorOp(1, 1), SetFontOp("T", 50, 590), TextOp({5})})),
     "font \"T\" was removed"},
    {"RemoveFont of no font", FontJob(RemoveFontOp("Z")), "font \"Z\" is not downloaded"},
    {"font name of negative numbers", Cat({kHeader, kOpen, Hex("CB C0 01 12 B2 F8 A8 C0 00 F8 A9 4F 51"), kClose, kUel}),
     "attribute FontName of type sint16_array"},
};
// clang-format on

class FontRules : public testing::TestWithParam<Case> {};

TEST_P(FontRules, CheckedAsTheFormatsSay) {
  const Case& c = GetParam();
  // Joined into one string, so that a single search covers all messages and a failure prints the
  // whole list.
  const std::string problems = Join(Problems(c.job));
  if (std::string(c.problem).empty()) {
    // Stricter than the other branch: one unexpected problem of any kind fails the case.
    EXPECT_EQ(problems, "");
  } else {
    // Other problems may stand beside the expected one, since a damaged field can upset more than
    // one rule.
    EXPECT_NE(problems.find(c.problem), std::string::npos) << problems;
  }
}

// Each row of the table becomes a test of its own, so a new case needs only a new row. Its name
// must stay unique after CaseName turns spaces and signs into '_' ("format 1" becomes "format_1"),
// because GoogleTest refuses duplicate names.
INSTANTIATE_TEST_SUITE_P(Check, FontRules, testing::ValuesIn(kFontCheckCases), CaseName());

}  // namespace
