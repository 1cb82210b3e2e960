// Bringing features back to a consistent state: restoring defaults as if
// the user had chosen each, level by level while conflicts remain, and the
// checks that run when the first page opens the model.
#include "featuremodel.h"

#include "prnutil.h"
#include "ps_core.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Levels 0 to 5 do work, so a restore makes at most six rounds; a list that still holds features
// at level 6 makes the whole restore fail.
constexpr int kMaxDepth = 5;

bool Is(LPCSTR a, const char* b) { return a != nullptr && std::strcmp(a, b) == 0; }

}  // namespace

BOOL FeatureModel::HasPolicyEntry(LPCSTR feature) const {
  return policy_.FindEntry(feature) != nullptr;
}

BOOL FeatureModel::IsMetafileSpoolingOn() const {
  char option[16] = {};
  return HasFeature("%MetafileSpooling") && GetOption("%MetafileSpooling", option, sizeof option) &&
         Is(option, "True");
}

// Colour devices are refused before the option is read. atol takes the leading digits of the
// option keyword, so 192 passes, 191 does not, and a keyword without leading digits counts as 0.
BOOL FeatureModel::HasLargeMemory() {
  if (IsColorDevice()) return FALSE;
  char memory[32] = {};
  DWORD length = 0;
  if (!GetCoreOption("InstalledMemory", memory, sizeof memory, &length)) return FALSE;
  return std::atol(memory) > 191;
}

// An unreadable copy count or a single copy answers FALSE before the storage is looked at.
BOOL FeatureModel::CanCollate() {
  LONG copies = 0;
  if (!GetSelection("#Copies", &copies) || copies < 2) return FALSE;
  return HasHardDisk() || HasLargeMemory();
}

BOOL FeatureModel::IsRawOnly() { return IsRawOnlyPrinter(printer_); }

