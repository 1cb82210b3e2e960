// pxlgfx loaded as GDI loads it: its entry point records the paths but
// leaves the settings manager to the device contexts.
#include <platform/control.h>
#include <platform/win32.h>

#include "platform_test.h"

#include <string>

namespace {

constexpr const char16_t* kDriverDir = u"C:\\Drivers\\x64\\3";

using PxlgfxEntryTest = vorn::testing::PlatformTest;

TEST_F(PxlgfxEntryTest, LoadsWithoutLoadingTheSettingsManager) {
  ASSERT_FALSE(ctl::InstallModule("pxlgfx", kDriverDir, u"pxlgfx.dll").empty());
  ASSERT_FALSE(ctl::InstallModule("pcl_teststore", kDriverDir, u"setstore.dll").empty());
  const std::u16string dir(kDriverDir);
  const HMODULE gfx = LoadLibraryW((dir + u"\\pxlgfx.dll").c_str());
  ASSERT_NE(gfx, nullptr);
  EXPECT_EQ(GetModuleHandleW((dir + u"\\setstore.dll").c_str()), nullptr);
  WCHAR name[64] = {};
  EXPECT_EQ(LoadStringW(gfx, 32766, name, 64), 12);
  EXPECT_EQ(std::u16string(name), u"setstore.dll");
  EXPECT_TRUE(FreeLibrary(gfx));
}

}  // namespace
