// What the model's rules forbid never leaves the document sheet, whatever
// order the user made the settings in: the M640xe's sheets driven as a user
// drives them (controls found by their text, dialogs left with OK,
// questions answered), a saved set chosen, a device option taken away on
// the printer sheet, and what OK handed back and a job printed with it read
// each time.
#include "ui_answers_fixture.h"

#include "ddmid.h"
#include "stores/ureg.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;
using ui_testing::Narrow;
using ui_testing::SheetAnswersTest;

constexpr LONGLONG kSimplex = 1, kLongEdge = 2;
constexpr LONGLONG kAuto = 7, kTray2 = 3, kBypass = 4;
constexpr LONGLONG kNormal = 0, kBooklet = 2;

class SheetOrdersTest : public SheetAnswersTest {
 protected:
  // One step a user takes on the document sheet.
  using Step = std::function<void(HWND sheet)>;

  // The combo box of the sheet page (from 0) chooses text.
  static Step Choose(int page, int combo, const char16_t* text) {
    return [=](HWND sheet) {
      ASSERT_TRUE(ctl::SelectSheetPage(sheet, page));
      EXPECT_TRUE(ctl::SelectItemText(ctl::FindControl(ctl::CurrentSheetPage(sheet), combo), text))
          << Narrow(text);
    };
  }
  static Step TwoSided(const char16_t* text) { return Choose(0, 1012, text); }
  static Step PaperSource(const char16_t* text) { return Choose(1, 1016, text); }
  static Step PagesPerSheet(const char16_t* text) { return Choose(0, 1351, text); }

  // The layout page's "Source..." chooses the bypass tray's paper type and
  // is left with OK; answer (when not 0) answers the question that follows
  // whether the bypass tray should feed the job.
  static Step BypassPaper(const char16_t* type, int answer) {
    return [=](HWND sheet) {
      ASSERT_TRUE(ctl::SelectSheetPage(sheet, 1));
      HWND page = ctl::CurrentSheetPage(sheet);
      ctl::QueueDialogScript([=](HWND dialog, DLGPROC) {
        EXPECT_TRUE(ctl::SelectItemText(ctl::FindControl(dialog, 3464), type)) << Narrow(type);
        if (answer != 0) ctl::QueueMessageBoxAnswer(answer);
        EXPECT_TRUE(ctl::Click(ByText(dialog, u"OK")));
      });
      ASSERT_TRUE(ctl::Click(ByText(page, u"Source...")));
    };
  }

  // The paper page's "Layout..." chooses the layouts named in turn and is
  // left with OK.
  static Step Layouts(std::vector<const char16_t*> names) {
    return [=](HWND sheet) {
      ASSERT_TRUE(ctl::SelectSheetPage(sheet, 0));
      ctl::QueueDialogScript([=](HWND dialog, DLGPROC) {
        for (const char16_t* name : names) EXPECT_TRUE(ctl::Click(ByText(dialog, name)));
        EXPECT_TRUE(ctl::Click(ByText(dialog, u"OK")));
      });
      ASSERT_TRUE(ctl::Click(ByText(ctl::CurrentSheetPage(sheet), u"Layout...")));
    };
  }

  // What taking the steps and OK left: the settings handed back, the boxes
  // shown on the way and a two-page job printed with the settings.
  struct Made {
    Left left;
    std::vector<std::string> boxes;
    std::vector<std::string> job;
  };
  Made Take(const std::vector<std::pair<WORD, LONGLONG>>& given, const std::vector<Step>& steps) {
    ctl::ClearMessageBoxCalls();
    Made made;
    made.left = DocumentSheet(given, [&](HWND sheet) {
      for (const Step& step : steps) step(sheet);
      ctl::PressSheetButton(sheet, IDOK);
    });
    made.boxes = Boxes();
    if (made.left.answer == IDOK)
      made.job = PrintPages(reinterpret_cast<const DEVMODEW*>(made.left.settings.get()), 2);
    return made;
  }

  // The sheet painted as it is shown: what it tells on opening is told.
  static void Shown(HWND sheet) {
    ctl::DrawWindow(sheet);
    ctl::PumpMessages();
  }

  static bool Told(const std::vector<std::string>& boxes, const std::string& text) {
    return std::any_of(boxes.begin(), boxes.end(),
                       [&](const std::string& b) { return b.find(text) != std::string::npos; });
  }
};

