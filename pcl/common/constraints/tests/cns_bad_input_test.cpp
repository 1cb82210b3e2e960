// Rules that cannot hold as written: conditions and actions on settings
// the driver does not have, more fired rules than a list holds inline,
// defaults that keep conflicting however often they are restored, and a
// rule number past the rules there are. Each ends in a clear status.
#include "cns_fixture.h"
#include "util/utl.h"

#include <platform/control/msgbox.h>

#include <gmock/gmock.h>

namespace {

using cns_testing::Ids;

constexpr int kManyRules = 30;

// Rule 1: duplex off while the layout is a booklet (class 3, sets the
// layout back to normal) -- and the layout's default is a booklet, so the
// defaults conflict however often they are restored. Rules 2 to 31: no
// conditions, class 2, all on one option. Rule 32: a condition on a
// setting the driver does not have. Rule 33: an action on one.
std::string BadModel() {
  std::string rules;
  rules += R"(  - condition: {number: 1, op: 1, ddmid: 16, value: {type: short}}
    flags: 3
    conditions: [{number: 1, op: 1, ddmid: 321, value: {word: 2}, link: 3}]
    actions: [{number: 0, op: 0, ddmid: 321, value: {word: 0}}]
)";
  std::string many;
  for (int i = 0; i < kManyRules; ++i) {
    rules += "  - {condition: {number: 1, op: 1, ddmid: 330, value: {type: word}}, flags: 2}\n";
    many += (i == 0 ? "" : ", ") + std::to_string(i + 2);
  }
  rules += R"(  - condition: {number: 1, op: 1, ddmid: 330, value: {type: word}}
    flags: 7
    conditions: [{number: 1, op: 1, ddmid: 9999, value: {word: 1}, link: 3}]
  - condition: {number: 1, op: 1, ddmid: 330, value: {type: word}}
    flags: 9
    actions: [{number: 0, op: 0, ddmid: 9999, value: {word: 1}}]
)";
  return R"(header: {version: "T V:1.0.0", format: 0x1600, model: Bad Rules}
companion: {name: TEST.DDC, version: "C V:1.0.0", format: 0x1600}
attributes: {max_copies: 9, os_switch: 1}
pairs:
  - {id: 1, label: sz_a4, first: [2100, 2970], second: [2100, 2970]}
papers:
  - {id: 9, name: A4, size: sz_a4, printable: sz_a4, margins: sz_a4}
document_settings:
  - {id: 8, name: Paper, style: 2, default: 1, options: [a4]}
  - {id: 16, name: Duplex, style: 2, default: 1, options: [simplex, long]}
  - {id: 321, name: Layout, style: 2, default: 2, options: [normal, booklet]}
  - {id: 330, name: Probe, style: 2, default: 1, options: [p0, many, unknown, action]}
document_options:
  - {label: a4, name: A4, link: {kind: 10, id: 9}, value: {short: 9}}
  - {label: simplex, name: "Off", value: {short: 1}, condition_rules: [1]}
  - {label: long, name: Long Edge, value: {short: 2}}
  - {label: normal, name: Normal, value: {word: 0}}
  - {label: booklet, name: Booklet, value: {word: 2}}
  - {label: p0, name: None, value: {word: 0}}
  - {label: many, name: Many, value: {word: 1}, condition_rules: [)" +
         many + R"(]}
  - {label: unknown, name: Unknown, value: {word: 2}, condition_rules: [32]}
  - {label: action, name: Action, value: {word: 3}, condition_rules: [33]}
condition_rules:
)" + rules;
}

class CnsBadInputTest : public cat_testing::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    Open(u"Bad", BadModel());
    FillDefaults(u"Bad");
    list_.reset(cns_CreateConflictList());
  }
  WORD Check(WORD ddmid, WORD type, ULONGLONG value) {
    cns_ClearConflictList(list_.get());
    return cns_CheckChange(CNS_MODE_CHECK, printer_, db_, &settings_, &printer_data_, nullptr,
                           ddmid, type, &value, list_.get(), nullptr, 0);
  }
  cns_testing::ListHolder list_;
};

TEST_F(CnsBadInputTest, MoreFiredRulesThanTheInlineSlotsAllGoIntoTheList) {
  ASSERT_EQ(Check(DDMID_IMAGE_COMPRESSION, VALTYPE_WORD, 1), CNS_OK);
  EXPECT_EQ(list_->status, CNS_CLASS_WARN);
  ASSERT_EQ(list_->conditionRules.count, kManyRules);
  EXPECT_EQ(list_->conditionRules.ids[0], 2);
  EXPECT_EQ(list_->conditionRules.ids[kManyRules - 1], kManyRules + 1);
}

TEST_F(CnsBadInputTest, SettingsTheDriverDoesNotHave) {
  // A condition on an unknown setting does not hold.
  ASSERT_EQ(Check(DDMID_IMAGE_COMPRESSION, VALTYPE_WORD, 2), CNS_OK);
  EXPECT_EQ(list_->status, 0);
  // An action on one fires, but cannot be written: applying it fails.
  ASSERT_EQ(Check(DDMID_IMAGE_COMPRESSION, VALTYPE_WORD, 3), CNS_OK);
  ASSERT_EQ(list_->status, CNS_CLASS_AUTO_NOTICE);
  const SettingsContext context{db_, &settings_, &printer_data_};
  EXPECT_EQ(cns_ApplyChangeLists(1, &context, nullptr, list_->conditionRules.count,
                                 list_->conditionRules.ids),
            1);
  // A rule number past the rules there are cannot be read.
  const WORD past[] = {99};
  EXPECT_EQ(cns_ApplyChangeLists(1, &context, nullptr, 1, past), 1);
}

TEST_F(CnsBadInputTest, DefaultsThatKeepConflictingAreReportedOnce) {
  IdMark* marks = cat_AllocIdMarks();
  ASSERT_NE(marks, nullptr);
  WORD last = 0;
  ctl::ClearMessageBoxCalls();
  INT answer = 0;
  int passes = 0;
  // The caller's loop: reset what each pass names and call again.
  for (; passes < 10; ++passes) {
    WORD* changed = nullptr;
    answer = cat_ResolveDefaultConflicts(utl_GetResourceModule(), printer_, db_, &settings_,
                                         &printer_data_, &changed, nullptr, marks, &last);
    if (answer != 2) break;
    for (const WORD* p = changed; p != nullptr && *p != 0; ++p)
      ASSERT_TRUE(cat_ResetToDefault(db_, &settings_, *p, &printer_data_));
    GlobalFree(changed);
  }
  EXPECT_EQ(answer, -1);
  EXPECT_EQ(passes, 2);  // changed, changed again (marked), then reported
  const auto boxes = ctl::MessageBoxCalls();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"Default Set Err");
  EXPECT_EQ(boxes[0].text,
            u"DDMID = 0x10\nThe default value of this setting conflicts with another setting.");
  EXPECT_EQ(boxes[0].type, UINT{MB_ICONERROR | MB_OK});
  GlobalFree(marks);
}

}  // namespace
