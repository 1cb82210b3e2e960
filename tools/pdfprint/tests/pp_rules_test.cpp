// The driver's constraint rules over the command line: combinations the
// M640xe forbids are refused with one line naming the conflict, the
// driver's automatic changes are taken, and never against an option given.
#include "pp_fixture.h"

#include "ddmid.h"
#include "pp_printer.h"

#include <setstore.h>

#include <platform/control.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using pptest::CommandTest;

// Each option list goes through pp_ParseOptions and pp_MakeDevmode, and the outcome is either the
// exact refusal line or a DEVMODE whose settings are read back through dma_GetValue. The system
// root has to be set before the printer is installed, and the install comes before setstore.dll is
// loaded from the driver's directory.
TEST_F(CommandTest, OptionsTheConstraintRulesForbidAreRefusedOrSettled) {
  ASSERT_EQ(pp_UseSystemRoot((Root() / "sysroot").string()), "");
  bool installed = false;
  ASSERT_EQ(pp_InstallPrinter(installed), "");
  HMODULE store = LoadLibraryW((ctl::DriverDirectory() + u"\\setstore.dll").c_str());
  ASSERT_NE(store, nullptr);
  auto get = reinterpret_cast<PFN_dma_GetValue>(
      reinterpret_cast<void*>(GetProcAddress(store, "dma_GetValue")));
  ASSERT_NE(get, nullptr);
  const struct {
    std::vector<std::string> args;
    std::string error;
    // Setting ids with the values they must read back as; left empty for a refused case, which has
    // no DEVMODE to read.
    std::vector<std::pair<WORD, ULONGLONG>> settings;
  } cases[] = {
      {{"--tray", "tray2"},
       "Paper Source: Tray 2 conflicts with Optional Paper Tray : Not Installed",
       {}},
      {{"--tray", "bypass"}, "", {{DDMID_PAPER_SOURCE, 4}, {DDMID_DEFAULT_SOURCE, 4}}},
      {{"--nup", "4", "--layout", "poster"},
       "Layout: Poster conflicts with Pages per Sheet : 4",
       {}},
      {{"--layout", "booklet"}, "", {{DDMID_LAYOUT, 2}, {DDMID_DUPLEX, 2}}},
      {{"--layout", "booklet", "--duplex", "short"}, "", {{DDMID_LAYOUT, 2}, {DDMID_DUPLEX, 3}}},
      {{"--layout", "booklet", "--duplex", "off"},
       "Layout: Booklet changes 2-Sided Printing to Long Edge, against --duplex",
       {}},
      {{"--layout", "booklet", "--nup", "4"},
       "Layout: Booklet changes Pages per Sheet to 1, against --nup",
       {}},
  };
  auto settings = std::make_unique<SettingsBuffer>();
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<std::string> args = c.args;
    args.push_back("x.pdf");
    // Parsing must succeed even for the forbidden combinations: their refusal is expected from
    // pp_MakeDevmode.
    ParseResult parsed = pp_ParseOptions(args);
    ASSERT_EQ(parsed.error, "");
    std::vector<BYTE> devmode;
    ASSERT_EQ(pp_MakeDevmode(parsed.options, devmode), c.error);
    if (!c.error.empty()) continue;
    // One buffer serves all the cases and the copy fills only its first SETTINGS_DEVMODE_SIZE
    // bytes, so without clearing, the rest could carry over from the case before.
    std::memset(settings.get(), 0, sizeof(SettingsBuffer));
    std::memcpy(settings.get(), devmode.data(), SETTINGS_DEVMODE_SIZE);
    for (auto [id, expected] : c.settings) {
      ULONGLONG value = 0;
      WORD type = 0;
      LONG size = 0;
      ASSERT_EQ(get(id, settings.get(), nullptr, &type, &size, &value, nullptr), DMA_STATUS_OK)
          << id;
      // Only the low 16 bits count: 0x10003 would pass for an expected 3.
      EXPECT_EQ(value & 0xFFFF, expected) << id;
    }
  }
  // The get pointer leads into this library, so it is released only after the last case.
  FreeLibrary(store);
}

}  // namespace
