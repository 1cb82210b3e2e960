// The M640xe's PostScript printer descriptions as installed with the
// driver pass CUPS' PPD conformance test.
#include <host_tools.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(M640xePpd, BothModelsPassTheConformanceTest) {
  for (const char* name : {"M640XE.PPD", "M640XEM.PPD"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path ppd = std::filesystem::path(VORN_MODULE_DIR) / name;
    ASSERT_TRUE(std::filesystem::exists(ppd));
    const vorn::testing::CommandRun run = vorn::testing::RunCommand("cupstestppd '" + ppd.string() + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(": PASS"), std::string::npos) << run.output;
  }
}

}  // namespace
