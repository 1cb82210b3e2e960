// The print-time identity dialog, played through the window system's
// script as the user would: what it shows when it opens, what each field
// takes and stores, what OK and Cancel leave behind, and a job that asks
// for an identity printing with it in its PJL header.
#include "ui_fixture.h"

#include "ddmid.h"
#include "device/pid_identity.h"
#include "pxl_reader.h"
#include "util/scr.h"

#include <platform/control/dialogs.h>
#include <platform/control/msgbox.h>
#include <platform/control/spool.h>
#include <platform/control/sysinfo.h>
#include <platform/control/ui.h>

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using ::testing::IsEmpty;
using ui_testing::UiTest;

class IdentityDialogTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    InstallPrinter(false);
    settings_ = PrinterSettings();
    ASSERT_TRUE(pds_LoadPrinterData(printer_, &printerData_, db_));
    SetNumber(DDMID_OWNER_PROMPT, 1);
  }

  void SetNumber(WORD ddmid, LONGLONG value) {
    ASSERT_TRUE(ui_WriteSetting(ddmid, settings_.get(), &printerData_, value)) << ddmid;
  }
  void SetText(WORD ddmid, const std::u16string& text) {
    const ULONGLONG slot = reinterpret_cast<ULONGLONG>(text.c_str());
    ASSERT_TRUE(cat_StoreValue(ddmid, settings_.get(), &printerData_,
                               static_cast<LONG>((text.size() + 1) * 2), VALTYPE_STRING, &slot));
  }
  std::u16string Text(WORD ddmid) {
    LPCWSTR text = ui_ReadText(ddmid, settings_.get(), &printerData_);
    return text != nullptr ? text : u"<none>";
  }
  std::u16string Plain(WORD ddmid) {
    const std::u16string stored = Text(ddmid);
    LPWSTR plain = nullptr;
    if (stored.empty() || !scr_ScrambleText(2, stored.c_str(), &plain)) return stored;
    std::u16string out = plain;
    GlobalFree(plain);
    return out;
  }

  // Opens the dialog through the STARTDOC decision and plays `script` in
  // it; answers what the decision answered (1 go on, -1 cancelled).
  INT Run(const std::function<void(HWND)>& script, DWORD faxModel = 0) {
    ctl::QueueDialogScript([&](HWND dialog, DLGPROC) { script(dialog); });
    return ui_PromptPrintIdentity(printer_, nullptr, settings_.get(), &printerData_, db_,
                                  faxModel);
  }
  static HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }
  static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(Item(dialog, id)) != FALSE; }
  static bool Visible(HWND dialog, int id) { return IsWindowVisible(Item(dialog, id)) != FALSE; }
  static std::u16string Shown(HWND dialog, int id) { return ctl::ReadControl(Item(dialog, id)).text; }

  std::unique_ptr<SettingsBuffer> settings_;
  PrinterData printerData_{};
};

// Whether the prompt is shown: the deciding setting of the account mode;
// the dialog's edits are kept on OK, and a cancel fails the job.
TEST_F(IdentityDialogTest, TheAccountModesSettingDecidesAndOkKeepsTheEdits) {
  struct Case {
    const char* name;
    LONGLONG accountMode, withoutAccount, withAccount;
    INT_PTR answer;  // of the dialog
    INT result;
    int shown;
    short copies;  // after the call
  } const cases[] = {
      {"not asked for", 0, 0, 1, 1, 1, 0, 1},
      {"asked for, OK keeps the edits", 0, 1, 0, 1, 1, 1, 7},
      {"asked for, cancelled", 0, 1, 0, 0, -1, 1, 1},
      {"account mode decides by 5165", 1, 0, 1, 1, 1, 1, 7},
      {"account mode, 5165 off", 1, 1, 0, 1, 1, 0, 1},
  };
  static int shown = 0;
  static DWORD accountModeOff = 0;
  static INT_PTR answer = 0;
  for (const Case& c : cases) {
    SetNumber(DDMID_ACCOUNT_MODE, c.accountMode);
    SetNumber(DDMID_OWNER_PROMPT, c.withoutAccount);
    SetNumber(DDMID_ACCOUNT_OWNER_PROMPT, c.withAccount);
    Set(settings_.get(), DDMID_COPIES, 1);
    shown = 0;
    answer = c.answer;
    const UiIdentityPromptFn dialog = [](HWND, const PrintIdentityParams* params) -> INT_PTR {
      ++shown;
      accountModeOff = params->accountModeOff;
      ui_WriteSetting(DDMID_COPIES, params->settings, nullptr, 7);  // the dialog edits its copy
      return answer;
    };
    EXPECT_EQ(
        ui_PromptPrintIdentity(printer_, nullptr, settings_.get(), &printerData_, db_, 0, dialog),
        c.result)
        << c.name;
    EXPECT_EQ(shown, c.shown) << c.name;
    EXPECT_EQ(Get(settings_.get(), DDMID_COPIES), c.copies) << c.name;
    if (c.shown != 0) {
      EXPECT_EQ(accountModeOff, c.accountMode == 0 ? 1u : 0u) << c.name;
    }
  }
}

