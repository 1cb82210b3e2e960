// The rule engine: evaluates the condition rules (kind 7) and transition
// rules (kind 8) that a setting or option record names, for one proposed
// change. Recording fills a ConflictList; applying writes the rules'
// actions at once.
#include "constraints/cns_internal.h"

#include "description/ddd_db.h"
#include "ddmid.h"

#include <cstring>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Owner for records from ddd_FindSettingRecord, so each return in PairForCondition frees them.
struct RecordDeleter {
  void operator()(DescriptionRecord* r) const {
    if (r != nullptr) ddd_FreeRecord(&r, -1);
  }
};
using RecordHolder = std::unique_ptr<DescriptionRecord, RecordDeleter>;

// Guards the casts to SettingRecord: the kind field is what tells which record type lies behind
// the base pointer.
bool IsSettingRecord(const DescriptionRecord* r) {
  return r != nullptr &&
         (r->kind == DDD_KIND_PRINTER_SETTING || r->kind == DDD_KIND_DOCUMENT_SETTING);
}
bool IsOptionRecord(const DescriptionRecord* r) {
  return r != nullptr &&
         (r->kind == DDD_KIND_PRINTER_OPTION || r->kind == DDD_KIND_DOCUMENT_OPTION);
}

// The rule references of a setting or option record for one kind.
bool RuleRefs(const DescriptionRecord* record, WORD selector, const RecordRef** refs,
              WORD* count) {
  // The reference list belongs to the record, so it is usable only while the record lives. For
  // other record kinds the answer is false and the outputs are left untouched.
  if (IsSettingRecord(record)) {
    const auto* s = static_cast<const SettingRecord*>(record);
    *refs = selector == CNS_CONDITION_RULES ? s->conditionRules : s->transitionRules;
    *count = selector == CNS_CONDITION_RULES ? s->conditionRuleCount : s->transitionRuleCount;
    return true;
  }
  if (IsOptionRecord(record)) {
    const auto* o = static_cast<const OptionRecord*>(record);
    *refs = selector == CNS_CONDITION_RULES ? o->conditionRules : o->transitionRules;
    *count = selector == CNS_CONDITION_RULES ? o->conditionRuleCount : o->transitionRuleCount;
    return true;
  }
  return false;
}

// CNS_MODE_RESET_PAGE skips whatever the flags say; the two other modes named here skip only rules
// that carry their own flag. EvaluateRule answers for rules without conditions before this test is
// reached, so it does not hold those back.
bool SkippedByMode(WORD mode, WORD flags) {
  return (mode == CNS_MODE_RESOLVE_DEFAULTS && (flags & CNS_RULE_SKIP_IN_RESOLVE) != 0) ||
         (mode == CNS_MODE_ENFORCE && (flags & CNS_RULE_SKIP_IN_ENFORCE) != 0) ||
         mode == CNS_MODE_RESET_PAGE;
}

// Settings a paper check of each action kind reads.
struct KindSettings {
  WORD kind;
  // Filled from the front; a 0 ends the list early. The row for kind 1 uses all four slots and has
  // no 0.
  WORD ddmids[4];
};
// A kind without a row, such as 4, adds no settings beyond those the conditions name.
constexpr KindSettings kKindSettings[] = {
    {1, {DDMID_OUTPUT_SIZE, DDMID_PAPER_SIZE, DDMID_PAPER_SOURCE, DDMID_DEFAULT_SOURCE}},
    {2, {DDMID_OUTPUT_SIZE, DDMID_PAPER_SIZE, DDMID_BIN_SOURCE, 0}},
    {3, {DDMID_OUTPUT_SIZE, DDMID_PAPER_SIZE, DDMID_OUTPUT_BIN, 0}},
    {5, {DDMID_SPECIAL_PAPER, 0, 0, 0}},
    {6, {DDMID_SPECIAL_PAPER_2, 0, 0, 0}},
    {7, {DDMID_SPECIAL_PAPER_2, DDMID_OUTPUT_BIN, 0, 0}},
    {8, {DDMID_SPECIAL_PAPER, DDMID_OUTPUT_BIN, 0, 0}},
    {9, {DDMID_OUTPUT_SIZE, DDMID_PAPER_SIZE, DDMID_COVER_TRAY, 0}},
};

