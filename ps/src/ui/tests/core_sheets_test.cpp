// The installed M640xe PostScript printer's sheets as a user meets them
// through the platform's core driver: the plug-in hides the core's tree
// and brings its own tree page and its three pages; what is chosen there
// reaches the DEVMODE the caller gets and, printed, the job's PostScript
// and PJL header. The printer sheet holds the plug-in's Configuration
// page (the core's tree of installed options, all of them hidden by the
// plug-in, is left out).
#include "psui_fixture.h"

#include <platform/control/dialogs.h>
#include <platform/control/msgbox.h>
#include <platform/control/printui.h>
#include <platform/control/ui.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace psui::testing {
namespace {

using ::testing::HasSubstr;

constexpr char16_t kPaperTab[] = u"Paperi/l\u00e4ht\u00f6";
constexpr char16_t kGraphicsTab[] = u"Grafiikka";
constexpr char16_t kLayoutTab[] = u"Sommittelu";
constexpr char16_t kTreeTab[] = u"Yksityiskohtaiset asetukset";
constexpr char16_t kConfigurationTab[] = u"S\u00e4\u00e4t\u00f6";
constexpr int kDialogOk = 10000;  // the OK button of the plug-in's dialogs

class CoreSheetTest : public UiPrinterTest {
 protected:
  void SetUp() override {
    UiPrinterTest::SetUp();
    InstallPrinter();
    // A finisher, a hard disk and the optional paper tray (Tray 2).
    SetInstalledOptions(
        std::string("Option3\0Finisher\0\nOption2\0HardDisk\0\nOption1\0" "1TrayModule\0\n", 57));
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(pscore::testing::kPrinter), &printer_, nullptr));
    const LONG size = DocumentPropertiesW(nullptr, printer_, nullptr, nullptr, nullptr, 0);
    ASSERT_GT(size, static_cast<LONG>(sizeof(DEVMODEW)));
    devmode_.assign(static_cast<size_t>(size), 0);
  }
  void TearDown() override {
    if (printer_ != nullptr) ClosePrinter(printer_);
    UiPrinterTest::TearDown();
  }

  // The document sheet with `script` playing the user; the answer of
  // DocumentPropertiesW.
  LONG ShowDocumentSheet(const std::function<void(HWND sheet)>& script) {
    ctl::QueueDialogScript([script](HWND sheet, DLGPROC) { script(sheet); });
    return DocumentPropertiesW(nullptr, printer_, nullptr,
                               reinterpret_cast<PDEVMODEW>(devmode_.data()), nullptr,
                               DM_OUT_BUFFER | DM_PROMPT);
  }
  static std::vector<std::u16string> Tabs(HWND sheet) {
    return ctl::ReadControl(GetDlgItem(sheet, ID_PSTABCONTROL)).items;
  }
  // Shows the page of the tab named `name`.
  static HWND Page(HWND sheet, const char16_t* name) { return ShowTab(sheet, name); }
  // Shows every page of the sheet once, drawn as <prefix>-<n>.png.
  static void DrawPages(HWND sheet, const std::string& prefix) {
    const size_t count = Tabs(sheet).size();
    for (size_t i = 0; i < count; ++i) {
      ctl::SelectSheetPage(sheet, static_cast<int>(i));
      Draw(sheet, prefix + "-" + std::to_string(i + 1));
    }
  }
  static std::u16string Caption(HWND window) {
    WCHAR text[128] = {};
    GetWindowTextW(window, text, 128);
    return text;
  }
  static void Type(HWND edit, const char16_t* text) {
    ctl::Focus(edit);
    ctl::TypeText(edit, text);
  }

  std::string PrintWithDevmode() {
    std::string error;
    const std::vector<BYTE> job = Print(kSample, {0}, &error, 1.0, 0, {}, &devmode_);
    EXPECT_FALSE(job.empty()) << error;
    return std::string(job.begin(), job.end());
  }
  // The PostScript sets the feature's option (not the whole job in a
  // failure's message).
  static bool HasFeature(const std::string& job, const std::string& feature) {
    return job.find("%%BeginFeature: *" + feature + "\n") != std::string::npos;
  }
  static std::string HeaderOf(const std::string& job) {
    const size_t at = job.find(kEnter);
    return at == std::string::npos ? std::string() : job.substr(0, at);
  }

  HANDLE printer_ = nullptr;
  std::vector<BYTE> devmode_;
};

