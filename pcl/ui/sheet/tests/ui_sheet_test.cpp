// The document and device property sheets of an installed M640xe, driven
// through the window system's script as a user would: what the pages show,
// what OK hands back and stores, and what Cancel and bad input leave alone.
#include "ui_fixture.h"

#include "ddmid.h"
#include "pxl_reader.h"
#include "sheet/ui_session.h"
#include "stores/ureg.h"

#include <platform/control/memory.h>
#include <platform/control/msgbox.h>
#include <platform/control/printui.h>
#include <platform/control/ui.h>

#include <dddc.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using ::testing::IsEmpty;
using ui_testing::UiTest;

class SheetTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_FALSE(ctl::InstallModule("compstui", u"C:\\Windows\\System32", u"compstui.dll").empty());
    InstallPrinter(/*withUi=*/true, PRINTER_ATTRIBUTE_LOCAL, "pxlgfx", kPrinter, Descriptions());
  }
  // The folder of the printer's description files.
  virtual std::filesystem::path Descriptions() { return ui_testing::kBuiltModules; }

  // The control of the current page of the sheet.
  static HWND Control(HWND sheet, int id) {
    return ctl::FindControl(ctl::CurrentSheetPage(sheet), id);
  }

  // DocumentPropertiesW with a prompt on an output buffer of 0xCC bytes;
  // the script plays the user.
  struct Prompted {
    LONG answer = 0;
    std::vector<BYTE> out;
  };
  Prompted Prompt(const std::function<void(HWND)>& play, DEVMODEW* in = nullptr) {
    Prompted result;
    const LONG size = DocumentPropertiesW(nullptr, printer_, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(size, LONG(SETTINGS_DEVMODE_SIZE));
    result.out.assign(static_cast<size_t>(size), 0xCC);
    ctl::QueueDialogScript([&](HWND sheet, DLGPROC) { play(sheet); });
    std::u16string name = kPrinter;
    result.answer = DocumentPropertiesW(
        nullptr, printer_, name.data(), reinterpret_cast<DEVMODEW*>(result.out.data()), in,
        DM_IN_PROMPT | DM_OUT_BUFFER | (in != nullptr ? DM_IN_BUFFER : 0));
    return result;
  }

  // An export of the installed driver's library, as the spooler and the
  // printer folder call it; the library stays loaded until the test ends.
  template <class Function>
  Function Export(const char* name) {
    if (ui_ == nullptr) ui_ = LoadLibraryW((ctl::DriverDirectory() + u"\\pxlui.dll").c_str());
    EXPECT_NE(ui_, nullptr);
    auto function = reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(ui_ != nullptr ? GetProcAddress(ui_, name) : nullptr));
    EXPECT_NE(function, nullptr) << name;
    return function;
  }
  void TearDown() override {
    if (ui_ != nullptr) FreeLibrary(ui_);
    UiTest::TearDown();
  }
  HMODULE ui_ = nullptr;

};

