// What the window-system tests share: a fresh platform with the test
// dialogs' module loaded, and a window procedure that notes the messages
// a window gets.
#pragma once

#include <platform/control.h>
#include <platform/win32.h>

#include "platform_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn::testing {

// One message as a procedure saw it.
struct Seen {
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

class UiTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    const std::u16string path = ctl::InstallModule("dlgtest", u"C:\\Windows\\System32");
    ASSERT_FALSE(path.empty());
    module_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
    PlatformTest::TearDown();
  }
  HMODULE module_ = nullptr;
};

// The WM_COMMAND notifications among `seen`: {control id, code}.
inline std::vector<std::pair<int, int>> Commands(const std::vector<Seen>& seen) {
  std::vector<std::pair<int, int>> out;
  for (const auto& s : seen)
    if (s.message == WM_COMMAND) out.emplace_back(LOWORD(s.wparam), HIWORD(s.wparam));
  return out;
}

}  // namespace vorn::testing
