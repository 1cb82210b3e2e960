// The M640xe's own constraint rules: what each forbids, asks or changes,
// that its defaults conflict with nothing, and the paper sources the
// device capabilities offer with the paper and the options installed.
#include "cns_fixture.h"

#include "settings/dcap.h"

#include <gmock/gmock.h>

namespace {

using cns_testing::Ids;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Checks the model's rules by proposing single changes over prepared settings, then checks the
// resolving of default conflicts and the paper sources offered. The table tests refill the
// defaults for each row and lay the row's settings over them. Check and Bins then question the
// same settings_ and printer_data_, and Check leaves its findings in list_, which must be read
// before the next call clears it. The two resolver tests call cat_ResolveDefaultConflicts directly
// and act as its caller, who owns the returned list.
class M640xeRulesTest : public cns_testing::M640xeTest {
 protected:
  void SetUp() override {
    M640xeTest::SetUp();
    list_.reset(cns_CreateConflictList());
  }

  // The return value says whether the check ran; what the rules found is in list_.
  WORD Check(WORD ddmid, WORD type, LONG value) {
    cns_ClearConflictList(list_.get());
    // The mask drops the sign extension above 16 bits: -1 becomes 0xFFFF. The rows propose only
    // SHORT and WORD values, so nothing is lost.
    ULONGLONG slot = static_cast<ULONGLONG>(value) & 0xFFFF;
    return cns_CheckChange(CNS_MODE_CHECK, printer_, db_, &settings_, &printer_data_, nullptr,
                           ddmid, type, &slot, list_.get(), nullptr, 0);
  }

  // The first call passes no buffer and gives the number of sources; the second fills a vector of
  // that size.
  std::vector<WORD> Bins() {
    const DWORD count = dcap_Dispatch(printer_, DC_BINS, nullptr, DCAP_HAVE_ALL, &settings_,
                                      &printer_data_, db_);
    // The failure code must not be used as a size. Each row expects at least two sources, so this
    // single entry cannot match one by chance.
    if (count == DCAP_FAILED) return {0xFFFF};
    std::vector<WORD> codes(count);
    dcap_Dispatch(printer_, DC_BINS, codes.data(), DCAP_HAVE_ALL, &settings_, &printer_data_, db_);
    return codes;
  }

