// What the host system refuses of the files under the root, as the layer
// answers it: a folder or a special file standing where a file is kept is
// refused (never read, never waited on, never written over), the refusal
// is kept for the control side with the file and the system's errno, and a
// file that is simply not there is no refusal.
#include <platform/control.h>
#include <platform/control/files.h>
#include <platform/control/spool_check.h>
#include <platform/win32.h>

#include "platform_test.h"
#include "test_data.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using vorn::testing::ReadFileText;

class HostRefusalTest : public vorn::testing::PlatformTest {
 protected:
  // What stands at `file`: nothing, a plain file holding "text", a folder
  // (holding a file, so that no rename can replace it), or a FIFO.
  enum class Stands { kNothing, kFile, kFolder, kFifo };
  static void Make(const fs::path& file, Stands what) {
    fs::create_directories(file.parent_path());
    switch (what) {
      case Stands::kNothing:
        break;
      case Stands::kFile:
        std::ofstream(file, std::ios::binary) << "text";
        break;
      case Stands::kFolder:
        fs::create_directories(file);
        std::ofstream(file / "inside") << "x";
        break;
      case Stands::kFifo:
        ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
        break;
    }
  }
  static Stands Found(const fs::path& file) {
    std::error_code ec;
    switch (fs::symlink_status(file, ec).type()) {
      case fs::file_type::regular:
        return Stands::kFile;
      case fs::file_type::directory:
        return Stands::kFolder;
      case fs::file_type::fifo:
        return Stands::kFifo;
      default:
        return Stands::kNothing;
    }
  }
};

