// The control handlers as a user drives them: a group dialog of the
// engine, made from a template built here, runs on the M640xe's settings;
// the script types, picks, clicks and steps, and each case checks what the
// dialog showed, which boxes came up and what was stored.
#include "ui_fixture.h"

#include "util/scr.h"
#include "sheet/ui_handlers.h"
#include "controls/ui_picture_options.h"
#include "sheet/ui_session.h"
#include "sheet/ui_util.h"

#include <platform/win/gdi_draw.h>
#include <platform/win/gdi_text.h>

#include <platform/control/msgbox.h>
#include <platform/control/ui.h>

#include <dddc.h>

#include <gmock/gmock.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using ui_testing::UiTest;

// Run uses this number twice, in the sheet record that carries the controls and as the template
// argument of the dialog procedure. The two uses must stay the same, or the dialog would be run
// for a group that has no record.
constexpr INT kGroup = 40;
// The second group, for the dialogs and pages opened from a button. Run registers it only when a
// case has filled childLayout_.
constexpr INT kChildGroup = 41;

// One control of a dialog template: a class atom (0x80 button, 0x81 edit,
// 0x82 static, 0x84 scroll bar, 0x85 combo box) or a class name.
struct Item {
  INT id;
  // Read only when className is null; an item with a class name leaves it 0.
  WORD atom;
  const char16_t* className;
  // The styles beyond WS_CHILD and WS_VISIBLE, which BuildTemplate adds to every item.
  DWORD style;
  const char16_t* text;
  // Position and size in dialog units, not pixels.
  short x, y, cx, cy;
};

// A DLGTEMPLATE with the items, laid out as the system reads it.
std::vector<WORD> BuildTemplate(const std::vector<Item>& items) {
  std::vector<WORD> t;
  // The template is a run of 16-bit words, so a 32-bit field goes in low word first: 0x80C80080
  // becomes 0x0080, then 0x80C8.
  auto dword = [&](DWORD v) {
    t.push_back(static_cast<WORD>(v & 0xFFFF));
    t.push_back(static_cast<WORD>(v >> 16));
  };
  auto text = [&](const char16_t* s) {
    for (; *s != 0; ++s) t.push_back(static_cast<WORD>(*s));
    t.push_back(0);
  };
  // DS_SETFONT is left out on purpose of the layout below: with it the system would expect a point
  // size and a font name after the title.
  dword(WS_POPUP | WS_CAPTION | DS_MODALFRAME);
  dword(0);
  // The system reads exactly this many items, so the count has to agree with the loop below.
  t.push_back(static_cast<WORD>(items.size()));
  for (short v : {short(0), short(0), short(220), short(160)}) t.push_back(static_cast<WORD>(v));
  t.push_back(0);  // no menu
  t.push_back(0);  // the dialog class
  text(u"Handlers");
  for (const Item& item : items) {
    // An even number of words means a DWORD boundary counted from the start of the template. The
    // header with the title "Handlers" takes 20 words, so the first item needs no filler; a later
    // one does when the texts before it leave an odd count.
    if (t.size() % 2 != 0) t.push_back(0);  // items start on a DWORD
    dword(item.style | WS_CHILD | WS_VISIBLE);
    dword(0);
    for (short v : {item.x, item.y, item.cx, item.cy}) t.push_back(static_cast<WORD>(v));
    t.push_back(static_cast<WORD>(item.id));
    if (item.className != nullptr) {
      text(item.className);
    } else {
      // 0xFFFF in place of a string tells the system that the next word is a class atom.
      t.push_back(0xFFFF);
      t.push_back(item.atom);
    }
    text(item.text);
    // A zero count of creation data ends the item. Without this word the next item would be read
    // one word off.
    t.push_back(0);
  }
  return t;
}

// The OK button has its own id, 1092, not IDOK, yet the dialog answers IDOK when it is clicked.
// Cancel below keeps the standard id 2. Scripts therefore click 1092 and compare the answer with
// IDOK.
const Item kOk{1092, 0x80, nullptr, BS_PUSHBUTTON, u"OK", 100, 140, 50, 14};
const Item kCancel{2, 0x80, nullptr, BS_PUSHBUTTON, u"Cancel", 160, 140, 50, 14};
const Item kDefaults{1090, 0x80, nullptr, BS_PUSHBUTTON, u"Defaults", 40, 140, 50, 14};

// The first number of a key is the setting's number, the same one the cases hand to Preset and
// Stored. A change here has to be made in those calls too.
constexpr UiValueKey kCopies[] = {{12, 3}};
constexpr UiValueKey kZoom[] = {{263, 3}};
constexpr UiValueKey kOrientation[] = {{7, 3}};
constexpr UiValueKey kSource[] = {{265, 3}};
constexpr UiValueKey kBrightness[] = {{274, 3}};
constexpr UiValueKey kMargin[] = {{268, 3}};
constexpr UiValueKey kOptionalTray[] = {{4097, 3}};

// Ten characters are enough for 9999999999 and 4294967295 to be typed whole, so those cases reach
// the range check instead of being cut short by the field.
constexpr UiEditRecord kCopiesEdit{UI_EDIT_NUMBER | UI_EDIT_NO_SIGN, 10, nullptr, nullptr, UI_CHECK_ALL};
// The same field with room for three characters: of a typed 12345 it keeps 123, which is in range
// and is stored without a box.
constexpr UiEditRecord kCopiesShort{UI_EDIT_NUMBER | UI_EDIT_NO_SIGN, 3, nullptr, nullptr, UI_CHECK_ALL};
constexpr UiDecimalsRecord kTenths{0, 1};
constexpr UiEditRecord kMarginEdit{UI_EDIT_NUMBER | UI_EDIT_NO_SIGN | UI_EDIT_MEASURED, 4, nullptr,
                                   &kTenths, UI_CHECK_ALL};
constexpr UiListTypeData kMarkedList{UI_LIST_KIND_OPTIONS, 0, 0, UI_LIST_STATE_ICONS,
                                     nullptr, nullptr, nullptr, nullptr};
// The order of the ids is the order of the setting's options: 3836 stands for the first (Portrait,
// stored as 1), 3837 for the second (Landscape, stored as 2).
constexpr INT kOrientationIds[] = {3836, 3837};
constexpr UiRadioGroup kOrientationRadios{kOrientationIds, 2};
constexpr UiValueTextTypeData kOptionName{UI_VALUE_TEXT_OPTION, 0};
constexpr UiUpDownTypeData kUnscaled{0};
// The 20 is the page step, which the bar case checks: a page to the left takes the setting from 30
// to 10.
constexpr UiScrollTypeData kHorizontal{1, 20};
constexpr UiTrackbarTypeData kTrack{10, 0, 0};

// Makes a record with one key, or with none when keys is null, as the push buttons have. It has no
// handler of its own and no label. The record keeps the pointers it is given, so the keys and the
// type data have to outlive the dialog; the callers use static or file-level constants.
UiControlRecord Record(INT id, const UiValueKey* keys, INT type, const void* data) {
  return {id, keys != nullptr ? 1 : 0, keys, type, nullptr, data, UI_ID_NONE, UI_ID_NONE, nullptr};
}

// Holds one sheet session with two copies of the settings: current, which the dialogs change, and
// opening, which Cancel goes back to. A case sets values with Preset, drives a dialog through Run
// and reads the outcome with Stored, Shown and BoxTexts.
class HandlerTest : public UiTest {
 protected:
  // The order matters: the session is made on the installed printer, and the database and the
  // permission are then put into that session. UseDescription repeats these last steps when it
  // swaps the session for another printer's.
  void SetUp() override {
    UiTest::SetUp();
    InstallPrinter(/*withUi=*/false);
    root_ = ui_CreateSheetSession(printer_, nullptr, 0);
    // Stops here on failure, as the next line reads through root_.
    ASSERT_NE(root_, nullptr);
    session_ = root_->session;
    session_->db = ddd_OpenForPrinter(printer_);
    session_->permission = 1;
    // Boxes are counted by the cases, so whatever setup may have brought up is dropped first.
    ctl::ClearMessageBoxCalls();
  }
  // The session goes first, as it was made on a printer handle and the handles are closed after
  // it.
  void TearDown() override {
    ui_DestroySheetSession(&root_);
    // Set only by the cases that call UseDescription; the others have no second printer to close.
    if (variant_ != nullptr) ClosePrinter(variant_);
    UiTest::TearDown();
  }

