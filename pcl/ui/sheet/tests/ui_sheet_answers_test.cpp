// The document and device sheets of an installed M640xe driven as a user
// drives them: controls found by their text and clicked, the sheet or the
// dialog left with OK or Cancel, and what that leaves behind read back (the
// settings OK hands back, the messages asked, the printer's forms and a job
// printed with them).
#include "ui_answers_fixture.h"

#include "ddmid.h"
#include "description/dm.h"
#include "sheet/ui_session.h"
#include "sheet/ui_snapshot.h"
#include "sheet/ui_summary.h"

#include <platform/control/msgbox.h>
#include <platform/control/sysinfo.h>
#include <platform/control/ui.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using ui_testing::Fill;
using ui_testing::Narrow;
using ui_testing::SheetAnswersTest;

// A zoomed 2 x 2 poster whose page does not fill its four sheets is a
// combination the sheet calls unusable: OK says so and leaves the sheet
// open on it, and only a sheet the user has put right hands its settings
// back.
TEST_F(SheetAnswersTest, AZoomedPosterThatDoesNotFitItsSheetsNeverLeavesTheSheet) {
  struct Row {
    const char* name;
    std::function<void(HWND page)> mend;  // what the user does after the refusal; null: nothing
    INT answer;
    LONGLONG zoomOn, zoom;
  };
  const Row rows[] = {
      {"left as it is, then closed", nullptr, IDCANCEL, 0, 100},
      {"zoom typed to fill the grid",
       [](HWND page) {
         HWND edit = ctl::FindControl(page, 1010);
         ASSERT_NE(edit, nullptr);
         EXPECT_TRUE(ctl::Focus(edit));
         EXPECT_TRUE(ctl::TypeText(edit, u"200"));
       },
       IDOK, 1, 200},
      {"zoom unticked", [](HWND page) { EXPECT_TRUE(ctl::Click(ByText(page, u"Zoom"))); }, IDOK, 0,
       100},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ctl::ClearMessageBoxCalls();
    std::vector<std::string> atOk;
    const Left left = DocumentSheet({{DDMID_LAYOUT, 1}, {DDMID_POSTER_GRID, 0x0202}}, [&](HWND sheet) {
      HWND page = ctl::CurrentSheetPage(sheet);
      ASSERT_TRUE(ctl::Click(ByText(page, u"Zoom")));
      ctl::ClearMessageBoxCalls();
      ctl::PressSheetButton(sheet, IDOK);
      atOk = Boxes();
      if (!row.mend) return;
      page = ctl::CurrentSheetPage(sheet);
      ASSERT_NE(page, nullptr);
      row.mend(page);
      ctl::ClearMessageBoxCalls();
      ctl::PressSheetButton(sheet, IDOK);
      EXPECT_THAT(Boxes(), ::testing::IsEmpty()) << "a sheet put right closes without a word";
    });
    ASSERT_EQ(atOk.size(), 1u) << "OK tells why the sheet stays";
    EXPECT_THAT(atOk[0], ::testing::HasSubstr("Poster : 2 x 2"));
    EXPECT_EQ(left.answer, row.answer);
    if (left.answer != IDOK) continue;
    EXPECT_EQ(Get(left.settings.get(), DDMID_LAYOUT), 1);
    EXPECT_EQ(Get(left.settings.get(), DDMID_ZOOM_ON), row.zoomOn);
    if (row.zoomOn != 0) {
      EXPECT_EQ(Get(left.settings.get(), DDMID_ZOOM_PERCENT), row.zoom);
    }
  }
}

