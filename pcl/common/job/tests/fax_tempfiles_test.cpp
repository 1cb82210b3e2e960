// The list of settings transfer files in the user's registry and its purge.
#include "job/fax.h"

#include "stores/blob.h"

#include "driver_fixture.h"

#include <platform/control/files.h>
#include <platform/control/sysinfo.h>

#include <string>
#include <vector>

namespace {

// Each value under this key of the current user stands for one registered file.
constexpr WCHAR kKey[] = u"Software\\Tessaly\\QV Printer Driver Data\\TempFile";

class FaxTempFilesTest : public pcltest::DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    // The third field is the weekday, not the day. The clock is fixed so that the file ages below
    // are exact.
    SYSTEMTIME now{2026, 12, 1, 14, 12, 0, 0, 0};
    ctl::SetClock(now);
    SystemTimeToFileTime(&now, &now_);
  }

  // Returns the value names in the order the registry enumerates them, or an empty list while the
  // key does not exist.
  std::vector<std::u16string> Names() {
    std::vector<std::u16string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
    for (DWORD i = 0;; ++i) {
      WCHAR name[64];
      // The call overwrites this with the length of the name found, so it must be set again for
      // each value.
      DWORD chars = 64;
      if (RegEnumValueW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        break;
      names.push_back(name);
    }
    RegCloseKey(key);
    return names;
  }

  // A file written days ago (by the platform's clock).
  void Age(const std::u16string& path, int days) {
    ULONGLONG t = ULONGLONG(now_.dwHighDateTime) << 32 | now_.dwLowDateTime;
    // File times count units of 100 nanoseconds, ten million to the second, so one day is 86400
    // times that.
    t -= ULONGLONG(days) * 86400ULL * 10000000ULL;
    ASSERT_TRUE(ctl::SetFileLastWriteTime(path, FILETIME{DWORD(t), DWORD(t >> 32)}));
  }

  static bool Exists(const std::u16string& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  FILETIME now_{};
};

TEST_F(FaxTempFilesTest, EntriesAreListedOncePerOwnerInTheFirstFreeNumber) {
  // Made-up handles that serve only to tell one owner from another; no window stands behind them.
  const auto window = reinterpret_cast<HWND>(0x1000);
  const auto other = reinterpret_cast<HWND>(0x2000);
  const auto instance = reinterpret_cast<HINSTANCE>(0x3000);
  fax_RegisterTempFile(u"C:\\t\\a.tmp", window, instance);
  // Differs from the first path only in case, so it counts as the same file and adds no entry.
  fax_RegisterTempFile(u"C:\\T\\A.TMP", window, instance);
  EXPECT_EQ(Names().size(), 1u) << "the same file of the same window";
  fax_RegisterTempFile(u"C:\\t\\a.tmp", other, instance);
  fax_RegisterTempFile(u"C:\\t\\b.tmp", other, instance);
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"DFaxInfo_1", u"DFaxInfo_2", u"DFaxInfo_3"}));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  // Leaves a gap between 1 and 3. The next file takes the free number 2 and not 4, and is
  // enumerated last because its value was added last.
  RegDeleteValueW(key, u"DFaxInfo_2");
  RegCloseKey(key);
  fax_RegisterTempFile(u"C:\\t\\c.tmp", other, instance);
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"DFaxInfo_1", u"DFaxInfo_3", u"DFaxInfo_2"}));
  EXPECT_TRUE(fax_IsTempInfoName(u"DFaxInfo_12"));
  // The name test respects case, unlike the comparison of paths.
  EXPECT_FALSE(fax_IsTempInfoName(u"dfaxinfo_1"));
}

TEST_F(FaxTempFilesTest, PurgeDeletesOnlyOldTransferFilesOfTheDriversOwn) {
  WCHAR young[MAX_PATH];
  WCHAR old[MAX_PATH];
  WCHAR gone[MAX_PATH];
  ASSERT_TRUE(blob_CreateTransferFile(young));
  ASSERT_TRUE(blob_CreateTransferFile(old));
  ASSERT_TRUE(blob_CreateTransferFile(gone));
  CreateDirectoryW(u"C:\\Users", nullptr);
  const std::u16string foreign = u"C:\\Users\\precious.txt";
  WriteFile(foreign, "keep me");
  // Six and seven days lie on either side of the limit: a file seven days old is already purged.
  Age(young, 6);
  Age(old, 7);
  // Well past the limit, so age cannot be what keeps this file.
  Age(foreign, 30);
  for (const std::u16string& path :
       {std::u16string(young), std::u16string(old), std::u16string(gone), foreign}) {
    fax_RegisterTempFile(path.c_str(), reinterpret_cast<HWND>(0x1000),
                         reinterpret_cast<HINSTANCE>(0x3000));
  }
  // Deleted only after it was registered, so that its entry outlives the file and the purge has to
  // drop an entry with nothing behind it.
  ASSERT_TRUE(DeleteFileW(gone));
  fax_PurgeAllTempFiles();
  EXPECT_TRUE(Exists(young));
  EXPECT_FALSE(Exists(old));
  EXPECT_TRUE(Exists(foreign)) << "a listed file not of the driver's own is never deleted";
  // The foreign file stays on disk but loses its entry, as do the old file and the one already
  // gone.
  EXPECT_EQ(Names().size(), 1u) << "only the young file stays listed";
}

}  // namespace