TEST_F(SheetTest, ChangesMadeOnThePaperPageComeBackInTheDevmodeAndPrint) {
  std::vector<std::u16string> papers;
  const Prompted result = Prompt([&](HWND sheet) {
    HWND paper = Control(sheet, 1006);
    for (const auto& entry : ctl::ReadControl(paper).items) papers.push_back(entry);
    EXPECT_TRUE(ctl::SelectItemText(paper, u"A5"));
    EXPECT_TRUE(ctl::TypeText(Control(sheet, 1011), u"3"));
    EXPECT_TRUE(ctl::Click(Control(sheet, 3837)));
    EXPECT_TRUE(ctl::PressSheetButton(sheet, IDOK));
  });
  EXPECT_THAT(papers, ::testing::Contains(u"A5"));
  // The settings catalogue names a user-defined paper with its size.
  EXPECT_THAT(papers, ::testing::Contains(u"Custom1 (210 x 297 mm)"));
  ASSERT_EQ(result.answer, IDOK);
  const auto* out = reinterpret_cast<const DEVMODEW*>(result.out.data());
  EXPECT_EQ(out->dmPaperSize, DMPAPER_A5);
  EXPECT_EQ(out->dmCopies, 3);
  EXPECT_EQ(out->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(out->dmSize, sizeof(DEVMODEW));
  // An application's own sheet keeps the extension in a transfer file of
  // the driver's own, named in the settings it hands back.
  auto settings = PrinterSettings();
  std::memcpy(settings.get(), out, SETTINGS_DEVMODE_SIZE);
  EXPECT_EQ(Get(settings.get(), DDMID_EXTENSION_IN_USER_STORE), 1);
  LPCWSTR file = ui_ReadText(DDMID_TRANSFER_FILE, settings.get(), nullptr);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(blob_IsOwnTransferFile(file));

  const auto lines = PrintOnePage(out);
  EXPECT_TRUE(Contains(lines, "MediaSize=eA5Paper"));
  EXPECT_TRUE(Contains(lines, "PageAngle=sint16(90)"));
  EXPECT_TRUE(Contains(lines, "@PJL SET QTY=3"));
}

// Image reduction is chosen on the page of further settings: its switch
// and, on the next line, the resolution pictures are reduced to. Each line
// is picked by its name, its value chosen by its text, OK pressed; the
// settings handed back print a picture placed one inch square (600 device
// pixels) at its reduced size, or at its own with the switch off.
TEST_F(SheetTest, ImageReductionTakesTheTargetChosenBesideItsSwitch) {
  struct Row {
    const char16_t* reduction;  // the switch's value chosen
    const char16_t* target;     // the target's value chosen; null: left as it is
    int side;                   // the picture's pixels across and down
    int sent;                   // its pixels across in the job
  } const rows[] = {
      {u"On", u"150 dpi", 600, 150}, {u"On", u"150 dpi", 300, 150}, {u"On", u"300 dpi", 600, 300},
      {u"On", u"300 dpi", 300, 300}, {u"On", nullptr, 600, 300},    {u"Off", u"150 dpi", 600, 600},
  };
  // Picks the line of a list of settings that names the setting, then
  // the value in the combo box that edits the line.
  auto choose = [](HWND sheet, const std::u16string& setting, const std::u16string& value) {
    for (int page = 0; ctl::SelectSheetPage(sheet, page); ++page) {
      HWND list = Control(sheet, 3300);
      if (list == nullptr) continue;
      const auto items = ctl::ReadControl(list).items;
      for (size_t line = 0; line < items.size(); ++line)
        if (items[line].substr(0, items[line].find(u'\t')) == setting) {
          EXPECT_TRUE(ctl::SelectItem(list, static_cast<int>(line)));
          EXPECT_TRUE(ctl::SelectItemText(Control(sheet, 3303), value))
              << std::string(value.begin(), value.end());
          return true;
        }
    }
    return false;
  };
  std::unique_ptr<SettingsBuffer> first;  // what OK handed back for the first row
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.reduction, r.reduction + std::char_traits<char16_t>::length(r.reduction)) +
                 " " + (r.target != nullptr ? "target chosen" : "target as it is") + " " +
                 std::to_string(r.side));
    const Prompted result = Prompt([&](HWND sheet) {
      EXPECT_TRUE(choose(sheet, u"Image Reduction", r.reduction)) << "the switch's line";
      if (r.target != nullptr) {
        EXPECT_TRUE(choose(sheet, u"Image Reduction Target", r.target)) << "the target's line";
      }
      EXPECT_TRUE(ctl::PressSheetButton(sheet, IDOK));
    });
    ASSERT_EQ(result.answer, IDOK);
    auto settings = PrinterSettings();
    std::memcpy(settings.get(), result.out.data(), SETTINGS_DEVMODE_SIZE);
    const std::vector<std::string> lines = PrintDrawn(
        reinterpret_cast<const DEVMODEW*>(settings.get()), {[&](HDC dc) {
          BITMAPINFO info{};
          info.bmiHeader = {sizeof(BITMAPINFOHEADER), r.side, r.side, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
          std::vector<BYTE> pixels(static_cast<size_t>(r.side * r.side * 3));
          for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<BYTE>(i * 7 % 251);
          StretchDIBits(dc, 300, 300, 600, 600, 0, 0, r.side, r.side, pixels.data(), &info,
                        DIB_RGB_COLORS, SRCCOPY);
        }});
    std::vector<std::string> images;
    for (const std::string& line : lines)
      if (line.find("BeginImage") != std::string::npos) images.push_back(line);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_THAT(images[0], ::testing::HasSubstr("SourceWidth=uint16(" + std::to_string(r.sent) + ")"));
    EXPECT_THAT(images[0], ::testing::HasSubstr("SourceHeight=uint16(" + std::to_string(r.sent) + ")"));
    if (first == nullptr) first = std::move(settings);
  }
  // A set saved from the first row's settings lists the switch and its
  // target in its summary.
  ASSERT_NE(first, nullptr);
  const DWORD user = 1;
  ASSERT_TRUE(ureg_WriteFavorite(printer_, 1, first.get(), u"Reduced", u"", &user));
  std::vector<WORD> order(24, 0);
  order[0] = 1;
  ASSERT_TRUE(ureg_WriteFavoriteIndex(printer_, order.data(), WORD(order.size())));
  std::vector<std::u16string> tree;
  Prompt([&](HWND sheet) {
    ctl::QueueDialogScript([&](HWND manager, DLGPROC) {
      EXPECT_TRUE(ctl::SelectItem(ctl::FindControl(manager, 1707), 0));
      for (std::u16string line : ui_testing::TreeLines(ctl::FindControl(manager, 1759))) {
        line.erase(0, line.find_first_not_of(u" *"));
        tree.push_back(line);
      }
      EXPECT_TRUE(ctl::Click(ctl::FindControlByText(manager, u"Cancel")));
    });
    EXPECT_TRUE(ctl::SelectSheetPage(sheet, 0));
    EXPECT_TRUE(ctl::Click(Control(sheet, 1356)));
    EXPECT_TRUE(ctl::PressSheetButton(sheet, IDCANCEL));
  });
  EXPECT_THAT(tree, ::testing::IsSupersetOf({u"Image Reduction : On", u"Image Reduction Target : 150 dpi"}));
}

