// The settings model's side of the dialog engine: option lists from the
// settings catalogue, values checked and conflicts resolved by the
// description's constraint rules, and the whole-settings check's rule
// actions, finishing positions, change texts and poster fit.
#include "sheet/ui_rules.h"

#include "settings/cat.h"
#include "constraints/cns.h"
#include "ddmid.h"
#include "lay_remap.h"
#include "sheet/ui_conflict.h"
#include "sheet/ui_docevent.h"
#include "sheet/ui_session.h"
#include "util/utl.h"
#include "description/dm.h"
#include "util/ui_services.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

UiOptionList* ui_BuildOptionList(HANDLE printer, DescriptionDb* db, WORD setting,
                                 SettingsBuffer* settings, PrinterData* printerData,
                                 WORD displayUnit, WORD* status) {
  WORD ignored = 0;
  if (status == nullptr) status = &ignored;
  *status = 1;
  if (db == nullptr) return nullptr;
  const INT unitOptions[2] = {displayUnit == 1 ? 1 : 0, 0};
  OptionList* catalogue = cat_BuildOptionList(printer, db, setting, utl_GetResourceModule(), 0,
                                              nullptr, settings, printerData, unitOptions);
  if (catalogue == nullptr) {
    // No list at all is no failure: the setting is shown without one.
    WORD style = 0, count = 0, infoStatus = 0;
    LPCWSTR name = nullptr;
    DescriptionRecord* record = nullptr;
    const bool described =
        ddd_GetSettingInfo(db, setting, &style, &count, &name, &record, &infoStatus);
    ddd_ReleaseRecord(record);
    if ((!described && infoStatus == 2) || (described && style == UI_LIST_NONE)) *status = 2;
    return nullptr;
  }
  if (catalogue->listStyle == UI_LIST_NONE) {
    cat_FreeOptionList(catalogue);
    *status = 2;
    return nullptr;
  }
  auto* list = static_cast<UiOptionList*>(GlobalAlloc(GPTR, sizeof(UiOptionList)));
  if (list == nullptr) {
    cat_FreeOptionList(catalogue);
    return nullptr;
  }
  list->setting = setting;
  list->style = catalogue->listStyle;
  list->catalogue = catalogue;
  const DWORD count = catalogue->itemCount > 0 ? static_cast<DWORD>(catalogue->itemCount) : 0;
  list->name = catalogue->name != nullptr ? ddd_DupText(catalogue->name, 0xFFFF) : nullptr;
  list->items = static_cast<UiOptionItem*>(GlobalAlloc(GPTR, sizeof(UiOptionItem) * (count + 1u)));
  bool ok = list->items != nullptr && (catalogue->name == nullptr || list->name != nullptr);
  for (DWORD i = 0; ok && i < count; ++i) {
    const OptionItem& from = catalogue->items[i];
    UiOptionItem& item = list->items[list->count++];
    item.type = catalogue->valueType;
    item.icon = from.icon;
    item.name = from.name != nullptr ? ddd_DupText(from.name, 0xFFFF) : nullptr;
    ok = from.name == nullptr || item.name != nullptr;
    // A free text's list holds its shortest and longest length as numbers
    // (and no text of its own): only the other lists of texts carry texts.
    if (list->style == UI_LIST_FREE_RANGE && item.type == VALTYPE_STRING) {
      item.type = i < 2 ? VALTYPE_SHORT : VALTYPE_STRING;
      item.value = i < 2 ? from.value : 0;
    } else if (item.type == VALTYPE_STRING) {
      // The item keeps a text of its own, whoever owns the catalogue's.
      const auto* text = reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(from.value));
      item.value =
          reinterpret_cast<ULONGLONG>(text != nullptr ? ddd_DupText(text, 0xFFFF) : nullptr);
      ok = ok && (text == nullptr || item.value != 0);
    } else {
      item.value = from.value;
    }
  }
  if (!ok) {
    ui_FreeOptionList(list);
    return nullptr;
  }
  *status = 0;
  return list;
}

void ui_FreeOptionList(UiOptionList* list) {
  if (list == nullptr) return;
  for (DWORD i = 0; list->items != nullptr && i < list->count; ++i) {
    ui_FreeNoResult(list->items[i].name);
    if (list->items[i].type == VALTYPE_STRING)
      ui_FreeNoResult(reinterpret_cast<void*>(list->items[i].value));
  }
  ui_FreeNoResult(list->items);
  ui_FreeNoResult(list->name);
  if (list->catalogue != nullptr) cat_FreeOptionList(list->catalogue);
  GlobalFree(list);
}

