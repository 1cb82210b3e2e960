// The cover sheet's texts and records built from a recipient record: where
// the texts go and how they are split, the size of a long number, the
// template record, and the text records with the widths of the M640xe's
// first cover font.
#include "job/job_cover.h"

#include "render/fnt_metrics.h"

#include "dddc_fontmetrics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

void Put(WCHAR* field, const std::u16string& text) {
  std::memcpy(field, text.data(), text.size() * sizeof(WCHAR));
}

std::u16string Text(const CoverTextItem& item) { return std::u16string(item.text); }

const CoverTextItem* Find(const std::vector<CoverTextItem>& items, const std::u16string& text) {
  for (const CoverTextItem& item : items) {
    if (Text(item) == text) return &item;
  }
  return nullptr;
}

TEST(CoverTexts, PlacesEachTextOnItsRowSplitAndSizedToFit) {
  FaxRecipient r{};
  Put(r.entry.name, u"Ada");
  // The organisation follows the name's 41 units in the same field.
  Put(r.entry.name + 41, std::u16string(85, u'o'));
  Put(r.entry.number, std::u16string(70, u'7'));
  Put(r.comment, u"one\r\ntwo\r\nthree");
  Put(r.subject, u"Plans");
  CoverSettings s{};
  DialPrefixes p{};
  std::vector<CoverTextItem> items;
  ASSERT_EQ(job_BuildCoverTextItems(nullptr, &r, &s, &p, &items), 0);

  const CoverTextItem* name = Find(items, u"Ada");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->x, 680);
  EXPECT_EQ(name->y, 669);
  EXPECT_EQ(name->size, 145);
  // 85 bytes on a row of two lines of 40: the last 5 are dropped.
  const CoverTextItem* first = Find(items, std::u16string(40, u'o'));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->y, 762);
  EXPECT_EQ((first + 1)->y, 802);
  EXPECT_EQ(Text(first[1]), std::u16string(40, u'o'));
  EXPECT_EQ(Find(items, std::u16string(5, u'o')), nullptr);
  // A 70-byte number is made smaller to fit.
  const CoverTextItem* number = Find(items, std::u16string(70, u'7'));
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->size, 86);
  // Three comment lines 4.9 mm apart.
  const CoverTextItem* one = Find(items, u"one");
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(Text(one[1]), u"two");
  EXPECT_EQ(Text(one[2]), u"three");
  EXPECT_EQ(one[1].y - one[0].y, 49);
  EXPECT_EQ(one[2].y - one[1].y, 49);
  EXPECT_NE(Find(items, u"Plans"), nullptr);

  // One cover for all recipients: the common text, and nothing of the
  // first recipient's own.
  s.oneForAll = 1;
  Put(s.common, u"All offices");
  ASSERT_EQ(job_BuildCoverTextItems(nullptr, &r, &s, &p, &items), 0);
  EXPECT_NE(Find(items, u"All offices"), nullptr);
  EXPECT_EQ(Find(items, u"Ada"), nullptr);
  EXPECT_EQ(Find(items, std::u16string(70, u'7')), nullptr);
}

TEST(CoverTexts, NumberTakesTheDialPrefixOfItsLine) {
  const struct {
    WORD prefixKind;
    LONGLONG prefixed;
    std::u16string shown;
  } cases[] = {
      {2, 1, u"9555"},
      {1, 1, u"0555"},
      {0, 1, u"555"},
      {2, 0, u"555"},
  };
  for (const auto& c : cases) {
    FaxRecipient r{};
    Put(r.entry.number, u"555");
    r.entry.prefixKind = c.prefixKind;
    CoverSettings s{};
    s.prefixedNumber = c.prefixed;
    DialPrefixes p{};
    Put(p.first, u"9");
    Put(p.second, u"0");
    std::vector<CoverTextItem> items;
    ASSERT_EQ(job_BuildCoverTextItems(nullptr, &r, &s, &p, &items), 0);
    EXPECT_NE(Find(items, c.shown), nullptr) << c.prefixKind << " " << c.prefixed;
  }
}

