// The resource container, user paper names and the file helpers.
#include "driver_fixture.h"

#include <cstring>

namespace {

using pcltest::kDriverDir;

using UtlResourceTest = pcltest::DriverTest;

// Slots count from zero but names from one, so slot 4 gives a name ending in 5. The buffer has the
// full size that utl_MakeUserPaperName expects, since no size is passed to it.
std::u16string UserPaperName(WORD slot) {
  WCHAR name[UTL_USER_PAPER_NAME_CHARS] = {};
  EXPECT_TRUE(utl_MakeUserPaperName(slot, name));
  return name;
}

TEST_F(UtlResourceTest, LoadsTheContainerOnceAndFreesItWithThePaths) {
  Install("pcl_testres", u"testres.dll");
  LoadHost();
  const HMODULE container = utl_GetResourceModule();
  ASSERT_NE(container, nullptr);
  // Both getters hand out the module already loaded, not another one.
  EXPECT_EQ(utl_ResourceModule(), container);
  EXPECT_EQ(dm_GetResourceHandle(), container);
  WCHAR text[32] = {};
  // LoadStringW returns the number of characters copied, without the NUL.
  EXPECT_EQ(LoadStringW(container, 16, text, 32), 8);
  dm_ResetModulePaths();
  EXPECT_EQ(dm_GetResourceHandle(), nullptr);
  // Its only reference went with the paths.
  EXPECT_FALSE(FreeLibrary(container));
}

TEST_F(UtlResourceTest, NoContainerWithoutModulePaths) {
  Install("pcl_testres", u"testres.dll");
  // LoadHost is not called, so there are no module paths; the container file being installed is
  // not enough for it to be found.
  EXPECT_EQ(utl_GetResourceModule(), nullptr);
}

TEST_F(UtlResourceTest, UserPaperNamesNumberTheBaseText) {
  Install("pcl_testres", u"testres.dll");
  LoadHost();
  EXPECT_EQ(UserPaperName(4), u"Custom5");
  EXPECT_EQ(UserPaperName(0), u"Custom1");
  // The highest slot gives 65536, so the number must be worked out in more than the 16 bits of a
  // WORD, where it would wrap to 0.
  EXPECT_EQ(UserPaperName(65535), u"Custom65536");
  EXPECT_FALSE(utl_MakeUserPaperName(1, nullptr));
}

TEST_F(UtlResourceTest, UserPaperNamesFallBackToTheBuiltInText) {
  LoadHost();  // no container installed
  // The built-in base text is numbered in the same way, slot plus one.
  EXPECT_EQ(UserPaperName(1), u"ユーザー定義2");
}

TEST_F(UtlResourceTest, MapsFilesReadOnly) {
  WriteFile(u"C:\\data.bin", "0123456789");
  const void* view = nullptr;
  const void* same = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(utl_MapFileReadOnly(u"C:\\data.bin", &view, &same, &size));
  EXPECT_EQ(view, same);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(std::memcmp(view, "0123456789", 10), 0);
  // The file stays free for others to read while the view exists.
  const HANDLE reader = CreateFileW(u"C:\\data.bin", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  CloseHandle(reader);
  // The view belongs to the caller, who has to unmap it.
  UnmapViewOfFile(view);

  view = nullptr;
  EXPECT_FALSE(utl_MapFileReadOnly(u"C:\\missing.bin", &view, nullptr, nullptr));
  EXPECT_EQ(view, nullptr);
  // The file exists, so it is the missing view pointer that is refused.
  EXPECT_FALSE(utl_MapFileReadOnly(u"C:\\data.bin", nullptr, nullptr, nullptr));
}

TEST_F(UtlResourceTest, TellsTheAgeOfFiles) {
  SYSTEMTIME now{};
  now.wYear = 2026;
  now.wMonth = 1;
  now.wDay = 10;
  now.wHour = 12;
  // The clock is fixed, so the age of the file is an exact number of seconds and the limits below
  // can be tested to the second.
  ctl::SetClock(now);
  WriteFile(u"C:\\old.tmp", "x");
  SYSTEMTIME written = now;
  written.wMinute = 0;
  written.wHour = 11;  // an hour ago
  FILETIME time{};
  ASSERT_TRUE(SystemTimeToFileTime(&written, &time));
  ASSERT_TRUE(ctl::SetFileLastWriteTime(u"C:\\old.tmp", time));
  // The file is exactly 12:00 - 11:00 = 3600 seconds old. An age equal to the limit already counts
  // as older; one second more does not.
  EXPECT_TRUE(utl_IsFileOlderThan(u"C:\\old.tmp", 3600));
  EXPECT_FALSE(utl_IsFileOlderThan(u"C:\\old.tmp", 3601));
  // A file that cannot be found is not old, even with a limit of 0, so false does not prove that a
  // recent file exists.
  EXPECT_FALSE(utl_IsFileOlderThan(u"C:\\missing.tmp", 0));
  EXPECT_TRUE(utl_DeleteFile(u"C:\\old.tmp"));
  EXPECT_FALSE(utl_IsFileOlderThan(u"C:\\old.tmp", 0));
}

}  // namespace
