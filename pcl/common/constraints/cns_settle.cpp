// The one settling of a job's settings: what the user chose stays, what
// leaving a value brought back is taken back, every combination the rules
// forbid is settled by the gate, and the settings that follow others are
// brought in line, so that whoever hands the settings on has nothing left
// to decide.
#include "constraints/cns_internal.h"

#include "ddmid.h"
#include "description/dm.h"
#include "settings/cat.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace {

struct RecordDeleter {
  void operator()(DescriptionRecord* r) const {
    if (r != nullptr) ddd_FreeRecord(&r, -1);
  }
};
using RecordHolder = std::unique_ptr<DescriptionRecord, RecordDeleter>;

bool IsText(WORD type) { return type == VALTYPE_STRING || type == VALTYPE_LOGFONT; }

bool Has(const std::vector<WORD>& list, WORD ddmid) {
  return std::find(list.begin(), list.end(), ddmid) != list.end();
}

// What a settling wrote, and what its notice names.
struct Written {
  std::vector<WORD> changed;
  std::vector<WORD> told;
  void Add(WORD ddmid, bool tell) {
    if (!Has(changed, ddmid)) changed.push_back(ddmid);
    if (tell && !Has(told, ddmid)) told.push_back(ddmid);
  }
};

// A setting of the printer's own lives in the PrinterData block.
bool IsPrinterSetting(const SettingsContext* context, WORD ddmid) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG slot = 0;
  return dm_GetValue(ddmid, nullptr, context->printerData, &type, &size, &slot) == DMA_STATUS_OK;
}

// A setting's number as it stands; false for a text or a failed read.
bool ReadNumber(const SettingsContext* context, WORD ddmid, WORD* type, LONG* number) {
  ULONGLONG slot = 0;
  if (cns_ReadSetting(context, ddmid, type, &slot) != 0 || IsText(*type)) return false;
  *number = cat_ValueToInt(*type, &slot);
  return true;
}

bool WriteNumber(const SettingsContext* context, WORD ddmid, WORD type, LONG number) {
  ULONGLONG slot = 0;
  const INT value = number;
  cat_StoreTypedValue(type, &slot, &value);
  const SettingChange change{ddmid, type, &slot};
  return cns_WriteChange(context, &change) == CNS_OK;
}

// The single value a condition compares with equality, into *number;
// false for any other condition.
bool EqualityValue(const SettingsContext* context, const Condition& condition, LONG* number) {
  if (condition.op != CNS_OP_EQUAL || condition.value.type == 128 ||
      condition.value.elementCount > 1)
    return false;
  ULONGLONG slot = 0;
  if (!cns_ActionValue(context, condition, &slot)) return false;
  *number = cat_ValueToInt(condition.value.type, &slot);
  return true;
}

// What entering `value` of `setting` changed, taken back: a rule of that
// option the model applies on its own which moves settings from one value
// to another (each of its conditions an equality on a setting its actions
// write) is undone where the setting still holds what the action wrote and
// may move (not chosen, of this scope). 0, or 1 on a failed read or write.
WORD TakeBack(const SettingsContext* context, WORD scope, WORD setting, LONG value,
              const std::vector<WORD>& chosen, Written* written) {
  WORD type = 0;
  LONG now = 0;
  if (!ReadNumber(context, setting, &type, &now)) return 0;
  ULONGLONG slot = 0;
  const INT left = value;
  cat_StoreTypedValue(type, &slot, &left);
  WORD kind = 0;
  DescriptionRecord* found = nullptr;
  if (ddd_FindSettingRecord(1, context->db->model, context->db->companion, setting, &slot, &kind,
                            &found) != DDD_OK ||
      found == nullptr)
    return 0;
  RecordHolder record(kind == 0 ? nullptr : found);
  if (kind == 0) GlobalFree(found);
  if (!record ||
      (record->kind != DDD_KIND_DOCUMENT_OPTION && record->kind != DDD_KIND_PRINTER_OPTION))
    return 0;
  const auto* option = static_cast<const OptionRecord*>(record.get());
  for (WORD r = 0; r < option->conditionRuleCount && option->conditionRules != nullptr; ++r) {
    CnsRuleHolder rule(
        cns_ReadRule(context->db, DDD_KIND_CONDITION_RULE, option->conditionRules[r].number));
    if (!rule) return 1;
    const WORD ruleClass = rule->flags & CNS_RULE_CLASS_MASK;
    if ((ruleClass != CNS_CLASS_AUTO && ruleClass != CNS_CLASS_AUTO_NOTICE) ||
        rule->actionCount == 0 || rule->actions == nullptr || rule->conditionCount == 0)
      continue;
    // Each action with the value its setting held before the rule moved it.
    struct Move {
      WORD ddmid;
      LONG from, to;
    };
    std::vector<Move> moves;
    bool undoable = true;
    for (WORD a = 0; a < rule->actionCount && undoable; ++a) {
      ULONGLONG to = 0;
      undoable = cns_ActionValue(context, rule->actions[a], &to);
      moves.push_back(
          {rule->actions[a].ddmid, 0, cat_ValueToInt(rule->actions[a].value.type, &to)});
    }
    for (WORD c = 0; c < rule->conditionCount && undoable; ++c) {
      const Condition& condition = rule->conditions[c].condition;
      const auto move = std::find_if(moves.begin(), moves.end(),
                                     [&](const Move& m) { return m.ddmid == condition.ddmid; });
      undoable = move != moves.end() && EqualityValue(context, condition, &move->from);
    }
    if (!undoable || rule->conditionCount != moves.size()) continue;
    for (const Move& m : moves) {
      WORD movedType = 0;
      LONG held = 0;
      if (Has(chosen, m.ddmid) || !ReadNumber(context, m.ddmid, &movedType, &held) ||
          held != m.to || IsPrinterSetting(context, m.ddmid) != (scope == CNS_GATE_PRINTER))
        continue;
      if (!WriteNumber(context, m.ddmid, movedType, m.from)) return 1;
      written->Add(m.ddmid, true);
    }
  }
  return 0;
}

