// The one gate of the combinations the rules forbid: the PPD's constraints
// (through the core) and the plug-in's own. Whatever order the settings
// were made in, and wherever they came from (a DEVMODE an application or
// the user's printing preferences kept, installed options changed since),
// a sheet opens on settings the rules allow, telling what it changed, its
// pages and dialogs close only on settings the rules allow, and a DEVMODE
// merged without a sheet is settled silently. Of a forbidden pair the
// setting later in the sheet's order yields: the dependent one (2-sided printing to the paper, the paper source to the
// installed trays, the binding margin to 2-sided printing, the job type to
// the copies).
#include "featuremodel.h"

#include "ps_core.h"

#include <cstring>

namespace {

constexpr DWORD kReasonBytes = 2048;
constexpr int kOptionChars = 256;
constexpr int kNoticeChars = 512;

bool Is(LPCSTR a, LPCSTR b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

}  // namespace

BOOL FeatureModel::IsCurrentConstrained(LPCSTR feature, LPSTR option, DWORD size) {
  const OPTITEM* item = FindItem(feature);
  if (item == nullptr || item->pOptType == nullptr || item->pOptType->Type != TVOT_LISTBOX ||
      !GetOption(feature, option, size)) {
    return FALSE;
  }
  char reasons[kReasonBytes] = {};
  DWORD needed = 0;
  WORD message = 0;
  return SUCCEEDED(
             WhyConstrainedMerged(feature, option, &message, reasons, sizeof reasons, &needed)) &&
         needed > 1 && reasons[0] != 0;
}

LPCSTR FeatureModel::FindConflict(LPSTR option, DWORD size) {
  for (int i = built_ - 1; i >= 0; --i) {
    const auto* data = reinterpret_cast<const FeatureItemData*>(items_[i].UserData);
    if (data == nullptr || data->keyword == nullptr || data->keyword[0] == '!' ||
        !HasFeature(data->keyword)) {
      continue;
    }
    if (IsCurrentConstrained(data->keyword, option, size)) return data->keyword;
  }
  return nullptr;
}

BOOL FeatureModel::IsAllowedChoice(LPCSTR feature, LPCSTR option) {
  char reasons[kReasonBytes] = {};
  DWORD needed = 0;
  WORD message = 0;
  if (FAILED(WhyConstrainedMerged(feature, option, &message, reasons, sizeof reasons, &needed)) ||
      (needed > 1 && reasons[0] != 0)) {
    return FALSE;
  }
  KeywordList hidden;
  return SUCCEEDED(EnumHideOptionsAll(feature, &hidden)) && !hidden.Contains(option);
}

int FeatureModel::SettleConflicts(bool sheet) {
  WCHAR notice[kNoticeChars] = {};
  int used = 0, changed = 0;
  const bool was_quiet = quiet_;
  quiet_ = true;  // the rules' own messages give way to the one notice
  // Without a sheet a job type the printer cannot store for want of its
  // storage device is left to the job's start, which asks the user.
  const bool job_type_asked = !sheet && !HasHardDisk();
  // Each change clears a conflict; one that no option resolves, or whose
  // setting the policy fixes, stays, and the walk ends.
  for (int pass = 0; pass < built_; ++pass) {
    char current[kOptionChars] = {};
    LPCSTR feature = nullptr;
    for (int i = built_ - 1; i >= 0 && feature == nullptr; --i) {
      const auto* data = reinterpret_cast<const FeatureItemData*>(items_[i].UserData);
      if (data == nullptr || data->keyword == nullptr || data->keyword[0] == '!' ||
          !IsChangeable(data->keyword) || (job_type_asked && Is(data->keyword, "$JobType"))) {
        continue;
      }
      if (IsCurrentConstrained(data->keyword, current, sizeof current)) feature = data->keyword;
    }
    if (feature == nullptr) break;
    char choice[kOptionChars] = {};
    if (!GetDefaultOption(feature, choice, sizeof choice) || !IsAllowedChoice(feature, choice)) {
      choice[0] = 0;
      const KeywordList* options = GetOptionList(feature);
      for (int o = 0; options != nullptr && o < options->count() && choice[0] == 0; ++o)
        if (IsAllowedChoice(feature, options->At(o)))
          lstrcpynA(choice, options->At(o), sizeof choice);
    }
    if (choice[0] == 0 || Is(choice, current)) break;
    ApplyChangeRules(feature, choice, 0);
    if (!SetFeatureOption(feature, choice)) break;
    ++changed;
    AppendChangeLine(feature, choice, notice, kNoticeChars, &used);
  }
  quiet_ = was_quiet;
  if (changed > 0 && sheet) RefreshStates();
  if (changed > 0 && sheet && !quiet_) TellChanges(notice);
  return changed;
}

BOOL FeatureModel::CheckConflicts() {
  char option[kOptionChars] = {};
  LPCSTR feature = FindConflict(option, sizeof option);
  if (feature == nullptr) return TRUE;
  PSLOG(LOG_INFO, "The settings hold a forbidden combination: [%s] [%s].", feature, option);
  ExplainConflict(feature, option);
  return FALSE;
}

BOOL SettleMergedDevmode(IPrintCoreUI2* core, POEMUIOBJ obj, HANDLE printer, DEVMODEW* devmode,
                         OemPrivateDevmode* part) {
  if (core == nullptr || obj == nullptr || devmode == nullptr || part == nullptr) return FALSE;
  FeatureModel model(core, obj, printer);
  if (model.BuildItems(devmode, part) == nullptr) return FALSE;
  model.ApplyPolicyFlags();  // what the administrator fixed stays as it is
  model.SettleConflicts(false);
  return TRUE;
}