  // Runs the group dialog of the items with the records as its group's
  // controls; play is the user. The dialog's answer.
  INT_PTR Run(const std::vector<Item>& items, std::vector<UiControlRecord> records,
              const std::function<void(HWND)>& play) {
    // The records move into a member before layout_ takes their address. Both stay put while the
    // dialog runs, which lets a script change layout_ or pass the address of a record in records_
    // to the engine.
    records_ = std::move(records);
    // Written anew on each run, so a field of layout_ set before Run is lost. A script that needs
    // one sets it once the dialog is up.
    layout_ = {records_.data(), static_cast<DWORD>(records_.size()), 0, nullptr, nullptr, nullptr};
    // The state of the run before describes records that have just been replaced, so it is freed
    // before a new one is made.
    ui_FreeGroupState(&session_->groups);
    std::vector<UiSheetRecord> groups = {{kGroup, &layout_, nullptr}};
    if (childLayout_.count != 0) groups.push_back({kChildGroup, &childLayout_, nullptr});
    session_->groups = ui_CreateGroupState(groups.data(), static_cast<DWORD>(groups.size()));
    const std::vector<WORD> dialog = BuildTemplate(items);
    // The script has to be queued before the dialog is started, because the call below is modal
    // and returns only after the script has closed the dialog. That also makes it fine for the
    // script to hold its captures by reference.
    ctl::QueueDialogScript([&](HWND window, DLGPROC) { play(window); });
    // The root snapshot travels as the init parameter, and the dialog procedure is the instance
    // for kGroup. The returned value is what the dialog was ended with, IDOK or IDCANCEL in these
    // cases.
    return DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(dialog.data()), nullptr,
                                   ui_EngineProc<kGroup, UI_DLG_GROUP>,
                                   reinterpret_cast<LPARAM>(root_));
  }

  // Runs the dialogs on a printer whose description is the M640xe's with
  // the edits given (each {anchor, text inserted before it}).
  void UseDescription(const std::vector<std::pair<std::string, std::string>>& inserts) {
    std::ifstream file(std::filesystem::path(VORN_SOURCE_DIR) / "models/m640xe/m640xe.yaml");
    std::stringstream source;
    source << file.rdbuf();
    std::string yaml = source.str();
    // The inserts are applied one after the other to the same text, so a later anchor is looked up
    // in what the earlier inserts have already changed.
    for (const auto& [anchor, text] : inserts) {
      // Finds the first place where the anchor stands. An anchor that occurs more than once puts
      // the text before the first one.
      const size_t at = yaml.find(anchor);
      ASSERT_NE(at, std::string::npos) << anchor;
      yaml.insert(at, text);
    }
    // Compiling gives two files, the model and a companion. Both have to be staged and installed,
    // the companion under the name the compiler chose for it.
    dddc::Output out;
    std::string error;
    ASSERT_TRUE(dddc::Compile(yaml, (std::filesystem::path(VORN_SOURCE_DIR) / "models/m640xe").string(),
                              out, error))
        << error;
    const std::filesystem::path staged = Root() / "staged";
    std::filesystem::create_directories(staged);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and is complete when the printer is installed from it. Binary mode keeps newline bytes from
    // being translated.
    std::ofstream(staged / "M640XE.DDD", std::ios::binary)
        .write(reinterpret_cast<const char*>(out.model.data()), static_cast<std::streamsize>(out.model.size()));
    std::ofstream(staged / out.companionName, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.companion.data()),
               static_cast<std::streamsize>(out.companion.size()));
    ctl::PrinterSetup setup;
    setup.name = u"Variant M640xe";
    setup.driver_name = u"Vorn Variant M640xe";
    setup.driver = {"pxlgfx", {}, u"pxlgfx.dll"};
    setup.data = {{}, staged / "M640XE.DDD", u"M640XE.DDD"};
    // The companion goes along as a dependent file of the driver, beside the rules module on the
    // next line.
    setup.dependent.push_back({{}, staged / out.companionName, {}});
    setup.dependent.push_back({"m640xers", {}, u"m640xers.dll"});
    ASSERT_EQ(ctl::InstallPrinter(setup), DWORD(ERROR_SUCCESS));
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(setup.name.c_str(), &variant_, &defaults));
    // The session made by SetUp is given up before root_ is overwritten. From here on, pointers
    // taken from the old session are dead, so a case calls UseDescription before it presets
    // anything.
    ui_DestroySheetSession(&root_);
    root_ = ui_CreateSheetSession(variant_, nullptr, 0);
    ASSERT_NE(root_, nullptr);
    // session_ is borrowed from root_ and has to be fetched again whenever root_ is replaced.
    session_ = root_->session;
    session_->db = ddd_OpenForPrinter(variant_);
    ASSERT_NE(session_->db, nullptr);
    session_->permission = 1;
  }
  // The handle UseDescription opened, closed by TearDown; null when the case runs on the standard
  // printer.
  HANDLE variant_ = nullptr;

  // Goes through root_ on each call, so it stays right after UseDescription has replaced the
  // session.
  SettingsBuffer* Settings() { return root_->current.settings; }
  LONGLONG Stored(WORD setting) {
    // A value no case expects, so a failed read cannot pass for a correct result. The check below
    // is an EXPECT because a function that returns a value cannot use ASSERT.
    LONGLONG value = -99999;
    EXPECT_TRUE(ui_ReadSetting(setting, root_->current.settings, root_->current.printerData, &value));
    return value;
  }
  // Writes both copies. The current one is what the dialog shows and changes, the opening one is
  // what Cancel restores: with copies preset to 5 and 6 typed, Cancel gives 5 again. Written to
  // current alone, the value would not survive a Cancel.
  void Preset(WORD setting, LONGLONG value) {
    for (UiSettingsCopy* copy : {&root_->current, &root_->opening})
      ASSERT_TRUE(ui_WriteSetting(setting, copy->settings, copy->printerData, value)) << setting;
  }
  // The texts of the boxes since the last ClearMessageBoxCalls, in the order they came up. Cases
  // in a loop clear the log first, or they would see the boxes of the case before.
  static std::vector<std::u16string> BoxTexts() {
    std::vector<std::u16string> texts;
    for (const auto& box : ctl::MessageBoxCalls()) texts.push_back(box.text);
    return texts;
  }
  static std::u16string Shown(HWND dialog, INT id) { return ctl::ReadControl(GetDlgItem(dialog, id)).text; }

  // Owned by the fixture and destroyed in TearDown.
  UiSettingsSnapshot* root_ = nullptr;
  UiSheetSession* session_ = nullptr;
  std::vector<UiControlRecord> records_;
  UiControlLayout layout_{};
  // A count of 0 means there is no child group. Cases that open a second dialog or a sub-sheet
  // fill it before Run.
  UiControlLayout childLayout_{};
};

const Item kCopiesField{1011, 0x81, nullptr, ES_AUTOHSCROLL | WS_TABSTOP, u"", 60, 10, 60, 12};

// Bad input typed into a number field is refused with the box that names
// the range; the field shows the stored value again and nothing is stored.
TEST_F(HandlerTest, NumberFieldsRefuseWhatTheSettingCannotHold) {
  const std::u16string range = u"Enter a value for Copies from 1 to 999.";
  // Leaving the field refuses the text and shows the stored value again, so
  // the OK that follows closes the dialog with the setting untouched.
  struct Case {
    const char* name;
    const UiEditRecord* record;
    const char16_t* typed;
    INT_PTR answer;
    LONGLONG stored;
    // Whether a box is expected; the stored value is then the preset 4, whatever was typed.
    bool refused;
  } const cases[] = {
      {"a number in range", &kCopiesEdit, u"7", IDOK, 7, false},
      {"the largest", &kCopiesEdit, u"999", IDOK, 999, false},
      {"letters", &kCopiesEdit, u"abc", IDOK, 4, true},
      {"one above the range", &kCopiesEdit, u"1000", IDOK, 4, true},
      {"zero", &kCopiesEdit, u"0", IDOK, 4, true},
      {"a huge number", &kCopiesEdit, u"9999999999", IDOK, 4, true},
      {"the bit pattern of -1", &kCopiesEdit, u"4294967295", IDOK, 4, true},
      {"a negative number", &kCopiesEdit, u"-5", IDOK, 4, true},
      {"another decimal separator", &kCopiesEdit, u"1,5", IDOK, 4, true},
      {"a decimal point", &kCopiesEdit, u"1.5", IDOK, 4, true},
      {"an unpaired surrogate", &kCopiesEdit, u"2\xD800", IDOK, 4, true},
      {"full-width digits", &kCopiesEdit, u"\uFF15", IDOK, 4, true},
      {"a blank", &kCopiesEdit, u" ", IDOK, 4, true},
      {"more than the field takes", &kCopiesShort, u"12345", IDOK, 123, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctl::ClearMessageBoxCalls();
    // The value a refused text has to leave in place. None of the accepted inputs ends at 4, so a
    // 4 afterwards means that nothing was stored.
    Preset(12, 4);
    std::u16string afterRefusal;
    const INT_PTR answer = Run({kCopiesField, kOk, kCancel}, {Record(1011, kCopies, UI_CTL_EDIT, c.record)},
                               [&](HWND dialog) {
                                 // The field takes no more than its limit.
                                 ctl::TypeText(GetDlgItem(dialog, 1011), c.typed);
                                 // Clicking OK takes the focus out of the field, and it is this
                                 // leaving that checks the text. By the time the click reaches the
                                 // button the field holds a valid value again.
                                 EXPECT_TRUE(ctl::Click(GetDlgItem(dialog, 1092)));
                                 // A modal dialog's window outlives the request to end it until
                                 // its message loop returns, so the field can still be read after
                                 // the OK click.
                                 afterRefusal = Shown(dialog, 1011);
                               });
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(Stored(12), c.stored);
    if (c.refused) {
      // The field's own box, once (leaving the field and OK ask once each
      // only while no box is up).
      ASSERT_FALSE(BoxTexts().empty());
      // Each also holds for an empty list, which is why the check above that a box came up at all
      // is needed.
      EXPECT_THAT(BoxTexts(), ::testing::Each(range));
      EXPECT_EQ(ctl::MessageBoxCalls().front().caption, u"Vorn Color Laser M640xe");
      EXPECT_EQ(afterRefusal, u"4");
    } else {
      EXPECT_THAT(BoxTexts(), ::testing::IsEmpty());
    }
  }
}

// Measured values show in the sheet's unit: tenths of a millimetre stored,
// millimetres or inches shown, and typed values go back the same way.
TEST_F(HandlerTest, MeasuredFieldsShowAndTakeTheSheetsUnit) {
  // The numbers in tenths of a millimetre: 100 is 10 mm, or 0.39 inch, shown as 0.4. A typed 0.5
  // inch is 12.7 mm and is stored as 130, a whole 13 mm. 1.9 inches is about 48 mm, past the
  // margin's 30 mm, so the 100 stays.
  struct Case {
    const char* name;
    WORD unit;
    LONGLONG stored;
    const char16_t* shown;
    const char16_t* typed;
    LONGLONG after;
  } const cases[] = {
      {"millimetres", UI_UNIT_MM, 100, u"10", u"25", 250},
      {"inches", UI_UNIT_INCH, 100, u"0.4", u"0.5", 130},
      {"inches beyond the range", UI_UNIT_INCH, 100, u"0.4", u"1.9", 100},
  };
  const Item field{1204, 0x81, nullptr, ES_AUTOHSCROLL | WS_TABSTOP, u"", 60, 10, 60, 12};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Preset(268, c.stored);
    // Set before Run, because the field is filled in this unit as the dialog opens.
    session_->measureUnit = c.unit;
    std::u16string shown;
    Run({field, kOk, kCancel}, {Record(1204, kMargin, UI_CTL_EDIT, &kMarginEdit)}, [&](HWND dialog) {
      // Read before typing, so this is the text the engine made from the stored value.
      shown = Shown(dialog, 1204);
      ctl::TypeText(GetDlgItem(dialog, 1204), c.typed);
      ctl::Click(GetDlgItem(dialog, 1092));
    });
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(Stored(268), c.after);
  }
}

