// The data-type layer writing into a writer's output stream.
#include "xl/xl_encode.h"
#include "test_util.h"
#include "xl_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace xltest;

namespace {

// One writer call and the bytes it must leave. The test accepts a result of 0, so the rows on
// missing data turn the wanted -1 into 0 themselves, and their empty expected text then shows that
// a refused call wrote nothing.
struct EncodeCase {
  const char* name;
  std::function<int(XlWriter*)> write;
  const char* expected;
};

// Googletest finds this by argument lookup when it prints a parameter, so it has to stay in the
// namespace of EncodeCase. Without it a failure would show the struct's raw bytes.
void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

// 0x0203 has two different bytes, so the expected 03 02 shows the low byte going first; 0xFFFF is
// the largest value.
const WORD kWords[3] = {1, 0x0203, 0xFFFF};
const SHORT kShorts[2] = {-1, 2};
const BYTE kBytes[3] = {'a', 'b', 'c'};

// clang-format off
const EncodeCase kEncodeCases[] = {
    {"raw byte", [](XlWriter* p) { return xl_WriteByte(p, 0x1B); }, "1B"},
    {"raw uint16", [](XlWriter* p) { return xl_WriteUInt16Raw(p, 0x1234); }, "34 12"},
    {"raw uint32", [](XlWriter* p) { return xl_WriteUInt32Raw(p, 0x12345678); }, "78 56 34 12"},
    {"raw real32", [](XlWriter* p) { return xl_WriteReal32Raw(p, 1.0f); }, "00 00 80 3F"},
    {"raw bytes", [](XlWriter* p) { return xl_WriteBytes(p, 3, kBytes); }, "61 62 63"},
    {"operator", [](XlWriter* p) { return xl_PutOperator(p, 0x41); }, "41"},
    {"ubyte", [](XlWriter* p) { return xl_PutUByte(p, 7); }, "C0 07"},
    {"uint16", [](XlWriter* p) { return xl_PutUInt16(p, 600); }, "C1 58 02"},
    {"uint32", [](XlWriter* p) { return xl_PutUInt32(p, 65536); }, "C2 00 00 01 00"},
    {"sint16", [](XlWriter* p) { return xl_PutSInt16(p, -32768); }, "C3 00 80"},
    {"real32 one", [](XlWriter* p) { return xl_PutReal32(p, 1.0f); }, "C5 00 00 80 3F"},
    {"ubyte_xy", [](XlWriter* p) { return xl_PutUByteXy(p, 1, 2); }, "D0 01 02"},
    {"uint16_xy", [](XlWriter* p) { return xl_PutUInt16Xy(p, 1, 2); }, "D1 01 00 02 00"},
    {"sint16_xy", [](XlWriter* p) { return xl_PutSInt16Xy(p, -1, 2); }, "D3 FF FF 02 00"},
    {"real32_xy", [](XlWriter* p) { return xl_PutReal32Xy(p, 1.0f, -2.0f); }, "D5 00 00 80 3F 00 00 00 C0"},
    {"ubyte_box", [](XlWriter* p) { return xl_PutUByteBox(p, 1, 2, 3, 4); }, "E0 01 02 03 04"},
    {"sint16_box", [](XlWriter* p) { return xl_PutSInt16Box(p, 1, 2, 3, -4); }, "E3 01 00 02 00 03 00 FC FF"},
    {"xy 255,0", [](XlWriter* p) { return xl_PutXy(p, 255, 0); }, "D0 FF 00"},
    {"xy 256,0", [](XlWriter* p) { return xl_PutXy(p, 256, 0); }, "D3 00 01 00 00"},
    {"xy -1,0", [](XlWriter* p) { return xl_PutXy(p, -1, 0); }, "D3 FF FF 00 00"},
    {"box small", [](XlWriter* p) { return xl_PutBox(p, 0, 1, 2, 255); }, "E0 00 01 02 FF"},
    {"box wide", [](XlWriter* p) { return xl_PutBox(p, 0, 1, 2, 256); }, "E3 00 00 01 00 02 00 00 01"},
    {"ubyte array head 255", [](XlWriter* p) { return xl_PutUByteArrayHead(p, 255); }, "C8 C0 FF"},
    {"ubyte array head 256", [](XlWriter* p) { return xl_PutUByteArrayHead(p, 256); }, "C8 C1 00 01"},
    {"uint16 array head", [](XlWriter* p) { return xl_PutUInt16ArrayHead(p, 2); }, "C9 C0 02"},
    {"sint16 array head", [](XlWriter* p) { return xl_PutSInt16ArrayHead(p, 300); }, "CB C1 2C 01"},
    {"ubyte array", [](XlWriter* p) { return xl_PutUByteArray(p, 3, kBytes); }, "C8 C0 03 61 62 63"},
    {"uint16 array", [](XlWriter* p) { return xl_PutUInt16Array(p, 3, kWords); }, "C9 C0 03 01 00 03 02 FF FF"},
    {"sint16 array", [](XlWriter* p) { return xl_PutSInt16Array(p, 2, kShorts); }, "CB C0 02 FF FF 02 00"},
    {"empty array", [](XlWriter* p) { return xl_PutUByteArray(p, 0, nullptr); }, "C8 C0 00"},
    {"attribute CommentData", [](XlWriter* p) { return xl_PutAttrId(p, 0x81); }, "F8 81"},
    {"attribute 256", [](XlWriter* p) { return xl_PutAttrId(p, 0x0102); }, "F9 02 01"},
    {"data length 255", [](XlWriter* p) { return xl_PutDataLength(p, 255); }, "FB FF"},
    {"data length 256", [](XlWriter* p) { return xl_PutDataLength(p, 256); }, "FA 00 01 00 00"},
    {"embedded data", [](XlWriter* p) { return xl_PutEmbeddedData(p, 3, kBytes); }, "FB 03 61 62 63"},
    {"missing bytes refused", [](XlWriter* p) { return xl_WriteBytes(p, 3, nullptr) == -1 ? 0 : -1; }, ""},
    {"missing array refused", [](XlWriter* p) { return xl_PutUInt16Array(p, 2, nullptr) == -1 ? 0 : -1; }, ""},
    {"missing data refused", [](XlWriter* p) { return xl_PutEmbeddedData(p, 2, nullptr) == -1 ? 0 : -1; }, ""},
};
// clang-format on

class Encode : public XlTest, public testing::WithParamInterface<EncodeCase> {};

// Loose values and raw bytes, not operators: compared as bytes only.
TEST_P(Encode, WritesTheBytes) {
  // A failed call stops here, before half-written output is compared.
  ASSERT_EQ(GetParam().write(xw()), 0);
  EXPECT_EQ(gfxtest::Hex(TakeBytes()), GetParam().expected);
}

// Test names may hold only letters, digits and underscores, while the rows have blanks and commas,
// so the name is built by a generator.
INSTANTIATE_TEST_SUITE_P(Xl, Encode, testing::ValuesIn(kEncodeCases), gfxtest::CaseName());

// 100000 is 0x000186A0 and too long for the one-byte length form, which ends at 255. The head is
// therefore the FA tag and four length bytes, low first: A0 86 01 00.
TEST_F(XlTest, LargeEmbeddedDataGoesThroughWhole) {
  std::vector<BYTE> data(100000);
  // Since 7 is odd, the bytes run through all 256 values before they repeat, so a lost or shifted
  // piece is likely to show.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 7);
  ASSERT_EQ(xl_PutEmbeddedData(xw(), static_cast<DWORD>(data.size()), data.data()), 0);
  std::vector<std::uint8_t> out = TakeBytes();
  // This must stop the test on a wrong size: the std::equal below gets no end for the output and
  // would read past a shorter one.
  ASSERT_EQ(out.size(), 5 + data.size());
  EXPECT_EQ(gfxtest::Hex(out.data(), 5), "FA A0 86 01 00");
  EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin() + 5));
}

// The failing stream has to be reported by a plain value, an array and embedded data alike, and a
// null writer gives the same -1.
TEST_F(XlTest, FailedStreamAnswersMinusOne) {
  FailWrites(true);
  EXPECT_EQ(xl_PutUByte(xw(), 1), -1);
  EXPECT_EQ(xl_PutUByteArray(xw(), 3, kBytes), -1);
  EXPECT_EQ(xl_PutEmbeddedData(xw(), 3, kBytes), -1);
  EXPECT_EQ(xl_PutUByte(nullptr, 1), -1);
}

}  // namespace