namespace {

struct ConflictListHolder {
  ConflictList* list = cns_CreateConflictList();
  ~ConflictListHolder() { cns_FreeConflictList(list); }
};

// The first setting other than the checked one whose value bears on the
// outcome: the item the display state points the user at.
WORD FirstRelated(const ConflictList* list, WORD setting) {
  for (WORD i = 0; i < list->relatedSettings.count; ++i)
    if (list->relatedSettings.ids[i] != setting) return list->relatedSettings.ids[i];
  return 0;
}

// Runs the rules of setting for value (null: as it stands) into list.
WORD CheckInto(HANDLE printer, DescriptionDb* db, SettingsBuffer* settings,
               PrinterData* printerData, WORD setting, WORD type, const ULONGLONG* value,
               ConflictList* list) {
  return cns_CheckChange(CNS_MODE_CHECK, printer, db, settings, printerData, nullptr, setting, type,
                         value, list, nullptr, value == nullptr ? 1 : 0);
}

// The setting, with or without a value, is one of the page's layout
// settings whose finishing positions follow the page.
constexpr WORD kRemapFlag = 0x80;
constexpr WORD kTextPromptFlag = 0x20;
constexpr UINT kIdsStampLimit = 427;
constexpr UINT kIdsCaption = 265;

// The special-rule flags of a change. The range check reads its bounds
// from the description, so a setting the description gives no range (its
// control keeps its value in range) skips it.
WORD SpecialRuleFlags(DescriptionDb* db, WORD setting, bool hasValue) {
  WORD flags = cns_GetSecondCheckFlags(setting, hasValue);
  if ((flags & CNS_SECOND_RANGE) != 0) {
    WORD style = 0, count = 0, status = 0;
    LPCWSTR name = nullptr;
    DescriptionRecord* record = nullptr;
    const bool ranged = ddd_GetSettingInfo(db, setting, &style, &count, &name, &record, &status) &&
                        (style == UI_LIST_RANGE || style == UI_LIST_FREE_RANGE) && count >= 2;
    ddd_ReleaseRecord(record);
    if (!ranged) flags &= static_cast<WORD>(~CNS_SECOND_RANGE);
  }
  return flags;
}

// The range box shows the bounds as the edit that shows the setting shows
// values. Only a few settings have ranges built in for when no edit shows
// them; the others keep the description's range rather than being refused.
static_assert(UI_RANGE_SCALED == CNS_RANGE_SCALE && UI_RANGE_MEASURED == CNS_RANGE_INCHES &&
              UI_RANGE_NO_EDIT == CNS_RANGE_BUILT_IN);
void ShowRangeAsTheEditDoes(HWND window, WORD setting, RangeMessage* range) {
  WORD decimals = 0, state = 0;
  ui_FindSettingControl(window, 1, setting, &decimals, &state);
  const bool builtIn =
      setting == 306 || setting == 359 || setting == 385 || (setting >= 309 && setting <= 311);
  if ((state & UI_RANGE_NO_EDIT) != 0 && !builtIn) state = 0;
  range->decimalPlaces = decimals;
  range->displayFlags = state;
}

HANDLE SessionPrinter(HWND window) {
  UiSheetSession* session = window != nullptr ? ui_GetSheetSession(window) : nullptr;
  return session != nullptr ? session->printer : nullptr;
}

// Reads a setting as a number, with the change's own value standing in for
// its setting.
bool ReadNumber(const SettingsContext& context, const SettingChange& change, WORD setting,
                WORD* number) {
  if (setting == change.ddmid && change.value != nullptr) {
    *number = static_cast<WORD>(cat_ValueToUInt(change.valueType, change.value));
    return true;
  }
  WORD type = 0;
  LONG size = 0;
  ULONGLONG slot = 0;
  if (dm_GetValue(setting, context.settings, context.printerData, &type, &size, &slot) !=
      DMA_STATUS_OK)
    return false;
  *number = static_cast<WORD>(cat_ValueToUInt(type, &slot));
  return true;
}

// The value a finishing setting (267 binding, 320 staple, 341 punch) takes
// from its stored position code for the page's orientation and feed. 0
// with *derived, 1 when a setting cannot be read or the rules know no
// such page or code.
WORD DeriveFinishing(const SettingsContext& context, const SettingChange& change, WORD setting,
                     WORD* derived) {
  WORD code = 0;
  switch (setting) {
    case 267:
      code = 325;
      break;
    case 320:
      code = 326;
      break;
    case 341:
      code = 344;
      break;
    default:
      return 1;
  }
  RemapInput input{};
  if (!ReadNumber(context, change, DDMID_ORIENTATION, &input.orientation) ||
      !ReadNumber(context, change, 295, &input.feed) ||
      !ReadNumber(context, change, code, &input.position))
    return 1;
  const int found = setting == 267 ? lay_RemapPosition(&input, derived)
                                   : lay_RemapFinishing(setting, &input, derived);
  return found == 0 ? 0 : 1;
}

// After the page's orientation or feed changed: the binding position and
// the staple and punch values follow their stored position codes.
WORD RemapLayoutSettings(const SettingsContext& context, const SettingChange& change,
                         CnsIdList* changed) {
  for (const WORD setting : {WORD{267}, WORD{320}, WORD{341}}) {
    WORD derived = 0;
    if (DeriveFinishing(context, change, setting, &derived) != 0) return 1;
    const ULONGLONG slot = derived;
    const SettingChange write{setting, VALTYPE_WORD, &slot};
    if (const WORD status = cns_WriteChange(&context, &write); status != 0) return status;
    cns_AddIdToList(changed, setting);
  }
  return 0;
}

// Writes the accepted value and what the fired rules and the prompt bring
// with it. 4 written, 3 nothing to write, 1 (or the write's status) failure.
WORD ApplyResolvedChanges(const SettingsContext& context, const SettingChange& change,
                          const TextPrompt& prompt, const ConflictList* conflicts,
                          CnsIdList* changed) {
  WORD result = CNS_KEEP;
  if (change.value != nullptr) {
    if (const WORD status = cns_WriteChange(&context, &change); status != 0) return status;
    cns_AddIdToList(changed, change.ddmid);
    result = CNS_WRITTEN;
  }
  if (conflicts->status == CNS_CLASS_NONE && prompt.changeCount == 0) return result;
  const WORD conditions = cns_ApplyChangeLists(
      1, &context, changed, conflicts->conditionRules.count, conflicts->conditionRules.ids);
  if (conditions == 1) return 1;
  const WORD transitions = cns_ApplyChangeLists(
      0, &context, changed, conflicts->transitionRules.count, conflicts->transitionRules.ids);
  if (transitions == 1) return 1;
  if (prompt.changeCount > 0 &&
      cns_ApplyChangeSet(&context, changed, prompt.changeCount, prompt.changes) == 1)
    return 1;
  return CNS_WRITTEN;
}

// The gate's scope for the sheet a window belongs to: a device sheet sets
// the printer's own settings, a document sheet the document's.
WORD GateScope(const UiSheetSession* session) {
  return session != nullptr && (session->sheetMode & 1) == 0 ? CNS_GATE_PRINTER : CNS_GATE_DOCUMENT;
}

// The settings a change starts from, to put back when it is refused.
struct SettingsBackup {
  SettingsBackup(SettingsBuffer* s, PrinterData* p)
      : settings(s),
        printerData(p),
        savedSettings(new (std::nothrow) SettingsBuffer(*s)),
        savedData(new (std::nothrow) PrinterData(*p)) {}
  bool Taken() const { return savedSettings != nullptr && savedData != nullptr; }
  void PutBack() const {
    *settings = *savedSettings;
    *printerData = *savedData;
  }
  // A setting's number as the change found it; false for a text.
  bool Before(WORD setting, LONGLONG* value) const {
    return ui_ReadSetting(setting, savedSettings.get(), savedData.get(), value);
  }
  SettingsBuffer* settings;
  PrinterData* printerData;
  std::unique_ptr<SettingsBuffer> savedSettings;
  std::unique_ptr<PrinterData> savedData;
};

UiAutoChanges* AutoChangesOf(UiSheetSession* session) {
  if (session == nullptr) return nullptr;
  if (session->autoChanges == nullptr) session->autoChanges = new (std::nothrow) UiAutoChanges;
  return static_cast<UiAutoChanges*>(session->autoChanges);
}

// What leaving a value takes back: the settings the rules changed along
// with choosing it that still hold what they were given go back to what
// they held. The entries taken (and the setting's own, which the user now
// sets) are forgotten once the change is kept.
struct TakeBack {
  std::vector<size_t> taken;
  std::vector<WORD> told;
};
bool TakeBackLeft(UiAutoChanges* memory, const SettingsContext& context, WORD setting,
                  LONGLONG left, LONGLONG now, CnsIdList* ids, TakeBack* back) {
  if (memory == nullptr || left == now) return true;
  for (size_t i = 0; i < memory->entries.size(); ++i) {
    const UiAutoChange& entry = memory->entries[i];
    if (entry.cause != setting || entry.causeValue != left) continue;
    back->taken.push_back(i);
    LONGLONG current = 0;
    if (entry.setting == setting ||
        !ui_ReadSetting(entry.setting, context.settings, context.printerData, &current) ||
        current != entry.after)
      continue;
    if (!ui_WriteSetting(entry.setting, context.settings, context.printerData, entry.before))
      return false;
    cns_AddIdToList(ids, entry.setting);
    back->told.push_back(entry.setting);
  }
  return true;
}

// Keeps what a kept change brought along, to take back when its value is
// left, and forgets what the change ended.
void Remember(UiAutoChanges* memory, const SettingsBackup& backup, const SettingsContext& context,
              WORD setting, const TakeBack& back, const std::vector<WORD>& brought) {
  if (memory == nullptr) return;
  std::vector<UiAutoChange>& entries = memory->entries;
  std::vector<size_t> taken = back.taken;
  std::sort(taken.begin(), taken.end());
  taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
  for (auto i = taken.rbegin(); i != taken.rend(); ++i)
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(*i));
  std::erase_if(entries, [setting](const UiAutoChange& e) { return e.setting == setting; });
  LONGLONG value = 0;
  if (!ui_ReadSetting(setting, context.settings, context.printerData, &value)) return;
  const std::pair<WORD, LONGLONG> entered{setting, value};
  if (std::find(memory->entered.begin(), memory->entered.end(), entered) == memory->entered.end())
    memory->entered.push_back(entered);
  for (const WORD id : brought) {
    LONGLONG before = 0, after = 0;
    if (id == setting || !backup.Before(id, &before) ||
        !ui_ReadSetting(id, context.settings, context.printerData, &after) || before == after)
      continue;
    std::erase_if(entries, [id](const UiAutoChange& e) { return e.setting == id; });
    entries.push_back({setting, value, id, before, after});
  }
}

