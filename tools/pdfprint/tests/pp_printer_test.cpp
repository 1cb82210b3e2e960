// The printer the command prints on: installed from the build's driver
// files on first use and again when the build changed, and the binding
// edges it asks the settings manager for.
#include "pp_fixture.h"

#include "ddmid.h"
#include "pp_printer.h"

#include <setstore.h>

#include <platform/control.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

using pptest::CommandTest;

std::u16string DriverInfo(HANDLE printer, LPWSTR DRIVER_INFO_2W::*field) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  if (needed == 0 || !GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed))
    return {};
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
  return info->*field != nullptr ? std::u16string(info->*field) : std::u16string();
}

TEST_F(CommandTest, ThePrinterIsInstalledOnceAndAgainAfterABuild) {
  const std::string root = (Root() / "sysroot").string();
  ASSERT_EQ(pp_UseSystemRoot(root), "");
  EXPECT_EQ(ctl::SystemRoot(), root);
  bool installed = false;
  ASSERT_EQ(pp_InstallPrinter(installed), "");
  EXPECT_TRUE(installed);

  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(kPrinterName, &printer, nullptr));
  const std::u16string dir = ctl::DriverDirectory() + u"\\";
  EXPECT_EQ(DriverInfo(printer, &DRIVER_INFO_2W::pDriverPath), dir + u"pxlgfx.dll");
  EXPECT_EQ(DriverInfo(printer, &DRIVER_INFO_2W::pConfigFile), dir + u"pxlui.dll");
  EXPECT_EQ(DriverInfo(printer, &DRIVER_INFO_2W::pDataFile), dir + u"M640XE.DDD");
  ClosePrinter(printer);
  for (const char16_t* file :
       {u"M640XE.DDC", u"setstore.dll", u"pxlres.dll", u"m640xers.dll", u"vnjobstr.dll"})
    EXPECT_TRUE(std::filesystem::exists(ctl::HostPath(dir + file))) << std::filesystem::path(file);

  // A later run on the same root finds it in place.
  ASSERT_EQ(pp_UseSystemRoot(root), "");
  ASSERT_EQ(pp_InstallPrinter(installed), "");
  EXPECT_FALSE(installed);

  // A record of other driver files (a build since) installs it again.
  std::ofstream(std::filesystem::path(root) / "pdfprint-driver.stamp") << "pxlgfx.so 1 1\n";
  ASSERT_EQ(pp_InstallPrinter(installed), "");
  EXPECT_TRUE(installed);
  ASSERT_EQ(pp_InstallPrinter(installed), "");
  EXPECT_FALSE(installed);
}

// The install record and the plug-in list are read by other commands on
// the same root while one rewrites them: a reader finds the old text or the
// new one, never a part, and a write that cannot be made leaves nothing.
TEST_F(CommandTest, ARecordIsReplacedWholeOrNotAtAll) {
  const std::filesystem::path file = Root() / "record";
  const std::string texts[] = {std::string(1 << 20, 'a'), std::string(1 << 19, 'b')};
  ASSERT_TRUE(pp_WriteWhole(file, texts[0]));
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 60; ++i) pp_WriteWhole(file, texts[(i + 1) % 2]);
    done = true;
  });
  int reads = 0, torn = 0;
  while (!done || reads == 0) {
    const std::string seen = pp_ReadText(file);
    ++reads;
    if (seen != texts[0] && seen != texts[1]) ++torn;
  }
  writer.join();
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";

  EXPECT_FALSE(pp_WriteWhole(Root() / "no-folder" / "record", "x"));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Root()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(std::count(names.begin(), names.end(), "record"), 1);
  EXPECT_EQ(std::count_if(names.begin(), names.end(),
                          [](const std::string& n) { return n.ends_with(".part"); }),
            0);
}

TEST_F(CommandTest, ASystemRootThatCannotBeMadeIsSaid) {
  Put("plain", "x");
  const std::string error = pp_UseSystemRoot(File("plain") + "/root");
  EXPECT_NE(error.find(File("plain") + "/root: the system root cannot be made"), std::string::npos)
      << error;
}