// The layout page's "Source..." opens the bypass tray's own settings. Only
// a change of them, taken with OK, asks whether the bypass tray should feed
// the job; Cancel changes nothing and asks nothing.
TEST_F(SheetAnswersTest, TheSourceDialogAsksForTheBypassTrayOnlyAfterItsSettingsChanged) {
  constexpr WORD kSource = 265, kBypassPaper = 388;
  constexpr LONGLONG kAuto = 7, kBypass = 4;
  struct Row {
    const char* name;
    const char16_t* paperType;  // chosen in the dialog; null: nothing touched
    const char16_t* leftWith;   // the dialog's button
    int answer;                 // the question's answer
    bool asked;
    LONGLONG source;
    bool paperChanged;
  };
  const Row rows[] = {
      {"Cancel, nothing touched", nullptr, u"Cancel", IDYES, false, kAuto, false},
      {"OK, nothing touched", nullptr, u"OK", IDYES, false, kAuto, false},
      {"Cancel after a change", u"Thick 1", u"Cancel", IDYES, false, kAuto, false},
      {"OK after a change, Yes", u"Thick 1", u"OK", IDYES, true, kBypass, true},
      {"OK after a change, No", u"Thick 1", u"OK", IDNO, true, kAuto, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> asked;
    LONGLONG paperBefore = -1;
    const Left left = DocumentSheet({{kSource, kAuto}}, [&](HWND sheet) {
      ASSERT_TRUE(ctl::SelectSheetPage(sheet, 1));
      HWND page = ctl::CurrentSheetPage(sheet);
      SettingsBuffer* settings = nullptr;
      PrinterData* printerData = nullptr;
      ASSERT_TRUE(ui_GetSheetBuffers(page, &settings, &printerData));
      ASSERT_TRUE(ui_ReadSetting(kBypassPaper, settings, printerData, &paperBefore));
      bool opened = false;
      ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
        opened = true;
        if (row.paperType != nullptr) {
          EXPECT_TRUE(ctl::SelectItemText(ByText(dialog, u"Plain Paper"), row.paperType));
        }
        ctl::ClearMessageBoxCalls();
        // A question asked where none belongs takes its default, Yes.
        if (row.asked) ctl::QueueMessageBoxAnswer(row.answer);
        EXPECT_TRUE(ctl::Click(ByText(dialog, row.leftWith)));
      });
      ctl::ClearMessageBoxCalls();
      ASSERT_TRUE(ctl::Click(ByText(page, u"Source...")));
      EXPECT_TRUE(opened);
      asked = Boxes();
      ctl::PressSheetButton(sheet, IDOK);
    });
    ASSERT_EQ(left.answer, IDOK);
    EXPECT_EQ(asked.size(), row.asked ? 1u : 0u) << (asked.empty() ? "" : asked[0]);
    if (row.asked && !asked.empty()) {
      EXPECT_THAT(asked[0], ::testing::HasSubstr("Bypass Tray"));
    }
    EXPECT_EQ(Get(left.settings.get(), kSource), row.source);
    EXPECT_EQ(Get(left.settings.get(), kBypassPaper) != paperBefore, row.paperChanged);
  }
}