// 2-sided printing on transparencies, labels or envelopes fed from the
// bypass tray, in the orders a user makes it: the sheet turns 2-sided
// printing off and says so, or refuses with the rule's text, and no job
// says DUPLEX=ON.
TEST_F(SheetOrdersTest, TwoSidedPrintingNeverReachesAJobOnMediaTheDuplexUnitDoesNotTake) {
  struct Row {
    const char* name;
    std::vector<Step> steps;
    LONGLONG paperType;
    const char* told;
  };
  const Row rows[] = {
      {"Long Edge, then transparencies in Source... and Yes",
       {TwoSided(u"Long Edge"), BypassPaper(u"Transparency", IDYES)},
       3,
       "2-Sided Printing : Off"},
      {"Long Edge, then envelopes in Source...",
       {TwoSided(u"Long Edge"), BypassPaper(u"Envelope", 0)},
       8,
       "2-Sided Printing : Off"},
      {"Long Edge, then labels in Source... and No, then the bypass tray as the source",
       {TwoSided(u"Long Edge"), BypassPaper(u"Labels", IDNO), PaperSource(u"Bypass Tray")},
       7,
       "2-Sided Printing : Off"},
      {"transparencies from the bypass tray, then Long Edge",
       {BypassPaper(u"Transparency", IDYES), TwoSided(u"Long Edge")},
       3,
       "2-Sided Printing cannot be changed"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Made made = Take({}, row.steps);
    ASSERT_EQ(made.left.answer, IDOK);
    EXPECT_EQ(Get(made.left.settings.get(), DDMID_PAPER_SOURCE), kBypass);
    EXPECT_EQ(Get(made.left.settings.get(), DDMID_BYPASS_PAPER_TYPE), row.paperType);
    EXPECT_EQ(Get(made.left.settings.get(), DDMID_DUPLEX), kSimplex);
    EXPECT_TRUE(Told(made.boxes, row.told)) << ::testing::PrintToString(made.boxes);
    EXPECT_TRUE(Contains(made.job, "@PJL SET DUPLEX=OFF"));
    EXPECT_FALSE(Contains(made.job, "DUPLEX=ON"));
  }
}

// The bypass tray's paper type chosen on the sheet reaches the job's
// header as the class of its source: plain paper 8, transparencies 9,
// thick and special media 10.
TEST_F(SheetOrdersTest, TheBypassTraysPaperTypeReachesTheJobsHeader) {
  const struct {
    const char16_t* type;
    LONGLONG value;
    int sourceClass;
  } rows[] = {
      {u"Plain Paper", 0, 8}, {u"Thick 1", 1, 10}, {u"Thick 2", 2, 10},
      {u"Transparency", 3, 9}, {u"Labels", 7, 10},  {u"Envelope", 8, 10},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Narrow(row.type));
    const Made made = Take({}, {PaperSource(u"Bypass Tray"), BypassPaper(row.type, 0)});
    ASSERT_EQ(made.left.answer, IDOK);
    EXPECT_EQ(Get(made.left.settings.get(), DDMID_PAPER_SOURCE), kBypass);
    EXPECT_EQ(Get(made.left.settings.get(), DDMID_BYPASS_PAPER_TYPE), row.value);
    const std::regex owner("@JOWN=[0-9]+,[0-9]+," + std::to_string(row.sourceClass) + ",");
    EXPECT_TRUE(std::any_of(made.job.begin(), made.job.end(),
                            [&](const std::string& l) { return std::regex_search(l, owner); }))
        << ::testing::PrintToString(made.job);
  }
}

// A saved set made while the sheet let such a pair through comes back
// settled when it is chosen: the corrected settings are named and the job
// is printed 1-sided.
TEST_F(SheetOrdersTest, ASavedSetOfAForbiddenPairIsSettledWhenChosen) {
  auto saved = PrinterSettings();
  Set(saved.get(), DDMID_DUPLEX, kLongEdge);
  Set(saved.get(), DDMID_PAPER_SOURCE, kBypass);
  Set(saved.get(), DDMID_BYPASS_PAPER_TYPE, 3);
  const DWORD user = 1;
  ASSERT_TRUE(ureg_WriteFavorite(printer_, 1, saved.get(), u"Slides", u"", &user));
  std::vector<WORD> order(24, 0);
  order[0] = 1;
  ASSERT_TRUE(ureg_WriteFavoriteIndex(printer_, order.data(), WORD(order.size())));
  const Made made = Take({}, {[](HWND sheet) {
                           ASSERT_TRUE(ctl::SelectSheetPage(sheet, 0));
                           // OK stores the corrected set.
                           ctl::QueueMessageBoxAnswer(IDOK);
                           EXPECT_TRUE(ctl::SelectItemText(
                               ctl::FindControl(ctl::CurrentSheetPage(sheet), 1013), u"Slides"));
                         }});
  ASSERT_EQ(made.left.answer, IDOK);
  EXPECT_TRUE(Told(made.boxes, "2-Sided Printing : Off")) << ::testing::PrintToString(made.boxes);
  EXPECT_EQ(Get(made.left.settings.get(), DDMID_PAPER_SOURCE), kBypass);
  EXPECT_EQ(Get(made.left.settings.get(), DDMID_DUPLEX), kSimplex);
  EXPECT_FALSE(Contains(made.job, "DUPLEX=ON"));
}

