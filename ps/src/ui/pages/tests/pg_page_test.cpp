// The framework, its controls and the Paper/Output page and mixed-size
// dialog on the window system, driven as a user drives them, over a
// feature model of the test's own.
#include "pg_fixture.h"
#include "pg_pages.h"

#include <platform/control/msgbox.h>
#include <platform/control/ui.h>

#include <functional>

namespace pgtest {
namespace {

class PaperPageTest : public PageTest {
 protected:
  // AddList leaves each list at its first option, so the page opens with A4, no duplex, the Auto
  // slot, no staple and a Normal job unless the test changes the model before it calls RunPage.
  void SetUp() override {
    PageTest::SetUp();
    model_.AddList("PageSize", {"A4", "Letter", "A3", "CustomPageSize"});
    model_.AddList("Duplex", {"None", "DuplexNoTumble", "DuplexTumble"});
    model_.AddList("InputSlot", {"Auto", "Tray1", "Tray2"});
    model_.AddList("$UIStaple", {"None", "UpperLeftSinglePort", "MixStapleSingle", "MixStapleDouble"});
    model_.AddList("$JobType", {"Normal", "Secure", "Proof", "Delay"});
    model_.AddList("!MixSizeButton", {});
  }

  // Runs the Paper/Output page in a sheet with `script` playing the user.
  INT_PTR RunPage(const std::function<void(HWND sheet, HWND page)>& script) {
    pg::PaperOutputPage page(&context_);
    return RunSheet(&page, pg::kPaperOutputTemplate, script);
  }

