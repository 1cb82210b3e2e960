// Print-command runs on a system in trouble: a full disk, a limit on file
// sizes, an output that is a device. Each ends with one line that says
// what went wrong and where, and nothing is left in the wrong place.
#include "pp_fixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using pptest::CommandTest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

// The driver keeps the pages of a raster job in a working file on the
// system's disk and asks, in a box nobody here answers, to free space when
// that disk is full. The print ends all the same, saying so.
TEST_F(CommandTest, AFullDiskEndsThePrintInEitherModeSayingSo) {
  const std::string out = File("out.prn");
  ASSERT_EQ(Run({"-o", out, PDFPRINT_SAMPLE}), kExitPrinted) << err_;
  fs::remove(out);
  for (const char* mode : {"raster", "vector"}) {
    SCOPED_TRACE(mode);
    int failed = 0;
    for (std::uint64_t free : {0u, 4096u, 16384u}) {
      SCOPED_TRACE(free);
      ctl::ClearMessageBoxCalls();
      ctl::SetDiskFreeBytes(free);
      const int status = Run({"--mode", mode, "-o", out, PDFPRINT_SAMPLE});
      ctl::SetDiskFreeBytes(std::nullopt);
      if (status == kExitPrinted) continue;  // the job fitted
      ++failed;
      EXPECT_EQ(status, kExitFailed);
      EXPECT_THAT(err_, HasSubstr(": the disk is full (the job is spooled in " +
                                  (Root() / "sysroot" / "spool" / "jobs").string() + ")\n"));
      EXPECT_THAT(err_, Not(HasSubstr("Windows error")));
      EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
      EXPECT_LE(ctl::MessageBoxCalls().size(), 9u);
      EXPECT_FALSE(fs::exists(out));
    }
    EXPECT_GT(failed, 0);
  }
}

// A limit on file sizes (ulimit -f) fails the print with a line, where it
// would otherwise kill the command.
TEST_F(CommandTest, ALimitOnFileSizesFailsThePrintWithALine) {
  const std::string out = File("out.prn");
  ASSERT_EQ(Run({"-o", out, PDFPRINT_SAMPLE}), kExitPrinted) << err_;
  fs::remove(out);
  rlimit was{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
  rlimit limit = was;
  limit.rlim_cur = 64 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const int status = Run({"-o", out, PDFPRINT_SAMPLE});
  ::setrlimit(RLIMIT_FSIZE, &was);
  EXPECT_EQ(status, kExitFailed);
  EXPECT_THAT(err_, HasSubstr(": file too large"));
  EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
  EXPECT_FALSE(fs::exists(out));
}

// An output that is a character device or a FIFO takes the job as a
// stream; it is never replaced by a file.
TEST_F(CommandTest, AnOutputDeviceOrFifoTakesTheJobInPlace) {
  const std::string pdf = Put("blank.pdf", pptest::MinimalPdf(false, 2));
  ASSERT_EQ(Run({"-o", "/dev/null", pdf}), kExitPrinted) << err_;
  struct stat info {};
  ASSERT_EQ(::stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));

  const std::string fifo = File("printer");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = Read(fifo); });
  const int status = Run({"-o", fifo, pdf});
  // A reader still waiting (the command never opened the FIFO) is let go.
  if (const int release = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); release >= 0)
    ::close(release);
  reader.join();
  EXPECT_EQ(status, kExitPrinted) << err_;
  EXPECT_EQ(received.rfind("\x1B%-12345X", 0), 0u);
  EXPECT_THAT(pptest::JobProblems({received.begin(), received.end()}), ::testing::IsEmpty());
  ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(std::distance(fs::directory_iterator(files_), fs::directory_iterator()), 2);
}

// What a person typed comes back on one line, its control characters shown
// escaped; options the printer's rules do not allow together are a bad
// command line, with the status --help gives for one.
TEST_F(CommandTest, ErrorLinesShowControlCharactersAndRuleConflictsAreUsageErrors) {
  ASSERT_EQ(Run({"--help"}), kExitPrinted);
  ASSERT_THAT(out_, HasSubstr("2 for a bad command line"));
  const std::string pdf = Put("blank.pdf", pptest::MinimalPdf(false));
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"--tray", "tray\n2\x1b[31m", pdf}, "unknown value 'tray\\n2\\x1b[31m' for --tray"},
      {{"--bogus\r\t\x7f", pdf}, "unknown option '--bogus\\r\\t\\x7f'"},
      {{"--tray", "tray2", pdf},
       "Paper Source: Tray 2 conflicts with Optional Paper Tray : Not Installed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Run(c.args), kExitUsage);
    EXPECT_THAT(err_, HasSubstr(c.line));
    EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
    EXPECT_EQ(std::count_if(err_.begin(), err_.end() - 1,
                            [](char ch) { return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F; }),
              0);
  }
}

}  // namespace
