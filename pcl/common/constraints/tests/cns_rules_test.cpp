// The rule engine over the rules model: which rules fire for which
// settings, in which modes, with which conflict class and paper bits; the
// transition rules; the actions; the ID lists and conflict classes.
#include "cns_fixture.h"

#include <gmock/gmock.h>

namespace {

using cns_testing::Ids;
using cns_testing::RulesTest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The list holds 8 IDs inside the structure. The ninth moves them to a global memory block, which
// from then on grows in steps of five.
TEST(CnsIdListTest, GrowsByFivePastItsInlineSlotsAndCopiesKeepTheirOwnStorage) {
  ConflictList* list = cns_CreateConflictList();
  ASSERT_NE(list, nullptr);
  for (WORD rule = 1; rule <= 8; ++rule)
    ASSERT_EQ(cns_AddRuleToConflictList(list, CNS_CONDITION_RULES, rule), 0);
  EXPECT_EQ(list->conditionRules.ids, list->conditionRules.slots);
  ASSERT_EQ(cns_AddRuleToConflictList(list, CNS_CONDITION_RULES, 9), 0);
  EXPECT_NE(list->conditionRules.ids, list->conditionRules.slots);
  // 8 inline slots plus 5 give room for 13 IDs, of which nine are used now.
  EXPECT_EQ(GlobalSize(list->conditionRules.ids), 13 * sizeof(WORD));
  // Rules 10 to 13 fill the block of 13; rule 14 finds no slot left and makes it grow to 18.
  for (WORD rule = 10; rule <= 14; ++rule)
    ASSERT_EQ(cns_AddRuleToConflictList(list, CNS_CONDITION_RULES, rule), 0);
  EXPECT_EQ(GlobalSize(list->conditionRules.ids), 18 * sizeof(WORD));
  // A repeated number is not added again.
  EXPECT_EQ(cns_AddRuleToConflictList(list, CNS_CONDITION_RULES, 3), 0);
  // Still 14: the second 3 was reported as success, the same answer as a real addition, so callers
  // cannot tell a duplicate by the return value.
  EXPECT_EQ(list->conditionRules.count, 14);

  ConflictList* copy = cns_CreateConflictList();
  ASSERT_EQ(cns_CopyConflictList(copy, list), 0);
  EXPECT_EQ(Ids(copy->conditionRules), Ids(list->conditionRules));
  // Different addresses show that the IDs were copied into storage of their own, not shared by
  // pointer.
  EXPECT_NE(copy->conditionRules.ids, list->conditionRules.ids);
  // The original is cleared before the copy is looked at again; a shared block would be gone by
  // then.
  cns_ClearConflictList(list);
  EXPECT_EQ(list->conditionRules.count, 0);
  // Back on the inline slots, so a cleared list can be filled again without being created anew.
  EXPECT_EQ(list->conditionRules.ids, list->conditionRules.slots);
  EXPECT_EQ(copy->conditionRules.count, 14);  // the copy outlives the original's blocks
  // The freeing call answers 1 when it freed a list and 0 for null, the reverse of the adding
  // calls, where 0 is success and 1 means there was no list.
  EXPECT_EQ(cns_FreeConflictList(copy), 1);
  EXPECT_EQ(cns_FreeConflictList(list), 1);
  EXPECT_EQ(cns_FreeConflictList(nullptr), 0);
  EXPECT_EQ(cns_AddIdToList(nullptr, 1), 1);
}

// The function gets the capacity but no count, so the end of the list has to be found from its
// zeros. The answer is 1 only when the ID was stored; a duplicate and a full array both give 0.
TEST(CnsIdListTest, ZeroTerminatedListsKeepTheirLastSlotForTheEnd) {
  // All zeros is the empty list, so the array has to be cleared before the first addition.
  WORD array[4] = {};
  EXPECT_EQ(cns_AddIdToZeroList(array, 4, 5), 1);
  EXPECT_EQ(cns_AddIdToZeroList(array, 4, 5), 0);
  EXPECT_EQ(cns_AddIdToZeroList(array, 4, 6), 1);
  EXPECT_EQ(cns_AddIdToZeroList(array, 4, 7), 1);
  EXPECT_EQ(cns_AddIdToZeroList(array, 4, 8), 0);  // full: three used and the end
  EXPECT_THAT(array, ElementsAre(5, 6, 7, 0));
}

// Priority does not follow the class numbers: 7 wins over 3, but 1 wins over 6. The pairs 3 and 7
// and 4 and 9 are raised in both orders, since the result must not depend on which rule fires
// first. Class 99 is unknown and is ignored, even against status 0.
TEST(CnsClassTest, AFiredClassReplacesTheStatusOnlyWithAHigherPriority) {
  struct Case {
    WORD first;
    WORD second;
    WORD result;
  } const cases[] = {
      {3, 7, 7}, {7, 3, 7}, {9, 4, 9}, {4, 9, 9}, {0, 2, 2}, {6, 1, 6}, {2, 99, 2}, {0, 99, 0},
  };
  for (const Case& c : cases) {
    // A zeroed list is enough here, as only its status takes part.
    ConflictList list{};
    cns_RaiseConflictClass(&list, c.first);
    cns_RaiseConflictClass(&list, c.second);
    EXPECT_EQ(list.status, c.result) << c.first << " then " << c.second;
  }
}

// The operator is read as R op S, although S is passed first. With S = -2 and R = 3,
// CNS_OP_GREATER asks whether 3 > -2 and holds, while CNS_OP_LESS asks whether 3 < -2 and does
// not.
TEST(CnsCompareTest, OperatorsByValueType) {
  const SHORT minusTwo = -2, three = 3;
  // 40000 is out of range for a SHORT and would read as -25536 there. The row "unsigned R < S"
  // asks whether 2 < 40000, which holds only if type 3 is compared without sign.
  const WORD big = 40000, small = 2;
  const DWORD yes = 1, no = 0;
  const char16_t* a4 = u"A4";
  const char16_t* letter = u"Letter";
  // Four answers besides holding or not holding keep the failures apart: an operator the type does
  // not support, two different types, a missing value and a type the comparison does not know.
  struct Case {
    const char* name;
    BYTE op;
    WORD sType;
    const void* s;
    WORD rType;
    const void* r;
    // Ordering is refused for bools and texts, which know only equal and not equal.
    // CNS_OP_PAPER_LIMITS is refused for plain values too, although rule 8 below uses paper
    // limits, so that test is not made by this function.
    WORD answer;
  } const cases[] = {
      {"signed equal", CNS_OP_EQUAL, 2, &three, 2, &three, CNS_HOLDS},
      {"signed R > S", CNS_OP_GREATER, 2, &minusTwo, 2, &three, CNS_HOLDS},
      {"signed R < S", CNS_OP_LESS, 2, &minusTwo, 2, &three, CNS_DOES_NOT_HOLD},
      {"unsigned R < S", CNS_OP_LESS, 3, &big, 3, &small, CNS_HOLDS},
      {"unsigned R >= S", CNS_OP_GREATER_EQUAL, 3, &small, 3, &small, CNS_HOLDS},
      {"unsigned R <= S", CNS_OP_LESS_EQUAL, 3, &small, 3, &big, CNS_DOES_NOT_HOLD},
      {"differs", CNS_OP_NOT_EQUAL, 3, &small, 3, &big, CNS_HOLDS},
      {"tray-fit operators compare as equal", CNS_OP_TRAY_FIT_EITHER, 3, &small, 3, &small,
       CNS_HOLDS},
      {"bools equal", CNS_OP_EQUAL, 1, &yes, 1, &yes, CNS_HOLDS},
      {"bools ordered", CNS_OP_GREATER, 1, &yes, 1, &no, CNS_UNSUPPORTED},
      {"texts differ", CNS_OP_NOT_EQUAL, 6, a4, 6, letter, CNS_HOLDS},
      {"texts ordered", CNS_OP_LESS, 6, a4, 6, letter, CNS_UNSUPPORTED},
      {"operator 9", CNS_OP_PAPER_LIMITS, 3, &small, 3, &small, CNS_UNSUPPORTED},
      {"two types", CNS_OP_EQUAL, 2, &three, 3, &small, CNS_TYPE_MISMATCH},
      {"no value", CNS_OP_EQUAL, 2, nullptr, 2, &three, CNS_NO_VALUE},
      {"a float", CNS_OP_EQUAL, 7, &yes, 7, &yes, CNS_UNKNOWN_TYPE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cns_CompareTyped(c.op, c.sType, c.s, c.rType, c.r), c.answer) << c.name;
}

// One row per rule of the model: the settings set first, the probe
// option checked, the mode, and what the check finds.
TEST_F(RulesTest, EachRuleFiresUnderItsConditions) {
  // Rows list only what differs from the defaults. For probe 1, settings 270 and 345 each satisfy
  // the OR part alone, but setting 7 must be 2 as well: {7, 2} by itself and {270, 1} by itself
  // both leave the list empty.
  struct Case {
    const char* name;
    std::vector<cns_testing::SettingValue> settings;
    WORD probe;
    // The mode can switch a rule off. Rule 5 fires in a check but not while a page is reset,
    // whereas rule 4, which has no conditions, fires in both. Rule 6 is skipped while defaults are
    // resolved but not while they are enforced.
    WORD mode;
    // With several rules fired, the status is the class of the highest priority: probe 10 fires
    // classes 3 and 7 and ends at 7, probe 11 fires 9 and 4 and ends at 9.
    WORD status;
    // Compared in order, and with every rule that fired, not only the one that set the status.
    std::vector<WORD> rules;
    // Non-zero only where a fired rule concerns the paper: 0xB when a paper does not fit its tray
    // (rules 5 and 9), 0x2 when a user paper is outside its limits (rule 8). The same rules leave
    // 0 when they do not fire.
    WORD paperBits;
  } const cases[] = {
      {"or chain: A and D", {{270, 1}, {7, 2}}, 1, CNS_MODE_CHECK, 3, {1}, 0},
      {"or chain: C and D", {{345, 1}, {7, 2}}, 1, CNS_MODE_CHECK, 3, {1}, 0},
      {"or chain: none of A, B, C", {{7, 2}}, 1, CNS_MODE_CHECK, 0, {}, 0},
      {"or chain: A but not D", {{270, 1}}, 1, CNS_MODE_CHECK, 0, {}, 0},
      {"ordered: 2 up and zoom 100", {{295, 2}}, 2, CNS_MODE_CHECK, 2, {2}, 0},
      {"ordered: 4 up", {{295, 4}}, 2, CNS_MODE_CHECK, 0, {}, 0},
      {"ordered: zoom 99", {{263, 99}}, 2, CNS_MODE_CHECK, 0, {}, 0},
      {"array: colour auto is in neither", {{270, 0}}, 3, CNS_MODE_CHECK, 7, {3}, 0},
      {"array: mono is listed", {{270, 1}}, 3, CNS_MODE_CHECK, 0, {}, 0},
      {"no conditions, kind 0", {}, 4, CNS_MODE_CHECK, 4, {4}, 0},
      {"no conditions, kind 0, resetting a page", {}, 4, CNS_MODE_RESET_PAGE, 4, {4}, 0},
      {"source fit: A4 from the auto tray", {}, 5, CNS_MODE_CHECK, 0, {}, 0},
      {"source fit: A4 from a tray without range", {{265, 1}}, 5, CNS_MODE_CHECK, 1, {5}, 0xB},
      {"source fit: not while resetting a page", {{265, 1}}, 5, CNS_MODE_RESET_PAGE, 0, {}, 0},
      {"skipped while resolving", {{270, 1}}, 6, CNS_MODE_RESOLVE_DEFAULTS, 0, {}, 0},
      {"not skipped while enforcing", {{270, 1}}, 6, CNS_MODE_ENFORCE, 3, {6}, 0},
      {"last member of an OR chain", {{270, 1}}, 7, CNS_MODE_CHECK, 2, {7}, 0},
      {"paper limits: user paper outside", {{8, 262}, {5889, 900}, {5909, 1480}}, 8,
       CNS_MODE_CHECK, 7, {8}, 0x2},
      {"paper limits: user paper inside", {{8, 262}, {5889, 1500}, {5909, 2000}}, 8,
       CNS_MODE_CHECK, 0, {}, 0},
      {"paper limits: not a user paper", {}, 8, CNS_MODE_CHECK, 0, {}, 0},
      {"tray fit: user paper fits the auto tray", {{8, 262}, {5889, 1000}, {5909, 1500}}, 9,
       CNS_MODE_CHECK, 0, {}, 0},
      {"tray fit: user paper too small for the bypass",
       {{8, 262}, {5889, 1000}, {5909, 1500}, {265, 4}}, 9, CNS_MODE_CHECK, 1, {9}, 0xB},
      {"classes 3 and 7", {}, 10, CNS_MODE_CHECK, 7, {10, 11}, 0},
      {"classes 9 and 4", {}, 11, CNS_MODE_CHECK, 9, {12, 13}, 0},
      {"three operators", {{270, 1}, {295, 2}}, 12, CNS_MODE_CHECK, 8, {14}, 0},
      {"three operators: grayscale on", {{270, 1}, {295, 2}, {345, 1}}, 12, CNS_MODE_CHECK, 0,
       {}, 0},
      {"shape A only", {{8, 262}, {5889, 1200}, {5909, 2970}}, 13, CNS_MODE_CHECK, 2, {15}, 0},
      {"both shapes", {{8, 262}, {5889, 3000}, {5909, 3000}}, 13, CNS_MODE_CHECK, 0, {}, 0},
  };
  for (const Case& c : cases) {
    // Refilled for each row, so that settings put in by one row cannot make a rule fire in the
    // next.
    FillDefaults(u"Rules");
    cns_testing::PutSettings(c.settings, &settings_, &printer_data_);
    cns_ClearConflictList(list_.get());
    // CNS_OK means that the check ran, not that there is no conflict; what was found is only in
    // list_.
    ASSERT_EQ(Check(DDMID_IMAGE_COMPRESSION, c.probe, c.mode), CNS_OK) << c.name;
    EXPECT_EQ(list_->status, c.status) << c.name;
    // Rows that expect no rule compare with an empty list, so the clearing above matters to them
    // as well.
    EXPECT_THAT(Ids(list_->conditionRules), ElementsAreArray(c.rules)) << c.name;
    EXPECT_EQ(list_->involvedPaperSettings, c.paperBits) << c.name;
  }
}

TEST_F(RulesTest, RelatedSettingsNameWhatCanChangeTheOutcome) {
  ASSERT_EQ(Check(DDMID_IMAGE_COMPRESSION, 1), CNS_OK);
  // The IDs come in the order of rule 1's conditions, the OR members first and the setting joined
  // by AND last.
  EXPECT_THAT(Ids(list_->relatedSettings), ElementsAre(270, 295, 345, 7));
  cns_ClearConflictList(list_.get());
  Set(DDMID_COLOR_MODE, 0, &settings_);
  // Starts as null and is set by the check, which allocates a zero-terminated array. The caller
  // owns it and releases it with GlobalFree.
  WORD* involved = nullptr;
  ULONGLONG probe = 3;
  ASSERT_EQ(cns_CheckChange(CNS_MODE_CHECK, printer_, db_, &settings_, &printer_data_, nullptr,
                            DDMID_IMAGE_COMPRESSION, VALTYPE_WORD, &probe, list_.get(), &involved,
                            0),
            CNS_OK);
  ASSERT_NE(involved, nullptr);
  // Settings read by the conditions come first and the setting being changed comes last, before
  // the closing zero.
  EXPECT_EQ(involved[0], DDMID_COLOR_MODE);
  EXPECT_EQ(involved[1], DDMID_IMAGE_COMPRESSION);
  EXPECT_EQ(involved[2], 0);
  GlobalFree(involved);
}

// Such a rule looks at the old value as well as the new one. Moving from 0 to 2 fires it. Staying
// at 2 does not, because the value is already there, and moving from 2 to 1 does not, because 1 is
// not the trigger.
TEST_F(RulesTest, ATransitionRuleFiresOnlyWhenTheValueMovesIntoItsTrigger) {
  struct Case {
    const char* name;
    LONG stored;
    LONG proposed;
    // Chooses whose rules are evaluated: 0 those of the option, 1 those of the setting. The same
    // move fires in both with class 9.
    WORD selector;
    WORD status;
  } const cases[] = {
      {"normal to booklet, the option's rules", 0, 2, 0, 9},
      {"normal to booklet, the setting's rules", 0, 2, 1, 9},
      {"booklet already", 2, 2, 0, 0},
      {"booklet to poster", 2, 1, 1, 0},
  };
  for (const Case& c : cases) {
    // The check takes the old value from the settings, so it has to be stored before the call; the
    // proposed one arrives through the pointer.
    Set(DDMID_LAYOUT, c.stored, &settings_);
    cns_ClearConflictList(list_.get());
    ULONGLONG value = static_cast<ULONGLONG>(c.proposed);
    ASSERT_EQ(cns_CheckChange(CNS_MODE_CHECK, printer_, db_, &settings_, &printer_data_, nullptr,
                              DDMID_LAYOUT, VALTYPE_WORD, &value, list_.get(), nullptr,
                              c.selector),
              CNS_OK)
        << c.name;
    EXPECT_EQ(list_->status, c.status) << c.name;
    EXPECT_EQ(list_->transitionRules.count, c.status != 0 ? 1 : 0) << c.name;
  }
}

// The second argument of cns_EvaluateRules chooses between recording fired rules (TRUE) and
// carrying out their actions (FALSE). Here the actions are applied directly, without a check
// before them.
TEST_F(RulesTest, ApplyingWritesTheActionsWithPlaceholdersResolved) {
  Set(DDMID_ORIENTATION, 2, &settings_);
  const SettingsContext context = Context();
  ULONGLONG value = 11;
  const SettingChange change{DDMID_IMAGE_COMPRESSION, VALTYPE_WORD, &value};
  DescriptionRecord* option = nullptr;
  WORD kind = 0;
  // Rules hang on the option's description record, so the record for value 11 has to be found
  // before the rules can be evaluated.
  ASSERT_EQ(ddd_FindSettingRecord(1, db_->model, db_->companion, DDMID_IMAGE_COMPRESSION, &value,
                                  &kind, &option),
            DDD_OK);
  CnsIdList changed;
  cns_InitIdList(&changed, CNS_INVOLVED_LIST_SLOTS);
  // When applying, the conflict list may be null, since the settings written are reported through
  // the changed list instead.
  EXPECT_EQ(cns_EvaluateRules(CNS_MODE_CHECK, FALSE, CNS_CONDITION_RULES, printer_, &context,
                              &change, nullptr, option, &changed, nullptr),
            0);
  EXPECT_THAT(Ids(changed), ElementsAre(DDMID_DUPLEX, DDMID_ORIENTATION));
  EXPECT_EQ(Get(DDMID_DUPLEX, &settings_), 2);
  EXPECT_EQ(Get(DDMID_ORIENTATION, &settings_), 1);  // the default, through the placeholder
  cns_ClearIdList(&changed);
  ddd_FreeRecord(&option, -1);
  // Recording needs a list, applying a changed list.
  EXPECT_EQ(cns_EvaluateRules(CNS_MODE_CHECK, TRUE, CNS_CONDITION_RULES, printer_, &context,
                              &change, nullptr, option, nullptr, nullptr),
            1);
}

// Both checks propose the same value 4, and only the stored value differs. The conflict that
// decides is thus the one the current setting is already in, not the one the new value would
// cause.
TEST_F(RulesTest, ResolvingDefaultsLetsASettingInConflictChange) {
  // 4 up is in a class-7 conflict with colour auto through the setting's
  // own rule: while defaults are resolved any new value is let through.
  Set(DDMID_PAGES_PER_SHEET, 4, &settings_);
  ASSERT_EQ(Check(DDMID_PAGES_PER_SHEET, 4, CNS_MODE_RESOLVE_DEFAULTS), CNS_OK);
  // A status of 0 does not mean an empty list: rule 16 stays recorded although the change is let
  // through.
  EXPECT_EQ(list_->status, 0);
  EXPECT_THAT(Ids(list_->conditionRules), ElementsAre(16));
  // Without that conflict the new value is checked (its option's rule 4).
  Set(DDMID_PAGES_PER_SHEET, 1, &settings_);
  ASSERT_EQ(Check(DDMID_PAGES_PER_SHEET, 4, CNS_MODE_RESOLVE_DEFAULTS), CNS_OK);
  EXPECT_EQ(list_->status, 4);
  // Rule 16 is gone although nothing cleared the list in between, because a check that evaluates
  // rules replaces the earlier result.
  EXPECT_THAT(Ids(list_->conditionRules), ElementsAre(4));
}

// Status 5 and rule 42 are put in beforehand as markers. The list is not cleared between the rows,
// since each check has to leave both markers untouched.
TEST_F(RulesTest, ChecksThatFindNoRulesLeaveTheListAsItWas) {
  list_->status = 5;
  ASSERT_EQ(cns_AddRuleToConflictList(list_.get(), CNS_CONDITION_RULES, 42), 0);
  struct Case {
    const char* name;
    WORD ddmid;
    // A zero-terminated list of the settings to be checked. Image compression is not in it, so
    // value 10 is passed over, although unfiltered it fires rules 10 and 11 with class 7.
    std::vector<WORD> filter;
  } const cases[] = {
      {"no description record", 999, {}},
      {"filtered out", DDMID_IMAGE_COMPRESSION, {DDMID_ORIENTATION, 0}},
  };
  for (const Case& c : cases) {
    ULONGLONG value = 10;
    // An empty filter is passed as null, not as data(), because an empty vector has no closing
    // zero to stop at.
    EXPECT_EQ(cns_CheckChange(CNS_MODE_CHECK, printer_, db_, &settings_, &printer_data_,
                              c.filter.empty() ? nullptr : c.filter.data(), c.ddmid, VALTYPE_WORD,
                              &value, list_.get(), nullptr, 0),
              CNS_OK)
        << c.name;
    EXPECT_EQ(list_->status, 5) << c.name;
    EXPECT_THAT(Ids(list_->conditionRules), ElementsAre(42)) << c.name;
  }
}

// These settings get their answer from built-in handling of the setting itself. The stamp name is
// set first because the poster row needs it: layout 1 then asks, while layout 0 with the same
// stamp passes.
TEST_F(RulesTest, SpecialSettings) {
  SetText(DDMID_STAMP_NAME, u"Draft", &settings_);
  struct Case {
    const char* name;
    WORD ddmid;
    bool given;
    LONG value;
    WORD status;
    // Independent of the status: layout 0 has status 0 and still names two settings, while the
    // inverted flag is unavailable and names none.
    std::vector<WORD> involved;
  } const cases[] = {
      {"the inverted flag", DDMID_INVERTED_FLAG, false, 0, CNS_CLASS_UNAVAILABLE, {}},
      {"poster with a stamp named", DDMID_LAYOUT, true, 1, CNS_CLASS_ASK,
       {DDMID_STAMP_NAME, DDMID_LAYOUT}},
      {"normal with a stamp named", DDMID_LAYOUT, true, 0, 0, {DDMID_STAMP_NAME, DDMID_LAYOUT}},
      {"the job headers", DDMID_SEND_JOB_HEADERS, false, 0, 0, {}},
      {"first page only with a stamp", DDMID_MARK_FIRST_PAGE_ONLY, false, 0, 0,
       {DDMID_POSTER_GRID, DDMID_STAMP_NAME, DDMID_MARK_FIRST_PAGE_ONLY}},
      {"the stamp chosen, no store", CNS_ITEM_STAMP_CHOICE, false, 0, CNS_CLASS_FORBIDDEN,
       {DDMID_POSTER_GRID, DDMID_STAMP_NAME, CNS_ITEM_STAMP_CHOICE}},
  };
  for (const Case& c : cases) {
    cns_ClearConflictList(list_.get());
    ULONGLONG value = static_cast<ULONGLONG>(c.value);
    WORD* involved = nullptr;
    // Rows with given set to false pass a null value pointer, which these settings accept.
    ASSERT_EQ(cns_CheckChange(CNS_MODE_CHECK, printer_, db_, &settings_, &printer_data_, nullptr,
                              c.ddmid, VALTYPE_WORD, c.given ? &value : nullptr, list_.get(),
                              &involved, 0),
              CNS_OK)
        << c.name;
    EXPECT_EQ(list_->status, c.status) << c.name;
    std::vector<WORD> got;
    // A null result counts as an empty list, as the rows without involved settings expect.
    for (const WORD* p = involved; p != nullptr && *p != 0; ++p) got.push_back(*p);
    EXPECT_EQ(got, c.involved) << c.name;
    if (involved != nullptr) GlobalFree(involved);
  }
  // Driver colour management is a value of type 3 only.
  ULONGLONG shortValue = 3;
  EXPECT_EQ(cns_CheckChange(CNS_MODE_CHECK, printer_, db_, &settings_, &printer_data_, nullptr,
                            DDMID_COLOR_MANAGEMENT, VALTYPE_SHORT, &shortValue, list_.get(),
                            nullptr, 0),
            CNS_FAILED);
}

// Each call leaves out one pointer, the settings, the conflict list or the printer, with the
// others in place, so that each one is seen to be required by itself. The refusal comes as the
// return value CNS_FAILED, not as a conflict class.
TEST_F(RulesTest, MissingInputsAreRefused) {
  ULONGLONG value = 1;
  EXPECT_EQ(cns_CheckChange(CNS_MODE_CHECK, printer_, db_, nullptr, &printer_data_, nullptr,
                            DDMID_IMAGE_COMPRESSION, VALTYPE_WORD, &value, list_.get(), nullptr, 0),
            CNS_FAILED);
  EXPECT_EQ(cns_CheckChange(CNS_MODE_CHECK, printer_, db_, &settings_, &printer_data_, nullptr,
                            DDMID_IMAGE_COMPRESSION, VALTYPE_WORD, &value, nullptr, nullptr, 0),
            CNS_FAILED);
  EXPECT_EQ(cns_CheckChange(CNS_MODE_CHECK, nullptr, db_, &settings_, &printer_data_, nullptr,
                            DDMID_IMAGE_COMPRESSION, VALTYPE_WORD, &value, list_.get(), nullptr, 0),
            CNS_FAILED);
}

}  // namespace