// Each way the layer reads or writes a file of the root, over each thing
// that may stand there: the answer, the refusal kept (errno and file), and
// what stands there afterwards (a folder or FIFO is left as it is).
TEST_F(HostRefusalTest, EveryReaderAndWriterRefusesAFolderOrAFifoAndSaysWhy) {
  const std::u16string windows = u"C:\\Data\\thing.ini";
  const fs::path file = ctl::HostPath(windows);
  const struct Reader {
    const char* what;
    std::function<DWORD()> call;
    DWORD onFile;  // the answer over a plain file
  } readers[] = {
      {"ReadHostFile",
       [&] {
         std::string text;
         return ctl::ReadHostFile(file, &text);
       },
       ERROR_SUCCESS},
      {"WriteHostFileWhole", [&] { return ctl::WriteHostFileWhole(file, "new"); }, ERROR_SUCCESS},
      {"CreateFileW for reading",
       [&]() -> DWORD {
         HANDLE h = CreateFileW(windows.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
         if (h == INVALID_HANDLE_VALUE) return GetLastError();
         CloseHandle(h);
         return ERROR_SUCCESS;
       },
       ERROR_SUCCESS},
      {"GetPrivateProfileStringW",
       [&]() -> DWORD {
         WCHAR out[16] = {};
         SetLastError(ERROR_SUCCESS);
         GetPrivateProfileStringW(u"s", u"k", u"", out, 16, windows.c_str());
         return GetLastError();
       },
       ERROR_FILE_NOT_FOUND},  // no such key
  };
  const struct Place {
    Stands stands;
    int error;  // the refusal's errno, 0 for none
  } places[] = {{Stands::kFolder, EISDIR}, {Stands::kFifo, ENXIO}, {Stands::kFile, 0}};
  for (const Reader& r : readers) {
    for (const Place& p : places) {
      SCOPED_TRACE(std::string(r.what) + ", over " + std::to_string(static_cast<int>(p.stands)));
      fs::remove_all(file);
      Make(file, p.stands);
      const unsigned long long mark = ctl::HostRefusalMark();
      const DWORD answer = r.call();
      const std::optional<ctl::HostRefusal> refusal = ctl::HostRefusalSince(mark);
      if (p.error == 0) {
        EXPECT_EQ(answer, r.onFile);
        EXPECT_FALSE(refusal.has_value());
        continue;
      }
      EXPECT_EQ(answer, static_cast<DWORD>(ERROR_ACCESS_DENIED));
      ASSERT_TRUE(refusal.has_value());
      EXPECT_EQ(refusal->error, p.error);
      EXPECT_EQ(refusal->file, file);
      EXPECT_EQ(Found(file), p.stands);
    }
  }
  // A file that is not there is no refusal: the Windows error says so.
  fs::remove_all(file);
  const unsigned long long mark = ctl::HostRefusalMark();
  std::string text;
  EXPECT_EQ(ctl::ReadHostFile(file, &text), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(ctl::HostRefusalSince(mark).has_value());
}

// A plain file the process may not write is not replaced by a whole
// write either, though its folder would let a rename through: written by a
// user of no rights (root may write any file).
TEST_F(HostRefusalTest, AWholeWriteLeavesAFileItMayNotWrite) {
  const fs::path file = Root() / "record";
  std::ofstream(file) << "kept";
  fs::permissions(Root(), fs::perms::all, fs::perm_options::add);
  fs::permissions(file, fs::perms::owner_read);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    const unsigned long long mark = ctl::HostRefusalMark();
    const bool refused = ctl::WriteHostFileWhole(file, "new") == ERROR_ACCESS_DENIED &&
                         ctl::HostRefusalSince(mark).has_value() &&
                         ctl::HostRefusalSince(mark)->error == EACCES;
    ::_exit(refused ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFileText(file), "kept");
}

// The registry's hive as the stores see it: a folder or a FIFO in its place
// is refused with the system's reason, is no damage (nothing is salvaged or
// written over it), and the check of the root's stores lists it.
TEST_F(HostRefusalTest, AStoreInPlaceOfWhichStandsAFolderOrAFifoIsRefusedNotDamaged) {
  const fs::path hive = ctl::RegistryFile(HKEY_LOCAL_MACHINE);
  for (const auto& [stands, error] : {std::pair{Stands::kFolder, EISDIR}, {Stands::kFifo, ENXIO}}) {
    SCOPED_TRACE(static_cast<int>(stands));
    fs::remove_all(hive);
    Make(hive, stands);
    ctl::Reset(Root().string());
    const unsigned long long mark = ctl::HostRefusalMark();
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vorn", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_ACCESS_DENIED);
    ASSERT_TRUE(ctl::HostRefusalSince(mark).has_value());
    EXPECT_EQ(ctl::HostRefusalSince(mark)->error, error);
    EXPECT_EQ(ctl::HostRefusalSince(mark)->file, hive);
    EXPECT_EQ(ctl::CheckStore(hive), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(ctl::StoreDamaged(hive));
    EXPECT_EQ(ctl::RootStoreFiles(), std::vector<fs::path>{hive});
    EXPECT_EQ(Found(hive), stands);
  }
}

// A file written whole (a record, an installed module) goes through a
// file made new beside it: a link standing at that name, as one planted
// there would, is neither followed nor written into, and the file is
// written all the same.
TEST_F(HostRefusalTest, AWholeWriteNeverWritesThroughALinkAtItsTemporaryName) {
  const fs::path victim = Root() / "victim.txt";
  const struct {
    const char* what;
    fs::path file;
    std::function<bool()> write;
    std::string written;  // what the file then begins with
  } writers[] = {
      {"WriteHostFileWhole", ctl::HostPath(u"C:\\Data\\record.txt"),
       [] { return ctl::WriteHostFileWhole(ctl::HostPath(u"C:\\Data\\record.txt"), "new") ==
                   ERROR_SUCCESS; },
       "new"},
      {"InstallModule", ctl::HostPath(u"C:\\Windows\\System32\\modtest.dll"),
       [] { return !ctl::InstallModule("modtest", u"C:\\Windows\\System32").empty(); }, "\x7f" "ELF"},
  };
  for (const auto& w : writers) {
    SCOPED_TRACE(w.what);
    std::ofstream(victim) << "untouched";
    fs::create_directories(w.file.parent_path());
    fs::path planted = w.file;
    planted += "." + std::to_string(::getpid()) + ".part";
    fs::remove(planted);
    fs::create_symlink(victim, planted);
    ASSERT_TRUE(w.write());
    EXPECT_EQ(ReadFileText(victim), "untouched");
    EXPECT_EQ(ReadFileText(w.file).substr(0, w.written.size()), w.written);
    EXPECT_TRUE(fs::is_symlink(planted));
    fs::remove(planted);
  }
}

}  // namespace
