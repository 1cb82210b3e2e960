// The M640xe's PostScript printer descriptions as installed with the
// driver pass CUPS' PPD conformance test.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

struct CommandRun {
  int status = -1;
  std::string output;
};

CommandRun Command(const std::string& command) {
  CommandRun run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer;
  size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), n);
  run.status = pclose(pipe);
  return run;
}

TEST(M640xePpd, BothModelsPassTheConformanceTest) {
  for (const char* name : {"M640XE.PPD", "M640XEM.PPD"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path ppd = std::filesystem::path(VORN_MODULE_DIR) / name;
    ASSERT_TRUE(std::filesystem::exists(ppd));
    const CommandRun run = Command("cupstestppd '" + ppd.string() + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(": PASS"), std::string::npos) << run.output;
  }
}

}  // namespace