// A dialog opened from the sheet and left with Cancel takes back every
// change made in it, also those its rules made automatically, and tells of
// none of them; left with OK it keeps them and tells what was changed
// automatically. The sheet's OK then hands back what it would have without
// the dialog.
TEST_F(SheetAnswersTest, ADialogLeftWithCancelChangesAndTellsNothing) {
  struct Row {
    const char* name;
    int page;                       // the sheet page holding the button
    const char16_t* button;
    std::vector<int> controls;      // each choice of these is made in turn
  };
  const Row rows[] = {
      {"layout details", 0, u"Layout...",
       {1476, 1477, 1513, 1514, 1515, 1496, 1497, 1507, 1517, 1518, 1505, 1506}},
      {"bypass tray source", 1, u"Source...", {3464, 3462}},
  };
  // Every choice of the controls: each item of a combo box, a click on a
  // box or a radio button, where enabled.
  auto changeAll = [](HWND dialog, const std::vector<int>& ids) {
    for (const int id : ids) {
      HWND control = ctl::FindControl(dialog, id);
      if (control == nullptr) continue;
      const ctl::ControlView view = ctl::ReadControl(control);
      if (!view.enabled) continue;
      if (view.class_name == u"ComboBox") {
        for (size_t i = view.items.size(); i-- > 0;) ctl::SelectItem(control, static_cast<int>(i));
      } else {
        ctl::Click(control);
      }
    }
  };
  // The DEVMODE's bytes but for the name of the sheet's own transfer file,
  // which each sheet names anew.
  auto Comparable = [this](const SettingsBuffer* settings) {
    auto copy = PrinterSettings();
    std::memcpy(copy.get(), settings, SETTINGS_DEVMODE_SIZE);
    const std::u16string filler(128, u'x');
    for (const std::u16string& text : {filler, std::u16string()}) {
      ULONGLONG value = reinterpret_cast<ULONGLONG>(text.c_str());
      dm_SetValue(DDMID_TRANSFER_FILE, copy.get(), nullptr, VALTYPE_STRING,
                  static_cast<LONG>((text.size() + 1) * sizeof(char16_t)), &value);
    }
    const auto* bytes = reinterpret_cast<const BYTE*>(copy.get());
    return std::vector<BYTE>(bytes, bytes + SETTINGS_DEVMODE_SIZE);
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Left untouched = DocumentSheet({}, [&](HWND sheet) {
      ASSERT_TRUE(ctl::SelectSheetPage(sheet, row.page));
      ctl::PressSheetButton(sheet, IDOK);
    });
    ASSERT_EQ(untouched.answer, IDOK);
    for (const char16_t* leftWith : {u"Cancel", u"OK"}) {
      SCOPED_TRACE(Narrow(leftWith));
      const bool cancelled = std::u16string(leftWith) == u"Cancel";
      std::vector<std::string> inside, told;
      const Left left = DocumentSheet({}, [&](HWND sheet) {
        ASSERT_TRUE(ctl::SelectSheetPage(sheet, row.page));
        HWND page = ctl::CurrentSheetPage(sheet);
        bool opened = false;
        ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
          opened = true;
          changeAll(dialog, row.controls);
          inside = Boxes();
          EXPECT_TRUE(ctl::Click(ByText(dialog, leftWith)));
        });
        ctl::ClearMessageBoxCalls();
        ASSERT_TRUE(ctl::Click(ByText(page, row.button)));
        EXPECT_TRUE(opened);
        told = Boxes();
        ctl::PressSheetButton(sheet, IDOK);
      });
      ASSERT_EQ(left.answer, IDOK);
      EXPECT_THAT(inside, ::testing::IsEmpty()) << "told before the dialog was left";
      const bool toldAuto = std::any_of(told.begin(), told.end(), [](const std::string& text) {
        return text.find("changed automatically") != std::string::npos;
      });
      if (cancelled) {
        EXPECT_THAT(told, ::testing::IsEmpty());
        EXPECT_EQ(Comparable(left.settings.get()), Comparable(untouched.settings.get()))
            << "Cancel kept a change";
      } else {
        EXPECT_TRUE(toldAuto) << "OK keeps changes the rules made and tells of them";
      }
    }
  }
}