// Adds the settings a rule depends on to relatedSettings. For a transition rule that is the
// trigger's setting; for a condition rule, the setting of each condition and those its paper check
// reads. EvaluateRule calls this before comparing the trigger, so rules that end up not firing
// contribute too.
WORD CollectRuleSettings(WORD kind, const ConstraintRule* rule, ConflictList* conflicts) {
  CnsIdList* related = &conflicts->relatedSettings;
  if (kind == DDD_KIND_TRANSITION_RULE) return cns_AddIdToList(related, rule->condition.ddmid);
  for (WORD i = 0; i < rule->conditionCount; ++i) {
    if (const WORD s = cns_AddIdToList(related, rule->conditions[i].condition.ddmid); s != 0)
      return s;
  }
  const WORD actionKind = (rule->flags & CNS_RULE_ACTION_KIND_MASK) >> CNS_RULE_ACTION_KIND_SHIFT;
  for (const KindSettings& row : kKindSettings) {
    if (row.kind != actionKind) continue;
    for (WORD ddmid : row.ddmids) {
      // For kind 5 this stops after one id, for kind 2 after three.
      if (ddmid == 0) break;
      if (const WORD s = cns_AddIdToList(related, ddmid); s != 0) return s;
    }
  }
  return 0;
}

// The PairRecord an operator-9 condition measures the user paper against.
WORD PairForCondition(const SettingsContext* context, const SettingChange* change,
                      const DescriptionRecord* record, const Condition& condition) {
  // The pair comes from the record in hand when the condition is about the setting being changed
  // and that record already stands for the condition's value; otherwise the matching record is
  // looked up. The result 0 means no pair, and cns_EvaluateCondition reads that as "does not
  // hold", not as an error.
  const CnsValueView view = cns_ViewOf(condition.value);
  bool own = false;
  if (change != nullptr && condition.ddmid == change->ddmid) {
    if (IsSettingRecord(record) && view.count == 0) own = true;
    if (IsOptionRecord(record) && view.count > 0 && change->value != nullptr &&
        cns_CompareTyped(CNS_OP_EQUAL, change->valueType,
                         cns_SlotBytes(change->valueType, change->value), view.type,
                         cns_ElementAt(view, 0)) == CNS_HOLDS)
      own = true;
  }
  // Only an option record carries a pair id, so a setting record gives 0 here.
  if (own) return IsOptionRecord(record) ? static_cast<const OptionRecord*>(record)->pairId : 0;
  ULONGLONG first = 0;
  const void* element = cns_ElementAt(view, 0);
  if (element != nullptr) {
    if (view.type == VALTYPE_STRING) {
      // For a string the slot carries the pointer itself; for other types it carries the value's
      // bytes.
      first = reinterpret_cast<ULONGLONG>(element);
    } else {
      // The copy is capped at the slot's 8 bytes. The slot starts at zero, so a 2-byte element of
      // 9 gives 9 on little-endian Windows.
      std::memcpy(&first, element, std::min<size_t>(view.elementSize, sizeof first));
    }
  }
  WORD kind = 0;
  DescriptionRecord* found = nullptr;
  if (ddd_FindSettingRecord(1, context->db->model, context->db->companion, condition.ddmid,
                            element != nullptr ? &first : nullptr, &kind, &found) != DDD_OK)
    return 0;
  // A block that comes back with kind 0 is not handed to the holder, because it is released with
  // GlobalFree below and not with ddd_FreeRecord.
  RecordHolder holder(kind == 0 ? nullptr : found);
  if (kind == 0 && found != nullptr) GlobalFree(found);
  return IsOptionRecord(holder.get()) ? static_cast<const OptionRecord*>(holder.get())->pairId : 0;
}

