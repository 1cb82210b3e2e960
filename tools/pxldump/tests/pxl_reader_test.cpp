/*
 * Feeds hand-written byte streams to pxl::ReadJob and compares the result as text, whole operators
 * through FormatOperators and single tokens through FormatToken. One table wraps a well-formed
 * operator in a page and expects one exact line for it. Another holds damaged streams, where the
 * reader must stop with a single problem and CheckJob, given the same job and bytes, must report
 * something too. Two plain tests cover the job around the stream with its byte offsets, and the
 * lookups between tags and names. A new data type or kind of damage needs only a new table row.
 */
#include "pxl_fixture.h"

#include <gtest/gtest.h>

using namespace pxltest;

namespace {

// One operator and the line it must format to. In "C1 E8 03 F8 4B 7A", C1 announces a uint16, E8
// 03 is 0x03E8 = 1000 with the low byte first, F8 4B is the attribute id that closes the value,
// and 7A is the operator, which comes last.
struct ReadCase {
  const char* name;
  // Must hold exactly one operator, since the test finds it by its position in the page.
  const char* body;  // hex of one operator inside a page
  // Compared whole, so attributes stand in stream order, a value carries its type unless it is an
  // enum, and embedded data shows only its byte count.
  const char* expected;
};

// Every data type the protocol defines, each read back with its value.
// clang-format off
const ReadCase kReadCases[] = {
    {"ubyte enum", "C0 02 F8 03 6A", "SetColorSpace ColorSpace=eRGB"},
    {"ubyte", "C0 F0 F8 2C 7B", "SetROP ROP3=ubyte(240)"},
    {"uint16", "C1 E8 03 F8 4B 7A", "SetPenWidth PenWidth=uint16(1000)"},
    {"uint32", "C2 01 00 01 00 F8 4B 7A", "SetPenWidth PenWidth=uint32(65537)"},
    {"sint16", "C3 FF FF F8 08 63", "SetBrushSource PatternSelectID=sint16(-1)"},
    {"sint32", "C4 FE FF FF FF F8 4B 7A", "SetPenWidth PenWidth=sint32(-2)"},
    {"real32", "C5 00 00 80 3F F8 49 73", "SetMiterLimit MiterLength=real32(1)"},
    {"ubyte_xy", "D0 FF 00 F8 4C 6B", "SetCursor Point=ubyte_xy(255,0)"},
    {"uint16_xy", "D1 00 01 02 00 F8 4C 6B", "SetCursor Point=uint16_xy(256,2)"},
    {"sint16_xy", "D3 FF FF 00 00 F8 4C 6B", "SetCursor Point=sint16_xy(-1,0)"},
    {"sint32_xy", "D4 00 00 01 00 FF FF FF FF F8 4C 6B", "SetCursor Point=sint32_xy(65536,-1)"},
    {"real32_xy", "D5 00 00 00 40 00 00 80 3E F8 2B 77", "SetPageScale PageScale=real32_xy(2,0.25)"},
    {"ubyte_box", "E0 01 02 03 04 F8 42 A0", "Rectangle BoundingBox=ubyte_box(1,2,3,4)"},
    {"uint16_box", "E1 01 00 02 00 03 00 04 01 F8 42 A0", "Rectangle BoundingBox=uint16_box(1,2,3,260)"},
    {"sint16_box", "E3 FF FF 02 00 03 00 04 00 F8 42 A0", "Rectangle BoundingBox=sint16_box(-1,2,3,4)"},
    {"real32_box", "E5 00 00 80 3F 00 00 00 00 00 00 00 00 00 00 00 40 F8 42 A0",
     "Rectangle BoundingBox=real32_box(1,0,0,2)"},
    {"ubyte_array", "C8 C0 03 0A 14 1E F8 0B 63", "SetBrushSource RGBColor=ubyte_array[10,20,30]"},
    {"text array", "C8 C0 04 51 56 50 43 F8 81 47", "Comment CommentData=ubyte_array\"QVPC\""},
    {"uint16 count", "C9 C1 02 00 48 00 69 00 F8 AB A8", "Text TextData=uint16_array[72,105]"},
    {"sint16_array", "CB C0 02 FF FF 05 00 F8 AF C9 C0 02 01 00 02 00 F8 AB A8",
     "Text XSpacingData=sint16_array[-1,5] TextData=uint16_array[1,2]"},
    {"real32_array", "CD C0 01 00 00 80 3F F8 4A 70", "SetLineDash LineDashStyle=real32_array[1]"},
    {"two-byte attribute id", "C0 00 F9 46 00 6E", "SetFillMode FillMode=eNonZeroWinding"},
    {"whitespace between tokens", "C0 01 20 F8 46 0D 0A 6E", "SetFillMode FillMode=eEvenOdd"},
    {"short embedded data", "C0 02 F8 4D C0 00 F8 50 9B FB 04 01 02 03 04",
     "LinePath NumberOfPoints=ubyte(2) PointType=eUByte <data 4>"},
    {"long embedded data", "C0 01 F8 4D C0 03 F8 50 9B FA 04 00 00 00 FF FF 01 00",
     "LinePath NumberOfPoints=ubyte(1) PointType=eSInt16 <data 4>"},
};
// clang-format on

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadTypes : public testing::TestWithParam<ReadCase> {};

// The body sits between three operators that open the job and three that close it. Finding EndPage
// right after it proves that the reader took the operator's bytes and embedded data exactly,
// neither stopping short nor running into the next operator.
TEST_P(ReadTypes, ReadsEachDataType) {
  const ReadCase& c = GetParam();
  Bytes job = PageJob(Hex(c.body));
  pxl::Job j = pxl::ReadJob(job);
  // The message is evaluated only when the check fails, so problems[0] is never read from an empty
  // list.
  ASSERT_TRUE(j.problems.empty()) << j.problems[0].message;
  std::vector<std::string> ops = pxl::FormatOperators(j);
  // An ASSERT, because the lines below index into the list.
  ASSERT_EQ(ops.size(), 7u);
  EXPECT_EQ(ops[3], c.expected);
  EXPECT_EQ(ops[4], "EndPage");
}

INSTANTIATE_TEST_SUITE_P(Reader, ReadTypes, testing::ValuesIn(kReadCases), CaseName());

// PJL lines come before and after the stream, one ended by CR LF and the others by LF; neither
// ending may show up in a token's text.
TEST(Reader, SplitsPjlHeaderAndStream) {
  Bytes job =
      Cat({kUel, Text("@PJL SET COPIES=2\r\n@PJL ENTER LANGUAGE=PCLXL\n"),
           Text(") HP-PCL XL;2;1;Comment\n"), kOpen, kClose, kUel, Text("@PJL EOJ\n"), kUel});
  pxl::Job j = pxl::ReadJob(job);
  ASSERT_TRUE(j.problems.empty());
  std::vector<std::string> lines;
  for (const pxl::Token& t : j.tokens) lines.push_back(pxl::FormatToken(t));
  // The PJL after the second UEL must be read as PJL again, not as stream bytes.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "UEL", "PJL @PJL SET COPIES=2", "PJL @PJL ENTER LANGUAGE=PCLXL",
                       "HEADER ) HP-PCL XL;2;1;Comment",
                       "BeginSession UnitsPerMeasure=uint16_xy(600,600) Measure=eInch",
                       "OpenDataSource SourceType=eDefault DataOrg=eBinaryLowByteFirst",
                       "CloseDataSource", "EndSession", "UEL", "PJL @PJL EOJ", "UEL"}));
  // An operator's offset is that of its first attribute.
  const std::size_t streamStart =
      kUel.size() + std::string_view("@PJL SET COPIES=2\r\n@PJL ENTER LANGUAGE=PCLXL\n").size() +
      std::string_view(") HP-PCL XL;2;1;Comment\n").size();
  // Token 4 is BeginSession, after the UEL, two PJL lines and the header. These literals repeat
  // the ones in the job above, so change both together.
  EXPECT_EQ(j.tokens[4].offset, streamStart);
  // BeginSession takes 12 bytes: 5 for the uint16_xy value and 2 for its id, 2 for the ubyte and 2
  // for its id, and 1 for the operator.
  EXPECT_EQ(j.tokens[5].offset, streamStart + 12);
}

