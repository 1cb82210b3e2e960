// What a print leaves behind (in this executable, whose leak check at exit
// leaves thread-local blocks aside, as a test that forks a print needs):
// nothing in the spool once its job is taken,
// and after a print killed halfway (kill -9) the next print removes that
// print's partial spool files and its hidden temporary job file.
#include "../../tests/pp_fixture.h"

#include <platform/control.h>

#include <gmock/gmock.h>

#include <csignal>
#include <filesystem>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using pptest::CommandTest;

// The names of the files in a folder, sorted.
std::vector<std::string> Files(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Progress output that kills its own process, as kill -9 would, when the
// print command announces the page `when`.
class KillAtPage : public std::stringbuf {
 public:
  explicit KillAtPage(std::string when) : when_(std::move(when)) {}

 protected:
  int sync() override {
    if (str().find(when_) != std::string::npos) ::raise(SIGKILL);
    return 0;
  }

 private:
  std::string when_;
};

class LitterTest : public CommandTest {
 protected:
  std::filesystem::path Spool() const { return Root() / "sysroot" / "spool" / "jobs"; }

  // The spool's job files (the id counter aside).
  std::vector<std::string> SpoolFiles() const {
    std::vector<std::string> names = Files(Spool());
    std::erase(names, "next-id");
    return names;
  }
};

TEST_F(LitterTest, APrintTakesItsWholeJobOutOfTheSpool) {
  const std::string pdf = Put("two.pdf", pptest::MinimalPdf(false, 2));
  ASSERT_EQ(Run({"-o", File("two.prn"), pdf}), kExitPrinted) << err_;
  ASSERT_EQ(Run({"-o", File("two.prn"), pdf}), kExitPrinted) << err_;
  // No record, no bytes and no lock file of either job.
  EXPECT_THAT(SpoolFiles(), ::testing::IsEmpty());
  EXPECT_THAT(Files(files_), ::testing::ElementsAre("two.pdf", "two.prn"));
}

TEST_F(LitterTest, TheNextPrintRemovesWhatAKilledPrintLeft) {
  const std::string pdf = Put("three.pdf", pptest::MinimalPdf(false, 3));
  const std::string out = File("three.prn");
  // The printer is installed before the print that is killed.
  ASSERT_EQ(Run({"-o", out, pdf}), kExitPrinted) << err_;
  std::filesystem::remove(out);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Killed when it starts the second page: the first is spooled.
    KillAtPage progress("page 2 ");
    std::ostream err(&progress);
    std::ostringstream quiet;
    pp_Run({"--sysroot", (Root() / "sysroot").string(), "-o", out, pdf}, quiet, err, true);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

  // What it left: its partial job in the spool, its hidden job file.
  const std::vector<std::string> left = SpoolFiles();
  EXPECT_THAT(left, ::testing::Contains(::testing::EndsWith(".spl")));
  EXPECT_THAT(left, ::testing::Contains(::testing::EndsWith(".job")));
  EXPECT_THAT(Files(files_), ::testing::Contains(::testing::StartsWith(".three.prn.")));
  EXPECT_FALSE(std::filesystem::exists(out));

  ASSERT_EQ(Run({"-o", out, pdf}), kExitPrinted) << err_;
  EXPECT_THAT(SpoolFiles(), ::testing::IsEmpty());
  EXPECT_THAT(Files(files_), ::testing::ElementsAre("three.pdf", "three.prn"));
  const std::string job = Read(out);
  EXPECT_THAT(pptest::JobProblems(std::vector<std::uint8_t>(job.begin(), job.end())),
              ::testing::IsEmpty());
}

}  // namespace