// The printer sheet's "Paper Sizes..." offers the user-defined sizes the
// printer takes, and a size set there is kept, for an administrator and a
// plain user alike (also when the spooler lost the size's form): reopened,
// the dialog shows it, the document sheet offers it and a job prints on it.
TEST_F(SheetAnswersTest, EveryCustomPaperSizeTheDialogOffersIsKeptAndPrintedOn) {
  struct Row {
    const char* name;
    bool administrator;
    bool formRemoved;
    const char16_t *width, *length, *shown;  // typed, and the size as the lists show it
  };
  const Row rows[] = {
      {"an administrator", true, false, u"150.0", u"200.0", u"150 x 200 mm"},
      {"a plain user", false, false, u"160.0", u"210.0", u"160 x 210 mm"},
      {"a size whose form was removed", true, true, u"170.0", u"220.0", u"170 x 220 mm"},
  };
  // Runs `inDialog` in the custom sizes dialog of the printer sheet, which
  // is left with OK (or Cancel when `keep` is false), as the dialog is.
  auto sizesDialog = [&](const std::function<void(HWND)>& inDialog, bool keep) {
    bool opened = false;
    ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
      ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
        opened = true;
        inDialog(dialog);
      });
      EXPECT_TRUE(ctl::Click(ByText(ctl::CurrentSheetPage(sheet), u"Paper Sizes...")));
      ctl::PressSheetButton(sheet, keep ? IDOK : IDCANCEL);
    });
    ShowPrinterProperties(printer_);
    EXPECT_TRUE(opened);
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ctl::SetAdministrator(row.administrator);
    if (row.formRemoved) {
      ASSERT_TRUE(DeleteFormW(printer_, const_cast<LPWSTR>(u"Custom1")));
    }
    std::vector<std::u16string> offered;
    sizesDialog(
        [&](HWND dialog) {
          offered = ctl::ReadControl(ctl::FindControl(dialog, 1286)).items;
          ASSERT_FALSE(offered.empty());
          ASSERT_TRUE(ctl::SelectItem(ctl::FindControl(dialog, 1286), int(offered.size()) - 1));
          // The edits right of "Width:" and "Length:".
          HWND width = ctl::FindControl(dialog, 1010);
          HWND length = ctl::FindControl(dialog, 1011);
          ASSERT_TRUE(ctl::Focus(width));
          ASSERT_TRUE(ctl::TypeText(width, row.width));
          ASSERT_TRUE(ctl::Focus(length));
          ASSERT_TRUE(ctl::TypeText(length, row.length));
          EXPECT_TRUE(ctl::Click(ByText(dialog, u"OK")));
        },
        true);
    // The sizes offered are those the document sheet offers.
    std::vector<std::u16string> papers;
    const Left chosen = DocumentSheet({}, [&](HWND sheet) {
      HWND paper = ctl::FindControl(ctl::CurrentSheetPage(sheet), 1006);
      papers = ctl::ReadControl(paper).items;
      EXPECT_TRUE(ctl::SelectItemText(paper, u"Custom1 (" + std::u16string(row.shown) + u")"));
      ctl::PressSheetButton(sheet, IDOK);
    });
    size_t custom = 0;
    for (const std::u16string& p : papers) custom += p.starts_with(u"Custom") ? 1 : 0;
    EXPECT_EQ(offered.size(), custom) << "the dialog offers what the document sheet offers";
    std::u16string shown;
    sizesDialog([&](HWND dialog) { shown = ctl::ReadControl(ctl::FindControl(dialog, 1286)).items.back(); },
                false);
    EXPECT_THAT(Narrow(shown), ::testing::HasSubstr(Narrow(row.shown))) << "reopened";
    ASSERT_EQ(chosen.answer, IDOK);
    const auto job = PrintOnePage(reinterpret_cast<const DEVMODEW*>(chosen.settings.get()));
    const std::string size = Narrow(row.shown);
    const std::string media = "CustomMediaSize=real32_xy(" + size.substr(0, 3) + "," + size.substr(6, 3) + ")";
    EXPECT_TRUE(Contains(job, media)) << "the job's paper: " << media;
  }
}

