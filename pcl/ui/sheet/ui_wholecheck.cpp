// The whole-settings check before a sheet opens or a saved set is applied.
#include "sheet/ui_wholecheck.h"

#include "constraints/cns.h"

#include "settings/cat.h"
#include "ddmid.h"
#include "description/dm.h"
#include "stores/pds.h"
#include "sheet/ui_rules.h"
#include "util/ui_services.h"
#include "util/utl.h"

#include <algorithm>
#include <cstring>

namespace {

// The id of a string setting; when its text is null or empty, a job type of 1 or 2 is put back to
// 0 near the end of ui_ValidateWholeSettings.
constexpr WORD kPrintModeText = 5129;

// An id already in the list keeps its first place, so a setting touched by the paper check, the
// finishing remap and the settlement is added once, in the order of the first change.
void AddChanged(std::vector<WORD>* changed, WORD id) {
  if (std::find(changed->begin(), changed->end(), id) == changed->end()) changed->push_back(id);
}

// The 64-bit slot takes either a number or, for a string setting, a pointer, so callers must look
// at type before they use value. Any status other than DMA_STATUS_OK counts as unreadable.
bool Read(const UiCheckContext* check, WORD id, WORD* type, ULONGLONG* value) {
  LONG size = 0;
  return dm_GetValue(id, check->settings, check->printerData, type, &size, value) == DMA_STATUS_OK;
}

// Callers pass the type they read for the same setting, so a new number goes back in the type the
// store already uses.
bool WriteNumber(const UiCheckContext* check, WORD id, WORD type, ULONGLONG value) {
  LONG size = cat_ValueSize(&value, type, -1);
  return dm_SetValue(id, check->settings, check->printerData, type, size, &value) == DMA_STATUS_OK;
}

// A record of the description holds the paper of setting 8.
bool IsModelPaper(const UiCheckContext* check) {
  WORD type = 0;
  ULONGLONG value = 0;
  if (!Read(check, DDMID_PAPER_SIZE, &type, &value)) return false;
  WORD kind = 0;
  DescriptionRecord* record = nullptr;
  const WORD status = ddd_FindSettingRecord(0, check->db->model, check->db->companion,
                                            DDMID_PAPER_SIZE, &value, &kind, &record);
  // The pointer is tested here because ddd_FreeRecord is handed its address next.
  const bool found = status == 0 && record != nullptr;
  ddd_FreeRecord(&record, -1);
  return found;
}

// A setting of the printer's own: it reads from the PrinterData alone.
bool IsPrinterSetting(const UiCheckContext* check, WORD id) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  return dm_GetValue(id, nullptr, check->printerData, &type, &size, &value) == DMA_STATUS_OK;
}

// The rule evaluation ranges, in order.
struct Range {
  WORD first;
  WORD last;
};
// Both ends are included, so {8, 8} is setting 8 alone. The order matters: each setting is read
// when its turn comes, so it sees what the rules of earlier entries wrote.
constexpr Range kRuleRanges[] = {{4097, 4360}, {5121, 5187}, {8, 8},     {16, 16}, {13, 13}, {7, 7},
                                 {12, 12},     {262, 262},   {265, 265}, {14, 14}, {18, 18}};

}  // namespace