// Kind 7: the condition groups. 1 fires, 0 not, 2 error.
WORD EvaluateGroups(WORD mode, HANDLE printer, const SettingsContext* context,
                    const SettingChange* change, ConflictList* conflicts,
                    const DescriptionRecord* record, ConstraintRule* rule, WORD* callerMask,
                    CnsIdList* involved) {
  // Set by the lambda. When an involved list is wanted the walk runs to its end and returns 0, so
  // this flag carries the result.
  bool fired = false;
  // A group that holds: 0 go on, 1 answer "fires" now, 2 error.
  auto groupHolds = [&](const CnsHeldGroup& group) -> WORD {
    // The settings of this group alone. The list is cleared on each way out of the lambda.
    CnsIdList local;
    cns_InitIdList(&local, CNS_INVOLVED_LIST_SLOTS);
    for (WORD k = 0; k < group.count; ++k) {
      if (cns_AddIdToList(&local, rule->conditions[group.indexes[k]].condition.ddmid) == 2) {
        cns_ClearIdList(&local);
        return 2;
      }
    }
    // In this mode a held group counts only if its settings pass the recheck. 2 is an error; any
    // other nonzero answer drops the group, and the walk goes on with the next.
    if (mode == CNS_MODE_RESOLVE_DEFAULTS) {
      const WORD recheck = cns_RecheckSettings(printer, context, local.ids, local.count);
      if (recheck != 0) {
        cns_ClearIdList(&local);
        return recheck == 2 ? 2 : 0;
      }
    }
    // The conflict list takes precedence. cns_EvaluateRules passes null conflicts when applying,
    // and the bits then go to its scratch mask.
    if (conflicts != nullptr) {
      conflicts->involvedPaperSettings |= group.bits;
    } else if (callerMask != nullptr) {
      *callerMask |= group.bits;
    }
    fired = true;
    // Without an involved list one held group settles the matter, and 1 stops the walk. With a
    // list the answer is 0, so that the settings of later held groups are gathered too.
    WORD answer = 1;
    if (involved != nullptr) answer = cns_AddIdsToList(involved, local.ids, local.count) != 0 ? 2 : 0;
    cns_ClearIdList(&local);
    return answer;
  };
  const WORD walked = cns_WalkConditionGroups(mode, context, change, record, rule, groupHolds);
  if (walked == 2) return 2;
  return fired || walked == 1 ? 1 : 0;
}

// Kind 8: fires when the stored value lies outside the trigger's values.
WORD EvaluateTransition(WORD mode, const SettingsContext* context, const SettingChange* change,
                        ConflictList* conflicts, const DescriptionRecord* record,
                        ConstraintRule* rule, WORD* callerMask, CnsIdList* involved) {
  WORD bits = 0;
  // This reads the stored value, while EvaluateRule has already compared the trigger with the
  // change. With an equality trigger of 5 and a change to 5, a stored 3 does not hold and the rule
  // fires; a stored 5 holds and it does not.
  const WORD held = cns_EvaluateCondition(mode, context, change, record, &rule->condition, &bits);
  if (held == 2) return 2;
  WORD* mask = conflicts != nullptr ? &conflicts->involvedPaperSettings : callerMask;
  if (mask != nullptr) *mask = held == 1 ? bits : 0;
  if (involved != nullptr && cns_AddIdToList(involved, rule->condition.ddmid) == 2) return 2;
  return held == 1 ? 0 : 1;
}

// A rule skipped by mode answers 0, the same as one whose conditions do not hold.
WORD EvaluateConditions(WORD mode, HANDLE printer, WORD kind, const SettingsContext* context,
                        const SettingChange* change, ConflictList* conflicts,
                        const DescriptionRecord* record, ConstraintRule* rule, WORD* callerMask,
                        CnsIdList* involved) {
  if (SkippedByMode(mode, rule->flags)) return 0;
  if (kind == DDD_KIND_TRANSITION_RULE)
    return EvaluateTransition(mode, context, change, conflicts, record, rule, callerMask,
                              involved);
  return EvaluateGroups(mode, printer, context, change, conflicts, record, rule, callerMask,
                        involved);
}

