// The device sheet's configuration page as a user without the printer's
// rights sees it in either account mode, the job owner the login gives,
// and the password that guards the settings lock.
#include "ui_fixture.h"

#include "ddmid.h"
#include "pages/pg_pages.h"

#include <platform/control/dialogs.h>
#include <platform/control/msgbox.h>
#include <platform/control/printui.h>
#include <platform/control/sysinfo.h>
#include <platform/control/ui.h>

#include <cstring>

namespace {

using ui_testing::UiTest;

class ConfigPageTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_FALSE(ctl::InstallModule("compstui", u"C:\\Windows\\System32", u"compstui.dll").empty());
  }
};

// Without the printer's rights: the printer-wide job owner is shown but
// not changed; in account mode each user sets his own.
TEST_F(ConfigPageTest, WithoutRightsOnlyTheUsersOwnJobOwnerCanChange) {
  struct Case {
    const char16_t* printer;
    const char* accountMode;  // default option of setting 5163
    bool source, name, defaults;  // enabled: combo 1061, edit 1343, button 1090
  } const cases[] = {
      {u"Off M640xe", "default: 1", false, false, false},
      {u"On M640xe", "default: 2", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.accountMode));
    // Models that take the owner from the login (capability 0x1000000).
    InstallVariant(c.printer,
                   ModelSource({{"model_flags: 0x00440002", "model_flags: 0x01440002"},
                                {"id: 5163, name: Account Mode, style: 2, default: 1",
                                 std::string("id: 5163, name: Account Mode, style: 2, ") + c.accountMode}}));
    HANDLE user = nullptr;
    ASSERT_TRUE(OpenPrinterW(c.printer, &user, nullptr));
    bool source = !c.source, name = !c.name, defaults = !c.defaults, lock = false;
    std::u16string owner;
    bool readOnly = false;
    ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
      HWND page = ctl::CurrentSheetPage(sheet);
      ctl::DrawWindow(sheet);  // the page is painted as it is shown
      source = ctl::ReadControl(ctl::FindControl(page, 1061)).enabled;
      name = ctl::ReadControl(ctl::FindControl(page, 1343)).enabled;
      defaults = ctl::ReadControl(ctl::FindControl(page, 1090)).enabled;
      lock = ctl::ReadControl(ctl::FindControl(page, 3476)).enabled;
      owner = ctl::ReadControl(ctl::FindControl(page, 1343)).text;
      readOnly = (GetWindowLongW(ctl::FindControl(page, 1343), GWL_STYLE) & ES_READONLY) != 0;
      ctl::PressSheetButton(sheet, IDCANCEL);
    });
    ShowPrinterProperties(user);
    ClosePrinter(user);
    EXPECT_EQ(source, c.source);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(defaults, c.defaults);
    EXPECT_TRUE(lock) << "the lock has its own password";
    EXPECT_EQ(owner, u"User") << "the login name";
    EXPECT_TRUE(readOnly);
  }
}

// Models with account settings keep the job owner in a dialog of its own;
// its OK needs a name unless the print-time prompt asks for one.
TEST_F(ConfigPageTest, TheOwnerDialogNeedsAName) {
  InstallVariant(u"Accounts M640xe",
                 ModelSource({{"model_flags: 0x00440002", "model_flags: 0x02440002"}}));
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Accounts M640xe"), &printer, &all));
  struct Case {
    const char* name;
    const char16_t* typed;  // null: the name edit is left as it is
    size_t warnings;        // "a name is needed"
  } const cases[] = {
      {"no name", nullptr, 1},
      {"a name entered", u"Ann", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctl::ClearMessageBoxCalls();
    bool closedByOk = false;
    ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
      ctl::Click(ctl::FindControl(ctl::CurrentSheetPage(sheet), 3581));
      ctl::PressSheetButton(sheet, IDCANCEL);
    });
    ctl::QueueDialogScript([&](HWND owner, DLGPROC) {
      if (c.typed != nullptr) {
        ctl::SelectItemText(GetDlgItem(owner, 1061), u"Name Entered");
        ctl::TypeText(GetDlgItem(owner, 1343), c.typed);
      }
      ctl::Click(GetDlgItem(owner, 1092));
      // Refused: the warning is up and the dialog stays until cancelled.
      if (!ctl::MessageBoxCalls().empty()) ctl::Click(GetDlgItem(owner, 1091));
    });
    ShowPrinterProperties(printer);
    for (const ctl::DialogCall& call : ctl::DialogCalls()) {
      if (call.template_name == u"#3520") closedByOk = call.result == IDOK;
    }
    EXPECT_EQ(closedByOk, c.warnings == 0);
    EXPECT_EQ(ctl::MessageBoxCalls().size(), c.warnings);
  }
  ClosePrinter(printer);
}

TEST_F(ConfigPageTest, TheLoginGivesTheOwnerOrThePlaceholder) {
  struct Case {
    const char16_t* login;
    INT limit;
    const char16_t* owner;
  } const cases[] = {
      {u"maria", 31, u"maria"},
      {u"maria.lopez-garcia", 8, u"maria.lo"},
      {u"ann\u20aclee", 31, u"FumsmthYahg"},
      {u"ann\u20aclee", 4, u"Fums"},
  };
  for (const Case& c : cases) {
    ctl::SetUserName(c.login);
    EXPECT_EQ(pg_DefaultJobOwnerText(c.limit), c.owner);
  }
}

