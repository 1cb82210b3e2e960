/*
 * Checks the folder, temporary-file and path-name calls of the platform against a simulated C:
 * drive. The control functions set the user name and the clock, and the Windows calls then have to
 * show the effect in paths and file times. Much of it is about the size protocol: a buffer that is
 * too small gives the length needed with the NUL, a sufficient one the length without it. Relative
 * paths are resolved against the current folder, which starts as C:\Windows\System32.
 */
#include <platform/control.h>

#include "platform_test.h"

#include <cstdio>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

using FileFoldersTest = vorn::testing::PlatformTest;

TEST_F(FileFoldersTest, WellKnownFoldersWithSizeQueries) {
  struct Case {
    const char* name;
    std::u16string expected;
    // Takes size and buffer in one order for the four calls, since GetWindowsDirectoryW and
    // GetSystemDirectoryW want the buffer first and the other two the size.
    std::function<DWORD(DWORD, WCHAR*)> call;
  };
  // clang-format off
  const Case cases[] = {
      {"windows", u"C:\\Windows", [](DWORD n, WCHAR* b) { return GetWindowsDirectoryW(b, n); }},
      {"system", u"C:\\Windows\\System32", [](DWORD n, WCHAR* b) { return GetSystemDirectoryW(b, n); }},
      {"current", u"C:\\Windows\\System32", [](DWORD n, WCHAR* b) { return GetCurrentDirectoryW(n, b); }},
      {"temporary", u"C:\\Users\\User\\AppData\\Local\\Temp\\", [](DWORD n, WCHAR* b) { return GetTempPathW(n, b); }},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto length = static_cast<DWORD>(c.expected.size());
    // For "C:\Windows", 10 characters long, a null buffer or one of 4 or 10 characters gives 11,
    // and one of 11 gives 10. A caller can therefore tell success by an answer smaller than the
    // size it passed.
    EXPECT_EQ(c.call(0, nullptr), length + 1);
    WCHAR small[4] = {u'z', u'z', u'z', u'z'};
    EXPECT_EQ(c.call(4, small), length + 1);
    WCHAR exact[MAX_PATH];
    EXPECT_EQ(c.call(length, exact), length + 1);  // no room for the NUL
    EXPECT_EQ(c.call(length + 1, exact), length);
    EXPECT_EQ(std::u16string(exact), c.expected);
    // The folder has to exist as well as be named, with or without a backslash at its end.
    EXPECT_EQ(GetFileAttributesW(exact), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  }
  ASSERT_TRUE(CreateDirectoryW(u"C:\\work", nullptr));
  // The path is given in another case and with a closing backslash, yet it reads back as the
  // folder was created: "C:\work", 7 characters.
  EXPECT_TRUE(SetCurrentDirectoryW(u"c:\\WORK\\"));
  WCHAR current[MAX_PATH];
  EXPECT_EQ(GetCurrentDirectoryW(MAX_PATH, current), 7u);
  EXPECT_EQ(std::u16string(current), u"C:\\work");
  EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\missing"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileFoldersTest, TemporaryFolderIsTheCurrentUsers) {
  // The folder is looked up after the name is set, and the attribute check below needs it to exist
  // for the new user too.
  ctl::SetUserName(u"Akiko");
  WCHAR folder[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
  EXPECT_EQ(std::u16string(folder), u"C:\\Users\\Akiko\\AppData\\Local\\Temp\\");
  EXPECT_EQ(GetFileAttributesW(folder), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  char narrow[MAX_PATH];
  // The narrow call counts the same way, 34 characters without the NUL.
  EXPECT_EQ(GetTempPathA(MAX_PATH, narrow), 34u);
  EXPECT_STREQ(narrow, "C:\\Users\\Akiko\\AppData\\Local\\Temp\\");
}

// A write gives the file the platform clock's time, whether the clock is
// set, shifted from the host's or the host's own (whose file times the
// host may keep a clock tick coarse).
TEST_F(FileFoldersTest, WriteTimesFollowThePlatformClock) {
  struct Case {
    const char* name;
    std::function<void()> set_clock;
    ULONGLONG slack;  // in 100 ns, either side
  };
  const Case cases[] = {
      {"set to noon", [] { ctl::SetClock(SYSTEMTIME{2024, 3, 0, 15, 12, 0, 0, 0}); }, 0},
      {"the host's, an hour on", [] { ctl::AdvanceClock(3600 * 1000); }, 1000000},
      {"the host's", [] {}, 1000000},
  };
  // Joins the two halves of a FILETIME into one number, so that times can be compared and slack
  // added.
  auto ticks = [](const FILETIME& ft) {
    return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the setting or shift of the previous case; without it the plain host clock would still
    // run an hour ahead.
    ctl::UseHostClock();
    c.set_clock();
    // CREATE_NEW fails on a file that is there. On the first pass there is nothing to delete, and
    // the result is ignored.
    DeleteFileW(u"C:\\stamped.txt");
    DeleteFileW(u"C:\\stamped.ini");
    HANDLE file = CreateFileW(u"C:\\stamped.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Puts a minute between creation and writing. That is 600000000 ticks against a slack of
    // 1000000 (0.1 s), so the time of creation cannot pass for the time of the write.
    ctl::AdvanceClock(60 * 1000);
    FILETIME before{};
    GetSystemTimeAsFileTime(&before);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "x", 1, &written, nullptr));
    // The profile call writes its file without a handle from the test, so it is checked as a
    // second way to a time stamp.
    ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"v", u"C:\\stamped.ini"));
    FILETIME after{};
    GetSystemTimeAsFileTime(&after);
    CloseHandle(file);
    for (const char16_t* path : {u"C:\\stamped.txt", u"C:\\stamped.ini"}) {
      WIN32_FILE_ATTRIBUTE_DATA data{};
      ASSERT_TRUE(GetFileAttributesExW(path, GetFileExInfoStandard, &data));
      ULONGLONG when = ticks(data.ftLastWriteTime);
      // Slack is added on this side rather than taken from the other, which keeps the unsigned
      // numbers from wrapping below zero.
      EXPECT_GE(when + c.slack, ticks(before));
      EXPECT_LE(when, ticks(after) + c.slack);
    }
  }
  ctl::UseHostClock();
}

