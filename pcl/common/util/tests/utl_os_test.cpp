// User name, system version and the administrator test.
#include "driver_fixture.h"

#include <string>

namespace {

// The fixture forgets the cached answers before and after each test.
class UtlOsTest : public pcltest::DriverTest {
 protected:
  // Returns void because the ASSERT macros leave the function with a plain return. A failed
  // assertion ends only this helper, and the calling test goes on.
  static void SetDefaultUser(const std::u16string& name) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0,
                              nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and includes the terminating NUL: "bob" takes (3 + 1) * 2 = 8 bytes.
    ASSERT_EQ(RegSetValueExW(key, u"DefaultUserName", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(name.c_str()),
                             static_cast<DWORD>((name.size() + 1) * sizeof(WCHAR))),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // The buffer holds 64 characters, so size must not be larger than that; smaller sizes test how
  // the name is bounded.
  static std::u16string UserName(DWORD size = 64) {
    WCHAR name[64] = {};
    EXPECT_TRUE(utl_GetUserNameOrDefault(name, size));
    return name;
  }
};

TEST_F(UtlOsTest, UserNameIsTheLoggedOnUser) {
  ctl::SetUserName(u"alice");
  // A different default name is present, so a wrong use of the fallback would show up as "bob".
  SetDefaultUser(u"bob");
  EXPECT_EQ(UserName(), u"alice");
  ctl::SetUserName(u"system");  // only the exact spellings are the service account
  EXPECT_EQ(UserName(), u"system");
}

TEST_F(UtlOsTest, SystemAccountFallsBackToTheDefaultLogonName) {
  SetDefaultUser(u"bob");
  for (const char16_t* system : {u"SYSTEM", u"System"}) {
    ctl::SetUserName(system);
    EXPECT_EQ(UserName(), u"bob");
  }
  ctl::SetUserName(u"");  // GetUserNameW fails
  EXPECT_EQ(UserName(), u"bob");
}

TEST_F(UtlOsTest, UnknownUserWhenNothingNamesOne) {
  ctl::SetUserName(u"SYSTEM");
  // No default logon name has been written in this test, so neither source names a user and the
  // fixed text is used.
  EXPECT_EQ(UserName(), u"UnknownUser");
  // Five characters leave room for four letters and the NUL, so the fixed text is cut rather than
  // refused.
  EXPECT_EQ(UserName(5), u"Unkn");
}

TEST_F(UtlOsTest, DefaultLogonNameIsBoundedByTheGivenSize) {
  ctl::SetUserName(u"SYSTEM");
  // The size in characters is the limit in bytes of the value: 16 bytes
  // hold "bob" but not the longer name.
  SetDefaultUser(u"bob");
  EXPECT_EQ(UserName(16), u"bob");
  SetDefaultUser(u"a-rather-long-name");
  // The name needs (18 + 1) * 2 = 38 bytes, more than 16 but less than 64. A value that does not
  // fit is not cut: it is dropped, and the fixed text takes its place.
  EXPECT_EQ(UserName(16), u"UnknownUser");
  EXPECT_EQ(UserName(64), u"a-rather-long-name");
}

// The high byte of the code follows the platform, 0x1 for Windows and 0x2 for NT, and the low byte
// the version within it. Versions 5.0 and 10.0 of NT share 0x202. Win32s has code 0, yet its
// feature flag is answered with 1.
TEST_F(UtlOsTest, VersionCodesFollowPlatformAndVersion) {
  struct Case {
    DWORD platform;
    DWORD major;
    DWORD minor;
    WORD code;
    INT flagAnswer;
  };
  const Case cases[] = {
      {VER_PLATFORM_WIN32_WINDOWS, 3, 95, 0x100, 0}, {VER_PLATFORM_WIN32_WINDOWS, 4, 0, 0x101, 0},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 0x102, 1}, {VER_PLATFORM_WIN32_NT, 3, 51, 0x200, 0},
      {VER_PLATFORM_WIN32_NT, 4, 0, 0x201, 0},       {VER_PLATFORM_WIN32_NT, 5, 0, 0x202, 1},
      {VER_PLATFORM_WIN32_NT, 10, 0, 0x202, 1},      {VER_PLATFORM_WIN32s, 3, 1, 0, 1},
  };
  for (const Case& c : cases) {
    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    version.dwPlatformId = c.platform;
    version.dwMajorVersion = c.major;
    version.dwMinorVersion = c.minor;
    ctl::SetOsVersion(version);
    // Code 0 is a real answer for Win32s, so the preset has to be something other than 0.
    WORD code = 0xFFFF;
    ASSERT_EQ(utl_GetOsVersionCode(&code), 1);
    EXPECT_EQ(code, c.code) << c.major << "." << c.minor;
    // The flag is stored only when the answer is 1; with answer 0 the caller's value, here 7, is
    // left as it was.
    WORD flag = 7;
    EXPECT_EQ(utl_GetOsFeatureFlag(&flag), c.flagAnswer);
    EXPECT_EQ(flag, c.flagAnswer == 1 ? 512 : 7);
  }
  EXPECT_EQ(utl_GetOsVersionCode(nullptr), -1);
}

TEST_F(UtlOsTest, XpTestIsCached) {
  OSVERSIONINFOEXW version{};
  version.dwPlatformId = VER_PLATFORM_WIN32_NT;
  version.dwMajorVersion = 5;
  version.dwMinorVersion = 0;
  ctl::SetOsVersion(version);
  EXPECT_FALSE(utl_IsXpOrLater());
  version.dwMinorVersion = 1;
  // Version 5.1 would pass the test, but the answer for 5.0 is remembered until utl_ResetCaches
  // runs.
  ctl::SetOsVersion(version);
  EXPECT_FALSE(utl_IsXpOrLater());
  utl_ResetCaches();
  EXPECT_TRUE(utl_IsXpOrLater());
}

TEST_F(UtlOsTest, AdministratorFollowsTheGroupOfTheToken) {
  EXPECT_FALSE(utl_IsAdministrator());
  // No reset is needed between the two questions, so this answer is not cached, unlike the XP test
  // above.
  ctl::SetAdministrator(true);
  EXPECT_TRUE(utl_IsAdministrator());
}

}  // namespace