// The rules leave Tray 2 out of the paper sources while the optional tray
// is not installed; a picked source is stored.
TEST_F(HandlerTest, ListsLeaveOutTheOptionsTheRulesForbid) {
  struct Case {
    const char* name;
    LONGLONG installed;
    std::vector<std::u16string> items;
  } const cases[] = {
      {"without the optional tray", 0, {u"Auto Select", u"Tray 1", u"Bypass Tray"}},
      {"with the optional tray", 1, {u"Auto Select", u"Tray 1", u"Tray 2", u"Bypass Tray"}},
  };
  const Item combo{1016, 0x85, nullptr, CBS_DROPDOWNLIST | WS_VSCROLL, u"", 60, 10, 100, 80};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rules look at this setting when the list is filled, so it has to be in place before the
    // dialog opens.
    Preset(4097, c.installed);
    // 7 is the stored value of Auto Select, which the list has to show as its first selection; 4,
    // checked at the end, is that of the Bypass Tray. Stored values are not line numbers.
    Preset(265, 7);
    ctl::ControlView before, after;
    const INT_PTR answer =
        Run({combo, kOk, kCancel}, {Record(1016, kSource, UI_CTL_COMBO, &kMarkedList)}, [&](HWND dialog) {
          before = ctl::ReadControl(GetDlgItem(dialog, 1016));
          // Picked by its text because its line moves: the Bypass Tray is the third line without
          // Tray 2 and the fourth with it.
          EXPECT_TRUE(ctl::SelectItemText(GetDlgItem(dialog, 1016), u"Bypass Tray"));
          after = ctl::ReadControl(GetDlgItem(dialog, 1016));
          ctl::Click(GetDlgItem(dialog, 1092));
        });
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(before.items, c.items);
    EXPECT_EQ(before.text, u"Auto Select");
    EXPECT_EQ(after.text, u"Bypass Tray");
    EXPECT_EQ(Stored(265), 4);
  }
}

// A radio group stores the clicked option; a value text elsewhere in the
// group follows the change.
TEST_F(HandlerTest, RadioGroupsAndValueTextsFollowTheSetting) {
  // Both buttons get a record with the same setting and the same id list, so a click on one lets
  // the engine bring the other up to date. WS_GROUP on the first button opens the group within
  // which the automatic buttons exclude each other.
  const std::vector<Item> items = {
      {3836, 0x80, nullptr, BS_AUTORADIOBUTTON | WS_GROUP, u"Portrait", 10, 10, 60, 10},
      {3837, 0x80, nullptr, BS_AUTORADIOBUTTON, u"Landscape", 80, 10, 60, 10},
      {1100, 0x82, nullptr, 0, u"", 10, 30, 100, 10},
      kOk, kCancel};
  std::u16string textBefore, textAfter;
  int portrait = -1, landscape = -1;
  const INT_PTR answer = Run(items,
                             {Record(3836, kOrientation, UI_CTL_RADIO, &kOrientationRadios),
                              Record(3837, kOrientation, UI_CTL_RADIO, &kOrientationRadios),
                              Record(1100, kOrientation, UI_CTL_VALUE_TEXT, &kOptionName)},
                             [&](HWND dialog) {
                               // No value is preset here: the case starts from the setting's own
                               // value, which has to be Portrait.
                               textBefore = Shown(dialog, 1100);
                               EXPECT_TRUE(ctl::Click(GetDlgItem(dialog, 3837)));
                               // Read straight after the click and before OK, so the text has to
                               // follow the change itself, not the closing of the dialog.
                               textAfter = Shown(dialog, 1100);
                               portrait = ctl::ReadControl(GetDlgItem(dialog, 3836)).check;
                               landscape = ctl::ReadControl(GetDlgItem(dialog, 3837)).check;
                               ctl::Click(GetDlgItem(dialog, 1092));
                             });
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(textBefore, u"Portrait");
  EXPECT_EQ(textAfter, u"Landscape");
  EXPECT_EQ(portrait, BST_UNCHECKED);
  EXPECT_EQ(landscape, BST_CHECKED);
  EXPECT_EQ(Stored(7), 2);
}

// A check box stands for its setting's first option (on) when checked.
TEST_F(HandlerTest, ACheckBoxStoresItsFirstOptionWhenChecked) {
  struct Case {
    const char* name;
    LONGLONG installed;
    int shown;
    // The click turns the box over: from 0 it stores 1, from 1 it stores 0.
    LONGLONG afterClick;
  } const cases[] = {
      {"not installed: unchecked", 0, BST_UNCHECKED, 1},
      {"installed: checked", 1, BST_CHECKED, 0},
  };
  const Item box{1200, 0x80, nullptr, BS_AUTOCHECKBOX, u"Optional tray", 10, 10, 100, 10};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Preset(4097, c.installed);
    // Not a check state, so a read that never took place would fail the comparison.
    int shown = -1;
    Run({box, kOk, kCancel}, {Record(1200, kOptionalTray, UI_CTL_CHECK, nullptr)}, [&](HWND dialog) {
      shown = ctl::ReadControl(GetDlgItem(dialog, 1200)).check;
      EXPECT_TRUE(ctl::Click(GetDlgItem(dialog, 1200)));
      ctl::Click(GetDlgItem(dialog, 1092));
    });
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(Stored(4097), c.afterClick);
  }
}

// An up-down steps from what its buddy shows when that is a value in
// range, else from the stored value; a read-only buddy is not stepped.
TEST_F(HandlerTest, UpDownsStepFromTheirBuddysValue) {
  struct Case {
    const char* name;
    bool readOnly;  // the page made the buddy read-only
    // With UDS_SETBUDDYINT the control also writes to the field by itself. The expected value is
    // still 6 from a typed 5, so the setting must move by one step and not by two.
    DWORD updownStyle;
    const char16_t* typed;
    int direction;
    // With 2 preset, a typed 5 gives 6 going up and 4 going down. For 5000 and for letters the
    // step starts from the stored 2 and gives 3. With a read-only buddy the 2 stays.
    LONGLONG stored;
  } const cases[] = {
      {"a typed value", false, 0, u"5", 1, 6},
      {"a typed value, down", false, 0, u"5", -1, 4},
      {"a typed value out of range", false, 0, u"5000", 1, 3},
      {"letters", false, 0, u"ab", 1, 3},
      {"an up-down that writes its buddy", false, UDS_SETBUDDYINT | UDS_AUTOBUDDY, u"5", 1, 6},
      {"a read-only buddy", true, 0, nullptr, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Preset(12, 2);
    const Item& field = kCopiesField;
    // A common control has no class atom, so it is named by its class.
    const Item updown{1029, 0, u"msctls_updown32", c.updownStyle, u"", 120, 10, 10, 12};
    LONGLONG stepped = -1;
    std::u16string buddy;
    Run({field, updown, kOk, kCancel},
        {Record(1011, kCopies, UI_CTL_EDIT, &kCopiesEdit), Record(1029, kCopies, UI_CTL_UPDOWN, &kUnscaled)},
        [&](HWND dialog) {
          if (c.typed != nullptr) ctl::TypeText(GetDlgItem(dialog, 1011), c.typed);
          // Done by the script once the dialog is up, as a page would do it; the template itself
          // has an ordinary field.
          if (c.readOnly) SendDlgItemMessageW(dialog, 1011, EM_SETREADONLY, TRUE, 0);
          ctl::ClickArrow(GetDlgItem(dialog, 1029), c.direction);
          // Read while the dialog is still open, because the step is stored at once and the Cancel
          // that follows takes it back to 2.
          stepped = Stored(12);
          buddy = Shown(dialog, 1011);
          ctl::Click(GetDlgItem(dialog, 2));
        });
    EXPECT_EQ(stepped, c.stored);
    const std::string digits = std::to_string(c.stored);
    // The number is widened digit by digit for the comparison, which is exact for plain digits.
    EXPECT_EQ(buddy, std::u16string(digits.begin(), digits.end()));
    EXPECT_THAT(BoxTexts(), ::testing::IsEmpty()) << "stepping checks no half-typed value";
    EXPECT_EQ(Stored(12), 2) << "Cancel restores the opening value";
  }
}

}  // namespace

