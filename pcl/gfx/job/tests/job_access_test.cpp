/*
 * Checks which name a print job gets as its owner, how a job id is stored, and how settings are
 * read by number. The owner tests set the thread's user and the registry's DefaultUserName, then
 * fold result and name into one string to compare. They pin an order: the thread's user, unless it
 * is SYSTEM or empty, then the owner passed in, then the registry value. The settings tests load a
 * test store, plant bytes where it looks for them, and read them back as word, long or text.
 */
#include "job/job_access.h"

#include "ddmid.h"
#include "driver_fixture.h"
#include "front/pdev.h"
#include "test_util.h"

#include <platform_test.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class JobOwner : public vorn::testing::PlatformTest {
 protected:
  // A failed ASSERT returns from this helper only, so the calling test still runs on.
  void SetWinlogonUser(const std::u16string& user) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0,
                              nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and includes the terminator: "Carol" gives (5 + 1) * 2 = 12.
    ASSERT_EQ(RegSetValueExW(key, u"DefaultUserName", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(user.c_str()),
                             static_cast<DWORD>((user.size() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  // The owner name with its result, as "name" or "-1".
  std::u16string Owner(const WCHAR* jobOwner = nullptr) {
    WCHAR name[kJobOwnerChars + 1];
    // The filler shows whether a failing call really wrote the terminator that is checked below.
    std::fill(std::begin(name), std::end(name), u'#');
    int r = job_OwnerName(name, jobOwner);
    if (r != 0) {
      EXPECT_EQ(name[0], 0) << "a failure leaves the name empty";
      return u"-1";
    }
    return name;
  }
};

TEST_F(JobOwner, ThreadUserIsTheOwner) {
  ctl::SetUserName(u"Alice");
  SetWinlogonUser(u"Carol");
  // All three sources hold different names, so a wrong choice shows in the result.
  EXPECT_EQ(Owner(u"Bob"), u"Alice");
  // Only the exact name "SYSTEM" means a service.
  ctl::SetUserName(u"system");
  EXPECT_EQ(Owner(), u"system");
}

TEST_F(JobOwner, LongNamesAreCutTo64) {
  std::u16string longName(70, u'x');
  ctl::SetUserName(longName);
  EXPECT_EQ(Owner(), longName.substr(0, 64));
  ctl::SetUserName(u"SYSTEM");
  SetWinlogonUser(std::u16string(70, u'w'));
  EXPECT_EQ(Owner(), std::u16string(64, u'w'));
}

TEST_F(JobOwner, ServiceJobTakesTheSpoolerOwner) {
  ctl::SetUserName(u"SYSTEM");
  SetWinlogonUser(u"Carol");
  EXPECT_EQ(Owner(u"Bob"), u"Bob");
}

TEST_F(JobOwner, ServiceJobWithoutOwnerTakesTheLastLogonUser) {
  ctl::SetUserName(u"SYSTEM");
  SetWinlogonUser(u"Carol");
  EXPECT_EQ(Owner(), u"Carol");
  EXPECT_EQ(Owner(u""), u"Carol");
  // SYSTEM passed as the owner counts as no owner, just like null or an empty text.
  EXPECT_EQ(Owner(u"SYSTEM"), u"Carol");
  // No user name at all is treated the same way.
  ctl::SetUserName(u"");
  EXPECT_EQ(Owner(), u"Carol");
}

TEST_F(JobOwner, NoOwnerAnywhere) {
  ctl::SetUserName(u"SYSTEM");
  // This must run before the registry value is written: a missing value fails, while an empty one
  // succeeds with an empty name.
  EXPECT_EQ(Owner(), u"-1");
  SetWinlogonUser(u"");
  EXPECT_EQ(Owner(), u"");
  EXPECT_EQ(job_OwnerName(nullptr, nullptr), -1);
}

TEST(JobAccess, StoresTheJobIdAndAZeroWord) {
  // Starting from 7 proves that the second word is written as zero, not merely left alone.
  DWORD place[2] = {7, 7};
  EXPECT_EQ(job_StoreJobId(place, 42), 0);
  EXPECT_EQ(place[0], 42u);
  EXPECT_EQ(place[1], 0u);
  EXPECT_EQ(job_StoreJobId(nullptr, 1), -1);
  EXPECT_EQ(job_NoOp(), 0);
}

// Settings read through the settings manager: the test store answers a few
// DDMIDs from fixed places of the Pdev's buffers.
class JobSettings : public pcltest::DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    Install("pcl_teststore", u"teststore.dll");
    LoadHost();
    ASSERT_TRUE(dm_LoadStore(host_));
    pdev_.printerBlock = &printerData_;
  }
  void TearDown() override {
    dm_UnloadStore();
    DriverTest::TearDown();
  }

  void PutText(BYTE* at, const std::u16string& text) {
    std::memcpy(at, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  }

  Pdev pdev_{};
  PrinterData printerData_{};
};

TEST_F(JobSettings, ReadsWordsLongsAndTexts) {
  // Only the low byte is set; reading 9 as a word relies on byte 79 being zero.
  gfxtest::BytesOf(pdev_.settings)[78] = 9;  // dmPaperSize, DDMID 8
  const LONG big = 0x12345678;
  std::memcpy(gfxtest::BytesOf(pdev_.settings) + 324, &big, 4);  // DDMID 273
  PutText(gfxtest::BytesOf(pdev_.settings) + 102, u"Letter");    // DDMID 19, in the DEVMODE
  PutText(printerData_.bytes + 20, u"Tray 2");  // DDMID 5121, in the PrinterData block

  EXPECT_EQ(job_GetSettingWord(&pdev_, DDMID_PAPER_SIZE), 9);
  EXPECT_EQ(job_GetSettingLong(&pdev_, DDMID_ADJUST_GROUPS), big);
  // A word read of a long keeps the low 16 bits of 0x12345678.
  EXPECT_EQ(job_GetSettingWord(&pdev_, DDMID_ADJUST_GROUPS), 0x5678);
  const WCHAR* form = job_GetSettingString(&pdev_, DDMID_FORM_NAME);
  ASSERT_NE(form, nullptr);
  // The text is handed out in place, not copied, so it lives only as long as the Pdev's buffer.
  EXPECT_EQ(reinterpret_cast<const BYTE*>(form), gfxtest::BytesOf(pdev_.settings) + 102);
  EXPECT_EQ(std::u16string(form), u"Letter");
  const WCHAR* tray = job_GetSettingString(&pdev_, DDMID_OWNER_NAME);
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(std::u16string(tray), u"Tray 2");
}

TEST_F(JobSettings, UnreadableSettingsAnswerZeroOrNone) {
  EXPECT_EQ(job_GetSettingWord(&pdev_, 0x1234), 0);
  EXPECT_EQ(job_GetSettingLong(&pdev_, 0x1234), 0);
  EXPECT_EQ(job_GetSettingString(&pdev_, 0x1234), nullptr);
  // A number is never handed out as a text.
  gfxtest::BytesOf(pdev_.settings)[78] = 9;
  // The value is planted first so that null comes from its type, not from a missing setting.
  EXPECT_EQ(job_GetSettingString(&pdev_, DDMID_PAPER_SIZE), nullptr);
  EXPECT_EQ(job_GetSettingWord(nullptr, DDMID_PAPER_SIZE), 0);
}

}  // namespace
