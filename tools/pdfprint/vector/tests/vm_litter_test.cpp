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
#include <fstream>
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

// A print killed between reserving the name of the driver's work file and
// listing it for the driver's own purge leaves an empty file in the root's
// temporary folder, and one killed mid-job its copy of the document's
// colour profile: the next print removes both. A work file a running job
// holds, and the profile of a process alive, stay.
TEST_F(LitterTest, TheNextPrintRemovesTheFilesAKilledPrintLeftInTheTemporaryFolders) {
  const std::string pdf = Put("one.pdf", pptest::MinimalPdf(false, 1));
  const std::string out = File("one.prn");
  ASSERT_EQ(Run({"-o", out, pdf}), kExitPrinted) << err_;
  WCHAR folder[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
  const std::filesystem::path temp = ctl::HostPath(folder);
  const std::filesystem::path windowsTemp = ctl::HostPath(u"C:\\Windows\\Temp");
  std::filesystem::create_directories(windowsTemp);
  // The name a killed print reserved, empty.
  std::ofstream(temp / "QVP1A2B.TMP").flush();
  // A running job's work file, held as the driver holds it.
  const std::u16string held = std::u16string(folder) + u"QVP3C4D.TMP";
  HANDLE file = CreateFileW(held.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The profile copies of a process that is gone and of one alive.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::string dead = "pdfprint-colour-" + std::to_string(gone) + ".icc";
  const std::string alive = "pdfprint-colour-" + std::to_string(::getpid()) + ".icc";
  std::ofstream(windowsTemp / dead) << "profile";
  std::ofstream(windowsTemp / alive) << "profile";

  ASSERT_EQ(Run({"-o", out, pdf}), kExitPrinted) << err_;
  CloseHandle(file);
  EXPECT_THAT(Files(temp), ::testing::ElementsAre("QVP3C4D.TMP"));
  EXPECT_THAT(Files(windowsTemp), ::testing::ElementsAre(alive));
}

}  // namespace
