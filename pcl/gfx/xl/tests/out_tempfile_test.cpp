/*
 * Checks the driver's temporary work files from creation to cleanup, including what happens when
 * the disk fills up or another process purges at the same time. Creating a file also registers it
 * under a key below the registry base, so the base has to be set first; deleting removes both. The
 * purge goes by those keys, deletes the files that bear the driver's own kind of name and that
 * nobody holds open, and drops the keys. Reads, writes and moves go through one record that tracks
 * the size written and becomes unusable after a cancelled write.
 */
#include "xl/out_file.h"
#include "xl/out_tempfile.h"

#include "out_test_support.h"
#include "platform_test.h"

#include <optional>
#include <vector>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <string>

namespace {

using vorn::testing::BlockFolder;
using vorn::testing::HostFileExists;
using vorn::testing::Narrow;
using vorn::testing::Pattern;
using vorn::testing::ReadHostFile;

// The closing backslash is needed: Stamp appends "TempFile\" directly to this text.
constexpr WCHAR kBase[] = u"Software\\Vorn Test\\";

class TempWorkFileTest : public vorn::testing::PlatformTest {
 protected:
  // The registry base comes first because creating a file writes a key below it. The record is
  // only initialised here; each test creates the file itself when it needs one.
  void SetUp() override {
    PlatformTest::SetUp();
    ASSERT_EQ(out_SetRegistryBase(kBase), 0);
    ASSERT_EQ(out_InitTempFile(&file_, FALSE, nullptr), 0);
  }
  // Also runs for tests that never created the file or have already deleted it.
  void TearDown() override {
    out_DeleteTempFile(&file_);
    PlatformTest::TearDown();
  }

  // Goes by whether the key can be opened. A key whose value is missing or not text still counts
  // as existing, since Stamp then gives an empty string and not nullopt.
  static bool KeyExists(const std::u16string& path) { return Stamp(path).has_value(); }

