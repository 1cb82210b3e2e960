// The job file: written beside its place, renamed in only when whole, and
// nothing left behind on any failure.
#include "pp_output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class PdfPrintOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("pdfprint-output-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path folder_;
};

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
    for (int i = 0; i < 300; ++i) {
      JobFile file(out.string());
      if (file.Create() && file.Write(kBytes) && file.Commit()) continue;
      ++failures;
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
      {folder_ / "missing" / "doc.prn", "the output folder is not writable: No such file or directory"},
      {folder_ / "plain" / "doc.prn", "the output folder is not writable: Not a directory"},
      {folder_ / "afolder", "is a folder"},
  };
  // clang-format on
  for (const auto& c : cases) {
    JobFile file(c.out.string());
    EXPECT_FALSE(file.Create());
    EXPECT_NE(file.Error().find(c.error), std::string::npos) << file.Error();
    EXPECT_EQ(file.Error().find('\n'), std::string::npos);
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{"afolder", "plain"}));
}

TEST_F(PdfPrintOutput, AFullDiskIsSaidInPlainWords) {
  const int fd = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  const int error = pp_WriteAll(fd, kBytes);
  ::close(fd);
  EXPECT_EQ(error, ENOSPC);
  EXPECT_EQ(pp_WriteErrorText("doc.prn", error), "doc.prn: disk full");
  EXPECT_EQ(pp_WriteErrorText("doc.prn", EDQUOT), "doc.prn: disk full");
  EXPECT_EQ(pp_WriteErrorText("doc.prn", EIO), "doc.prn: Input/output error");

  const int null = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(null, 0);
  EXPECT_EQ(pp_WriteAll(null, kBytes), 0);
  ::close(null);
}

}  // namespace