// One rule for one trigger value (null: the trigger has none). 3 fires
// without conditions, 1 fires, 0 does not, 2 error.
WORD EvaluateRule(WORD mode, HANDLE printer, WORD kind, const SettingsContext* context,
                  const SettingChange* change, ConflictList* conflicts,
                  const DescriptionRecord* record, ConstraintRule* rule, const void* triggerValue,
                  WORD* callerMask, CnsIdList* involved) {
  // This comes before the trigger and mode tests, so a rule without conditions passes neither of
  // them here; the caller still applies its paper check.
  if (rule->conditionCount == 0) return 3;
  if (conflicts != nullptr && CollectRuleSettings(kind, rule, conflicts) == 2) return 2;
  if (triggerValue != nullptr) {
    // A trigger value can be compared only with the setting it was written for, so a rule naming
    // another setting is an error.
    if (rule->condition.ddmid != change->ddmid) return 2;
    WORD type = 0;
    ULONGLONG slot = 0;
    if (cns_ValueFor(context, change, change->ddmid, &type, &slot) != 0) return 2;
    const WORD compared = cns_CompareTyped(rule->condition.op, type, cns_SlotBytes(type, &slot),
                                           rule->condition.value.type, triggerValue);
    if (compared == CNS_DOES_NOT_HOLD) return 0;
    if (compared != CNS_HOLDS) return 2;
  }
  return EvaluateConditions(mode, printer, kind, context, change, conflicts, record, rule,
                            callerMask, involved);
}

// The trigger value equal to the setting's among several 16-bit values, for
// an equality trigger; null when none is.
const void* MatchingTriggerValue(const SettingsContext* context, const SettingChange* change,
                                 const CnsValueView& view) {
  WORD type = 0;
  ULONGLONG slot = 0;
  // A value that cannot be had gives null as well, so the caller passes the rule over just as for
  // no match.
  if (cns_ValueFor(context, change, change->ddmid, &type, &slot) != 0) return nullptr;
  for (WORD i = 0; i < view.count; ++i) {
    const void* element = cns_ElementAt(view, i);
    if (cns_CompareTyped(CNS_OP_EQUAL, type, cns_SlotBytes(type, &slot), view.type, element) ==
        CNS_HOLDS)
      return element;
  }
  return nullptr;
}

}  // namespace

// Reads by position within the kind, not by id. The caller owns the result and must free it as a
// description record.
ConstraintRule* cns_ReadRule(DescriptionDb* db, WORD kind, WORD position) {
  if (db == nullptr) return nullptr;
  DescriptionRecord* record = nullptr;
  if (ddd_GetRecordByIndex(1, db->model, db->companion, kind, position, &record) != DDD_OK)
    return nullptr;
  // The kind is checked before the cast below, since a record of another kind would have a
  // different layout.
  if (record == nullptr || record->kind != kind) {
    if (record != nullptr) ddd_FreeRecord(&record, -1);
    return nullptr;
  }
  return static_cast<ConstraintRule*>(record);
}