TEST_F(FileFoldersTest, TempFileNames) {
  WCHAR folder[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
  WCHAR first[MAX_PATH];
  WCHAR second[MAX_PATH];
  // With 0 as the number, the call picks one itself and creates the file to reserve the name. Only
  // the first three letters of the prefix are used, so QVPX gives QVP.
  UINT a = GetTempFileNameW(folder, u"QVPX", 0, first);
  UINT b = GetTempFileNameW(folder, u"QVP", 0, second);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", a);
  std::u16string expected = std::u16string(folder) + u"QVP";
  for (const char* p = hex; *p != 0; ++p) {
    expected += static_cast<char16_t>(*p);
  }
  EXPECT_EQ(std::u16string(first), expected + u".TMP");
  for (const WCHAR* made : {first, second}) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(made, GetFileExInfoStandard, &data));
    // Both files exist and are empty; the caller is left to fill or delete them.
    EXPECT_EQ(data.nFileSizeLow, 0u);
  }

  struct Case {
    const char* name;
    const char16_t* folder;
    const char16_t* prefix;
    // A number other than 0 is only formatted: its low 16 bits become four hex digits, no file is
    // made and the folder need not exist. 0x12345 gives 2345.TMP but is returned whole. With 0 the
    // folder has to be there.
    UINT unique;
    UINT answer;
    const char16_t* result;
    DWORD error;
  };
  // clang-format off
  const Case cases[] = {
      {"number given: only formatted", u"C:\\nowhere", u"ab", 0x2A, 0x2A, u"C:\\nowhere\\ab002A.TMP", 0},
      {"low 16 bits of the number", u"C:\\x\\", u"", 0x12345, 0x12345, u"C:\\x\\2345.TMP", 0},
      {"null prefix", u"C:\\x\\", nullptr, 1, 1, u"C:\\x\\0001.TMP", 0},
      {"missing folder", u"C:\\nowhere", u"QVF", 0, 0, nullptr, ERROR_DIRECTORY},
      {"null folder", nullptr, u"QVF", 0, 0, nullptr, ERROR_INVALID_PARAMETER},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WCHAR name[MAX_PATH] = {};
    EXPECT_EQ(GetTempFileNameW(c.folder, c.prefix, c.unique, name), c.answer);
    if (c.result != nullptr) {
      EXPECT_EQ(std::u16string(name), c.result);
      // A given number must not leave a file behind.
      EXPECT_EQ(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES);
    } else {
      EXPECT_EQ(GetLastError(), c.error);
    }
  }
  char narrow[MAX_PATH];
  EXPECT_NE(GetTempFileNameA("C:\\Windows", "QVF", 0, narrow), 0u);
  // Only the first 14 characters are fixed, the folder and the prefix; the digits after them are
  // the call's choice.
  EXPECT_EQ(std::string(narrow).substr(0, 14), "C:\\Windows\\QVF");
}

