// Saved sets of settings driven through the window system's script as a
// user would: saved from the paper page, applied back with the chooser,
// exported, deleted and imported in the manager, shown as a summary tree;
// and the imports the manager refuses.
#include "ui_fixture.h"

#include "ddmid.h"
#include "sets/fav.h"
#include "stores/ureg.h"

#include <platform/control/files.h>
#include <platform/control/msgbox.h>
#include <platform/control/ui.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ui_testing::TreeLines;
using ui_testing::UiTest;

constexpr char16_t kFile[] = u"C:\\Users\\me\\Office A53.vfs";
constexpr WORD kMaximum = FAV_USER_SETS;  // the M640xe has no factory sets

class FavSheetTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_FALSE(ctl::InstallModule("compstui", u"C:\\Windows\\System32", u"compstui.dll").empty());
    InstallPrinter(/*withUi=*/true, PRINTER_ATTRIBUTE_LOCAL, "pxlgfx");
    CreateDirectoryW(u"C:\\Users", nullptr);
    CreateDirectoryW(u"C:\\Users\\me", nullptr);
  }

  static HWND Control(HWND sheet, int id) {
    return ctl::FindControl(ctl::CurrentSheetPage(sheet), id);
  }

  // The document sheet as an application opens it; play runs inside it.
  // The DEVMODE OK hands back.
  std::vector<BYTE> Sheet(const std::function<void(HWND)>& play, LONG* answer = nullptr) {
    std::vector<BYTE> out(SETTINGS_DEVMODE_SIZE, 0);
    ctl::QueueDialogScript([&](HWND sheet, DLGPROC) { play(sheet); });
    std::u16string name = kPrinter;
    const LONG result =
        DocumentPropertiesW(nullptr, printer_, name.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                            nullptr, DM_IN_PROMPT | DM_OUT_BUFFER);
    if (answer != nullptr) *answer = result;
    return out;
  }

  // Plays the user in the next group dialog opened by clicking button.
  static void InDialog(HWND sheet, int button, const std::function<void(HWND)>& play) {
    ctl::QueueDialogScript([play](HWND dialog, DLGPROC) { play(dialog); });
    EXPECT_TRUE(ctl::Click(Control(sheet, button))) << button;
  }

  static void SaveAs(HWND sheet, const std::u16string& name, const std::u16string& comment) {
    InDialog(sheet, 1355, [&](HWND dialog) {
      EXPECT_TRUE(ctl::TypeText(ctl::FindControl(dialog, 1698), name));
      if (!comment.empty()) {
        EXPECT_TRUE(ctl::TypeText(ctl::FindControl(dialog, 1700), comment));
      }
      EXPECT_TRUE(ctl::Click(ctl::FindControl(dialog, 1092)));
    });
  }

  std::vector<WORD> Order() {
    std::vector<WORD> order(kMaximum, 0);
    if (!ureg_ReadFavoriteIndex(printer_, order.data(), kMaximum)) return {};
    order.erase(std::find(order.begin(), order.end(), WORD(0)), order.end());
    return order;
  }

  struct StoredSet {
    bool ok = false;
    std::unique_ptr<SettingsBuffer> settings = std::make_unique<SettingsBuffer>();
    std::u16string name;
    std::u16string comment;
  };
  StoredSet ReadSet(WORD n) {
    StoredSet set;
    WCHAR name[UREG_FAVORITE_NAME_CHARS] = {};
    WCHAR comment[UREG_FAVORITE_COMMENT_CHARS] = {};
    set.ok = ureg_ReadFavorite(printer_, nullptr, nullptr, n, set.settings.get(), name, comment,
                               nullptr, kMaximum);
    set.name = name;
    set.comment = comment;
    return set;
  }

  // count user sets "Set 1" .. in the store and the order.
  void StoreSets(int count) {
    auto settings = PrinterSettings();
    std::vector<WORD> order(kMaximum, 0);
    const DWORD user = 1;
    for (int i = 1; i <= count; ++i) {
      const std::u16string name = u"Set " + std::u16string(1, char16_t(u'A' + i - 1));
      ASSERT_TRUE(ureg_WriteFavorite(printer_, WORD(i), settings.get(), name.c_str(), u"", &user));
      order[i - 1] = WORD(i);
    }
    ASSERT_TRUE(ureg_WriteFavoriteIndex(printer_, order.data(), kMaximum));
  }

  // An export file of the printer's settings with copies (and setting, when
  // given, to value) changed, named.
  void WriteFile(const std::u16string& name, LONGLONG copies, const std::u16string& comment = u"",
                 WORD setting = 0, LONGLONG value = 0) {
    auto settings = PrinterSettings();
    Set(settings.get(), DDMID_COPIES, copies);
    if (setting != 0) Set(settings.get(), setting, value);
    auto current = PrinterSettings();
    ASSERT_EQ(fav_WriteSetFile(printer_, db_, settings.get(), current.get(), 1, name.c_str(),
                               comment.c_str(), kFile),
              1);
  }

  static std::vector<std::u16string> Items(HWND dialog, int id) {
    return ctl::ReadControl(ctl::FindControl(dialog, id)).items;
  }

  // Imports kFile in the manager, then OK there and Cancel on the sheet:
  // the file is refused with its path and nothing of it is listed or
  // stored, no half set either.
  void ExpectImportRefused() {
    std::vector<std::u16string> items;
    Sheet([&](HWND sheet) {
      InDialog(sheet, 1356, [&](HWND manager) {
        ctl::QueueFileAnswer(true, kFile);
        EXPECT_TRUE(ctl::Click(ctl::FindControl(manager, 1715)));
        items = Items(manager, 1707);
        EXPECT_TRUE(ctl::Click(ctl::FindControl(manager, 1092)));
      });
      EXPECT_TRUE(ctl::PressSheetButton(sheet, IDCANCEL));
    });
    EXPECT_TRUE(items.empty());
    EXPECT_TRUE(AnyBoxSaid(kFile));
    EXPECT_TRUE(Order().empty());
    EXPECT_FALSE(ReadSet(1).ok) << "nothing of the file is stored";
  }

  static bool AnyBoxSaid(const std::u16string& part) { return BoxesSaying(part) > 0; }
  static size_t BoxesSaying(const std::u16string& part) {
    size_t count = 0;
    for (const auto& call : ctl::MessageBoxCalls())
      if (call.text.find(part) != std::u16string::npos) ++count;
    return count;
  }
};

