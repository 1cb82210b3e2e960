// What each conflict class makes the user interface do: the boxes shown
// (scripted answers), the decision, and the writes of the automatic
// changes after an accepted change.
#include "cns_fixture.h"

#include <platform/control/msgbox.h>

#include <gmock/gmock.h>

namespace {

using cns_testing::Ids;
using cns_testing::RulesTest;
using ::testing::ElementsAre;

// Handed over as the unit options. They have to be non-null for a question to appear: the row
// "asked without unit options" passes nullptr and gets CNS_KEEP with no box.
constexpr INT kUnits[2] = {0, 0};

// Adds one context to the rules fixture, shared by check, resolve and write. It refers to
// settings_ rather than holding a copy, so what is written through context_ can be read back from
// settings_.
class CnsResolveTest : public RulesTest {
 protected:
  SettingsContext context_{};
  void SetUp() override {
    // The base runs first because Context() is built from the state it sets up.
    RulesTest::SetUp();
    context_ = Context();
  }
};

TEST_F(CnsResolveTest, EachClassAnswersAndShowsItsBox) {
  // A row picks its conflict by the probe value and the settings set beforehand. The status is a
  // precondition, asserted before the decision is looked at, so a changed rule model shows up as a
  // wrong status and not as a wrong answer.
  struct Case {
    const char* name;
    std::vector<cns_testing::SettingValue> settings;
    WORD probe;
    WORD status;
    int answer;  // queued for a box; 0: none queued
    const INT* units;
    // Cancel does not mean the same for both asking classes: class 3 gives CNS_KEEP, class 8 gives
    // CNS_REFUSE.
    WORD decision;
    UINT box;  // MB_ type of the box shown; 0: none
  } const cases[] = {
      {"no conflict", {}, 0, 0, 0, kUnits, CNS_ACCEPT, 0},
      {"silent changes", {}, 4, 4, 0, kUnits, CNS_ACCEPT, 0},
      {"changes with a notice", {}, 11, 9, 0, kUnits, CNS_ACCEPT, 0},
      {"a warning", {{270, 1}}, 7, 2, 0, kUnits, CNS_KEEP, MB_ICONWARNING | MB_OK},
      {"asked, OK", {{270, 1}, {7, 2}}, 1, 3, IDOK, kUnits, CNS_ACCEPT,
       MB_ICONINFORMATION | MB_OKCANCEL},
      {"asked, Cancel", {{270, 1}, {7, 2}}, 1, 3, IDCANCEL, kUnits, CNS_KEEP,
       MB_ICONINFORMATION | MB_OKCANCEL},
      {"asked without unit options", {{270, 1}, {7, 2}}, 1, 3, 0, nullptr, CNS_KEEP, 0},
      {"impossible", {{270, 0}}, 3, 7, 0, kUnits, CNS_REFUSE, MB_ICONWARNING | MB_OK},
      {"asked or refused, Cancel", {{270, 1}, {295, 2}}, 12, 8, IDCANCEL, kUnits, CNS_REFUSE,
       MB_ICONINFORMATION | MB_OKCANCEL},
      {"asked or refused, OK", {{270, 1}, {295, 2}}, 12, 8, IDOK, kUnits, CNS_ACCEPT,
       MB_ICONINFORMATION | MB_OKCANCEL},
      {"forbidden", {{265, 1}}, 5, 1, 0, kUnits, 1, 0},
  };
  for (const Case& c : cases) {
    FillDefaults(u"Rules");
    cns_testing::PutSettings(c.settings, &settings_, &printer_data_);
    ASSERT_EQ(Check(DDMID_IMAGE_COMPRESSION, c.probe), CNS_OK) << c.name;
    // The list is not cleared between rows, yet the status goes from 9 in the notice row to 2 in
    // the warning row. A check that finds rules therefore starts the status afresh instead of
    // raising the old one.
    ASSERT_EQ(list_->status, c.status) << c.name;
    // Cleared for each row, so the count below covers only the boxes of this one call.
    ctl::ClearMessageBoxCalls();
    if (c.answer != 0) ctl::QueueMessageBoxAnswer(c.answer);
    ULONGLONG probe = c.probe;
    // The change holds the address of probe, not its value, so probe has to live until the resolve
    // call returns.
    const SettingChange change{DDMID_IMAGE_COMPRESSION, VALTYPE_WORD, &probe};
    EXPECT_EQ(cns_ResolveByRule(nullptr, &context_, &change, nullptr, list_.get(), c.units),
              c.decision)
        << c.name;
    const auto boxes = ctl::MessageBoxCalls();
    // Asserted, not just expected, since boxes[0] is read next.
    ASSERT_EQ(boxes.size(), c.box != 0 ? 1u : 0u) << c.name;
    if (c.box != 0) {
      EXPECT_EQ(boxes[0].type, c.box) << c.name;
      EXPECT_EQ(boxes[0].caption, u"Vorn Color Laser M640xe") << c.name;
    }
  }
}

TEST_F(CnsResolveTest, AnAcceptedChangeWritesItsRulesActionsAndNotice) {
  // Landscape is set first so that the later reset to 1 is visible as a change.
  Set(DDMID_ORIENTATION, 2, &settings_);
  ASSERT_EQ(Check(DDMID_IMAGE_COMPRESSION, 11), CNS_OK);
  ASSERT_EQ(list_->status, CNS_CLASS_AUTO_NOTICE);
  ULONGLONG probe = 11;
  const SettingChange change{DDMID_IMAGE_COMPRESSION, VALTYPE_WORD, &probe};
  // Writes just the change itself. The settings forced by rules follow in cns_ApplyChangeLists,
  // which is why the image compression setting does not appear in the changed list.
  ASSERT_EQ(cns_WriteChange(&context_, &change), CNS_OK);
  CnsIdList changed;
  cns_InitIdList(&changed, CNS_INVOLVED_LIST_SLOTS);
  // Works from the rule numbers the check recorded, so the check has to come first and list_ must
  // still hold its result.
  EXPECT_EQ(cns_ApplyChangeLists(1, &context_, &changed, list_->conditionRules.count,
                                 list_->conditionRules.ids),
            CNS_WRITTEN);
  EXPECT_THAT(Ids(changed), ElementsAre(DDMID_DUPLEX, DDMID_ORIENTATION));
  EXPECT_EQ(Get(DDMID_IMAGE_COMPRESSION, &settings_), 11);
  EXPECT_EQ(Get(DDMID_DUPLEX, &settings_), 2);
  EXPECT_EQ(Get(DDMID_ORIENTATION, &settings_), 1);
  ctl::ClearMessageBoxCalls();
  // Lists the new values, in the same order in which the settings were written.
  EXPECT_EQ(cns_ShowAutoChangeNotice(nullptr, &context_, &change, list_.get(), kUnits),
            CNS_WRITTEN);
  const auto boxes = ctl::MessageBoxCalls();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].type, UINT{MB_ICONINFORMATION | MB_OK});
  EXPECT_EQ(boxes[0].text, u"The following settings were changed automatically:"
                           u"\n\tDuplex : Long Edge\n\tOrientation : Portrait");
  cns_ClearIdList(&changed);
  // Rules without actions write nothing; an unknown rule stops.
  const WORD none[] = {10};
  // Rule 10 exists but has no actions, so the answer is CNS_KEEP and not CNS_WRITTEN. A null
  // changed list is accepted here.
  EXPECT_EQ(cns_ApplyChangeLists(1, &context_, nullptr, 1, none), CNS_KEEP);
  const WORD missing[] = {99};
  EXPECT_EQ(cns_ApplyChangeLists(1, &context_, nullptr, 1, missing), 1);
}

