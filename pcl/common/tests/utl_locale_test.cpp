// Regions from the user's country.
#include "utl.h"

#include "platform_test.h"

#include <string>

namespace {

class UtlLocaleTest : public vorn::testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    utl_ResetCaches();
  }
  void TearDown() override {
    utl_ResetCaches();
    PlatformTest::TearDown();
  }
  void Country(const std::u16string& code) {
    ctl::SetLocaleItem(LOCALE_ICOUNTRY, code);
    utl_ResetCaches();
  }
};

TEST_F(UtlLocaleTest, PaperRegionFollowsTheCountry) {
  struct Case {
    const char16_t* country;
    INT region;
  };
  const Case cases[] = {{u"1", 1},  {u"2", 1},   {u"55", 1}, {u"50", 1}, {u"520", 1},
                        {u"81", 2}, {u"44", 2},  {u"49", 2}, {u"600", 2}, {u"3", 2}};
  for (const Case& c : cases) {
    Country(c.country);
    EXPECT_EQ(utl_GetPaperRegion(1), c.region) << std::u16string(c.country).size();
    EXPECT_EQ(utl_GetPaperRegion(0), 2);
  }
  ctl::RemoveLocaleItem(LOCALE_ICOUNTRY);
  utl_ResetCaches();
  EXPECT_EQ(utl_GetPaperRegion(1), 2);
}

TEST_F(UtlLocaleTest, PaperRegionIsCachedUntilSet) {
  Country(u"1");
  EXPECT_EQ(utl_GetPaperRegion(1), 1);
  ctl::SetLocaleItem(LOCALE_ICOUNTRY, u"44");
  EXPECT_EQ(utl_GetPaperRegion(1), 1);
  EXPECT_TRUE(utl_SetPaperRegion(2));
  EXPECT_EQ(utl_GetPaperRegion(1), 2);
  EXPECT_FALSE(utl_SetPaperRegion(3));
  EXPECT_EQ(utl_GetPaperRegion(1), 2);
}

TEST_F(UtlLocaleTest, RegionCodeAndFlagComeFromTheCountryTable) {
  struct Case {
    INT country;
    BYTE code;
    BYTE flag;
    bool listed;
  };
  const Case cases[] = {{1, 4, 0, true},    {58, 3, 0, true},   {53, 0, 0, false},
                        {81, 1, 0, true},   {886, 2, 0, true},  {86, 2, 1, true},
                        {852, 2, 1, true},  {420, 0, 0, true},  {999, 0, 0, false}};
  for (const Case& c : cases) {
    BYTE code = 99, flag = 99;
    EXPECT_EQ(utl_LookupCountry(c.country, &code, &flag), c.listed) << c.country;
    EXPECT_EQ(code, c.code) << c.country;
    EXPECT_EQ(flag, c.flag) << c.country;

    Country(std::u16string(u"") + [&] {
      std::u16string digits;
      for (char ch : std::to_string(c.country)) digits += static_cast<char16_t>(ch);
      return digits;
    }());
    EXPECT_EQ(utl_GetRegionCode(), c.code) << c.country;
    EXPECT_EQ(utl_GetRegionFlag(), c.flag) << c.country;
  }
  ctl::RemoveLocaleItem(LOCALE_ICOUNTRY);
  utl_ResetCaches();
  EXPECT_EQ(utl_GetRegionCode(), 254);
  EXPECT_EQ(utl_GetRegionFlag(), 254);
}

}  // namespace
