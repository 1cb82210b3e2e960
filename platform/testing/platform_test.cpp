#include "platform_test.h"

#include <cstdlib>
#include <random>

namespace vorn::testing {

void PlatformTest::SetUp() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("vorn-test-" + std::to_string(rd()));
    std::error_code ec;
    if (std::filesystem::create_directory(candidate, ec)) {
      root_ = candidate;
      break;
    }
  }
  ASSERT_FALSE(root_.empty()) << "no temporary system root could be made";
  ctl::Reset(root_.string());
}

void PlatformTest::TearDown() {
  ctl::Reset(root_.string());
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

std::filesystem::path PlatformTest::ModuleDir() {
#ifdef VORN_MODULE_DIR
  return VORN_MODULE_DIR;
#else
  return {};
#endif
}

}  // namespace vorn::testing