// A choice made by its label gives what the label says.
class LabelledChoiceTest : public SheetTest {
 protected:
  struct Case {
    const char* name;
    int page;
    int control;
    const char16_t* text;  // the combo entry chosen, or the button's text
    WORD setting;
    LONGLONG value;
    DWORD icmMethod;  // 0: not looked at
  };
  void Run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      std::u16string shown;
      const Prompted result = Prompt([&](HWND sheet) {
        ASSERT_TRUE(ctl::SelectSheetPage(sheet, c.page));
        HWND control = Control(sheet, c.control);
        ASSERT_NE(control, nullptr);
        const ctl::ControlView view = ctl::ReadControl(control);
        if (view.class_name == u"ComboBox") {
          EXPECT_TRUE(ctl::SelectItemText(control, c.text));
          shown = ctl::ReadControl(control).text;
        } else {
          if (view.check == BST_CHECKED) {
            // Take the other button first, so that the click changes something.
            const int other = c.control == 3436 ? 3435 : 3436;
            EXPECT_TRUE(ctl::Click(Control(sheet, other)));
          }
          shown = view.text;
          EXPECT_TRUE(ctl::Click(control));
        }
        EXPECT_TRUE(ctl::PressSheetButton(sheet, IDOK));
      });
      EXPECT_EQ(shown, c.text);
      ASSERT_EQ(result.answer, IDOK);
      auto settings = PrinterSettings();
      std::memcpy(settings.get(), result.out.data(), SETTINGS_DEVMODE_SIZE);
      EXPECT_EQ(Get(settings.get(), c.setting), c.value);
      if (c.icmMethod != 0) {
        EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(result.out.data())->dmICMMethod, c.icmMethod);
      }
    }
  }
};

// The edge-to-edge pair reads as its setting's options and sets it.
TEST_F(LabelledChoiceTest, TheEdgeToEdgePairSetsWhatItReads) {
  Run({{"edge to edge on", 1, 3436, u"On", DDMID_EDGE_TO_EDGE, 1, 0},
       {"edge to edge off", 1, 3435, u"Off", DDMID_EDGE_TO_EDGE, 0, 0}});
}

// A model that manages colours: the colour management named "System" is
// the system's matching in the DEVMODE. (The M640xe fixes it off.)
class ColourManagedChoiceTest : public LabelledChoiceTest {
 protected:
  std::filesystem::path Descriptions() override {
    const std::filesystem::path folder = Root() / "colour-managed";
    EXPECT_TRUE(ui_testing::StageModelVariant(folder, [](std::string& yaml) {
      const std::string fixed = "style: 3, default: 1,\n     options: [s293_1]}";
      const size_t at = yaml.find(fixed);
      ASSERT_NE(at, std::string::npos);
      yaml.replace(at, fixed.size(),
                   "style: 2, default: 1,\n     options: [s293_1, s293_2, s293_3, s293_4]}");
    }));
    return folder;
  }
};

TEST_F(ColourManagedChoiceTest, TheMethodNamedSystemIsTheSystemsMatching) {
  Run({{"colour management by the system", 2, 1093, u"System", DDMID_COLOR_MANAGEMENT, 3,
        DMICMMETHOD_SYSTEM},
       {"colour management off", 2, 1093, u"Off", DDMID_COLOR_MANAGEMENT, 1, DMICMMETHOD_NONE}});
}

// A user-defined size chosen while a cassette is the source: the cassettes
// feed no such size, so the source becomes the bypass tray and the notice
// of automatic changes says so; the source list shows it.
TEST_F(SheetTest, AUserSizeChosenWithATrayAsTheSourceTakesTheBypassTray) {
  std::u16string source;
  const Prompted result = Prompt([&](HWND sheet) {
    ASSERT_TRUE(ctl::SelectSheetPage(sheet, 1));
    EXPECT_TRUE(ctl::SelectItemText(Control(sheet, 1016), u"Tray 1"));
    ASSERT_TRUE(ctl::SelectSheetPage(sheet, 0));
    ctl::ClearMessageBoxCalls();
    EXPECT_TRUE(ctl::SelectItemText(Control(sheet, 1006), u"Custom1 (210 x 297 mm)"));
    ASSERT_TRUE(ctl::SelectSheetPage(sheet, 1));
    source = ctl::ReadControl(Control(sheet, 1016)).text;
    EXPECT_TRUE(ctl::PressSheetButton(sheet, IDOK));
  });
  ASSERT_EQ(result.answer, IDOK);
  bool told = false;
  for (const auto& call : ctl::MessageBoxCalls())
    told = told || (call.text.find(u"changed automatically") != std::u16string::npos &&
                    call.text.find(u"Paper Source : Bypass Tray") != std::u16string::npos);
  std::string boxes;
  for (const auto& call : ctl::MessageBoxCalls()) boxes += std::string(call.text.begin(), call.text.end()) + "|";
  EXPECT_TRUE(told) << boxes;
  EXPECT_EQ(source, u"Bypass Tray");
  auto settings = PrinterSettings();
  std::memcpy(settings.get(), result.out.data(), SETTINGS_DEVMODE_SIZE);
  EXPECT_EQ(Get(settings.get(), DDMID_PAPER_SOURCE), 4);
}