// Whether the setting took the value on this sheet: what it brought is
// then remembered.
bool Entered(const UiAutoChanges* memory, WORD setting, LONGLONG value) {
  return memory != nullptr &&
         std::find(memory->entered.begin(), memory->entered.end(),
                   std::pair<WORD, LONGLONG>{setting, value}) != memory->entered.end();
}

// Takes back what leaving the value `left` of setting brought, by what the
// sheet remembers when it entered that value itself; a value the settings
// held before the sheet is added to `unknown`, for the settling to take
// back by the model's rules. false on a failed write.
bool TakeBackOrPass(UiAutoChanges* memory, const SettingsContext& context, WORD setting,
                    LONGLONG left, CnsIdList* ids, TakeBack* back,
                    std::vector<CnsLeftValue>* unknown) {
  LONGLONG now = 0;
  if (!ui_ReadSetting(setting, context.settings, context.printerData, &now) || now == left)
    return true;
  if (Entered(memory, setting, left))
    return TakeBackLeft(memory, context, setting, left, now, ids, back);
  unknown->push_back({setting, static_cast<LONG>(left)});
  return true;
}

// What one settling wrote and told, gathered over several.
struct Settled {
  std::vector<WORD> changed;
  std::vector<WORD> told;
  void Take(const CnsSettlement& settled) {
    for (WORD i = 0; i < settled.changed.count; ++i)
      if (std::find(changed.begin(), changed.end(), settled.changed.ids[i]) == changed.end())
        changed.push_back(settled.changed.ids[i]);
    for (WORD i = 0; i < settled.told.count; ++i)
      if (std::find(told.begin(), told.end(), settled.told.ids[i]) == told.end())
        told.push_back(settled.told.ids[i]);
  }
};

