// The texts of the conflict boxes: numbers with their divisors, paper sizes
// in either unit, setting texts, and whole messages over the rules model
// and the M640xe with the resource container's templates.
#include "cns_fixture.h"

#include "util/utl.h"

#include <gmock/gmock.h>

namespace {

using cns_testing::RulesTest;

using vorn::testing::Take;

TEST(CnsNumberTest, NumbersByDivisorAndForm) {
  const SHORT minusFive = -5, minusFifteen = -15;
  const WORD twelve = 12, oneOhFive = 105;
  const DWORD big = 4000000000u;
  struct Case {
    const char* name;
    bool scaled;
    BOOL whole;
    LONG divisor;
    WORD type;
    const void* value;
    const char16_t* text;
  } const cases[] = {
      {"signed, divisor 1", false, FALSE, 1, VALTYPE_SHORT, &minusFive, u"-5"},
      {"signed tenths", false, FALSE, 10, VALTYPE_SHORT, &minusFive, u"-0.5"},
      {"signed whole tenths", false, TRUE, 10, VALTYPE_SHORT, &minusFive, u"0"},
      {"signed whole, sign kept", false, TRUE, 10, VALTYPE_SHORT, &minusFifteen, u"-1"},
      {"unsigned tenths", false, FALSE, 10, VALTYPE_WORD, &twelve, u"1.2"},
      {"hundredths, padded", true, FALSE, 100, VALTYPE_WORD, &oneOhFive, u"1.05"},
      {"hundredths, not padded", false, FALSE, 100, VALTYPE_WORD, &oneOhFive, u"1.5"},
      {"unsigned 32 bits", false, FALSE, 1, VALTYPE_DWORD, &big, u"4000000000"},
      {"a text is copied", false, FALSE, 10, VALTYPE_STRING, u"abc", u"abc"},
  };
  for (const Case& c : cases) {
    WCHAR out[CNS_NAME_CHARS] = {};
    const BOOL ok = c.scaled ? cns_FormatScaledNumber(c.whole, out, c.divisor, c.type, c.value)
                             : cns_FormatNumber(c.whole, out, c.divisor, c.type, c.value);
    EXPECT_TRUE(ok) << c.name;
    EXPECT_EQ(std::u16string(out), c.text) << c.name;
  }
  WCHAR out[CNS_NAME_CHARS] = {};
  const DWORD yes = 1;
  EXPECT_FALSE(cns_FormatNumber(FALSE, out, 1, VALTYPE_BOOL, &yes));
}

class CnsTextTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    module_ = utl_GetResourceModule();
    ASSERT_NE(module_, nullptr);
  }
  std::u16string SettingText(WORD ddmid, const ULONGLONG* value, const INT* units = kMm) {
    WCHAR out[CNS_NAME_CHARS] = {};
    const SettingsContext context = Context();
    if (!cns_FormatSettingText(TRUE, module_, &context, out, ddmid, value, units))
      return u"<none>";
    return out;
  }
  static constexpr INT kMm[2] = {0, 0};
  static constexpr INT kInch[2] = {1, 0};
  static constexpr INT kInchOneDecimal[2] = {1, 1};
  HMODULE module_ = nullptr;
};

TEST_F(CnsTextTest, UserPaperSizesInEitherUnit) {
  struct Case {
    const INT* units;
    const char16_t* text;
  } const cases[] = {
      {kMm, u" (210 x 297 mm)"},
      {kInch, u" (8.27 x 11.69 in)"},
      {kInchOneDecimal, u" (8.2 x 11.6 in)"},
  };
  for (const Case& c : cases) {
    WCHAR out[CNS_NAME_CHARS] = {};
    ASSERT_TRUE(cns_FormatUserPaperSize(module_, out, 2100, 2970, c.units));
    EXPECT_EQ(std::u16string(out), c.text);
  }
}

TEST_F(CnsTextTest, SettingTexts) {
  Set(5889, 2100, &settings_, &printer_data_);
  Set(5909, 2970, &settings_, &printer_data_);
  SetText(5929, u"Sheet", &settings_, &printer_data_);
  ULONGLONG same = OUTPUT_SIZE_SAME_AS_PAPER, a4 = 9, user = 262, bypass = 4, zoom = 150;
  EXPECT_EQ(SettingText(DDMID_OUTPUT_SIZE, &same), u"Same as Paper");
  EXPECT_EQ(SettingText(DDMID_PAPER_SIZE, &a4), u"A4");
  EXPECT_EQ(SettingText(DDMID_PAPER_SIZE, &user), u"Sheet (210 x 297 mm)");
  EXPECT_EQ(SettingText(DDMID_PAPER_SIZE, &user, kInch), u"Sheet (8.27 x 11.69 in)");
  EXPECT_EQ(SettingText(DDMID_PAPER_SOURCE, &bypass), u"Bypass (148-215 x 210-355 mm)");
  EXPECT_EQ(SettingText(DDMID_ZOOM_PERCENT, &zoom), u"150");
  EXPECT_EQ(SettingText(DDMID_PAPER_SIZE, nullptr), u"Paper");
}

