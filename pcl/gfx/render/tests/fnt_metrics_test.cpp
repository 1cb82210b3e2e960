// Font metric blocks: widths from the direct table, the pair map, the
// range tables, and reads outside the block.
#include "render/fnt_metrics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A metric block built field by field.
struct Block {
  std::vector<BYTE> bytes = std::vector<BYTE>(80, 0);

  void U8(size_t at, BYTE v) {
    Grow(at + 1);
    bytes[at] = v;
  }
  void U16(size_t at, WORD v) {
    Grow(at + 2);
    bytes[at] = v & 0xFF;
    bytes[at + 1] = v >> 8;
  }
  void U32(size_t at, DWORD v) {
    U16(at, v & 0xFFFF);
    U16(at + 2, v >> 16);
  }
  void Text(size_t at, const char* t) {
    const size_t n = std::strlen(t) + 1;
    Grow(at + n);
    std::memcpy(&bytes[at], t, n);
  }
  void Grow(size_t n) {
    if (bytes.size() < n) bytes.resize(n, 0);
  }
};

// Direct codes 32..34 at 200; names at 100; symbol set "1F"; an extension
// at 300 with a pair map {65: 700}, range values {66..70: 500} and a range
// array {80..81: [11, 12]}.
Block Sample() {
  Block b;
  b.U8(29, 32);
  b.U8(30, 34);
  b.U16(57, 200);
  b.U16(200, 250);
  b.U16(202, 260);
  b.U16(204, 270);
  b.U16(39, 100);
  b.Text(100, "Face");
  b.Text(105, "FaceTwo");
  b.U16(73, 120);
  b.Text(120, "1F");
  b.U16(77, 300);
  b.U32(306, 400);  // range values
  b.U32(310, 420);  // range arrays
  b.U32(314, 440);  // pair map
  b.U16(400, 1);
  b.U16(402, 66);
  b.U16(404, 70);
  b.U16(406, 500);
  b.U16(424, 1);
  b.U16(426, 80);
  b.U16(428, 81);
  b.U32(430, 460);
  b.U16(460, 11);
  b.U16(462, 12);
  b.U16(440, 1);
  b.U16(442, 65);
  b.U16(444, 700);
  return b;
}

TEST(FontMetrics, WidthsFromEachTable) {
  Block b = Sample();
  FontMetrics m{};
  ASSERT_EQ(fnt_OpenFontMetrics(b.bytes.data(), &m, static_cast<DWORD>(b.bytes.size())), 0);
  EXPECT_EQ(m.cursor.valid, 1);
  EXPECT_STREQ(m.name, "Face");
  EXPECT_STREQ(m.secondName, "FaceTwo");
  EXPECT_EQ(m.symbolSet, 31);
  EXPECT_EQ(m.value53, 81);
  const struct {
    WORD code;
    LONG width;
  } cases[] = {{32, 250}, {34, 270}, {65, 700}, {66, 500}, {70, 500},
               {80, 11},  {81, 12},  {82, -1},  {31, -1}};
  for (const auto& c : cases) EXPECT_EQ(fnt_GetCharWidth(&m, c.code), c.width) << c.code;
}

TEST(FontMetrics, DirectRangeWithoutTableAnswersNone) {
  Block b = Sample();
  b.U16(57, 0);
  b.U16(442, 33);  // the pair map lists a code of the direct range
  FontMetrics m{};
  ASSERT_EQ(fnt_OpenFontMetrics(b.bytes.data(), &m, static_cast<DWORD>(b.bytes.size())), 0);
  EXPECT_EQ(fnt_GetCharWidth(&m, 33), -1);
}

TEST(FontMetrics, ReadsOutsideTheBlock) {
  Block b = Sample();
  b.U16(39, 5000);  // name beyond the block
  b.U16(73, 5000);
  b.U16(204, 0);
  b.U16(57, 0xFFF0);
  FontMetrics m{};
  ASSERT_EQ(fnt_OpenFontMetrics(b.bytes.data(), &m, static_cast<DWORD>(b.bytes.size())), 0);
  EXPECT_EQ(m.name, nullptr);
  EXPECT_EQ(m.symbolSet, -1);
  EXPECT_EQ(fnt_GetCharWidth(&m, 32), -1) << "the direct table lies outside";
  EXPECT_EQ(m.cursor.valid, 0);
  FontMetricCursor cursor{b.bytes.data(), 0, 10, 1};
  EXPECT_EQ(fnt_ReadU16(&cursor, 9), 0) << "only one byte left";
  EXPECT_EQ(cursor.valid, 0);
  // A block shorter than its header.
  std::vector<BYTE> tiny(20, 0xFF);
  ASSERT_EQ(fnt_OpenFontMetrics(tiny.data(), &m, static_cast<DWORD>(tiny.size())), 0);
  EXPECT_EQ(m.cursor.valid, 0);
  EXPECT_EQ(fnt_OpenFontMetrics(nullptr, &m, 10), -1);
}

TEST(FontMetrics, SymbolSetText) {
  const struct {
    const char* text;
    SHORT value;
  } cases[] = {{"1F", 31}, {"7J", -1}, {"275", 0x275}, {"", -1}};
  for (const auto& c : cases) {
    Block b = Sample();
    b.Text(120, c.text);
    FontMetrics m{};
    ASSERT_EQ(fnt_OpenFontMetrics(b.bytes.data(), &m, static_cast<DWORD>(b.bytes.size())), 0);
    EXPECT_EQ(m.symbolSet, c.value) << c.text;
  }
}

}  // namespace