// Takes the form's name from the spooler, walks the model's paper options for a record of that
// name and stores that option's number. An unreadable paper setting ends with 1 before the printer
// is asked.
INT ui_AlignPaperWithForms(HANDLE printer, const UiCheckContext* check) {
  if (check == nullptr || check->db == nullptr) return 1;
  WORD type = 0;
  ULONGLONG value = 0;
  if (!Read(check, DDMID_PAPER_SIZE, &type, &value)) return 1;
  const auto form = static_cast<WORD>(cat_ValueToUInt(type, &value));
  // A number that passes both tests already means the same paper on both sides, so the setting
  // stays unwritten.
  if (pds_IsBuiltinForm(printer, form) && pds_IsModelPaper(printer, form)) return 0;
  LPWSTR formName = pds_DupFormName(printer, form);
  if (formName == nullptr) return 2;
  INT answer = 1;
  // Positions count from 1 until the description reports a status or gives no option; the latter
  // is a plain end of the list and answers 1.
  for (WORD position = 1;; ++position) {
    WORD kind = 0;
    DescriptionRecord* option = nullptr;
    const WORD status = ddd_GetOptionByPosition(0, check->db->model, check->db->companion,
                                                DDMID_PAPER_SIZE, position, &kind, &option);
    if (status != 0 || option == nullptr) {
      answer = status != 0 ? status : 1;
      break;
    }
    DescriptionRecord* paper = nullptr;
    WORD paperKind = 0;
    const bool linked = ddd_GetLinkedRecord(0, check->db->model, check->db->companion, option,
                                            &paperKind, &paper) == 0 &&
                        paper != nullptr;
    LPCWSTR name = linked ? ddd_GetRecordName(paper) : nullptr;
    // lstrcmpW compares case as well, so names that differ only in case do not match.
    const bool same = name != nullptr && lstrcmpW(name, formName) == 0;
    ULONGLONG code = 0;
    WORD codeType = 0;
    if (same) {
      // The option's value is fetched as a separate copy and reduced to a number in code; both
      // copies are released here whether or not the fetch worked.
      LPWSTR optionName = nullptr;
      void* optionValue = nullptr;
      if (ddd_GetOptionValueCopy(check->db->model, check->db->companion, DDMID_PAPER_SIZE, position,
                                 &optionName, &optionValue, &codeType) == 0 &&
          optionValue != nullptr)
        cat_StoreTypedValue(codeType, &code, optionValue);
      ui_FreeNoResult(optionName);
      ui_FreeNoResult(optionValue);
    }
    ddd_FreeRecord(&paper, -1);
    ddd_FreeRecord(&option, -1);
    if (same) {
      // The option's value may have another type than the setting, so it is converted to a number
      // and written in the setting's own type.
      answer = WriteNumber(check, DDMID_PAPER_SIZE, type,
                           static_cast<ULONGLONG>(cat_ValueToUInt(codeType, &code)))
                   ? 0
                   : 1;
      break;
    }
  }
  GlobalFree(formName);
  return answer;
}

INT ui_CheckPaperForm(BOOL alignWithForms, HANDLE printer, const UiCheckContext* check,
                      std::vector<WORD>* changed) {
  if (check == nullptr || changed == nullptr) return 1;
  // Without alignment only the model test counts. With it, both must succeed: a failed alignment
  // falls through to the default paper even if the model knows the number. A paper number
  // rewritten by a successful alignment is not added to changed.
  if ((!alignWithForms || ui_AlignPaperWithForms(printer, check) == 0) && IsModelPaper(check))
    return 0;
  void* defaultValue = nullptr;
  WORD type = 0;
  if (ddd_ReadDefaultValue(check->db->model, check->db->companion, DDMID_PAPER_SIZE, &defaultValue,
                           &type) != 0 ||
      defaultValue == nullptr) {
    ui_FreeNoResult(defaultValue);
    return 1;
  }
  ULONGLONG value = 0;
  cat_StoreTypedValue(type, &value, defaultValue);
  ui_FreeNoResult(defaultValue);
  WORD storedType = 0;
  ULONGLONG stored = 0;
  // The setting is read again just for its stored type, since the default arrives in the
  // description's type.
  if (!Read(check, DDMID_PAPER_SIZE, &storedType, &stored) ||
      !WriteNumber(check, DDMID_PAPER_SIZE, storedType,
                   static_cast<ULONGLONG>(cat_ValueToUInt(type, &value))))
    return 1;
  AddChanged(changed, DDMID_PAPER_SIZE);
  return 0;
}

