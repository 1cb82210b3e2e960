/*
 * Installs one printer on the base fixture's fresh root and opens the handle the tests work with.
 * Teardown closes that handle before the base class resets the platform, so no handle outlives the
 * state it belongs to.
 */
#include "installed_printer.h"

#include <platform/control.h>

namespace vorn::testing {

void InstalledPrinterTest::SetUp() {
  PlatformTest::SetUp();
  ctl::PrinterSetup setup;
  setup.name = kPrinter;
  setup.driver_name = u"Vorn M640xe PCL XL";
  ASSERT_EQ(ctl::InstallPrinter(setup), static_cast<DWORD>(ERROR_SUCCESS));
  printer_ = Open();
  ASSERT_NE(printer_, nullptr);
}

void InstalledPrinterTest::TearDown() {
  if (printer_ != nullptr) ClosePrinter(printer_);
  printer_ = nullptr;
  PlatformTest::TearDown();
}

HANDLE InstalledPrinterTest::Open() const {
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access_};
  HANDLE printer = nullptr;
  EXPECT_TRUE(OpenPrinterW(kPrinter, &printer, access_ != 0 ? &defaults : nullptr));
  return printer;
}

}  // namespace vorn::testing