// An application's DEVMODE naming a paper no page fits on (the built-in
// forms 48 and 49, a millimetre square; a size below the margins) is
// settled by DocumentPropertiesW on the printer's paper, and the job
// prints on it; the device context of the unsettled DEVMODE does too, and
// one of the driver's own (taken whole) prints a whole job.
TEST_F(SheetTest, APaperWithoutPrintableAreaIsReplacedByThePrintersPaper) {
  std::u16string name = kPrinter;
  const LONG size = DocumentPropertiesW(nullptr, printer_, name.data(), nullptr, nullptr, 0);
  ASSERT_EQ(size, LONG(SETTINGS_DEVMODE_SIZE));
  std::vector<BYTE> defaults(static_cast<size_t>(size));
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, name.data(), reinterpret_cast<DEVMODEW*>(defaults.data()),
                                nullptr, DM_OUT_BUFFER),
            IDOK);
  const short paper = reinterpret_cast<const DEVMODEW*>(defaults.data())->dmPaperSize;
  // The MediaSize attribute of a page on the printer's paper.
  auto mediaSize = [](const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      if (const size_t at = line.find("MediaSize="); at != std::string::npos)
        return line.substr(at, line.find_first_of(" ,)", at) - at);
    }
    return std::string();
  };
  const std::string media = mediaSize(PrintOnePage(reinterpret_cast<const DEVMODEW*>(defaults.data())));
  ASSERT_NE(media, "");
  const struct {
    const char* name;
    DWORD fields;
    short code;
    const char16_t* form;
    short width, length;  // 0.1 mm
  } cases[] = {
      {"code 48", DM_PAPERSIZE, 48, u"", 0, 0},
      {"code 49", DM_PAPERSIZE, 49, u"", 0, 0},
      {"form Reserved48", DM_FORMNAME, 0, u"Reserved48", 0, 0},
      {"size of 1 mm", DM_PAPERWIDTH | DM_PAPERLENGTH, 256, u"", 10, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DEVMODEW in{};
    in.dmSpecVersion = DM_SPECVERSION;
    in.dmSize = sizeof(DEVMODEW);
    in.dmFields = c.fields;
    in.dmPaperSize = c.code;
    in.dmPaperWidth = c.width;
    in.dmPaperLength = c.length;
    std::char_traits<char16_t>::copy(in.dmFormName, c.form, std::char_traits<char16_t>::length(c.form));
    std::vector<BYTE> out(static_cast<size_t>(size), 0xCC);
    ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, name.data(), reinterpret_cast<DEVMODEW*>(out.data()), &in,
                                  DM_IN_BUFFER | DM_OUT_BUFFER),
              IDOK);
    const auto* settled = reinterpret_cast<const DEVMODEW*>(out.data());
    EXPECT_EQ(settled->dmPaperSize, paper);
    // The driver's own DEVMODE with that paper, as an application that
    // changed its public fields hands it to CreateDC unsettled.
    std::vector<BYTE> own = defaults;
    auto* ownDevmode = reinterpret_cast<DEVMODEW*>(own.data());
    ownDevmode->dmFields = (ownDevmode->dmFields & ~DWORD{DM_PAPERSIZE | DM_FORMNAME | DM_PAPERWIDTH | DM_PAPERLENGTH}) | c.fields;
    ownDevmode->dmPaperSize = c.code;
    ownDevmode->dmPaperWidth = c.width;
    ownDevmode->dmPaperLength = c.length;
    std::memcpy(ownDevmode->dmFormName, in.dmFormName, sizeof in.dmFormName);
    for (const DEVMODEW* devmode : {settled, const_cast<const DEVMODEW*>(&in)})
      EXPECT_EQ(mediaSize(PrintOnePage(devmode)), media);
    // Its page is laid out on the model's default paper, which the job
    // asks for: a whole job that passes the check.
    EXPECT_NE(mediaSize(PrintOnePage(ownDevmode)), "");
  }
}