  // The time stamp a work file's key holds, when the key exists.
  static std::optional<std::u16string> Stamp(const std::u16string& path) {
    // A backslash would split the path into nested keys, so the file's path is registered with
    // slashes: C:\a\b.tmp becomes the single key name C:/a/b.tmp.
    std::u16string name = path;
    for (auto& c : name) {
      if (c == u'\\') c = u'/';
    }
    std::u16string key = std::u16string(kBase) + u"TempFile\\" + name;
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    WCHAR text[64] = {};
    // One character less than the array holds, so the text stays terminated even if the stored
    // value has no closing zero.
    DWORD size = sizeof text - sizeof(WCHAR);
    DWORD type = 0;
    const LSTATUS read = RegQueryValueExW(handle, nullptr, nullptr, &type,
                                          reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(handle);
    return read == ERROR_SUCCESS && type == REG_SZ ? std::u16string(text) : std::u16string();
  }

  TempWorkFile file_{};
};

TEST_F(TempWorkFileTest, CreateRegistersAndDeleteRemovesFileAndKey) {
  ASSERT_EQ(out_CreateTempFile(&file_), 0);
  // Copied so that the checks after the delete do not depend on what the delete leaves in the
  // record.
  const std::u16string name = file_.name;
  EXPECT_EQ(name.rfind(u"C:\\Users\\", 0), 0u) << "made in the user's temporary folder";
  EXPECT_TRUE(HostFileExists(name));
  // The key's default value is the local time of the registration.
  const std::u16string stamp = Stamp(name).value_or(u"no key");
  std::u16string form = stamp;
  // Each digit becomes 9, so 07 and 23 both read 99. This checks the layout of the stamp without
  // depending on the clock.
  for (auto& c : form) {
    if (c >= u'0' && c <= u'9') c = u'9';
  }
  EXPECT_EQ(form, u"[9999,99/99,99:99:99]") << Narrow(stamp);
  EXPECT_EQ(out_IsTempUsable(&file_), 1);

  ASSERT_EQ(out_DeleteTempFile(&file_), 0);
  EXPECT_FALSE(HostFileExists(name));
  EXPECT_FALSE(KeyExists(name));
  EXPECT_EQ(out_IsTempUsable(&file_), -1);
}

// The 100 bytes written are the limit for both calls. A move to offset 100 is allowed, as that is
// where the next write appends, while 101 is refused.
TEST_F(TempWorkFileTest, ReadsAndMovesStayInsideWhatWasWritten) {
  ASSERT_EQ(out_CreateTempFile(&file_), 0);
  auto bytes = Pattern(100);
  ASSERT_EQ(out_TempWrite(&file_, bytes.data(), 100), 100);
  EXPECT_EQ(out_TempSize(&file_), 100);

  struct Case {
    const char* name;
    LONG offset;
    LONG expected;
  } seeks[] = {{"start", 0, 0},
               {"inside", 40, 40},
               {"exactly the size", 100, 100},
               {"one past the size", 101, -1},
               {"negative", -1, -1}};
  for (const auto& c : seeks) {
    EXPECT_EQ(out_TempSeek(&file_, c.offset), c.expected) << c.name;
  }

  BYTE buffer[64] = {};
  ASSERT_EQ(out_TempSeek(&file_, 90), 90);
  // 90 + 11 = 101 passes the end, so nothing is read at all. The position stays at 90, as the next
  // read of 10 bytes shows by starting with bytes[90].
  EXPECT_EQ(out_TempRead(&file_, buffer, 11), -1) << "past the high-water mark";
  EXPECT_EQ(out_TempRead(&file_, buffer, 10), 10);
  EXPECT_EQ(buffer[0], bytes[90]);
  EXPECT_EQ(out_TempRead(&file_, buffer, 0), 0);
  EXPECT_EQ(out_TempRead(&file_, nullptr, 1), -1);
  EXPECT_EQ(out_TempSeekEnd(&file_), 100);
}

TEST_F(TempWorkFileTest, ShortWriteAnsweredOkResumesWithoutRepeating) {
  ASSERT_EQ(out_CreateTempFile(&file_), 0);
  auto bytes = Pattern(1000);
  // 1000 bytes go out as 300, 300, 300 and 100. The first three calls fall short and each asks
  // once, so three OK answers are queued.
  ctl::SetShortWrites(300);
  ctl::QueueMessageBoxAnswer(IDOK);
  ctl::QueueMessageBoxAnswer(IDOK);
  ctl::QueueMessageBoxAnswer(IDOK);
  EXPECT_EQ(out_TempWrite(&file_, bytes.data(), 1000), 1000);
  ctl::SetShortWrites(0);
  EXPECT_EQ(ctl::MessageBoxCalls().size(), 3u);
  EXPECT_EQ(out_TempSize(&file_), 1000);
  EXPECT_EQ(ReadHostFile(file_.name), bytes);
}

TEST_F(TempWorkFileTest, DiskFullAnsweredCancelMakesTheFileUnusable) {
  ASSERT_EQ(out_CreateTempFile(&file_), 0);
  auto bytes = Pattern(500);
  ctl::SetDiskFreeBytes(200);
  ctl::QueueMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(out_TempWrite(&file_, bytes.data(), 500), -1);
  // The space is given back before the checks below, so their failures come from the state of the
  // record and not from the disk: even a single byte is refused.
  ctl::SetDiskFreeBytes(std::nullopt);
  auto calls = ctl::MessageBoxCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].type, static_cast<UINT>(MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND));
  EXPECT_NE(calls[0].text.find(u"Cドライブ"), std::u16string::npos)
      << "built-in text names the drive";
  EXPECT_EQ(calls[0].caption, u"警告");
  // Every later operation fails until the file is deleted.
  EXPECT_EQ(out_IsTempUsable(&file_), -1);
  EXPECT_EQ(out_TempWrite(&file_, bytes.data(), 1), -1);
  EXPECT_EQ(out_TempSeek(&file_, 0), -1);
  EXPECT_EQ(out_DeleteTempFile(&file_), 0);
}

// The letter is shown in upper case (d: gives D), and a name without a drive gives a blank in its
// place. No file needs to exist, as only the record's name is read.
TEST_F(TempWorkFileTest, PromptTakesTheDriveLetterFromTheName) {
  struct Case {
    const char16_t* name;
    const char16_t* expected;
  } cases[] = {{u"d:\\spool\\QVP1.tmp", u"Dドライブ"},
               {u"E:\\x.tmp", u"Eドライブ"},
               {u"relative.tmp", u" ドライブ"}};
  for (const auto& c : cases) {
    ctl::ClearMessageBoxCalls();
    TempWorkFile record{};
    out_InitTempFile(&record, FALSE, nullptr);
    lstrcpyW(record.name, c.name);
    ctl::QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(out_TempDiskFullPrompt(&record), IDCANCEL);
    auto calls = ctl::MessageBoxCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].text.find(c.expected), std::u16string::npos) << Narrow(c.name);
  }
  // Answers Cancel although no answer is queued, so a caller without a record gives up instead of
  // retrying.
  EXPECT_EQ(out_TempDiskFullPrompt(nullptr), IDCANCEL);
}