INT ui_ApplyWholeRules(HANDLE printer, const UiCheckContext* check, std::vector<WORD>* changed) {
  if (check == nullptr || check->db == nullptr || changed == nullptr) return 1;
  for (const Range& range : kRuleRanges) {
    // The counter is wider than the WORD bounds, so an upper bound of 65535 would still end the
    // loop.
    for (DWORD id = range.first; id <= range.last; ++id) {
      const auto setting = static_cast<WORD>(id);
      WORD type = 0;
      ULONGLONG value = 0;
      // The rules of the document's own settings are the settling's
      // (ui_ValidateWholeSettings), as at every other road: applied here in
      // this order first, they would decide otherwise.
      if (!IsPrinterSetting(check, setting) || !Read(check, setting, &type, &value)) continue;
      // The orientation's rules run with the other orientation in force,
      // then its own value is written back.
      const bool orientation = setting == DDMID_ORIENTATION;
      // A current 1 becomes 2 and anything else becomes 1. Only the store is flipped: the local
      // value keeps the original for the record lookup and the write-back.
      if (orientation && !WriteNumber(check, setting, type, value == 1 ? 2 : 1)) return 1;
      // Copies are looked up by the setting alone, other settings by their current value as well.
      WORD kind = 0;
      DescriptionRecord* record = nullptr;
      // The full record: the rule references come with it.
      const WORD status =
          ddd_FindSettingRecord(1, check->db->model, check->db->companion, setting,
                                setting == DDMID_COPIES ? nullptr : &value, &kind, &record);
      // A setting the description holds no record for has no rules.
      const INT answer =
          status == 0 && record != nullptr
              ? ui_ApplyRecordRules(printer, check->db, check->settings, check->printerData,
                                    setting, &value, type, record, changed)
              : 0;
      ddd_FreeRecord(&record, -1);
      // This comes before answer is tested, so a failed rule does not leave the flipped
      // orientation behind.
      if (orientation && !WriteNumber(check, setting, type, value)) return 1;
      if (answer != 0) return 1;
    }
  }
  // Runs after the rules so that it works from the values they left. Unlike the loop above, which
  // skips unreadable settings, a failed read here ends the whole check.
  for (WORD setting : {WORD{267}, WORD{320}, WORD{341}}) {
    WORD remapped = 0;
    WORD type = 0;
    ULONGLONG current = 0;
    if (!Read(check, setting, &type, &current) ||
        ui_RemapFinishingSetting(setting, check->settings, check->printerData, &remapped) != 0)
      return 1;
    if (remapped == cat_ValueToUInt(type, &current)) continue;
    if (!WriteNumber(check, setting, type, remapped)) return 1;
    AddChanged(changed, setting);
  }
  return 0;
}