TEST_F(CoreSheetTest, ThePluginsPagesMakeTheSheetAndTheirChoicesArePrinted) {
  std::vector<std::u16string> tabs;
  std::u16string start;
  std::vector<std::u16string> image_dialog;
  const LONG answer = ShowDocumentSheet([&](HWND sheet) {
    tabs = Tabs(sheet);
    start = Caption(ctl::CurrentSheetPage(sheet));
    DrawPages(sheet, "document");
    HWND paper = Page(sheet, kPaperTab);
    EXPECT_TRUE(ctl::SelectItemText(GetDlgItem(paper, 10907), u"A4"));
    EXPECT_TRUE(ctl::SelectItemText(GetDlgItem(paper, 10909), u"Tray 2"));
    EXPECT_TRUE(ctl::SelectItemText(GetDlgItem(paper, 10913), u"Long Edge"));
    EXPECT_TRUE(ctl::SelectItemText(GetDlgItem(paper, 10915), u"Upper Left (Portrait)"));
    HWND graphics = Page(sheet, kGraphicsTab);
    EXPECT_TRUE(ctl::ScrollTo(GetDlgItem(graphics, 12226), 3));  // "Lighter"
    ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
      image_dialog.push_back(Caption(dialog));
      Draw(dialog, "image-adjustment");
      EXPECT_TRUE(ctl::SelectItemText(GetDlgItem(dialog, 12306), u"On"));
      ctl::Click(GetDlgItem(dialog, kDialogOk));
    });
    EXPECT_TRUE(ctl::Click(GetDlgItem(graphics, 12216)));
    HWND layout = Page(sheet, kLayoutTab);
    EXPECT_TRUE(ctl::SelectItemText(GetDlgItem(layout, 11302), u"2 sivua arkille"));
    DrawPages(sheet, "document-changed");
    ctl::PressSheetButton(sheet, IDOK);
  });
  ASSERT_EQ(answer, IDOK) << ctl::PsCoreProblem();
  EXPECT_EQ(tabs, (std::vector<std::u16string>{kTreeTab, kPaperTab, kGraphicsTab, kLayoutTab}))
      << "the core's own tree is hidden";
  EXPECT_EQ(start, kPaperTab);
  EXPECT_EQ(image_dialog.size(), 1u);
  const auto* dm = reinterpret_cast<const DEVMODEW*>(devmode_.data());
  EXPECT_EQ(dm->dmPaperSize, DMPAPER_A4);
  EXPECT_EQ(dm->dmDuplex, DMDUP_VERTICAL);
  ASSERT_NE(PartOf(devmode_), nullptr) << "the plug-in's part is whole";

  const std::string job = PrintWithDevmode();
  for (const char* feature : {"PageSize A4", "InputSlot Tray2", "Duplex DuplexNoTumble",
                              "QVStaple UpperLeftSinglePort", "QVBrightness Lighter",
                              "QVRGBBCorrection True"})
    EXPECT_TRUE(HasFeature(job, feature)) << feature;
  const std::string header = HeaderOf(job);
  EXPECT_THAT(header, HasSubstr("@PJL SET JOBATTR=\"@NLPP=N2\"\r\n")) << "two pages a sheet";
  EXPECT_THAT(header, HasSubstr("@PJL COMMENT DNAME=test.pdf\r\n"));
}

