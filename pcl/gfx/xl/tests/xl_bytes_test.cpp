/*
 * Checks byte for byte how single values are encoded for the output stream: a tag byte first, then
 * the value with its low byte first. Each table row encodes one value while the table is built,
 * and the one parameterized test compares its hex dump with the expected text. Rows share no
 * state, so a new encoding needs only a new row.
 */
#include "xl/xl_bytes.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct BytesCase {
  const char* name;
  // Holds the finished bytes, not the input, so a row can use whichever encoding function it
  // likes.
  xl::Encoded value;
  const char* expected;
};

// Every data type the writer puts out, in its smallest form where it has a
// choice, with the limits where the choice changes.
const BytesCase kCases[] = {
    {"ubyte", xl::UByte(0x81), "C0 81"},
    {"uint16", xl::UInt16(0x1234), "C1 34 12"},
    {"uint32", xl::UInt32(0x01020304), "C2 04 03 02 01"},
    {"sint16 negative", xl::SInt16(-2), "C3 FE FF"},
    {"real32 one", xl::Real32(1.0f), "C5 00 00 80 3F"},
    {"real32 quarter", xl::Real32(-0.25f), "C5 00 00 80 BE"},
    {"ubyte_xy", xl::UByteXy(1, 2), "D0 01 02"},
    {"uint16_xy", xl::UInt16Xy(600, 600), "D1 58 02 58 02"},
    {"sint16_xy", xl::SInt16Xy(-20005, 35), "D3 DB B1 23 00"},
    {"real32_xy", xl::Real32Xy(4.0f, 0.25f), "D5 00 00 80 40 00 00 80 3E"},
    {"ubyte_box", xl::UByteBox(1, 2, 3, 4), "E0 01 02 03 04"},
    {"sint16_box", xl::SInt16Box(-1, 0, 300, 2), "E3 FF FF 00 00 2C 01 02 00"},
    {"xy 255,0 small", xl::Xy(255, 0), "D0 FF 00"},
    {"xy 256,0 wide", xl::Xy(256, 0), "D3 00 01 00 00"},
    {"xy -1,0 signed", xl::Xy(-1, 0), "D3 FF FF 00 00"},
    {"xy 0,256 wide", xl::Xy(0, 256), "D3 00 00 00 01"},
    {"box small", xl::Box(0, 10, 255, 255), "E0 00 0A FF FF"},
    {"box one wide", xl::Box(0, 0, 0, 256), "E3 00 00 00 00 00 00 00 01"},
    {"box negative", xl::Box(-5, 0, 0, 0), "E3 FB FF 00 00 00 00 00 00"},
    {"array of 255", xl::ArrayHead(xl::tag::UByteArray, 255), "C8 C0 FF"},
    {"array of 256", xl::ArrayHead(xl::tag::UByteArray, 256), "C8 C1 00 01"},
    {"uint16 array head", xl::ArrayHead(xl::tag::UInt16Array, 3), "C9 C0 03"},
    {"sint16 array head", xl::ArrayHead(xl::tag::SInt16Array, 65535), "CB C1 FF FF"},
    {"attribute CommentData", xl::AttrId(0x81), "F8 81"},
    {"attribute 255", xl::AttrId(255), "F8 FF"},
    {"attribute 256", xl::AttrId(256), "F9 00 01"},
    {"data length 255", xl::DataLength(255), "FB FF"},
    {"data length 256", xl::DataLength(256), "FA 00 01 00 00"},
    {"data length 0", xl::DataLength(0), "FB 00"},
    {"data length large", xl::DataLength(0x01000000), "FA 00 00 00 01"},
};

// gtest finds this by argument type and prints the case name instead of a dump of the struct.
void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.name; }

class XlBytes : public testing::TestWithParam<BytesCase> {};

TEST_P(XlBytes, EncodesSmallestForm) {
  // Compares the full length, so a surplus byte fails too. Xy(255, 0) fits unsigned bytes and
  // gives D0 FF 00; with 256 or -1 in one coordinate both become signed 16-bit under tag D3.
  EXPECT_EQ(gfxtest::Hex(GetParam().value.View()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Xl, XlBytes, testing::ValuesIn(kCases), gfxtest::CaseName());

}  // namespace