// The booklet's sets in the layout dialog: the count line tells the sheets
// and pages of a set as the job makes them for the choice (at most the
// printer's count for "Sheets per Set", whose sets the job makes even; the
// dialog's own for "Sets by Count", every set but the last; none while
// sets are off), the dialog's own count is shown only where the job uses
// it, and "Booklet Header Last", which the M640xe lacks, is not shown.
TEST_F(SheetAnswersTest, TheBookletDialogsCountFollowsTheSetsChosen) {
  constexpr WORD kSplit = 446, kOwnCount = 323;
  struct Row {
    const char16_t* choice;
    const char16_t* printerCount;  // the printer sheet's "Booklet Sheets per Set"
    const char16_t* count;
    bool ownCountShown;
    LONGLONG split;
  } const rows[] = {
      {u"Off", u"5", u"", false, 0},
      {u"Sheets per Set", u"5", u"Sheets in a set: up to 5 (20 pages), made even", false, 1},
      {u"Sheets per Set", u"2", u"Sheets in a set: up to 2 (8 pages), made even", false, 1},
      {u"Sheets per Set", u"1", u"Sheets in a set: up to 1 (4 pages), made even", false, 1},
      {u"Sets by Count", u"5", u"Sheets in a set: 3 (12 pages), but the last", true, 2},
      {u"Sheets per Set", u"15", u"Sheets in a set: up to 15 (60 pages), made even", false, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.choice) + " " + Narrow(row.printerCount));
    SetPrinterOption(u"Booklet Sheets per Set", row.printerCount);
    ctl::ControlView count, own, ownLabel, ownRange, headerLast;
    const Left left = DocumentSheet(
        {{DDMID_LAYOUT, 2}, {16, 2}, {kSplit, row.split == 0 ? 1 : 0}, {kOwnCount, 3}},
        [&](HWND sheet) {
          ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
            EXPECT_TRUE(ctl::Click(ByText(dialog, row.choice)));
            count = ctl::ReadControl(ctl::FindControl(dialog, 1777));
            own = ctl::ReadControl(ctl::FindControl(dialog, 1501));
            ownLabel = ctl::ReadControl(ctl::FindControl(dialog, 1500));
            ownRange = ctl::ReadControl(ctl::FindControl(dialog, 1503));
            headerLast = ctl::ReadControl(ctl::FindControl(dialog, 1521));
            // `make sheets` draws the dialog of each choice, to look at.
            if (const char* dir = std::getenv("VORN_SHEETS_DIR"); dir != nullptr && *dir != 0) {
              const std::filesystem::path folder = std::filesystem::path(dir) / "booklet-sets";
              std::filesystem::create_directories(folder);
              std::string name = Narrow(row.choice) + "-" + Narrow(row.printerCount) + ".png";
              std::replace(name.begin(), name.end(), ' ', '-');
              EXPECT_TRUE(ctl::WritePng(ctl::DrawWindow(dialog), (folder / name).string()));
            }
            EXPECT_TRUE(ctl::Click(ByText(dialog, u"OK")));
          });
          EXPECT_TRUE(ctl::Click(ByText(ctl::CurrentSheetPage(sheet), u"Layout...")));
          ctl::PressSheetButton(sheet, IDOK);
        });
    EXPECT_EQ(Narrow(count.text), Narrow(row.count));
    EXPECT_EQ(own.visible, row.ownCountShown);
    EXPECT_EQ(own.enabled, row.ownCountShown);
    EXPECT_EQ(ownLabel.visible, row.ownCountShown);
    EXPECT_EQ(ownLabel.enabled, row.ownCountShown);
    EXPECT_EQ(ownRange.visible, row.ownCountShown);
    if (row.ownCountShown) {
      EXPECT_EQ(own.text, u"3");
    }
    EXPECT_FALSE(headerLast.visible);
    ASSERT_EQ(left.answer, IDOK);
    EXPECT_EQ(Get(left.settings.get(), kSplit), row.split);
  }
}

// The printer sheet's "Duplex Unit" governs 2-sided printing as the tray
// line governs tray 2: without the unit the document sheet offers no Long
// or Short Edge, a document asking for them is printed 1-sided, and a
// sheet opened on such a document hands back 1-sided.
TEST_F(SheetAnswersTest, WithoutTheDuplexUnitNothingIsPrintedTwoSided) {
  struct Row {
    const char16_t* unit;  // chosen on the printer sheet
    std::vector<std::u16string> offered;
    LONGLONG handedBack;
    const char* pjl;
  } const rows[] = {
      {u"Off", {u"Off"}, 1, "@PJL SET DUPLEX=OFF"},
      {u"On", {u"Off", u"Long Edge", u"Short Edge"}, 2, "@PJL SET DUPLEX=ON"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.unit));
    SetPrinterOption(u"Duplex Unit", row.unit);
    std::vector<std::u16string> offered;
    const Left left = DocumentSheet({{DDMID_DUPLEX, 2}}, [&](HWND sheet) {
      offered = ctl::ReadControl(ctl::FindControl(ctl::CurrentSheetPage(sheet), 1012)).items;
      ctl::PressSheetButton(sheet, IDOK);
    });
    EXPECT_EQ(offered, row.offered);
    ASSERT_EQ(left.answer, IDOK);
    EXPECT_EQ(Get(left.settings.get(), DDMID_DUPLEX), row.handedBack);
    // A document that asks for 2-sided printing without the sheet.
    auto asked = PrinterSettings();
    Set(asked.get(), DDMID_DUPLEX, 2);
    const auto job = PrintPages(reinterpret_cast<const DEVMODEW*>(asked.get()), 2);
    EXPECT_TRUE(Contains(job, row.pjl)) << row.pjl;
  }
}