// The values the settings of `ids` held in `before`.
std::vector<CnsLeftValue> ValuesBefore(const SettingsContext* before,
                                       const std::vector<WORD>& ids) {
  std::vector<CnsLeftValue> values;
  for (const WORD ddmid : ids) {
    WORD type = 0;
    LONG number = 0;
    if (ReadNumber(before, ddmid, &type, &number)) values.push_back({ddmid, number});
  }
  return values;
}

// Each left value whose setting no longer holds it gives back what
// entering it changed.
WORD TakeBackAll(const SettingsContext* context, WORD scope, const std::vector<CnsLeftValue>& left,
                 const std::vector<WORD>& chosen, Written* written) {
  for (const CnsLeftValue& l : left) {
    WORD type = 0;
    LONG now = 0;
    if (!ReadNumber(context, l.ddmid, &type, &now) || now == l.value) continue;
    if (const WORD status = TakeBack(context, scope, l.ddmid, l.value, chosen, written);
        status != 0)
      return status;
  }
  return 0;
}

// The value of the driver's paper source that stands for "as the
// DEVMODE's source says": dmDefaultSource then has no source to follow.
constexpr LONG kSourceFollowsDefault = 258;

// The settings that follow others: the DEVMODE's dmDefaultSource says the
// source the driver feeds from. 0, 1 on a failed write.
WORD Follow(const SettingsContext* context, Written* written) {
  if (!Has(written->changed, DDMID_PAPER_SOURCE)) return 0;
  WORD sourceType = 0, publicType = 0;
  LONG source = 0, shown = 0;
  if (!ReadNumber(context, DDMID_PAPER_SOURCE, &sourceType, &source) ||
      source == kSourceFollowsDefault ||
      !ReadNumber(context, DDMID_DEFAULT_SOURCE, &publicType, &shown) || shown == source)
    return 0;
  if (!WriteNumber(context, DDMID_DEFAULT_SOURCE, publicType, source)) return 1;
  written->Add(DDMID_DEFAULT_SOURCE, false);
  return 0;
}

// The settings as a settling found them, to put back when it is refused.
struct Snapshot {
  explicit Snapshot(const SettingsContext* context)
      : settings(new (std::nothrow) SettingsBuffer(*context->settings)),
        printerData(new (std::nothrow) PrinterData(*context->printerData)),
        view{context->db, settings.get(), printerData.get()} {}
  bool Taken() const { return settings != nullptr && printerData != nullptr; }
  void PutBack(const SettingsContext* context) const {
    *context->settings = *settings;
    *context->printerData = *printerData;
  }
  std::unique_ptr<SettingsBuffer> settings;
  std::unique_ptr<PrinterData> printerData;
  SettingsContext view;
};

// The gate keeping what was chosen; what it wrote joins `written`.
WORD Gate(HANDLE printer, const SettingsContext* context, WORD scope,
          const std::vector<WORD>& chosen, Written* written, CnsSettlement* settlement) {
  CnsSettlement settled;
  cns_InitSettlement(&settled);
  const WORD status = cns_SettleRules(printer, context, scope, chosen.data(),
                                      static_cast<WORD>(chosen.size()), &settled);
  settlement->blockedSetting = settled.blockedSetting;
  settlement->blockedRule = settled.blockedRule;
  for (WORD i = 0; status == CNS_OK && i < settled.changed.count; ++i) {
    const WORD ddmid = settled.changed.ids[i];
    written->Add(ddmid, std::find(settled.told.ids, settled.told.ids + settled.told.count, ddmid) !=
                            settled.told.ids + settled.told.count);
  }
  cns_ClearSettlement(&settled);
  return status;
}

// The most rounds of taking back what the gate's own moves left: each
// round takes back only what a rule of a left value had moved.
constexpr int kTakeBackRounds = 4;

}  // namespace