TEST_F(CoreSheetTest, MixedSizeStaplingIsChosenInItsDialog) {
  using Texts = std::vector<std::u16string>;
  const LONG answer = ShowDocumentSheet([&](HWND sheet) {
    HWND paper = Page(sheet, kPaperTab);
    ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
      // The lists offer the mixed-size choices by what they do.
      EXPECT_EQ(ctl::ReadControl(GetDlgItem(dialog, 11204)).items,
                (Texts{u"Off", u"Mixed Size Single Staple", u"Mixed Size Double Staple"}));
      EXPECT_EQ(ctl::ReadControl(GetDlgItem(dialog, 11206)).items,
                (Texts{u"Off", u"Mixed Size Hole Punching"}));
      EXPECT_EQ(ctl::ReadControl(GetDlgItem(dialog, 11219)).items, (Texts{u"Pysty", u"Vaaka"}));
      EXPECT_TRUE(ctl::SelectItemText(GetDlgItem(dialog, 11212), u"A4"));
      Draw(dialog, "mixed-size");
      ctl::Click(GetDlgItem(dialog, kDialogOk));
    });
    HWND staple = GetDlgItem(paper, 10915);
    EXPECT_TRUE(ctl::SelectItem(staple, static_cast<int>(ctl::ReadControl(staple).items.size()) - 2));
    ctl::PressSheetButton(sheet, IDOK);
  });
  ASSERT_EQ(answer, IDOK) << ctl::PsCoreProblem();
  const std::string job = PrintWithDevmode();
  EXPECT_TRUE(HasFeature(job, "QVMixSizePrint True"));
  EXPECT_TRUE(HasFeature(job, "QVStaple UpperLeftSinglePort"))
      << "the mixed-size staple as the first page's paper and direction give it";
}

// The brightness arrows step the number the edit shows, and the trackbar
// follows; the arrows' position stays in step with the edit.
TEST_F(CoreSheetTest, TheBrightnessArrowsStepTheEditAndTheTrackbar) {
  struct Step {
    int direction;
    int delta;
  } const steps[] = {{+1, 1}, {-1, -1}, {-1, -1}};
  LONG answer = ShowDocumentSheet([&](HWND sheet) {
    HWND graphics = Page(sheet, kGraphicsTab);
    HWND edit = GetDlgItem(graphics, 12224);
    HWND arrows = GetDlgItem(graphics, 12225);
    HWND track = GetDlgItem(graphics, 12226);
    auto number = [&] {
      const std::u16string text = Caption(edit);
      return std::stoi(std::string(text.begin(), text.end()));
    };
    ASSERT_TRUE(ctl::ScrollTo(track, 0));
    ctl::PumpMessages();
    int shown = number();
    ASSERT_TRUE(shown >= -4 && shown <= 4) << "room for the steps below";
    int position = ctl::ReadControl(track).position;
    EXPECT_EQ(ctl::ReadControl(arrows).position, shown);
    for (const Step& s : steps) {
      EXPECT_TRUE(ctl::ClickArrow(arrows, s.direction));
      ctl::PumpMessages();
      EXPECT_EQ(number(), shown + s.delta) << "step " << (&s - steps);
      EXPECT_EQ(ctl::ReadControl(arrows).position, number());
      EXPECT_NE(ctl::ReadControl(track).position, position) << "the trackbar follows";
      shown = number();
      position = ctl::ReadControl(track).position;
    }
    ctl::PressSheetButton(sheet, IDCANCEL);
  });
  EXPECT_EQ(answer, IDCANCEL);
}

