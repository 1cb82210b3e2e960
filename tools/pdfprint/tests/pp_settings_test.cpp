// The driver's own settings of a job: asked for on the command line,
// written through the settings manager, kept by the driver's own check of
// the DEVMODE, and read back here the same way.
#include "pp_fixture.h"

#include "ddmid.h"
#include "pp_printer.h"

#include <setstore.h>

#include <platform/control.h>
#include <platform/control/dialogs.h>
#include <platform/control/modules.h>
#include <platform/control/ui.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using pptest::CommandTest;

// The DEVMODE the command makes for `args` (the PDF's name added): the
// line it refuses them with, empty when it made one.
std::string DevmodeOf(std::vector<std::string> args, std::vector<BYTE>& devmode) {
  args.push_back("x.pdf");
  ParseResult parsed = pp_ParseOptions(args);
  if (!parsed.error.empty()) return "options: " + parsed.error;
  return pp_MakeDevmode(parsed.options, devmode);
}

TEST_F(CommandTest, DriverSettingsReachTheDevmodeThroughTheSettingsManager) {
  ASSERT_EQ(pp_UseSystemRoot((Root() / "sysroot").string()), "");
  bool installed = false;
  ASSERT_EQ(pp_InstallPrinter(installed), "");
  HMODULE store = LoadLibraryW((ctl::DriverDirectory() + u"\\setstore.dll").c_str());
  ASSERT_NE(store, nullptr);
  auto get = reinterpret_cast<PFN_dma_GetValue>(
      reinterpret_cast<void*>(GetProcAddress(store, "dma_GetValue")));
  ASSERT_NE(get, nullptr);
  // error: the line a combination the driver's constraint rules forbid is
  // refused with (the M640xe has no optional tray installed).
  const struct {
    std::vector<std::string> args;
    std::vector<std::pair<WORD, ULONGLONG>> settings;
    std::string error = "";
  } cases[] = {
      {{"--nup", "4"}, {{DDMID_PAGES_PER_SHEET, 4}}},
      {{"--nup", "2", "--binding", "top"}, {{DDMID_PAGES_PER_SHEET, 2}, {DDMID_BINDING_CODE, 2}}},
      {{"--binding", "left", "--orientation", "landscape"}, {{DDMID_BINDING_CODE, 3}}},
      {{"--color", "mono"}, {{DDMID_COLOR_MODE, 1}}},
      {{"--color", "auto"}, {{DDMID_COLOR_MODE, 0}}},
      {{"--compression", "jpeg"}, {{DDMID_IMAGE_COMPRESSION, 2}}},
      {{"--compression", "none", "--color", "color"},
       {{DDMID_IMAGE_COMPRESSION, 0}, {DDMID_COLOR_MODE, 2}}},
      {{"--tray", "bypass"}, {{DDMID_PAPER_SOURCE, 4}, {DDMID_DEFAULT_SOURCE, 4}}},
      {{"--tray", "tray2"},
       {},
       "Paper Source: Tray 2 conflicts with Optional Paper Tray : Not Installed"},
      {{"--nup", "4", "--layout", "poster"},
       {},
       "Layout: Poster conflicts with Pages per Sheet : 4"},
      // The driver's automatic changes are taken...
      {{"--layout", "booklet"}, {{DDMID_LAYOUT, 2}, {DDMID_DUPLEX, 2}}},
      {{"--layout", "booklet", "--duplex", "short"}, {{DDMID_LAYOUT, 2}, {DDMID_DUPLEX, 3}}},
      // ...but never against an option given: options the rules forbid
      // together are refused, naming both.
      {{"--layout", "booklet", "--duplex", "off"},
       {},
       "Layout: Booklet conflicts with 2-Sided Printing : Off"},
      {{"--layout", "booklet", "--nup", "4"}, {}, "Layout: Booklet conflicts with Pages per Sheet : 4"},
      // --binding: the side a booklet is bound on...
      {{"--binding", "right", "--layout", "booklet"},
       {{DDMID_LAYOUT, 2}, {DDMID_BOOKLET_BINDING, 1}, {DDMID_DUPLEX, 2}}},
      {{"--layout", "booklet", "--binding", "left"}, {{DDMID_BOOKLET_BINDING, 0}}},
      {{"--binding", "top", "--layout", "booklet"},
       {},
       "--binding top conflicts with --layout booklet: a booklet is bound on the left or the right"},
      // ...else the edge a 2-sided job's sheets flip on: the top of a
      // portrait page lies along the paper's short edge, of a landscape
      // one along its long edge, and so does the top of two portrait pages
      // turned onto a sheet.
      {{"--binding", "top", "--duplex", "short"}, {{DDMID_DUPLEX, 3}, {DDMID_BINDING_CODE, 2}}},
      {{"--binding", "top", "--duplex", "long", "--orientation", "landscape"},
       {{DDMID_DUPLEX, 2}, {DDMID_BINDING_CODE, 2}}},
      {{"--binding", "bottom", "--duplex", "long", "--nup", "2"}, {{DDMID_DUPLEX, 2}}},
      {{"--binding", "left", "--duplex", "short", "--orientation", "landscape"},
       {{DDMID_DUPLEX, 3}}},
      {{"--binding", "top", "--duplex", "long"},
       {},
       "--binding top conflicts with --duplex long: pages bound there turn on the sheet's short "
       "edge (--duplex short)"},
      {{"--duplex", "short", "--binding", "right"},
       {},
       "--binding right conflicts with --duplex short: pages bound there turn on the sheet's long "
       "edge (--duplex long)"},
  };
  auto settings = std::make_unique<SettingsBuffer>();
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<BYTE> devmode;
    ASSERT_EQ(DevmodeOf(c.args, devmode), c.error);
    if (!c.error.empty()) continue;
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

// A suite of its own: the printer's sheet it shows leaves the platform's
// per-thread sheet list allocated, which the leak check of a print's
// worker (a fork of the test) would report in the suites after it.
class CommandRulesTest : public CommandTest {};

// The command's options together pass the gate the sheets pass at OK: with
// the duplex unit taken away on the printer's sheet, what needs it is
// refused whatever else was asked, and the rest prints as the sheet would.
TEST_F(CommandRulesTest, WhatTheSheetsRulesForbidTheCommandRefusesToo) {
  ASSERT_EQ(pp_UseSystemRoot((Root() / "sysroot").string()), "");
  bool installed = false;
  ASSERT_EQ(pp_InstallPrinter(installed), "");
  ASSERT_FALSE(ctl::InstallModule("compstui", u"C:\\Windows\\System32", u"compstui.dll").empty());
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW administer{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(kPrinterName, &printer, &administer));
  ctl::QueueDialogScript([](HWND sheet, DLGPROC) {
    ASSERT_TRUE(ctl::SelectSheetPage(sheet, 1));
    HWND page = ctl::CurrentSheetPage(sheet);
    HWND list = ctl::FindControl(page, 1046);
    const std::vector<std::u16string> lines = ctl::ReadControl(list).items;
    const auto at = std::find_if(lines.begin(), lines.end(), [](const std::u16string& l) {
      return l.starts_with(u"Duplex Unit\t");
    });
    ASSERT_NE(at, lines.end());
    EXPECT_TRUE(ctl::SelectItem(list, static_cast<int>(at - lines.begin())));
    EXPECT_TRUE(ctl::SelectItemText(ctl::FindControl(page, 3742), u"Off"));
    EXPECT_TRUE(ctl::PressSheetButton(sheet, IDOK));
  });
  HMODULE ui = LoadLibraryW((ctl::DriverDirectory() + u"\\pxlui.dll").c_str());
  ASSERT_NE(ui, nullptr);
  auto properties = reinterpret_cast<BOOL(WINAPI*)(HWND, HANDLE)>(
      reinterpret_cast<void (*)()>(GetProcAddress(ui, "PrinterProperties")));
  ASSERT_NE(properties, nullptr);
  EXPECT_TRUE(properties(nullptr, printer));
  FreeLibrary(ui);
  ClosePrinter(printer);
  // error: the start of the line the command refuses with; empty, printed.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--duplex", "long"}, "2-Sided Printing: Long Edge conflicts with Duplex Unit : Off"},
      // A booklet is printed 2-sided, which the printer cannot do now: the
      // line names the option given, not the 2-sided printing it brings.
      {{"--layout", "booklet"}, "Layout: Booklet conflicts with Duplex Unit : Off"},
      {{"--layout", "booklet", "--duplex", "short"},
       "2-Sided Printing: Short Edge conflicts with Duplex Unit : Off"},
      {{"--nup", "2", "--layout", "booklet"}, "Layout: Booklet conflicts with Duplex Unit : Off"},
      {{"--nup", "2"}, ""},
      {{"--layout", "poster"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<BYTE> devmode;
    const std::string error = DevmodeOf(c.args, devmode);
    if (c.error.empty()) {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_TRUE(error.starts_with(c.error)) << error;
    }
  }
}

}  // namespace