  static std::vector<std::u16string> Items(HWND page, int id) {
    return ctl::ReadControl(GetDlgItem(page, id)).items;
  }
  static int Selection(HWND page, int id) { return ctl::ReadControl(GetDlgItem(page, id)).selection; }
};

TEST_F(PaperPageTest, ListsShowTheModelsOptionsAndAChoiceReachesIt) {
  model_.features["Duplex"].options[1].state = pg::kStateHidden;  // hidden before the current one
  // With option 1 hidden, model index 2 appears at list position 1. The page has to translate
  // between the two both ways, when it shows the selection and when it stores a choice.
  model_.features["Duplex"].selection = 2;
  RunPage([&](HWND sheet, HWND page) {
    EXPECT_EQ(Items(page, 10913), (std::vector<std::u16string>{u"None (name)", u"DuplexTumble (name)"}));
    EXPECT_EQ(Selection(page, 10913), 1) << "the position among the shown options";
    EXPECT_TRUE(ctl::SelectItemText(GetDlgItem(page, 10909), u"Tray2 (name)"));
    EXPECT_TRUE(ctl::SelectItemText(GetDlgItem(page, 10913), u"None (name)"));
    EXPECT_TRUE(ctl::PressSheetButton(sheet, IDOK));
  });
  EXPECT_EQ(model_.Current("InputSlot"), "Tray2");
  EXPECT_EQ(model_.Current("Duplex"), "None");
  // Two choices were made, yet OK commits once and the model is initialised once for the page.
  EXPECT_EQ(model_.commits, 1);
  EXPECT_EQ(model_.initialised, 1);
}

TEST_F(PaperPageTest, AChoiceTheModelRefusesIsUndoneOnScreen) {
  // A conflicting option is still offered in the list, but SetOption refuses it; the page must
  // then put the model's selection, None, back on the screen.
  model_.features["Duplex"].options[2].state = pg::kStateConflict;
  RunPage([&](HWND sheet, HWND page) {
    EXPECT_TRUE(ctl::SelectItemText(GetDlgItem(page, 10913), u"DuplexTumble (name)"));
    EXPECT_EQ(ctl::ReadControl(GetDlgItem(page, 10913)).text, u"None (name)");
    EXPECT_TRUE(ctl::PressSheetButton(sheet, IDCANCEL));
  });
  EXPECT_EQ(model_.Current("Duplex"), "None");
  // FakeModel records every accepted option change, so an empty list shows that nothing was
  // written, not even for a moment.
  EXPECT_TRUE(model_.changes.empty());
}

TEST_F(PaperPageTest, FeaturesTheModelLacksLeaveNoControl) {
  RunPage([&](HWND sheet, HWND page) {
    for (int id : {10911, 10910, 10935, 10917, 10921, 10923}) {  // media type, colour, punch, fold, bin
      EXPECT_FALSE(ctl::ReadControl(GetDlgItem(page, id)).visible) << id;
    }
    // The counter-check: PageSize is in the model, so its list stays visible.
    EXPECT_TRUE(ctl::ReadControl(GetDlgItem(page, 10907)).visible);
    ctl::PressSheetButton(sheet, IDCANCEL);
  });
}

TEST_F(PaperPageTest, WithoutTheRightToChangeEveryFeatureIsDisabledButLaunchersStay) {
  // The right belongs to the context the page is built on, so it is set before RunPage.
  context_.may_change = false;
  RunPage([&](HWND sheet, HWND page) {
    // The lists of SetUp: page size, slot, duplex, staple and job type. They stay visible so that
    // the settings can be read, but take no input.
    for (int id : {10907, 10909, 10913, 10915, 10902}) {
      const auto view = ctl::ReadControl(GetDlgItem(page, id));
      EXPECT_TRUE(view.visible) << id;
      EXPECT_FALSE(view.enabled) << id;
    }
    EXPECT_FALSE(ctl::ReadControl(GetDlgItem(page, pg::kIdRestoreDefaults)).enabled);
    EXPECT_TRUE(ctl::ReadControl(GetDlgItem(page, 10924)).enabled) << "the mixed-size button";
    ctl::PressSheetButton(sheet, IDCANCEL);
  });
}

TEST_F(PaperPageTest, RestoreDefaultsCoversExactlyThePagesFeatures) {
  // Only the current selection moves to 1; the default is still 0, which is what the restore has
  // to bring back.
  model_.features["Duplex"].selection = 1;
  model_.AddList("QVBrightness", {"0", "1"}).selection = 1;  // not on this page
  RunPage([&](HWND sheet, HWND page) {
    EXPECT_TRUE(ctl::Click(GetDlgItem(page, pg::kIdRestoreDefaults)));
    EXPECT_EQ(Selection(page, 10913), 0) << "the page shows the defaults at once";
    ctl::PressSheetButton(sheet, IDOK);
  });
  // The order is the page's own, not that of SetUp, which adds Duplex before InputSlot. Features
  // the model lacks are not asked for: FakeModel would have recorded them.
  EXPECT_EQ(model_.restored, (std::vector<std::string>{"PageSize", "InputSlot", "Duplex", "$UIStaple",
                                                        "!MixSizeButton", "$JobType"}));
  EXPECT_EQ(model_.Current("Duplex"), "None");
  EXPECT_EQ(model_.features["QVBrightness"].selection, 1);
}

TEST_F(PaperPageTest, AFailingCommitKeepsTheSheetOpen) {
  // The first OK commits, gets false and leaves the sheet up. With the answer changed the second
  // OK commits again and closes it, which makes two commits.
  model_.commit_answer = false;
  bool closed_on_first_ok = true;
  RunPage([&](HWND sheet, HWND) {
    ctl::PressSheetButton(sheet, IDOK);
    closed_on_first_ok = !IsWindow(sheet) || !IsWindowVisible(sheet);
    model_.commit_answer = true;
    // If the first OK did close the sheet, its handle is no longer a window; the press is skipped
    // and the flag below reports the failure.
    if (IsWindow(sheet)) ctl::PressSheetButton(sheet, IDOK);
  });
  EXPECT_FALSE(closed_on_first_ok);
  EXPECT_EQ(model_.commits, 2);
}

// Settings the model's rules forbid together never leave the sheet or a
// dialog: OK keeps them open (the model told the user why) until the
// settings are allowed, and then commits once.
TEST_F(PaperPageTest, SettingsTheRulesForbidKeepThePageAndTheDialogOpenAtOk) {
  model_.conflicts_allowed = false;
  bool sheet_stayed = false, dialog_stayed = false;
  RunPage([&](HWND sheet, HWND page) {
    ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
      EXPECT_TRUE(ctl::Click(GetDlgItem(dialog, pg::kIdOk)));
      // Looked at before Cancel, which must still close the dialog while the settings are
      // forbidden.
      dialog_stayed = IsWindow(dialog) && IsWindowVisible(dialog);
      EXPECT_TRUE(ctl::Click(GetDlgItem(dialog, pg::kIdCancel)));
    });
    EXPECT_TRUE(ctl::Click(GetDlgItem(page, 10924)));
    ctl::PressSheetButton(sheet, IDOK);
    sheet_stayed = IsWindow(sheet) && IsWindowVisible(sheet);
    // From here the second OK on the sheet passes the check, and only then is the one commit made.
    model_.conflicts_allowed = true;
    if (IsWindow(sheet)) ctl::PressSheetButton(sheet, IDOK);
  });
  EXPECT_TRUE(dialog_stayed);
  EXPECT_TRUE(sheet_stayed);
  EXPECT_EQ(model_.commits, 1) << "nothing is stored while the settings are forbidden";
  // One check for OK in the dialog and one for each of the two presses of OK on the sheet.
  EXPECT_GE(model_.conflict_checks, 3);
}

