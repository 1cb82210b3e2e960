#include <platform/control.h>

#include "platform_test.h"

#include <string>
#include <vector>

namespace {

using SysInfoTest = vorn::testing::PlatformTest;

SYSTEMTIME Time(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0) {
  SYSTEMTIME t{};
  t.wYear = y;
  t.wMonth = mo;
  t.wDay = d;
  t.wHour = h;
  t.wMinute = mi;
  t.wSecond = s;
  t.wMilliseconds = ms;
  return t;
}

ULONGLONG Value(const FILETIME& ft) {
  return (ULONGLONG{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
}

FILETIME FromValue(ULONGLONG v) {
  return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

TEST_F(SysInfoTest, ConvertsBetweenTimeForms) {
  struct Case {
    const char* name;
    SYSTEMTIME time;
    ULONGLONG file_time;
    WORD day_of_week;
  };
  const Case cases[] = {
      {"start of the count", Time(1601, 1, 1), 0, 1},
      {"unix epoch", Time(1970, 1, 1), 116444736000000000ULL, 4},
      {"leap day", Time(2000, 2, 29, 23, 59, 59, 999), 125963423999990000ULL, 2},
      {"recent", Time(2024, 2, 29, 12, 34, 56, 789), 133536836967890000ULL, 4},
  };
  for (const Case& c : cases) {
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&c.time, &ft)) << c.name;
    EXPECT_EQ(Value(ft), c.file_time) << c.name;
    SYSTEMTIME back{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back)) << c.name;
    SYSTEMTIME expected = c.time;
    expected.wDayOfWeek = c.day_of_week;
    EXPECT_EQ(std::memcmp(&back, &expected, sizeof back), 0) << c.name;
  }
}

TEST_F(SysInfoTest, RefusesTimesOutOfRange) {
  // clang-format off
  const std::pair<const char*, SYSTEMTIME> bad[] = {
      {"year before 1601", Time(1600, 12, 31)}, {"month 13", Time(2024, 13, 1)},
      {"29 February 2023", Time(2023, 2, 29)},  {"hour 24", Time(2024, 1, 1, 24)},
      {"millisecond 1000", Time(2024, 1, 1, 0, 0, 0, 1000)},
  };
  // clang-format on
  for (const auto& [name, time] : bad) {
    FILETIME ft{};
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(SystemTimeToFileTime(&time, &ft)) << name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << name;
  }
  FILETIME too_late = FromValue(0x8000000000000000ULL);
  SYSTEMTIME st{};
  EXPECT_FALSE(FileTimeToSystemTime(&too_late, &st));
  EXPECT_FALSE(FileTimeToSystemTime(nullptr, &st));
  EXPECT_FALSE(SystemTimeToFileTime(&st, nullptr));
}

TEST_F(SysInfoTest, ClockIsSetFromTheControlSide) {
  ctl::SetClock(Time(2024, 2, 29, 12, 34, 56, 789));
  ctl::SetTimeZoneBias(-540);  // nine hours east of UTC
  SYSTEMTIME utc{};
  GetSystemTime(&utc);
  EXPECT_EQ(utc.wHour, 12);
  EXPECT_EQ(utc.wMilliseconds, 789);
  SYSTEMTIME local{};
  GetLocalTime(&local);
  EXPECT_EQ(local.wDay, 29);
  EXPECT_EQ(local.wHour, 21);
  FILETIME ft{};
  GetSystemTimeAsFileTime(&ft);
  EXPECT_EQ(Value(ft), 133536836967890000ULL);
  FILETIME local_ft{};
  ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &local_ft));
  EXPECT_EQ(Value(local_ft) - Value(ft), 9ULL * 3600 * 10000000);
  time64_t seconds = 0;
  EXPECT_EQ(_time64(&seconds), 1709210096);
  EXPECT_EQ(seconds, 1709210096);
  tm parts{};
  ASSERT_EQ(_localtime64_s(&parts, &seconds), 0);
  EXPECT_EQ(parts.tm_hour, 21);
  EXPECT_EQ(parts.tm_mon, 1);
  EXPECT_EQ(parts.tm_yday, 59);
  EXPECT_NE(_localtime64_s(nullptr, &seconds), 0);

  // A fixed clock stands still until it is moved on.
  ctl::AdvanceClock(3'600'000);
  GetSystemTime(&utc);
  EXPECT_EQ(utc.wHour, 13);
  EXPECT_EQ(utc.wMinute, 34);
}