// Where OK keeps the extension depends on the sheet's host: an
// application's own sheet uses a transfer file, the "Printing Preferences"
// window the user's store, any other default sheet the printer's data.
TEST_F(SheetTest, OkStoresTheExtensionWhereTheSheetsHostReadsIt) {
  struct Case {
    const char* name;
    ctl::PrinterSheet sheet;
    bool viaDocumentProperties;  // DocumentPropertiesW with DM_USER_DEFAULT
    LONGLONG inUserStore;
    bool transferFile;
    bool userStore;
  } const cases[] = {
      {"an application's sheet", ctl::PrinterSheet::kDocument, false, 1, true, false},
      {"another default sheet", ctl::PrinterSheet::kPreferences, true, 0, false, false},
      // Last: from here on the user's store holds the extension.
      {"the Printing Preferences window", ctl::PrinterSheet::kPreferences, false, 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctl::QueueDialogScript([](HWND sheet, DLGPROC) { ctl::PressSheetButton(sheet, IDOK); });
    std::vector<BYTE> devmode;
    if (c.viaDocumentProperties) {
      devmode.assign(SETTINGS_DEVMODE_SIZE, 0xCC);
      std::u16string name = kPrinter;
      ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, name.data(),
                                    reinterpret_cast<DEVMODEW*>(devmode.data()), nullptr,
                                    DM_IN_PROMPT | DM_OUT_BUFFER | DM_USER_DEFAULT),
                IDOK);
    } else {
      // Opened from a window, as the printer folder opens it.
      HWND folder = CreateWindowExW(0, u"STATIC", u"Printers", WS_POPUP, 0, 0, 200, 100, nullptr,
                                    nullptr, nullptr, nullptr);
      const auto result = ctl::ShowPrinterSheet(kPrinter, c.sheet, folder);
      DestroyWindow(folder);
      ASSERT_EQ(result.answer, CPSUI_OK);
      devmode = result.devmode;
    }
    ASSERT_EQ(devmode.size(), size_t(SETTINGS_DEVMODE_SIZE));
    auto settings = PrinterSettings();
    std::memcpy(settings.get(), devmode.data(), SETTINGS_DEVMODE_SIZE);
    EXPECT_EQ(Get(settings.get(), DDMID_EXTENSION_IN_USER_STORE), c.inUserStore);
    LPCWSTR file = ui_ReadText(DDMID_TRANSFER_FILE, settings.get(), nullptr);
    EXPECT_EQ(file != nullptr && file[0] != 0 && blob_IsOwnTransferFile(file), c.transferFile);
    BYTE extension[BLOB_EXTENSION_BYTES] = {};
    void* dfax = nullptr;
    const bool inUser = blob_LoadSettingsBlobs(printer_, nullptr, BLOB_STORE_USER, &dfax, extension,
                                               nullptr, nullptr);
    if (dfax != nullptr) GlobalFree(dfax);
    EXPECT_EQ(inUser, c.userStore);
  }
}

TEST_F(SheetTest, CancelOrBadInputLeavesTheCallersDevmodesAlone) {
  auto foreign = PrinterSettings();
  auto* foreignDm = reinterpret_cast<DEVMODEW*>(foreign.get());
  std::memcpy(foreignDm->dmDeviceName, u"Another printer", 32);
  foreignDm->dmDriverVersion = 0x0101;
  foreignDm->dmCopies = 7;
  // A DEVMODE whose size says it is cut short of the standard fields.
  auto cut = PrinterSettings();
  auto* cutDm = reinterpret_cast<DEVMODEW*>(cut.get());
  cutDm->dmSize = 40;
  cutDm->dmDriverExtra = 0;
  cutDm->dmCopies = 9;
  struct Case {
    const char* name;
    DEVMODEW* in;
    bool ok;  // the script presses OK after changing copies
    LONG answer;
    short copiesShown;  // what the copies edit showed first
  } const cases[] = {
      {"cancelled halfway", nullptr, false, IDCANCEL, 1},
      {"another driver's DEVMODE gives its standard fields", foreignDm, false, IDCANCEL, 7},
      {"a DEVMODE cut short is not read", cutDm, false, IDCANCEL, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> before;
    if (c.in != nullptr) {
      const auto* bytes = reinterpret_cast<const BYTE*>(c.in);
      before.assign(bytes, bytes + SETTINGS_DEVMODE_SIZE);
    }
    std::u16string shown;
    const Prompted result = Prompt(
        [&](HWND sheet) {
          shown = ctl::ReadControl(Control(sheet, 1011)).text;
          ctl::TypeText(Control(sheet, 1011), u"4");
          ctl::PressSheetButton(sheet, c.ok ? IDOK : IDCANCEL);
        },
        c.in);
    EXPECT_EQ(result.answer, c.answer);
    EXPECT_EQ(shown, std::u16string(1, static_cast<char16_t>(u'0' + c.copiesShown)));
    EXPECT_TRUE(
        std::all_of(result.out.begin(), result.out.end(), [](BYTE b) { return b == 0xCC; }));
    if (c.in != nullptr) {
      EXPECT_EQ(0, std::memcmp(before.data(), c.in, before.size()));
    }
  }
  // Nothing was stored for the printer: its settings still say one copy.
  DWORD needed = 0;
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, nullptr, nullptr, 0),
            LONG(SETTINGS_DEVMODE_SIZE));
  (void)needed;
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(PrinterSettings().get())->dmCopies, 1);
}