// A group is a run of conditions up to an end link; within it, neighbours joined by CNS_LINK_OR
// are alternatives and the rest must all hold. Take A (OR), B (and), C (end), D (end). If A and C
// hold, B is not evaluated and onGroup gets indexes 0 and 2; D is then a group of its own. If A
// and B fail, the walk resumes at D. Returns 0 at the end, 2 on error, or the first nonzero answer
// of onGroup.
WORD cns_WalkConditionGroups(WORD mode, const SettingsContext* context,
                             const SettingChange* change, const DescriptionRecord* record,
                             ConstraintRule* rule,
                             const std::function<WORD(const CnsHeldGroup&)>& onGroup) {
  if (rule == nullptr) return 2;
  CnsHeldGroup group{};
  const WORD n = rule->conditionCount;
  auto endGroup = [&]() {
    group.count = 0;
    group.bits = 0;
  };
  WORD i = 0;
  while (i < n) {
    LinkedCondition& c = rule->conditions[i];
    WORD bits = 0;
    const WORD held = cns_EvaluateCondition(mode, context, change, record, &c.condition, &bits);
    if (held == 2) return 2;
    if (held == 1) {
      // Held conditions beyond the slots are not listed, but the group still holds and their bits
      // are still collected.
      if (group.count < CNS_HELD_GROUP_SLOTS) group.indexes[group.count++] = i;
      group.bits |= bits;
      WORD last = i;
      if (c.link == CNS_LINK_OR) {
        // The rest of the OR chain is not evaluated; its last member's
        // connector says how the group goes on.
        while (last + 1 < n && rule->conditions[last].link == CNS_LINK_OR) ++last;
      }
      const BYTE link = rule->conditions[last].link;
      i = static_cast<WORD>(last + 1);
      // Running out of conditions closes a group just as an end link does, so a last group without
      // one is still reported.
      if (link == CNS_LINK_END || link == CNS_LINK_END_2 || i >= n) {
        const WORD answer = onGroup(group);
        if (answer != 0) return answer;
        endGroup();
      }
      continue;
    }
    if (c.link == CNS_LINK_OR) {
      ++i;  // the next alternative
      continue;
    }
    // The group fails: go on after its end, if it has one.
    WORD end = i;
    // The search starts at the failing condition itself, as that may be the one carrying the end
    // link.
    while (end < n && rule->conditions[end].link != CNS_LINK_END &&
           rule->conditions[end].link != CNS_LINK_END_2)
      ++end;
    // With no end link ahead, the walk goes on at the very next condition as the start of a new
    // group.
    i = end < n ? static_cast<WORD>(end + 1) : static_cast<WORD>(i + 1);
    endGroup();
  }
  return 0;
}

// Answers 1 when the condition holds, 0 when not, 2 on error. The condition is not const because
// an array value is expanded inside it.
WORD cns_EvaluateCondition(WORD /*mode*/, const SettingsContext* context,
                           const SettingChange* change, const DescriptionRecord* record,
                           Condition* condition, WORD* bits) {
  if (bits != nullptr) *bits = 0;
  if (context == nullptr || condition == nullptr) return 2;
  // Handled first because this operator measures paper against a pair record and needs neither the
  // condition's array nor a stored value.
  if (condition->op == CNS_OP_PAPER_LIMITS) {
    const WORD pair = PairForCondition(context, change, record, *condition);
    if (pair == 0) return 0;
    WORD found = 0;
    const WORD answer = cns_CheckPaperLimitRecord(context, change, pair, &found);
    if (answer == CNS_HOLDS) {
      if (bits != nullptr) *bits = found;
      return 1;
    }
    return answer == CNS_DOES_NOT_HOLD ? 0 : 2;
  }
  // Type 128 marks an array not yet fetched. Expansion replaces the value in place, so evaluating
  // the same condition again does not fetch it twice.
  if (condition->value.type == 128 &&
      ddd_ExpandArrayValue(condition->file, &condition->value) != DDD_OK)
    return 2;
  if (condition->value.type == 128) return 2;  // an array that could not be had
  WORD type = 0;
  ULONGLONG slot = 0;
  // The change is not passed, so this is the stored value, not the proposed one.
  const WORD status = cns_ReadSetting(context, condition->ddmid, &type, &slot);
  // Status 1 means "does not hold" for each operator that gets here, CNS_OP_NOT_EQUAL included.
  if (status == 1) return 0;
  if (status != 0) return 2;
  const CnsValueView view = cns_ViewOf(condition->value);
  // Without this, an empty list would let CNS_OP_NOT_EQUAL hold with nothing compared.
  if (view.count == 0) return 2;
  const void* stored = cns_SlotBytes(type, &slot);
  // Not-equal starts true and must survive each value; other operators start false and need one
  // match. With 3 stored and the values 1 and 3, equality holds at the second value, while
  // not-equal is turned false by it.
  bool holds = condition->op == CNS_OP_NOT_EQUAL;
  // A string gets a single comparison, whatever the element count says.
  const WORD tried = view.type == VALTYPE_STRING ? 1 : view.count;
  for (WORD i = 0; i < tried; ++i) {
    const WORD answer =
        cns_CompareTyped(condition->op, type, stored, view.type, cns_ElementAt(view, i));
    if (answer != CNS_HOLDS && answer != CNS_DOES_NOT_HOLD) return 2;
    if (condition->op == CNS_OP_NOT_EQUAL) {
      if (answer == CNS_DOES_NOT_HOLD) holds = false;
    } else if (answer == CNS_HOLDS) {
      holds = true;
      break;
    }
  }
  if (!holds) return 0;
  // For the fit operators the value match is only a precondition; the tray check gives the final
  // answer and the paper bits.
  switch (condition->op) {
    case CNS_OP_TRAY_FIT:
    case CNS_OP_BIN_FIT:
    case CNS_OP_TRAY_FIT_AS_IS:
    case CNS_OP_TRAY_FIT_TURNED:
    case CNS_OP_TRAY_FIT_EITHER: {
      WORD found = 0;
      const WORD answer = cns_CheckTrayFit(condition->op, context, change, &found);
      if (answer == CNS_HOLDS) {
        if (bits != nullptr) *bits = found;
        return 1;
      }
      return answer == CNS_DOES_NOT_HOLD ? 0 : 2;
    }
    default:
      return 1;
  }
}