TEST_F(SysInfoTest, AnAdvancingClockRunsOn) {
  ctl::SetClock(Time(2030, 1, 1), true);
  FILETIME first{};
  GetSystemTimeAsFileTime(&first);
  ctl::SetSleepSimulated(false);
  Sleep(5);
  FILETIME second{};
  GetSystemTimeAsFileTime(&second);
  EXPECT_GE(Value(second) - Value(first), 5ULL * 10000);
  SYSTEMTIME st{};
  GetSystemTime(&st);
  EXPECT_EQ(st.wYear, 2030);
}

TEST_F(SysInfoTest, TickCountWrapsAt32Bits) {
  ctl::SetTickCount(0xFFFFFFF0ULL);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
  ctl::AdvanceClock(0x20);
  EXPECT_EQ(GetTickCount(), 0x10u);
  EXPECT_EQ(GetTickCount64(), 0x100000010ULL);
}

TEST_F(SysInfoTest, SimulatedSleepMovesTimeOnAtOnce) {
  ctl::SetClock(Time(2024, 1, 1));
  ctl::SetTickCount(1000);
  ctl::SetSleepSimulated(true);
  Sleep(1);
  Sleep(60'000);
  EXPECT_EQ(GetTickCount(), 61'001u);
  EXPECT_EQ(ctl::SleptMilliseconds(), 60'001u);
  SYSTEMTIME st{};
  GetSystemTime(&st);
  EXPECT_EQ(st.wMinute, 1);
  EXPECT_EQ(st.wMilliseconds, 1);
}

TEST_F(SysInfoTest, UserNameFollowsTheSizeRules) {
  ctl::SetUserName(u"Akiko");
  WCHAR name[16];
  DWORD size = 3;
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(GetUserNameW(name, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, 6u);
  size = 16;
  ASSERT_TRUE(GetUserNameW(name, &size));
  EXPECT_EQ(std::u16string(name), u"Akiko");
  EXPECT_EQ(size, 6u);  // the NUL counts
  EXPECT_FALSE(GetUserNameW(name, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  ctl::SetUserName(u"");
  size = 16;
  EXPECT_FALSE(GetUserNameW(name, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_FOUND));
}

TEST_F(SysInfoTest, ComputerNameFollowsItsOwnSizeRules) {
  WCHAR name[16];
  DWORD size = 0;
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(GetComputerNameW(nullptr, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
  EXPECT_EQ(size, 8u);
  ASSERT_TRUE(GetComputerNameW(name, &size));
  EXPECT_EQ(std::u16string(name), u"VORN-PC");
  EXPECT_EQ(size, 7u);  // the NUL does not count
}

TEST_F(SysInfoTest, NarrowNamesUseTheAnsiPage) {
  ASSERT_TRUE(ctl::SetAnsiCodePage(932));
  ctl::SetUserName(u"\u3042\u3044");
  ctl::SetComputerName(u"HOST1");
  char name[16];
  DWORD size = sizeof name;
  ASSERT_TRUE(GetUserNameA(name, &size));
  EXPECT_STREQ(name, "\x82\xA0\x82\xA2");
  EXPECT_EQ(size, 5u);
  size = sizeof name;
  ASSERT_TRUE(GetComputerNameA(name, &size));
  EXPECT_STREQ(name, "HOST1");
}

TEST_F(SysInfoTest, VersionIsSetFromTheControlSide) {
  OSVERSIONINFOW plain{};
  plain.dwOSVersionInfoSize = sizeof plain;
  ASSERT_TRUE(GetVersionExW(&plain));
  EXPECT_EQ(plain.dwMajorVersion, 10u);
  EXPECT_EQ(plain.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));

  OSVERSIONINFOEXW xp{};
  xp.dwMajorVersion = 5;
  xp.dwMinorVersion = 1;
  xp.dwBuildNumber = 2600;
  xp.dwPlatformId = VER_PLATFORM_WIN32_NT;
  xp.wServicePackMajor = 3;
  ctl::SetOsVersion(xp);
  OSVERSIONINFOEXW ex{};
  ex.dwOSVersionInfoSize = sizeof ex;
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
  EXPECT_EQ(ex.dwMinorVersion, 1u);
  EXPECT_EQ(ex.wServicePackMajor, 3);
  EXPECT_EQ(ex.dwOSVersionInfoSize, sizeof ex);

  OSVERSIONINFOW wrong{};
  wrong.dwOSVersionInfoSize = 12;
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(GetVersionExW(&wrong));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

// The test the drivers make: at least 5.1, major and minor both compared
// greater-or-equal.
TEST_F(SysInfoTest, VerifyVersionComparesOneVersionNumber) {
  struct Case {
    DWORD major;
    DWORD minor;
    BOOL at_least_5_1;
  };
  const Case cases[] = {{4, 90, FALSE}, {5, 0, FALSE}, {5, 1, TRUE},
                        {5, 2, TRUE},   {6, 0, TRUE},  {10, 0, TRUE}};
  for (const Case& c : cases) {
    OSVERSIONINFOEXW system{};
    system.dwMajorVersion = c.major;
    system.dwMinorVersion = c.minor;
    system.dwPlatformId = VER_PLATFORM_WIN32_NT;
    ctl::SetOsVersion(system);
    OSVERSIONINFOEXW wanted{};
    wanted.dwOSVersionInfoSize = sizeof wanted;
    wanted.dwMajorVersion = 5;
    wanted.dwMinorVersion = 1;
    ULONGLONG mask = 0;
    VER_SET_CONDITION(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
    VER_SET_CONDITION(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION, mask),
              c.at_least_5_1)
        << c.major << "." << c.minor;
    EXPECT_EQ(GetLastError(), c.at_least_5_1 ? static_cast<DWORD>(ERROR_SUCCESS)
                                             : static_cast<DWORD>(ERROR_OLD_WIN_VERSION));
  }
}

TEST_F(SysInfoTest, VerifyVersionChecksItsRequest) {
  OSVERSIONINFOEXW wanted{};
  wanted.dwOSVersionInfoSize = sizeof wanted;
  wanted.dwPlatformId = VER_PLATFORM_WIN32_NT;
  ULONGLONG mask = VerSetConditionMask(0, VER_PLATFORMID, VER_EQUAL);
  EXPECT_TRUE(VerifyVersionInfoW(&wanted, VER_PLATFORMID, mask));
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(VerifyVersionInfoW(&wanted, VER_PLATFORMID | VER_BUILDNUMBER,
                                  mask));  // no condition for the build
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(VerifyVersionInfoW(nullptr, VER_PLATFORMID, mask));
  EXPECT_FALSE(VerifyVersionInfoW(&wanted, 0, mask));
}

TEST_F(SysInfoTest, LocaleItems) {
  struct Case {
    LCID locale;
    LCTYPE item;
    const char16_t* expected;
  };
  const Case cases[] = {
      {0x0409, LOCALE_ICOUNTRY, u"1"},
      {0x0409, LOCALE_IMEASURE, u"1"},
      {0x0409, LOCALE_IPAPERSIZE, u"1"},
      {0x0409, LOCALE_IDATE, u"0"},
      {0x0409, LOCALE_SISO3166CTRYNAME, u"US"},
      {0x0809, LOCALE_ICOUNTRY, u"44"},
      {0x0809, LOCALE_IMEASURE, u"0"},
      {0x0809, LOCALE_IPAPERSIZE, u"9"},
      {0x0809, LOCALE_IDATE, u"1"},
      {0x0411, LOCALE_ICOUNTRY, u"81"},
      {0x0411, LOCALE_IDATE, u"2"},
      {0x0411, LOCALE_SISO3166CTRYNAME, u"JP"},
      {0x0411, LOCALE_IDEFAULTANSICODEPAGE, u"932"},
      {0x0411, LOCALE_ILANGUAGE, u"0411"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(ctl::SetLocale(c.locale));
    EXPECT_EQ(GetUserDefaultLCID(), c.locale);
    WCHAR value[16] = {};
    int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, c.item, value, 16);
    EXPECT_EQ(std::u16string(value), c.expected) << std::hex << c.locale << " " << c.item;
    EXPECT_EQ(n, lstrlenW(c.expected) + 1);
  }
  EXPECT_FALSE(ctl::SetLocale(0x0C0A));
}

TEST_F(SysInfoTest, LocaleInfoSizeRules) {
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SISO3166CTRYNAME, nullptr, 0), 3);
  WCHAR two[2];
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SISO3166CTRYNAME, two, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  DWORD number = 0;
  EXPECT_EQ(GetLocaleInfoW(0x0411, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER,
                           reinterpret_cast<LPWSTR>(&number), 2),
            2);
  EXPECT_EQ(number, 81u);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SISO3166CTRYNAME | LOCALE_RETURN_NUMBER,
                           reinterpret_cast<LPWSTR>(&number), 2),
            0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, 0x7777, two, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  EXPECT_EQ(GetLocaleInfoW(0x0C0A, LOCALE_ICOUNTRY, two, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, nullptr, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  char narrow[4];
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SISO3166CTRYNAME, narrow, 4), 3);
  EXPECT_STREQ(narrow, "US");
}

TEST_F(SysInfoTest, LocaleItemsCanBeReplacedOrRemoved) {
  ctl::SetLocaleItem(LOCALE_ICOUNTRY, u"55");
  WCHAR value[8];
  ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, value, 8), 0);
  EXPECT_EQ(_wtoi(value), 55);
  ctl::RemoveLocaleItem(LOCALE_ICOUNTRY);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, value, 8), 0);
  EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  ctl::Reset(Root().string());
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, value, 8), 2);
}