// Every page that was shown hears the OK; the settings are made consistent
// and the result set once for the whole sheet.
TEST_F(SheetTest, OkOnAFourPageSheetSetsTheResultOnce) {
  int pages = 0;
  bool colourPage = false;
  ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
    for (int i = 0; i < 4; ++i) {
      if (ctl::SelectSheetPage(sheet, i)) ++pages;
      // The M640xe prints colour: its graphics page has the colour mode.
      if (i == 2) colourPage = Control(sheet, 1079) != nullptr;
    }
    ctl::PressSheetButton(sheet, IDOK);
  });
  const auto result = ctl::ShowPrinterSheet(kPrinter, ctl::PrinterSheet::kDocument);
  EXPECT_EQ(pages, 4);
  EXPECT_TRUE(colourPage);
  EXPECT_EQ(result.answer, CPSUI_OK);
  EXPECT_EQ(result.results, (std::vector<LRESULT>{CPSUI_OK}));
}

// An output buffer the caller says is smaller than the DEVMODE is left
// alone, whatever the user presses.
TEST_F(SheetTest, AnOutputBufferTooSmallIsNotWritten) {
  auto sheets = Export<PFNPROPSHEETUI>("DrvDocumentPropertySheets");
  ASSERT_NE(sheets, nullptr);
  std::vector<BYTE> out(SETTINGS_DEVMODE_SIZE, 0xCC);
  std::u16string name = kPrinter;
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = printer_;
  header.pszPrinterName = name.data();
  header.pdmOut = reinterpret_cast<DEVMODEW*>(out.data());
  header.cbOut = sizeof(DEVMODEW);
  header.fMode = DM_OUT_BUFFER | DM_PROMPT;
  ctl::QueueDialogScript([](HWND sheet, DLGPROC) { ctl::PressSheetButton(sheet, IDOK); });
  DWORD result = 99;
  CommonPropertySheetUIW(nullptr, sheets, reinterpret_cast<LPARAM>(&header), &result);
  EXPECT_NE(result, DWORD(CPSUI_OK));
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](BYTE b) { return b == 0xCC; }));
}

// The driver's own prompting exports, as an application's printing dialog
// calls them: OK copies the DEVMODE out, Cancel leaves it.
TEST_F(SheetTest, TheDriversPromptingExportsAnswerOkAndCancel) {
  using Properties = LONG(WINAPI*)(HWND, HANDLE, PWSTR, PDEVMODEW, PDEVMODEW, DWORD);
  using Advanced = BOOL(WINAPI*)(HWND, HANDLE, PWSTR, PDEVMODEW, PDEVMODEW);
  auto properties = Export<Properties>("DrvDocumentProperties");
  auto advanced = Export<Advanced>("DrvAdvancedDocumentProperties");
  ASSERT_NE(properties, nullptr);
  ASSERT_NE(advanced, nullptr);
  struct Case {
    const char* name;
    bool advancedExport;
    int press;
    LONG answer;  // DrvDocumentProperties; the advanced export: TRUE for > 0
    bool written;
  } const cases[] = {
      {"OK", false, IDOK, IDOK, true},
      {"Cancel", false, IDCANCEL, IDCANCEL, false},
      {"advanced, OK", true, IDOK, TRUE, true},
  };
  std::u16string name = kPrinter;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> out(SETTINGS_DEVMODE_SIZE, 0xCC);
    auto* dm = reinterpret_cast<DEVMODEW*>(out.data());
    ctl::QueueDialogScript([&](HWND sheet, DLGPROC) { ctl::PressSheetButton(sheet, c.press); });
    const LONG answer = c.advancedExport
                            ? advanced(nullptr, printer_, name.data(), dm, nullptr)
                            : properties(nullptr, printer_, name.data(), dm, nullptr,
                                         DM_COPY | DM_PROMPT);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(dm->dmSize == sizeof(DEVMODEW), c.written);
  }
}

// The pages a model's description chooses: a monochrome model's graphics
// page, and the configuration page of models with account settings.
TEST_F(SheetTest, TheModelsDescriptionChoosesThePageVariants) {
  struct Case {
    const char16_t* printer;
    std::string source;
    ctl::PrinterSheet sheet;
    int page;
    int control;  // a control only the chosen template has
  } const cases[] = {
      {u"Mono M640xe", ModelSource({{"colour_class: 2", "colour_class: 1"}}),
       ctl::PrinterSheet::kDocument, 2, 1097},
      {u"Accounts M640xe", ModelSource({{"model_flags: 0x00440002", "model_flags: 0x02440002"}}),
       ctl::PrinterSheet::kDevice, 0, 3581},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.printer, c.printer + std::char_traits<char16_t>::length(c.printer)));
    InstallVariant(c.printer, c.source);
    bool found = false;
    ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
      ctl::SelectSheetPage(sheet, c.page);
      found = Control(sheet, c.control) != nullptr;
      ctl::PressSheetButton(sheet, IDCANCEL);
    });
    ctl::ShowPrinterSheet(c.printer, c.sheet);
    EXPECT_TRUE(found);
  }
}