// Shows in a warning box the rule a settlement stopped at, `change` being
// the combination as the rule names it.
void ShowSettleRefusal(HWND window, const SettingsContext& context, const SettingChange& change,
                       const CnsSettlement& settled, const INT* unitOptions) {
  LPWSTR text = cns_FormatSettleRefusal(utl_GetResourceModule(), &context, &change,
                                        settled.blockedSetting, settled.blockedRule, unitOptions);
  WCHAR caption[128] = {};
  if (HMODULE resources = utl_GetResourceModule())
    LoadStringW(resources, kIdsCaption, caption, 128);
  if (text != nullptr) MessageBoxW(window, text, caption, MB_ICONWARNING | MB_OK);
  ui_FreeNoResult(text);
}

// After a change is written with what its own rules bring: what leaving
// the old value takes back, then the settling every road takes, keeping
// what the change wrote, which may change other settings (told in the
// notice) or refuse the change, putting every setting back as it was. A
// value the settling moved a setting away from takes back what it brought
// too. CNS_WRITTEN with every setting written added to ids; CNS_REFUSE
// refused and told; 1 a failure.
WORD SettleChange(HWND window, UiSheetSession* session, HANDLE printer,
                  const SettingsContext& context, const SettingChange& change,
                  const SettingsBackup& backup, const ConflictList* conflicts, CnsIdList* ids,
                  const INT* unitOptions) {
  UiAutoChanges* memory = AutoChangesOf(session);
  std::vector<WORD> brought(ids->ids, ids->ids + ids->count);
  LONGLONG left = 0;
  TakeBack back;
  std::vector<CnsLeftValue> unknown;
  if (backup.Before(change.ddmid, &left) &&
      !TakeBackOrPass(memory, context, change.ddmid, left, ids, &back, &unknown)) {
    backup.PutBack();
    return 1;
  }
  // What the change itself wrote stays; a setting taken back may move again.
  Settled settled;
  CnsSettlement settlement;
  cns_InitSettlement(&settlement);
  CnsJobChoice choice{brought.data(), static_cast<WORD>(brought.size()), unknown.data(),
                      static_cast<WORD>(unknown.size()), FALSE};
  WORD status = cns_SettleJob(printer, &context, GateScope(session), &choice, &settlement);
  settled.Take(settlement);
  // A value the settling left takes back what it brought, and the settings
  // are settled once more.
  std::vector<CnsLeftValue> moved;
  const size_t toldBefore = back.told.size();
  for (WORD i = 0; status == CNS_OK && i < settlement.changed.count; ++i) {
    const WORD id = settlement.changed.ids[i];
    LONGLONG was = 0;
    if (id != change.ddmid && backup.Before(id, &was) &&
        !TakeBackOrPass(memory, context, id, was, ids, &back, &moved))
      status = 1;
  }
  if (status == CNS_OK && (!moved.empty() || back.told.size() != toldBefore)) {
    cns_ClearSettlement(&settlement);
    cns_InitSettlement(&settlement);
    choice.left = moved.data();
    choice.leftCount = static_cast<WORD>(moved.size());
    status = cns_SettleJob(printer, &context, GateScope(session), &choice, &settlement);
    settled.Take(settlement);
  }
  if (status != CNS_OK) {
    backup.PutBack();
    if (status == CNS_REFUSE) ShowSettleRefusal(window, context, change, settlement, unitOptions);
    cns_ClearSettlement(&settlement);
    return status == CNS_REFUSE ? CNS_REFUSE : 1;
  }
  cns_ClearSettlement(&settlement);
  std::vector<WORD> told(back.told);
  for (const WORD id : settled.changed) {
    cns_AddIdToList(ids, id);
    brought.push_back(id);
  }
  for (const WORD id : settled.told)
    if (std::find(told.begin(), told.end(), id) == told.end()) told.push_back(id);
  Remember(memory, backup, context, change.ddmid, back, brought);
  // Inside a dialog the notice waits for the dialog's OK: a Cancel takes
  // the change back and has nothing to tell.
  const bool notice = conflicts->status == CNS_CLASS_AUTO_NOTICE;
  if (notice || !told.empty()) {
    LPWSTR text =
        cns_FormatAutoChangeNotice(utl_GetResourceModule(), &context, notice ? conflicts : nullptr,
                                   told.data(), static_cast<WORD>(told.size()), unitOptions);
    ui_TellAutoChangeNotice(window, session, text);
    if (text != nullptr) GlobalFree(text);
  }
  return CNS_WRITTEN;
}