// Takes the record's rules in the order it lists them. When recording, fired rules go into
// conflicts; when applying, their actions are written during the loop, so a later rule may see
// what an earlier one wrote. Returns 0 when done, 1 for a bad argument, an unreadable rule or a
// failed action, and 2 when a rule could not be recorded.
WORD cns_EvaluateRules(WORD mode, BOOL recording, WORD selector, HANDLE printer,
                       const SettingsContext* context, const SettingChange* change,
                       ConflictList* conflicts, const DescriptionRecord* record,
                       CnsIdList* changed, CnsIdList* involved) {
  if (context == nullptr || context->db == nullptr || change == nullptr || record == nullptr)
    return 1;
  if (recording && conflicts == nullptr) return 1;
  if (!recording && changed == nullptr) return 1;
  const RecordRef* refs = nullptr;
  WORD count = 0;
  // A record that is neither a setting nor an option has no rules, which is success, not an error.
  if (!RuleRefs(record, selector, &refs, &count)) return 0;
  const WORD kind =
      selector == CNS_CONDITION_RULES ? DDD_KIND_CONDITION_RULE : DDD_KIND_TRANSITION_RULE;
  for (WORD r = 0; r < count && refs != nullptr; ++r) {
    CnsRuleHolder rule(cns_ReadRule(context->db, kind, refs[r].number));
    if (!rule) return 1;
    Condition& trigger = rule->condition;
    if (trigger.value.type == 128 &&
        (ddd_ExpandArrayValue(trigger.file, &trigger.value) != DDD_OK ||
         trigger.value.type == 128))
      continue;  // a trigger whose array cannot be had is passed over
    const CnsValueView view = cns_ViewOf(trigger.value);
    // A trigger without values still gets one try; otherwise its conditions would not be looked
    // at.
    WORD tries = view.count == 0 ? 1 : view.count;
    const void* only = nullptr;
    // Finding the match first saves a try per value. For trigger values 1, 4 and 9 and a setting
    // of 4, one try is made with 4; for a setting of 7 the rule is passed over.
    if (view.count > 1 && view.elementSize == 2 && trigger.op == CNS_OP_EQUAL) {
      only = MatchingTriggerValue(context, change, view);
      if (only == nullptr) continue;
      tries = 1;
    }
    // Paper bits of a rule that is not recorded go nowhere.
    WORD scratchMask = 0;
    WORD* mask = recording ? &conflicts->involvedPaperSettings : &scratchMask;
    bool fired = false;
    for (WORD t = 0; t < tries && !fired; ++t) {
      const void* value = only != nullptr ? only : cns_ElementAt(view, t);
      const WORD answer =
          EvaluateRule(mode, printer, kind, context, change, recording ? conflicts : nullptr,
                       record, rule.get(), value, &scratchMask, involved);
      // An error (2) is treated like "does not fire": the next trigger value is tried and the
      // other rules still run.
      if (answer != 3 && answer != 1) continue;
      // Conditions alone are not enough for a rule with a paper check; that check must answer 1 as
      // well. If it does not, the loop goes on to the next trigger value.
      fired = !cns_HasPaperCheck(rule->flags) ||
              cns_CheckActionKind(mode, rule->flags, context, change, mask) == 1;
    }
    if (!fired) continue;
    if (recording) {
      if (cns_AddRuleToConflictList(conflicts, selector, refs[r].number) != 0) return 2;
      cns_RaiseConflictClass(conflicts, rule->flags & CNS_RULE_CLASS_MASK);
    } else if (cns_ApplyRuleActions(context, rule.get(), changed) == 1) {
      return 1;
    }
  }
  return 0;
}

