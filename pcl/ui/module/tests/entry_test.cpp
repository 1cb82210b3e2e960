// pxlui loaded as the spooler loads it: its entry point records the paths
// and loads the settings manager from the driver directory.
#include <platform/control.h>
#include <platform/win32.h>

#include "platform_test.h"

#include <fstream>
#include <string>

namespace {

constexpr const char16_t* kDriverDir = u"C:\\Drivers\\x64\\3";
constexpr const char16_t* kLog = u"C:\\DEBUG_LOG\\WIN2000\\DDI_PRNUI_TRACE_LOG.txt";

class PxluiEntryTest : public vorn::testing::PlatformTest {
 protected:
  static std::u16string InDriverDir(const std::u16string& file) {
    return std::u16string(kDriverDir) + u"\\" + file;
  }
  static void Install(const char* module, const std::u16string& file) {
    ASSERT_FALSE(ctl::InstallModule(module, kDriverDir, file).empty()) << module;
  }
  static bool IsLoaded(const std::u16string& file) {
    return GetModuleHandleW(InDriverDir(file).c_str()) != nullptr;
  }
  static std::string ReadLog() {
    std::ifstream in(ctl::HostPath(kLog), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST_F(PxluiEntryTest, LoadsTheSettingsManagerForItsLifetime) {
  Install("pxlui", u"pxlui.dll");
  Install("pcl_teststore", u"setstore.dll");  // a stand-in under the real name
  const HMODULE ui = LoadLibraryW(InDriverDir(u"pxlui.dll").c_str());
  ASSERT_NE(ui, nullptr);
  EXPECT_NE(GetProcAddress(ui, "DllInitialize"), nullptr);
  EXPECT_TRUE(IsLoaded(u"setstore.dll"));
  EXPECT_TRUE(FreeLibrary(ui));
  EXPECT_FALSE(IsLoaded(u"setstore.dll"));
}

TEST_F(PxluiEntryTest, LoadsTheRealSettingsManager) {
  Install("pxlui", u"pxlui.dll");
  Install("setstore", u"setstore.dll");
  const HMODULE ui = LoadLibraryW(InDriverDir(u"pxlui.dll").c_str());
  ASSERT_NE(ui, nullptr);
  EXPECT_TRUE(IsLoaded(u"setstore.dll"));
  EXPECT_TRUE(FreeLibrary(ui));
  EXPECT_FALSE(IsLoaded(u"setstore.dll"));
}

TEST_F(PxluiEntryTest, LoadsWithoutTheSettingsManager) {
  Install("pxlui", u"pxlui.dll");
  const HMODULE ui = LoadLibraryW(InDriverDir(u"pxlui.dll").c_str());
  ASSERT_NE(ui, nullptr);
  EXPECT_TRUE(FreeLibrary(ui));
}

TEST_F(PxluiEntryTest, TracesAttachAndDetach) {
  Install("pxlui", u"pxlui.dll");
  std::ofstream(ctl::HostPath(InDriverDir(u"pxldrv.cfg")), std::ios::binary)
      << "[DEFAULT]\r\nLog=0x3\r\n";
  const HMODULE ui = LoadLibraryW(InDriverDir(u"pxlui.dll").c_str());
  ASSERT_NE(ui, nullptr);
  const std::string attached = ReadLog();
  EXPECT_NE(attached.find("IN <<DllInitialize_ATTACH\r\n"), std::string::npos) << attached;
  EXPECT_NE(attached.find("OUT>>DllInitialize_ATTACH\r\n\r\n"), std::string::npos) << attached;
  EXPECT_TRUE(FreeLibrary(ui));
  const std::string detached = ReadLog();
  EXPECT_NE(detached.find("IN <<DllInitialize_DETACH\r\n"), std::string::npos) << detached;
  EXPECT_NE(detached.find("OUT>>DllInitialize_DETACH\r\n\r\n"), std::string::npos) << detached;
}

}  // namespace
