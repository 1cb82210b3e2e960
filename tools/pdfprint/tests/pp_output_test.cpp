// The job file: written beside its place, renamed in only when whole, and
// nothing left behind on any failure.
#include "pp_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Drives JobFile and the pp_ write helpers against a real file system, in a folder made afresh for
// each test. A job goes through Create, Write and Commit in that order, and a JobFile destroyed
// before Commit must leave the folder as it found it. Files() then shows which names are left and
// Read() which bytes, so most checks come after the JobFile's scope has closed. Devices, FIFOs and
// sockets are tried as outputs too, and the error texts are compared word for word where they are
// fixed.
class PdfPrintOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and the test's name together keep tests apart that run at the same time
    // in separate processes.
    folder_ = fs::temp_directory_path() /
              ("pdfprint-output-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A repeated run in one process gets the same name again, so leftovers go first; removing a
    // folder that is not there is no error.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Hidden names are listed too, which is how a forgotten temporary file shows. The iteration
  // order is unspecified, hence the sort: expected lists must be in byte order, with '.' before
  // letters.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // A file that cannot be opened reads as empty. On a FIFO this blocks until a writer opens it,
  // and returns once the last writer has closed.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path folder_;
};

// The zero in the middle catches a job handled as a C string: that would end after 3 of the 6
// bytes.
const std::vector<std::uint8_t> kBytes = {'P', 'J', 'L', 0, 1, 2};

TEST_F(PdfPrintOutput, AWholeJobReplacesTheOutputOnlyWhenCommitted) {
  const fs::path out = folder_ / "doc.prn";
  std::ofstream(out) << "old job";
  {
    JobFile file(out.string());
    ASSERT_TRUE(file.Create()) << file.Error();
    ASSERT_TRUE(file.Write(kBytes));
    ASSERT_TRUE(file.Write(kBytes));
    EXPECT_EQ(Read(out), "old job");  // the old job stays until the new one is whole
    ASSERT_TRUE(file.Commit()) << file.Error();
  }
  EXPECT_EQ(Read(out),
            std::string(kBytes.begin(), kBytes.end()) + std::string(kBytes.begin(), kBytes.end()));
  EXPECT_EQ(Files(), std::vector<std::string>{"doc.prn"});
  // A job file others may read, as any file made here.
  const auto perms = fs::status(out).permissions();
  EXPECT_NE(perms & fs::perms::owner_read, fs::perms::none);
  EXPECT_NE(perms & fs::perms::owner_write, fs::perms::none);
}

TEST_F(PdfPrintOutput, AJobNotCommittedLeavesNothing) {
  const fs::path out = folder_ / "doc.prn";
  {
    JobFile file(out.string());
    ASSERT_TRUE(file.Create());
    ASSERT_TRUE(file.Write(kBytes));
  }
  EXPECT_TRUE(Files().empty());
  // The same again with an output already there: a job created and dropped unwritten must not
  // touch it.
  std::ofstream(out) << "old job";
  {
    JobFile file(out.string());
    ASSERT_TRUE(file.Create());
  }
  EXPECT_EQ(Read(out), "old job");
  EXPECT_EQ(Files(), std::vector<std::string>{"doc.prn"});
}

// Each print starts by removing the temporary files of this output nobody
// holds; two prints to one output must not take each other's for those.
TEST_F(PdfPrintOutput, PrintsToOneOutputAtOnceDoNotTakeEachOthersFiles) {
  const fs::path out = folder_ / "doc.prn";
  std::atomic<int> failures{0};
  std::string first;
  std::mutex guard;
  auto prints = [&] {
    // Three threads make 900 jobs in all. The && chain stops at the first step that fails, so
    // Error() tells of that step.
    for (int i = 0; i < 300; ++i) {
      JobFile file(out.string());
      if (file.Create() && file.Write(kBytes) && file.Commit()) continue;
      ++failures;
      // The lock guards only the text, as the counter is atomic; after the joins both are read
      // without it.
      std::lock_guard lock(guard);
      if (first.empty()) first = file.Error();
    }
  };
  std::thread a(prints), b(prints), c(prints);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(failures, 0) << first;
  EXPECT_EQ(Files(), std::vector<std::string>{"doc.prn"});
}

TEST_F(PdfPrintOutput, AnOutputThatCannotBeMadeIsRefusedBeforeAnythingIsWritten) {
  std::ofstream(folder_ / "plain") << "x";
  fs::create_directories(folder_ / "afolder");
  const struct {
    fs::path out;
    const char* error;
    // clang-format off
  } cases[] = {
      {folder_ / "missing" / "doc.prn", "the output folder does not exist"},
      {folder_ / "plain" / "doc.prn", "the output folder is not a folder"},
      {folder_ / "afolder", "is a folder"},
  };
  // clang-format on
  for (const auto& c : cases) {
    JobFile file(c.out.string());
    EXPECT_FALSE(file.Create());
    EXPECT_NE(file.Error().find(c.error), std::string::npos) << file.Error();
    EXPECT_EQ(file.Error().find('\n'), std::string::npos);
  }
  // The folder "missing" is absent here as well: a refused Create does not make the output's
  // parent.
  EXPECT_EQ(Files(), (std::vector<std::string>{"afolder", "plain"}));
}

