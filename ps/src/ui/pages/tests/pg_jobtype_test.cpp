// The job-type dialogs opened from the Paper/Output page as a user opens
// them: secure, proof and delayed printing.
#include "pg_fixture.h"
#include "pg_pages.h"

#include <platform/control/msgbox.h>
#include <platform/control/ui.h>

#include <functional>

namespace pgtest {
namespace {

class JobTypeTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    model_.AddList("$JobType", {"Normal", "Secure", "Proof", "Delay"});
    model_.AddList("!JobTypeButton", {});
    model_.AddList("$SpecifyDocName", {"Auto", "Specify"});
    // Text features have no options. Indexing the map creates each one, and that alone makes
    // HasItem true.
    for (const char* text : {"$StoredJobUserId", "$StoredJobPassword", "$DocumentName"}) {
      model_.features[text].name = u"text";
    }
    // Stands for no time set: the delay dialog opens at 00:00 with it.
    model_.features["$StartPrintTime"].selection = 0xFFFF;
  }
  // Chooses `job_type` on the Paper/Output page; `script` plays the user in
  // the dialog that opens.
  void Choose(const char16_t* job_type, const std::function<void(HWND)>& script) {
    pg::PaperOutputPage page(&context_);
    RunSheet(&page, pg::kPaperOutputTemplate, [&](HWND sheet, HWND window) {
      // The dialog's script is queued from inside the sheet's, before the choice that opens the
      // dialog. Pumping before OK lets messages the choice has posted be handled while the page is
      // still open.
      ctl::QueueDialogScript([&](HWND dialog, DLGPROC) { script(dialog); });
      EXPECT_TRUE(ctl::SelectItemText(GetDlgItem(window, 10902), job_type));
      ctl::PumpMessages();
      ctl::PressSheetButton(sheet, IDOK);
    });
  }
  static void Type(HWND dialog, int id, const char16_t* text) {
    HWND edit = GetDlgItem(dialog, id);
    ctl::Focus(edit);
    ctl::TypeText(edit, text);
  }
};

TEST_F(JobTypeTest, SecurePrintTakesAPasswordOnlyWithAUserId) {
  // Each flag starts at the opposite of what is expected, so a script that never ran fails the
  // test.
  bool password_enabled_before = true;
  bool password_enabled_after = false;
  bool name_enabled = true;
  Choose(u"Secure (name)", [&](HWND dialog) {
    password_enabled_before = ctl::ReadControl(GetDlgItem(dialog, 11106)).enabled;
    // $SpecifyDocName is at its first option, Auto, which leaves the name field disabled.
    name_enabled = ctl::ReadControl(GetDlgItem(dialog, 11110)).enabled;
    Type(dialog, 11104, u"alice");
    ctl::PumpMessages();
    password_enabled_after = ctl::ReadControl(GetDlgItem(dialog, 11106)).enabled;
    Type(dialog, 11106, u"12x34");  // a letter is refused while typing
    ctl::Click(GetDlgItem(dialog, pg::kIdOk));
  });
  ASSERT_EQ(ctl::DialogCalls().size(), 1u);
  EXPECT_EQ(ctl::DialogCalls()[0].template_name, u"#11100");
  EXPECT_FALSE(password_enabled_before);
  EXPECT_TRUE(password_enabled_after);
  EXPECT_FALSE(name_enabled) << "the document name is taken from the document";
  EXPECT_EQ(model_.features["$StoredJobUserId"].text, u"alice");
  EXPECT_EQ(model_.features["$StoredJobPassword"].text, u"1234");
  EXPECT_EQ(model_.Current("$JobType"), "Secure");
}

TEST_F(JobTypeTest, CancellingProofPrintWithoutAUserIdGoesBackToANormalJob) {
  Choose(u"Proof (name)", [&](HWND dialog) { ctl::Click(GetDlgItem(dialog, pg::kIdCancel)); });
  const auto boxes = ctl::MessageBoxCalls();
  ASSERT_EQ(boxes.size(), 1u);
  // The message shown without a policy speaks of going back to a normal job; the policy test below
  // checks that the same word is absent.
  EXPECT_NE(boxes[0].text.find(u"normaaliksi"), std::u16string::npos);
  EXPECT_EQ(model_.Current("$JobType"), "Normal");
}

TEST_F(JobTypeTest, UnderAJobTypePolicyProofPrintStaysOpenUntilAUserIdIsGiven) {
  // The policy entry blocks the way back to Normal: Cancel shows one message and leaves the dialog
  // up, and the dialog ends with OK once a user ID is typed.
  model_.policy["$JobType"] = true;
  bool open_after_cancel = false;
  Choose(u"Proof (name)", [&](HWND dialog) {
    ctl::Click(GetDlgItem(dialog, pg::kIdCancel));
    open_after_cancel = IsWindowVisible(dialog) != FALSE;
    Type(dialog, 11104, u"bob");
    ctl::Click(GetDlgItem(dialog, pg::kIdOk));
  });
  EXPECT_TRUE(open_after_cancel);
  ASSERT_EQ(ctl::MessageBoxCalls().size(), 1u);
  EXPECT_EQ(ctl::MessageBoxCalls()[0].text.find(u"normaaliksi"), std::u16string::npos);
  EXPECT_EQ(model_.Current("$JobType"), "Proof");
  EXPECT_EQ(model_.features["$StoredJobUserId"].text, u"bob");
}

TEST_F(JobTypeTest, DelayedPrintStoresHourAndMinute) {
  std::u16string shown;
  Choose(u"Delay (name)", [&](HWND dialog) {
    shown = ItemText(dialog, 11112);
    Type(dialog, 11112, u"07:30");
    // Focus moves on first, so that the time field is left, as when a user tabs away, before OK is
    // clicked.
    ctl::Focus(GetDlgItem(dialog, 11108));
    ctl::Click(GetDlgItem(dialog, pg::kIdOk));
  });
  EXPECT_EQ(shown, u"00:00") << "no time yet";
  // The hour is in the high byte and the minute in the low one: 07:30 is 7 * 256 + 30 = 1822.
  EXPECT_EQ(model_.features["$StartPrintTime"].selection, 7 * 256 + 30);
  EXPECT_EQ(model_.Current("$JobType"), "Delay");
}

}  // namespace
}  // namespace pgtest
