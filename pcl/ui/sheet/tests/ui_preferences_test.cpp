// Printing Preferences of the installed M640xe as a user meets them: what
// OK took is what the next Printing Preferences show, and what every new
// document of that user (and the job printed with it) starts from; the
// settings beyond the DEVMODE come from the user's own store.
#include "ui_fixture.h"

#include "ddmid.h"

#include <platform/control/printui.h>
#include <platform/control/sysinfo.h>
#include <platform/control/ui.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace {

using ui_testing::UiSheetTest;

class PreferencesTest : public UiSheetTest {
 protected:
  // The Printing Preferences window as the printer folder opens it, with
  // `play` as the user.
  static ctl::PrinterSheetResult Preferences(const std::function<void(HWND sheet)>& play) {
    ctl::QueueDialogScript([play](HWND sheet, DLGPROC) { play(sheet); });
    HWND folder = CreateWindowExW(0, u"STATIC", u"Printers", WS_POPUP, 0, 0, 200, 100, nullptr,
                                  nullptr, nullptr, nullptr);
    ctl::PrinterSheetResult result =
        ctl::ShowPrinterSheet(kPrinter, ctl::PrinterSheet::kPreferences, folder);
    DestroyWindow(folder);
    return result;
  }
  static HWND Control(HWND sheet, int id) {
    return ctl::FindControl(ctl::CurrentSheetPage(sheet), id);
  }

  // The settings a new document gets: DocumentPropertiesW without a DEVMODE
  // of its own.
  std::unique_ptr<SettingsBuffer> NewDocument() {
    std::vector<BYTE> out(SETTINGS_DEVMODE_SIZE, 0);
    std::u16string name = kPrinter;
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, name.data(),
                                  reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_OUT_BUFFER),
              IDOK);
    auto settings = PrinterSettings();
    std::memcpy(settings.get(), out.data(), out.size());
    return settings;
  }
};

TEST_F(PreferencesTest, WhatOkTookIsWhereTheNextPreferencesAndEveryNewDocumentStart) {
  const ctl::PrinterSheetResult chosen = Preferences([](HWND sheet) {
    EXPECT_TRUE(ctl::SelectItemText(Control(sheet, 1006), u"A5"));
    EXPECT_TRUE(ctl::SelectItemText(Control(sheet, 1351), u"2"));
    EXPECT_TRUE(ctl::SelectItemText(Control(sheet, 1012), u"Long Edge"));
    ctl::PressSheetButton(sheet, IDOK);
  });
  ASSERT_EQ(chosen.answer, CPSUI_OK);
  EXPECT_EQ(chosen.kept, DWORD(ERROR_SUCCESS));

  std::u16string paper, perSheet, duplex;
  Preferences([&](HWND sheet) {
    paper = ctl::ReadControl(Control(sheet, 1006)).text;
    perSheet = ctl::ReadControl(Control(sheet, 1351)).text;
    duplex = ctl::ReadControl(Control(sheet, 1012)).text;
    ctl::PressSheetButton(sheet, IDCANCEL);
  });
  EXPECT_EQ(paper, u"A5");
  EXPECT_EQ(perSheet, u"2");
  EXPECT_EQ(duplex, u"Long Edge");

  auto document = NewDocument();
  EXPECT_EQ(Get(document.get(), DDMID_PAPER_SIZE), DMPAPER_A5);
  EXPECT_EQ(Get(document.get(), DDMID_PAGES_PER_SHEET), 2);
  EXPECT_EQ(Get(document.get(), DDMID_EXTENSION_IN_USER_STORE), 1)
      << "the document's other settings come from the user's store";
  // Four pages, two a side on both sides of one A5 sheet.
  const std::vector<std::string> lines =
      PrintPages(reinterpret_cast<const DEVMODEW*>(document.get()), 4);
  const auto count = [&lines](const std::string& text) {
    return std::count_if(lines.begin(), lines.end(), [&text](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  };
  EXPECT_EQ(count("BeginPage"), 2);
  EXPECT_EQ(count("MediaSize=eA5Paper"), 2);
  EXPECT_EQ(count("@PJL SET DUPLEX=ON"), 1);

  // Another user's new documents start from the printer's defaults.
  ctl::SetUserName(u"Other");
  auto theirs = NewDocument();
  EXPECT_NE(Get(theirs.get(), DDMID_PAPER_SIZE), DMPAPER_A5);
  EXPECT_EQ(Get(theirs.get(), DDMID_PAGES_PER_SHEET), 1);
}

}  // namespace