TEST_F(PdfPrintOutput, AFullDiskIsSaidInPlainWords) {
  // Every write to /dev/full fails with ENOSPC, so no disk has to be filled.
  const int fd = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  const int error = pp_WriteAll(fd, kBytes);
  ::close(fd);
  EXPECT_EQ(error, ENOSPC);
  // The folder that cannot hold the job is named: the disk to free.
  const std::string here = std::filesystem::current_path().lexically_normal().string();
  // A bare name has no folder part, so the current folder is the one named.
  EXPECT_EQ(pp_WriteErrorText("doc.prn", error),
            "doc.prn: the disk is full (the folder " + here + " cannot hold the job)");
  EXPECT_EQ(pp_WriteErrorText("/var/spool/out/doc.prn", EDQUOT),
            "/var/spool/out/doc.prn: the disk is full (the folder /var/spool/out cannot hold the "
            "job)");
  // With the third argument true the folder is left out.
  EXPECT_EQ(pp_WriteErrorText("/dev/full", error, true), "/dev/full: the disk is full");
  EXPECT_EQ(pp_WriteErrorText("doc.prn", EIO), "doc.prn: Input/output error");

  const int null = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(null, 0);
  EXPECT_EQ(pp_WriteAll(null, kBytes), 0);
  ::close(null);
}

bool IsKind(const fs::path& path, fs::file_type kind) { return fs::status(path).type() == kind; }

// A character device or a FIFO named as the output takes the job as a
// stream: it is never replaced by a file, and nothing is made beside it.
TEST_F(PdfPrintOutput, ADeviceOrFifoIsWrittenAsAStreamNeverReplaced) {
  {
    JobFile file("/dev/null");
    ASSERT_TRUE(file.Create()) << file.Error();
    ASSERT_TRUE(file.Write(kBytes));
    ASSERT_TRUE(file.Commit()) << file.Error();
  }
  EXPECT_TRUE(IsKind("/dev/null", fs::file_type::character));
  {
    // Opening the device succeeds; the error comes only with the first write.
    JobFile file("/dev/full");
    ASSERT_TRUE(file.Create()) << file.Error();
    EXPECT_FALSE(file.Write(kBytes));
    EXPECT_EQ(file.Error(), "/dev/full: the disk is full");
  }
  EXPECT_TRUE(IsKind("/dev/full", fs::file_type::character));

  const fs::path fifo = folder_ / "printer.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // The reader must be running before Create: opening a FIFO for writing needs a reader at the
  // other end. It ends when the JobFile closes its side, so the join follows that scope.
  std::thread reader([&] { received = Read(fifo); });
  {
    JobFile file(fifo.string());
    ASSERT_TRUE(file.Create()) << file.Error();
    EXPECT_TRUE(file.Write(kBytes));
    EXPECT_TRUE(file.Commit()) << file.Error();
  }
  reader.join();
  EXPECT_EQ(received, std::string(kBytes.begin(), kBytes.end()));
  EXPECT_TRUE(IsKind(fifo, fs::file_type::fifo));
  EXPECT_EQ(Files(), std::vector<std::string>{"printer.fifo"});
}

TEST_F(PdfPrintOutput, OtherOutputsThatAreNotFilesAreRefused) {
  const fs::path socketPath = folder_ / "listener.sock";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less, to leave room for the terminating zero that strcpy writes.
  ASSERT_LT(socketPath.string().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  // The bind alone makes the socket's file, and closing the socket does not remove it.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  JobFile file(socketPath.string());
  EXPECT_FALSE(file.Create());
  EXPECT_EQ(file.Error(), socketPath.string() + ": not a regular file, a character device or a FIFO");
  ::close(listener);
  EXPECT_TRUE(IsKind(socketPath, fs::file_type::socket));
  EXPECT_EQ(Files(), std::vector<std::string>{"listener.sock"});
}

// A killed print leaves its hidden temporary file behind; the next print
// into the same folder removes every such file nobody holds, whatever
// output it was for, and leaves others' files alone.
TEST_F(PdfPrintOutput, AKilledPrintsTemporaryOfAnyNameGoesAtTheNextPrint) {
  std::ofstream(folder_ / ".other.prn.pdfprint-a1B2c3") << "killed";
  std::ofstream(folder_ / ".doc.prn.pdfprint-x9Y8z7") << "killed";
  std::ofstream(folder_ / ".held.prn.pdfprint-q1w2e3") << "writing";
  std::ofstream(folder_ / ".notes.txt.abc123") << "someone else's";
  std::ofstream(folder_ / "plain.pdfprint-abc123") << "not hidden";
  // An flock belongs to the open file description, so this one counts as held even against another
  // open in the same process. It must stay open until the print is over.
  const int held = ::open((folder_ / ".held.prn.pdfprint-q1w2e3").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  {
    JobFile file((folder_ / "doc.prn").string());
    ASSERT_TRUE(file.Create()) << file.Error();
    ASSERT_TRUE(file.Commit()) << file.Error();
  }
  ::close(held);
  // Of the five files the two unheld temporaries go, .other.prn's and .doc.prn's, and doc.prn
  // comes: four are left. It exists though nothing was written before Commit.
  EXPECT_EQ(Files(), (std::vector<std::string>{".held.prn.pdfprint-q1w2e3", ".notes.txt.abc123",
                                               "doc.prn", "plain.pdfprint-abc123"}));
}

TEST_F(PdfPrintOutput, AFileSizeLimitIsSaidInPlainWords) {
  EXPECT_EQ(pp_WriteErrorText("doc.prn", EFBIG), "doc.prn: file too large (a limit on file sizes)");
}

}  // namespace