// Whether choosing the value leaves settings the gate can settle: the value
// is written with what its rules bring on a copy of the settings, which is
// then settled keeping them.
bool SettlesAfter(HANDLE printer, const SettingsContext& context, WORD scope,
                  const SettingChange& change, const ConflictList* conflicts) {
  auto settings = std::make_unique<SettingsBuffer>(*context.settings);
  auto printerData = std::make_unique<PrinterData>(*context.printerData);
  const SettingsContext trial{context.db, settings.get(), printerData.get()};
  CnsIdList ids;
  cns_InitIdList(&ids, CNS_RELATED_LIST_SLOTS);
  bool settles = true;
  if (cns_WriteChange(&trial, &change) == 0 && cns_AddIdToList(&ids, change.ddmid) != 2 &&
      cns_ApplyChangeLists(1, &trial, &ids, conflicts->conditionRules.count,
                           conflicts->conditionRules.ids) != 1 &&
      cns_ApplyChangeLists(0, &trial, &ids, conflicts->transitionRules.count,
                           conflicts->transitionRules.ids) != 1) {
    CnsSettlement settled;
    cns_InitSettlement(&settled);
    const CnsJobChoice choice{ids.ids, ids.count, nullptr, 0, FALSE};
    settles = cns_SettleJob(printer, &trial, scope, &choice, &settled) != CNS_REFUSE;
    cns_ClearSettlement(&settled);
  }
  cns_ClearIdList(&ids);
  return settles;
}

}  // namespace

