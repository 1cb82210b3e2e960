// Printer and driver information in new blocks.
#include "util/utl.h"

#include "platform_test.h"

#include <string>

namespace {

// Each test starts with one installed printer and an open handle to it. The handle has to be
// closed before the base class tears the platform down, so TearDown runs in the reverse order of
// SetUp.
class UtlPrinterTest : public vorn::testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    ctl::PrinterSetup setup;
    setup.name = u"Vorn Test";
    setup.driver_name = u"Vorn Color Laser M640xe";
    setup.driver.name = u"pxlgfx.dll";
    setup.config.name = u"pxlui.dll";
    setup.data.name = u"M640XE.DDD";
    ASSERT_EQ(ctl::InstallPrinter(setup), static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Vorn Test"), &printer_, nullptr));
  }
  void TearDown() override {
    ClosePrinter(printer_);
    PlatformTest::TearDown();
  }
  HANDLE printer_ = nullptr;
};

TEST_F(UtlPrinterTest, ReadsPrinterAndDriverIntoNewBlocks) {
  // The level passed in decides the structure in the block, so level 2 goes with PRINTER_INFO_2W.
  // Its strings lie in the same block: one GlobalFree releases them all, and they must be read
  // before it.
  auto* info = static_cast<PRINTER_INFO_2W*>(utl_GetPrinterInfo(printer_, 2));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(std::u16string(info->pPrinterName), u"Vorn Test");
  EXPECT_EQ(std::u16string(info->pDriverName), u"Vorn Color Laser M640xe");
  GlobalFree(info);

  auto* driver = static_cast<DRIVER_INFO_2W*>(utl_GetDriverInfo(printer_, 2));
  ASSERT_NE(driver, nullptr);
  const std::u16string path(driver->pConfigFile);
  // Only the last ten characters, the backslash and the file name, are compared, so the driver
  // directory can be anything.
  EXPECT_EQ(path.substr(path.size() - 10), u"\\pxlui.dll");
  GlobalFree(driver);
}

TEST_F(UtlPrinterTest, NullForWhatCannotBeRead) {
  EXPECT_EQ(utl_GetPrinterInfo(nullptr, 2), nullptr);
  EXPECT_EQ(utl_GetDriverInfo(nullptr, 2), nullptr);
  // The handle is good here, so it is the unknown level that makes the call fail.
  EXPECT_EQ(utl_GetPrinterInfo(printer_, 99), nullptr);
  EXPECT_EQ(utl_GetDriverInfo(printer_, 99), nullptr);
}

}  // namespace