// Four steps: save the old values, write the defaults, replay each change through
// ApplyChangeRules, then recurse for what still conflicts. An empty list succeeds at once, which
// ends the recursion. A failure returns FALSE without putting the saved values back.
BOOL FeatureModel::restoreDefaults(const KeywordList& features, int depth) {
  if (features.count() == 0) return TRUE;
  if (depth > kMaxDepth) {
    PSLOG(LOG_WARN, "restoreDefaults() failed!");
    if (depth == 0) quiet_ = false;
    return FALSE;
  }
  // Keeps ShowRuleMessages silent for the whole restore; the nested levels run under the flag set
  // here.
  if (depth == 0) quiet_ = true;
  KeywordList previous;
  KeywordList conflicting;
  auto fail = [&]() {
    PSLOG(LOG_WARN, "restoreDefaults() failed!");
    quiet_ = false;
    return FALSE;
  };
  // Every listed feature's value before the restore.
  for (int i = 0; i < features.count(); ++i) {
    LPCSTR k = features.At(i);
    const OPTITEM* item = FindItem(k);
    if (item == nullptr || item->pOptType == nullptr) continue;
    char value[256] = {};
    // Texts are not saved; a button (a "!" keyword's item) has no value.
    if (item->pOptType->Type == TVOT_EDITBOX || item->pOptType->Type == TVOT_PUSHBUTTON) continue;
    if (item->pOptType->Type == TVOT_UDARROW) {
      std::snprintf(value, sizeof value, "%ld", static_cast<long>(item->Sel));
    } else if (!GetOption(k, value, sizeof value)) {
      return fail();
    }
    // Keyword and value go in as a pair: the lookup below expects a keyword at an even index and
    // its value right after it.
    previous.Add(k);
    previous.Add(value);
  }
  // The defaults written directly.
  for (int i = 0; i < features.count(); ++i) {
    // These writes come before the replay, so the conditions evaluated there start from the
    // defaults of the listed features and not from a mix of old and new values.
    LPCSTR k = features.At(i);
    const OPTITEM* item = FindItem(k);
    if (item == nullptr || item->pOptType == nullptr) continue;
    const BYTE type = item->pOptType->Type;
    if (type == TVOT_EDITBOX) {
      WCHAR text[256] = {};
      if (!GetDefaultText(k, text, sizeof text) || !SetFeatureText(k, text)) return fail();
    } else if (type == TVOT_UDARROW) {
      LONG number = 0;
      if (!GetDefaultNumber(k, &number) || !SetFeatureNumber(k, number)) return fail();
    } else if (type != TVOT_PUSHBUTTON) {
      char option[128] = {};
      if (!GetDefaultOption(k, option, sizeof option) || !SetFeatureOption(k, option)) {
        return fail();
      }
    }
  }
  // Once more with the rules, as from the previous value to the default.
  for (int i = 0; i < features.count(); ++i) {
    LPCSTR k = features.At(i);
    const OPTITEM* item = FindItem(k);
    if (item == nullptr || item->pOptType == nullptr) continue;
    const BYTE type = item->pOptType->Type;
    if (type == TVOT_EDITBOX || type == TVOT_PUSHBUTTON) continue;
    const int at = previous.IndexOf(k);
    // The parity test makes sure the hit is a keyword and not another feature's saved value.
    LPCSTR saved = at >= 0 && at % 2 == 0 ? previous.At(at + 1) : nullptr;
    if (saved == nullptr) return fail();
    if (type == TVOT_UDARROW) {
      LONG number = 0;
      if (!GetDefaultNumber(k, &number)) return fail();
      // The old value goes back first so that the rules run on a change from it to the default.
      // The null option marks the change as numeric for CollectChangeResults.
      if (!SetFeatureNumber(k, std::atol(saved)) || !ApplyChangeRules(k, nullptr, number) ||
          !SetFeatureNumber(k, number)) {
        return fail();
      }
    } else {
      char option[128] = {};
      if (!GetDefaultOption(k, option, sizeof option)) return fail();
      // Same order as in SetOption: the rules run while the feature still holds the old value,
      // then the new option is written.
      if (!SetFeatureOption(k, saved) || !ApplyChangeRules(k, option, 0) ||
          !SetFeatureOption(k, option)) {
        return fail();
      }
    }
  }
  // Features whose value still conflicts with another's go round again.
  for (int i = 0; i < features_.count(); ++i) {
    // Walks the member features_ and not the list passed in, because a default or a rule's result
    // can bring a feature outside that list into conflict.
    LPCSTR k = features_.At(i);
    char current[256] = {}, fallback[256] = {};
    if (!IsCurrentConstrained(k, current, sizeof current)) continue;
    // A feature already at its default is left out, since another round would only write the same
    // value.
    if (GetDefaultOption(k, fallback, sizeof fallback) && Is(current, fallback)) continue;
    conflicting.Add(k);
  }
  if (!restoreDefaults(conflicting, depth + 1)) return fail();
  if (depth == 0) {
    // Only the outermost level refreshes, once the deeper rounds have settled the values.
    RefreshStates();
    quiet_ = false;
  }
  return TRUE;
}

void FeatureModel::RunInitialChecks() {
  char job[32] = {};
  const bool job_readable = GetOption("$JobType", job, sizeof job) != FALSE;
  if (job_readable && !IsRawOnly() && IsMetafileSpoolingOn() && !Is(job, "Normal") &&
      !HasPolicyEntry("$JobType")) {
    SetFeatureOption("$JobType", "Normal");
  }
  // The job type is read again because the check above may just have changed it.
  if (GetOption("$JobType", job, sizeof job) && !Is(job, "Normal") && !HasHardDisk() &&
      !HasPolicyEntry("$JobType")) {
    SetFeatureOption("$JobType", "Normal");
  }
  char output[128] = {};
  DWORD length = 0;
  // An output option that is set but is none of these five names turns both mixed-size flags off;
  // an empty or unreadable one leaves them alone.
  if (GetCoreOption("QVOutputOptions", output, sizeof output, &length) && output[0] != 0 &&
      !Is(output, "Finisher2Holes") && !Is(output, "Finisher3Holes") && !Is(output, "Finisher") &&
      !Is(output, "OffsetCatchTrayFinisher") && !Is(output, "Finisher2and4Holes") &&
      dmvalue_ != nullptr) {
    const BOOL off = FALSE;
    if (IsMixedStapleOn()) dmvalue_->Set("$MixSizedStapleDocument", DMTYPE_BIT, &off);
    if (IsMixedPunchOn()) dmvalue_->Set("$MixSizedPunchDocument", DMTYPE_BIT, &off);
  }
  char order[32] = {};
  if (GetOption("%PageOrder", order, sizeof order) && Is(order, "BackToFront") &&
      IsAccountToolOn()) {
    SetFeatureOption("%PageOrder", "FrontToBack");
  }
}
