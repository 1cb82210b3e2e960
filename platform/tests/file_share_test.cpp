/*
 * Checks that the platform layer enforces Windows share modes on opens, deletes and moves, within
 * one process and between processes. The fixture puts shared.txt on drive C of the test root.
 * Opens in the test process are then tested against calls made there or in a forked child, whose
 * error code comes back as its exit status. The later tests look into the .share folder under the
 * root, whose entries stand for live opens, and check that closing, process death and the sweep
 * clear them.
 */
#include <platform/control.h>

#include "platform_test.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

namespace {

class FileShareTest : public vorn::testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    // An ofstream creates no folders and fails silently, so Root()/c has to exist once the base
    // SetUp returns.
    std::ofstream(Root() / "c" / "shared.txt") << "content";
  }

  // OPEN_EXISTING never creates the file, so a refused or missing file comes back as
  // INVALID_HANDLE_VALUE. The caller closes the handle.
  static HANDLE Open(DWORD access, DWORD share, const char16_t* path = u"C:\\shared.txt") {
    return CreateFileW(path, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  // Runs `body` in a child process on the same root; answers its result
  // (0-255), or -1 when it did not end normally.
  static int InChild(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
      // _exit keeps the child from returning into the test runner and from running exit handlers
      // it inherited. Only the low 8 bits of the result survive, enough for
      // ERROR_SHARING_VIOLATION (32).
      _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The exit status means something only after a normal end. A child killed by a signal gives
    // -1, which equals no error code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The error of an open in another process (0 when it opened).
  static int ErrorOfOpenInChild(DWORD access, DWORD share) {
    return InChild([=] {
      // The handle is left open on purpose: the child ends right after, so its open must not
      // outlive it.
      HANDLE file = Open(access, share);
      return file == INVALID_HANDLE_VALUE ? static_cast<int>(GetLastError()) : 0;
    });
  }
};

TEST_F(FileShareTest, DeleteNeedsDeleteSharing) {
  struct Case {
    const char* name;
    DWORD access, share;
    // ERROR_SUCCESS marks the row in which the delete has to work while the file is open.
    DWORD delete_error;
  };
  // clang-format off
  const Case cases[] = {
      {"open for reading, read sharing", GENERIC_READ, FILE_SHARE_READ, ERROR_SHARING_VIOLATION},
      {"open for writing, read and write sharing", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
       ERROR_SHARING_VIOLATION},
      {"delete sharing", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, ERROR_SUCCESS},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written again for each row, because the row before ended by deleting it.
    std::ofstream(Root() / "c" / "shared.txt") << "content";
    HANDLE file = Open(c.access, c.share);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The other spelling of the name must still meet the share mode of the open above.
    BOOL deleted = DeleteFileW(u"C:\\SHARED.TXT");
    EXPECT_EQ(deleted != FALSE, c.delete_error == ERROR_SUCCESS);
    if (!deleted) {
      EXPECT_EQ(GetLastError(), c.delete_error);
      // Moving a file away needs delete sharing just as deleting it does.
      EXPECT_FALSE(MoveFileExW(u"C:\\shared.txt", u"C:\\moved.txt", 0));
    }
    CloseHandle(file);
    // With the handle closed a refused delete now works. In the delete-sharing row the file may be
    // gone already, so only the final state is checked.
    DeleteFileW(u"C:\\shared.txt");
    EXPECT_EQ(GetFileAttributesW(u"C:\\shared.txt"), INVALID_FILE_ATTRIBUTES);
  }
}

TEST_F(FileShareTest, DeleteOfWhatIsNotThereOrNotAFile) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\folder", nullptr));
  struct Case {
    const char16_t* path;
    DWORD error;
  };
  // A missing last component and a missing folder give different errors, and a folder is refused
  // even though it exists.
  const Case cases[] = {
      {u"C:\\missing.txt", ERROR_FILE_NOT_FOUND},
      {u"C:\\no folder\\missing.txt", ERROR_PATH_NOT_FOUND},
      {u"C:\\folder", ERROR_ACCESS_DENIED},
      {nullptr, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(DeleteFileW(c.path));
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST_F(FileShareTest, SharingHoldsBetweenProcesses) {
  HANDLE file = Open(GENERIC_READ, FILE_SHARE_READ);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ErrorOfOpenInChild(GENERIC_READ, FILE_SHARE_READ), 0);
  // The parent's open shares only reading, so a writer is refused however much it shares itself.
  EXPECT_EQ(ErrorOfOpenInChild(GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE),
            ERROR_SHARING_VIOLATION);
  // The check runs both ways: the child only reads, but sharing nothing conflicts with the
  // parent's read access.
  EXPECT_EQ(ErrorOfOpenInChild(GENERIC_READ, 0), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(
      InChild([] { return DeleteFileW(u"C:\\shared.txt") ? 0 : static_cast<int>(GetLastError()); }),
      ERROR_SHARING_VIOLATION);
  CloseHandle(file);
  EXPECT_EQ(ErrorOfOpenInChild(GENERIC_WRITE, 0), 0);
}

TEST_F(FileShareTest, OpensOfADeadProcessVanish) {
  // The pipe makes the parent wait until the child has tried its open, so the checks below cannot
  // run too early.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  if (pid == 0) {
    HANDLE file = Open(GENERIC_READ | GENERIC_WRITE, 0);
    char answer = file == INVALID_HANDLE_VALUE ? 'n' : 'y';
    (void)!write(ready[1], &answer, 1);
    pause();  // holds the file until killed, never closing it
    _exit(0);
  }
  char answer = 0;
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y');
  // The child shares nothing, so even an open that shares reading and writing is refused.
  EXPECT_EQ(Open(GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(DeleteFileW(u"C:\\shared.txt"));

  kill(pid, SIGKILL);
  // SIGKILL leaves the child no chance to clean up, and waiting for it makes sure it is gone
  // before the next open.
  waitpid(pid, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  HANDLE file = Open(GENERIC_READ, 0);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_TRUE(DeleteFileW(u"C:\\shared.txt"));
}

TEST_F(FileShareTest, DeleteOnCloseRemovesTheFile) {
  HANDLE file = CreateFileW(u"C:\\scratch.tmp", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE,
                            nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_NE(GetFileAttributesW(u"C:\\scratch.tmp"), INVALID_FILE_ATTRIBUTES);
  CloseHandle(file);
  EXPECT_EQ(GetFileAttributesW(u"C:\\scratch.tmp"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FileShareTest, TheShareTableLeavesNothingBehind) {
  HANDLE a = Open(GENERIC_READ, FILE_SHARE_READ);
  HANDLE b = Open(GENERIC_READ, FILE_SHARE_READ);
  CloseHandle(a);
  CloseHandle(b);
  // is_empty throws for a missing path, so this also requires the folder itself to be there.
  EXPECT_TRUE(std::filesystem::is_empty(Root() / ".share"));

  // Without its folder the table starts again, and still refuses.
  std::filesystem::remove(Root() / ".share");
  // This open has to bring the folder back, and the refusal in the child shows that other
  // processes see the new entry.
  a = Open(GENERIC_READ, FILE_SHARE_READ);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ErrorOfOpenInChild(GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE),
            ERROR_SHARING_VIOLATION);
  CloseHandle(a);
  EXPECT_TRUE(std::filesystem::is_empty(Root() / ".share"));
}

// A process that dies with files open leaves their entries' lock files;
// the sweep takes those away and keeps the entries of opens that live.
TEST_F(FileShareTest, TheSweepTakesOnlyTheEntriesOfDeadOpens) {
  std::ofstream(Root() / "c" / "kept.txt") << "content";
  HANDLE kept = Open(GENERIC_READ, FILE_SHARE_READ, u"C:\\kept.txt");
  ASSERT_NE(kept, INVALID_HANDLE_VALUE);
  EXPECT_EQ(InChild([] {
              // Ends without closing, as a killed process does.
              return Open(GENERIC_READ | GENERIC_WRITE, 0) == INVALID_HANDLE_VALUE ? 1 : 0;
            }),
            0);
  const auto entries = [this] {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Root() / ".share"))
      ++count;
    return count;
  };
  // One entry belongs to kept.txt, the other was left by the dead child.
  ASSERT_EQ(entries(), 2u);

  ctl::RemoveUnheldShareEntries();
  EXPECT_EQ(entries(), 1u);
  // The surviving entry must still do its work: kept.txt is shared for reading only, so a writer
  // gets refused.
  EXPECT_EQ(InChild([] {
              HANDLE file = Open(GENERIC_WRITE, FILE_SHARE_READ, u"C:\\kept.txt");
              return file == INVALID_HANDLE_VALUE ? static_cast<int>(GetLastError()) : 0;
            }),
            ERROR_SHARING_VIOLATION);
  HANDLE file = Open(GENERIC_READ | GENERIC_WRITE, 0);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  CloseHandle(kept);
  EXPECT_EQ(entries(), 0u);
}

}  // namespace