// The administrator test of the drivers: the groups of the process token,
// read into a buffer of the reported size, compared with the Administrators
// group SID.
bool TokenHoldsAdministrators() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    return false;
  }
  DWORD needed = 0;
  EXPECT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> buffer(needed);
  EXPECT_TRUE(GetTokenInformation(token, TokenGroups, buffer.data(), needed, &needed));
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  EXPECT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS,
                                       0, 0, 0, 0, 0, 0, &admins));
  auto* groups = reinterpret_cast<TOKEN_GROUPS*>(buffer.data());
  bool found = false;
  for (DWORD i = 0; i < groups->GroupCount; ++i) {
    found = found || EqualSid(groups->Groups[i].Sid, admins);
  }
  BOOL member = FALSE;
  EXPECT_TRUE(CheckTokenMembership(nullptr, admins, &member));
  EXPECT_EQ(member != FALSE, found);
  EXPECT_EQ(FreeSid(admins), nullptr);
  EXPECT_TRUE(CloseHandle(token));
  return found;
}

TEST_F(SysInfoTest, AdministratorRightIsAControlSetting) {
  EXPECT_FALSE(TokenHoldsAdministrators());
  ctl::SetAdministrator(true);
  EXPECT_TRUE(TokenHoldsAdministrators());
}

