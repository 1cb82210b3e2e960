// The fonts of the built-in stamps and the model's default font
// substitution table.
#include "cat_fixture.h"

#include "stores/pds.h"
#include "stores/stp.h"

#include <vector>

namespace {

using cat_testing::SettingsTest;

// Checks the LOGFONTs that the built-in stamp rows yield and the default font substitution table
// built from the device fonts of a description. Stamp heights and face names come from strings
// that a row names by id. The substitution tests open a model through the fixture, take the
// returned list of strings apart and release it with GlobalFree.
TEST_F(SettingsTest, StampFontsFromTheResourceContainer) {
  Open();
  LOGFONTW font{};
  ASSERT_TRUE(stp_GetDefaultStampLogFont(&font));
  EXPECT_EQ(font.lfHeight, -48);
  EXPECT_EQ(font.lfWeight, 400);
  EXPECT_EQ(font.lfCharSet, 0);
  EXPECT_EQ(font.lfQuality, 2);
  EXPECT_EQ(std::u16string(font.lfFaceName), u"Arial");
  int count = 0;
  const StampRow* rows = stp_BuiltinRows(&count);
  ASSERT_EQ(count, STP_BUILTIN_STAMPS + 1);
  ASSERT_TRUE(stp_FillStampLogFont(&font, &rows[1].font));
  EXPECT_EQ(font.lfHeight, -72);
  EXPECT_EQ(font.lfEscapement, 450);
  EXPECT_EQ(font.lfOrientation, 450);
  EXPECT_EQ(font.lfWeight, 0);
  EXPECT_FALSE(stp_FillStampLogFont(nullptr, &rows[1].font));
  EXPECT_FALSE(stp_GetDefaultStampLogFont(nullptr));

  // A row whose strings are missing gives zeros and the placeholder face.
  StampFontRow missing = rows[0].font;
  missing.heightId = 60000;
  missing.faceId = 60001;
  ASSERT_TRUE(stp_FillStampLogFont(&font, &missing));
  EXPECT_EQ(font.lfHeight, 0);
  EXPECT_EQ(font.lfWeight, 700);
  EXPECT_EQ(std::u16string(font.lfFaceName), u"Undefined");
}

// The pairs of a pair list, in order.
std::vector<std::u16string> Strings(LPCWSTR list) {
  std::vector<std::u16string> strings;
  // The step runs after the body, so back() is the string just read. An empty string ends the
  // list.
  for (LPCWSTR p = list; *p != 0; p += strings.back().size() + 1) strings.emplace_back(p);
  return strings;
}

TEST_F(SettingsTest, DefaultFontSubstitutionTable) {
  std::string model = cat_testing::kTestModel + R"(device_fonts:
  - {id: 1, name: Device Sans, substitutes: [Arial, Helvetica], metrics: {hex: "00"}}
  - {id: 2, name: Device Mono, metrics: {hex: "00"}}
  - {id: 3, name: Device Serif, substitutes: [Times New Roman], metrics: {hex: "00"}}
)";
  // Enough faces to make the table grow past its first block.
  model += "  - {id: 4, name: Many, metrics: {hex: \"00\"}, substitutes: [";
  // Sixty pairs of about 25 characters each come to some 1,490 characters.
  for (int i = 0; i < 60; ++i)
    model += (i == 0 ? "" : ", ") + std::string("Face Name Number ") + std::to_string(i);
  model += "]}\n";
  Open(u"Test", model);
  LPWSTR table = pds_BuildDefaultFontSubTable(db_);
  ASSERT_NE(table, nullptr);
  const std::vector<std::u16string> strings = Strings(table);
  // Two pairs for Device Sans, none for Device Mono, one for Device Serif and 60 for Many make 63.
  // Each pair is two strings, the substitute first.
  ASSERT_EQ(strings.size(), 2u * 63);
  EXPECT_EQ(strings[0], u"Arial");
  EXPECT_EQ(strings[1], u"Device Sans");
  EXPECT_EQ(strings[2], u"Helvetica");
  EXPECT_EQ(strings[3], u"Device Sans");
  EXPECT_EQ(strings[4], u"Times New Roman");
  EXPECT_EQ(strings[5], u"Device Serif");
  EXPECT_EQ(strings[125], u"Many");
  EXPECT_EQ(std::u16string(utl_FindPairValue(table, u"Face Name Number 59")), u"Many");
  GlobalFree(table);
  EXPECT_EQ(pds_BuildDefaultFontSubTable(nullptr), nullptr);
}

TEST_F(SettingsTest, EmptyFontSubstitutionTable) {
  Open();
  LPWSTR table = pds_BuildDefaultFontSubTable(db_);
  ASSERT_NE(table, nullptr);
  // A model without device fonts still gets a list, just an empty one; null is the answer to a
  // missing database.
  EXPECT_EQ(table[0], 0);
  GlobalFree(table);
}

}  // namespace