// The button beside Job Type opens the details of the print mode chosen:
// enabled, a click opens a dialog; with nothing to open it is disabled.
TEST_F(SheetAnswersTest, TheJobTypeButtonOpensWhatItOffers) {
  bool enabled = false, opened = false;
  DocumentSheet({}, [&](HWND sheet) {
    HWND button = ByText(ctl::CurrentSheetPage(sheet), u"...");
    enabled = ctl::ReadControl(button).enabled;
    if (enabled) {
      ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
        opened = true;
        ctl::Click(ByText(dialog, u"Cancel"));
      });
      ctl::Click(button);
    }
    ctl::PressSheetButton(sheet, IDCANCEL);
  });
  EXPECT_EQ(enabled, opened) << "an enabled button that opens nothing";
  EXPECT_FALSE(enabled) << "normal printing has no details";
}

// Each line of the Others list changes the job it names: a line changed
// (double-clicked) on a sheet opened on settings that let a two-page job
// show it prints another job than the sheet left as it was. A line the
// model has no use for is not offered, or shows its one value without a
// choice.
TEST_F(SheetAnswersTest, EveryLineOfTheOthersListChangesTheJob) {
  struct Row {
    const char16_t* line;
    std::vector<std::pair<WORD, LONGLONG>> given;
  } const rows[] = {
      {u"Printer Collates", {{DDMID_COPIES, 2}, {DDMID_COLLATE, 1}}},
      {u"Black Printing", {}},
      {u"Black Printing", {{DDMID_COLOR_MODE, 1}}},
      {u"Send Job Headers", {}},
  };
  // The jobs carry the time: it stands still.
  ctl::SetClock(SYSTEMTIME{2026, 3, 1, 2, 9, 30, 0, 0});
  ctl::SetTickCount(1000);
  auto twoPages = [](HDC dc) {
    Fill(dc, RECT{100, 100, 500, 400}, RGB(20, 60, 200));
    SetTextColor(dc, RGB(20, 60, 200));
    TextOutW(dc, 100, 600, u"Others", 6);
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.line));
    bool offered = false;
    std::vector<std::vector<std::string>> jobs;
    for (const bool change : {false, true}) {
      const Left left = DocumentSheet(row.given, [&](HWND sheet) {
        ASSERT_TRUE(ctl::SelectSheetPage(sheet, 3));
        HWND list = ctl::FindControl(ctl::CurrentSheetPage(sheet), 3300);
        const std::vector<std::u16string> lines = ctl::ReadControl(list).items;
        const auto at = std::find_if(lines.begin(), lines.end(), [&](const std::u16string& l) {
          return l.starts_with(std::u16string(row.line) + u"\t");
        });
        offered = at != lines.end();
        if (offered) {
          EXPECT_TRUE(ctl::SelectItem(list, static_cast<int>(at - lines.begin())));
          const ctl::ControlView value = ctl::ReadControl(ctl::FindControl(ctl::CurrentSheetPage(sheet), 3303));
          if (value.items.size() < 2 || !value.enabled) offered = false;
        }
        if (offered && change) {
          EXPECT_TRUE(ctl::DoubleClickItem(list, static_cast<int>(at - lines.begin())));
        }
        ctl::PressSheetButton(sheet, IDOK);
      });
      ASSERT_EQ(left.answer, IDOK);
      jobs.push_back(PrintDrawn(reinterpret_cast<const DEVMODEW*>(left.settings.get()),
                                {twoPages, twoPages}));
    }
    if (offered) {
      EXPECT_NE(jobs[0], jobs[1]) << "the line changes nothing in the job";
    }
  }
}