// The chooser names the set the sheet is using, and only that: a sheet
// opened on settings that never came from a user's set names none, though
// sets are stored; a set applied is named, and still named (as changed)
// once a setting is changed after it.
TEST_F(FavSheetTest, TheChooserNamesOnlyASetTheSheetIsUsing) {
  auto slides = PrinterSettings();
  ASSERT_TRUE(ui_WriteSetting(DDMID_COPIES, slides.get(), nullptr, 4));
  const DWORD user = 1;
  ASSERT_TRUE(ureg_WriteFavorite(printer_, 1, slides.get(), u"Slides", u"", &user));
  std::vector<WORD> order(kMaximum, 0);
  order[0] = 1;
  ASSERT_TRUE(ureg_WriteFavoriteIndex(printer_, order.data(), kMaximum));
  std::u16string opened, applied, changed;
  Sheet([&](HWND sheet) {
    opened = ctl::ReadControl(Control(sheet, 1013)).text;
    EXPECT_TRUE(ctl::SelectItemText(Control(sheet, 1013), u"Slides"));
    applied = ctl::ReadControl(Control(sheet, 1013)).text;
    EXPECT_EQ(ctl::ReadControl(Control(sheet, 1011)).text, u"4");
    EXPECT_TRUE(ctl::Click(Control(sheet, 3837)));
    changed = ctl::ReadControl(Control(sheet, 1013)).text;
    EXPECT_EQ(fav_GetWorkArea(ctl::CurrentSheetPage(sheet))->edited, 1);
    EXPECT_TRUE(ctl::PressSheetButton(sheet, IDCANCEL));
  });
  EXPECT_EQ(opened, u"") << "a set the sheet does not use is named";
  EXPECT_EQ(applied, u"Slides");
  EXPECT_EQ(changed, u"Slides");
}

// On the M640xe the preset list holds only the picture of the user's sets:
// no factory set is made, and a saved set is drawn in the chooser with
// that picture (its gold star).
TEST_F(FavSheetTest, TheModelsUserSetsAreDrawnWithTheirPictureAndNoFactorySetIsMade) {
  constexpr DWORD kStar = 0xE6AA00;
  Sheet([&](HWND sheet) {
    HWND page = ctl::CurrentSheetPage(sheet);
    HWND chooser = ctl::FindControl(page, 1013);
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(ctl::ReadControl(chooser).items.empty());
    SaveAs(sheet, u"Mine", u"");
    EXPECT_EQ(ctl::ReadControl(chooser).items, std::vector<std::u16string>{u"Mine"});
    const ctl::Picture drawn = ui_testing::CropToControl(ctl::DrawWindow(page), page, chooser);
    size_t star = 0;
    for (int y = 0; y < drawn.height; ++y)
      for (int x = 0; x < drawn.width; ++x) star += drawn.At(x, y) == kStar;
    EXPECT_GT(star, 0u);
    EXPECT_TRUE(ctl::PressSheetButton(sheet, IDCANCEL));
  });
}