TEST_F(CoreSheetTest, CancelAfterChangesAndAnOutOfRangeValueStoresNothing) {
  std::u16string brightness;
  LONG answer = ShowDocumentSheet([&](HWND sheet) {
    EXPECT_TRUE(ctl::SelectItemText(GetDlgItem(Page(sheet, kPaperTab), 10913), u"Long Edge"));
    HWND edit = GetDlgItem(Page(sheet, kGraphicsTab), 12224);
    Type(edit, u"-9");
    ctl::PumpMessages();
    brightness = Caption(edit);
    ctl::PressSheetButton(sheet, IDCANCEL);
  });
  EXPECT_EQ(answer, IDCANCEL);
  EXPECT_NE(brightness, u"-9") << "the edit keeps to -5..+5";
  EXPECT_EQ(std::count(devmode_.begin(), devmode_.end(), 0), static_cast<long>(devmode_.size()))
      << "the caller's buffer is untouched";
  std::u16string duplex;
  answer = ShowDocumentSheet([&](HWND sheet) {
    duplex = ctl::ReadControl(GetDlgItem(Page(sheet, kPaperTab), 10913)).text;
    ctl::PressSheetButton(sheet, IDOK);
  });
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(duplex, u"Off") << "the cancelled sheet left nothing behind";
  EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(devmode_.data())->dmDuplex, DMDUP_SIMPLEX);
}

// The Configuration page of the printer sheet: the owner typed there is the
// job's; a password under four digits keeps the sheet with the page's
// message, and cancelling then stores nothing.
TEST_F(CoreSheetTest, ThePrinterSheetsConfigurationPageKeepsTheOwnerForTheJob) {
  const struct {
    const char* name;
    const char16_t* password;
    bool ok;
  } rows[] = {{"short password, then cancel", u"12", false}, {"owner and password", u"4711", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ctl::ClearMessageBoxCalls();
    std::vector<std::u16string> tabs;
    bool open_after_ok = false;
    ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
      tabs = Tabs(sheet);
      HWND page = Page(sheet, kConfigurationTab);
      EXPECT_TRUE(ctl::SelectItem(GetDlgItem(page, 10204), 1));  // the owner's name typed
      Type(GetDlgItem(page, 10206), u"maija");
      if (row.password != nullptr) Type(GetDlgItem(page, 10208), row.password);
      if (row.ok) DrawPages(sheet, "printer");
      ctl::PressSheetButton(sheet, IDOK);
      open_after_ok = IsWindowVisible(sheet) != FALSE;
      if (open_after_ok) ctl::PressSheetButton(sheet, IDCANCEL);
    });
    const ctl::PrinterSheetResult result =
        ctl::ShowPrinterSheet(pscore::testing::kPrinter, ctl::PrinterSheet::kDevice);
    EXPECT_EQ(result.answer, row.ok ? CPSUI_OK : CPSUI_CANCEL) << ctl::PsCoreProblem();
    // The core's tree would show only the installed options, which the
    // plug-in reads from the printer instead: a page of nothing is left out.
    EXPECT_EQ(tabs, (std::vector<std::u16string>{kConfigurationTab}));
    EXPECT_EQ(open_after_ok, !row.ok);
    EXPECT_EQ(ctl::MessageBoxCalls().size(), row.ok ? 0u : 1u);
    std::string error;
    const std::vector<BYTE> bytes = Print(kSample, {0}, &error, 1.0, DMPAPER_A4);
    const std::string owner = row.ok ? "maija" : "User";
    EXPECT_THAT(HeaderOf(std::string(bytes.begin(), bytes.end())),
                HasSubstr("@PJL SET JOBATTR=\"@JOAU=" + owner + "\"\r\n"))
        << error;
  }
}

}  // namespace
}  // namespace psui::testing