TEST_F(CnsResolveTest, ChangeSetsAndTheRestoreDefaultsQuestion) {
  ULONGLONG landscape = 2, longEdge = 2;
  const SettingChange set[] = {{DDMID_ORIENTATION, VALTYPE_SHORT, &landscape},
                               {DDMID_DUPLEX, VALTYPE_SHORT, &longEdge}};
  CnsIdList changed;
  cns_InitIdList(&changed, CNS_INVOLVED_LIST_SLOTS);
  EXPECT_EQ(cns_ApplyChangeSet(&context_, &changed, 2, set), CNS_WRITTEN);
  EXPECT_THAT(Ids(changed), ElementsAre(DDMID_ORIENTATION, DDMID_DUPLEX));
  // An empty set may come with a null array; the answer then tells that nothing was written.
  EXPECT_EQ(cns_ApplyChangeSet(&context_, &changed, 0, nullptr), CNS_KEEP);
  cns_ClearIdList(&changed);

  // The closing zero is not part of the count passed along, which is 2 for this array.
  const WORD listed[] = {DDMID_ORIENTATION, DDMID_DUPLEX, 0};
  const WORD hidden[] = {DDMID_GRAYSCALE, 0};
  struct Case {
    const char* name;
    const WORD* ddmids;
    WORD count;
    int answer;
    WORD result;
    size_t boxes;
  } const cases[] = {
      {"OK", listed, 2, IDOK, 0, 1},
      {"Cancel", listed, 2, IDCANCEL, 8, 1},
      {"nothing to list", hidden, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ctl::ClearMessageBoxCalls();
    if (c.answer != 0) ctl::QueueMessageBoxAnswer(c.answer);
    EXPECT_EQ(cns_ConfirmAutoChanges(nullptr, db_, &settings_, &printer_data_, c.ddmids, c.count,
                                     kUnits),
              c.result)
        << c.name;
    EXPECT_EQ(ctl::MessageBoxCalls().size(), c.boxes) << c.name;
  }
  // A count of 0 is an error, answered 1. It differs from the hidden row, where one ID is given
  // but yields no line, so the question is skipped and the answer is 0.
  EXPECT_EQ(cns_ConfirmAutoChanges(nullptr, db_, &settings_, &printer_data_, listed, 0, kUnits), 1);
}

}  // namespace