TEST_F(FavSheetTest, ASetIsSavedAppliedExportedDeletedAndImportedBack) {
  StoredSet saved;
  std::u16string shownPaper, shownCopies, tooltip;
  std::vector<std::u16string> chooser, afterSecond, tree, afterDelete, afterImport;
  const std::vector<BYTE> out = Sheet([&](HWND sheet) {
    EXPECT_TRUE(ctl::SelectItemText(Control(sheet, 1006), u"A5"));
    EXPECT_TRUE(ctl::TypeText(Control(sheet, 1011), u"3"));
    SaveAs(sheet, u"Office: A5/3", u"three copies");
    chooser = ctl::ReadControl(Control(sheet, 1013)).items;
    tooltip = ctl::Hover(Control(sheet, 1013));
    ASSERT_EQ(Order(), std::vector<WORD>{1});
    saved = ReadSet(1);

    // Other settings saved as a second set, which becomes the first;
    // changed again, then the first set applied back with the chooser.
    EXPECT_TRUE(ctl::SelectItemText(Control(sheet, 1006), u"Letter"));
    EXPECT_TRUE(ctl::TypeText(Control(sheet, 1011), u"1"));
    SaveAs(sheet, u"Letter", u"");
    afterSecond = ctl::ReadControl(Control(sheet, 1013)).items;
    EXPECT_EQ(fav_GetWorkArea(ctl::CurrentSheetPage(sheet))->edited, 0);
    EXPECT_TRUE(ctl::Click(Control(sheet, 3837)));
    EXPECT_EQ(fav_GetWorkArea(ctl::CurrentSheetPage(sheet))->edited, 1);
    EXPECT_TRUE(ctl::SelectItemText(Control(sheet, 1013), u"Office: A5/3"));
    shownPaper = ctl::ReadControl(Control(sheet, 1006)).text;
    shownCopies = ctl::ReadControl(Control(sheet, 1011)).text;
    EXPECT_EQ(fav_GetWorkArea(ctl::CurrentSheetPage(sheet))->edited, 0);

    InDialog(sheet, 1356, [&](HWND manager) {
      // The manager starts on the chosen set.
      tree = ctl::ReadControl(ctl::FindControl(manager, 1759)).items;
      ctl::QueueFileAnswer(true, kFile);
      EXPECT_TRUE(ctl::Click(ctl::FindControl(manager, 1716)));
      ctl::QueueMessageBoxAnswer(IDOK);
      EXPECT_TRUE(ctl::Click(ctl::FindControl(manager, 1708)));
      afterDelete = Items(manager, 1707);
      ctl::QueueFileAnswer(true, kFile);
      EXPECT_TRUE(ctl::Click(ctl::FindControl(manager, 1715)));
      afterImport = Items(manager, 1707);
      EXPECT_TRUE(ctl::Click(ctl::FindControl(manager, 1092)));
    });
    // The closing sheet's settings differ from the set now.
    EXPECT_TRUE(ctl::TypeText(Control(sheet, 1011), u"5"));
    EXPECT_TRUE(ctl::PressSheetButton(sheet, IDOK));
  });

  ASSERT_TRUE(saved.ok);
  EXPECT_EQ(saved.name, u"Office: A5/3");
  EXPECT_EQ(saved.comment, u"three copies");
  EXPECT_EQ(Get(saved.settings.get(), DDMID_PAPER_SIZE), DMPAPER_A5);
  EXPECT_EQ(Get(saved.settings.get(), DDMID_COPIES), 3);
  EXPECT_THAT(chooser, ::testing::ElementsAre(u"Office: A5/3"));
  EXPECT_EQ(tooltip, u"three copies") << "the chosen set's comment";
  EXPECT_EQ(afterSecond, (std::vector<std::u16string>{u"Letter", u"Office: A5/3"}));
  EXPECT_EQ(shownPaper, u"A5");
  EXPECT_EQ(shownCopies, u"3");

  // The summary marks what differs from the model's defaults and opens
  // the heading above it.
  EXPECT_THAT(tree, ::testing::Contains(u"Paper"));
  EXPECT_TRUE(std::any_of(tree.begin(), tree.end(), [](const std::u16string& line) {
    return line.find(u"*Paper Size : A5") != std::u16string::npos;
  })) << "the changed paper, marked and shown";
  EXPECT_FALSE(std::any_of(tree.begin(), tree.end(), [](const std::u16string& line) {
    return line.find(u"*Orientation") != std::u16string::npos;
  })) << "an unchanged setting is not marked";

  // The export proposed the name without its path characters.
  const auto dialogs = ctl::CommonDialogCalls();
  ASSERT_GE(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0].kind, u"save");
  EXPECT_EQ(dialogs[0].initial, u"Office A53");
  EXPECT_THAT(afterDelete, ::testing::ElementsAre(u"Letter"));
  EXPECT_THAT(afterImport, ::testing::ElementsAre(u"Letter", u"Office: A5/3"));

  // OK of the manager wrote the order: the deleted set is gone from it,
  // the imported one took the next free number, with every setting.
  ASSERT_EQ(Order(), (std::vector<WORD>{2, 3}));
  StoredSet imported = ReadSet(3);
  ASSERT_TRUE(imported.ok);
  EXPECT_EQ(imported.name, u"Office: A5/3");
  EXPECT_EQ(imported.comment, u"three copies");
  PrinterData data{};
  ASSERT_TRUE(pds_LoadPrinterData(printer_, &data, db_));
  EXPECT_TRUE(dm_CompareSettings(saved.settings.get(), imported.settings.get(), &data));
  EXPECT_EQ(Get(imported.settings.get(), DDMID_COPIES), 3)
      << "closing the sheet leaves a user's set alone";
  EXPECT_EQ(Get(ReadSet(2).settings.get(), DDMID_COPIES), 1) << "set 2 is the user's \"Letter\"";

  const auto* devmode = reinterpret_cast<const DEVMODEW*>(out.data());
  EXPECT_EQ(devmode->dmPaperSize, DMPAPER_A5);
  EXPECT_EQ(devmode->dmCopies, 5);
}

// The numbers of every listed set and of a set deleted in the dialog are
// taken: the import has no number, says so, and Cancel leaves every set.
TEST_F(FavSheetTest, AnImportWithoutAFreeNumberIsRefusedAndTheSetsStay) {
  StoreSets(kMaximum);
  WriteFile(u"Imported", 7);
  bool importEnabledWhenFull = true;
  std::vector<std::u16string> items;
  Sheet([&](HWND sheet) {
    InDialog(sheet, 1356, [&](HWND manager) {
      importEnabledWhenFull = ctl::ReadControl(ctl::FindControl(manager, 1715)).enabled;
      ctl::QueueMessageBoxAnswer(IDOK);
      EXPECT_TRUE(ctl::Click(ctl::FindControl(manager, 1708)));
      ctl::QueueFileAnswer(true, kFile);
      EXPECT_TRUE(ctl::Click(ctl::FindControl(manager, 1715)));
      items = Items(manager, 1707);
      EXPECT_TRUE(ctl::Click(ctl::FindControl(manager, 1091)));
    });
    EXPECT_TRUE(ctl::PressSheetButton(sheet, IDCANCEL));
  });
  EXPECT_FALSE(importEnabledWhenFull);
  EXPECT_TRUE(AnyBoxSaid(u"cannot be imported"));
  EXPECT_EQ(items.size(), size_t(kMaximum - 1));
  EXPECT_EQ(Order().size(), size_t(kMaximum));
  for (WORD n = 1; n <= kMaximum; ++n) {
    StoredSet set = ReadSet(n);
    ASSERT_TRUE(set.ok) << n;
    EXPECT_EQ(set.name, u"Set " + std::u16string(1, char16_t(u'A' + n - 1)));
    EXPECT_NE(Get(set.settings.get(), DDMID_COPIES), 7);
  }
}

