// The pxldump program as a user runs it: --render --out DIR writes the
// pages into DIR, making a missing DIR with the folders above it, and says
// plainly when DIR cannot be made.
#include "pxl_fixture.h"

#include <host_tools.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

using namespace pxltest;

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& file, const Bytes& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

TEST(DumpTool, RenderMakesAMissingOutputFolderOrSaysItCannot) {
  const fs::path root = fs::temp_directory_path() / ("pxldump_tool_" + std::to_string(::getpid()));
  fs::remove_all(root);
  ASSERT_TRUE(fs::create_directories(root / "here"));
  const fs::path job = root / "page.pxl";
  WriteFile(job, PageJob({}));
  WriteFile(root / "taken", Text("a file, not a folder"));
  struct Case {
    const char* name;
    const char* out;  // below root
    bool drawn;       // else exit status 2 and a message naming the folder
  } const cases[] = {
      {"an existing folder", "here", true},
      {"one missing folder", "new", true},
      {"a missing path of folders", "a/b/c", true},
      {"a file of the folder's name", "taken", false},
      {"a file above the folder", "taken/sub", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = root / c.out;
    const vorn::testing::CommandRun run = vorn::testing::RunCommand(
        "'" PXLDUMP_PATH "' --render --dpi 10 --out '" + out.string() + "' '" + job.string() + "'");
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    if (c.drawn) {
      EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
      EXPECT_TRUE(fs::is_regular_file(out / "page-1.png")) << run.output;
      EXPECT_NE(run.output.find("\n1 page, 0 problems\n"), std::string::npos) << run.output;
    } else {
      EXPECT_EQ(WEXITSTATUS(run.status), 2) << run.output;
      EXPECT_NE(run.output.find("cannot make the folder " + out.string()), std::string::npos)
          << run.output;
    }
  }
  fs::remove_all(root);
}

// --help is asked for, not a mistake: the usage on the standard output and
// exit status 0; a wrong command line still exits 2.
TEST(DumpTool, HelpSucceedsAndAWrongCommandLineDoesNot) {
  const struct {
    const char* args;
    int status;
  } cases[] = {{"--help", 0}, {"-h", 0}, {"--bogus", 2}, {"", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // The standard output alone: the standard error goes nowhere.
    const vorn::testing::CommandRun run = vorn::testing::RunCommand(
        "{ '" PXLDUMP_PATH "' " + std::string(c.args) + " 2>/dev/null; }");
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), c.status) << run.output;
    EXPECT_EQ(run.output.starts_with("usage: pxldump"), c.status == 0) << run.output;
  }
}

}  // namespace
