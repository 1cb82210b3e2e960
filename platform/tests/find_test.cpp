/*
 * Runs FindFirstFileW, FindNextFileW and FindClose over a small C:\Data folder and checks
 * matching, result order, entry data and errors. The Find helper walks a whole search, from first
 * match to close, and returns the names in the order given. The other tests drive the handle
 * themselves to check when it is valid and which calls accept it.
 */
#include <platform/control.h>

#include "platform_test.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

class FindTest : public vorn::testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    auto dir = Root() / "c" / "Data";
    std::filesystem::create_directories(dir / "Sub");
    for (const char* name : {"a.txt", "B.TXT", "c.log", "readme"}) {
      // Each file holds its own name, which fixes its size: c.log is 5 bytes long.
      std::ofstream(dir / name) << name;
    }
  }

  // Names FindFirstFileW/FindNextFileW hand out for a pattern, in order;
  // the error when nothing is found.
  static std::vector<std::u16string> Find(const char16_t* pattern, DWORD* error = nullptr) {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(pattern, &data);
    if (find == INVALID_HANDLE_VALUE) {
      // The error is written only when nothing was found, so a caller that presets 0 still reads 0
      // after a successful search.
      if (error != nullptr) {
        *error = GetLastError();
      }
      return names;
    }
    // FindFirstFileW has already filled in the first match, so the name is taken before asking for
    // the next.
    do {
      names.emplace_back(data.cFileName);
    } while (FindNextFileW(find, &data));
    // Tells a finished search from a broken one, and is read before FindClose can change the last
    // error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(find));
    return names;
  }
};

TEST_F(FindTest, WildcardsWithoutRegardToCase) {
  using Names = std::vector<std::u16string>;
  struct Case {
    const char16_t* pattern;
    Names names;
    DWORD error;
  };
  const Case cases[] = {
      {u"C:\\Data\\*", {u".", u"..", u"a.txt", u"B.TXT", u"c.log", u"readme", u"Sub"}, 0},
      {u"C:\\data\\*.*", {u".", u"..", u"a.txt", u"B.TXT", u"c.log", u"readme", u"Sub"}, 0},
      {u"c:/DATA/*.TXT", {u"a.txt", u"B.TXT"}, 0},
      {u"C:\\Data\\?.log", {u"c.log"}, 0},
      {u"C:\\Data\\*e*", {u"readme"}, 0},
      {u"C:\\Data\\A.TXT", {u"a.txt"}, 0},
      {u"C:\\Data\\s?b", {u"Sub"}, 0},
      {u"C:\\Data\\??", {u".."}, 0},
      {u"C:\\*", {u"Data", u"Users", u"Windows"}, 0},
      {u"C:\\Data\\*.doc", {}, ERROR_FILE_NOT_FOUND},
      {u"C:\\Data\\", {}, ERROR_FILE_NOT_FOUND},
      {u"C:\\Missing\\*", {}, ERROR_PATH_NOT_FOUND},
      {u"C:\\Data\\a|b", {}, ERROR_INVALID_NAME},
      {u"Data\\*", {}, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.pattern)));
    DWORD error = 0;
    EXPECT_EQ(Find(c.pattern, &error), c.names);
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(FindTest, EntriesCarryAttributesSizesAndWriteTimes) {
  const FILETIME when{0x12345600, 0x01D00000};
  ASSERT_TRUE(ctl::SetFileLastWriteTime(u"C:\\Data\\c.log", when));
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(u"C:\\Data\\C.LOG", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, when.dwHighDateTime);
  EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, when.dwLowDateTime);
  // The pattern has no wildcard, so there is no second match.
  EXPECT_FALSE(FindNextFileW(find, &data));
  // The refused CloseHandle must leave the search open, as the FindClose after it still succeeds.
  EXPECT_FALSE(CloseHandle(find));  // find handles have their own closer
  EXPECT_TRUE(FindClose(find));
  EXPECT_FALSE(FindClose(find));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  find = FindFirstFileW(u"C:\\Data\\Sub", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  FindClose(find);

  WIN32_FIND_DATAA narrow{};
  find = FindFirstFileA("C:\\Data\\*.log", &narrow);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(narrow.cFileName, "c.log");
  EXPECT_EQ(narrow.ftLastWriteTime.dwLowDateTime, when.dwLowDateTime);
  FindClose(find);
}

TEST_F(FindTest, BadArguments) {
  WIN32_FIND_DATAW data{};
  EXPECT_EQ(FindFirstFileW(nullptr, &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(FindFirstFileW(u"C:\\Data\\*", nullptr), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(FindNextFileW(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x4444)), &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  HANDLE file = CreateFileW(u"C:\\Data\\a.txt", GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  EXPECT_FALSE(FindNextFileW(file, &data));  // a file handle is no find handle
  EXPECT_FALSE(FindClose(file));
  // The file handle has to survive both refused calls.
  EXPECT_TRUE(CloseHandle(file));
}

}  // namespace
