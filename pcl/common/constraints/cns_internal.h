// What the constraint files share: reading a setting into a value slot, the
// bytes a slot or a description value stands for, and the rule records.
#pragma once

#include "constraints/cns.h"

#include "description/ddd.h"
#include "description/ddd_db.h"

#include <functional>
#include <memory>
#include <vector>

// A value as the comparisons see it: its type, the bytes of one element and
// how many elements there are (an expanded array has several).
struct CnsValueView {
  WORD type;
  WORD elementSize;
  const BYTE* data;  // for a text (type 6): the text's characters
  WORD count;
};

// The bytes a 64-bit slot stands for (a text's characters for type 6).
const void* cns_SlotBytes(WORD type, const ULONGLONG* slot);

// The elements of a description value (expanded or not).
CnsValueView cns_ViewOf(const TypedValue& value);
// Element n of a view.
const void* cns_ElementAt(const CnsValueView& view, WORD n);

// Reads ddmid into a slot: dm_GetValue's status (0 read).
WORD cns_ReadSetting(const SettingsContext* context, WORD ddmid, WORD* type, ULONGLONG* slot);

// The value a check uses for ddmid: the change's own when it is for ddmid
// and carries one, else the stored one. 0 read, else dm_GetValue's status.
WORD cns_ValueFor(const SettingsContext* context, const SettingChange* change, WORD ddmid,
                  WORD* type, ULONGLONG* slot);

// A 16-bit number of a slot of any numeric type (0 for texts).
LONG cns_SlotNumber(WORD type, ULONGLONG slot);

// Whether two numbers of possibly different types hold the same value.
bool cns_SameNumber(WORD typeA, const ULONGLONG& a, WORD typeB, const ULONGLONG& b);
// Whether ddmid is the paper type of the tray the job is fed from now:
// what lies there, which no rule changes (cns_gate.cpp).
bool cns_IsLoadedMedium(const SettingsContext* context, WORD ddmid);

// The value a rule's action writes (or a condition compares with), its
// placeholders resolved; false for a text or a value that cannot be read.
bool cns_ActionValue(const SettingsContext* context, const Condition& action, ULONGLONG* slot);

// The rule at 1-based position of kind 7 or 8; null when it cannot be read.
ConstraintRule* cns_ReadRule(DescriptionDb* db, WORD kind, WORD position);
// A rule read with cns_ReadRule, released when it goes.
struct CnsRuleDeleter {
  void operator()(ConstraintRule* r) const { ddd_ReleaseRecord(r); }
};
using CnsRuleHolder = std::unique_ptr<ConstraintRule, CnsRuleDeleter>;

// The settings the model's condition rules hang on (each rule's trigger
// names the setting whose change evaluates it) and, with `read`, those
// their conditions read besides; in DDMID order, each once.
std::vector<WORD> cns_ConditionRuleSettings(DescriptionDb* db, bool read);

// Records that dm's settings cannot be read as: the context is complete.
inline bool cns_ContextComplete(const SettingsContext* context) {
  return context != nullptr && context->db != nullptr && context->settings != nullptr &&
         context->printerData != nullptr;
}

// The conditions of one group of a rule that held, by index, with their
// paper bits.
inline constexpr WORD CNS_HELD_GROUP_SLOTS = 32;
struct CnsHeldGroup {
  WORD count;
  WORD indexes[CNS_HELD_GROUP_SLOTS];
  WORD bits;
};

// Walks the condition groups of a kind-7 rule: conditions joined by AND (1)
// and OR (2) up to a group's end (3 or 4, or the last condition), an OR
// chain passed over after a member that holds, a failing group skipped to
// its end. onGroup is called for each group that holds and answers 0 to go
// on; any other answer ends the walk with it. 0 walked, 2 an evaluation
// error.
WORD cns_WalkConditionGroups(WORD mode, const SettingsContext* context, const SettingChange* change,
                             const DescriptionRecord* record, ConstraintRule* rule,
                             const std::function<WORD(const CnsHeldGroup&)>& onGroup);

// Conditions (cns_rules.cpp), shared with the conflict texts: evaluates one
// condition of a rule; 1 holds, 0 does not, 2 error. *bits gets the paper
// bits the condition involves.
WORD cns_EvaluateCondition(WORD mode, const SettingsContext* context, const SettingChange* change,
                           const DescriptionRecord* record, Condition* condition, WORD* bits);

// ---- Paper checks (cns_paper.cpp) ----

// The paper settings a fit check reads, each from the change when it is for
// that setting, else stored; mask has CNS_PAPER_BIT_* of the fields read.
struct CnsPaperSnapshot {
  WORD paperCode;
  WORD sourceCode;
  WORD binCode;
  DWORD binEnabled;
  WORD bannerSource;
  DWORD bannerEnabled;
  WORD option266;
  WORD insertPaperA;
  WORD insertPaperB;
  WORD mask;
};
// 1 filled, 0 a read failed.
BOOL cns_ReadPaperSettings(const SettingsContext* context, const SettingChange* change,
                           CnsPaperSnapshot* snapshot);

// The extra paper check of a rule's action kind (rule flags): 1 the paper
// does not fit (the rule fires), 0 it fits or the check does not apply, 2
// on failure. Bits of the papers in conflict are OR-ed into *mask, which a
// paper that fits clears. Kind 0 and 13-15 have no check (answer 1).
WORD cns_CheckActionKind(WORD mode, WORD ruleFlags, const SettingsContext* context,
                         const SettingChange* change, WORD* mask);
// Whether the action kind of flags has an extra check.
bool cns_HasPaperCheck(WORD ruleFlags);

// Condition operators 7, 8, 10, 11, 12 after their value test held:
// CNS_HOLDS (the user paper does not fit) with the bits left, or
// CNS_DOES_NOT_HOLD; 1 on a failed read.
WORD cns_CheckTrayFit(BYTE op, const SettingsContext* context, const SettingChange* change,
                      WORD* bits);
// Condition operator 9 with the PairRecord pairId: CNS_HOLDS with bit 0x2
// when the user paper lies outside its limits, else CNS_DOES_NOT_HOLD; 1 on
// a failed read.
WORD cns_CheckPaperLimitRecord(const SettingsContext* context, const SettingChange* change,
                               WORD pairId, WORD* bits);
