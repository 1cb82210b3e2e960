// Regions derived from the user's country: the paper region (letter or A4
// countries) and the model's region code and flag.
#include "util/utl.h"

#include <atomic>

namespace {

// One row per country code. utl_GetRegionCode hands out code and utl_GetRegionFlag hands out flag;
// only 86 and 852 have flag 1.
struct CountryRow {
  INT country;
  BYTE code;
  BYTE flag;
};

// clang-format off
constexpr CountryRow kCountries[] = {
    {1, 4, 0},   {2, 4, 0},   {51, 3, 0},  {52, 3, 0},  {54, 3, 0},  {55, 3, 0},
    {56, 3, 0},  {57, 3, 0},  {58, 3, 0},  {60, 2, 0},  {63, 2, 0},  {65, 2, 0},
    {66, 2, 0},  {82, 2, 0},  {86, 2, 1},  {852, 2, 1}, {886, 2, 0}, {81, 1, 0},
    {7, 0, 0},   {20, 0, 0},  {27, 0, 0},  {30, 0, 0},  {31, 0, 0},  {32, 0, 0},
    {33, 0, 0},  {34, 0, 0},  {36, 0, 0},  {39, 0, 0},  {40, 0, 0},  {41, 0, 0},
    {43, 0, 0},  {44, 0, 0},  {45, 0, 0},  {46, 0, 0},  {47, 0, 0},  {48, 0, 0},
    {49, 0, 0},  {61, 0, 0},  {64, 0, 0},  {90, 0, 0},  {91, 0, 0},  {212, 0, 0},
    {351, 0, 0}, {353, 0, 0}, {358, 0, 0}, {359, 0, 0}, {420, 0, 0}};
static_assert(std::size(kCountries) == 47);

constexpr INT kLetterRegion = 1;
constexpr INT kA4Region = 2;
// Both markers share a BYTE with real answers, so no row of kCountries may use 254 or 255. An
// unreadable locale is cached as 254 like an answer and is not retried until utl_ResetLocaleCaches
// runs.
constexpr BYTE kNotComputed = 255;
constexpr BYTE kLocaleUnreadable = 254;

// Zero means not computed, which works because both regions are nonzero.
std::atomic<INT> g_paperRegion{0};
std::atomic<BYTE> g_regionCode{kNotComputed};
std::atomic<BYTE> g_regionFlag{kNotComputed};

// Country code of the user's locale; false when it cannot be read.
bool UserCountry(INT* country) {
  WCHAR text[16] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, 16) <= 0) {
    return false;
  }
  *country = utl_ParseInt(text);
  return true;
}

// Works by ranges, independent of kCountries: 53 has no row there but counts as a letter country,
// while 60 does not.
bool IsLetterCountry(INT country) {
  return (country >= 1 && country <= 2) || (country >= 50 && country <= 59) ||
         (country >= 500 && country <= 599);
}

BYTE ComputeRegion(bool wantFlag) {
  INT country = 0;
  if (!UserCountry(&country)) {
    return kLocaleUnreadable;
  }
  BYTE code = 0;
  BYTE flag = 0;
  // The result is ignored on purpose of the caller's contract: an unlisted country gives 0 for
  // both values, an unreadable locale 254.
  utl_LookupCountry(country, &code, &flag);
  return wantFlag ? flag : code;
}

}  // namespace

// A miss zeroes the outputs, and a listed country such as 44 has code 0 too, so only the return
// value tells them apart. Either pointer may be null.
bool utl_LookupCountry(INT country, BYTE* code, BYTE* flag) {
  for (const CountryRow& row : kCountries) {
    if (row.country == country) {
      if (code != nullptr) {
        *code = row.code;
      }
      if (flag != nullptr) {
        *flag = row.flag;
      }
      return true;
    }
  }
  if (code != nullptr) {
    *code = 0;
  }
  if (flag != nullptr) {
    *flag = 0;
  }
  return false;
}

// A zero flag answers A4 without reading or filling the cache.
INT utl_GetPaperRegion(DWORD flag) {
  if (flag == 0) {
    return kA4Region;
  }
  INT region = g_paperRegion.load();
  if (region == 0) {
    INT country = 0;
    region = UserCountry(&country) && IsLetterCountry(country) ? kLetterRegion : kA4Region;
    g_paperRegion.store(region);
  }
  return region;
}

// Writes into the cache that utl_GetPaperRegion reads, so the chosen region wins over the locale
// until the caches are reset.
BOOL utl_SetPaperRegion(INT region) {
  if (region != kLetterRegion && region != kA4Region) {
    return FALSE;
  }
  g_paperRegion.store(region);
  return TRUE;
}

BYTE utl_GetRegionCode() {
  BYTE code = g_regionCode.load();
  if (code == kNotComputed) {
    code = ComputeRegion(false);
    g_regionCode.store(code);
  }
  return code;
}

BYTE utl_GetRegionFlag() {
  BYTE flag = g_regionFlag.load();
  if (flag == kNotComputed) {
    flag = ComputeRegion(true);
    g_regionFlag.store(flag);
  }
  return flag;
}

void utl_ResetLocaleCaches() {
  g_paperRegion.store(0);
  g_regionCode.store(kNotComputed);
  g_regionFlag.store(kNotComputed);
}

// clang-format on
