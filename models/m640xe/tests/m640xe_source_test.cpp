// The M640xe source and the files the build made of it: the source compiles
// to exactly those files, and their dump compiles back to the same bytes, so
// the text form loses nothing of the model.
#include <dddc.h>

#include "test_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

using vorn::testing::ReadFileBytes;

TEST(M640xeSource, BuiltFilesDumpAndCompileBack) {
  const fs::path sourceDir = fs::path(VORN_SOURCE_DIR) / "models" / "m640xe";
  const std::vector<std::uint8_t> sourceBytes = ReadFileBytes(sourceDir / "m640xe.yaml");
  ASSERT_FALSE(sourceBytes.empty());
  const std::vector<std::uint8_t> model = ReadFileBytes(fs::path(VORN_MODULE_DIR) / "M640XE.DDD");
  const std::vector<std::uint8_t> companion =
      ReadFileBytes(fs::path(VORN_MODULE_DIR) / "M640XE.DDC");
  ASSERT_FALSE(model.empty());
  ASSERT_FALSE(companion.empty());

  dddc::Output fromSource;
  std::string error;
  ASSERT_TRUE(dddc::Compile(std::string(sourceBytes.begin(), sourceBytes.end()), sourceDir.string(),
                            fromSource, error))
      << error;
  EXPECT_TRUE(fromSource.warnings.empty()) << fromSource.warnings.front();
  EXPECT_EQ(fromSource.model, model);
  EXPECT_EQ(fromSource.companion, companion);

  std::string text;
  ASSERT_TRUE(dddc::Dump(model, companion, text, error)) << error;
  dddc::Output fromDump;
  ASSERT_TRUE(dddc::Compile(text, sourceDir.string(), fromDump, error)) << error;
  EXPECT_EQ(fromDump.model, model);
  EXPECT_EQ(fromDump.companion, companion);
  EXPECT_EQ(fromDump.companionName, "M640XE.DDC");
}

}  // namespace
