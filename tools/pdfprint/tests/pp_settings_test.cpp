// The driver's own settings of a job: asked for on the command line,
// written through the settings manager, kept by the driver's own check of
// the DEVMODE, and read back here the same way.
#include "pp_fixture.h"

#include "pp_printer.h"

#include <setstore.h>

#include <platform/control.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using pptest::CommandTest;

TEST_F(CommandTest, DriverSettingsReachTheDevmodeThroughTheSettingsManager) {
  ASSERT_EQ(pp_UseSystemRoot((Root() / "sysroot").string()), "");
  bool installed = false;
  ASSERT_EQ(pp_InstallPrinter(installed), "");
  HMODULE store = LoadLibraryW((ctl::DriverDirectory() + u"\\setstore.dll").c_str());
  ASSERT_NE(store, nullptr);
  auto get = reinterpret_cast<PFN_dma_GetValue>(
      reinterpret_cast<void*>(GetProcAddress(store, "dma_GetValue")));
  ASSERT_NE(get, nullptr);
  constexpr WORD kColorMode = 270, kPagesPerSheet = 295, kCompression = 330, kBindingSide = 325;
  const struct {
    std::vector<std::string> args;
    std::vector<std::pair<WORD, ULONGLONG>> settings;
  } cases[] = {
      {{"--nup", "4"}, {{kPagesPerSheet, 4}}},
      {{"--nup", "2", "--binding", "top"}, {{kPagesPerSheet, 2}, {kBindingSide, 2}}},
      {{"--binding", "left", "--orientation", "landscape"}, {{kBindingSide, 3}}},
      {{"--color", "mono"}, {{kColorMode, 1}}},
      {{"--color", "auto"}, {{kColorMode, 0}}},
      {{"--compression", "jpeg"}, {{kCompression, 2}}},
      {{"--compression", "none", "--color", "color"}, {{kCompression, 0}, {kColorMode, 2}}},
  };
  auto settings = std::make_unique<SettingsBuffer>();
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<std::string> args = c.args;
    args.push_back("x.pdf");
    ParseResult parsed = pp_ParseOptions(args);
    ASSERT_EQ(parsed.error, "");
    std::vector<BYTE> devmode;
    ASSERT_EQ(pp_MakeDevmode(parsed.options, devmode), "");
    ASSERT_GE(devmode.size(), SETTINGS_DEVMODE_SIZE);
    std::memset(settings.get(), 0, sizeof(SettingsBuffer));
    std::memcpy(settings.get(), devmode.data(), SETTINGS_DEVMODE_SIZE);
    for (auto [id, expected] : c.settings) {
      ULONGLONG value = 0;
      WORD type = 0;
      LONG size = 0;
      ASSERT_EQ(get(id, settings.get(), nullptr, &type, &size, &value, nullptr), DMA_STATUS_OK)
          << id;
      EXPECT_EQ(value, expected) << "setting " << id;
    }
  }
  FreeLibrary(store);
}

}  // namespace
