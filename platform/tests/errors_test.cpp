#include <platform/win32.h>
#include <platform/win/spool.h>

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

// Callers compare last errors with the numbers the system documents, and
// a language monitor or an application may have them written in as
// numbers: the spooler's own errors carry the system's values.
TEST_F(LastErrorTest, SpoolerErrorsCarryTheSystemsNumbers) {
  const struct {
    const char* name;
    DWORD value;
    DWORD documented;
  } cases[] = {
      {"no document started", ERROR_SPL_NO_STARTDOC, 3003},
      {"no job added", ERROR_SPL_NO_ADDJOB, 3004},
      {"printer deleted", ERROR_PRINTER_DELETED, 1905},
      {"invalid printer state", ERROR_INVALID_PRINTER_STATE, 1906},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value, c.documented) << c.name;
}

}  // namespace
