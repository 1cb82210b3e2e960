#include <platform/control.h>

#include "platform_test.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using PathMappingTest = vorn::testing::PlatformTest;

TEST_F(PathMappingTest, MapsDrivesSeparatorsDotsAndCase) {
  fs::create_directories(Root() / "c" / "Program Files" / "Vorn");
  struct Case {
    const char* name;
    std::u16string path;
    const char* host;  // under the root
  };
  const Case cases[] = {
      {"backslashes", u"C:\\a\\b.txt", "c/a/b.txt"},
      {"forward slashes, small drive", u"c:/a/b.txt", "c/a/b.txt"},
      {"doubled separators", u"C:\\\\a//b.txt", "c/a/b.txt"},
      {"other drive", u"D:\\x", "d/x"},
      {"dot and dot-dot", u"C:\\a\\.\\b\\..\\c", "c/a/c"},
      {"dot-dot stays on the drive", u"C:\\..\\..\\x", "c/x"},
      {"dot-dot back to the top", u"C:\\a\\..\\..\\..\\d\\x", "c/d/x"},
      {"existing names without regard to case", u"c:\\PROGRAM FILES\\vorn\\New.TXT",
       "c/Program Files/Vorn/New.TXT"},
      {"trailing dots and blanks dropped", u"C:\\name. .", "c/name"},
      {"drive top", u"C:\\", "c"},
      {"long-path prefix", u"\\\\?\\C:\\a", "c/a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ctl::HostPath(c.path), Root() / c.host);
  }
}

TEST_F(PathMappingTest, UnmappablePathsFailWithTheWindowsError) {
  std::u16string long_path = u"C:\\" + std::u16string(MAX_PATH, u'a');
  std::u16string long_name = u"\\\\?\\C:\\" + std::u16string(256, u'a');
  std::u16string long_but_prefixed =
      u"\\\\?\\C:\\" + std::u16string(200, u'a') + u"\\" + std::u16string(200, u'b');
  struct Case {
    const char* name;
    std::u16string path;
    DWORD error;
  };
  const Case cases[] = {
      {"network path", u"\\\\server\\share\\x", ERROR_BAD_NETPATH},
      {"relative", u"folder\\x", ERROR_PATH_NOT_FOUND},
      {"drive-relative", u"C:x", ERROR_PATH_NOT_FOUND},
      {"current-drive root", u"\\x", ERROR_PATH_NOT_FOUND},
      {"empty", u"", ERROR_PATH_NOT_FOUND},
      {"not a drive letter", u"1:\\x", ERROR_INVALID_NAME},
      {"invalid character", u"C:\\a<b", ERROR_INVALID_NAME},
      {"wildcard", u"C:\\a*", ERROR_INVALID_NAME},
      {"colon in a name", u"C:\\a\\b:c", ERROR_INVALID_NAME},
      {"control character", u"C:\\a\tb", ERROR_INVALID_NAME},
      {"path too long", long_path, ERROR_FILENAME_EXCED_RANGE},
      {"name too long", long_name, ERROR_FILENAME_EXCED_RANGE},
      {"long path with the prefix", long_but_prefixed, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetFileAttributesW(c.path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), c.error);
    HANDLE file = CreateFileW(c.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_EQ(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_TRUE(ctl::HostPath(u"\\\\server\\share").empty());
  EXPECT_FALSE(ctl::HostPath(long_but_prefixed).empty());
}

TEST_F(PathMappingTest, NewNamesKeepTheirCase) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\MixedCase", nullptr));
  HANDLE file =
      CreateFileW(u"c:\\mixedcase\\ReadMe.Txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_TRUE(fs::exists(Root() / "c" / "MixedCase" / "ReadMe.Txt"));
  EXPECT_NE(GetFileAttributesW(u"C:\\MIXEDCASE\\README.TXT"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(PathMappingTest, HostPathsMapBack) {
  EXPECT_EQ(ctl::WindowsPath(Root() / "c" / "Windows" / "x.ini"), u"C:\\Windows\\x.ini");
  EXPECT_EQ(ctl::WindowsPath(Root() / "d"), u"D:\\");
  EXPECT_EQ(ctl::WindowsPath(Root() / "c" / ".." / "d" / "y"), u"D:\\y");
  EXPECT_EQ(ctl::WindowsPath(Root()), u"");
  EXPECT_EQ(ctl::WindowsPath(Root() / ".share"), u"");
  EXPECT_EQ(ctl::WindowsPath(Root().parent_path()), u"");
  // Existing paths, dots and all, and the root reached through a link.
  fs::create_directories(Root() / "d" / "z");
  EXPECT_EQ(ctl::WindowsPath(Root() / "c" / ".." / "d" / "z"), u"D:\\z");
  EXPECT_EQ(ctl::WindowsPath(Root() / "d" / "z" / ".." / ".." / ".." / "x"), u"");
  const fs::path linked = Root().parent_path() / (Root().filename().string() + "-link");
  fs::create_directory_symlink(Root(), linked);
  EXPECT_EQ(ctl::WindowsPath(linked / "d" / "z"), u"D:\\z");
  ctl::Reset(linked.string());
  EXPECT_EQ(ctl::WindowsPath(linked / "d" / "z"), u"D:\\z");
  EXPECT_EQ(ctl::WindowsPath(Root() / "d" / "z"), u"D:\\z");
  fs::remove(linked);
}

// Names looked up in another case or missing in a folder whose listing is
// kept (its times lie well before the clock): a file made, renamed or
// removed there afterwards is seen at the next lookup.
TEST_F(PathMappingTest, AKeptFolderListingSeesLaterChanges) {
  const fs::path folder = Root() / "c" / "Drv";
  fs::create_directories(folder);
  std::ofstream(folder / "Model.Ddd") << "model";
  // The clock an hour on: the folder's times have settled.
  const std::time_t later = std::time(nullptr) + 3600;
  std::tm utc{};
  gmtime_r(&later, &utc);
  ctl::SetClock(SYSTEMTIME{static_cast<WORD>(utc.tm_year + 1900), static_cast<WORD>(utc.tm_mon + 1),
                           0, static_cast<WORD>(utc.tm_mday), static_cast<WORD>(utc.tm_hour),
                           static_cast<WORD>(utc.tm_min), static_cast<WORD>(utc.tm_sec), 0});
  // A change lands on the folder's times; where the file system's clock
  // tick has not moved on since the listing, one more change moves them.
  const auto change = [&](const std::function<void()>& make) {
    struct stat before {};
    ASSERT_EQ(::stat(folder.c_str(), &before), 0);
    make();
    const auto moved = [&] {
      struct stat after {};
      return ::stat(folder.c_str(), &after) == 0 &&
             (after.st_mtim.tv_nsec != before.st_mtim.tv_nsec ||
              after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
              after.st_ctim.tv_nsec != before.st_ctim.tv_nsec ||
              after.st_ctim.tv_sec != before.st_ctim.tv_sec);
    };
    ASSERT_TRUE(vorn::testing::WaitUntil(moved, [&] {
      std::ofstream(folder / ".tick") << "";
      fs::remove(folder / ".tick");
    }));
  };
  const auto there = [](const char16_t* path) {
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
  };
  EXPECT_FALSE(there(u"C:\\Drv\\policy.cfg"));
  EXPECT_TRUE(there(u"C:\\Drv\\MODEL.DDD"));
  change([&] { std::ofstream(folder / "POLICY.CFG") << "policy"; });
  EXPECT_TRUE(there(u"C:\\Drv\\policy.cfg"));
  change([&] { fs::rename(folder / "POLICY.CFG", folder / "Other.cfg"); });
  EXPECT_FALSE(there(u"C:\\Drv\\policy.cfg"));
  EXPECT_TRUE(there(u"C:\\Drv\\other.CFG"));
  change([&] { fs::remove(folder / "Other.cfg"); });
  EXPECT_FALSE(there(u"C:\\Drv\\other.cfg"));
  EXPECT_TRUE(there(u"C:\\Drv\\model.ddd"));
  ctl::UseHostClock();
}

// Links planted inside the system root: a file or folder reached through
// one that leads out of the root is refused as access denied and nothing is
// made outside; a link that stays inside the root still works.
TEST_F(PathMappingTest, LinksLeadingOutOfTheRootAreRefused) {
  // Everything outside the root that a link reaches lies in a folder of the
  // test's own.
  const fs::path holder = Root().parent_path() / (Root().filename().string() + "-outside");
  const fs::path outside = holder / "x";
  fs::create_directories(outside);
  std::ofstream(outside / "kept.txt") << "kept";
  const fs::path out = Root() / "c" / "Out";
  fs::create_directories(out / "inner");
  fs::create_directory_symlink(outside, out / "away");
  fs::create_symlink(outside / "kept.txt", out / "file.prn");
  fs::create_symlink(outside / "new.txt", out / "dangling.prn");
  fs::create_directory_symlink(out / "inner", out / "near");
  fs::create_directory_symlink("../..", out / "inner" / "up");
  // Read by its words the target stays in Out; through the linked folder
  // it leads to the folder that holds the root.
  fs::create_directories(outside / "a");
  fs::create_symlink("away/a/../../escaped.txt", out / "sneaky.prn");
  // A drive whose folder is a link out of the root.
  std::error_code ec;
  fs::remove_all(Root() / "d", ec);
  fs::create_directory_symlink(outside, Root() / "d");
  const struct {
    const char* name;
    std::u16string path;
    bool allowed;
  } cases[] = {
      {"file in a linked folder", u"C:\\Out\\away\\job.prn", false},
      {"folder in a linked folder", u"C:\\Out\\away\\sub\\job.prn", false},
      {"linked file", u"C:\\Out\\file.prn", false},
      {"link to a file not yet there", u"C:\\Out\\dangling.prn", false},
      {"link inside the root", u"C:\\Out\\near\\job.prn", true},
      {"relative link up to the drive", u"C:\\Out\\inner\\up\\top.prn", true},
      {"relative link through a linked folder", u"C:\\Out\\sneaky.prn", false},
      {"file on a linked drive", u"D:\\job.prn", false},
      {"folder on a linked drive", u"d:\\A\\job.prn", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE file = CreateFileW(c.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.allowed);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
    } else {
      EXPECT_EQ(GetLastError(), DWORD{ERROR_ACCESS_DENIED});
    }
  }
  EXPECT_FALSE(CreateDirectoryW(u"C:\\Out\\away\\made", nullptr));
  EXPECT_FALSE(DeleteFileW(u"C:\\Out\\away\\kept.txt"));
  EXPECT_TRUE(fs::exists(out / "inner" / "job.prn"));
  EXPECT_TRUE(fs::exists(Root() / "c" / "top.prn"));
  // The outside folder holds what it held.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(outside)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "kept.txt"}));
  EXPECT_FALSE(fs::exists(outside.parent_path() / "escaped.txt"));
  std::ifstream kept(outside / "kept.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
  fs::remove_all(holder);
}

}  // namespace