void ui_TellAutoChangeNotice(HWND window, UiSheetSession* session, LPCWSTR text) {
  if (text == nullptr || text[0] == 0) return;
  if (session != nullptr && session->openDialogs > 0) {
    if (session->heldNotices == nullptr) session->heldNotices = new UiHeldNotices;
    static_cast<UiHeldNotices*>(session->heldNotices)->texts.emplace_back(text);
    return;
  }
  WCHAR caption[128] = {};
  if (HMODULE resources = utl_GetResourceModule())
    LoadStringW(resources, kIdsCaption, caption, 128);
  MessageBoxW(window, text, caption, MB_ICONINFORMATION | MB_OK);
}

size_t ui_BeginHeldNotices(UiSheetSession* session) {
  if (session == nullptr) return 0;
  ++session->openDialogs;
  auto* held = static_cast<UiHeldNotices*>(session->heldNotices);
  return held != nullptr ? held->texts.size() : 0;
}

void ui_EndHeldNotices(HWND window, UiSheetSession* session, size_t mark, bool kept) {
  if (session == nullptr) return;
  if (session->openDialogs > 0) --session->openDialogs;
  auto* held = static_cast<UiHeldNotices*>(session->heldNotices);
  if (held == nullptr || mark >= held->texts.size()) return;
  std::vector<std::u16string> told(held->texts.begin() + static_cast<std::ptrdiff_t>(mark),
                                   held->texts.end());
  held->texts.resize(mark);
  if (!kept) return;
  // An inner dialog's notices wait for the dialog it was opened from.
  for (const std::u16string& text : told) ui_TellAutoChangeNotice(window, session, text.c_str());
}

INT ui_RunConstraintCheck(HWND window, DescriptionDb* db, SettingsBuffer* settings,
                          PrinterData* printerData, WORD setting, WORD type, const ULONGLONG* value,
                          UiConflictState* result) {
  if (db == nullptr || settings == nullptr || result == nullptr) return 1;
  ConflictListHolder holder;
  if (holder.list == nullptr) return 1;
  HANDLE printer = SessionPrinter(window);
  const WORD status =
      CheckInto(printer, db, settings, printerData, setting, type, value, holder.list);
  if (status != 0) return status;
  result->state = holder.list->status;
  result->first = FirstRelated(holder.list, setting);
  // A value whose rules bring other changes is offered only when what they
  // bring leaves settings the rules allow (a booklet turns 2-sided printing
  // on, which a printer without its duplex unit refuses).
  const WORD state = holder.list->status;
  const bool brings =
      holder.list->conditionRules.count > 0 || holder.list->transitionRules.count > 0;
  if (value != nullptr && printerData != nullptr && brings && state != CNS_CLASS_FORBIDDEN &&
      state != CNS_CLASS_UNAVAILABLE && state != CNS_CLASS_IMPOSSIBLE) {
    UiSheetSession* session = window != nullptr ? ui_GetSheetSession(window) : nullptr;
    const SettingsContext context{db, settings, printerData};
    if (!SettlesAfter(printer, context, GateScope(session), {setting, type, value}, holder.list))
      result->state = CNS_CLASS_FORBIDDEN;
  }
  return 0;
}

