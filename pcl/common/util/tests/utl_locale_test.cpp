// Regions from the user's country.
#include "driver_fixture.h"

#include <string>

namespace {

// The fixture forgets the cached answers before and after each test.
class UtlLocaleTest : public pcltest::DriverTest {
 protected:
  // Makes the user's locale name country and forgets the cached answers.
  void Country(INT country) {
    // Decimal digits are plain ASCII, so widening them one by one gives the same text in UTF-16.
    const std::string digits = std::to_string(country);
    ctl::SetLocaleItem(LOCALE_ICOUNTRY, std::u16string(digits.begin(), digits.end()));
    // Without this the answer worked out for the previous country would be returned again, as the
    // caching test below shows.
    utl_ResetCaches();
  }
};

TEST_F(UtlLocaleTest, PaperRegionFollowsTheCountry) {
  struct Case {
    INT country;
    INT region;
  };
  const Case cases[] = {{1, 1},  {2, 1},  {55, 1}, {50, 1},  {520, 1},
                        {81, 2}, {44, 2}, {49, 2}, {600, 2}, {3, 2}};
  for (const Case& c : cases) {
    Country(c.country);
    EXPECT_EQ(utl_GetPaperRegion(1), c.region) << c.country;
    // With argument 0 the country plays no part: the answer is 2 even for the rows where argument
    // 1 gives 1.
    EXPECT_EQ(utl_GetPaperRegion(0), 2);
  }
  // With no country to read, the region falls back to 2.
  ctl::RemoveLocaleItem(LOCALE_ICOUNTRY);
  utl_ResetCaches();
  EXPECT_EQ(utl_GetPaperRegion(1), 2);
}

TEST_F(UtlLocaleTest, PaperRegionIsCachedUntilSet) {
  Country(1);
  EXPECT_EQ(utl_GetPaperRegion(1), 1);
  // Country 44 would give region 2, but the caches are not reset here, so the answer for country 1
  // stays.
  ctl::SetLocaleItem(LOCALE_ICOUNTRY, u"44");
  EXPECT_EQ(utl_GetPaperRegion(1), 1);
  // Setting a region replaces the cached answer at once. A value that is refused, such as 3,
  // leaves the last accepted one in force.
  EXPECT_TRUE(utl_SetPaperRegion(2));
  EXPECT_EQ(utl_GetPaperRegion(1), 2);
  EXPECT_FALSE(utl_SetPaperRegion(3));
  EXPECT_EQ(utl_GetPaperRegion(1), 2);
}

TEST_F(UtlLocaleTest, RegionCodeAndFlagComeFromTheCountryTable) {
  // clang-format off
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
    // The presets of 99 show that both outputs are written even for an unlisted country, which
    // gets 0 and 0. A code of 0 does not mean unlisted: country 420 is listed and has code 0, so
    // only the return value tells them apart.
    BYTE code = 99, flag = 99;
    EXPECT_EQ(utl_LookupCountry(c.country, &code, &flag), c.listed) << c.country;
    EXPECT_EQ(code, c.code) << c.country;
    EXPECT_EQ(flag, c.flag) << c.country;

    Country(c.country);
    EXPECT_EQ(utl_GetRegionCode(), c.code) << c.country;
    EXPECT_EQ(utl_GetRegionFlag(), c.flag) << c.country;
  }
  ctl::RemoveLocaleItem(LOCALE_ICOUNTRY);
  utl_ResetCaches();
  // An unreadable country gives 254 for both, which is distinct from the 0 of a country that was
  // read but is not listed.
  EXPECT_EQ(utl_GetRegionCode(), 254);
  EXPECT_EQ(utl_GetRegionFlag(), 254);
}

}  // namespace

// clang-format on