// Unlike a ReadCase, this holds the whole job, so a row can also break the header line or what
// stands before it.
struct BrokenCase {
  const char* name;
  Bytes job;
  // Matched as a part of the message, so a row may leave out its end, as "array length runs past
  // the end" does.
  const char* problem;
};

// Damaged input ends the token list with one problem, and never reads past
// the end of the bytes (the sanitizers watch that).
// clang-format off
const BrokenCase kBroken[] = {
    {"value cut short", Cat({kHeader, Hex("C1 58")}), "uint16 runs past the end of the input"},
    {"array count cut short", Cat({kHeader, Hex("C8 C1 05")}), "array length runs past the end"},
    {"array count of wrong type", Cat({kHeader, Hex("C8 C5 00 00 80 3F")}), "array length of type 0xC5"},
    {"array elements cut short", Cat({kHeader, Hex("C9 C0 03 01 00 02 00")}),
     "uint16_array runs past the end"},
    {"value without id", Cat({kHeader, Hex("C0 01 C0 02 F8 03")}), "value not followed by an attribute id"},
    {"value then operator", Cat({kHeader, Hex("C0 01 41")}), "value not followed by an attribute id"},
    {"id without value", Cat({kHeader, Hex("F8 03 41")}), "attribute id without a value"},
    {"id cut short", Cat({kHeader, Hex("C0 01 F9 03")}), "attribute id runs past the end"},
    {"unknown byte", Cat({kHeader, Hex("41 4A")}), "unknown byte 0x4A"},
    {"data without operator", Cat({kHeader, Hex("FB 01 00")}), "embedded data without an operator"},
    {"data twice", Cat({kHeader, Hex("B1 FB 00 FB 00")}), "embedded data without an operator"},
    {"data length past end", Cat({kHeader, Hex("B1 FA 10 00 00 00 01 02")}),
     "embedded data runs past the end"},
    {"data huge length", Cat({kHeader, Hex("B1 FA FF FF FF FF 01")}), "embedded data runs past the end"},
    {"attributes at UEL", Cat({kHeader, Hex("C0 01 F8 03"), kUel}), "attributes not followed by an operator"},
    {"attributes at end", Cat({kHeader, Hex("C0 01 F8 03")}), "input ends inside an operator's attributes"},
    {"big-endian binding", Text("( HP-PCL XL;2;1;x\n"), "only the binary low-byte-first binding"},
    {"header without LF", Text(") HP-PCL XL;2;1;x"), "stream header line not ended by LF"},
    {"text outside stream", Text("%!PS\n"), "unexpected byte 0x25 outside the PCL XL stream"},
};
// clang-format on

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class Broken : public testing::TestWithParam<BrokenCase> {};

