// The fax cover records of a PassThrough block: read whole, told apart
// from other data, and refused when cut short or damaged.
#include "pxl_cover.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each method appends its bytes and returns the builder itself, so calls chain in record order and
// a test copies the result out through `b`.
struct Records {
  Bytes b;
  Records& Raw(const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Records& Byte(std::uint8_t v) {
    b.push_back(v);
    return *this;
  }
  // High byte first, and anything above 16 bits is dropped: 300 becomes 01 2C.
  Records& U16(unsigned v) { return Byte(static_cast<std::uint8_t>(v >> 8)).Byte(static_cast<std::uint8_t>(v)); }
  // A 32-bit float, high byte first: 120 becomes 42 F0 00 00.
  Records& Real(float v) {
    const auto bits = std::bit_cast<std::uint32_t>(v);
    for (int s = 24; s >= 0; s -= 8) Byte(static_cast<std::uint8_t>(bits >> s));
    return *this;
  }
  // The length 19 is needed because the literal holds zero bytes, at which a plain C string would
  // end. The literal is split after \x02 because the A of "AL" would otherwise be taken as another
  // hex digit.
  Records& Header() { return Raw(std::string("ARAK\x02" "AL\x01\0\0\0\x0D" "AM\x02\x04\0\0\0", 19)); }
  Records& Font(unsigned id) { return Raw("DA").U16(id); }
  Records& Size(float em) { return Raw("Db").Real(em).Real(0).Real(0).Real(-em).Real(0).Real(0); }
  // The width count and the byte count come from separate arguments, so a case can make them
  // disagree.
  Records& Text(float x, float y, const std::vector<float>& widths, const std::string& text) {
    Raw("Dd").Real(x).Real(y).Byte(0x02).U16(static_cast<unsigned>(widths.size()));
    for (float w : widths) Real(w);
    return U16(static_cast<unsigned>(text.size())).Raw(text);
  }
  Records& Template(const std::string& name) {
    Raw("Eg").U16(static_cast<unsigned>(name.size())).Raw(name);
    for (float v : {1.f, 0.f, 0.f, 1.f, 0.f, 0.f}) Real(v);
    return Byte(0);
  }
};

TEST(CoverRecords, ATextBlockAndATemplateReadWhole) {
  // The second text sets only a new size and so relies on font 3 staying in force. The three zero
  // bytes at the end must be accepted as padding.
  const Bytes texts = Records{}.Header().Font(3).Size(120).Text(1606, 1580, {50, 40}, "Ab").Size(90)
                          .Text(826, 1606, {30}, "c").Byte(0).Byte(0).Byte(0).b;
  pxl::CoverBlock block;
  std::string what;
  ASSERT_TRUE(pxl::ReadCoverBlock(texts, block, what)) << what;
  EXPECT_TRUE(block.hasHeader);
  ASSERT_EQ(block.texts.size(), 2u);
  EXPECT_EQ(block.texts[0].font, 3u);
  EXPECT_EQ(block.texts[0].em, 120);
  EXPECT_EQ(block.texts[0].x, 1606);
  EXPECT_EQ(block.texts[0].y, 1580);
  EXPECT_EQ(block.texts[0].advances, (std::vector<double>{50, 40}));
  EXPECT_EQ(block.texts[0].text, "Ab");
  EXPECT_EQ(block.texts[1].em, 90);

  // The block still holds two texts from the first read, so the checks below also require the
  // reader to drop earlier results.
  ASSERT_TRUE(pxl::ReadCoverBlock(Records{}.Template("Weekly").b, block, what)) << what;
  EXPECT_EQ(block.templateName, "Weekly");
  EXPECT_TRUE(block.texts.empty());
}

TEST(CoverRecords, OtherDataAndDamagedRecords) {
  // The cuts below count from the end: 1 byte takes the "b", while 8 take the text (2), its count
  // (2) and the second width (4).
  const Bytes good = Records{}.Header().Font(3).Size(120).Text(10, 20, {50, 40}, "Ab").b;
  const Bytes named = Records{}.Template("T").b;
  const struct {
    const char* name;
    Bytes block;
    // When true, the refusal must also come with a message; when false, `what` must stay empty.
    bool cover;  // begins as cover records
  } cases[] = {
      {"not cover records", Records{}.Raw("%!PS cover file").b, false},
      {"empty", {}, false},
      {"cut in the header", Bytes(good.begin(), good.begin() + 10), false},
      {"cut in the text", Bytes(good.begin(), good.end() - 1), true},
      {"cut in its widths", Bytes(good.begin(), good.end() - 8), true},
      {"text before a font", Records{}.Header().Size(120).Text(10, 20, {5}, "A").b, true},
      {"text before a size", Records{}.Header().Font(3).Text(10, 20, {5}, "A").b, true},
      {"more widths than bytes", Records{}.Header().Font(3).Size(9).Text(1, 2, {5, 5}, "A").b, true},
      {"a turned size", Records{}.Header().Raw("Db").Real(9).Real(1).Real(0).Real(-9).Real(0).Real(0).b, true},
      {"an unknown record", Records{}.Header().Font(3).Raw("Zz").b, true},
      {"bytes after the padding", Records{}.Header().Byte(0).Raw("DA").b, true},
      {"a template without its end", Bytes(named.begin(), named.end() - 1), true},
  };
  for (const auto& c : cases) {
    // Fresh for each case, so that a message from one case cannot pass for the next.
    pxl::CoverBlock block;
    std::string what;
    EXPECT_FALSE(pxl::ReadCoverBlock(c.block, block, what)) << c.name;
    EXPECT_EQ(!what.empty(), c.cover) << c.name << ": " << what;
  }
}

}  // namespace