TEST_F(CnsTextTest, ConflictMessagesListTheConditionsThatHold) {
  Set(DDMID_COLOR_MODE, 1, &settings_);
  Set(DDMID_ORIENTATION, 2, &settings_);
  ASSERT_EQ(Check(DDMID_IMAGE_COMPRESSION, 1), CNS_OK);
  const SettingsContext context = Context();
  ULONGLONG probe = 1;
  const SettingChange change{DDMID_IMAGE_COMPRESSION, VALTYPE_WORD, &probe};
  EXPECT_EQ(Take(cns_FormatConflictDialogText(FALSE, module_, &context, &change, list_.get(),
                                              nullptr, nullptr, kMm)),
            u"\"Probe: Or Chain\" cannot be used with the following settings:"
            u"\n\tColor Mode : Mono\n\tOrientation : Landscape");
  EXPECT_EQ(Take(cns_FormatImpossibleText(module_, &context, &change, list_.get(), kMm)),
            u"Probe cannot be changed because of the following settings:"
            u"\n\tColor Mode : Mono\n\tOrientation : Landscape");
  EXPECT_EQ(Take(cns_FormatConflictSummary(module_, &context, &change, list_.get(), kMm)),
            u"Probe: Or Chain conflicts with Color Mode : Mono; Orientation : Landscape");
  // A setting whose name begins with "!" is never listed.
  FillDefaults(u"Rules");
  Set(DDMID_GRAYSCALE, 1, &settings_);
  Set(DDMID_ORIENTATION, 2, &settings_);
  ASSERT_EQ(Check(DDMID_IMAGE_COMPRESSION, 1), CNS_OK);
  ASSERT_EQ(list_->status, CNS_CLASS_ASK);
  EXPECT_EQ(Take(cns_FormatConflictDialogText(FALSE, module_, &context, &change, list_.get(),
                                              nullptr, nullptr, kMm)),
            u"\"Probe: Or Chain\" cannot be used with the following settings:"
            u"\n\tOrientation : Landscape");
}

TEST_F(CnsTextTest, AutomaticChangesAndChangeLists) {
  Set(DDMID_ORIENTATION, 2, &settings_);
  ASSERT_EQ(Check(DDMID_IMAGE_COMPRESSION, 11), CNS_OK);
  const SettingsContext context = Context();
  ULONGLONG probe = 11;
  const SettingChange change{DDMID_IMAGE_COMPRESSION, VALTYPE_WORD, &probe};
  // Only the class-9 rule's actions, placeholders resolved.
  EXPECT_EQ(Take(cns_FormatAutoChangeText(module_, &context, &change, list_.get(), kMm)),
            u"The following settings were changed automatically:"
            u"\n\tDuplex : Long Edge\n\tOrientation : Portrait");
  const std::u16string question = Take(cns_FormatConflictDialogText(
      TRUE, module_, &context, &change, list_.get(), u"\n\tfirst", u"\n\tsecond", kMm));
  EXPECT_NE(question.find(u"These settings will be changed:\n\tDuplex : Long Edge"
                          u"\n\tOrientation : Portrait\n\tsecond"),
            std::u16string::npos);
  const WORD ids[] = {DDMID_ORIENTATION, DDMID_GRAYSCALE, DDMID_DUPLEX, 0};
  EXPECT_EQ(Take(cns_FormatChangeListText(module_, &context, ids, 0, kMm)),
            u"The following settings will be changed:\n\tOrientation : Landscape"
            u"\n\tDuplex : Off");
  const WORD hidden[] = {DDMID_GRAYSCALE, 0};
  EXPECT_EQ(cns_FormatChangeListText(module_, &context, hidden, 0, kMm), nullptr);
  EXPECT_EQ(Take(cns_FormatConflictText(module_, &context, -3, ids, 1, kMm)),
            u"\n\tOrientation : Landscape");
}

TEST_F(CnsTextTest, MessagesThatDoNotFitAreNotMade) {
  const LPCWSTR arguments[] = {u"a", u"b", u"c"};
  const LPCWSTR longer[] = {u"A setting with a long name", u"b", u"c"};
  LPWSTR text = reinterpret_cast<LPWSTR>(1);
  EXPECT_FALSE(cns_LoadMessage(module_, &text, 30, 701, 3, longer));
  EXPECT_EQ(text, nullptr);
  ASSERT_TRUE(cns_LoadMessage(module_, &text, 0, 701, 3, arguments));
  EXPECT_EQ(Take(text), u"\"a: b\" cannot be used with the following settings:c");
  EXPECT_FALSE(cns_LoadMessage(module_, &text, 0, 9999, 0, nullptr));
}

}  // namespace
