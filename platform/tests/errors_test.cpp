#include <platform/win32.h>

#include "platform_test.h"

#include <thread>

namespace {

using LastErrorTest = vorn::testing::PlatformTest;

TEST_F(LastErrorTest, IsKeptPerThread) {
  SetLastError(ERROR_MORE_DATA);
  DWORD seen_in_other = 1;
  std::thread other([&] {
    seen_in_other = GetLastError();
    SetLastError(ERROR_ACCESS_DENIED);
  });
  other.join();
  EXPECT_EQ(seen_in_other, static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
}

}  // namespace