// The settings manager keeps the bound side beside the edge and derives it
// from the edge it is given: each edge asked for must lead back to the side
// the person named, whatever the orientation and pages per sheet.
TEST_F(CommandTest, BindingEdgesLeadTheSettingsManagerBackToTheSideAsked) {
  const std::u16string folder = u"C:\\Store";
  ASSERT_FALSE(ctl::InstallModule("setstore", folder, u"setstore.dll").empty());
  HMODULE store = LoadLibraryW((folder + u"\\setstore.dll").c_str());
  ASSERT_NE(store, nullptr);
  auto set = reinterpret_cast<PFN_dma_SetValue>(
      reinterpret_cast<void*>(GetProcAddress(store, "dma_SetValue")));
  auto get = reinterpret_cast<PFN_dma_GetValue>(
      reinterpret_cast<void*>(GetProcAddress(store, "dma_GetValue")));
  ASSERT_NE(set, nullptr);
  ASSERT_NE(get, nullptr);
  auto settings = std::make_unique<SettingsBuffer>();
  for (WORD side = 1; side <= 4; ++side) {
    for (short orientation : {DMORIENT_PORTRAIT, DMORIENT_LANDSCAPE}) {
      for (WORD nup : {1, 2, 4, 8, 16, 32}) {
        SCOPED_TRACE(::testing::Message()
                     << "side " << side << " orientation " << orientation << " nup " << nup);
        std::memset(settings.get(), 0, sizeof(SettingsBuffer));
        const WORD edge = pp_BindingEdge(side, orientation, nup);
        ASSERT_EQ(
            set(DDMID_BINDING_EDGE, settings.get(), nullptr, VALTYPE_WORD, sizeof(edge), &edge),
            DMA_STATUS_OK);
        ULONGLONG value = 0;
        WORD type = 0;
        LONG size = 0;
        ASSERT_EQ(get(DDMID_BINDING_CODE, settings.get(), nullptr, &type, &size, &value, nullptr),
                  DMA_STATUS_OK);
        EXPECT_EQ(value, side);
      }
    }
  }
  // The edge turns with the page: left in portrait is not left in landscape.
  EXPECT_NE(pp_BindingEdge(3, DMORIENT_PORTRAIT, 1), pp_BindingEdge(3, DMORIENT_LANDSCAPE, 1));
  EXPECT_EQ(pp_BindingEdge(0, DMORIENT_PORTRAIT, 1), 0);
  EXPECT_EQ(pp_BindingEdge(5, DMORIENT_PORTRAIT, 1), 0);
  FreeLibrary(store);
}

}  // namespace

namespace {

// The public DEVMODE fields of a job carry what the person asked for.
TEST_F(CommandTest, OptionsReachThePublicDevmodeFields) {
  ASSERT_EQ(pp_UseSystemRoot((Root() / "sysroot").string()), "");
  bool installed = false;
  ASSERT_EQ(pp_InstallPrinter(installed), "");
  const struct {
    std::vector<std::string> args;
    std::function<bool(const DEVMODEW&)> check;
    // clang-format off
  } cases[] = {
      {{"--paper", "letter"},
       [](const DEVMODEW& dm) {
         return dm.dmPaperSize == 1 && std::u16string(dm.dmFormName) == u"Letter" && (dm.dmFields & DM_PAPERSIZE);
       }},
      {{"--paper", "b5"}, [](const DEVMODEW& dm) { return dm.dmPaperSize == 13; }},
      {{"--orientation", "landscape"},
       [](const DEVMODEW& dm) { return dm.dmOrientation == DMORIENT_LANDSCAPE && (dm.dmFields & DM_ORIENTATION); }},
      {{"--copies", "3"}, [](const DEVMODEW& dm) { return dm.dmCopies == 3 && (dm.dmFields & DM_COPIES); }},
      {{"--collate", "off"}, [](const DEVMODEW& dm) { return dm.dmCollate == DMCOLLATE_FALSE; }},
      {{"--duplex", "long"}, [](const DEVMODEW& dm) { return dm.dmDuplex == DMDUP_VERTICAL && (dm.dmFields & DM_DUPLEX); }},
      {{"--duplex", "short"}, [](const DEVMODEW& dm) { return dm.dmDuplex == DMDUP_HORIZONTAL; }},
      {{"--resolution", "1200"},
       [](const DEVMODEW& dm) { return dm.dmPrintQuality == 1200 && dm.dmYResolution == 1200; }},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<std::string> args = c.args;
    args.push_back("x.pdf");
    ParseResult parsed = pp_ParseOptions(args);
    ASSERT_EQ(parsed.error, "");
    std::vector<BYTE> devmode;
    ASSERT_EQ(pp_MakeDevmode(parsed.options, devmode), "");
    ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
    const auto& dm = *reinterpret_cast<const DEVMODEW*>(devmode.data());
    EXPECT_TRUE(c.check(dm));
    // CreateDC reads as many bytes as the header claims: the block holds them.
    EXPECT_EQ(devmode.size(), static_cast<size_t>(dm.dmSize) + dm.dmDriverExtra);
  }
}

}  // namespace