namespace {

// Scroll bars and trackbars move their setting within its range: a range
// that starts below zero is shifted onto the bar.
TEST_F(HandlerTest, BarsMoveTheirSettingWithinItsRange) {
  const std::vector<Item> items = {
      {1094, 0x84, nullptr, SBS_HORZ, u"", 10, 10, 120, 10},
      {1398, 0, u"msctls_trackbar32", 0, u"", 10, 30, 120, 16},
      kOk, kCancel};
  ctl::ControlView bar, track;
  LONGLONG brightness = -1, zoom = -1, paged = -1;
  const INT_PTR answer =
      Run(items,
          {Record(1094, kBrightness, UI_CTL_SCROLL, &kHorizontal),
           Record(1398, kZoom, UI_CTL_TRACKBAR, &kTrack)},
          [&](HWND dialog) {
            // Both controls are read before anything moves, so these are the ranges and positions
            // the engine set up on opening.
            bar = ctl::ReadControl(GetDlgItem(dialog, 1094));
            track = ctl::ReadControl(GetDlgItem(dialog, 1398));
            // The bar starts at 0 where brightness starts at -50, so position 80 is stored as 80 -
            // 50 = 30.
            EXPECT_TRUE(ctl::ScrollTo(GetDlgItem(dialog, 1094), 80));
            brightness = Stored(274);
            // Sent to the dialog because a scroll bar reports to its parent, with its own window
            // as the last parameter. The page moves on from the position just reached: 30 - 20 =
            // 10.
            SendMessageW(dialog, WM_HSCROLL, SB_PAGELEFT, reinterpret_cast<LPARAM>(GetDlgItem(dialog, 1094)));
            paged = Stored(274);
            EXPECT_TRUE(ctl::ScrollTo(GetDlgItem(dialog, 1398), 150));
            zoom = Stored(263);
            ctl::Click(GetDlgItem(dialog, 1092));
          });
  EXPECT_EQ(answer, IDOK);
  // Brightness -50..50 at 0: the bar runs 0..100 with its thumb at 50.
  EXPECT_EQ(bar.minimum, 0);
  EXPECT_EQ(bar.maximum, 100);
  EXPECT_EQ(bar.position, 50);
  EXPECT_EQ(brightness, 30);
  EXPECT_EQ(paged, 10) << "a page is 20";
  // Zoom runs from 25 to 400. A range that does not start below zero goes onto the bar as it is,
  // so position 150 is zoom 150.
  EXPECT_EQ(track.minimum, 25);
  EXPECT_EQ(track.maximum, 400);
  EXPECT_EQ(track.position, 100);
  EXPECT_EQ(zoom, 150);
}

// OK, Cancel and Defaults of a group dialog.
TEST_F(HandlerTest, GroupButtonsKeepOrRestoreTheSettings) {
  const std::vector<Item> items = {
      kCopiesField,
      {3836, 0x80, nullptr, BS_AUTORADIOBUTTON | WS_GROUP, u"Portrait", 10, 30, 60, 10},
      {3837, 0x80, nullptr, BS_AUTORADIOBUTTON, u"Landscape", 80, 30, 60, 10},
      kOk, kCancel, kDefaults};
  struct Case {
    const char* name;
    const char16_t* typed;  // null: nothing typed
    // When set, the script clicks Defaults and reads the controls before it closes the dialog.
    bool defaults;
    INT closeWith;
    INT_PTR answer;
    LONGLONG copies, orientation;
    // Zero even for the typed letters: Cancel has to get past the field's check on leaving without
    // a box.
    size_t boxes;
  } const cases[] = {
      {"OK keeps what was typed", u"6", false, 1092, IDOK, 6, 2, 0},
      {"Cancel takes back what was typed", u"6", false, 2, IDCANCEL, 5, 2, 0},
      {"Cancel over an invalid number shows no box", u"abc", false, 2, IDCANCEL, 5, 2, 0},
      {"defaults, then OK", nullptr, true, 1092, IDOK, 1, 1, 0},
      {"defaults, then Cancel", nullptr, true, 2, IDCANCEL, 5, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both presets differ from the defaults, which are 1 and 1, so a click on Defaults has
    // something to change and Cancel has something to bring back.
    Preset(12, 5);
    Preset(7, 2);
    ctl::ClearMessageBoxCalls();
    std::u16string copiesShown;
    int portrait = -1;
    const INT_PTR answer = Run(items,
                               {Record(1011, kCopies, UI_CTL_EDIT, &kCopiesEdit),
                                Record(3836, kOrientation, UI_CTL_RADIO, &kOrientationRadios),
                                Record(3837, kOrientation, UI_CTL_RADIO, &kOrientationRadios)},
                               [&](HWND dialog) {
                                 if (c.typed != nullptr) ctl::TypeText(GetDlgItem(dialog, 1011), c.typed);
                                 if (c.defaults) {
                                   EXPECT_TRUE(ctl::Click(GetDlgItem(dialog, 1090)));
                                   // Read before the closing click: the controls have to show the
                                   // defaults as soon as the button is clicked, also in the case
                                   // that then cancels.
                                   copiesShown = Shown(dialog, 1011);
                                   portrait = ctl::ReadControl(GetDlgItem(dialog, 3836)).check;
                                 }
                                 ctl::Click(GetDlgItem(dialog, c.closeWith));
                               });
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(Stored(12), c.copies);
    EXPECT_EQ(Stored(7), c.orientation);
    EXPECT_EQ(ctl::MessageBoxCalls().size(), c.boxes);
    if (c.defaults) {
      EXPECT_EQ(copiesShown, u"1");
      EXPECT_EQ(portrait, BST_CHECKED);
    }
  }
}

// A button opens its group dialog on a copy of the settings; what the
// dialog's OK keeps comes back, its Cancel leaves the settings alone. (The
// dialog offers a setting of its own too: one that only repeated what its
// opener offers would not be opened.)
TEST_F(HandlerTest, AButtonOpensItsGroupDialogOnACopy) {
  // Names the template by its number, 529, and pairs it with the procedure for kChildGroup. The
  // group stands twice, as the template argument and as a field, and both have to match the group
  // Run registers.
  static const UiDialogRecord kChild{529, ui_EngineProc<kChildGroup, UI_DLG_GROUP>, kChildGroup,
                                     UI_ID_NONE, 0, nullptr, 0};
  static const UiButtonData kOpen{UI_BTN_GROUP_DIALOG, &kChild, 0, 0, UI_ID_NONE, 0, 0, nullptr};
  // Copies is offered by the opener too, so its change can be seen there; the paper source is the
  // setting that only this dialog offers.
  static const UiControlRecord kChildControls[] = {
      Record(1501, kCopies, UI_CTL_EDIT, &kCopiesEdit),
      Record(1476, kSource, UI_CTL_COMBO, &kMarkedList)};
  // The 2 has to follow the length of the array above. Filling the layout is also what makes Run
  // register the second group.
  childLayout_ = {kChildControls, 2, 0, nullptr, nullptr, nullptr};
  const Item button{1000, 0x80, nullptr, BS_PUSHBUTTON, u"Details...", 10, 40, 60, 14};
  struct Case {
    const char* name;
    INT childButton;
    const char16_t* shownAfter;
    LONGLONG stored;
  } const cases[] = {
      {"the dialog's OK", 1092, u"9", 9},
      {"the dialog's Cancel", 2, u"4", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Preset(12, 4);
    std::u16string inChild, after;
    const INT_PTR answer = Run({kCopiesField, button, kOk, kCancel},
                               {Record(1011, kCopies, UI_CTL_EDIT, &kCopiesEdit),
                                Record(1000, nullptr, UI_CTL_PUSH, &kOpen)},
                               [&](HWND dialog) {
                                 // Queued from inside the outer script, after that one has been
                                 // taken, so that it goes to the dialog the click is about to
                                 // open.
                                 ctl::QueueDialogScript([&](HWND child, DLGPROC) {
                                   inChild = Shown(child, 1501);
                                   ctl::TypeText(GetDlgItem(child, 1501), u"9");
                                   ctl::Click(GetDlgItem(child, c.childButton));
                                 });
                                 // The child dialog is modal, so its script has run to the end
                                 // when the click returns, and the outer field can be read on the
                                 // next line.
                                 EXPECT_TRUE(ctl::Click(GetDlgItem(dialog, 1000)));
                                 after = Shown(dialog, 1011);
                                 // The outer dialog ends with OK in both cases. Whether 4 or 9 is
                                 // stored therefore depends on the child's button alone.
                                 ctl::Click(GetDlgItem(dialog, 1092));
                               });
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(inChild, u"4");
    EXPECT_EQ(after, c.shownAfter);
    EXPECT_EQ(Stored(12), c.stored);
    ASSERT_FALSE(ctl::DialogCalls().empty());
    // A template given by number is logged as # and the number.
    EXPECT_EQ(ctl::DialogCalls().front().template_name, u"#529");
  }
}

}  // namespace

namespace {

// A file button stores the chosen path; a path too long for its setting
// shows the length message and the dialog opens again.
TEST_F(HandlerTest, AFileButtonStoresTheChosenPathOrAsksAgain) {
  // Stores to setting 375 and checks the length of the whole path. Of the paths below, one with 12
  // characters is taken and one with 29 is refused.
  static const UiFileDialogRecord kSave{
      UI_ID_NONE, UI_ID_NONE, 1, 0, 0, 20, 380, 0, 0, UI_ID_NONE, 0, UI_ID_NONE, -1, UI_ID_NONE,
      nullptr, 0, 0, 375, UI_FILE_CHECK_PATH_LENGTH, nullptr, nullptr};
  static const UiButtonData kChoose{UI_BTN_SAVE_FILE, nullptr, 0, 0, UI_ID_NONE, 0, 0, &kSave};
  // A file name of at most 8 bytes, told with the formatted message.
  static const UiFileDialogRecord kShortName{
      UI_ID_NONE, UI_ID_NONE, 1, 8, 128, 128, 448, 0, 0, UI_ID_NONE, 0, UI_ID_NONE, -1, UI_ID_NONE,
      nullptr, 0, 0, 375, UI_FILE_CHECK_NAME_LENGTH, nullptr, nullptr};
  // Shares the setting with kChoose but checks the file name alone: quarterly.ini has 13
  // characters and is refused, q.ini has 5 and is taken.
  static const UiButtonData kChooseShort{UI_BTN_SAVE_FILE, nullptr, 0, 0, UI_ID_NONE, 0, 0, &kShortName};
  const Item button{1716, 0x80, nullptr, BS_PUSHBUTTON, u"Export...", 10, 40, 60, 14};
  struct Case {
    const char* name;
    const UiButtonData* data;
    // Taken in order, one for each time the dialog opens, so a case with a refusal needs a second
    // answer.
    std::vector<std::pair<bool, std::u16string>> answers;  // ok, path
    std::u16string stored;
    std::u16string box;  // empty: none
    size_t dialogs;
  } const cases[] = {
      {"a path that fits", &kChoose, {{true, u"C:\\out\\a.ini"}}, u"C:\\out\\a.ini", u"", 1},
      {"too long, then one that fits", &kChoose,
       {{true, u"C:\\a rather long folder\\a.ini"}, {true, u"C:\\b.ini"}}, u"C:\\b.ini",
       u"The path of the chosen file is too long.", 2},
      {"a file name too long", &kChooseShort,
       {{true, u"C:\\out\\quarterly.ini"}, {true, u"C:\\out\\q.ini"}}, u"C:\\out\\q.ini",
       u"The folder name must be 1 to 128 characters long (at most 128 single-byte or 64 double-byte "
       u"characters), the file name at most 8.", 2},
      {"cancelled", &kChoose, {{false, u""}}, u"", u"", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctl::ClearMessageBoxCalls();
    // The settings functions pass any value as 64 bits; for a string these hold the pointer to its
    // text. Preset takes numbers, so text is written through dm_SetValue here. Writing it anew for
    // each case also removes the path the case before has stored.
    ULONGLONG empty = reinterpret_cast<ULONGLONG>(u"");
    ASSERT_EQ(dm_SetValue(375, Settings(), root_->current.printerData, VALTYPE_STRING,
                          cat_ValueSize(&empty, VALTYPE_STRING, -1), &empty),
              DMA_STATUS_OK);
    // Queued before the click, since the file dialog, the refusal and the second file dialog all
    // happen inside that one click.
    for (const auto& [ok, path] : c.answers) ctl::QueueFileAnswer(ok, path);
    // This log is not cleared between the cases, so the dialogs of a case are counted as a
    // difference.
    const size_t before = ctl::CommonDialogCalls().size();
    Run({button, kOk, kCancel}, {Record(1716, nullptr, UI_CTL_PUSH, c.data)}, [&](HWND dialog) {
      EXPECT_TRUE(ctl::Click(GetDlgItem(dialog, 1716)));
      ctl::Click(GetDlgItem(dialog, 1092));
    });
    EXPECT_EQ(std::u16string(ui_ReadText(375, Settings(), root_->current.printerData)), c.stored);
    if (c.box.empty()) {
      EXPECT_THAT(BoxTexts(), ::testing::IsEmpty());
    } else {
      EXPECT_THAT(BoxTexts(), ::testing::ElementsAre(c.box));
    }
    // Has to hold before the next line, which reads the last entry of the log.
    ASSERT_EQ(ctl::CommonDialogCalls().size() - before, c.dialogs);
    EXPECT_EQ(ctl::CommonDialogCalls().back().kind, u"save");
  }
}

}  // namespace

namespace {

// A list of settings (one line each: name, tab, value): picking a line
// makes its setting current, a double click moves it to its next option,
// Page Down goes to the last line without changing a value.
TEST_F(HandlerTest, AListOfSettingsPicksAndCyclesItsLines) {
  static constexpr UiValueKey kOptions[] = {{4097, 3}, {4099, 3}, {4103, 3}};
  // In a list of this kind a line stands for a setting and not for an option, which is why the
  // record below carries several keys.
  static constexpr UiListTypeData kLines{UI_LIST_KIND_KEYS, 0x03, 120, UI_LIST_CYCLE_ON_DOUBLE_CLICK,
                                         nullptr, nullptr, nullptr, nullptr};
  // 0x83 is the list box atom. LBS_NOTIFY makes the list report double clicks to the dialog, and
  // LBS_WANTKEYBOARDINPUT makes it ask the dialog about each key, which lets the engine act on
  // Page Down.
  const Item list{1046, 0x83, nullptr, LBS_NOTIFY | LBS_WANTKEYBOARDINPUT | WS_VSCROLL, u"", 10, 10,
                  150, 80};
  // Written out because Record gives a control one key at most. The 3 has to match the length of
  // kOptions.
  const UiControlRecord record{1046, 3, kOptions, UI_CTL_LIST, nullptr, &kLines,
                               UI_ID_NONE, UI_ID_NONE, nullptr};
  Preset(4097, 0);
  Preset(4099, 0);
  Preset(4103, 0);
  ctl::ControlView shown, cycled, paged;
  LONGLONG disk = -1, duplexBefore = -1, duplexAfter = -1;
  INT currentAfterPage = -1;
  Run({list, kOk, kCancel}, {record}, [&](HWND dialog) {
    HWND box = GetDlgItem(dialog, 1046);
    shown = ctl::ReadControl(box);
    EXPECT_TRUE(ctl::SelectItem(box, 1));
    // The notification a list box sends its parent on a double click. It moves the setting from
    // its Off to its On, 0 to 1.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(1046, LBN_DBLCLK), reinterpret_cast<LPARAM>(box));
    cycled = ctl::ReadControl(box);
    disk = Stored(4099);
    duplexBefore = Stored(4103);
    // VK_NEXT is the Page Down key. The list is shorter than a page, so it lands on the last line.
    EXPECT_TRUE(ctl::PressKey(box, VK_NEXT));
    paged = ctl::ReadControl(box);
    duplexAfter = Stored(4103);
    // Asks with the record in records_, the one the running group was made from; the local record
    // is a separate copy.
    currentAfterPage = ui_GetCurrentKeyIndex(dialog, &records_[0]);
    ctl::Click(GetDlgItem(dialog, 1092));
  });
  EXPECT_THAT(shown.items, ::testing::ElementsAre(u"Optional Paper Tray\tNot Installed",
                                                  u"Hard Disk\tOff", u"Duplex Unit\tOff"));
  EXPECT_EQ(shown.selection, 0);
  EXPECT_EQ(cycled.items[1], u"Hard Disk\tOn");
  EXPECT_EQ(cycled.selection, 1);
  EXPECT_EQ(disk, 1);
  EXPECT_EQ(paged.selection, 2);
  EXPECT_EQ(currentAfterPage, 2);
  EXPECT_EQ(duplexAfter, duplexBefore) << "moving to a line changes no value";
  EXPECT_EQ(Stored(4099), 1);
}

}  // namespace

namespace {

// A window standing for a dialog of the sheet (the root snapshot as its
// data) for the routines that take one.
class SheetWindowTest : public HandlerTest {
 protected:
  // The context takes plain pointers from root_ and the session, so it is filled after the base
  // has made them. A test on this fixture that replaced the session would have to fill it again.
  void SetUp() override {
    HandlerTest::SetUp();
    // #32770 is the system's dialog class. Its windows have the DWLP_USER slot, which the next
    // lines use to hold the snapshot.
    window_ = CreateWindowExW(0, u"#32770", u"page", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    SetWindowLongPtrW(window_, DWLP_USER, reinterpret_cast<LONG_PTR>(root_));
    context_.window = window_;
    context_.settings = root_->current.settings;
    context_.printerData = root_->current.printerData;
    context_.db = session_->db;
  }
  void TearDown() override {
    // The window holds a pointer to root_, so it goes before the base destroys the session.
    DestroyWindow(window_);
    HandlerTest::TearDown();
  }
  HWND window_ = nullptr;
  UiDispatchContext context_{};
};

TEST_F(SheetWindowTest, RangeHintsShowTheMeasuredRangeInTheUnit) {
  struct Case {
    const char* name;
    WORD setting;
    // In tenths of a millimetre for settings 460 and 5889, where 3000 is 300.0 mm or 11.81 inches,
    // but in whole millimetres for the margin, where 30 reads as 30 mm.
    INT minimum, maximum;
    WORD unit;
    // With the bit set the inches are rounded to a tenth and still shown with two decimals: 900 is
    // 3.543 inches, shown as 3.54 without it and as 3.50 with it.
    bool rounded;  // capability bit 35
    const char16_t* hint;
  } const cases[] = {
      {"millimetres, one decimal", 460, 0, 3000, UI_UNIT_MM, false, u" (0.0 - 300.0 mm)"},
      {"inches, two decimals", 460, 0, 3000, UI_UNIT_INCH, false, u" (0.00 - 11.81 in)"},
      {"a user paper size in inches", 5889, 900, 2159, UI_UNIT_INCH, false, u" (3.54 - 8.50 in)"},
      {"rounded to tenths of an inch", 5889, 900, 2159, UI_UNIT_INCH, true, u" (3.50 - 8.50 in)"},
      {"whole millimetres of a margin", 268, 0, 30, UI_UNIT_MM, false, u" (0 - 30 mm)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The capabilities are 32-bit words, so bit 35 is bit 3 of the second word, 0x8. The other
    // branch clears it again after the rounded case.
    session_->capabilities[1] = c.rounded ? 0x8u : 0u;
    LPWSTR hint = nullptr;
    // The maximum comes before the minimum in this call. The text it returns belongs to the
    // caller.
    ASSERT_EQ(ui_FormatRangeHint(window_, 0, c.setting, c.maximum, c.minimum, c.unit, &hint), 1);
    EXPECT_EQ(std::u16string(hint), c.hint);
    // The label: the setting's name, the range and the suffix.
    LPWSTR label = nullptr;
    // The hint begins with a blank of its own, so name, hint and colon join to "Gutter (0.0 -
    // 300.0 mm):". It is still needed here and is freed after the label has been checked.
    ASSERT_EQ(ui_ComposeLabel(nullptr, &label, u"Gutter", UI_ID_NONE, 466, hint), 1);
    EXPECT_EQ(std::u16string(label), std::u16string(u"Gutter") + c.hint + u":");
    GlobalFree(label);
    GlobalFree(hint);
  }
}

// The resolution follows the print quality where the model says so.
TEST_F(SheetWindowTest, TheResolutionFollowsThePrintQuality) {
  struct Case {
    const char* name;
    DWORD capabilities;
    // The number of the setting that has just changed. 271 is the print quality itself; 16 stands
    // for a change elsewhere.
    WORD changed;
    // locked goes to setting 443 and belongs to the case where the quality is held; scope goes to
    // 5186 and makes the printer a locked one.
    LONGLONG quality, locked, scope;
    // Quality 264 gives 300, or 600 when the quality changed on a locked printer; 257 gives 600.
    // The preset 1200 stays for any other quality, for a held quality and for a model without the
    // rule.
    LONGLONG resolution;
  } const cases[] = {
      {"a model without the rule", 0, 271, 264, 0, 0, 1200},
      {"quality changed, unlocked printer", 0x80000, 271, 264, 0, 0, 300},
      {"quality changed, locked printer", 0x80000, 271, 264, 0, 1, 600},
      {"quality changed while it is held", 0x80000, 271, 264, 1, 0, 1200},
      {"another change, fine quality", 0x80000, 16, 257, 0, 0, 600},
      {"another change, draft quality", 0x80000, 16, 264, 0, 0, 300},
      {"another change, other quality", 0x80000, 16, 3, 0, 0, 1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    session_->capabilities[0] = c.capabilities;
    // Settings 20 and 21 start at a value the rule never gives in these cases, so 1200 afterwards
    // means it left them alone.
    Preset(20, 1200);
    Preset(21, 1200);
    Preset(271, c.quality);
    Preset(443, c.locked);
    // Written with a null settings buffer because this one lives in the printer's data, which also
    // means it has no place in the opening copy here.
    ASSERT_TRUE(ui_WriteSetting(5186, nullptr, root_->current.printerData, c.scope));
    // The answer is 1 also in the cases where nothing is changed, so it does not tell whether the
    // resolution moved.
    EXPECT_EQ(ui_SyncResolutionSettings(&context_, c.changed), 1);
    EXPECT_EQ(Stored(20), c.resolution);
    EXPECT_EQ(Stored(21), c.resolution);
  }
}

}  // namespace

namespace {

// A button opens its sub-sheet on a copy of the settings, titled by its
// string; the sheet's OK brings the changes back, its Cancel does not.
TEST_F(HandlerTest, AButtonOpensItsSubSheetOnACopy) {
  static const UiDialogRecord kPages[] = {
      {506, ui_EngineProc<kChildGroup, UI_DLG_SUB_PAGE>, kChildGroup, UI_ID_NONE, 0, nullptr, 0}};
  static const UiButtonData kOpen{UI_BTN_SUB_SHEET, kPages, 1, 0, 265, 0, 506, nullptr};
  // Brightness runs from -50 to 50, so unlike the copies field this one has to accept a minus
  // sign.
  static constexpr UiEditRecord kSigned{UI_EDIT_NUMBER | UI_EDIT_SIGNED, 4, nullptr, nullptr, UI_CHECK_ALL};
  // The field and the bar share one setting, so a value typed into the field has to move the bar.
  static const UiControlRecord kPageControls[] = {Record(1094, kBrightness, UI_CTL_EDIT, &kSigned),
                                                  Record(1097, kBrightness, UI_CTL_SCROLL, &kHorizontal)};
  childLayout_ = {kPageControls, 2, 0, nullptr, nullptr, nullptr};
  const Item button{1087, 0x80, nullptr, BS_PUSHBUTTON, u"Adjust...", 10, 40, 60, 14};
  struct Case {
    const char* name;
    int sheetButton;
    LONGLONG stored;
  } const cases[] = {
      {"the sheet's OK", IDOK, -20},
      {"the sheet's Cancel", IDCANCEL, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Preset(274, 5);
    std::u16string title, typedShown;
    int thumb = -1;
    Run({button, kOk, kCancel}, {Record(1087, nullptr, UI_CTL_PUSH, &kOpen)}, [&](HWND dialog) {
      ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
        title = ctl::ReadControl(sheet).text;
        // The controls belong to the page inside the sheet, not to the sheet window, so they are
        // looked up from the page.
        HWND page = ctl::CurrentSheetPage(sheet);
        ctl::TypeText(ctl::FindControl(page, 1094), u"-20");
        // Moving the focus to the bar leaves the field, which checks and stores the -20. The thumb
        // then stands at -20 + 50 = 30.
        ctl::Focus(ctl::FindControl(page, 1097));
        thumb = ctl::ReadControl(ctl::FindControl(page, 1097)).position;
        ctl::PressSheetButton(sheet, c.sheetButton);
      });
      EXPECT_TRUE(ctl::Click(GetDlgItem(dialog, 1087)));
      // The outer dialog ends with OK in both cases, so the sheet's own button decides between -20
      // and the preset 5.
      ctl::Click(GetDlgItem(dialog, 1092));
    });
    EXPECT_EQ(title, u"Vorn Color Laser M640xe");
    EXPECT_EQ(thumb, 30) << "the bar follows the typed value";
    EXPECT_EQ(Stored(274), c.stored);
  }
}

}  // namespace

namespace {

// A text field checks its characters and length when it is left: a text
// the classes refuse shows the setting's length message and the last
// accepted text comes back; typing past the longest text takes nothing more.
TEST_F(HandlerTest, TextFieldsKeepTheirLastAcceptedText) {
  // Adds a text setting to the model: shortest 1, longest 20, and Report as its default text. This
  // has to come first, as it replaces the session that the rest of the case works on.
  UseDescription({{"  # dmScale in percent",
                   "  - {id: 1831, name: Job Name Text, style: 6, default: 3,\n"
                   "     options: [jt_min, jt_max, jt_text]}\n"},
                  {"  - {label: copies_one",
                   "  - {label: jt_min, name: \"1\", value: {short: 1}}\n"
                   "  - {label: jt_max, name: \"20\", value: {short: 20}}\n"
                   "  - {label: jt_text, name: \"\", value: {string: Report}}\n"}});
  static constexpr UINT kPrintable[] = {9235, 0};
  static constexpr UINT kDoubleByte[] = {9286, 0};
  static constexpr UiCharClassRecord kClasses{kPrintable, kDoubleByte, nullptr, nullptr, 425};
  // The field's own limit is 24, above the setting's 20. The last case types 24 letters and keeps
  // the first 20, a to t, so it is the setting's limit that cuts the text.
  static constexpr UiEditRecord kText{UI_EDIT_TEXT | UI_EDIT_HIDE_ZERO_FRACTION, 24, &kClasses, nullptr,
                                      UI_CHECK_ALL};
  static constexpr UiValueKey kJobName[] = {{1831, 3}};
  // The box builds its numbers from the setting's limit of 20: a double-byte character takes two
  // places, so 10 of them fill it.
  const std::u16string message =
      u"Job Name Text must be 1 to 20 characters long.\n"
      u"It holds at most 20 single-byte or 10 double-byte characters.";
  const Item field{1369, 0x81, nullptr, ES_AUTOHSCROLL | WS_TABSTOP, u"", 60, 10, 120, 12};
  struct Case {
    const char* name;
    const char16_t* typed;
    std::u16string stored;
    bool refused;
  } const cases[] = {
      {"plain text", u"Quarterly", u"Quarterly", false},
      {"a character outside the classes", u"Caf\u00e9", u"Report", true},
      {"blanks only", u"   ", u"Report", true},
      {"an unpaired surrogate", u"ab\xD800", u"Report", true},
      {"past the longest text", u"abcdefghijklmnopqrstuvwx", u"abcdefghijklmnopqrst", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ULONGLONG preset = reinterpret_cast<ULONGLONG>(u"Report");
    // Both copies are written, as Preset does for numbers, so the opening text is Report as well.
    for (UiSettingsCopy* copy : {&root_->current, &root_->opening})
      ASSERT_EQ(dm_SetValue(1831, copy->settings, copy->printerData, VALTYPE_STRING,
                            cat_ValueSize(&preset, VALTYPE_STRING, -1), &preset),
                DMA_STATUS_OK);
    ctl::ClearMessageBoxCalls();
    std::u16string shownAfter;
    const INT_PTR answer =
        Run({field, kOk, kCancel}, {Record(1369, kJobName, UI_CTL_EDIT, &kText)}, [&](HWND dialog) {
          ctl::TypeText(GetDlgItem(dialog, 1369), c.typed);
          ctl::Click(GetDlgItem(dialog, 1092));
          shownAfter = Shown(dialog, 1369);
        });
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(std::u16string(ui_ReadText(1831, Settings(), root_->current.printerData)), c.stored);
    if (c.refused) {
      EXPECT_THAT(BoxTexts(), ::testing::ElementsAre(message));
      EXPECT_EQ(shownAfter, u"Report");
    } else {
      EXPECT_THAT(BoxTexts(), ::testing::IsEmpty());
    }
  }
  // A text kept unreadable is stored scrambled and shown as typed.
  static constexpr UiEditRecord kHidden{UI_EDIT_TEXT | UI_EDIT_SCRAMBLED, 24, &kClasses, nullptr,
                                        UI_CHECK_ALL};
  // Filled by the second run with kHidden, which types nothing: the text it sees can come only
  // from the stored, scrambled value.
  std::u16string shownAgain;
  Run({field, kOk, kCancel}, {Record(1369, kJobName, UI_CTL_EDIT, &kHidden)}, [&](HWND dialog) {
    ctl::TypeText(GetDlgItem(dialog, 1369), u"Secret");
    ctl::Click(GetDlgItem(dialog, 1092));
  });
  // A pointer to the stored text, which is not freed here; the readable text made below is the
  // caller's to free.
  LPCWSTR stored = ui_ReadText(1831, Settings(), root_->current.printerData);
  ASSERT_NE(stored, nullptr);
  EXPECT_NE(std::u16string(stored), u"Secret");
  LPWSTR readable = nullptr;
  // Turns the stored text back, which shows that it was changed in a way that can be undone and
  // not merely lost.
  ASSERT_TRUE(scr_ScrambleText(2, stored, &readable));
  EXPECT_EQ(std::u16string(readable), u"Secret");
  GlobalFree(readable);
  Run({field, kOk, kCancel}, {Record(1369, kJobName, UI_CTL_EDIT, &kHidden)},
      [&](HWND dialog) { shownAgain = Shown(dialog, 1369); });
  EXPECT_EQ(shownAgain, u"Secret");
}

}  // namespace

namespace {

// Options the rules warn or tell about carry their mark; an owner-drawn
// list draws it beside the option's name, and its option picture after it
// on the taller lines of the lists with pictures.
TEST_F(HandlerTest, MarkedOptionsCarryTheirStateIcon) {
  static constexpr UiValueKey kDuplex[] = {{16, 3}};
  // Asks for the state mark and for a picture of the option, the latter supplied by the function
  // in the last field.
  static constexpr UiListTypeData kPictured{UI_LIST_KIND_OPTIONS, 0, 0,
                                            UI_LIST_STATE_ICONS | UI_LIST_OPTION_ICONS, nullptr,
                                            nullptr, nullptr, pg_DuplexOptionIcon};
  // An owner-drawn list leaves measuring and painting to the dialog. CBS_HASSTRINGS still keeps
  // the option names in the list.
  const Item combo{1012, 0x85, nullptr, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL,
                   u"", 60, 10, 100, 80};
  struct Case {
    const char* name;
    LONGLONG layout;  // 2: booklet, which must be printed 2-sided
    bool marked;
  } const cases[] = {{"a booklet: 1-sided is asked about", 2, true}, {"normal layout", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The booklet has to be set before the dialog opens, because the marks are given when the list
    // is filled.
    Preset(321, c.layout);
    Preset(16, 2);
    LRESULT offData = -1, longData = -1, height = -1;
    ctl::Picture picture;
    Run({combo, kOk, kCancel}, {Record(1012, kDuplex, UI_CTL_COMBO, &kPictured)}, [&](HWND dialog) {
      HWND box = GetDlgItem(dialog, 1012);
      height = SendMessageW(box, CB_GETITEMHEIGHT, 0, 0);
      offData = SendMessageW(box, CB_GETITEMDATA, 0, 0);
      longData = SendMessageW(box, CB_GETITEMDATA, 1, 0);
      // Drawing the dialog is what makes the engine paint its owner-drawn items. The case asks for
      // no more than a picture that is not empty.
      picture = ctl::DrawWindow(dialog);
      ctl::Click(GetDlgItem(dialog, 2));
    });
    EXPECT_EQ(offData != 0, c.marked);
    EXPECT_EQ(longData, 0);
    EXPECT_EQ(height, 26);
    EXPECT_GT(picture.width, 0);
  }
}

}  // namespace

namespace {

// The unit buttons switch every measured control of the group between
// millimetres and inches: the field, its range hint and its unit label.
TEST_F(HandlerTest, TheUnitButtonsSwitchTheMeasuredControls) {
  static constexpr INT kUnitIds[] = {1757, 1758};
  static constexpr UiRadioGroup kUnits{kUnitIds, 2};
  static constexpr UiValueTextTypeData kState{UI_VALUE_TEXT_STATE, 0};
  // Like Record, but with a handler: the label, the hint and the unit buttons are served by
  // handlers of their own, and all the controls here hang on the margin setting.
  auto own = [](INT id, INT type, UiControlHandler handler, const void* data) {
    return UiControlRecord{id, 1, kMargin, type, handler, data, UI_ID_NONE, UI_ID_NONE, nullptr};
  };
  const std::vector<Item> items = {
      {1204, 0x81, nullptr, ES_AUTOHSCROLL | WS_TABSTOP, u"", 10, 10, 40, 12},
      {1208, 0x82, nullptr, 0, u"", 55, 12, 20, 10},
      {1202, 0x82, nullptr, 0, u"", 10, 30, 200, 10},
      {1757, 0x80, nullptr, BS_AUTORADIOBUTTON | WS_GROUP, u"mm", 10, 50, 40, 10},
      {1758, 0x80, nullptr, BS_AUTORADIOBUTTON, u"inch", 60, 50, 40, 10},
      kOk, kCancel};
  Preset(268, 100);
  session_->measureUnit = UI_UNIT_MM;
  struct Seen {
    std::u16string field, unit, hint;
    int inch = -1;
  } before, after;
  // Reads the four texts and states in one go, so that before and after are taken in the same way.
  auto read = [&](HWND dialog, Seen* seen) {
    seen->field = Shown(dialog, 1204);
    seen->unit = Shown(dialog, 1208);
    seen->hint = Shown(dialog, 1202);
    seen->inch = ctl::ReadControl(GetDlgItem(dialog, 1758)).check;
  };
  Run(items,
      {own(1204, UI_CTL_EDIT, nullptr, &kMarginEdit), own(1208, UI_CTL_VALUE_TEXT, ui_UnitLabelHandler, &kState),
       own(1202, UI_CTL_VALUE_TEXT, ui_RangeHintHandler, &kState),
       own(1757, UI_CTL_STATE_ONLY, ui_UnitRadioHandler, &kUnits),
       own(1758, UI_CTL_STATE_ONLY, ui_UnitRadioHandler, &kUnits)},
      [&](HWND dialog) {
        read(dialog, &before);
        // The dialog stays open, so the controls have to be rewritten in place. From 10 mm the
        // field goes to 0.4 inch, and the hint's 30 mm become 1.2 inches.
        EXPECT_TRUE(ctl::Click(GetDlgItem(dialog, 1758)));
        read(dialog, &after);
        ctl::Click(GetDlgItem(dialog, 2));
      });
  EXPECT_EQ(before.field, u"10");
  EXPECT_EQ(before.unit, u"mm");
  EXPECT_EQ(before.hint, u"Binding Margin (0 - 30 mm):");
  EXPECT_EQ(before.inch, BST_UNCHECKED);
  EXPECT_EQ(after.field, u"0.4");
  EXPECT_EQ(after.unit, u"in");
  EXPECT_EQ(after.hint, u"Binding Margin (0.0 - 1.2 in):");
  EXPECT_EQ(after.inch, BST_CHECKED);
  EXPECT_EQ(Stored(268), 100) << "switching the unit changes no value";
}

}  // namespace

namespace {

// Help and document buttons hand over to the help engine and the shell.
TEST_F(HandlerTest, HelpAndDocumentButtonsHandOver) {
  static const UiButtonData kHelp{UI_BTN_HELP, nullptr, 0, 0, UI_ID_NONE, 0, 0, nullptr};
  // The document's path is a string of the resource container; any string
  // stands for one here.
  static const UiDocumentRecord kReadme{751};
  static const UiButtonData kDocument{UI_BTN_SHELL_OPEN, nullptr, 0, 0, UI_ID_NONE, 0, 0, &kReadme};
  // Copies at most MAX_PATH characters, the closing zero included.
  lstrcpynW(session_->helpFile, u"C:\\Drivers\\M640XE.chm", MAX_PATH);
  const std::vector<Item> items = {{1341, 0x80, nullptr, BS_PUSHBUTTON, u"Help", 10, 40, 50, 14},
                                   {1600, 0x80, nullptr, BS_PUSHBUTTON, u"Read", 70, 40, 50, 14},
                                   kOk, kCancel};
  // The logs are not cleared here, so the calls of this case are told by the growth of their
  // number.
  const size_t helpBefore = ctl::HelpCalls().size();
  const size_t shellBefore = ctl::ShellCalls().size();
  Run(items,
      {Record(1341, nullptr, UI_CTL_PUSH, &kHelp), Record(1600, nullptr, UI_CTL_PUSH, &kDocument)},
      [&](HWND dialog) {
        // Set by the script because Run writes layout_ anew with a help context of 0. The help
        // call below has to carry the 77.
        layout_.helpContext = 77;
        EXPECT_TRUE(ctl::Click(GetDlgItem(dialog, 1341)));
        EXPECT_TRUE(ctl::Click(GetDlgItem(dialog, 1600)));
        ctl::Click(GetDlgItem(dialog, 2));
      });
  const auto help = ctl::HelpCalls();
  // Ensures there is a last entry before it is read below.
  ASSERT_EQ(help.size(), helpBefore + 1);
  EXPECT_EQ(help.back().kind, u"html");
  EXPECT_EQ(help.back().file, u"C:\\Drivers\\M640XE.chm");
  EXPECT_EQ(help.back().data, 77u);
  const auto shell = ctl::ShellCalls();
  ASSERT_EQ(shell.size(), shellBefore + 1);
  EXPECT_EQ(shell.back().verb, u"open");
  // The text of string 751, handed to the shell as the file to open.
  EXPECT_EQ(shell.back().file, u"Printing Preferences");
  EXPECT_EQ(shell.back().show, SW_SHOW);
}

}  // namespace

namespace {

// An editable combo takes a typed value within its range as well as a
// picked option (the default font size: one option, 10 pt).
TEST_F(HandlerTest, AnEditableComboTakesTypedValuesInRange) {
  // Three characters are enough for 300 to be typed whole, so that case is refused for its range
  // and not cut short.
  static constexpr UiEditRecord kSizeEdit{UI_EDIT_NUMBER | UI_EDIT_HIDE_ZERO_FRACTION, 3, nullptr,
                                          nullptr, UI_CHECK_ALL};
  // An editable list carries an edit record as well, which rules the typed part as it would a
  // field of its own.
  static constexpr UiListTypeData kEditable{UI_LIST_KIND_OPTIONS, 0, 0, UI_LIST_EDITABLE, &kSizeEdit,
                                            nullptr, nullptr, nullptr};
  static constexpr UiValueKey kSize[] = {{385, 3}};
  const Item combo{1390, 0x85, nullptr, CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, u"", 60, 10, 80, 80};
  struct Case {
    const char* name;
    const char16_t* typed;  // null: the option is picked
    // In tenths of a point: the option 10 pt is stored as 100. The range of 50 to 240 lets 150 in
    // and keeps 300 out.
    LONGLONG stored;
    bool refused;
  } const cases[] = {
      {"a typed value in range", u"150", 150, false},
      {"a typed value beyond the range", u"300", 120, true},
      {"letters", u"ab", 120, true},
      {"the picked option", nullptr, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A value in range that is not one of the options, so the combo has to show it as a plain
    // number, 120, when a typed text is refused.
    Preset(385, 120);
    ctl::ClearMessageBoxCalls();
    std::u16string shown;
    Run({combo, kOk, kCancel}, {Record(1390, kSize, UI_CTL_COMBO, &kEditable)}, [&](HWND dialog) {
      HWND box = GetDlgItem(dialog, 1390);
      if (c.typed != nullptr) ctl::TypeText(box, c.typed);
      else EXPECT_TRUE(ctl::SelectItemText(box, u"10 pt"));
      ctl::Click(GetDlgItem(dialog, 1092));
      shown = ctl::ReadControl(box).text;
    });
    EXPECT_EQ(Stored(385), c.stored);
    if (c.refused) {
      // Needed beside the next check, which an empty list would pass too.
      EXPECT_FALSE(BoxTexts().empty());
      EXPECT_THAT(BoxTexts(), ::testing::Each(u"Enter a value for Default Font Size from 50 to 240."));
      EXPECT_EQ(shown, u"120");
    } else {
      EXPECT_THAT(BoxTexts(), ::testing::IsEmpty());
    }
  }
}

}  // namespace

namespace {

// Defaults that clash with another setting of the sheet are asked about:
// 1-sided printing (the default) does not go with a booklet.
TEST_F(HandlerTest, DefaultsThatClashAreAskedAbout) {
  static constexpr UiValueKey kDuplex[] = {{16, 3}};
  const Item combo{1012, 0x85, nullptr, CBS_DROPDOWNLIST | WS_VSCROLL, u"", 60, 10, 100, 80};
  struct Case {
    const char* name;
    int answer;
    // OK takes the default for 1-sided printing, 1, and the booklet layout goes to 0. Cancel
    // leaves both at 2.
    LONGLONG duplex, layout;
  } const cases[] = {
      {"OK: the booklet goes", IDOK, 1, 0},
      {"Cancel: nothing changes", IDCANCEL, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Long edge together with a booklet is a pair the rules accept, so the one box can come only
    // from the default.
    Preset(16, 2);
    Preset(321, 2);
    ctl::ClearMessageBoxCalls();
    // Queued before the click, as the box comes up and is answered while the click on Defaults is
    // still running.
    ctl::QueueMessageBoxAnswer(c.answer);
    std::u16string shown;
    Run({combo, kOk, kCancel, kDefaults}, {Record(1012, kDuplex, UI_CTL_COMBO, &kMarkedList)},
        [&](HWND dialog) {
          EXPECT_TRUE(ctl::Click(GetDlgItem(dialog, 1090)));
          shown = Shown(dialog, 1012);
          ctl::Click(GetDlgItem(dialog, 1092));
        });
    // One box for both the Defaults click and the OK after it: whichever way the question was
    // answered, the settings agree again and OK asks nothing.
    EXPECT_EQ(ctl::MessageBoxCalls().size(), 1u);
    EXPECT_EQ(Stored(16), c.duplex);
    EXPECT_EQ(Stored(321), c.layout);
    EXPECT_EQ(shown, c.duplex == 1 ? u"Off" : u"Long Edge");
  }
}

}  // namespace

namespace {

// A control's label names its setting (the description's name and the
// suffix; a check box's without one); item 0x9029 leaves its label empty.
TEST_F(HandlerTest, LabelsNameTheSettingOfTheirControl) {
  static constexpr UiValueKey kNoLabel[] = {{0x9029, 1}};
  // Like Record, but with the id of the control that shows the label.
  auto labelled = [](INT id, const UiValueKey* keys, INT type, const void* data, INT label) {
    return UiControlRecord{id, 1, keys, type, nullptr, data, label, UI_ID_NONE, nullptr};
  };
  // The labels start with a text of their own, so the case can tell a label the engine wrote or
  // emptied from one it never touched.
  const std::vector<Item> items = {
      {1327, 0x82, nullptr, 0, u"template text", 10, 12, 45, 10},
      kCopiesField,
      {1200, 0x80, nullptr, BS_AUTOCHECKBOX, u"template text", 10, 30, 150, 10},
      {1201, 0x82, nullptr, 0, u"template text", 10, 50, 100, 10},
      {1202, 0x82, nullptr, 0, u"", 120, 50, 10, 10},
      kOk, kCancel};
  std::u16string copies, tray, none;
  Run(items,
      {labelled(1011, kCopies, UI_CTL_EDIT, &kCopiesEdit, 1327),
       labelled(1199, kOptionalTray, UI_CTL_CHECK, nullptr, 1200),
       labelled(1202, kNoLabel, UI_CTL_CUSTOM, nullptr, 1201)},
      [&](HWND dialog) {
        // The label of a field ends in a colon. The next one is the check box 1200, which is its
        // own label and takes the setting's name without it.
        copies = Shown(dialog, 1327);
        tray = Shown(dialog, 1200);
        // Expected empty, so the template's text has to be removed and not just left standing.
        none = Shown(dialog, 1201);
        ctl::Click(GetDlgItem(dialog, 2));
      });
  EXPECT_EQ(copies, u"Copies:");
  EXPECT_EQ(tray, u"Optional Paper Tray");
  EXPECT_EQ(none, u"");
}

}  // namespace
