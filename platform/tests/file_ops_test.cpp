/*
 * Checks what happens to files and folders as a whole: moving the pointer and the end of a file,
 * running out of disk space, copying, moving, and making and removing folders. Contents are put in
 * place and read back through the host's file system, so the calls under test are not checked by
 * themselves. Some case tables run as one sequence, where a row relies on the pointer or folders
 * left by the rows before it. Errors are compared along with results, as callers tell failures
 * apart by them.
 */
#include <platform/control.h>

#include "platform_test.h"

#include <fstream>
#include <functional>
#include <sstream>

namespace {

namespace fs = std::filesystem;

class FileOpsTest : public vorn::testing::PlatformTest {
 protected:
  // Writes straight to the host folder behind C:, replacing a file of that name. Binary mode keeps
  // the bytes as given.
  void Put(const char* name, const std::string& text) {
    std::ofstream(Root() / "c" / name, std::ios::binary) << text;
  }

  // A file that cannot be opened reads as an empty string, so a test for an empty file has to
  // check separately that it exists.
  std::string Get(const char* name) {
    std::ifstream in(Root() / "c" / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Share mode 0 makes this handle the sole one to the file until it is closed.
  static HANDLE OpenRW(const char16_t* path, DWORD disposition = OPEN_EXISTING) {
    return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }
};

TEST_F(FileOpsTest, FilePointerAndSize) {
  Put("f.bin", "0123456789");
  HANDLE file = OpenRW(u"C:\\f.bin");
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  struct Case {
    const char* name;
    // The rows share one handle and build on each other in a file of 10 bytes: 4, then 4 + 3 = 7,
    // 10 - 2 = 8, 10 + 5 = 15, still 15, and back to 10. Changing their order changes the expected
    // positions.
    LONG distance;
    DWORD method;
    DWORD position;  // INVALID_SET_FILE_POINTER: fails
    DWORD error;
  };
  const Case cases[] = {
      {"from the start", 4, FILE_BEGIN, 4, ERROR_SUCCESS},
      {"forward from there", 3, FILE_CURRENT, 7, ERROR_SUCCESS},
      {"back from the end", -2, FILE_END, 8, ERROR_SUCCESS},
      {"past the end", 5, FILE_END, 15, ERROR_SUCCESS},
      {"where it is", 0, FILE_CURRENT, 15, ERROR_SUCCESS},
      {"to the end", 0, FILE_END, 10, ERROR_SUCCESS},
      {"before the start", -1, FILE_BEGIN, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK},
      {"bad method", 0, 7, INVALID_SET_FILE_POINTER, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SetFilePointer(file, c.distance, nullptr, c.method), c.position);
    // INVALID_SET_FILE_POINTER can also be the low half of a valid position, so the last error
    // decides. That is why a successful move has to set it to ERROR_SUCCESS.
    EXPECT_EQ(GetLastError(), c.error);
  }

  // Goes in as the upper 32 bits of the distance and comes back as those of the new position.
  LONG high = 1;
  EXPECT_EQ(SetFilePointer(file, 16, &high, FILE_BEGIN), 16u);  // 4 GiB + 16, a sparse position
  EXPECT_EQ(high, 1);
  LARGE_INTEGER to{};
  LARGE_INTEGER now{};
  to.QuadPart = 3;
  EXPECT_TRUE(SetFilePointerEx(file, to, &now, FILE_BEGIN));
  EXPECT_EQ(now.QuadPart, 3);
  // Cuts the file at the pointer, leaving "012". Moving to 6 and setting the end again below makes
  // it longer instead, and the new bytes read as zeros.
  EXPECT_TRUE(SetEndOfFile(file));
  DWORD size_high = 9;
  EXPECT_EQ(GetFileSize(file, &size_high), 3u);
  EXPECT_EQ(size_high, 0u);
  to.QuadPart = 6;
  EXPECT_TRUE(SetFilePointerEx(file, to, nullptr, FILE_BEGIN));
  EXPECT_TRUE(SetEndOfFile(file));
  LARGE_INTEGER size{};
  EXPECT_TRUE(GetFileSizeEx(file, &size));
  EXPECT_EQ(size.QuadPart, 6);
  EXPECT_TRUE(FlushFileBuffers(file));
  CloseHandle(file);
  // The length is given because the text contains NULs, at which a plain literal would end.
  EXPECT_EQ(Get("f.bin"), std::string("012\0\0\0", 6));
}

TEST_F(FileOpsTest, ReadOnlyHandlesRefuseChanges) {
  Put("r.bin", "abc");
  HANDLE file =
      CreateFileW(u"C:\\r.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Both calls need write access, which this handle was opened without.
  EXPECT_FALSE(SetEndOfFile(file));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(FlushFileBuffers(file));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(file);
  // Truncating requires GENERIC_WRITE; asking for it with read access is a wrong argument, not a
  // refused access.
  EXPECT_EQ(CreateFileW(u"C:\\r.bin", GENERIC_READ, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Folders, the drive's root included, do not open as files without a special flag.
  EXPECT_EQ(CreateFileW(u"C:\\", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(FileOpsTest, FullDiskAndShortWrites) {
  // Shared for reading, so that CopyFileW below can open the file while this handle lives and
  // fails for lack of space, not for sharing.
  HANDLE file =
      CreateFileW(u"C:\\out.bin", GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  // Room for 10 bytes: the first write takes 6, the second stores 4 of its 6 and reports a full
  // disk, and the third stores none.
  ctl::SetDiskFreeBytes(10);
  EXPECT_TRUE(WriteFile(file, "abcdef", 6, &written, nullptr));
  EXPECT_EQ(written, 6u);
  EXPECT_FALSE(WriteFile(file, "ghijkl", 6, &written, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(written, 4u);
  EXPECT_FALSE(WriteFile(file, "m", 1, &written, nullptr));
  EXPECT_EQ(written, 0u);
  // Overwriting what is there takes no room.
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  EXPECT_TRUE(WriteFile(file, "ABCDEFGHIJ", 10, &written, nullptr));
  EXPECT_EQ(ctl::DiskFreeBytes(), std::optional<std::uint64_t>(0));
  EXPECT_FALSE(CopyFileW(u"C:\\out.bin", u"C:\\copy.bin", TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  // The failed copy must not leave a partial file under the new name.
  EXPECT_EQ(GetFileAttributesW(u"C:\\copy.bin"), INVALID_FILE_ATTRIBUTES);

  ctl::SetDiskFreeBytes(std::nullopt);
  // Cuts a write to 3 bytes yet lets it report success, so only the count tells the caller. The
  // file grows from 10 bytes to 13, ending in "klm".
  ctl::SetShortWrites(3);
  EXPECT_TRUE(WriteFile(file, "klmnop", 6, &written, nullptr));
  EXPECT_EQ(written, 3u);
  CloseHandle(file);
  EXPECT_EQ(Get("out.bin"), "ABCDEFGHIJklm");
}

TEST_F(FileOpsTest, CopyAndMove) {
  Put("a.txt", "first");
  Put("b.txt", "second");
  FILETIME old_time{0xD53E8000, 0x01A8E79F};  // some day in 1998
  ASSERT_TRUE(ctl::SetFileLastWriteTime(u"C:\\a.txt", old_time));

  EXPECT_FALSE(CopyFileW(u"C:\\a.txt", u"C:\\b.txt", TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_TRUE(CopyFileW(u"C:\\A.TXT", u"C:\\b.txt", FALSE));
  EXPECT_EQ(Get("b.txt"), "first");
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\b.txt", GetFileExInfoStandard, &data));
  // The copy keeps the source's write time. The upper half changes about every seven minutes,
  // which is enough to tell an old time from now.
  EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, old_time.dwHighDateTime);
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_FALSE(CopyFileW(u"C:\\missing.txt", u"C:\\c.txt", FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  EXPECT_FALSE(MoveFileExW(u"C:\\a.txt", u"C:\\b.txt", 0));
  // A move onto an existing file reports ERROR_ALREADY_EXISTS, where the copy above reports
  // ERROR_FILE_EXISTS.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // New text, because b.txt already holds "first" from the copy and a move that did nothing would
  // go unnoticed.
  Put("a.txt", "third");
  EXPECT_TRUE(MoveFileExW(u"C:\\a.txt", u"C:\\b.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(Get("b.txt"), "third");
  EXPECT_FALSE(fs::exists(Root() / "c" / "a.txt"));
  EXPECT_TRUE(MoveFileExW(u"C:\\b.txt", u"C:\\B.TXT", 0));  // only the case changes
  // Looked up on the host, where both spellings can be told apart if its file names are
  // case-sensitive.
  EXPECT_TRUE(fs::exists(Root() / "c" / "B.TXT"));
  EXPECT_FALSE(fs::exists(Root() / "c" / "b.txt"));

  ASSERT_TRUE(CreateDirectoryW(u"C:\\dir", nullptr));
  EXPECT_TRUE(MoveFileW(u"C:\\dir", u"C:\\dir2"));
  EXPECT_EQ(GetFileAttributesW(u"C:\\dir2"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_FALSE(MoveFileExW(u"C:\\", u"C:\\elsewhere", 0));
  // A null target has a meaning only together with a delay until restart, so with no flags it is a
  // wrong argument.
  EXPECT_FALSE(MoveFileExW(u"C:\\B.TXT", nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(FileOpsTest, FoldersAndAttributes) {
  struct Case {
    const char* name;
    // The rows run in order on the same folders: "one" cannot be removed while "two" is in it, and
    // goes once "two" is gone.
    std::function<BOOL()> call;
    DWORD error;  // ERROR_SUCCESS: succeeds
  };
  Put("file.txt", "x");
  // clang-format off
  const Case cases[] = {
      {"make a folder", [] { return CreateDirectoryW(u"C:\\one", nullptr); }, ERROR_SUCCESS},
      {"make it again", [] { return CreateDirectoryW(u"C:\\ONE", nullptr); }, ERROR_ALREADY_EXISTS},
      {"parent missing", [] { return CreateDirectoryW(u"C:\\none\\two", nullptr); }, ERROR_PATH_NOT_FOUND},
      {"nested", [] { return CreateDirectoryW(u"C:\\one\\two", nullptr); }, ERROR_SUCCESS},
      {"remove a full one", [] { return RemoveDirectoryW(u"C:\\one"); }, ERROR_DIR_NOT_EMPTY},
      {"remove a file", [] { return RemoveDirectoryW(u"C:\\file.txt"); }, ERROR_DIRECTORY},
      {"remove the drive", [] { return RemoveDirectoryW(u"C:\\"); }, ERROR_ACCESS_DENIED},
      {"remove a missing one", [] { return RemoveDirectoryW(u"C:\\none"); }, ERROR_FILE_NOT_FOUND},
      {"remove the inner one", [] { return RemoveDirectoryW(u"C:\\one\\two\\"); }, ERROR_SUCCESS},
      {"then the outer", [] { return RemoveDirectoryW(u"C:\\one"); }, ERROR_SUCCESS},
      {"null", [] { return CreateDirectoryW(nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A successful call need not touch the last error, so it is cleared for the comparison below.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(c.call() != FALSE, c.error == ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // An ordinary file reports the archive attribute, whatever the case of the path.
  EXPECT_EQ(GetFileAttributesW(u"C:\\FILE.TXT"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(GetFileAttributesW(u"C:\\"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesW(u"C:\\missing"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesA("C:\\file.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_FALSE(GetFileAttributesExW(u"C:\\file.txt", GetFileExMaxInfoLevel, nullptr));
}

}  // namespace