// Without the duplex unit no booklet is offered; a booklet document made
// while it was installed loses the booklet with it, told when the document
// is opened, and prints as neither booklet nor 2-sided.
TEST_F(SheetOrdersTest, ABookletGoesWithTheDuplexUnit) {
  const Made booklet = Take({}, {Layouts({u"Booklet"})});
  ASSERT_EQ(booklet.left.answer, IDOK);
  ASSERT_EQ(Get(booklet.left.settings.get(), DDMID_LAYOUT), kBooklet);
  ASSERT_EQ(Get(booklet.left.settings.get(), DDMID_DUPLEX), kLongEdge);

  SetPrinterOption(u"Duplex Unit", u"Off");
  ctl::ClearMessageBoxCalls();
  bool offered = true;
  const Left reopened = DocumentSheetOn(booklet.left.settings.get(), [&](HWND sheet) {
    Shown(sheet);
    ASSERT_TRUE(ctl::SelectSheetPage(sheet, 0));
    ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
      offered = ctl::ReadControl(ByText(dialog, u"Booklet")).enabled;
      EXPECT_TRUE(ctl::Click(ByText(dialog, u"Cancel")));
    });
    EXPECT_TRUE(ctl::Click(ByText(ctl::CurrentSheetPage(sheet), u"Layout...")));
    ctl::PressSheetButton(sheet, IDOK);
  });
  const std::vector<std::string> told = Boxes();
  EXPECT_FALSE(offered) << "Booklet is offered without the duplex unit";
  ASSERT_EQ(reopened.answer, IDOK);
  EXPECT_TRUE(Told(told, "Layout : Normal")) << ::testing::PrintToString(told);
  EXPECT_TRUE(Told(told, "2-Sided Printing : Off")) << ::testing::PrintToString(told);
  EXPECT_EQ(Get(reopened.settings.get(), DDMID_LAYOUT), kNormal);
  EXPECT_EQ(Get(reopened.settings.get(), DDMID_DUPLEX), kSimplex);
  // The document printed as it was made: the job is neither.
  const auto job = PrintPages(reinterpret_cast<const DEVMODEW*>(booklet.left.settings.get()), 2);
  EXPECT_TRUE(Contains(job, "@PJL SET DUPLEX=OFF"));
  EXPECT_FALSE(Contains(job, "@JOWN=3,2,")) << "printed as a booklet";
}

// Several pages per sheet chosen while a booklet is set take the booklet
// away (a booklet places its own pages), and the job prints whole.
TEST_F(SheetOrdersTest, PagesPerSheetChosenInABookletTakeTheBookletAway) {
  const Made made = Take({}, {Layouts({u"Booklet"}), PagesPerSheet(u"2")});
  ASSERT_EQ(made.left.answer, IDOK);
  EXPECT_TRUE(Told(made.boxes, "Layout : Normal")) << ::testing::PrintToString(made.boxes);
  EXPECT_EQ(Get(made.left.settings.get(), DDMID_LAYOUT), kNormal);
  EXPECT_EQ(Get(made.left.settings.get(), DDMID_PAGES_PER_SHEET), 2);
  EXPECT_TRUE(Contains(made.job, "EndSession"));
  EXPECT_EQ(std::count_if(made.job.begin(), made.job.end(),
                          [](const std::string& l) { return l.starts_with("BeginPage"); }),
            1);
}