// A user who may not change the printer sees its device sheet with every
// control that holds a setting shown disabled.
TEST_F(SheetTest, WithoutThePrintersRightsTheDeviceSheetIsReadOnly) {
  HANDLE user = nullptr;
  ASSERT_TRUE(OpenPrinterW(kPrinter, &user, nullptr));
  bool listEnabled = true, comboEnabled = true;
  ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
    ctl::SelectSheetPage(sheet, 1);
    listEnabled = ctl::ReadControl(Control(sheet, 1046)).enabled;
    comboEnabled = ctl::ReadControl(Control(sheet, 3742)).enabled;
    ctl::PressSheetButton(sheet, IDCANCEL);
  });
  auto properties = Export<BOOL(WINAPI*)(HWND, HANDLE)>("PrinterProperties");
  ASSERT_NE(properties, nullptr);
  EXPECT_FALSE(properties(nullptr, user)) << "cancelled";
  ClosePrinter(user);
  EXPECT_FALSE(listEnabled);
  EXPECT_FALSE(comboEnabled);
}

// Memory that runs out anywhere on the way to the sheet, or while it is
// open: the sheet fails or is cancelled, and the caller's DEVMODE is not
// touched.
TEST_F(SheetTest, MemoryRunningOutLeavesTheCallersDevmodeAlone) {
  // One script waits in the queue at a time: a sheet that never opened
  // leaves it for the next.
  auto shows = std::make_shared<int>(0);
  int queued = 0;
  for (long failing = 0; failing <= 300; failing += 25) {
    SCOPED_TRACE(failing);
    const LONG size = DocumentPropertiesW(nullptr, printer_, nullptr, nullptr, nullptr, 0);
    std::vector<BYTE> out(static_cast<size_t>(size), 0xCC);
    if (*shows == queued) {
      ctl::QueueDialogScript([shows](HWND sheet, DLGPROC) {
        ++*shows;
        ctl::PressSheetButton(sheet, IDCANCEL);
      });
      ++queued;
    }
    const int before = *shows;
    std::u16string name = kPrinter;
    ctl::FailGlobalAllocAfter(failing);
    const LONG answer =
        DocumentPropertiesW(nullptr, printer_, name.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                            nullptr, DM_IN_PROMPT | DM_OUT_BUFFER);
    ctl::FailGlobalAllocAfter(-1);
    EXPECT_EQ(answer, *shows != before ? IDCANCEL : -1);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](BYTE b) { return b == 0xCC; }));
  }
  EXPECT_GT(*shows, 0) << "the sheet opened once memory lasted";
}

TEST_F(SheetTest, AnInstalledOptionChangedOnTheDeviceSheetReachesTheCapabilities) {
  SetPrinterSetting(DDMID_DUPLEX_UNIT, 0);
  ASSERT_EQ(DeviceCapabilitiesW(kPrinter, nullptr, DC_DUPLEX, nullptr, nullptr), 0);
  std::vector<std::u16string> lines;
  ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
    ASSERT_TRUE(ctl::SelectSheetPage(sheet, 1));
    HWND list = Control(sheet, 1046);
    lines = ctl::ReadControl(list).items;
    const auto duplex = std::find_if(lines.begin(), lines.end(), [](const std::u16string& l) {
      return l.rfind(u"Duplex Unit\t", 0) == 0;
    });
    ASSERT_NE(duplex, lines.end());
    EXPECT_TRUE(ctl::SelectItem(list, static_cast<int>(duplex - lines.begin())));
    EXPECT_TRUE(ctl::SelectItemText(Control(sheet, 3742), u"On"));
    lines = ctl::ReadControl(list).items;
    EXPECT_TRUE(ctl::PressSheetButton(sheet, IDOK));
  });
  // The printer folder's road: the driver's library, the printer opened
  // with every right.
  auto properties = Export<BOOL(WINAPI*)(HWND, HANDLE)>("PrinterProperties");
  ASSERT_NE(properties, nullptr);
  EXPECT_TRUE(properties(nullptr, printer_));
  EXPECT_THAT(lines, ::testing::Contains(u"Duplex Unit\tOn"));
  EXPECT_EQ(DeviceCapabilitiesW(kPrinter, nullptr, DC_DUPLEX, nullptr, nullptr), 1);
  BYTE published = 0xFF;
  DWORD type = 0;
  DWORD needed = 0;
  EXPECT_EQ(GetPrinterDataExW(printer_, u"DsDriver", u"printDuplexSupported", &type, &published, 1,
                              &needed),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(published, 1);
}

}  // namespace