// The steps share one changed list and run in a fixed order: paper, rules, finishing, job type,
// settlement, then the message. Each works on what the previous ones stored, and an error does not
// undo earlier writes.
INT ui_ValidateWholeSettings(BOOL alignWithForms, HMODULE resources, HANDLE printer,
                             DescriptionDb* db, SettingsBuffer* settings, PrinterData* printerData,
                             LPCWSTR argument1, LPCWSTR argument2, LPWSTR* message) {
  if (settings == nullptr || printerData == nullptr || db == nullptr || resources == nullptr ||
      message == nullptr)
    return UI_CHECK_ERROR;
  *message = nullptr;
  const UiCheckContext check{db, settings, printerData};
  std::vector<WORD> changed;
  if (ui_CheckPaperForm(alignWithForms, printer, &check, &changed) != 0 ||
      ui_ApplyWholeRules(printer, &check, &changed) != 0)
    return UI_CHECK_ERROR;
  WORD type = 0;
  LONG size = 0;
  ULONGLONG text = 0;
  WORD modeType = 0;
  ULONGLONG mode = 0;
  // The type test must precede the cast, because only a string's slot holds a pointer.
  if (dm_GetValue(kPrintModeText, settings, printerData, &type, &size, &text) == DMA_STATUS_OK &&
      type == VALTYPE_STRING && (text == 0 || *reinterpret_cast<LPCWSTR>(text) == 0) &&
      Read(&check, DDMID_JOB_TYPE, &modeType, &mode)) {
    const UINT printMode = cat_ValueToUInt(modeType, &mode);
    if (printMode == 1 || printMode == 2) {
      if (!WriteNumber(&check, DDMID_JOB_TYPE, modeType, 0)) return UI_CHECK_ERROR;
      AddChanged(&changed, DDMID_JOB_TYPE);
    }
  }
  // Whatever order the settings were made in (and whatever the printer has
  // lost since), the combinations the rules forbid are settled as a device
  // context made with them settles them: nothing here was chosen.
  CnsSettlement settled;
  cns_InitSettlement(&settled);
  const SettingsContext context{db, settings, printerData};
  // Without a printer the settlement is skipped and counts as successful with no changes.
  const WORD gate = printer != nullptr
                        ? cns_SettleJob(printer, &context, CNS_GATE_DOCUMENT, nullptr, &settled)
                        : CNS_OK;
  for (WORD i = 0; gate == CNS_OK && i < settled.changed.count; ++i)
    AddChanged(&changed, settled.changed.ids[i]);
  // Cleared before gate is tested, so the error return releases it too; the ids were copied out
  // above.
  cns_ClearSettlement(&settled);
  if (gate != CNS_OK) return UI_CHECK_ERROR;
  if (changed.empty()) return UI_CHECK_NOTHING;
  if (!ui_FormatChangedSettings(resources, db, settings, printerData, changed, argument1, argument2,
                                message))
    return UI_CHECK_ERROR;
  if (*message == nullptr) return UI_CHECK_NOTHING;
  if ((*message)[0] == 0) {
    // An empty text is freed here, so the caller owns a message only with UI_CHECK_MESSAGE.
    // Settings may still have changed when the answer is UI_CHECK_NOTHING.
    GlobalFree(*message);
    *message = nullptr;
    return UI_CHECK_NOTHING;
  }
  return UI_CHECK_MESSAGE;
}

INT ui_BuildConflictMessage(HMODULE resources, HANDLE /*printer*/, DescriptionDb* db,
                            SettingsBuffer* settings, PrinterData* printerData,
                            LPCWSTR /*argument*/, LPWSTR* message) {
  if (message == nullptr) return 1;
  *message = nullptr;
  WORD* others = nullptr;
  // The answer 0 means the document fits and becomes 12; 13 selects text 19 and 14 selects text
  // 18; anything else is an error.
  const INT fit = ui_CheckScaledFit(db, settings, printerData, &others);
  if (fit == 0) return 12;
  if (fit != 13 && fit != 14) {
    ui_FreeNoResult(others);
    return 1;
  }
  // An OK box's text without the changed setting's name: the lines of the
  // settings the poster rests on.
  constexpr WORD kTooLarge = 19, kTooSmall = 18;
  constexpr INT kUnitOptions[2] = {0, 0};
  const SettingsContext context{db, settings, printerData};
  LPWSTR text = cns_FormatConflictMessage(resources, &context, fit == 13 ? kTooLarge : kTooSmall,
                                          nullptr, others, kUnitOptions);
  ui_FreeNoResult(others);
  if (text == nullptr) return 1;
  // 1024 bytes make 512 characters; lstrcpynW counts the terminator, so a longer text is cut to
  // 511.
  constexpr size_t kChars = 1024 / sizeof(WCHAR);
  *message = static_cast<LPWSTR>(GlobalAlloc(GPTR, kChars * sizeof(WCHAR)));
  if (*message != nullptr) lstrcpynW(*message, text, static_cast<int>(kChars));
  GlobalFree(text);
  return *message != nullptr ? 11 : 1;
}
