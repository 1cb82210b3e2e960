// The print-time checks at the start of a job, through whole jobs of the
// platform's core driver with both plug-ins: the job type against the
// stored user name and the storage device, and the outside account tool.
#include "psui_fixture.h"

#include "acctool.h"

#include <platform/control/msgbox.h>

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace psui::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;


class PromptTest : public UiPrinterTest {
 protected:
  void SetUp() override {
    UiPrinterTest::SetUp();
    InstallPrinter();
  }
  // The job, or "" when the document events cancelled it.
  std::string PrintJobType(const char* job_type) {
    std::vector<BYTE> devmode = Devmode(DMPAPER_A4);
    EXPECT_TRUE(SetJobTypeKeyword(PartOf(devmode), job_type));
    // Two copies: a proof of one copy is none (printed normally, unasked).
    reinterpret_cast<DEVMODEW*>(devmode.data())->dmCopies = 2;
    std::string error;
    const std::vector<BYTE> job = Print(kSample, {0}, &error, 1.0, 0, {}, &devmode);
    return std::string(job.begin(), job.end());
  }
  void SetCapability(DWORD capability) {
    Printer p(this);
    DWORD words[4] = {capability, 0, 0, 0};
    ASSERT_EQ(SetPrinterDataW(p.handle, u"OEMSupportCapability", REG_BINARY, reinterpret_cast<BYTE*>(words),
                              sizeof words),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
};

TEST_F(PromptTest, StoredJobsWithoutUserNameOrStorageAskBeforePrintingNormally) {
  struct Row {
    const char* name;
    const char* job_type;
    bool user_name;
    bool disk;
    std::vector<int> answers;     // the message boxes' answers, in order
    size_t boxes;                 // message boxes shown
    const char* first_box_words;  // ASCII words of the first box's text
    bool printed;
    bool held;
  };
  const Row rows[] = {
      {"proof without a user name, printed normally", "Proof", false, true, {IDYES}, 1, "Haluatko silti", true, false},
      {"proof without a user name, refused", "Proof", false, true, {IDNO}, 1, "Haluatko silti", false, false},
      {"delay without a disk asks about the disk only", "Delay", false, false, {IDNO}, 1, "tallennuslaite", false,
       false},
      // Without the storage device no job is kept, whoever its user: the
      // one question is the device's, its default answer cancels.
      {"secure, no name and no disk, printed normally", "Secure", false, false, {IDYES}, 1, "tallennuslaite", true,
       false},
      {"secure, no name and no disk, refused", "Secure", false, false, {IDNO}, 1, "tallennuslaite", false, false},
      {"proof with a name and no disk", "Proof", true, false, {IDYES}, 1, "tallennuslaite", true, false},
      {"secure with name and disk: no question", "Secure", true, true, {}, 0, "", true, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ctl::ClearMessageBoxCalls();
    SetInstalledOptions(row.disk ? std::string("Option2\0HardDisk\0\n", 18) : std::string("Option2\0None\0\n", 14));
    {
      Printer p(this);
      PrinterDataValue values(p.handle);
      ASSERT_TRUE(values.SetSecurePrintUserName(row.user_name ? u"alice-s" : u"", DATASOURCE_USER));
      ASSERT_TRUE(values.SetSecurePrintPIN(u"4711", DATASOURCE_USER));
    }
    for (int answer : row.answers) ctl::QueueMessageBoxAnswer(answer);
    const std::string job = PrintJobType(row.job_type);
    const auto boxes = ctl::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), row.boxes);
    if (!boxes.empty()) {
      EXPECT_NE(boxes[0].text.find(std::u16string(row.first_box_words, row.first_box_words +
                                                                            std::strlen(row.first_box_words))),
                std::u16string::npos);
    }
    EXPECT_EQ(!job.empty(), row.printed);
    if (row.printed) {
      EXPECT_EQ(job.find("HOLD=") != std::string::npos, row.held);
    }
  }
}

// A printer whose administrator asks each user at print time: the answers
// typed into "Enter User Details" reach the job's header as its owner.
TEST_F(PromptTest, TheUserDetailsTypedAtPrintTimeReachTheJob) {
  SetCapability(0x93E7C | 0x20000);
  {
    Printer p(this);
    PrinterDataValue values(p.handle);
    JobAccountInfo account;
    InitJobAccountInfo(&account);
    account.Flags |= 0x2;  // prompt the user
    // The printer keeps per-user settings (account mode 1): the user's own.
    ASSERT_TRUE(values.SetJobAccountMode(1, DATASOURCE_PRINTERDATA));
    ASSERT_TRUE(values.WriteJobAccountInfo(&account, DATASOURCE_USER));
  }
  bool prompted = false;
  ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
    prompted = true;
    HWND user = GetDlgItem(dialog, 10303);
    ctl::Focus(user);
    ctl::TypeText(user, u"bob");
    HWND password = GetDlgItem(dialog, 10208);
    ctl::Focus(password);
    ctl::TypeText(password, u"1234");
    ctl::Click(GetDlgItem(dialog, 10000));
  });
  const std::string job = PrintJobType("Normal");
  EXPECT_TRUE(prompted);
  ASSERT_FALSE(job.empty());
  const std::string header = job.substr(0, job.find("@PJL ENTER LANGUAGE"));
  EXPECT_THAT(header, HasSubstr("bob"));
  // The answers are kept for the next prompt, the password obscured.
  Printer p(this);
  PrinterDataValue values(p.handle);
  JobAccountInfo stored;
  InitJobAccountInfo(&stored);
  ASSERT_TRUE(values.ReadJobAccountInfo(&stored, DATASOURCE_USER));
  EXPECT_EQ(std::u16string(stored.PopupUserId), u"bob");
  EXPECT_NE(std::u16string(stored.PopupPassword), u"1234") << "stored obscured";
}