// Writes the actions in order. Returns 4 when written, 3 when the rule has none, 2 when written
// but an id could not be added to changed, and 1 on failure; earlier writes are then kept.
WORD cns_ApplyRuleActions(const SettingsContext* context, const DescriptionRecord* record,
                          CnsIdList* changed) {
  if (context == nullptr || record == nullptr ||
      (record->kind != DDD_KIND_CONDITION_RULE && record->kind != DDD_KIND_TRANSITION_RULE))
    return 1;
  const auto* rule = static_cast<const ConstraintRule*>(record);
  if (rule->actionCount == 0 || rule->actions == nullptr) return 3;
  WORD answer = 4;
  for (WORD i = 0; i < rule->actionCount; ++i) {
    const Condition& action = rule->actions[i];
    ULONGLONG slot = 0;
    const TypedValue& v = action.value;
    if (v.value == nullptr) return 1;
    if (v.type == VALTYPE_STRING) {
      // A string travels as its pointer, which points into the rule record, so the record must
      // outlive the write.
      slot = reinterpret_cast<ULONGLONG>(v.value);
    } else {
      // Anything longer than the 8-byte slot is refused, as the copy below would overrun it.
      if (v.length > sizeof slot) return 1;
      std::memcpy(&slot, v.value, v.length);
    }
    // Must come before the write, or the placeholder number itself would be stored as the setting.
    if (cns_ResolveValuePlaceholder(context, action.ddmid, v.type, &slot) != 0) return 1;
    const SettingChange change{action.ddmid, v.type, &slot};
    if (cns_WriteChange(context, &change) != CNS_OK) return 1;
    // A full list does not stop the loop: the remaining actions are still written, and only the
    // answer changes.
    if (changed != nullptr && cns_AddIdToList(changed, action.ddmid) == 2) answer = 2;
  }
  return answer;
}

// Swaps two reserved 16-bit numbers for a default value: -32768 stands for the default of the
// setting itself, -32767 for the default paper size. Other numbers and other types are left as
// they are, with answer 0.
WORD cns_ResolveValuePlaceholder(const SettingsContext* context, WORD ddmid, WORD type,
                                 ULONGLONG* slot) {
  if (context == nullptr || context->db == nullptr || slot == nullptr) return 1;
  if (type != VALTYPE_SHORT && type != VALTYPE_WORD) return 0;
  // Only the low 16 bits count. The slot 0x8000 becomes -32768 and 0x8001 becomes -32767, so a
  // VALTYPE_WORD of 32768 is taken as a placeholder too.
  const auto value = static_cast<SHORT>(*slot & 0xFFFF);
  if (value != -32768 && value != -32767) return 0;
  const WORD source = value == -32768 ? ddmid : static_cast<WORD>(DDMID_PAPER_SIZE);
  void* block = nullptr;
  WORD defaultType = 0;
  if (ddd_ReadDefaultValue(context->db->model, context->db->companion, source, &block,
                           &defaultType) != DDD_OK ||
      block == nullptr) {
    // A block may have come back even though the read failed, so it is freed on this path as well.
    if (block != nullptr) GlobalFree(block);
    return 1;
  }
  // Takes the first two bytes of the default. The assignment to the slot then replaces all 8
  // bytes, which leaves nothing of the placeholder behind.
  WORD number = 0;
  std::memcpy(&number, block, sizeof number);
  GlobalFree(block);
  *slot = number;
  return 0;
}