// A chosen file name longer than 128 bytes opens the dialog again; the
// next choice is written.
TEST_F(FavSheetTest, AnExportToANameTooLongAsksAgain) {
  StoreSets(1);
  const std::u16string tooLong = u"C:\\Users\\me\\" + std::u16string(130, u'x') + u".vfs";
  Sheet([&](HWND sheet) {
    InDialog(sheet, 1356, [&](HWND manager) {
      ctl::QueueFileAnswer(true, tooLong);
      ctl::QueueFileAnswer(true, kFile);
      EXPECT_TRUE(ctl::Click(ctl::FindControl(manager, 1716)));
      EXPECT_TRUE(ctl::Click(ctl::FindControl(manager, 1091)));
    });
    EXPECT_TRUE(ctl::PressSheetButton(sheet, IDCANCEL));
  });
  const auto dialogs = ctl::CommonDialogCalls();
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0].answer, tooLong);
  WCHAR name[64] = {};
  GetPrivateProfileStringW(u"Header", u"Sel Name", u"", name, 64, kFile);
  EXPECT_EQ(std::u16string(name), u"Set A");
  EXPECT_EQ(GetFileAttributesW(tooLong.c_str()), INVALID_FILE_ATTRIBUTES);
}

// A file of another model, or damaged, is refused with the file's path.
TEST_F(FavSheetTest, AFileOfAnotherModelIsRefusedWithItsPath) {
  WriteFile(u"Imported", 7);
  WritePrivateProfileStringW(u"Header", u"Model Name", u"Vorn Color Laser M999", kFile);
  ExpectImportRefused();
}