TEST_F(PromptTest, ACancelledUserDetailsPromptCancelsTheJob) {
  SetCapability(0x93E7C | 0x20000);
  {
    Printer p(this);
    PrinterDataValue values(p.handle);
    JobAccountInfo account;
    InitJobAccountInfo(&account);
    account.Flags |= 0x2;
    ASSERT_TRUE(values.SetJobAccountMode(1, DATASOURCE_PRINTERDATA));
    ASSERT_TRUE(values.WriteJobAccountInfo(&account, DATASOURCE_USER));
  }
  ctl::QueueDialogScript([&](HWND dialog, DLGPROC) { ctl::Click(GetDlgItem(dialog, 10001)); });
  EXPECT_TRUE(PrintJobType("Normal").empty());
}

class AccountToolPromptTest : public PromptTest {
 protected:
  void SetUp() override {
    PromptTest::SetUp();
    const std::u16string path = ctl::InstallModule("account", u"C:\\Program Files\\Vorn\\Account");
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(ctl::RegisterInprocServer(CLSID_AccountTool, path), static_cast<DWORD>(ERROR_SUCCESS));
    tool_ = LoadLibraryW(path.c_str());
    ASSERT_NE(tool_, nullptr);
    Export<void (*)()>("account_Reset")();
    SetCapability(0x93E7C | 0x100000);
    // The administrator switched the tool on (bit 0x2 of the first word).
    Printer p(this);
    DWORD words[4] = {0x2, 0, 0, 0};
    ASSERT_EQ(SetPrinterDataW(p.handle, u"OEMEnableFunction", REG_BINARY, reinterpret_cast<BYTE*>(words),
                              sizeof words),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  void TearDown() override {
    if (tool_ != nullptr) FreeLibrary(tool_);
    PromptTest::TearDown();
  }
  template <typename F>
  F Export(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(tool_, name)));
  }
  void Reply(const std::string& entries, HRESULT result) {
    Export<void (*)(const char*, DWORD, HRESULT)>("account_SetReply")(entries.data(),
                                                                       static_cast<DWORD>(entries.size()), result);
  }
  std::string Calls() {
    char text[4096] = {};
    Export<DWORD (*)(char*, DWORD)>("account_Calls")(text, sizeof text);
    return text;
  }
  HMODULE tool_ = nullptr;
};

TEST_F(AccountToolPromptTest, TheToolGetsTheFieldRulesAndItsConfirmationLetsTheJobGo) {
  Reply(std::string("UserID=bob\0AccountID=42\0Password=pw12\0\0", 40), S_OK);
  const std::string job = PrintJobType("Normal");
  EXPECT_FALSE(job.empty());
  const std::string calls = Calls();
  EXPECT_THAT(calls, HasSubstr("UserID"));
  EXPECT_THAT(calls, HasSubstr("ValidLength=4-12"));
  EXPECT_THAT(calls, HasSubstr("NullValid=False"));
  EXPECT_THAT(calls, HasSubstr("Prompt"));
}

TEST_F(AccountToolPromptTest, ACancelledToolCancelsTheJob) {
  Reply(std::string("UserID=bob\0\0", 12), S_FALSE);
  EXPECT_TRUE(PrintJobType("Normal").empty());
}

}  // namespace
}  // namespace psui::testing