// The lock on the page: its toggle holds only with the password; a wrong
// one, and then Cancel, leaves the lock as it was.
TEST_F(ConfigPageTest, TheLockTogglesOnlyWithThePassword) {
  InstallPrinter(true, PRINTER_ATTRIBUTE_LOCAL, "pxlgfx");
  PrinterData data{};
  ASSERT_TRUE(pds_LoadPrinterData(printer_, &data, db_));
  const WCHAR password[13] = u"Lock42";
  auto* field = reinterpret_cast<BYTE*>(&data) + 4440;
  std::memcpy(field, password, sizeof password);
  for (size_t i = 0; i < sizeof password; ++i) field[i] = static_cast<BYTE>(~field[i]);
  ASSERT_TRUE(pds_SavePrinterData(printer_, &data, TRUE));
  struct Case {
    const char* name;
    const char16_t* typed;
    LONGLONG stored;  // 5186 after OK; the lock starts off
  } const cases[] = {
      {"a wrong password, then Cancel", u"lock42", 0},
      {"the password", u"Lock42", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool checked = false;
    ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
      ctl::Click(ctl::FindControl(ctl::CurrentSheetPage(sheet), 3476));
      checked = ctl::ReadControl(ctl::FindControl(ctl::CurrentSheetPage(sheet), 3476)).check == BST_CHECKED;
      ctl::PressSheetButton(sheet, IDOK);
    });
    ctl::QueueDialogScript([&](HWND lock, DLGPROC) {
      ctl::TypeText(GetDlgItem(lock, 3501), c.typed);
      ctl::Click(GetDlgItem(lock, IDOK));
      if (!ctl::ModalWindows().empty() && ctl::ModalWindows().back() == lock)
        ctl::Click(GetDlgItem(lock, IDCANCEL));
    });
    ShowPrinterProperties(printer_);
    EXPECT_EQ(checked, c.stored == 1) << "the box shows what holds";
    PrinterData after{};
    ASSERT_TRUE(pds_LoadPrinterData(printer_, &after, db_));
    LONGLONG lock = -1;
    ASSERT_TRUE(ui_ReadSetting(DDMID_USER_SCOPE, nullptr, &after, &lock));
    EXPECT_EQ(lock, c.stored);
  }
}

// The settings lock's password: stored complemented in the printer data;
// only the same text ends the dialog with OK, a wrong one is said so and
// the dialog stays until cancelled.
TEST_F(ConfigPageTest, TheSettingsLockOpensOnlyWithItsPassword) {
  struct Case {
    const char* name;
    const char16_t* stored;  // null: the field never written
    const char16_t* typed;
    INT_PTR ended;
    size_t warnings;
  } const cases[] = {
      {"the same text", u"Lock42", u"Lock42", IDOK, 0},
      {"another text", u"Lock42", u"lock42", IDCANCEL, 1},
      {"never written: nothing matches", nullptr, u"", IDCANCEL, 1},
      {"twelve characters", u"abcdefghijkl", u"abcdefghijkl", IDOK, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto settings = std::make_unique<SettingsBuffer>();
    auto printerData = std::make_unique<PrinterData>();
    std::memset(printerData.get(), 0, sizeof(PrinterData));
    if (c.stored != nullptr) {
      WCHAR field[13] = {};
      std::memcpy(field, c.stored, std::char_traits<char16_t>::length(c.stored) * 2);
      auto* bytes = reinterpret_cast<BYTE*>(printerData.get()) + 4440;
      std::memcpy(bytes, field, sizeof field);
      for (size_t i = 0; i < sizeof field; ++i) bytes[i] = static_cast<BYTE>(~bytes[i]);
    }
    UiDispatchContext context{};
    context.settings = settings.get();
    context.printerData = printerData.get();
    ctl::ClearMessageBoxCalls();
    ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
      ctl::TypeText(GetDlgItem(dialog, 3501), c.typed);
      ctl::Click(GetDlgItem(dialog, IDOK));
      if (!ctl::ModalWindows().empty()) ctl::Click(GetDlgItem(dialog, IDCANCEL));
    });
    const INT_PTR ended = DialogBoxParamW(utl_GetResourceModule(), MAKEINTRESOURCEW(538), nullptr,
                                          dlg_SettingsLockPasswordProc,
                                          reinterpret_cast<LPARAM>(&context));
    EXPECT_EQ(ended, c.ended);
    EXPECT_EQ(ctl::MessageBoxCalls().size(), c.warnings);
  }
}

}  // namespace

namespace {

// The configuration page's two buttons open the font substitution table
// and the user-defined papers; their Cancel leaves the page open.
TEST_F(ConfigPageTest, ItsButtonsOpenTheFontSubstitutionAndThePaperSizes) {
  InstallPrinter(true, PRINTER_ATTRIBUTE_LOCAL, "pxlgfx");
  struct Case {
    int button;
    const char16_t* dialog;  // the template that opens
    int cancel;
  } const cases[] = {
      {1064, u"#513", 1308},
      {1065, u"#514", 1305},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    const size_t before = ctl::DialogCalls().size();
    bool pageStayed = false;
    ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
      ctl::Click(ctl::FindControl(ctl::CurrentSheetPage(sheet), c.button));
      pageStayed = ctl::CurrentSheetPage(sheet) != nullptr;
      ctl::PressSheetButton(sheet, IDCANCEL);
    });
    ctl::QueueDialogScript([&](HWND dialog, DLGPROC) { ctl::Click(GetDlgItem(dialog, c.cancel)); });
    ShowPrinterProperties(printer_);
    bool opened = false;
    const std::vector<ctl::DialogCall> calls = ctl::DialogCalls();
    for (size_t i = before; i < calls.size(); ++i) opened |= calls[i].template_name == c.dialog;
    EXPECT_TRUE(opened);
    EXPECT_TRUE(pageStayed);
  }
}

}  // namespace