TEST_F(SysInfoTest, TokenCallsRefuseBadArguments) {
  DWORD needed = 0;
  BYTE buffer[64];
  EXPECT_FALSE(GetTokenInformation(nullptr, TokenGroups, buffer, sizeof buffer, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  HANDLE token = nullptr;
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_TOKEN));
  EXPECT_FALSE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, nullptr));
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  EXPECT_FALSE(GetTokenInformation(token, TokenGroups, buffer, sizeof buffer, nullptr));
  EXPECT_TRUE(CloseHandle(token));
  EXPECT_FALSE(GetTokenInformation(token, TokenGroups, buffer, sizeof buffer, &needed));
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID sid = nullptr;
  EXPECT_FALSE(AllocateAndInitializeSid(&nt, 9, 0, 0, 0, 0, 0, 0, 0, 0, &sid));
  BOOL member = TRUE;
  EXPECT_FALSE(CheckTokenMembership(nullptr, nullptr, &member));
}

TEST_F(SysInfoTest, DebugOutputIsCaptured) {
  ASSERT_TRUE(ctl::SetAnsiCodePage(932));
  OutputDebugStringW(u"wide \u3042\r\n");
  OutputDebugStringA("narrow \x82\xA2\r\n");
  OutputDebugStringW(nullptr);
  EXPECT_EQ(ctl::DebugOutput(), u"wide \u3042\r\nnarrow \u3044\r\n");
  ctl::ClearDebugOutput();
  EXPECT_EQ(ctl::DebugOutput(), u"");
}

TEST_F(SysInfoTest, ResetBringsTheDefaultsBack) {
  ctl::SetUserName(u"Someone");
  ctl::SetLocale(0x0411);
  ctl::SetAdministrator(true);
  ctl::SetClock(Time(2001, 1, 1));
  OutputDebugStringW(u"x");
  ctl::Reset(Root().string());
  WCHAR name[16];
  DWORD size = 16;
  ASSERT_TRUE(GetUserNameW(name, &size));
  EXPECT_EQ(std::u16string(name), u"User");
  EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
  EXPECT_EQ(GetUserDefaultLangID(), 0x0409);
  EXPECT_FALSE(TokenHoldsAdministrators());
  SYSTEMTIME st{};
  GetSystemTime(&st);
  EXPECT_GT(st.wYear, 2001);
  EXPECT_EQ(ctl::DebugOutput(), u"");
}

TEST_F(SysInfoTest, ProcessAndThreadIds) {
  DWORD main_thread = GetCurrentThreadId();
  DWORD other_thread = 0;
  DWORD other_process = 0;
  std::thread([&] {
    other_thread = GetCurrentThreadId();
    other_process = GetCurrentProcessId();
  }).join();
  EXPECT_NE(main_thread, other_thread);
  EXPECT_EQ(other_process, GetCurrentProcessId());
}

}  // namespace