// Leaving a layout takes back what entering it changed automatically, and
// says so; what the user chose stays.
TEST_F(SheetOrdersTest, LeavingALayoutTakesBackWhatEnteringItChanged) {
  struct Row {
    const char* name;
    std::vector<Step> steps;
    LONGLONG duplex;
    bool told;
    std::vector<std::pair<WORD, LONGLONG>> given = {};
  };
  const Row rows[] = {
      {"a booklet, then a poster", {Layouts({u"Booklet", u"Poster"})}, kSimplex, true},
      {"a booklet, then back to normal, in two visits",
       {Layouts({u"Booklet"}), Layouts({u"Normal"})},
       kSimplex,
       true},
      {"Long Edge chosen, then a booklet and a poster",
       {TwoSided(u"Long Edge"), Layouts({u"Booklet", u"Poster"})},
       kLongEdge,
       false},
      // Left by the rules rather than by the user: 2 pages per sheet take
      // the booklet away, and its 2-sided printing with it.
      {"a booklet, then 2 pages per sheet", {Layouts({u"Booklet"}), PagesPerSheet(u"2")}, kSimplex,
       true},
      // A booklet the document came with: what its rule changed on
      // entering it goes as well.
      {"a kept booklet, then a normal layout",
       {Layouts({u"Normal"})},
       kSimplex,
       true,
       {{DDMID_LAYOUT, kBooklet}, {DDMID_DUPLEX, kLongEdge}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Made made = Take(row.given, row.steps);
    ASSERT_EQ(made.left.answer, IDOK);
    EXPECT_EQ(Get(made.left.settings.get(), DDMID_DUPLEX), row.duplex);
    EXPECT_EQ(Told(made.boxes, "2-Sided Printing : Off"), row.told)
        << ::testing::PrintToString(made.boxes);
    EXPECT_EQ(Contains(made.job, "DUPLEX=ON"), row.duplex != kSimplex);
  }
}

// A Tray 2 document after the optional tray was taken away opens on a
// source the printer has, says so, and is handed back and printed with it.
TEST_F(SheetOrdersTest, ATray2DocumentLosesItsTrayWithTheOptionalTray) {
  SetPrinterOption(u"Optional Paper Tray", u"Installed");
  const Made tray2 = Take({}, {PaperSource(u"Tray 2")});
  ASSERT_EQ(tray2.left.answer, IDOK);
  ASSERT_EQ(Get(tray2.left.settings.get(), DDMID_PAPER_SOURCE), kTray2);

  SetPrinterOption(u"Optional Paper Tray", u"Not Installed");
  ctl::ClearMessageBoxCalls();
  std::u16string shown;
  const Left reopened = DocumentSheetOn(tray2.left.settings.get(), [&](HWND sheet) {
    Shown(sheet);
    ASSERT_TRUE(ctl::SelectSheetPage(sheet, 1));
    shown = ctl::ReadControl(ctl::FindControl(ctl::CurrentSheetPage(sheet), 1016)).text;
    ctl::PressSheetButton(sheet, IDOK);
  });
  const std::vector<std::string> told = Boxes();
  EXPECT_EQ(shown, u"Auto Select");
  EXPECT_TRUE(Told(told, "Paper Source : Auto Select")) << ::testing::PrintToString(told);
  ASSERT_EQ(reopened.answer, IDOK);
  EXPECT_EQ(Get(reopened.settings.get(), DDMID_PAPER_SOURCE), kAuto);
  const auto job = PrintPages(reinterpret_cast<const DEVMODEW*>(tray2.left.settings.get()), 1);
  EXPECT_FALSE(Contains(job, "MediaSource=ubyte(5)")) << "printed from tray 2";
}

// A booklet chosen over transparencies fed from the bypass tray would
// print them 2-sided: it is not offered, and the paper type the user chose
// stays what lies in the tray.
TEST_F(SheetOrdersTest, ABookletIsNotOfferedOverMediaTheDuplexUnitDoesNotTake) {
  bool offered = true;
  const Made made = Take({}, {PaperSource(u"Bypass Tray"), BypassPaper(u"Transparency", 0),
                              [&](HWND sheet) {
                                ASSERT_TRUE(ctl::SelectSheetPage(sheet, 0));
                                ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
                                  offered = ctl::ReadControl(ByText(dialog, u"Booklet")).enabled;
                                  // `make sheets` draws the dialog, to look at.
                                  if (const char* dir = std::getenv("VORN_SHEETS_DIR");
                                      dir != nullptr && *dir != 0) {
                                    const std::filesystem::path folder =
                                        std::filesystem::path(dir) / "orders";
                                    std::filesystem::create_directories(folder);
                                    EXPECT_TRUE(ctl::WritePng(
                                        ctl::DrawWindow(dialog),
                                        (folder / "layout-over-bypass-transparencies.png").string()));
                                  }
                                  ctl::Click(ByText(dialog, u"Booklet"));
                                  EXPECT_TRUE(ctl::Click(ByText(dialog, u"OK")));
                                });
                                EXPECT_TRUE(ctl::Click(
                                    ByText(ctl::CurrentSheetPage(sheet), u"Layout...")));
                              }});
  EXPECT_FALSE(offered) << "Booklet is offered over transparencies in the bypass tray";
  ASSERT_EQ(made.left.answer, IDOK);
  EXPECT_EQ(Get(made.left.settings.get(), DDMID_BYPASS_PAPER_TYPE), 3);
  EXPECT_EQ(Get(made.left.settings.get(), DDMID_LAYOUT), kNormal);
  EXPECT_EQ(Get(made.left.settings.get(), DDMID_DUPLEX), kSimplex);
  EXPECT_FALSE(Contains(made.job, "DUPLEX=ON"));
}

