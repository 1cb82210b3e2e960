// Fixture of the tests that need a library installed in a driver directory:
// the test host module (its resources name "teststore.dll" and
// "testres.dll"), optionally a store and the resource container beside it.
#pragma once

#include "description/dm.h"
#include "util/trc.h"
#include "util/utl.h"

#include "platform_test.h"

#include <fstream>
#include <string>

namespace pcltest {

inline constexpr const char16_t* kDriverDir = u"C:\\Drivers\\x64\\3";

class DriverTest : public vorn::testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    trc_Reset();
    utl_ResetCaches();
  }

  void TearDown() override {
    if (host_ != nullptr) {
      dm_ResetModulePaths();
      FreeLibrary(host_);
      host_ = nullptr;
    }
    trc_Reset();
    utl_ResetCaches();
    PlatformTest::TearDown();
  }

  // Installs a built module into the driver directory under file.
  static void Install(const char* module, const std::u16string& file) {
    ASSERT_FALSE(ctl::InstallModule(module, kDriverDir, file).empty()) << module;
  }

  // Installs and loads the host and records its module paths.
  HMODULE LoadHost() {
    Install("pcl_testhost", u"host.dll");
    host_ = LoadLibraryW((std::u16string(kDriverDir) + u"\\host.dll").c_str());
    EXPECT_NE(host_, nullptr);
    dm_InitModulePaths(host_, nullptr);
    return host_;
  }

  // Writes a text file at a Windows path.
  static void WriteFile(const std::u16string& path, const std::string& text) {
    std::ofstream(ctl::HostPath(path), std::ios::binary) << text;
  }

  // The text of a file at a Windows path; empty when it is missing.
  static std::string ReadFile(const std::u16string& path) {
    std::ifstream in(ctl::HostPath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  HMODULE host_ = nullptr;
};

}  // namespace pcltest