// What the pages show as they are set: the paper page's summary line
// follows a zoom typed into its edit, and every line of the Others list
// offers On before Off.
TEST_F(SheetAnswersTest, ThePagesShowWhatIsSet) {
  std::u16string summary;
  std::vector<std::u16string> orders;
  DocumentSheet({}, [&](HWND sheet) {
    HWND page = ctl::CurrentSheetPage(sheet);
    EXPECT_TRUE(ctl::Click(ByText(page, u"Zoom")));
    HWND zoom = ctl::FindControl(page, 1010);  // the edit right of "Zoom"
    EXPECT_TRUE(ctl::Focus(zoom));
    EXPECT_TRUE(ctl::TypeText(zoom, u"150"));
    EXPECT_TRUE(ctl::Focus(ctl::FindControl(page, 1011)));  // on to the copies
    summary = ctl::ReadControl(ctl::FindControl(page, UI_SUMMARY_CONTROL)).text;
    ASSERT_TRUE(ctl::SelectSheetPage(sheet, 3));
    page = ctl::CurrentSheetPage(sheet);
    HWND list = ctl::FindControl(page, 3300);
    const auto lines = ctl::ReadControl(list).items;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_TRUE(ctl::SelectItem(list, static_cast<int>(i)));
      const auto values = ctl::ReadControl(ctl::FindControl(page, 3303)).items;
      const auto on = std::find(values.begin(), values.end(), u"On");
      const auto off = std::find(values.begin(), values.end(), u"Off");
      if (on != values.end() && off != values.end() && off < on) orders.push_back(lines[i]);
    }
    ctl::PressSheetButton(sheet, IDCANCEL);
  });
  EXPECT_EQ(Narrow(summary), "Letter, 150%");
  for (const auto& line : orders) ADD_FAILURE() << Narrow(line) << " offers Off before On";
}

