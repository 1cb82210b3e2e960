/*
 * Gives each test its own temporary root and resets the platform onto it, then resets it again
 * before deleting the folder; also offers a polling wait bounded by the host's time.
 */
#include "platform_test.h"

#include <cstdlib>
#include <random>
#include <thread>

namespace vorn::testing {

void PlatformTest::SetUp() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("vorn-test-" + std::to_string(rd()));
    std::error_code ec;
    // False for a folder that exists already, so a name in use leads to a new draw, not a shared
    // root.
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

bool WaitUntil(const std::function<bool()>& done, const std::function<void()>& between) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    // One last look, for a condition met during the final sleep.
    if (std::chrono::steady_clock::now() >= deadline) return done();
    if (between) between();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::filesystem::path PlatformTest::ModuleDir() {
#ifdef VORN_MODULE_DIR
  return VORN_MODULE_DIR;
#else
  return {};
#endif
}

}  // namespace vorn::testing