TEST_F(TempWorkFileTest, PurgeDeletesStaleWorkFilesAndLeavesHeldOnesAndForeignPaths) {
  TempWorkFile stale1{}, stale2{}, held{};
  for (TempWorkFile* f : {&stale1, &stale2, &held}) {
    out_InitTempFile(f, FALSE, nullptr);
    ASSERT_EQ(out_CreateTempFile(f), 0);
  }
  // The first two belong to a process that ended: their handles are gone.
  for (TempWorkFile* f : {&stale1, &stale2}) {
    // Closes only the handle; the file and its key stay behind, just as a killed process would
    // leave them.
    out_CloseFile(f->handle);
    f->handle = INVALID_HANDLE_VALUE;
  }
  // A registered key naming a file that is not a work file of the driver.
  HANDLE foreign = CreateFileW(u"C:\\keep.doc", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(foreign, INVALID_HANDLE_VALUE);
  CloseHandle(foreign);
  // Registered like a work file, though neither its name nor its folder fits one. The purge has to
  // drop the key and keep the file.
  ASSERT_EQ(out_RegisterTempFile(u"C:\\keep.doc"), 0);

  EXPECT_EQ(out_PurgeStaleTempFiles(), 0);

  EXPECT_FALSE(HostFileExists(stale1.name));
  EXPECT_FALSE(HostFileExists(stale2.name));
  EXPECT_FALSE(KeyExists(stale1.name));
  EXPECT_FALSE(KeyExists(stale2.name));
  EXPECT_TRUE(HostFileExists(held.name)) << "a running job's file is left alone";
  EXPECT_FALSE(KeyExists(held.name)) << "only its key goes";
  EXPECT_TRUE(HostFileExists(u"C:\\keep.doc")) << "the purge never follows a key to a foreign file";
  EXPECT_FALSE(KeyExists(u"C:\\keep.doc"));

  // Deleting still succeeds although the purge has already removed this file's key.
  EXPECT_EQ(out_DeleteTempFile(&held), 0);
  stale1.name[0] = stale2.name[0] = 0;
}

// Two jobs on one system root: one makes, uses and deletes a work file per
// page while the other, starting its own job, purges what killed jobs left.
// The purge never takes a file from the running job.
TEST_F(TempWorkFileTest, APurgeByAnotherJobNeverTakesARunningJobsFiles) {
  constexpr int kPages = 300;
  // The child has the same system root but is a process of its own, as a second job would be. It
  // purges in an endless loop and never returns to gtest, so it runs no TearDown and reports no
  // results.
  const pid_t purger = fork();
  ASSERT_GE(purger, 0);
  if (purger == 0) {
    for (;;) out_PurgeStaleTempFiles();
  }
  int failed = 0;
  const auto bytes = Pattern(4096);
  for (int page = 0; page < kPages; ++page) {
    TempWorkFile work{};
    out_InitTempFile(&work, FALSE, nullptr);
    std::vector<BYTE> back(bytes.size());
    // The steps stop at the first that fails. Reading back and comparing all 4096 bytes shows that
    // the file was not replaced or cut while in use.
    const bool ok = out_CreateTempFile(&work) == 0 &&
                    out_TempWrite(&work, bytes.data(), 4096) == 4096 &&
                    out_TempSeek(&work, 0) == 0 && out_TempRead(&work, back.data(), 4096) == 4096 &&
                    back == bytes;
    // Tried even after a failed step, so one bad page leaves no file behind for the next.
    const bool deleted = out_DeleteTempFile(&work) == 0;
    if (!ok || !deleted) {
      // An ASSERT here would leave the test before the kill below and keep the purger running, so
      // failures are only recorded, and the fifth ends the loop.
      ADD_FAILURE() << "page " << page << ": used " << ok << ", deleted " << deleted << ", error "
                    << GetLastError();
      if (++failed == 5) break;
    }
  }
  kill(purger, SIGKILL);
  int status = 0;
  // Waits until the purger is really gone, so it cannot touch the system root while TearDown runs.
  waitpid(purger, &status, 0);
  EXPECT_EQ(failed, 0);
}

// No file has been created in this test, so there is no list of keys to walk. That gives -1,
// unlike a purge that finds entries.
TEST_F(TempWorkFileTest, PurgeWithoutAListAnswersFailure) {
  EXPECT_EQ(out_PurgeStaleTempFiles(), -1);
}

// 127 characters is the longest base accepted; with the closing zero that makes 128.
TEST_F(TempWorkFileTest, RegistryBaseIsBounded) {
  std::u16string tooLong(128, u'k');
  EXPECT_EQ(out_SetRegistryBase(tooLong.c_str()), -1);
  EXPECT_EQ(out_SetRegistryBase(nullptr), -1);
  EXPECT_EQ(out_SetRegistryBase(std::u16string(127, u'k').c_str()), 0);
  // The base is not part of file_ but is kept across calls, so the usual one is put back.
  ASSERT_EQ(out_SetRegistryBase(kBase), 0);
}

// Making and judging names needs neither a registry base nor a work file record, so the plain
// platform fixture is enough.
class TempNameTest : public vorn::testing::PlatformTest {};

TEST_F(TempNameTest, FallsBackFolderByFolderAndFailsWhenNoneTakesAFile) {
  WCHAR temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  ASSERT_TRUE(CreateDirectoryW(u"C:\\work", nullptr));
  // The current folder is the last place tried, so it is set to one of the test's own that can be
  // blocked later.
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\work"));

  struct Step {
    const char* name;
    const char16_t* blockFirst;  // folder made unusable before this step
    const char16_t* expectedFolder;
  } steps[] = {
      {"temporary folder", nullptr, temp},
      {"Windows folder", temp, u"C:\\Windows\\"},
      {"current folder", u"C:\\Windows", u"C:\\work\\"},
      {"none left", u"C:\\work", nullptr},
  };
  // The blocks add up: a folder made unusable in one step stays so in the next. The order tried
  // thus shows as temporary folder, Windows folder, current folder, and finally none.
  for (const auto& step : steps) {
    if (step.blockFirst != nullptr) {
      BlockFolder(step.blockFirst);
    }
    WCHAR name[MAX_PATH] = {};
    int made = out_MakeTempFileName(name);
    if (step.expectedFolder == nullptr) {
      EXPECT_EQ(made, 0) << step.name;
      EXPECT_EQ(name[0], 0) << step.name;
      continue;
    }
    ASSERT_EQ(made, 1) << step.name;
    std::u16string made_name = name;
    EXPECT_EQ(made_name.rfind(step.expectedFolder, 0), 0u) << step.name;
    // The call makes the file along with the name, so the name is already taken when it is
    // returned.
    EXPECT_TRUE(HostFileExists(made_name)) << step.name;
    EXPECT_TRUE(out_IsOwnTempFileName(name)) << step.name;
  }
  EXPECT_EQ(out_MakeTempFileName(nullptr), 0);
}

// A name counts as the driver's own when it starts with QVP and ends in .tmp, in either case,
// directly in the temporary or Windows folder. A subfolder, the drive root or a further extension
// rules it out. The last row swaps only the drive letter of the temporary folder, so the drive has
// to match as well.
TEST_F(TempNameTest, OwnNamesAreRecognisedOnlyInsideTheTemporaryFolders) {
  WCHAR temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::u16string t = temp;
  struct Case {
    std::u16string path;
    bool own;
    // clang-format off
  } cases[] = {
      {t + u"QVP1A2.tmp", true},
      {t + u"qvp1a2.TMP", true},
      {u"C:\\Windows\\QVP7.tmp", true},
      {t + u"QVP1.tmp.exe", false},
      {t + u"ABC1.tmp", false},
      {t + u"sub\\QVP1.tmp", false},
      {u"C:\\QVP1.tmp", false},
      {u"D:" + t.substr(2) + u"QVP1.tmp", false},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(out_IsOwnTempFileName(c.path.c_str()), c.own) << Narrow(c.path);
  }
}

}  // namespace
