// The gate: every combination the model's condition rules forbid, found over
// the whole settings whatever order they were made in, and settled.
#include "constraints/cns_internal.h"

#include "description/ddd_db.h"
#include "ddmid.h"
#include "description/dm.h"
#include "settings/cat.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct ListDeleter {
  void operator()(ConflictList* l) const { cns_FreeConflictList(l); }
};
using ListHolder = std::unique_ptr<ConflictList, ListDeleter>;

// A setting of the printer's own lives in the PrinterData block: it reads
// there without a SettingsBuffer.
bool IsPrinterSetting(const SettingsContext* context, WORD ddmid) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG slot = 0;
  return dm_GetValue(ddmid, nullptr, context->printerData, &type, &size, &slot) == DMA_STATUS_OK;
}

bool IsText(WORD type) { return type == VALTYPE_STRING || type == VALTYPE_LOGFONT; }

// The classes whose changes the model makes without asking.
bool IsAutomatic(WORD ruleClass) {
  return ruleClass == CNS_CLASS_AUTO || ruleClass == CNS_CLASS_AUTO_NOTICE;
}

// What lies in a tray is no choice the rules can take back: while the job
// is fed from that tray, its paper type keeps its value whatever else the
// rules forbid with it (a layout or 2-sided printing the medium cannot
// take gives way, or is refused when it must stay). Fed from another tray,
// the paper type is no part of the job and yields like any setting.
struct LoadedMedium {
  WORD setting;  // the paper type of the tray
  WORD source;   // the source setting that names the tray
  WORD tray;     // the tray's code there
};
constexpr WORD kBypassTray = 4;
constexpr LoadedMedium kLoadedMedia[] = {
    {DDMID_BYPASS_PAPER_TYPE, DDMID_PAPER_SOURCE, kBypassTray},
};

}  // namespace

bool cns_IsLoadedMedium(const SettingsContext* context, WORD ddmid) {
  for (const LoadedMedium& m : kLoadedMedia) {
    if (m.setting != ddmid) continue;
    WORD type = 0;
    ULONGLONG source = 0;
    if (cns_ReadSetting(context, m.source, &type, &source) == 0 && !IsText(type) &&
        cat_ValueToInt(type, &source) == m.tray)
      return true;
  }
  return false;
}