// What the dialog shows when it opens: the form of the stored mode, the
// kept entries or none, the passwords unscrambled, OK only with a name.
TEST_F(IdentityDialogTest, OpensWithTheStoredFormAndEntries) {
  LPWSTR scrambled = nullptr;
  ASSERT_TRUE(scr_ScrambleText(1, u"4711", &scrambled));
  const std::u16string code = scrambled;
  GlobalFree(scrambled);
  struct Case {
    const char* name;
    LONGLONG keep;    // 5168
    LONGLONG mode;    // 5183
    DWORD faxModel;
    const char16_t* identity;  // 5174 before
    // What the dialog shows:
    const char16_t* shownIdentity;
    const char16_t* shownCode;  // field 3532
    bool firstForm;             // 1343 shown, 3531 hidden
    bool radiosEnabled;
    bool okEnabled;
  } const cases[] = {
      {"entries kept, first form", 1, 0, 0, u"Ann", u"Ann", u"4711", true, true, true},
      {"entries kept, second form", 1, 1, 0, u"Ann", u"Ann", u"4711", false, true, false},
      {"entries not kept: all empty", 0, 1, 0, u"Ann", u"", u"", true, true, false},
      {"a direct-fax job keeps the first form", 1, 1, 1, u"Ann", u"Ann", u"4711", true, false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetNumber(5168, c.keep);
    SetNumber(DDMID_ANONYMOUS_OWNER, c.mode);
    SetText(DDMID_PROMPTED_OWNER, c.identity);
    SetText(DDMID_ACCOUNT_PASSWORD, code);
    Case seen{};
    std::u16string identity, shownCode;
    Run(
        [&](HWND dialog) {
          identity = Shown(dialog, 1343);
          shownCode = Shown(dialog, 3532);
          seen.firstForm = Visible(dialog, 1343) && !Visible(dialog, 3531);
          seen.radiosEnabled = Enabled(dialog, 3552) && Enabled(dialog, 3553);
          seen.okEnabled = Enabled(dialog, 1092);
          ctl::Click(Item(dialog, 1091));
        },
        c.faxModel);
    EXPECT_EQ(identity, c.shownIdentity);
    EXPECT_EQ(shownCode, c.shownCode);
    EXPECT_EQ(seen.firstForm, c.firstForm);
    EXPECT_EQ(seen.radiosEnabled, c.radiosEnabled);
    EXPECT_EQ(seen.okEnabled, c.okEnabled);
  }
}

// Typing into a field: what is stored at once, what is undone, and what
// leaving the field refuses with a message.
TEST_F(IdentityDialogTest, FieldsStoreWhatTheyMayHoldAndUndoTheRest) {
  SetNumber(5168, 1);
  struct Case {
    const char* name;
    int control;
    std::u16string typed;
    WORD setting;
    std::u16string stored;  // after leaving the field (passwords unscrambled)
    bool message;            // leaving it showed a warning
  } const cases[] = {
      {"a name", 1343, u"Ann Lee", DDMID_PROMPTED_OWNER, u"Ann Lee", false},
      {"line ends and characters outside the classes never stand in a name", 1343,
       u"A\rn\nn\u20ac", DDMID_PROMPTED_OWNER, u"Ann", false},
      {"past 32 bytes the keystroke is undone", 1343, std::u16string(40, u'x'),
       DDMID_PROMPTED_OWNER, std::u16string(32, u'x'), false},
      {"the password is kept scrambled", 1347, u"secret", 5175, u"secret", false},
      {"a department of blanks only is refused", 3531, u"   ", 5184, u"Sales", true},
      {"a department code takes digits only", 3532, u"12ab34", DDMID_ACCOUNT_PASSWORD, u"1234",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetNumber(DDMID_ANONYMOUS_OWNER, c.control == 3531 || c.control == 3532 ? 1 : 0);
    SetText(DDMID_PROMPTED_OWNER, u"Ann");
    SetText(5184, u"Sales");
    ctl::ClearMessageBoxCalls();
    std::u16string shown;
    EXPECT_EQ(Run([&](HWND dialog) {
                ctl::TypeText(Item(dialog, c.control), c.typed);
                ctl::Focus(Item(dialog, 1092));
                shown = Shown(dialog, c.control);
                ctl::Click(Item(dialog, 1092));
              }),
              1);
    const std::u16string stored = (c.setting == 5175 || c.setting == DDMID_ACCOUNT_PASSWORD)
                                      ? Plain(c.setting)
                                      : Text(c.setting);
    EXPECT_EQ(stored, c.stored);
    if (c.setting == 5175) {
      EXPECT_NE(Text(5175), u"secret") << "stored in the clear";
    }
    EXPECT_EQ(shown, c.stored) << "the field shows what is stored";
    EXPECT_EQ(ctl::MessageBoxCalls().size(), c.message ? 1u : 0u);
  }
}

// OK keeps the chosen form's entries and clears the other form's; Cancel
// says the job is cancelled and fails it. OK is there only with a name.
TEST_F(IdentityDialogTest, OkClearsTheOtherFormAndCancelFailsTheJob) {
  SetNumber(5168, 1);
  struct Case {
    const char* name;
    int radio;  // the form chosen
    bool ok;
    const char16_t* before[2];  // 5174 and 5184 when the dialog opens
    INT answer;
    const char16_t* after[2];  // in the caller's settings
  } const cases[] = {
      {"first form, OK", 3552, true, {u"", u"Old dept"}, 1, {u"Bob", u""}},
      {"second form, OK", 3553, true, {u"Old", u""}, 1, {u"", u"Bob"}},
      {"cancelled", 3552, false, {u"", u"Old dept"}, -1, {u"", u"Old dept"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetNumber(DDMID_ANONYMOUS_OWNER, 0);
    SetText(DDMID_PROMPTED_OWNER, c.before[0]);
    SetText(5184, c.before[1]);
    ctl::ClearMessageBoxCalls();
    bool okBeforeName = true, okAfterName = false;
    const INT answer = Run([&](HWND dialog) {
      ctl::Click(Item(dialog, c.radio));
      okBeforeName = Enabled(dialog, 1092);
      ctl::TypeText(Item(dialog, c.radio == 3552 ? 1343 : 3531), u"Bob");
      okAfterName = Enabled(dialog, 1092);
      ctl::Click(Item(dialog, c.ok ? 1092 : 1091));
    });
    EXPECT_EQ(answer, c.answer);
    EXPECT_FALSE(okBeforeName);
    EXPECT_TRUE(okAfterName);
    EXPECT_EQ(Text(DDMID_PROMPTED_OWNER), c.after[0]);
    EXPECT_EQ(Text(5184), c.after[1]);
    EXPECT_EQ(ctl::MessageBoxCalls().size(), c.ok ? 0u : 1u) << "the cancel's message";
  }
}

// Help opens the driver's help file by its extension, compared exactly.
TEST_F(IdentityDialogTest, HelpOpensTheDriversHelpFileByItsExtension) {
  struct Case {
    const char16_t* file;
    const char16_t* kind;  // of the help call; empty: none
    UINT command;
  } const cases[] = {
      {u"first.chm", u"html", HH_HELP_CONTEXT},
      {u"second.hlp", u"winhelp", HELP_CONTEXT},
      {u"third.CHM", u"", 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::u16string name = u"Help " + std::u16string(1, static_cast<char16_t>(u'A' + n++));
    ctl::PrinterSetup setup;
    setup.name = name;
    setup.driver_name = u"Vorn " + name;
    setup.driver = {"pxlgfx", {}, u"pxlgfx.dll"};
    setup.data = {{}, ui_testing::kBuiltModules / "M640XE.DDD", u"M640XE.DDD"};
    setup.dependent.push_back({{}, ui_testing::kBuiltModules / "M640XE.DDC", {}});
    const std::filesystem::path helpSource = Root() / (std::to_string(n) + ".help");
    std::ofstream(helpSource) << "help";
    setup.help = {{}, helpSource, c.file};
    ASSERT_EQ(ctl::InstallPrinter(setup), DWORD(ERROR_SUCCESS));
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &printer, nullptr));
    const size_t before = ctl::HelpCalls().size();
    ctl::QueueDialogScript([](HWND dialog, DLGPROC) {
      ctl::Click(GetDlgItem(dialog, 1341));
      ctl::Click(GetDlgItem(dialog, 1091));
    });
    ui_PromptPrintIdentity(printer, nullptr, settings_.get(), &printerData_, db_, 0);
    ClosePrinter(printer);
    const auto calls = ctl::HelpCalls();
    if (std::u16string(c.kind).empty()) {
      EXPECT_EQ(calls.size(), before) << "no help for " << n;
      continue;
    }
    ASSERT_EQ(calls.size(), before + 1);
    EXPECT_EQ(calls.back().kind, c.kind);
    EXPECT_EQ(calls.back().command, c.command);
    EXPECT_EQ(calls.back().data, 42730u);
  }
}

// A job of a printer that asks who prints: the dialog opens at STARTDOC,
// the user types a name, and the job prints with it in its PJL header.
// Whatever is typed, the header gains no command of its own.
class IdentityJobTest : public UiTest {
 protected:
  static constexpr const char16_t* kAsking = u"Asking M640xe";

  void SetUp() override {
    UiTest::SetUp();
    InstallVariant(kAsking, ModelSource({{"model_flags: 0x00440002", "model_flags: 0x02440002"},
                                         {"id: 5164, name: Prompt User, style: 2, default: 1",
                                          "id: 5164, name: Prompt User, style: 2, default: 2"}}));
  }

  // Prints one page, the dialog played by script; the PJL lines of the
  // spooled job (empty when nothing was spooled).
  std::vector<std::string> Print(const std::function<void(HWND)>& script) {
    ctl::QueueDialogScript([&](HWND dialog, DLGPROC) { script(dialog); });
    std::vector<std::string> pjl;
    const size_t before = ctl::SpooledJobs(kAsking).size();
    HDC dc = CreateDCW(nullptr, kAsking, nullptr, nullptr);
    EXPECT_NE(dc, nullptr);
    if (dc == nullptr) return pjl;
    DOCINFOW doc{sizeof(DOCINFOW), u"Minutes", nullptr, nullptr, 0};
    if (StartDocW(dc, &doc) > 0) {
      StartPage(dc);
      PatBlt(dc, 100, 100, 400, 300, BLACKNESS);
      EndPage(dc);
      EndDoc(dc);
    }
    DeleteDC(dc);
    const auto jobs = ctl::SpooledJobs(kAsking);
    if (jobs.size() == before || jobs.back().aborted) return pjl;
    const std::vector<BYTE>& bytes = jobs.back().bytes;
    const pxl::Job job = pxl::ReadJob(bytes);
    EXPECT_THAT(pxl::CheckJob(job, bytes), IsEmpty());
    for (const pxl::Token& t : job.tokens) {
      if (t.kind == pxl::TokenKind::PjlLine) pjl.push_back(t.text);
    }
    return pjl;
  }
};

TEST_F(IdentityJobTest, TheTypedIdentityPrintsInTheJobHeader) {
  struct Case {
    const char* name;
    const char16_t* typed;
    const char* owner;  // expected inside the header's owner line
  } const cases[] = {
      {"a plain name", u"Ann Lee", "Ann Lee"},
      {"a name with PJL-breaking characters", u"Ann\"\r\n@PJL SET COPIES=99",
       "Ann'@PJL SET COPIES=99"},
  };
  size_t plainLines = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> pjl = Print([&](HWND dialog) {
      ctl::TypeText(GetDlgItem(dialog, 1343), c.typed);
      ctl::Click(GetDlgItem(dialog, 1092));
    });
    ASSERT_FALSE(pjl.empty()) << "the job was not printed";
    size_t owners = 0;
    for (const std::string& line : pjl) {
      if (line.find(c.owner) != std::string::npos) ++owners;
      EXPECT_NE(line.rfind("@PJL SET COPIES=99", 0), 0u) << "a command of its own: " << line;
    }
    EXPECT_EQ(owners, 1u);
    if (plainLines == 0) plainLines = pjl.size();
    EXPECT_EQ(pjl.size(), plainLines) << "the same header lines";
  }
  // Cancelled: nothing is printed.
  EXPECT_TRUE(Print([](HWND dialog) { ctl::Click(GetDlgItem(dialog, 1091)); }).empty());
}

}  // namespace