TEST_F(PaperPageTest, AMixedSizeStapleOpensTheMixedSizeDialogWhichNarrowsTheListWhileOpen) {
  std::vector<std::u16string> offered;
  model_.features["$UIStaple"].options[1].state = pg::kStateShown;
  model_.AddList("PageSize", {"A4", "Letter", "A3", "Legal"});
  model_.AddList("%Orientation", {"Portrait", "Landscape"});
  model_.AddList("QVFold", {"None", "ZFoldLeft", "ZFoldRight"});
  RunPage([&](HWND sheet, HWND page) {
    ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
      // While the dialog is open its staple list holds None and the two mixed-size staples;
      // UpperLeftSinglePort is left out.
      offered = ctl::ReadControl(GetDlgItem(dialog, 11204)).items;
      EXPECT_EQ(ItemText(dialog, 11217), u"A3 (name)") << "the partner of A4";
      // Z-fold of A4 in landscape: the right fold.
      EXPECT_TRUE(ctl::SelectItemText(GetDlgItem(dialog, 11214), u"Landscape (name)"));
      // The fold side follows the orientation chosen above: Landscape gives ZFoldRight, although
      // ZFoldLeft comes first in the list.
      EXPECT_TRUE(ctl::Click(GetDlgItem(dialog, 11209)));
      EXPECT_TRUE(ctl::Click(GetDlgItem(dialog, pg::kIdOk)));
    });
    // Choosing a mixed-size staple is itself what opens the dialog; no button is pressed. The
    // script above therefore has to be queued before this line.
    EXPECT_TRUE(ctl::SelectItemText(GetDlgItem(page, 10915), u"MixStapleSingle (name)"));
    EXPECT_EQ(Items(page, 10915).size(), 4u) << "every staple option is back after the dialog";
    ctl::PressSheetButton(sheet, IDOK);
  });
  EXPECT_EQ(offered, (std::vector<std::u16string>{u"None (name)", u"MixStapleSingle (name)",
                                                  u"MixStapleDouble (name)"}));
  EXPECT_EQ(model_.Current("QVFold"), "ZFoldRight");
  EXPECT_EQ(model_.Current("%Orientation"), "Landscape");
  ASSERT_EQ(ctl::DialogCalls().size(), 1u);
  EXPECT_EQ(ctl::DialogCalls()[0].template_name, u"#11200");
}

TEST_F(PaperPageTest, CancelInTheMixedSizeDialogBringsBackTheValuesItOpenedWith) {
  model_.AddList("%Orientation", {"Portrait", "Landscape"});
  model_.AddList("$ImageRotation", {"Off", "On"});
  model_.features["$UIStaple"].options[3].state = pg::kStateHidden;  // hidden by the model itself
  std::vector<std::u16string> after;
  RunPage([&](HWND sheet, HWND page) {
    ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
      EXPECT_TRUE(ctl::SelectItemText(GetDlgItem(dialog, 11214), u"Landscape (name)"));
      EXPECT_TRUE(ctl::SelectItemText(GetDlgItem(dialog, 11202), u"On (name)"));
      EXPECT_TRUE(ctl::Click(GetDlgItem(dialog, pg::kIdCancel)));
    });
    // The button opens the dialog without a staple being chosen. The page's staple list is read
    // after the dialog has closed and before the sheet does.
    EXPECT_TRUE(ctl::Click(GetDlgItem(page, 10924)));
    after = Items(page, 10915);
    ctl::PressSheetButton(sheet, IDCANCEL);
  });
  EXPECT_EQ(model_.Current("%Orientation"), "Portrait");
  EXPECT_EQ(model_.Current("$ImageRotation"), "Off");
  // None, UpperLeftSinglePort and MixStapleSingle are left. The states found at opening have to be
  // put back, not every option shown; FakeModel's RestoreSnapshot leaves option states alone, so
  // this cannot come from the snapshot.
  EXPECT_EQ(after.size(), 3u) << "the option the model hid stays hidden";
}

TEST_F(PaperPageTest, TheStorageWarningShowsWhenThePolicyNamesAJobTypeWithoutADisk) {
  // A warning needs all three: a policy entry for the job type, no disk, and a job other than
  // Normal. Each row after the first takes one of them away.
  struct Row {
    const char* name;
    bool policy;
    bool disk;
    LONG job_type;
    size_t warnings;
  };
  const Row rows[] = {
      {"secure job, no disk, policy", true, false, 1, 1},
      {"normal job", true, false, 0, 0},
      {"with a disk", true, true, 1, 0},
      {"no policy entry", false, false, 1, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The rows share one fixture, so the recorded boxes, the policy, the disk and the job type are
    // all set anew before the page opens.
    ctl::ClearMessageBoxCalls();
    model_.policy.clear();
    if (row.policy) model_.policy["$JobType"] = true;
    model_.hard_disk = row.disk;
    model_.features["$JobType"].selection = row.job_type;
    // The script does nothing but cancel, so a warning cannot come from a choice made on the page.
    RunPage([&](HWND sheet, HWND) { ctl::PressSheetButton(sheet, IDCANCEL); });
    const auto calls = ctl::MessageBoxCalls();
    ASSERT_EQ(calls.size(), row.warnings);
    if (!calls.empty()) {
      EXPECT_EQ(calls[0].caption, u"Varoitus");
      EXPECT_NE(calls[0].text.find(u"tallennuslaitteen"), std::u16string::npos);
    }
  }
}

}  // namespace
}  // namespace pgtest