// A file whose values the model does not offer is refused as a whole,
// with the file's path, and nothing of it is stored: the values the sheet
// would never let a user choose, and margins outside the margins page's
// ranges or leaving the paper no printable area.
TEST_F(FavSheetTest, AFileWithValuesTheModelDoesNotOfferIsRefusedWhole) {
  struct Case {
    const char* name;
    WORD setting;         // written valid, then its "Data" replaced; 0 none
    LONGLONG valid;
    const char16_t* data;
    const char16_t* margins;  // a "Paper Margin" line for A5 (code 11), or null
  } const cases[] = {
      {"duplex 99", DDMID_DUPLEX, 2, u"99", nullptr},
      {"7 pages per sheet", DDMID_PAGES_PER_SHEET, 2, u"7", nullptr},
      {"a scale under its range", DDMID_SCALE, 50, u"5", nullptr},
      {"a scale just past its range", DDMID_SCALE, 50, u"401", nullptr},
      {"a scale far past its range", DDMID_SCALE, 50, u"30000", nullptr},
      {"a negative margin", 0, 0, nullptr, u"L-5,R46,T46,B46"},
      {"a margin past its range", 0, 0, nullptr, u"L46,R46,T1000,B46"},
      {"margins wider than the paper", 0, 0, nullptr, u"L800,R800,T46,B46"},
      {"an absurd margin", 0, 0, nullptr, u"L46,R46,T46,B2147483647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctl::ClearMessageBoxCalls();
    WriteFile(u"Imported", 7, u"", c.setting, c.valid);
    if (c.setting != 0) {
      WORD key = 0;
      ASSERT_TRUE(utl_SettingIdToExportKey(c.setting, &key));
      WCHAR section[16] = {};
      wsprintfW(section, u"%u", static_cast<unsigned>(key));
      WCHAR probe[16] = {};
      ASSERT_GT(GetPrivateProfileStringW(section, u"Data", u"", probe, 16, kFile), 0u);
      ASSERT_TRUE(WritePrivateProfileStringW(section, u"Data", c.data, kFile));
    }
    if (c.margins != nullptr) {
      ASSERT_TRUE(WritePrivateProfileStringW(u"Paper Margin", u"11", c.margins, kFile));
      ASSERT_TRUE(WritePrivateProfileStringW(u"Header", u"Margins", u"1", kFile));
    }
    ExpectImportRefused();
  }
}

// A file larger than any the writer makes is refused before it is read:
// a crafted file of a megabyte once held the sheet for minutes. The file
// is a good one padded with comment lines, which a reader skips.
TEST_F(FavSheetTest, AnOversizedFileIsRefusedUnread) {
  struct Case {
    const char* name;
    size_t padding;  // bytes of comment lines appended
    int read;
  } const cases[] = {
      {"a file as written", 0, 1},
      {"padded to the bound", FAV_FILE_BYTES / 2, 1},
      {"padded past the bound", FAV_FILE_BYTES, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(u"Imported", 7);
    const std::filesystem::path host = ctl::HostPath(kFile);
    std::string bytes;
    {
      std::ifstream in(host, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GE(bytes.size(), 2u);
    const bool wide = static_cast<unsigned char>(bytes[0]) == 0xFF &&
                      static_cast<unsigned char>(bytes[1]) == 0xFE;
    const std::string line = "; kept for later\r\n";
    std::string padding;
    while (padding.size() + line.size() * (wide ? 2 : 1) <= c.padding) {
      for (char ch : line) {
        padding += ch;
        if (wide) padding += '\0';
      }
    }
    if (c.padding > 0) {
      std::ofstream out(host, std::ios::binary | std::ios::trunc);
      out << bytes << padding;
    }
    auto current = PrinterSettings();
    auto settings = PrinterSettings();
    FavFileContent content{};
    EXPECT_EQ(fav_ReadSetFile(kFile, current.get(), settings.get(), &content), c.read);
    fav_FreeFileContent(&content);
  }
}

// An imported name that a listed set has already is put up for renaming:
// OK is refused until it is changed, whatever the comment that came with
// it (the name and comment fields once took the focus from each other
// without end over a comment of two lines). The import says the name is
// taken once, and so does each press of OK; the dialog stays in sight.
TEST_F(FavSheetTest, AnImportedNameThatIsTakenMustBeChangedBeforeOk) {
  struct Case {
    const char* name;
    std::u16string comment;
  } const cases[] = {
      {"no comment", u""},
      {"one line", u"Office copies"},
      {"two lines", u"Office copies\r\nfor the second floor"},
      {"an empty middle line", u"first\r\n\r\nthird"},
      {"a tab", u"A5\tthree copies"},
      {"the longest comment", std::u16string(FAV_COMMENT_BYTES, u'c')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctl::ClearMessageBoxCalls();
    StoreSets(1);
    WriteFile(u"Set A", 7, c.comment);
    bool closedWithDuplicate = false;
    size_t afterImport = 0, afterOk = 0;
    int selected = -1;
    bool nameFocused = false;
    std::u16string shownComment;
    Sheet([&](HWND sheet) {
      InDialog(sheet, 1356, [&](HWND manager) {
        ctl::QueueFileAnswer(true, kFile);
        EXPECT_TRUE(ctl::Click(ctl::FindControl(manager, 1715)));
        selected = ctl::ReadControl(ctl::FindControl(manager, 1707)).selection;
        nameFocused = ctl::ReadControl(ctl::FindControl(manager, 1705)).focused;
        shownComment = ctl::ReadControl(ctl::FindControl(manager, 1702)).text;
        afterImport = BoxesSaying(u"exists already");
        ctl::Click(ctl::FindControl(manager, 1092));
        afterOk = BoxesSaying(u"exists already");
        // A closed dialog stays a window until the script returns.
        closedWithDuplicate = !IsWindowVisible(manager);
        if (closedWithDuplicate) return;
        EXPECT_TRUE(ctl::TypeText(ctl::FindControl(manager, 1705), u"Set B"));
        EXPECT_TRUE(ctl::Click(ctl::FindControl(manager, 1092)));
      });
      EXPECT_TRUE(ctl::PressSheetButton(sheet, IDOK));
    });
    EXPECT_TRUE(AnyBoxSaid(u"\"Set A\" exists already"));
    EXPECT_EQ(afterImport, 1u);
    EXPECT_EQ(afterOk, 2u) << "one OK press, one message";
    EXPECT_FALSE(AnyBoxSaid(u"comment"));
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(nameFocused);
    EXPECT_EQ(shownComment, c.comment);
    EXPECT_FALSE(closedWithDuplicate);
    ASSERT_EQ(Order(), (std::vector<WORD>{1, 2}));
    EXPECT_EQ(ReadSet(1).name, u"Set A");
    StoredSet renamed = ReadSet(2);
    EXPECT_EQ(renamed.name, u"Set B");
    EXPECT_EQ(renamed.comment, c.comment);
    EXPECT_EQ(Get(renamed.settings.get(), DDMID_COPIES), 7);
  }
}

// The save dialog: a full list says so; a name of a listed set replaces
// that set, which moves to the top; a name that is blank is refused.
TEST_F(FavSheetTest, SavingReplacesASetOfTheSameNameAndStopsAtAFullList) {
  StoreSets(kMaximum - 1);
  Sheet([&](HWND sheet) {
    EXPECT_TRUE(ctl::TypeText(Control(sheet, 1011), u"4"));
    SaveAs(sheet, u"Set C", u"replaced");
    SaveAs(sheet, u"Newest", u"");
    ctl::QueueMessageBoxAnswer(IDOK);
    InDialog(sheet, 1355, [&](HWND dialog) {
      EXPECT_TRUE(ctl::TypeText(ctl::FindControl(dialog, 1698), u"One too many"));
      EXPECT_TRUE(ctl::Click(ctl::FindControl(dialog, 1092)));
      // The list is full: the dialog stays until it is cancelled.
      EXPECT_TRUE(IsWindow(dialog));
      ctl::ClearMessageBoxCalls();
      EXPECT_TRUE(ctl::TypeText(ctl::FindControl(dialog, 1698), u"   "));
      // Leaving the name shows the refusal and keeps the focus there.
      ctl::Focus(ctl::FindControl(dialog, 1700));
      EXPECT_TRUE(AnyBoxSaid(u"The name must be"));
      EXPECT_TRUE(ctl::ReadControl(ctl::FindControl(dialog, 1698)).focused ||
                  GetFocus() == GetWindow(ctl::FindControl(dialog, 1698), GW_CHILD));
      EXPECT_TRUE(ctl::Click(ctl::FindControl(dialog, 1091)));
    });
    EXPECT_TRUE(ctl::PressSheetButton(sheet, IDCANCEL));
  });
  const std::vector<WORD> order = Order();
  ASSERT_EQ(order.size(), size_t(kMaximum));
  EXPECT_EQ(ReadSet(order[0]).name, u"Newest");
  StoredSet replaced = ReadSet(order[1]);
  EXPECT_EQ(replaced.name, u"Set C");
  EXPECT_EQ(replaced.comment, u"replaced");
  EXPECT_EQ(Get(replaced.settings.get(), DDMID_COPIES), 4);
  EXPECT_EQ(std::count_if(order.begin(), order.end(),
                          [&](WORD n) { return ReadSet(n).name == u"Set C"; }),
            1);
}

// The summary of three sets: the printer's settings as they are, a print
// mode with its detail lines, a changed copy count.
TEST_F(FavSheetTest, TheSummaryMarksWhatDiffersAndOpensTheHeadingsAboveIt) {
  auto plain = PrinterSettings();
  auto held = PrinterSettings();
  Set(held.get(), DDMID_JOB_TYPE, 3);
  auto copies = PrinterSettings();
  Set(copies.get(), DDMID_COPIES, 4);
  const DWORD user = 1;
  ASSERT_TRUE(ureg_WriteFavorite(printer_, 1, plain.get(), u"Plain", u"", &user));
  ASSERT_TRUE(ureg_WriteFavorite(printer_, 2, held.get(), u"Held", u"", &user));
  ASSERT_TRUE(ureg_WriteFavorite(printer_, 3, copies.get(), u"Copies", u"", &user));
  std::vector<WORD> order(kMaximum, 0);
  order[0] = 1, order[1] = 2, order[2] = 3;
  ASSERT_TRUE(ureg_WriteFavoriteIndex(printer_, order.data(), kMaximum));
  std::vector<std::vector<std::u16string>> trees;
  Sheet([&](HWND sheet) {
    InDialog(sheet, 1356, [&](HWND manager) {
      for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(ctl::SelectItem(ctl::FindControl(manager, 1707), i));
        trees.push_back(TreeLines(ctl::FindControl(manager, 1759)));
      }
      EXPECT_TRUE(ctl::Click(ctl::FindControl(manager, 1091)));
    });
    EXPECT_TRUE(ctl::PressSheetButton(sheet, IDCANCEL));
  });
  ASSERT_EQ(trees.size(), 3u);
  auto marked = [](const std::vector<std::u16string>& tree) {
    std::vector<std::u16string> out;
    for (const auto& line : tree)
      if (line.find(u'*') != std::u16string::npos || line.back() == u'+') out.push_back(line);
    return out;
  };
  EXPECT_THAT(marked(trees[0]), ::testing::IsEmpty()) << "the defaults: nothing marked or open";
  EXPECT_THAT(trees[0], ::testing::IsSupersetOf({u"Paper", u"Layout", u"Graphics",
                                                 u"Other settings", u"  Copies : 1",
                                                 u"  Orientation : Portrait",
                                                 u"    Profile for Text and Graphics : None",
                                                 u"    Profile for Images : None"}));
  EXPECT_THAT(marked(trees[1]), ::testing::ElementsAre(u"Paper+", u"  *Job Type : Normal Print"));
  EXPECT_THAT(trees[1], ::testing::Contains(u"    Job Name : Document Name"))
      << "the lines of the print mode below its line";
  EXPECT_FALSE(std::any_of(trees[0].begin(), trees[0].end(), [](const std::u16string& line) {
    return line.find(u"Job Name") != std::u16string::npos;
  })) << "the normal print mode has no lines of its own";
  EXPECT_THAT(marked(trees[2]), ::testing::ElementsAre(u"Paper+", u"  *Copies : 4"));
}

// The groups the model's items head: a booklet bound at the right edge
// shows its layout below the layout details and its edge below the paper
// options, each heading above them open; a set of the defaults shows every
// group that holds a line of the model, closed, and no heading over
// nothing.
TEST_F(FavSheetTest, TheSummaryShowsTheGroupsTheModelsItemsHead) {
  auto plain = PrinterSettings();
  auto booklet = PrinterSettings();
  Set(booklet.get(), DDMID_LAYOUT, 2);
  Set(booklet.get(), DDMID_BINDING_EDGE, 2);
  const DWORD user = 1;
  ASSERT_TRUE(ureg_WriteFavorite(printer_, 1, plain.get(), u"Plain", u"", &user));
  ASSERT_TRUE(ureg_WriteFavorite(printer_, 2, booklet.get(), u"Booklet", u"", &user));
  std::vector<WORD> order(kMaximum, 0);
  order[0] = 1, order[1] = 2;
  ASSERT_TRUE(ureg_WriteFavoriteIndex(printer_, order.data(), kMaximum));
  std::vector<std::vector<std::u16string>> trees;
  Sheet([&](HWND sheet) {
    InDialog(sheet, 1356, [&](HWND manager) {
      for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(ctl::SelectItem(ctl::FindControl(manager, 1707), i));
        trees.push_back(TreeLines(ctl::FindControl(manager, 1759)));
      }
      EXPECT_TRUE(ctl::Click(ctl::FindControl(manager, 1091)));
    });
    EXPECT_TRUE(ctl::PressSheetButton(sheet, IDCANCEL));
  });
  ASSERT_EQ(trees.size(), 2u);
  const std::vector<std::u16string> headings = {
      u"  Options", u"    Binding Edge", u"    Page Alignment and Shift",
      u"  Layout",  u"  Source",         u"  Special Pages",
      u"  Pages",   u"  Output Layout"};
  EXPECT_THAT(trees[0], ::testing::IsSupersetOf(headings));
  EXPECT_THAT(trees[0], ::testing::Contains(u"      Edge : None"));
  // Every heading has lines below it: one over settings the model lacks
  // all of (the density's, the output tray's) is not shown.
  auto depth = [](const std::u16string& line) { return line.find_first_not_of(u' '); };
  for (const auto& tree : trees)
    for (size_t i = 0; i < tree.size(); ++i)
      if (tree[i].find(u" : ") == std::u16string::npos) {
        EXPECT_TRUE(i + 1 < tree.size() && depth(tree[i + 1]) > depth(tree[i]))
            << std::string(tree[i].begin(), tree[i].end()) << " heads nothing";
      }
  EXPECT_THAT(trees[0], ::testing::Not(::testing::Contains(u"    Cyan")));
  EXPECT_THAT(trees[0], ::testing::Not(::testing::Contains(u"  Output")))
      << "the output tray: the model has none";
  std::vector<std::u16string> marked;
  for (const auto& line : trees[1])
    if (line.find(u'*') != std::u16string::npos || line.back() == u'+') marked.push_back(line);
  EXPECT_THAT(marked, ::testing::ElementsAre(u"Paper+", u"  Options+", u"    Binding Edge+",
                                             u"      *Edge : Right", u"  Layout+",
                                             u"    *Layout : Booklet"));
  EXPECT_THAT(trees[1], ::testing::Contains(u"      Booklet Binding : Left to Right"))
      << "the booklet's own lines below its layout";
  EXPECT_GT(trees[1].size(), trees[0].size());
}

// A 16 x 16 DIB of 24 bits in one colour (0xRRGGBB), as hex.
std::string SquareDib(DWORD rgb) {
  std::string hex;
  auto put = [&](DWORD value, int bytes) {
    static const char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < bytes; ++i, value >>= 8) {
      hex += kDigits[(value >> 4) & 0xF];
      hex += kDigits[value & 0xF];
    }
  };
  put(40, 4), put(16, 4), put(16, 4), put(1, 2), put(24, 2), put(0, 4), put(768, 4);
  put(0, 4), put(0, 4), put(0, 4), put(0, 4);
  for (int i = 0; i < 256; ++i) put(rgb, 3);  // stored blue, green, red
  return hex;
}

// The M640xe with a preset list: three factory sets ("Office" landscape,
// "Draft", and set 3) and the picture option of the user's sets.
class FavPresetsTest : public FavSheetTest {
 protected:
  static constexpr const char16_t* kPresets = u"Presets M640xe";
  static constexpr WORD kPresetMaximum = 4 + FAV_USER_SETS - 1;

  void SetUp() override {
    FavSheetTest::SetUp();
    const std::filesystem::path staged = Root() / "staged" / "presets";
    ASSERT_TRUE(ui_testing::StageModelVariant(staged, [](std::string& yaml) {
      auto insertAfter = [&yaml](const std::string& anchor, const std::string& text) {
        const size_t at = yaml.find(anchor);
        ASSERT_NE(at, std::string::npos) << anchor;
        yaml.insert(at + anchor.size(), text);
      };
      // The shipped list holds the user's picture alone: it becomes the
      // last of four.
      const std::string shipped = "options: [fav_user]}";
      const size_t list = yaml.find(shipped);
      ASSERT_NE(list, std::string::npos);
      yaml.replace(list, shipped.size(), "options: [fav1, fav2, fav3, fav0]}");
      yaml.erase(yaml.find("\noption_pictures:"));
      insertAfter("document_options:\n",
                  "  - {label: fav0, name: Mine, value: {word: 0}, picture: 1}\n"
                  "  - {label: fav1, name: \"Office\\rLandscape for the office\", value: {word: 1},"
                  " picture: 2}\n"
                  "  - {label: fav2, name: Draft, value: {word: 2}}\n"
                  "  - {label: fav3, name: Last used, value: {word: 3}}\n");
      // The pictures of the user's sets (red) and of "Office" (blue).
      yaml += "\noption_pictures:\n  - {id: 1, data: {hex: \"" + SquareDib(0xFF0000) +
              "\"}}\n  - {id: 2, data: {hex: \"" + SquareDib(0x0000FF) + "\"}}\n";
      yaml +=
          "\npresets:\n"
          "  - {id: 1, name: Office, values: [{ddmid: 7, value: {short: 2}}]}\n"
          "  - {id: 2, name: Draft, values: [{ddmid: 12, value: {short: 2}}]}\n"
          "  - {id: 3, name: Last used, values: []}\n";
    }));
    ctl::PrinterSetup setup;
    setup.name = kPresets;
    setup.driver_name = u"Vorn Presets M640xe";
    setup.driver = {"pxlgfx", {}, u"pxlgfx.dll"};
    setup.config = {"pxlui", {}, u"pxlui.dll"};
    setup.data = {{}, staged / "M640XE.DDD", u"M640XE.DDD"};
    setup.dependent.push_back({{}, staged / "M640XE.DDC", {}});
    setup.dependent.push_back({"m640xers", {}, u"m640xers.dll"});
    ASSERT_EQ(ctl::InstallPrinter(setup), DWORD(ERROR_SUCCESS));
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(kPresets, &presets_, &defaults));
  }
  void TearDown() override {
    if (presets_ != nullptr) ClosePrinter(presets_);
    FavSheetTest::TearDown();
  }

  void ShowSheet(const std::function<void(HWND)>& play) {
    ctl::QueueDialogScript([&](HWND sheet, DLGPROC) { play(sheet); });
    std::vector<BYTE> out(SETTINGS_DEVMODE_SIZE, 0);
    std::u16string name = kPresets;
    DocumentPropertiesW(nullptr, presets_, name.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                        nullptr, DM_IN_PROMPT | DM_OUT_BUFFER);
  }

  std::vector<WORD> PresetOrder() {
    std::vector<WORD> order(kPresetMaximum, 0);
    if (!ureg_ReadFavoriteIndex(presets_, order.data(), kPresetMaximum)) return {};
    order.erase(std::find(order.begin(), order.end(), WORD(0)), order.end());
    return order;
  }
  LONG CopiesOfSet(WORD n) {
    SettingsBuffer settings{};
    if (!ureg_ReadFavorite(presets_, nullptr, nullptr, n, &settings, nullptr, nullptr, nullptr,
                           kPresetMaximum)) {
      return -1;
    }
    return static_cast<LONG>(Get(&settings, DDMID_COPIES));
  }

  HANDLE presets_ = nullptr;
};

TEST_F(FavPresetsTest, TheFirstSheetMakesTheFactorySetsWhichCannotBeNamedOver) {
  std::vector<std::u16string> chooser;
  std::u16string chosen, nameAfterRefusal;
  ShowSheet([&](HWND sheet) {
    chooser = ctl::ReadControl(Control(sheet, 1013)).items;
    chosen = ctl::ReadControl(Control(sheet, 1013)).text;
    InDialog(sheet, 1355, [&](HWND dialog) {
      // A factory set's name is refused when the name is left.
      EXPECT_TRUE(ctl::TypeText(ctl::FindControl(dialog, 1698), u"Draft"));
      ctl::Focus(ctl::FindControl(dialog, 1700));
      nameAfterRefusal = ctl::ReadControl(ctl::FindControl(dialog, 1698)).text;
      EXPECT_TRUE(ctl::Click(ctl::FindControl(dialog, 1091)));
    });
    EXPECT_TRUE(ctl::PressSheetButton(sheet, IDCANCEL));
  });
  EXPECT_EQ(chooser, (std::vector<std::u16string>{u"Office", u"Draft", u"Last used"}));
  EXPECT_EQ(chosen, u"Office");
  EXPECT_EQ(PresetOrder(), (std::vector<WORD>{1, 2, 3}));
  EXPECT_TRUE(AnyBoxSaid(u"\"Draft\" exists already"));
  EXPECT_EQ(nameAfterRefusal, u"");
  EXPECT_EQ(CopiesOfSet(2), 2) << "the factory set is unchanged";
}

// Factory set 2 keeps the settings a document sheet applied last; a sheet
// cancelled keeps nothing.
TEST_F(FavPresetsTest, ClosingWithOkKeepsTheSettingsInFactorySetTwo) {
  ShowSheet([&](HWND sheet) {
    EXPECT_TRUE(ctl::TypeText(Control(sheet, 1011), u"6"));
    EXPECT_TRUE(ctl::PressSheetButton(sheet, IDCANCEL));
  });
  EXPECT_EQ(CopiesOfSet(2), 2);
  ShowSheet([&](HWND sheet) {
    EXPECT_TRUE(ctl::TypeText(Control(sheet, 1011), u"7"));
    EXPECT_TRUE(ctl::PressSheetButton(sheet, IDOK));
  });
  EXPECT_EQ(CopiesOfSet(2), 7);
  EXPECT_EQ(CopiesOfSet(1), 1) << "other sets are left alone";
}

// The manager's list draws each set with the picture of its option of the
// preset list: a factory set its own ("Office": blue), a user's set the
// last option's (red).
TEST_F(FavPresetsTest, TheManagerDrawsEachSetWithItsPicture) {
  ShowSheet([&](HWND sheet) {
    SaveAs(sheet, u"Mine too", u"");
    InDialog(sheet, 1356, [&](HWND manager) {
      HWND list = ctl::FindControl(manager, 1707);
      const ctl::Picture drawn = ctl::DrawWindow(manager);
      RECT area{};
      GetWindowRect(list, &area);
      MapWindowPoints(nullptr, manager, reinterpret_cast<POINT*>(&area), 2);
      size_t red = 0, blue = 0;
      for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
          const auto p = drawn.At(x, y);
          red += p == 0xFF0000;
          blue += p == 0x0000FF;
        }
      EXPECT_GT(blue, 0u) << "Office's picture";
      EXPECT_GT(red, 0u) << "the user's set's picture";
      EXPECT_EQ(ctl::ReadControl(list).items.size(), 4u);
      EXPECT_TRUE(ctl::Click(ctl::FindControl(manager, 1091)));
    });
    EXPECT_TRUE(ctl::PressSheetButton(sheet, IDCANCEL));
  });
}