WORD cns_SettleJob(HANDLE printer, const SettingsContext* context, WORD scope,
                   const CnsJobChoice* choice, CnsSettlement* settlement) {
  if (!cns_ContextComplete(context) || settlement == nullptr ||
      (choice != nullptr && ((choice->chosen == nullptr && choice->chosenCount > 0) ||
                             (choice->left == nullptr && choice->leftCount > 0))))
    return CNS_FAILED;
  settlement->blockedSetting = 0;
  settlement->blockedRule = 0;
  const std::vector<WORD> chosen =
      choice != nullptr && choice->chosenCount > 0
          ? std::vector<WORD>(choice->chosen, choice->chosen + choice->chosenCount)
          : std::vector<WORD>();
  const std::vector<CnsLeftValue> left =
      choice != nullptr && choice->leftCount > 0
          ? std::vector<CnsLeftValue>(choice->left, choice->left + choice->leftCount)
          : std::vector<CnsLeftValue>();
  const bool takeBackSettled = choice != nullptr && choice->takeBackSettled;
  const Snapshot start(context);
  if (!start.Taken()) return CNS_ERROR;
  Written written;
  WORD status = TakeBackAll(context, scope, left, chosen, &written);
  for (int round = 0; status == 0; ++round) {
    const Snapshot before(context);
    if (!before.Taken()) {
      status = CNS_ERROR;
      break;
    }
    Written gated;
    status = Gate(printer, context, scope, chosen, &gated, settlement);
    if (status != CNS_OK) break;
    for (const WORD ddmid : gated.changed) written.Add(ddmid, Has(gated.told, ddmid));
    if (!takeBackSettled || gated.changed.empty() || round == kTakeBackRounds) break;
    // What the gate moved away from gives back what entering it changed;
    // the settings are then settled again.
    const size_t count = written.changed.size() + written.told.size();
    status =
        TakeBackAll(context, scope, ValuesBefore(&before.view, gated.changed), chosen, &written);
    if (written.changed.size() + written.told.size() == count) break;
  }
  if (status == CNS_OK && scope == CNS_GATE_DOCUMENT) status = Follow(context, &written);
  if (status != CNS_OK) {
    start.PutBack(context);
    return status;
  }
  settlement->blockedSetting = 0;
  settlement->blockedRule = 0;
  for (const WORD ddmid : written.changed) {
    // A setting written and then given back its value is no change.
    WORD type = 0;
    LONG was = 0, now = 0;
    if (ReadNumber(&start.view, ddmid, &type, &was) && ReadNumber(context, ddmid, &type, &now) &&
        was == now)
      continue;
    if (cns_AddIdToList(&settlement->changed, ddmid) == 2 ||
        (Has(written.told, ddmid) && cns_AddIdToList(&settlement->told, ddmid) == 2))
      return CNS_ERROR;
  }
  return CNS_OK;
}

namespace {

// The values of setting's options other than its current one.
std::vector<LONG> OtherOptions(const SettingsContext* context, WORD setting, LONG now) {
  std::vector<LONG> values;
  WORD style = 0, count = 0, status = 0;
  DescriptionRecord* record = nullptr;
  if (ddd_GetSettingInfo(context->db, setting, &style, &count, nullptr, &record, &status)) {
    for (WORD position = 1; position <= count; ++position) {
      LPWSTR name = nullptr;
      void* value = nullptr;
      WORD type = 0;
      if (ddd_GetOptionValueCopy(context->db->model, context->db->companion, setting, position,
                                 &name, &value, &type) == 0 &&
          value != nullptr && !IsText(type)) {
        ULONGLONG slot = 0;
        cat_StoreTypedValue(type, &slot, value);
        const LONG number = cat_ValueToInt(type, &slot);
        if (number != now) values.push_back(number);
      }
      if (name != nullptr) GlobalFree(name);
      if (value != nullptr) GlobalFree(value);
    }
  }
  ddd_ReleaseRecord(record);
  return values;
}

}  // namespace

WORD cns_FindFixedObstacles(HANDLE printer, const SettingsContext* context, WORD scope,
                            const CnsJobChoice* choice, WORD* ids, WORD capacity, WORD* count) {
  if (count != nullptr) *count = 0;
  if (!cns_ContextComplete(context) || count == nullptr || (ids == nullptr && capacity > 0))
    return CNS_FAILED;
  for (const WORD setting : cns_ConditionRuleSettings(context->db, true)) {
    const bool fixed = (scope == CNS_GATE_DOCUMENT && IsPrinterSetting(context, setting)) ||
                       cns_IsLoadedMedium(context, setting);
    WORD type = 0;
    LONG now = 0;
    if (!fixed || !ReadNumber(context, setting, &type, &now)) continue;
    for (const LONG other : OtherOptions(context, setting, now)) {
      Snapshot trial(context);
      if (!trial.Taken()) return CNS_ERROR;
      if (!WriteNumber(&trial.view, setting, type, other)) continue;
      CnsSettlement settled;
      cns_InitSettlement(&settled);
      const WORD status = cns_SettleJob(printer, &trial.view, scope, choice, &settled);
      cns_ClearSettlement(&settled);
      if (status != CNS_OK) continue;
      if (*count < capacity) ids[(*count)++] = setting;
      break;
    }
  }
  return CNS_OK;
}
