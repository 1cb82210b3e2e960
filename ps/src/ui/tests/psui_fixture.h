// The M640xe PostScript printer with both plug-ins in its plug-in list,
// psfuncs beside them, and the printer data the UI plug-in's printer set-up
// writes (support types and capability flags of the model).
#pragma once

#include "ps_fixture.h"

#include "devmode.h"
#include "pdvalue.h"
#include "ps_core.h"
#include "userkeys.h"

#include <platform/control.h>
#include <platform/win32.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace psui::testing {

inline constexpr char kBothPlugins[] =
    "[OEMFiles]\nOEMConfigFile1=psextui.dll\nOEMDriverFile1=psextrnd.dll\n";

class UiPrinterTest : public pscore::testing::PsPrinterTest {
 protected:
  void TearDown() override {
    if (instance_ != nullptr) {
      CoreTerminate();
      FreeLibrary(instance_);
    }
    pscore::testing::PsPrinterTest::TearDown();
  }

  // `ppd_name`: the PPD's installed name, whose first two letters are the
  // prefix the printer knows the model's keywords by.
  void InstallPrinter(const std::u16string& ppd_name = u"QVM640XE.PPD",
                      const std::string& list = kBothPlugins,
                      const std::vector<std::string>& modules = {"psextui", "psextrnd",
                                                                 "psfuncs"}) {
    Install(list, "M640XE.PPD", modules, ppd_name);
    // The test's own calls of the plug-in's code run as the installed
    // module: its resources, its directory, its printer-function module.
    instance_ = LoadLibraryExW((ctl::DriverDirectory() + u"\\psextui.dll").c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(instance_, nullptr);
    ASSERT_TRUE(CoreInitialize(instance_));
    Printer p(this);
    auto dword = [&](const char16_t* name, DWORD value) {
      ASSERT_EQ(SetPrinterDataW(p.handle, name, REG_DWORD, reinterpret_cast<BYTE*>(&value),
                                sizeof value),
                static_cast<DWORD>(ERROR_SUCCESS));
    };
    dword(u"OEMSupportJCL", 3);
    dword(u"OEMSupportFilestead", 0);
    dword(u"OEMSupportSecurePrint", 4);
    GUID id{};
    ASSERT_TRUE(EnsurePrinterId(p.handle, &id));
    DWORD capability[4] = {0x93E7C, 0, 0, 0};
    ASSERT_EQ(SetPrinterDataW(p.handle, u"OEMSupportCapability", REG_BINARY,
                              reinterpret_cast<BYTE*>(capability), sizeof capability),
              static_cast<DWORD>(ERROR_SUCCESS));
  }

  // The printer opened with full access for the test's writes.
  struct Printer {
    HANDLE handle = nullptr;
    explicit Printer(UiPrinterTest*) {
      PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
      EXPECT_TRUE(OpenPrinterW(pscore::testing::kPrinter, &handle, &access));
    }
    ~Printer() {
      if (handle != nullptr) ClosePrinter(handle);
    }
  };

  // The installed options as the printer's data keeps them.
  void SetInstalledOptions(const std::string& pairs) {
    Printer p(this);
    std::string list = pairs;
    list.push_back('\0');
    DWORD size = static_cast<DWORD>(list.size());
    ASSERT_EQ(SetPrinterDataW(p.handle, u"FeatureKeywordSize", REG_DWORD,
                              reinterpret_cast<BYTE*>(&size), sizeof size),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(SetPrinterDataW(p.handle, u"FeatureKeyword", REG_BINARY,
                              reinterpret_cast<BYTE*>(list.data()), size),
              static_cast<DWORD>(ERROR_SUCCESS));
  }

  HMODULE instance_ = nullptr;

  // The plug-in's part of a DEVMODE the core built.
  static OemPrivateDevmode* PartOf(std::vector<BYTE>& devmode) {
    return FindPrivateDevmode(reinterpret_cast<DEVMODEW*>(devmode.data()));
  }
};

// With VORN_SHEETS_DIR set (`make sheets`) the window is drawn there as
// <name>.png, to look at.
inline void Draw(HWND window, const std::string& name) {
  const char* folder = std::getenv("VORN_SHEETS_DIR");
  if (folder == nullptr || folder[0] == '\0') return;
  std::filesystem::create_directories(folder);
  ctl::WritePng(ctl::DrawWindow(window),
                (std::filesystem::path(folder) / (name + ".png")).string());
}

// Shows the page of a sheet's tab named `name`; null (a failure of the
// test) when the sheet has no such tab.
inline HWND ShowTab(HWND sheet, const char16_t* name) {
  const std::vector<std::u16string> tabs =
      ctl::ReadControl(GetDlgItem(sheet, ID_PSTABCONTROL)).items;
  const auto at = std::find(tabs.begin(), tabs.end(), name);
  EXPECT_NE(at, tabs.end()) << "no tab";
  if (at == tabs.end()) return nullptr;
  ctl::SelectSheetPage(sheet, static_cast<int>(at - tabs.begin()));
  return ctl::CurrentSheetPage(sheet);
}

// The sample PDF the print tests print, and the PJL line a PostScript job
// enters its language with.
inline constexpr char kSample[] = PSUI_SAMPLE_PDF;
inline constexpr char kEnter[] = "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n";

}  // namespace psui::testing