// The chooser draws each set with its picture too: the user's set just
// saved with the picture of the user's sets, "Office" with its own.
TEST_F(FavPresetsTest, TheChooserDrawsTheChosenSetWithItsPicture) {
  ShowSheet([&](HWND sheet) {
    HWND page = ctl::CurrentSheetPage(sheet);
    HWND chooser = ctl::FindControl(page, 1013);
    ASSERT_NE(chooser, nullptr);
    auto colours = [&](DWORD rgb) {
      const ctl::Picture drawn = ui_testing::CropToControl(ctl::DrawWindow(page), page, chooser);
      size_t n = 0;
      for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x) n += drawn.At(x, y) == rgb;
      return n;
    };
    SaveAs(sheet, u"Mine too", u"");
    EXPECT_EQ(ctl::ReadControl(chooser).text, u"Mine too");
    EXPECT_GT(colours(0xFF0000), 0u) << "the user's set's picture";
    EXPECT_EQ(colours(0x0000FF), 0u);
    ASSERT_TRUE(ctl::SelectItemText(chooser, u"Office"));
    EXPECT_GT(colours(0x0000FF), 0u) << "Office's picture";
    EXPECT_EQ(colours(0xFF0000), 0u);
    EXPECT_TRUE(ctl::PressSheetButton(sheet, IDCANCEL));
  });
}

}  // namespace