namespace {

INT_PTR CALLBACK Quiet(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Every page the sheets choose from has its template in the resource
// container, and every control the engine's tables name is on it.
TEST_F(SheetTest, EveryPageTemplateHoldsTheControlsOfItsTable) {
  HMODULE resources = utl_GetResourceModule();
  ASSERT_NE(resources, nullptr);
  HWND frame = CreateWindowExW(0, u"STATIC", u"frame", WS_POPUP, 0, 0, 600, 500, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(frame, nullptr);
  for (INT kind : {UI_SHEET_DOCUMENT, UI_SHEET_DEVICE}) {
    DWORD count = 0;
    const UiSheetPage* pages = ui_SheetPages(kind, &count);
    for (DWORD i = 0; i < count; ++i) {
      for (const UiPageEntry* entry : {pages[i].entry, pages[i].variant}) {
        if (entry == nullptr) continue;
        SCOPED_TRACE(entry->dialog->templateId);
        HWND page = CreateDialogParamW(resources, MAKEINTRESOURCEW(entry->dialog->templateId),
                                       frame, Quiet, 0);
        ASSERT_NE(page, nullptr);
        for (DWORD c = 0; c < entry->layout->count; ++c) {
          const UiControlRecord& record = entry->layout->controls[c];
          if (record.controlId == UI_ID_NONE) continue;
          EXPECT_NE(GetDlgItem(page, record.controlId), nullptr) << record.controlId;
          if (record.labelId != UI_ID_NONE) {
            EXPECT_NE(GetDlgItem(page, record.labelId), nullptr) << record.labelId;
          }
        }
        DestroyWindow(page);
      }
    }
  }
  DestroyWindow(frame);
  // The icon the sheets name in their header.
  HICON icon = LoadIconW(resources, MAKEINTRESOURCEW(64082));
  EXPECT_NE(icon, nullptr);
  if (icon != nullptr) DestroyIcon(icon);
}

// Choosing 2-sided printing on the paper page goes through the model's
// rules: transparencies or envelopes from the bypass tray cannot be printed
// on both sides (a warning, the value kept); leaving 2-sided printing while
// a booklet is set asks first and, once agreed, turns the booklet off.
class SheetRulesTest : public SheetTest {
 protected:
  struct Outcome {
    LONG answer = 0;
    std::vector<ctl::MessageBoxCall> boxes;
    LONGLONG duplex = 0;
    LONGLONG layout = 0;
  };
  Outcome Choose(const std::u16string& duplex, std::initializer_list<std::pair<WORD, LONG>> start,
                 int boxAnswer) {
    auto in = PrinterSettings();
    for (const auto& [ddmid, value] : start) Set(in.get(), ddmid, value);
    ctl::ClearMessageBoxCalls();
    Outcome outcome;
    const Prompted result = Prompt(
        [&](HWND sheet) {
          if (boxAnswer != 0) ctl::QueueMessageBoxAnswer(boxAnswer);  // a box is expected
          EXPECT_TRUE(ctl::SelectItemText(Control(sheet, 1012), duplex));
          EXPECT_TRUE(ctl::PressSheetButton(sheet, IDOK));
        },
        reinterpret_cast<DEVMODEW*>(in.get()));
    outcome.answer = result.answer;
    outcome.boxes = ctl::MessageBoxCalls();
    auto out = PrinterSettings();
    std::memcpy(out.get(), result.out.data(), SETTINGS_DEVMODE_SIZE);
    outcome.duplex = Get(out.get(), 16);
    outcome.layout = Get(out.get(), 321);
    return outcome;
  }
};

TEST_F(SheetRulesTest, TwoSidedPrintingFollowsThePaperRules) {
  constexpr LONG kBypass = 4, kPlain = 0, kTransparency = 3, kEnvelope = 8, kBooklet = 2;
  struct Case {
    const char* name;
    const char16_t* choice;
    std::initializer_list<std::pair<WORD, LONG>> start;
    int boxAnswer;  // queued only where a box is expected
    size_t boxes;
    UINT icon;
    LONGLONG duplex;  // what the DEVMODE handed back carries
    LONGLONG layout;
  } const cases[] = {
      {"plain paper from the bypass tray",
       u"Long Edge",
       {{265, kBypass}, {388, kPlain}},
       0,  // no box to answer
       0,
       0,
       2,
       0},
      {"transparencies from the bypass tray",
       u"Long Edge",
       {{265, kBypass}, {388, kTransparency}},
       IDOK,
       1,
       MB_ICONWARNING,
       1,
       0},
      {"envelopes from the bypass tray",
       u"Short Edge",
       {{265, kBypass}, {388, kEnvelope}},
       IDOK,
       1,
       MB_ICONWARNING,
       1,
       0},
      {"a booklet left, agreed",
       u"Off",
       {{16, 2}, {321, kBooklet}},
       IDOK,
       1,
       MB_ICONINFORMATION,
       1,
       0},
      {"a booklet left, cancelled",
       u"Off",
       {{16, 2}, {321, kBooklet}},
       IDCANCEL,
       1,
       MB_ICONINFORMATION,
       2,
       kBooklet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = Choose(c.choice, c.start, c.boxAnswer);
    EXPECT_EQ(outcome.answer, IDOK);
    ASSERT_EQ(outcome.boxes.size(), c.boxes);
    if (c.boxes > 0) {
      EXPECT_EQ(outcome.boxes[0].type & MB_ICONMASK, c.icon);
      EXPECT_FALSE(outcome.boxes[0].text.empty());
      EXPECT_EQ(outcome.boxes[0].answer, c.boxAnswer)
          << std::string(outcome.boxes[0].text.begin(), outcome.boxes[0].text.end());
    }
    EXPECT_EQ(outcome.duplex, c.duplex);
    EXPECT_EQ(outcome.layout, c.layout);
  }
}

}  // namespace
