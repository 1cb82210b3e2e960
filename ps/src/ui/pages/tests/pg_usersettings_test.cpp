// The "Enter User Details" prompt and the "Detailed User Settings" dialog
// on their record, played as a user plays them.
#include "pg_fixture.h"
#include "pg_dialog.h"
#include "pg_usersettings.h"

#include <platform/control/msgbox.h>
#include <platform/control/ui.h>

#include <functional>

namespace pgtest {
namespace {

// These tests drive the user-details prompt and the detailed settings dialog through scripted
// typing and clicks, then check what reached the shared record. Each test queues a script first
// and opens the dialog afterwards; the script reads or edits the controls and closes the dialog,
// and the expectations follow on the return value and the record. SetUp fills the record with
// known answers and loads the limits that TearDown frees again.
class UserSettingsTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    record_.resources = resources_;
    record_.limits = pg::LoadUserSettingsLimits(0);
    ASSERT_NE(record_.limits, nullptr);
    lstrcpynW(record_.login_name, u"jdoe", 33);
    lstrcpynW(record_.user_id, u"before", 33);
    lstrcpynW(record_.password, u"9999", 13);
  }
  void TearDown() override {
    pg::FreeUserSettingsLimits(record_.limits);
    PageTest::TearDown();
  }
  static void Type(HWND dialog, int id, const char16_t* text) {
    HWND edit = GetDlgItem(dialog, id);
    ctl::Focus(edit);
    ctl::TypeText(edit, text);
  }
  pg::UserSettingsData record_;
};

TEST_F(UserSettingsTest, ThePromptStartsEmptyUnlessAskedToShowThePreviousAnswers) {
  std::u16string shown;
  ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
    shown = ItemText(dialog, 10303);
    Type(dialog, 10303, u"bob");
    Type(dialog, 10208, u"1234");
    ctl::Click(GetDlgItem(dialog, pg::kIdOk));
  });
  EXPECT_TRUE(pg::ShowUserDetailsPrompt(nullptr, resources_, &record_));
  // SetUp left "before" in the record, so an empty field shows that the stored name was held back
  // and not that there was none.
  EXPECT_EQ(shown, u"");
  EXPECT_EQ(std::u16string(record_.user_id), u"bob");
  EXPECT_EQ(std::u16string(record_.password), u"1234");

  record_.show_previous = 1;
  record_.hide_owner_name = 1;
  ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
    shown = ItemText(dialog, 10303);
    ctl::Click(GetDlgItem(dialog, pg::kIdCancel));
  });
  EXPECT_FALSE(pg::ShowUserDetailsPrompt(nullptr, resources_, &record_));
  EXPECT_EQ(shown, u"*") << "a hidden owner name";
  EXPECT_EQ(std::u16string(record_.user_id), u"bob") << "cancel keeps the record";
}

TEST_F(UserSettingsTest, ThePromptRefusesAShortPasswordAndUndoesALongOne) {
  std::vector<ctl::MessageBoxCall> boxes;
  std::u16string long_password;
  ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
    Type(dialog, 10303, u"bob");
    Type(dialog, 10208, u"12");
    ctl::Click(GetDlgItem(dialog, pg::kIdOk));
    // The calls are copied after the refused OK and before the second one, so the single box
    // expected below belongs to the two-character password. The dialog has to survive that first
    // OK, or the typing that follows would have no field.
    boxes = ctl::MessageBoxCalls();
    Type(dialog, 10208, u"1234567890123");  // the thirteenth character is undone
    // The field held "12" before. The expected "123456789012" therefore also shows that the typing
    // replaced the old text, since appending would have given "121234567890".
    long_password = ItemText(dialog, 10208);
    ctl::Click(GetDlgItem(dialog, pg::kIdOk));
  });
  EXPECT_TRUE(pg::ShowUserDetailsPrompt(nullptr, resources_, &record_));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find(u"4 to 12"), std::u16string::npos);
  EXPECT_EQ(long_password, u"123456789012");
  EXPECT_EQ(std::u16string(record_.password), u"123456789012");
}

TEST_F(UserSettingsTest, DetailedSettingsShowTheLoginNameReadOnlyAndFollowTheDisabledMask) {
  struct Row {
    const char* name;
    DWORD mask;
    SHORT prompt;
    bool owner_combo_enabled;
    bool password_enabled;
    bool flags_enabled;
  };
  // A mask of 0 with prompt 1 closes the owner and password fields and opens the flags, while mask
  // 255 closes all three whatever the prompt says.
  const Row rows[] = {
      {"everything open", 0, 0, true, true, false},
      {"prompting: the answers are asked at print time", 0, 1, false, false, true},
      {"no permission", 255, 0, false, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    record_.disabled_mask = row.mask;
    record_.prompt = row.prompt;
    // Choice 0 shows the login name "jdoe"; choice 1, used in the next test, shows the record's
    // user_id.
    record_.owner_choice = 0;
    ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
      EXPECT_EQ(ItemText(dialog, 10206), u"jdoe");
      EXPECT_EQ(ctl::ReadControl(GetDlgItem(dialog, 10204)).enabled, row.owner_combo_enabled);
      EXPECT_EQ(ctl::ReadControl(GetDlgItem(dialog, 10208)).enabled, row.password_enabled);
      EXPECT_EQ(ctl::ReadControl(GetDlgItem(dialog, 10215)).enabled, row.flags_enabled);
      EXPECT_EQ(ctl::ReadControl(GetDlgItem(dialog, pg::kIdRestoreDefaults)).enabled, row.mask != 255);
      ctl::Click(GetDlgItem(dialog, pg::kIdCancel));
    });
    EXPECT_FALSE(pg::OpenUserSettingsDialog(nullptr, &record_));
  }
}

TEST_F(UserSettingsTest, DetailedSettingsTakeATypedOwnerNameOnlyAtOkWithChanges) {
  record_.owner_choice = 1;
  ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
    EXPECT_EQ(ItemText(dialog, 10206), u"before");
    Type(dialog, 10206, u"alice");
    ctl::Click(GetDlgItem(dialog, pg::kIdOk));
  });
  EXPECT_TRUE(pg::OpenUserSettingsDialog(nullptr, &record_));
  EXPECT_EQ(std::u16string(record_.user_id), u"alice");
  // Opened and closed with OK without a change: nothing handed back.
  ctl::QueueDialogScript([&](HWND dialog, DLGPROC) { ctl::Click(GetDlgItem(dialog, pg::kIdOk)); });
  // The record still holds choice 1 and "alice", so FALSE here means "no change" and not
  // "cancelled".
  EXPECT_FALSE(pg::OpenUserSettingsDialog(nullptr, &record_));
}

}  // namespace
}  // namespace pgtest