INT ui_HandleValueConflict(HWND window, DescriptionDb* db, SettingsBuffer* settings,
                           PrinterData* printerData, WORD setting, WORD type, LONG /*size*/,
                           const ULONGLONG* value, const UiConflictState* check, WORD** changed) {
  if (changed != nullptr) *changed = nullptr;
  if (db == nullptr || settings == nullptr || printerData == nullptr || check == nullptr ||
      changed == nullptr || setting == 0)
    return 1;
  const SettingsContext context{db, settings, printerData};
  const SettingChange change{setting, type, value};
  if (value != nullptr) {
    const WORD same = cns_CompareWithCurrent(&context, &change);
    if (same == CNS_ACCEPT && setting != 263 && setting != 266) return CNS_KEEP;
    if (same != CNS_ACCEPT && same != CNS_REFUSE) return 1;
  }
  // The display state is all the engine keeps of a check; the resolution
  // needs the rules that fired, so the change is checked once more here.
  HANDLE printer = SessionPrinter(window);
  ConflictListHolder holder;
  if (holder.list == nullptr) return 1;
  if (CheckInto(printer, db, settings, printerData, setting, type, value, holder.list) != 0)
    return 1;
  UiSheetSession* session = window != nullptr ? ui_GetSheetSession(window) : nullptr;
  const INT unitOptions[2] = {session != nullptr && session->displayUnit == 1 ? 1 : 0, 0};

  const WORD flags = SpecialRuleFlags(db, setting, value != nullptr);
  RangeMessage range{};
  if (session != nullptr) range.displayUnit = session->displayUnit;
  if ((flags & CNS_SECOND_RANGE) != 0) ShowRangeAsTheEditDoes(window, setting, &range);
  WORD followUp = 0;
  TextPrompt prompt{};
  WORD result = flags == 0 ? CNS_ACCEPT
                           : cns_CheckSpecialRule(printer, &context, &change, holder.list, flags,
                                                  &followUp, &range);
  CnsIdList ids;
  cns_InitIdList(&ids, CNS_INVOLVED_LIST_SLOTS);
  if (result == CNS_FOLLOW_UP) {
    const bool prepared = (flags & kTextPromptFlag) == 0 ||
                          cns_CheckTextDependency(printer, &context, &change, &prompt) == 0;
    result = CNS_KEEP;
    if (prepared) {
      switch (followUp) {
        case CNS_FOLLOW_RESOLVE:
          result = cns_ResolveByRule(window, &context, &change, &prompt, holder.list, unitOptions);
          break;
        case CNS_FOLLOW_RANGE:
          cns_ShowConflictMessage(window, &context, range.shownDivisor, range.wholeNumbers,
                                  range.messageText[0] != 0 ? 0 : setting, &range, range.valueType,
                                  range.shownMinimum, range.shownMaximum, unitOptions);
          result = CNS_KEEP;
          break;
        case CNS_FOLLOW_STAMP_LIMIT: {
          WCHAR text[128] = {}, caption[128] = {};
          HMODULE resources = utl_GetResourceModule();
          if (resources != nullptr) {
            LoadStringW(resources, kIdsStampLimit, text, 128);
            LoadStringW(resources, kIdsCaption, caption, 128);
          }
          MessageBoxW(window, text, caption, MB_ICONWARNING | MB_OK);
          result = CNS_REFUSE;
          break;
        }
        case CNS_FOLLOW_RESOLVE_THEN_FIT:
          result = cns_ResolveByRule(window, &context, &change, &prompt, holder.list, unitOptions);
          if (result == CNS_ACCEPT)
            result = cns_ApplyScaledFit(window, &context, &change, unitOptions);
          break;
        default:
          result = CNS_KEEP;
      }
    }
  }
  if (result == CNS_ACCEPT) {
    const SettingsBackup backup(settings, printerData);
    result = backup.Taken() ? ApplyResolvedChanges(context, change, prompt, holder.list, &ids) : 1;
    if (result == CNS_WRITTEN) {
      if ((flags & kRemapFlag) != 0 && (setting == DDMID_ORIENTATION || setting == 295)) {
        if (const WORD status = RemapLayoutSettings(context, change, &ids); status != 0)
          result = status;
      }
      if (result == CNS_WRITTEN)
        result = SettleChange(window, session, printer, context, change, backup, holder.list, &ids,
                              unitOptions);
    }
  }
  cns_FreeTextPrompt(&prompt);
  if (result == CNS_WRITTEN) {
    auto* out = static_cast<WORD*>(GlobalAlloc(GPTR, (ids.count + 1u) * sizeof(WORD)));
    if (out == nullptr) {
      cns_ClearIdList(&ids);
      return 1;
    }
    std::memcpy(out, ids.ids, ids.count * sizeof(WORD));
    *changed = out;
  }
  cns_ClearIdList(&ids);
  return result == CNS_ERROR ? 1 : result;
}

INT ui_ApplyRecordRules(HANDLE printer, DescriptionDb* db, SettingsBuffer* settings,
                        PrinterData* printerData, WORD setting, const ULONGLONG* value, WORD type,
                        DescriptionRecord* record, std::vector<WORD>* changed) {
  if (db == nullptr || settings == nullptr || printerData == nullptr || record == nullptr ||
      changed == nullptr)
    return 1;
  // Only the rules whose conditions hold over the settings as they stand
  // write their actions, as the sheet would have on the way to them.
  const SettingsContext context{db, settings, printerData};
  const SettingChange change{setting, type, value};
  CnsIdList ids;
  cns_InitIdList(&ids, CNS_RELATED_LIST_SLOTS);
  WORD status = cns_EvaluateRules(CNS_MODE_ENFORCE, FALSE, CNS_CONDITION_RULES, printer, &context,
                                  &change, nullptr, record, &ids, nullptr);
  if (status == 0)
    status = cns_EvaluateRules(CNS_MODE_ENFORCE, FALSE, CNS_TRANSITION_RULES, printer, &context,
                               &change, nullptr, record, &ids, nullptr);
  for (WORD i = 0; i < ids.count; ++i) {
    if (std::find(changed->begin(), changed->end(), ids.ids[i]) == changed->end())
      changed->push_back(ids.ids[i]);
  }
  cns_ClearIdList(&ids);
  return status == 0 ? 0 : 1;
}