// Black printing belongs to black and white printing: chosen on the Others
// list, the text, the graphics or both print every colour but white as
// black instead of as its gray, and the picture prints as without it. In
// colour the list has no line for it (a line of one choice only offers
// nothing), and a choice made in black and white goes when the sheet
// leaves black and white.
TEST_F(SheetAnswersTest, BlackPrintingPrintsTheChosenObjectsInBlack) {
  struct Row {
    const char16_t* option;
    LONGLONG value;
    bool blackText, blackGraphics;
  } const rows[] = {
      {u"Off", 0, false, false},
      {u"Text", 1, true, false},
      {u"Graphics", 2, false, true},
      {u"Text and Graphics", 3, true, true},
  };
  ctl::SetClock(SYSTEMTIME{2026, 3, 1, 2, 9, 30, 0, 0});
  ctl::SetTickCount(1000);
  auto page = [](HDC dc) {
    Fill(dc, RECT{100, 100, 500, 400}, RGB(20, 60, 200));
    Fill(dc, RECT{200, 200, 300, 300}, RGB(255, 255, 255));
    SetTextColor(dc, RGB(200, 30, 30));
    TextOutW(dc, 100, 600, u"Black", 5);
    // A picture of four colours, 2 x 2, bottom-up rows of blue, green, red.
    BYTE bits[2][8] = {{0, 0, 255, 0, 255, 0, 0, 0}, {255, 0, 0, 40, 90, 160, 0, 0}};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    StretchDIBits(dc, 600, 100, 200, 200, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY);
  };
  // The pictures' bytes as the job carries them.
  auto pictures = [this](const std::vector<BYTE>& bytes) {
    std::vector<std::vector<BYTE>> found;
    const pxl::Job job = pxl::ReadJob(bytes);
    for (const pxl::Token& t : job.tokens) {
      if (t.kind != pxl::TokenKind::Operator || !t.hasData) continue;
      if (!pxl::FormatToken(t).starts_with("ReadImage")) continue;
      found.emplace_back(bytes.begin() + t.dataOffset,
                         bytes.begin() + t.dataOffset + t.dataLength);
    }
    return found;
  };
  auto sends = [](const std::vector<std::string>& job, const std::string& colour) {
    return std::any_of(job.begin(), job.end(),
                       [&](const std::string& l) { return l.find(colour) != std::string::npos; });
  };
  std::vector<std::vector<BYTE>> plainPictures;
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.option));
    std::vector<std::u16string> inColour, inBlackAndWhite;
    const Left left = DocumentSheet({}, [&](HWND sheet) {
      // The choices the Others list's Black Printing line offers; none
      // while it has no line.
      auto choices = [&] {
        EXPECT_TRUE(ctl::SelectSheetPage(sheet, 3));
        HWND list = ctl::FindControl(ctl::CurrentSheetPage(sheet), 3300);
        const std::vector<std::u16string> lines = ctl::ReadControl(list).items;
        const auto at = std::find_if(lines.begin(), lines.end(), [](const std::u16string& l) {
          return l.starts_with(u"Black Printing\t");
        });
        if (at == lines.end()) return std::vector<std::u16string>{};
        EXPECT_TRUE(ctl::SelectItem(list, static_cast<int>(at - lines.begin())));
        const ctl::ControlView value =
            ctl::ReadControl(ctl::FindControl(ctl::CurrentSheetPage(sheet), 3303));
        return value.enabled ? value.items : std::vector<std::u16string>{};
      };
      inColour = choices();
      ASSERT_TRUE(ctl::SelectSheetPage(sheet, 0));
      ASSERT_TRUE(ctl::SelectItemText(ctl::FindControl(ctl::CurrentSheetPage(sheet), 1615),
                                      u"Black and White"));
      inBlackAndWhite = choices();
      EXPECT_TRUE(ctl::SelectItemText(ctl::FindControl(ctl::CurrentSheetPage(sheet), 3303),
                                      row.option));
      ctl::PressSheetButton(sheet, IDOK);
    });
    ASSERT_EQ(left.answer, IDOK);
    // In colour it offers nothing to choose: the line is not there.
    EXPECT_THAT(inColour, ::testing::IsEmpty());
    EXPECT_THAT(inBlackAndWhite,
                ::testing::ElementsAre(u"Off", u"Text", u"Graphics", u"Text and Graphics"));
    EXPECT_EQ(Get(left.settings.get(), DDMID_COLOR_MODE), 1);
    EXPECT_EQ(Get(left.settings.get(), DDMID_BLACK_PRINTING), row.value);
    const std::vector<std::string> job =
        PrintDrawn(reinterpret_cast<const DEVMODEW*>(left.settings.get()), {page});
    EXPECT_EQ(sends(job, "[200,30,30]"), !row.blackText) << "the text's colour";
    EXPECT_EQ(sends(job, "[20,60,200]"), !row.blackGraphics) << "the fill's colour";
    EXPECT_EQ(sends(job, "[0,0,0]"), row.blackText || row.blackGraphics) << "black";
    EXPECT_TRUE(sends(job, "[255,255,255]")) << "white stays white";
    const std::vector<std::vector<BYTE>> shown = pictures(lastJob_);
    EXPECT_FALSE(shown.empty()) << "no picture in the job";
    if (row.value == 0) {
      plainPictures = shown;
    } else {
      EXPECT_EQ(shown, plainPictures) << "the picture changed";
    }
  }
}

// Leaving black and white turns black printing off: a job in colour
// carries no choice the sheet did not offer there.
TEST_F(SheetAnswersTest, LeavingBlackAndWhiteTurnsBlackPrintingOff) {
  const Left left =
      DocumentSheet({{DDMID_COLOR_MODE, 1}, {DDMID_BLACK_PRINTING, 3}}, [&](HWND sheet) {
        ASSERT_TRUE(ctl::SelectSheetPage(sheet, 0));
        ASSERT_TRUE(ctl::SelectItemText(ctl::FindControl(ctl::CurrentSheetPage(sheet), 1615),
                                        u"Color"));
        ctl::PressSheetButton(sheet, IDOK);
      });
  ASSERT_EQ(left.answer, IDOK);
  EXPECT_EQ(Get(left.settings.get(), DDMID_COLOR_MODE), 2);
  EXPECT_EQ(Get(left.settings.get(), DDMID_BLACK_PRINTING), 0);
}

}  // namespace
