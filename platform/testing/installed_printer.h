// A test with one printer installed: the spooler's record alone, without
// driver files, for the tests of the spooler's own behaviour.
#pragma once

#include <platform/win32.h>

#include "platform_test.h"

namespace vorn::testing {

// A fresh system root with one printer installed and a handle on it in
// printer_, opened with the access the test asks for (0: the rights a user
// has by default).
class InstalledPrinterTest : public PlatformTest {
 protected:
  static constexpr const char16_t* kPrinter = u"Vorn Color Laser M640xe";

  explicit InstalledPrinterTest(ACCESS_MASK access = 0) : access_(access) {}
  void SetUp() override;
  void TearDown() override;

  // A further handle on the printer with the fixture's access (null, with
  // a failed expectation, when it cannot be opened); the caller closes it.
  HANDLE Open() const;

  HANDLE printer_ = nullptr;

 private:
  ACCESS_MASK access_;
};

}  // namespace vorn::testing