// A document's DEVMODE the rules forbid is settled alike wherever it goes:
// DocumentPropertiesW without a sheet hands back what the sheet opened on
// it shows and hands back, and what a job printed with the kept DEVMODE
// does; dmDefaultSource says the source the driver feeds from.
TEST_F(SheetOrdersTest, AKeptDevmodeIsSettledAlikeWithAndWithoutTheSheetAndInTheJob) {
  struct Row {
    const char* name;
    std::vector<std::pair<WORD, LONGLONG>> kept;
    std::vector<std::pair<WORD, LONGLONG>> settled;
    bool twoSided;
    bool booklet;
  };
  const Row rows[] = {
      {"a booklet kept 1-sided",
       {{DDMID_LAYOUT, kBooklet}, {DDMID_DUPLEX, kSimplex}},
       {{DDMID_LAYOUT, kBooklet}, {DDMID_DUPLEX, kLongEdge}},
       true,
       true},
      {"2-sided transparencies from the bypass tray",
       {{DDMID_DUPLEX, kLongEdge},
        {DDMID_PAPER_SOURCE, kBypass},
        {DDMID_DEFAULT_SOURCE, kBypass},
        {DDMID_BYPASS_PAPER_TYPE, 3}},
       {{DDMID_DUPLEX, kSimplex}, {DDMID_BYPASS_PAPER_TYPE, 3}},
       false,
       false},
      {"tray 2 without the optional tray",
       {{DDMID_PAPER_SOURCE, kTray2}, {DDMID_DEFAULT_SOURCE, kTray2}},
       {{DDMID_PAPER_SOURCE, kAuto}, {DDMID_DEFAULT_SOURCE, kAuto}},
       false,
       false},
      {"envelopes from tray 1",
       {{DDMID_PAPER_SOURCE, 1}, {DDMID_DEFAULT_SOURCE, 1}, {DDMID_BYPASS_PAPER_TYPE, 8}},
       {{DDMID_PAPER_SOURCE, kBypass}, {DDMID_DEFAULT_SOURCE, kBypass}},
       false,
       false},
  };
  std::u16string name = kPrinter;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto kept = PrinterSettings();
    for (const auto& [setting, value] : row.kept) Set(kept.get(), setting, value);
    // Without a sheet.
    std::vector<BYTE> handed(SETTINGS_DEVMODE_SIZE, 0);
    ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, name.data(),
                                  reinterpret_cast<DEVMODEW*>(handed.data()),
                                  reinterpret_cast<DEVMODEW*>(kept.get()),
                                  DM_IN_BUFFER | DM_OUT_BUFFER),
              IDOK);
    auto without = PrinterSettings();
    std::memcpy(without.get(), handed.data(), handed.size());
    // Through the sheet, only looked at.
    const Left looked = DocumentSheetOn(kept.get(), [](HWND sheet) {
      Shown(sheet);
      ctl::PressSheetButton(sheet, IDOK);
    });
    ASSERT_EQ(looked.answer, IDOK);
    for (const auto& [setting, value] : row.settled) {
      EXPECT_EQ(Get(without.get(), setting), value) << "without the sheet: " << setting;
      EXPECT_EQ(Get(looked.settings.get(), setting), value) << "through the sheet: " << setting;
    }
    // Handed back settled, it settles to nothing more.
    std::vector<BYTE> again(SETTINGS_DEVMODE_SIZE, 0);
    ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, name.data(),
                                  reinterpret_cast<DEVMODEW*>(again.data()),
                                  reinterpret_cast<DEVMODEW*>(handed.data()),
                                  DM_IN_BUFFER | DM_OUT_BUFFER),
              IDOK);
    EXPECT_EQ(std::memcmp(again.data(), handed.data(), handed.size()), 0);
    // The kept DEVMODE printed as it is, and each handed-back one: the
    // same job settings.
    for (const SettingsBuffer* printed : {kept.get(), without.get(), looked.settings.get()}) {
      const auto job = PrintPages(reinterpret_cast<const DEVMODEW*>(printed), 2);
      EXPECT_EQ(Contains(job, "DUPLEX=ON"), row.twoSided) << ::testing::PrintToString(job);
      EXPECT_EQ(Contains(job, "@JOWN=3,2,"), row.booklet);
    }
  }
}

}  // namespace