TEST_F(FileFoldersTest, ShortAndFullPathNames) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Long Folder Name", nullptr));
  WCHAR buffer[MAX_PATH];
  // The drive has no short alias for this folder, so the long name comes back, 19 characters. With
  // room for 5 the answer is 20, which counts the NUL.
  EXPECT_EQ(GetShortPathNameW(u"C:\\Long Folder Name", buffer, MAX_PATH), 19u);
  EXPECT_EQ(std::u16string(buffer), u"C:\\Long Folder Name");
  EXPECT_EQ(GetShortPathNameW(u"C:\\Long Folder Name", buffer, 5), 20u);
  // Source and target may be the same buffer. It is first widened to MAX_PATH, so that the size
  // passed is true.
  std::u16string in_place = u"C:\\Long Folder Name";
  in_place.resize(MAX_PATH);
  EXPECT_EQ(GetShortPathNameW(in_place.data(), in_place.data(), MAX_PATH), 19u);
  // A short name needs an existing path, while GetFullPathNameW below works on the text alone and
  // accepts missing files.
  EXPECT_EQ(GetShortPathNameW(u"C:\\Missing", buffer, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  struct Case {
    const char16_t* in;
    const char16_t* out;
    // Null where the path ends in a backslash and so names no file. In the first case "." is
    // dropped, ".." removes "b", and c.txt is left as the last part.
    const char16_t* file_part;
  };
  const Case cases[] = {
      {u"c:\\a\\.\\b\\..\\c.txt", u"C:\\a\\c.txt", u"c.txt"},
      {u"C:/a/b/", u"C:\\a\\b\\", nullptr},
      {u"C:\\..\\..", u"C:\\", nullptr},
      {u"name.ini", u"C:\\Windows\\System32\\name.ini", u"name.ini"},
      {u"..\\x", u"C:\\Windows\\x", u"x"},
      {u"\\top", u"C:\\top", u"top"},
      {u"D:rel", u"D:\\rel", u"rel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.in)));
    WCHAR* part = nullptr;
    std::u16string expected = c.out;
    ASSERT_EQ(GetFullPathNameW(c.in, MAX_PATH, buffer, &part), expected.size());
    EXPECT_EQ(std::u16string(buffer), expected);
    // A string cannot be built from a null pointer, so both sides put a marker in its place.
    EXPECT_EQ(part == nullptr ? std::u16string(u"(none)") : std::u16string(part),
              c.file_part == nullptr ? u"(none)" : c.file_part);
  }
  EXPECT_EQ(GetFullPathNameW(u"C:\\abc", 3, buffer, nullptr), 7u);
  EXPECT_EQ(GetFullPathNameW(nullptr, MAX_PATH, buffer, nullptr), 0u);
}

}  // namespace
