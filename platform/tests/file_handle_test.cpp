/*
 * Checks file handles from opening to closing: what a disposition does to a file that is missing
 * or present, which opens may exist side by side, and which error a bad handle or argument gives.
 * The tests open through one helper and read and write through two more, so the cases differ only
 * in the arguments under test. Handles have to be closed between steps, because an open with share
 * mode 0 keeps others out, even within the same process. The last test shows that a reset of the
 * platform ends the handles but keeps the files.
 */
#include <platform/control.h>

#include "platform_test.h"

#include <string>

namespace {

class FileHandleTest : public vorn::testing::PlatformTest {
 protected:
  HANDLE Open(const char16_t* path, DWORD access, DWORD share, DWORD disposition) {
    return CreateFileW(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  // Reads once from the current position, 64 bytes at most, and cuts the string to what arrived.
  // At the end of the file that is an empty string. The file pointer moves on by as much.
  static std::string ReadAll(HANDLE file) {
    std::string text(64, '\0');
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &read, nullptr));
    text.resize(read);
    return text;
  }

  // Returns void because ASSERT macros need it. A failed assertion leaves only this helper, and
  // the calling test goes on.
  static void Write(HANDLE file, std::string_view text) {
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
    ASSERT_EQ(written, text.size());
  }
};

TEST_F(FileHandleTest, WritesAndReadsBack) {
  HANDLE file = Open(u"C:\\data.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  Write(file, "hello world");
  // Six bytes skip "hello ", so the read gives "world". The size asked for afterwards is still 11,
  // whatever the position.
  EXPECT_EQ(SetFilePointer(file, 6, nullptr, FILE_BEGIN), 6u);
  EXPECT_EQ(ReadAll(file), "world");
  EXPECT_EQ(GetFileSize(file, nullptr), 11u);
  EXPECT_TRUE(CloseHandle(file));
  // Drive C: is the folder "c" under the test's root on the host, where the file has to appear.
  EXPECT_TRUE(std::filesystem::exists(Root() / "c" / "data.bin"));
}

TEST_F(FileHandleTest, DispositionsFollowWindows) {
  struct Case {
    const char* name;
    bool exists;
    DWORD disposition;
    bool opens;
    // Set on some successful opens too: CREATE_ALWAYS and OPEN_ALWAYS open a file that is present
    // and report ERROR_ALREADY_EXISTS.
    DWORD error;
    // Null where the file should not exist afterwards, which leaves nothing to read back.
    const char* content_after;
  };
  // clang-format off
  const Case cases[] = {
      {"create new, missing", false, CREATE_NEW, true, ERROR_SUCCESS, ""},
      {"create new, present", true, CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
      {"create always, missing", false, CREATE_ALWAYS, true, ERROR_SUCCESS, ""},
      {"create always, present", true, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
      {"open existing, missing", false, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"open existing, present", true, OPEN_EXISTING, true, ERROR_SUCCESS, "old"},
      {"open always, missing", false, OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
      {"open always, present", true, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
      {"truncate existing, missing", false, TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"truncate existing, present", true, TRUNCATE_EXISTING, true, ERROR_SUCCESS, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a missing file; those that need one write "old" into it first.
    DeleteFileW(u"C:\\f.txt");
    if (c.exists) {
      HANDLE seed = Open(u"C:\\f.txt", GENERIC_WRITE, 0, CREATE_NEW);
      Write(seed, "old");
      CloseHandle(seed);
    }
    HANDLE file = Open(u"C:\\f.txt", GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
    // Read before another call can replace it. A plain success has to set ERROR_SUCCESS, whatever
    // the earlier calls left.
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens);
    // Share mode 0 would make the reopening below fail, so this handle has to go first.
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
    }
    if (c.content_after != nullptr) {
      HANDLE check = Open(u"C:\\f.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
      ASSERT_NE(check, INVALID_HANDLE_VALUE);
      EXPECT_EQ(ReadAll(check), c.content_after);
      CloseHandle(check);
    }
  }
}

TEST_F(FileHandleTest, ShareModesHoldWithinTheProcess) {
  struct Case {
    const char* name;
    // Both directions have to agree: each open must share what the other one accesses. A writer
    // that shares reading lets a reader in by its own terms, but is refused if that reader does
    // not share writing.
    DWORD first_access, first_share, second_access, second_share;
    bool second_opens;
  };
  constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE;
  // clang-format off
  const Case cases[] = {
      {"read/read shared", R, FILE_SHARE_READ, R, FILE_SHARE_READ, true},
      {"first denies read", R, 0, R, FILE_SHARE_READ, false},
      {"second denies the first's read", R, FILE_SHARE_READ, R, 0, false},
      {"first shares read only, second writes", R, FILE_SHARE_READ, W, FILE_SHARE_READ, false},
      {"write shared both ways", W, FILE_SHARE_READ | FILE_SHARE_WRITE, R | W, FILE_SHARE_READ | FILE_SHARE_WRITE,
       true},
      {"second does not share the first's write", W, FILE_SHARE_READ, R, FILE_SHARE_READ, false},
      {"no access takes part in nothing", 0, 0, R | W, 0, true},
  };
  // clang-format on
  HANDLE seed = Open(u"C:\\s.txt", GENERIC_WRITE, 0, CREATE_NEW);
  // The seed was opened without sharing and would block the cases below.
  CloseHandle(seed);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE first = Open(u"C:\\s.txt", c.first_access, c.first_share, OPEN_EXISTING);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    // Spelled in another case on purpose: sharing belongs to the file, not to the text of its
    // path.
    HANDLE second = Open(u"C:\\S.TXT", c.second_access, c.second_share, OPEN_EXISTING);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.second_opens);
    if (second == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    } else {
      CloseHandle(second);
    }
    // Left open, it would count against the opens of the next case.
    CloseHandle(first);
  }
}

TEST_F(FileHandleTest, UnknownHandlesAndBadArgumentsFailCleanly) {
  char buffer[4];
  DWORD count = 0;
  HANDLE bogus = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x7777770));
  // A number that no open returned, the value of a failed open and null all have to be refused
  // with the same error.
  for (HANDLE h : {bogus, INVALID_HANDLE_VALUE, static_cast<HANDLE>(nullptr)}) {
    EXPECT_FALSE(ReadFile(h, buffer, 4, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(WriteFile(h, buffer, 4, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
  }
  EXPECT_EQ(CreateFileW(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  HANDLE file = Open(u"C:\\x.bin", GENERIC_READ, 0, CREATE_NEW);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(ReadFile(file, nullptr, 4, &count, nullptr));
  // Without an OVERLAPPED the count is required, since the caller could not learn otherwise how
  // much was read.
  EXPECT_FALSE(ReadFile(file, buffer, 4, nullptr, nullptr));
  // The handle was opened for reading only, so the buffer is fine and the access is what fails.
  EXPECT_FALSE(WriteFile(file, "abcd", 4, &count, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Reading nothing succeeds, even though the new file is empty.
  EXPECT_TRUE(ReadFile(file, buffer, 0, &count, nullptr));
  EXPECT_TRUE(CloseHandle(file));
  // A closed handle is unknown from then on, so a second close fails like one that never existed.
  EXPECT_FALSE(CloseHandle(file));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(FileHandleTest, ResetClosesEveryHandle) {
  HANDLE file = Open(u"C:\\held.txt", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The same root is passed again, so the file stays on disk while the handle from before becomes
  // invalid.
  ctl::Reset(Root().string());
  DWORD written = 0;
  EXPECT_FALSE(WriteFile(file, "x", 1, &written, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // Neither open shares anything, so this one succeeds only if the reset also released the old
  // handle's share mode.
  HANDLE again = Open(u"C:\\held.txt", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
}

}  // namespace