namespace psui::testing {
namespace {

// The first line where two jobs differ, as the first shows it; empty when
// they are the same.
std::string FirstLineApart(const std::string& a, const std::string& b) {
  if (a == b) return {};
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const size_t start = a.rfind('\n', at == 0 ? 0 : at - 1);
  const size_t begin = start == std::string::npos ? 0 : start + 1;
  return a.substr(begin, a.find('\n', at) - begin) + " (the other: " +
         b.substr(begin, b.find('\n', at) - begin) + ")";
}

// The offsets where two DEVMODEs differ; empty when they are the same.
std::string BytesApart(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
  std::string at = a.size() == b.size() ? "" : "sizes " + std::to_string(a.size()) + " and " +
                                                   std::to_string(b.size());
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (a[i] != b[i]) at += " " + std::to_string(i);
  return at;
}

// Restore Defaults on each of the plug-in's document pages takes back what
// was changed there: the sheet then hands back, and prints, what a plain
// OK does.
TEST_F(CoreSheetTest, RestoreDefaultsOnEachPageTakesItsChangesBack) {
  ctl::SetClock(SYSTEMTIME{2026, 3, 1, 2, 9, 30, 0, 0});
  ctl::SetTickCount(1000);
  auto leave = [&](const std::function<void(HWND sheet)>& play) {
    std::fill(devmode_.begin(), devmode_.end(), 0);
    const LONG answer = ShowDocumentSheet([&](HWND sheet) {
      play(sheet);
      ctl::PressSheetButton(sheet, IDOK);
    });
    EXPECT_EQ(answer, IDOK) << ctl::PsCoreProblem();
    return std::pair{devmode_, PrintWithDevmode()};
  };
  const auto plain = leave([](HWND) {});
  const struct {
    const char16_t* tab;
    int list;
    const char16_t* choice;
  } rows[] = {
      {kPaperTab, 10907, u"A4"},
      {kPaperTab, 10909, u"Tray 1"},
      {kGraphicsTab, 12203, u"High Resolution"},
      {kLayoutTab, 11302, u"2 sivua arkille"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.choice, row.choice + std::char_traits<char16_t>::length(row.choice)));
    bool chosen = false, restored = false;
    const auto after = leave([&](HWND sheet) {
      HWND page = Page(sheet, row.tab);
      chosen = ctl::SelectItemText(GetDlgItem(page, row.list), row.choice);
      restored = ctl::Click(GetDlgItem(page, 10002));
    });
    EXPECT_TRUE(chosen && restored);
    EXPECT_EQ(BytesApart(after.first, plain.first), "") << "the DEVMODE is the defaults'";
    EXPECT_EQ(FirstLineApart(after.second, plain.second), "") << "the job is the defaults'";
  }
}

}  // namespace
}  // namespace psui::testing

namespace psui::testing {
namespace {

// The image adjustment dialog left with Cancel changes nothing, in either
// graphics mode; its RGB correction list shows what the job gets.
TEST_F(CoreSheetTest, TheImageAdjustmentDialogLeftWithCancelChangesNothing) {
  ctl::SetClock(SYSTEMTIME{2026, 3, 1, 2, 9, 30, 0, 0});
  ctl::SetTickCount(1000);
  // Each list of the dialog set to another line.
  const std::vector<int> kLists = {12302, 12306, 12304, 12308, 12310, 12312};
  const struct {
    const char* name;
    int mode;  // the graphics mode's radio button
    std::vector<int> changed;  // the lists changed before Cancel
  } rows[] = {{"general mode", 12206, {}},
              {"general mode, every list changed", 12206, kLists},
              {"expert mode", 12207, {}},
              {"expert mode, every list changed", 12207, kLists}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto leave = [&](bool open) {
      std::u16string shown;
      std::fill(devmode_.begin(), devmode_.end(), 0);
      const LONG answer = ShowDocumentSheet([&](HWND sheet) {
        HWND graphics = Page(sheet, kGraphicsTab);
        EXPECT_TRUE(ctl::Click(GetDlgItem(graphics, row.mode)));
        if (open) {
          ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
            shown = ctl::ReadControl(GetDlgItem(dialog, 12302)).text;
            for (int list : row.changed) {
              const ctl::ControlView view = ctl::ReadControl(GetDlgItem(dialog, list));
              if (view.enabled && view.items.size() > 1) {
                EXPECT_TRUE(ctl::SelectItem(GetDlgItem(dialog, list), view.selection == 0 ? 1 : 0));
              }
            }
            ctl::Click(GetDlgItem(dialog, 10001));
          });
          EXPECT_TRUE(ctl::Click(GetDlgItem(graphics, 12216)));
        }
        ctl::PressSheetButton(sheet, IDOK);
      });
      EXPECT_EQ(answer, IDOK) << ctl::PsCoreProblem();
      return std::tuple{devmode_, PrintWithDevmode(), shown};
    };
    const auto [plain_devmode, plain_job, unused] = leave(false);
    ctl::ClearMessageBoxCalls();
    const auto [devmode, job, shown] = leave(true);
    EXPECT_TRUE(ctl::MessageBoxCalls().empty()) << "Cancel asks nothing";
    EXPECT_EQ(BytesApart(devmode, plain_devmode), "") << "the DEVMODE is as without the dialog";
    EXPECT_EQ(FirstLineApart(job, plain_job), "") << "the job is as without the dialog";
    // The PPD's texts of the corrections the job may name.
    const std::pair<const char*, const char16_t*> names[] = {{"None", u"Off"},
                                                             {"Perceptual", u"Perceptual"}};
    bool named = false;
    for (const auto& [option, text] : names)
      if (HasFeature(job, std::string("QVRGBCorrection ") + option)) {
        EXPECT_EQ(shown, text) << "the dialog shows the job's correction";
        named = true;
      }
    EXPECT_TRUE(named) << job.size() << " " << job.substr(job.find("QVRGBCorrection"), 60);
  }
}

}  // namespace
}  // namespace psui::testing