  cns_testing::ListHolder list_;
};

using namespace cns_testing::m640xe;

TEST_F(M640xeRulesTest, EachRuleOfTheModel) {
  struct Case {
    const char* name;
    // These settings are in place before the change; ddmid, type and value below describe the
    // change itself.
    std::vector<cns_testing::SettingValue> settings;
    WORD ddmid;
    WORD type;
    LONG value;
    // The class reported for the change, or 0 where no rule fires. For a booklet while 1-sided,
    // rule 9 and transition 1 give CNS_CLASS_AUTO_NOTICE; with 2-sided already on, rule 9 drops
    // out and transition 1 alone gives CNS_CLASS_AUTO.
    WORD status;
    std::vector<WORD> rules;
    std::vector<WORD> transitions;
  } const cases[] = {
      {"2-sided on envelopes from the bypass tray",
       {{DDMID_PAPER_SOURCE, kBypass}, {DDMID_BYPASS_PAPER_TYPE, kEnvelope}},
       DDMID_DUPLEX, VALTYPE_SHORT, kLongEdge, CNS_CLASS_IMPOSSIBLE, {1}, {}},
      {"2-sided on envelopes from tray 1",
       {{DDMID_PAPER_SOURCE, kTray1}, {DDMID_BYPASS_PAPER_TYPE, kEnvelope}},
       DDMID_DUPLEX, VALTYPE_SHORT, kLongEdge, 0, {}, {}},
      {"2-sided on plain paper from the bypass tray",
       {{DDMID_PAPER_SOURCE, kBypass}, {DDMID_BYPASS_PAPER_TYPE, kPlainPaper}},
       DDMID_DUPLEX, VALTYPE_SHORT, kLongEdge, 0, {}, {}},
      {"labels while printing 2-sided from the bypass tray",
       {{DDMID_PAPER_SOURCE, kBypass}, {DDMID_DUPLEX, kLongEdge}},
       DDMID_BYPASS_PAPER_TYPE, VALTYPE_WORD, kLabels, CNS_CLASS_ASK, {2}, {}},
      {"envelopes while the source is tray 1", {{DDMID_PAPER_SOURCE, kTray1}},
       DDMID_BYPASS_PAPER_TYPE, VALTYPE_WORD, kEnvelope, CNS_CLASS_AUTO_NOTICE, {3}, {}},
      {"tray 2 without the optional tray", {}, DDMID_PAPER_SOURCE, VALTYPE_WORD, kTray2,
       CNS_CLASS_FORBIDDEN, {4}, {}},
      {"tray 2 with the optional tray", {{DDMID_OPTIONAL_TRAY, 1}}, DDMID_PAPER_SOURCE,
       VALTYPE_WORD, kTray2, 0, {}, {}},
      {"a user-defined size from tray 1", {{DDMID_PAPER_SIZE, 262}}, DDMID_PAPER_SOURCE,
       VALTYPE_WORD, kTray1, CNS_CLASS_FORBIDDEN, {5}, {}},
      {"a user-defined size from the bypass tray", {{DDMID_PAPER_SIZE, 262}}, DDMID_PAPER_SOURCE,
       VALTYPE_WORD, kBypass, 0, {}, {}},
      {"1-sided while a booklet is chosen", {{DDMID_LAYOUT, kBooklet}, {DDMID_DUPLEX, kLongEdge}},
       DDMID_DUPLEX, VALTYPE_SHORT, kSimplex, CNS_CLASS_ASK, {6}, {}},
      {"a poster while 4 pages per sheet", {{DDMID_PAGES_PER_SHEET, 4}}, DDMID_LAYOUT,
       VALTYPE_WORD, kPoster, CNS_CLASS_ASK, {7}, {}},
      {"4 pages per sheet while a poster", {{DDMID_LAYOUT, kPoster}}, DDMID_PAGES_PER_SHEET,
       VALTYPE_WORD, 4, CNS_CLASS_ASK, {8}, {}},
      {"a booklet while 1-sided", {}, DDMID_LAYOUT, VALTYPE_WORD, kBooklet,
       CNS_CLASS_AUTO_NOTICE, {9}, {1}},
      {"a booklet while 2-sided", {{DDMID_DUPLEX, kLongEdge}}, DDMID_LAYOUT, VALTYPE_WORD,
       kBooklet, CNS_CLASS_AUTO, {}, {1}},
      {"back to normal", {{DDMID_LAYOUT, kBooklet}}, DDMID_LAYOUT, VALTYPE_WORD, kNormal, 0, {},
       {}},
  };
  for (const Case& c : cases) {
    // Without this, the settings of one row would still be in force in the next.
    FillDefaults(u"M640xe");
    cns_testing::PutSettings(c.settings, &settings_, &printer_data_);
    // CNS_OK is expected even for forbidden changes, since the verdict is in the list's status. If
    // the check itself fails, the list says nothing worth comparing.
    ASSERT_EQ(Check(c.ddmid, c.type, c.value), CNS_OK) << c.name;
    EXPECT_EQ(list_->status, c.status) << c.name;
    EXPECT_THAT(Ids(list_->conditionRules), ElementsAreArray(c.rules)) << c.name;
    EXPECT_THAT(Ids(list_->transitionRules), ElementsAreArray(c.transitions)) << c.name;
  }
}

TEST_F(M640xeRulesTest, RestoredDefaultsConflictWithNothing) {
  IdMark* marks = cat_AllocIdMarks();
  ASSERT_NE(marks, nullptr);
  WORD last = 0;
  // A non-null start value proves that the call itself sets the pointer to null. It is never
  // followed or freed.
  WORD* changed = reinterpret_cast<WORD*>(1);
  // An answer of 1 means that nothing conflicts, so no setting is named and last stays 0.
  EXPECT_EQ(cat_ResolveDefaultConflicts(nullptr, printer_, db_, &settings_, &printer_data_,
                                        &changed, nullptr, marks, &last),
            1);
  EXPECT_EQ(changed, nullptr);
  EXPECT_EQ(last, 0);
  GlobalFree(marks);
}

TEST_F(M640xeRulesTest, ResolvingNamesTheSettingsToResetUntilNothingConflicts) {
  // A booklet printed 1-sided: the duplex setting's check finds it.
  Set(DDMID_LAYOUT, kBooklet, &settings_);
  // The marks and last are handed to both passes, so they must live until the second one is done.
  IdMark* marks = cat_AllocIdMarks();
  WORD last = 0;
  WORD* changed = nullptr;
  // An answer of 2 asks the caller to reset the named settings and call again.
  ASSERT_EQ(cat_ResolveDefaultConflicts(nullptr, printer_, db_, &settings_, &printer_data_,
                                        &changed, nullptr, marks, &last),
            2);
  EXPECT_EQ(last, DDMID_DUPLEX);
  ASSERT_NE(changed, nullptr);
  std::vector<WORD> names;
  // The list ends with a zero. Its entries are copied so that they can be compared as a whole and
  // used for the resets.
  for (const WORD* p = changed; *p != 0; ++p) names.push_back(*p);
  // Both sides of the conflict are named, and the order counts: the layout comes before the duplex
  // setting whose check found it.
  EXPECT_THAT(names, ElementsAre(DDMID_LAYOUT, DDMID_DUPLEX));
  // The caller resets what was named; the next pass finds nothing.
  for (WORD ddmid : names) ASSERT_TRUE(cat_ResetToDefault(db_, &settings_, ddmid, &printer_data_));
  // The caller frees the list, and clears the pointer so that the next pass does not start with a
  // stale one.
  GlobalFree(changed);
  changed = nullptr;
  EXPECT_EQ(cat_ResolveDefaultConflicts(nullptr, printer_, db_, &settings_, &printer_data_,
                                        &changed, nullptr, marks, &last),
            1);
  GlobalFree(marks);
}

TEST_F(M640xeRulesTest, PaperSourcesFollowThePaperAndTheInstalledTray) {
  struct Case {
    const char* name;
    std::vector<cns_testing::SettingValue> settings;
    // The exact list in order: tray 2 belongs between tray 1 and the bypass tray. A user-defined
    // size removes both trays even with the optional one installed, which agrees with rule 5
    // forbidding tray 1 for such a size.
    std::vector<WORD> bins;
  } const cases[] = {
      {"no optional tray", {}, {kAuto, kTray1, kBypass}},
      {"the optional tray installed", {{DDMID_OPTIONAL_TRAY, 1}}, {kAuto, kTray1, kTray2, kBypass}},
      {"a user-defined size", {{DDMID_OPTIONAL_TRAY, 1}, {DDMID_PAPER_SIZE, 262}},
       {kAuto, kBypass}},
  };
  for (const Case& c : cases) {
    FillDefaults(u"M640xe");
    cns_testing::PutSettings(c.settings, &settings_, &printer_data_);
    EXPECT_EQ(Bins(), c.bins) << c.name;
  }
}

}  // namespace