TEST(CoverTexts, SplitsAtLineEndsAndWidths) {
  const struct {
    std::u16string text;
    WORD width, lines;
    std::vector<std::u16string> out;
  } cases[] = {
      {u"abcdef", 4, 3, {u"abcd", u"ef"}},
      {u"ab\r\ncd\r\n", 0, 5, {u"ab", u"cd"}},
      {u"a\r\n\r\nb", 0, 5, {u"a", u"", u"b"}},
      {u"abcdefghij", 3, 2, {u"abc", u"def"}},
      {u"", 4, 2, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::u16string> lines;
    ASSERT_EQ(job_SplitCoverText(c.text.c_str(), c.width, c.lines, &lines), 0);
    EXPECT_EQ(lines, c.out);
  }
}

TEST(CoverRecords, TemplateRecordNamesTheFileWithoutFolderOrExtension) {
  std::vector<BYTE> bytes;
  ASSERT_EQ(job_BuildTemplateRecord(u"C:\\covers\\Quarter.cvt", &bytes), 0);
  ASSERT_EQ(bytes.size(), 36u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 2), "Eg");
  EXPECT_EQ(bytes[2], 0);
  EXPECT_EQ(bytes[3], 7);
  EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 11), "Quarter");
  // real32 1.0 big-endian.
  EXPECT_EQ(bytes[11], 0x3F);
  EXPECT_EQ(bytes[12], 0x80);
  ASSERT_EQ(job_BuildTemplateRecord(u"C:\\covers\\", &bytes), 0);
  EXPECT_TRUE(bytes.empty());
}

// The M640xe's first cover font, from its description.
std::vector<BYTE> FirstCoverFont() {
  const YAML::Node model =
      YAML::LoadFile((std::filesystem::path(VORN_SOURCE_DIR) / "models/m640xe/m640xe.yaml").string());
  std::vector<std::uint8_t> block;
  YAML::Node fault;
  std::string error;
  EXPECT_TRUE(dddc::CompileFontMetrics(model["device_fonts"][0]["metrics"], block, fault, error)) << error;
  return block;
}

TEST(CoverRecords, TextRecordsCarryFontSizePlaceAndWidths) {
  std::vector<BYTE> font = FirstCoverFont();
  ASSERT_GT(font.size(), 6u);
  FontMetrics metrics{};
  ASSERT_EQ(fnt_OpenFontMetrics(font.data() + 6, &metrics, static_cast<DWORD>(font.size() - 6)), 0);
  const LONG widthA = fnt_GetCharWidth(&metrics, 'A');
  ASSERT_GT(widthA, 0);
  FontMetrics* fonts[2] = {&metrics, nullptr};
  const WORD ids[2] = {1, 2};
  std::vector<CoverTextItem> items(2);
  items[0] = {254, 508, 100, 1, {}};
  items[1] = {254, 600, 100, 1, {}};
  items[0].text[0] = u'A';
  items[1].text[0] = u'A';
  items[1].text[1] = u'A';
  std::vector<BYTE> out;
  ASSERT_EQ(job_BuildCoverRecords(items, fonts, ids, 600, 600, &out), 0);
  // Header 19, "DA" 4, "Db" 26, then the texts: 15 + 5 per byte; the
  // second item keeps font and size.
  ASSERT_EQ(out.size(), 19u + 4 + 26 + 20 + 25);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 2), "AR");
  EXPECT_EQ(std::string(out.begin() + 19, out.begin() + 21), "DA");
  EXPECT_EQ(out[21], 0);
  EXPECT_EQ(out[22], 3) << "the identifier with bit 0x2";
  EXPECT_EQ(std::string(out.begin() + 23, out.begin() + 25), "Db");
  const std::size_t dd = 19 + 4 + 26;
  EXPECT_EQ(std::string(out.begin() + dd, out.begin() + dd + 2), "Dd");
  auto real = [&](std::size_t at) {
    DWORD bits = DWORD(out[at]) << 24 | DWORD(out[at + 1]) << 16 | DWORD(out[at + 2]) << 8 | out[at + 3];
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  };
  EXPECT_FLOAT_EQ(real(dd + 2), 600.0f) << "25.4 mm at 600 dpi";
  EXPECT_FLOAT_EQ(real(dd + 6), 1200.0f);
  EXPECT_EQ(out[dd + 10], 0x02);
  EXPECT_EQ(out[dd + 12], 1);
  EXPECT_FLOAT_EQ(real(dd + 13), static_cast<float>(widthA * 100 / 1000.0 * 600 / 72.0 / 10.0));
  EXPECT_EQ(out[dd + 18], 1);
  EXPECT_EQ(out[dd + 19], 'A');

  // A font kind without metrics, or a character the font has no width
  // for, fails the whole block.
  items[1].font = 2;
  EXPECT_EQ(job_BuildCoverRecords(items, fonts, ids, 600, 600, &out), -1);
  items[1].font = 1;
  items[1].text[0] = u'\t';  // below the font's first code, 32
  items[1].text[1] = 0;
  EXPECT_EQ(job_BuildCoverRecords(items, fonts, ids, 600, 600, &out), -1);
}

}  // namespace