// Exactly one problem is allowed: a reader that went on after the damage would take the remaining
// bytes for tokens and add problems that follow from the first.
TEST_P(Broken, StopsWithOneProblem) {
  const BrokenCase& c = GetParam();
  pxl::Job j = pxl::ReadJob(c.job);
  ASSERT_EQ(j.problems.size(), 1u);
  EXPECT_NE(j.problems[0].message.find(c.problem), std::string::npos) << j.problems[0].message;
  // The checker passes the reader's problem on.
  std::vector<pxl::Problem> all = pxl::CheckJob(j, c.job);
  ASSERT_FALSE(all.empty());
}

INSTANTIATE_TEST_SUITE_P(Reader, Broken, testing::ValuesIn(kBroken), CaseName());

// Looks up tags and ids by name, and names by tag or id.
TEST(Reader, NamesRoundTrip) {
  EXPECT_EQ(pxl::OperatorTag("SetPageDefaultCTM"), 0x74);
  EXPECT_STREQ(pxl::OperatorName(0xBF), "PassThrough");
  // A tag without an operator gives a null pointer, not a placeholder text, so callers have to
  // test for it; attribute names behave alike.
  EXPECT_EQ(pxl::OperatorName(0x45), nullptr);
  EXPECT_EQ(pxl::AttributeId("CharBoldValue"), 0xB1);
  EXPECT_STREQ(pxl::AttributeName(0x81), "CommentData");
  EXPECT_EQ(pxl::AttributeName(0x01), nullptr);
}

}  // namespace
