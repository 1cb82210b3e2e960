// GoogleTest fixture: each test runs on a fresh system root under a
// temporary folder and a platform state brought back to its start.
#pragma once

#include <platform/control.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace vorn::testing {

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The fresh system root of this test (a host folder).
  const std::filesystem::path& Root() const { return root_; }

  // Folder holding the modules built by this tree.
  static std::filesystem::path ModuleDir();

 private:
  std::filesystem::path root_;
};

// How long a test waits for another thread or process to get somewhere
// before it calls the wait failed: far beyond what any machine needs,
// however loaded, so that only a fault ends a wait this way.
inline constexpr std::chrono::minutes kPatience{1};

// Looks at `done` about every millisecond until it answers true; false
// when kPatience of the host's time passed first. `between`, when given,
// runs between looks (a test moving the platform's clock on).
bool WaitUntil(const std::function<bool()>& done, const std::function<void()>& between = {});

// The system folder where hosts install the system's own modules.
inline constexpr char16_t kSystem32[] = u"C:\\Windows\\System32";

// The UTF-16 text of a block a module handed out (GlobalAlloc), freed
// here; empty for none.
inline std::u16string Take(LPWSTR text) {
  std::u16string s = text != nullptr ? std::u16string(text) : std::u16string();
  if (text != nullptr) GlobalFree(text);
  return s;
}

}  // namespace vorn::testing