INT ui_RemapFinishingSetting(WORD setting, SettingsBuffer* settings, PrinterData* printerData,
                             WORD* value) {
  if (settings == nullptr || value == nullptr) return 1;
  const SettingsContext context{nullptr, settings, printerData};
  const SettingChange none{0, 0, nullptr};
  return DeriveFinishing(context, none, setting, value);
}

bool ui_FormatChangedSettings(HMODULE resources, DescriptionDb* db, SettingsBuffer* settings,
                              PrinterData* printerData, const std::vector<WORD>& changed,
                              LPCWSTR /*argument1*/, LPCWSTR /*argument2*/, LPWSTR* message) {
  if (db == nullptr || settings == nullptr || message == nullptr) return false;
  *message = nullptr;
  if (changed.empty()) return true;
  if (changed.size() > 0xFFFF) return false;
  // One "name : value" line per changed setting, the lines alone: whoever
  // shows them puts them in its own text. Sizes are told in millimetres.
  constexpr INT kLinesAlone = -3;
  const INT unitOptions[2] = {0, 0};
  const SettingsContext context{db, settings, printerData};
  *message = cns_FormatConflictText(resources, &context, kLinesAlone, changed.data(),
                                    static_cast<WORD>(changed.size()), unitOptions);
  return *message != nullptr;
}

INT ui_CheckScaledFit(DescriptionDb* db, SettingsBuffer* settings, PrinterData* printerData,
                      WORD** others) {
  WORD* ignored = nullptr;
  WORD** list = others != nullptr ? others : &ignored;
  *list = nullptr;
  if (db == nullptr || settings == nullptr || printerData == nullptr) return 1;
  const SettingsContext context{db, settings, printerData};
  const INT fit = cns_CheckScaledFit(&context, nullptr, list);
  ui_FreeNoResult(ignored);
  return fit;
}

bool ui_SettleSheetRules(HWND window, DescriptionDb* db, SettingsBuffer* settings,
                         PrinterData* printerData) {
  if (db == nullptr || settings == nullptr || printerData == nullptr) return false;
  UiSheetSession* session = window != nullptr ? ui_GetSheetSession(window) : nullptr;
  const INT unitOptions[2] = {session != nullptr && session->displayUnit == 1 ? 1 : 0, 0};
  const SettingsContext context{db, settings, printerData};
  const SettingsBackup backup(settings, printerData);
  if (!backup.Taken()) return false;
  CnsSettlement settled;
  cns_InitSettlement(&settled);
  const WORD status =
      cns_SettleJob(SessionPrinter(window), &context, GateScope(session), nullptr, &settled);
  bool kept = status == CNS_OK;
  if (kept && settled.told.count > 0) {
    LPWSTR text = cns_FormatAutoChangeNotice(utl_GetResourceModule(), &context, nullptr,
                                             settled.told.ids, settled.told.count, unitOptions);
    ui_TellAutoChangeNotice(window, session, text);
    ui_FreeNoResult(text);
  } else if (!kept) {
    backup.PutBack();
    // The rule names the combination as it stands: its own setting first.
    ULONGLONG value = 0;
    WORD type = 0;
    LONG size = 0;
    if (status == CNS_REFUSE && dm_GetValue(settled.blockedSetting, settings, printerData, &type,
                                            &size, &value) == DMA_STATUS_OK) {
      const SettingChange change{settled.blockedSetting, type, &value};
      ShowSettleRefusal(window, context, change, settled, unitOptions);
    }
  }
  cns_ClearSettlement(&settled);
  return kept;
}

INT ui_CommitSetting(HWND window, DescriptionDb* db, SettingsBuffer* settings,
                     PrinterData* printerData, WORD setting, LONG value) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG slot = 0;
  if (dm_GetValue(setting, settings, printerData, &type, &size, &slot) != DMA_STATUS_OK ||
      type == VALTYPE_STRING || type == VALTYPE_LOGFONT)
    return 1;
  ULONGLONG wanted = 0;
  const SHORT shortValue = static_cast<SHORT>(value);
  cat_StoreTypedValue(type, &wanted,
                      type == VALTYPE_SHORT || type == VALTYPE_WORD
                          ? static_cast<const void*>(&shortValue)
                          : static_cast<const void*>(&value));
  UiConflictState check{};
  if (ui_RunConstraintCheck(window, db, settings, printerData, setting, type, &wanted, &check) != 0)
    return 1;
  WORD* changed = nullptr;
  const INT result = ui_HandleValueConflict(window, db, settings, printerData, setting, type, size,
                                            &wanted, &check, &changed);
  ui_FreeNoResult(changed);
  return result;
}