namespace psui::testing {
namespace {

// "Nopea tulostus" turns the plug-ins' own features off, with the
// restrictions its question names: the job owner typed on the page gives
// way to the login name, and the job information comes from the printer
// alone. A job of a printer whose values are all defaults prints the same
// either way: nothing of what the switch takes away was in it.
TEST_F(CoreSheetTest, FastPrintingTakesAwayWhatItsQuestionSays) {
  auto device = [&](const std::function<void(HWND page)>& play) {
    ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
      play(Page(sheet, kConfigurationTab));
      ctl::PressSheetButton(sheet, IDOK);
      if (IsWindowVisible(sheet)) ctl::PressSheetButton(sheet, IDCANCEL);
    });
    const ctl::PrinterSheetResult result =
        ctl::ShowPrinterSheet(pscore::testing::kPrinter, ctl::PrinterSheet::kDevice);
    EXPECT_EQ(result.answer, CPSUI_OK) << ctl::PsCoreProblem();
  };
  auto owner = [&] {
    std::string error;
    const std::vector<BYTE> bytes = Print(kSample, {0}, &error, 1.0, DMPAPER_A4);
    const std::string header = HeaderOf(std::string(bytes.begin(), bytes.end()));
    const size_t at = header.find("@JOAU=");
    return at == std::string::npos ? std::string("<none>: ") + error
                                   : header.substr(at + 6, header.find('"', at) - at - 6);
  };
  device([&](HWND page) {
    EXPECT_TRUE(ctl::SelectItem(GetDlgItem(page, 10204), 1));  // the owner's name typed
    Type(GetDlgItem(page, 10206), u"maija");
    Type(GetDlgItem(page, 10208), u"4711");
  });
  EXPECT_EQ(owner(), "maija");
  ctl::ClearMessageBoxCalls();
  ctl::QueueMessageBoxAnswer(IDYES);
  bool ticked = false;
  device([&](HWND page) {
    EXPECT_TRUE(ctl::Click(GetDlgItem(page, 10107)));
    ticked = IsDlgButtonChecked(page, 10107) == BST_CHECKED;
  });
  ASSERT_TRUE(ticked);
  ASSERT_EQ(ctl::MessageBoxCalls().size(), 1u) << "the question before the switch";
  EXPECT_NE(ctl::MessageBoxCalls()[0].text.find(u"\u00e4ytt\u00e4j\u00e4\u00e4 ei voi m\u00e4\u00e4ritt\u00e4\u00e4"),
            std::u16string::npos)
      << "it names the owner that can no longer be given";
  EXPECT_EQ(owner(), "User") << "the login name, as the question said";
}

}  // namespace
}  // namespace psui::testing
