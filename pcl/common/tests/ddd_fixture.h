// Test fixture of the description module: the driver directory
// "C:\Drivers" holding the M640xe string library and the resource
// container, the library's module paths naming it, and descriptions
// compiled from YAML strings into it.
#pragma once

#include "description/ddd.h"
#include "description/dm.h"
#include "util/utl.h"

#include <dddc.h>
#include <platform/control.h>
#include <platform/control/files.h>
#include <platform/control/modules.h>
#include <platform_test.h>

#include <fstream>
#include <string>

namespace ddd_testing {

inline constexpr char16_t kDriverDir[] = u"C:\\Drivers\\";

// A header for fixture sources; companion adds a companion file TEST.DDC.
inline std::string Header(unsigned format = 0x500, bool companion = false) {
  std::string s =
      "header: {version: \"T V:1.0.0\", format: " + std::to_string(format) + ", model: Test}\n";
  if (companion) {
    s += "companion: {name: TEST.DDC, version: \"C V:1.2.3\", format: " + std::to_string(format) +
         "}\n";
  }
  return s;
}

class DescriptionTest : public vorn::testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    utl_ResetCaches();
    ASSERT_FALSE(ctl::InstallModule("m640xers", u"C:\\Drivers").empty());
    // The library's module paths name C:\Drivers: a host module whose
    // resources name its resource container testres.dll, which is pxlres,
    // and its settings manager teststore.dll (see LoadStore).
    ASSERT_FALSE(ctl::InstallModule("pcl_testhost", u"C:\\Drivers", u"host.dll").empty());
    ASSERT_FALSE(ctl::InstallModule("pxlres", u"C:\\Drivers", u"testres.dll").empty());
    host_ = LoadLibraryW(u"C:\\Drivers\\host.dll");
    ASSERT_NE(host_, nullptr);
    dm_InitModulePaths(host_, nullptr);
  }

  void TearDown() override {
    ddd_ClosePair(&model, &companion);
    if (storeLoaded_) dm_UnloadStore();
    dm_ResetModulePaths();
    if (host_ != nullptr) FreeLibrary(host_);
    utl_ResetCaches();
    PlatformTest::TearDown();
  }

  static dddc::Output Compile(const std::string& source) {
    dddc::Output out;
    std::string error;
    EXPECT_TRUE(dddc::Compile(source, "", out, error)) << error << "\n" << source;
    return out;
  }

  static void WriteFile(const std::u16string& windowsPath, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::path host = ctl::HostPath(windowsPath);
    std::filesystem::create_directories(host.parent_path());
    std::ofstream f(host, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  }

  // Writes a compiled pair into the driver directory; answers the model's
  // Windows path.
  static std::u16string Install(const dddc::Output& out, const std::u16string& name = u"TEST.DDD") {
    std::u16string path = std::u16string(kDriverDir) + name;
    WriteFile(path, out.model);
    if (!out.companionName.empty()) {
      WriteFile(std::u16string(kDriverDir) +
                    std::u16string(out.companionName.begin(), out.companionName.end()),
                out.companion);
    }
    return path;
  }

  WORD Open(const std::u16string& path) {
    return ddd_OpenDescription(path.c_str(), &model, &companion);
  }
  WORD Open(const std::string& source) { return Open(Install(Compile(source))); }

  // Opens the M640xe description the build compiled, copied into the
  // driver directory.
  WORD OpenM640xe() {
    std::filesystem::path built(VORN_MODULE_DIR);
    for (const char16_t* name : {u"M640XE.DDD", u"M640XE.DDC"}) {
      std::filesystem::copy_file(built / std::filesystem::path(name),
                                 ctl::HostPath(std::u16string(kDriverDir) + name),
                                 std::filesystem::copy_options::overwrite_existing);
    }
    return Open(std::u16string(kDriverDir) + u"M640XE.DDD");
  }

  // Binds the settings manager, installed under the name the host's
  // resources give it.
  bool LoadStore() {
    if (ctl::InstallModule("setstore", u"C:\\Drivers", u"teststore.dll").empty()) return false;
    storeLoaded_ = dm_LoadStore(host_) != FALSE;
    return storeLoaded_;
  }

  DescriptionFile model{};
  DescriptionFile companion{};

 private:
  HMODULE host_ = nullptr;
  bool storeLoaded_ = false;
};

using vorn::testing::Take;

}  // namespace ddd_testing