std::vector<WORD> cns_ConditionRuleSettings(DescriptionDb* db, bool read) {
  std::vector<WORD> ids;
  const WORD count = ddd_CountRecords(db->model, DDD_KIND_CONDITION_RULE);
  for (WORD position = 1; position <= count; ++position) {
    CnsRuleHolder rule(cns_ReadRule(db, DDD_KIND_CONDITION_RULE, position));
    if (!rule) continue;
    ids.push_back(rule->condition.ddmid);
    for (WORD c = 0; read && rule->conditions != nullptr && c < rule->conditionCount; ++c)
      ids.push_back(rule->conditions[c].condition.ddmid);
  }
  std::erase(ids, WORD{0});
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

namespace {

// Whether a fired rule's actions all hold already: such a rule is met.
bool ActionsHold(const SettingsContext* context, const ConstraintRule& rule) {
  if (rule.actionCount == 0 || rule.actions == nullptr) return false;
  for (WORD i = 0; i < rule.actionCount; ++i) {
    ULONGLONG wanted = 0, now = 0;
    WORD type = 0;
    if (!cns_ActionValue(context, rule.actions[i], &wanted) ||
        cns_ReadSetting(context, rule.actions[i].ddmid, &type, &now) != 0 || IsText(type) ||
        !cns_SameNumber(type, now, rule.actions[i].value.type, wanted))
      return false;
  }
  return true;
}

// The rules that hold over the settings, in host and rule order.
WORD FindHeld(HANDLE printer, const SettingsContext* context, WORD scope,
              const std::vector<WORD>& hosts, std::vector<CnsHeldRule>* held) {
  ListHolder list(cns_CreateConflictList());
  if (!list) return CNS_ERROR;
  for (const WORD host : hosts) {
    if (IsPrinterSetting(context, host) != (scope == CNS_GATE_PRINTER)) continue;
    WORD type = 0;
    ULONGLONG value = 0;
    if (cns_ReadSetting(context, host, &type, &value) != 0 || IsText(type)) continue;
    // The rules of the option the setting holds, then those of its record.
    for (const WORD selector : {WORD{0}, WORD{1}}) {
      cns_ClearConflictList(list.get());
      const WORD status = cns_CheckChange(CNS_MODE_CHECK, printer, context->db, context->settings,
                                          context->printerData, nullptr, host, type, &value,
                                          list.get(), nullptr, selector);
      if (status != CNS_OK) return status;
      for (WORD r = 0; r < list->conditionRules.count; ++r) {
        const WORD number = list->conditionRules.ids[r];
        CnsRuleHolder rule(cns_ReadRule(context->db, DDD_KIND_CONDITION_RULE, number));
        if (!rule) return CNS_FAILED;
        if (ActionsHold(context, *rule)) continue;
        const bool listed = std::any_of(held->begin(), held->end(), [&](const CnsHeldRule& h) {
          return h.setting == host && h.rule == number;
        });
        if (!listed)
          held->push_back({host, number, static_cast<WORD>(rule->flags & CNS_RULE_CLASS_MASK)});
      }
    }
  }
  return CNS_OK;
}

// What a settling wrote, and what a notice names of it.
struct Steps {
  std::vector<WORD> changed;
  std::vector<WORD> told;
  void Add(WORD ddmid, bool tell) {
    if (std::find(changed.begin(), changed.end(), ddmid) == changed.end()) changed.push_back(ddmid);
    if (tell && std::find(told.begin(), told.end(), ddmid) == told.end()) told.push_back(ddmid);
  }
};

// Writes the actions of a held rule unless one of them would write a kept
// setting (or one of the other scope). 1 written, 0 not usable, else an
// error.
WORD TakeActions(const SettingsContext* context, WORD scope, const CnsHeldRule& held,
                 const std::vector<WORD>& kept, Steps* steps) {
  CnsRuleHolder rule(cns_ReadRule(context->db, DDD_KIND_CONDITION_RULE, held.rule));
  if (!rule) return CNS_ERROR + 1;
  if (rule->actionCount == 0 || rule->actions == nullptr) return 0;
  for (WORD i = 0; i < rule->actionCount; ++i) {
    const WORD ddmid = rule->actions[i].ddmid;
    if (std::find(kept.begin(), kept.end(), ddmid) != kept.end() ||
        IsPrinterSetting(context, ddmid) != (scope == CNS_GATE_PRINTER) ||
        cns_IsLoadedMedium(context, ddmid))
      return 0;
  }
  CnsIdList written;
  cns_InitIdList(&written, CNS_INVOLVED_LIST_SLOTS);
  const WORD applied = cns_ApplyRuleActions(context, rule.get(), &written);
  for (WORD i = 0; applied == 4 && i < written.count; ++i)
    steps->Add(written.ids[i], held.ruleClass != CNS_CLASS_AUTO);
  cns_ClearIdList(&written);
  return applied == 4 ? 1 : CNS_ERROR + 1;
}

// A value of setting's option at position that no condition rule of it
// refuses, into *slot; false when none is.
bool FreeOption(HANDLE printer, const SettingsContext* context, WORD setting, WORD type,
                WORD position, ULONGLONG* slot) {
  LPWSTR name = nullptr;
  void* value = nullptr;
  WORD valueType = 0;
  const bool read = ddd_GetOptionValueCopy(context->db->model, context->db->companion, setting,
                                           position, &name, &value, &valueType) == 0 &&
                    value != nullptr && !IsText(valueType);
  if (read) {
    ULONGLONG option = 0;
    cat_StoreTypedValue(valueType, &option, value);
    *slot = 0;
    const INT number = cat_ValueToInt(valueType, &option);
    cat_StoreTypedValue(type, slot, &number);
  }
  if (name != nullptr) GlobalFree(name);
  if (value != nullptr) GlobalFree(value);
  if (!read) return false;
  ListHolder list(cns_CreateConflictList());
  return list &&
         cns_CheckChange(CNS_MODE_CHECK, printer, context->db, context->settings,
                         context->printerData, nullptr, setting, type, slot, list.get(), nullptr,
                         0) == CNS_OK &&
         list->conditionRules.count == 0;
}

// The held rule's own setting takes its default, or the first of its
// options that no rule of it refuses. 1 written, 0 nothing to take, else
// an error.
WORD TakeDefault(HANDLE printer, const SettingsContext* context, const CnsHeldRule& held,
                 Steps* steps) {
  WORD type = 0;
  ULONGLONG now = 0;
  if (cns_ReadSetting(context, held.setting, &type, &now) != 0 || IsText(type) ||
      cns_IsLoadedMedium(context, held.setting))
    return 0;
  ULONGLONG wanted = 0;
  bool found = false;
  void* block = nullptr;
  WORD defaultType = 0;
  if (ddd_ReadDefaultValue(context->db->model, context->db->companion, held.setting, &block,
                           &defaultType) == 0 &&
      block != nullptr && !IsText(defaultType)) {
    ULONGLONG value = 0;
    cat_StoreTypedValue(defaultType, &value, block);
    const INT number = cat_ValueToInt(defaultType, &value);
    cat_StoreTypedValue(type, &wanted, &number);
    found = !cns_SameNumber(type, wanted, type, now);
  }
  if (block != nullptr) GlobalFree(block);
  WORD count = 0, style = 0, status = 0;
  DescriptionRecord* record = nullptr;
  if (!found &&
      ddd_GetSettingInfo(context->db, held.setting, &style, &count, nullptr, &record, &status)) {
    for (WORD position = 1; !found && position <= count; ++position)
      found = FreeOption(printer, context, held.setting, type, position, &wanted) &&
              !cns_SameNumber(type, wanted, type, now);
  }
  ddd_ReleaseRecord(record);
  if (!found) return 0;
  const SettingChange change{held.setting, type, &wanted};
  if (cns_WriteChange(context, &change) != CNS_OK) return CNS_ERROR + 1;
  steps->Add(held.setting, true);
  return 1;
}

// The settling: the rules that hold are settled one step at a time, each
// step a rule's actions or a setting's default that the step fixes for the
// steps after it; a step whose way on cannot settle everything is taken
// back and the next one tried. The steps in *steps; the first rule left
// holding where no way settles it in *blocked.
struct Search {
  HANDLE printer;
  const SettingsContext* context;
  WORD scope;
  std::vector<WORD> hosts;
  int budget;  // steps tried before the search gives up
};
constexpr int kDeepestSettling = 8;
constexpr int kMostSettlingSteps = 64;

WORD Settle(Search& search, const std::vector<WORD>& fixed, int depth, Steps* steps,
            CnsHeldRule* blocked) {
  const SettingsContext* context = search.context;
  std::vector<CnsHeldRule> held;
  if (const WORD status = FindHeld(search.printer, context, search.scope, search.hosts, &held);
      status != CNS_OK)
    return status;
  if (held.empty()) return CNS_OK;
  *blocked = held.front();
  if (depth == 0) return CNS_REFUSE;
  auto isFixed = [&](WORD ddmid) {
    return std::find(fixed.begin(), fixed.end(), ddmid) != fixed.end();
  };
  // The steps to try, in order: the actions the model takes on its own
  // (silently or with a notice), those it would ask about, then each held
  // rule's setting back to its default.
  struct Step {
    const CnsHeldRule* rule;
    bool actions;
  };
  std::vector<Step> tries;
  for (const bool automatic : {true, false})
    for (const CnsHeldRule& h : held)
      if (IsAutomatic(h.ruleClass) == automatic) tries.push_back({&h, true});
  for (const CnsHeldRule& h : held)
    if (!isFixed(h.setting) && std::none_of(tries.begin(), tries.end(), [&](const Step& t) {
          return !t.actions && t.rule->setting == h.setting;
        }))
      tries.push_back({&h, false});
  for (const Step& step : tries) {
    if (--search.budget < 0) return CNS_REFUSE;
    const SettingsBuffer settings = *context->settings;
    const PrinterData printerData = *context->printerData;
    Steps taken;
    const WORD wrote = step.actions ? TakeActions(context, search.scope, *step.rule, fixed, &taken)
                                    : TakeDefault(search.printer, context, *step.rule, &taken);
    if (wrote > 1) return CNS_FAILED;
    if (wrote == 1) {
      std::vector<WORD> deeper(fixed);
      deeper.insert(deeper.end(), taken.changed.begin(), taken.changed.end());
      Steps rest;
      CnsHeldRule left{};
      const WORD status = Settle(search, deeper, depth - 1, &rest, &left);
      if (status == CNS_OK) {
        for (const WORD ddmid : taken.changed)
          steps->Add(ddmid,
                     std::find(taken.told.begin(), taken.told.end(), ddmid) != taken.told.end());
        for (const WORD ddmid : rest.changed)
          steps->Add(ddmid,
                     std::find(rest.told.begin(), rest.told.end(), ddmid) != rest.told.end());
        return CNS_OK;
      }
      if (status != CNS_REFUSE) return status;
    }
    *context->settings = settings;
    *context->printerData = printerData;
  }
  return CNS_REFUSE;
}

}  // namespace

WORD cns_FindHeldRules(HANDLE printer, const SettingsContext* context, WORD scope,
                       CnsHeldRule* held, WORD capacity, WORD* count) {
  if (count != nullptr) *count = 0;
  if (!cns_ContextComplete(context) || count == nullptr || (held == nullptr && capacity > 0))
    return CNS_FAILED;
  std::vector<CnsHeldRule> found;
  const WORD status =
      FindHeld(printer, context, scope, cns_ConditionRuleSettings(context->db, false), &found);
  if (status != CNS_OK) return status;
  *count = static_cast<WORD>(std::min<size_t>(found.size(), capacity));
  std::copy_n(found.begin(), *count, held);
  return CNS_OK;
}

void cns_InitSettlement(CnsSettlement* settlement) {
  if (settlement == nullptr) return;
  cns_InitIdList(&settlement->changed, CNS_RELATED_LIST_SLOTS);
  cns_InitIdList(&settlement->told, CNS_RELATED_LIST_SLOTS);
  settlement->blockedSetting = 0;
  settlement->blockedRule = 0;
}

void cns_ClearSettlement(CnsSettlement* settlement) {
  if (settlement == nullptr) return;
  cns_ClearIdList(&settlement->changed);
  cns_ClearIdList(&settlement->told);
  settlement->blockedSetting = 0;
  settlement->blockedRule = 0;
}

WORD cns_SettleRules(HANDLE printer, const SettingsContext* context, WORD scope, const WORD* kept,
                     WORD keptCount, CnsSettlement* settlement) {
  if (!cns_ContextComplete(context) || settlement == nullptr || (kept == nullptr && keptCount > 0))
    return CNS_FAILED;
  settlement->blockedSetting = 0;
  settlement->blockedRule = 0;
  Search search{printer, context, scope, cns_ConditionRuleSettings(context->db, false),
                kMostSettlingSteps};
  Steps steps;
  CnsHeldRule blocked{};
  const WORD status =
      Settle(search, std::vector<WORD>(kept, kept + keptCount), kDeepestSettling, &steps, &blocked);
  if (status == CNS_REFUSE) {
    settlement->blockedSetting = blocked.setting;
    settlement->blockedRule = blocked.rule;
    return CNS_REFUSE;
  }
  if (status != CNS_OK) return status;
  for (const WORD ddmid : steps.changed)
    if (cns_AddIdToList(&settlement->changed, ddmid) == 2) return CNS_ERROR;
  for (const WORD ddmid : steps.told)
    if (cns_AddIdToList(&settlement->told, ddmid) == 2) return CNS_ERROR;
  return CNS_OK;
}
