// Element states of the sheet's items (normal, dimmed, hidden) from the
// current values, and the administrator policy's display modes over them.
#include "featuremodel.h"

#include <cstring>
#include <initializer_list>

namespace {

// Works out whether an item of the sheet is normal, dimmed or hidden, and turns that into OPTITEM
// flags and the item's own element flags. GetElementState decides from the current values,
// ApplyElementState writes the result to one item, and RefreshStates does this for the built items
// and updates their constrained options. ApplyPolicy refreshes first and then lays the
// administrator's display modes over the result. Items that a policy dims or hides are marked
// kElementFixed, so later refreshes leave their state alone.
bool Is(LPCSTR a, const char* b) { return a != nullptr && std::strcmp(a, b) == 0; }

bool In(LPCSTR k, std::initializer_list<const char*> set) {
  for (const char* s : set)
    if (Is(k, s)) return true;
  return false;
}

constexpr int kNormal = 0, kDimmed = 1, kHidden = 2;

}  // namespace

// Compares the keyword with one case after another; a keyword without a case, or a null one, is
// normal.
int FeatureModel::GetElementState(LPCSTR k) {
  // A value that cannot be read dims or hides nothing.
  auto value = [&](const char* feature, const char* option) {
    char current[64] = {};
    return GetOption(feature, current, sizeof current) && Is(current, option);
  };
  // Not the negation of value: when the option cannot be read, both return false. An unreadable
  // #ICMMethod therefore counts as off and dims nothing.
  auto readable_not = [&](const char* feature, const char* option) {
    char current[64] = {};
    return GetOption(feature, current, sizeof current) && !Is(current, option);
  };
  auto flag = [&](const char* feature) {
    BOOL on = FALSE;
    return dmvalue_ != nullptr && dmvalue_->Get(feature, DMTYPE_BIT, &on, sizeof on, FALSE) && on;
  };
  const bool icm_on = readable_not("#ICMMethod", "None");
  const bool black = value("QVColorMode", "Black");
  if (Is(k, "QVNumPunchHoles")) {
    char punch[64] = {};
    return GetUserPunchValue(punch, sizeof punch) && Is(punch, "None") ? kDimmed : kNormal;
  }
  if (Is(k, "!MixSizeButton")) {
    return flag("$MixSizedStapleDocument") || flag("$MixSizedPunchDocument") ? kNormal : kDimmed;
  }
  if (Is(k, "$BannerSheet")) {
    return value("$JobType", "Secure") || value("$JobType", "Delay") ? kDimmed : kNormal;
  }
  if (Is(k, "!PageSizeButton")) return value("PageSize", "CustomPageSize") ? kNormal : kHidden;
  if (Is(k, "!JobTypeButton")) {
    return value("$JobType", "Normal") || (!IsRawOnly() && IsMetafileSpoolingOn()) ? kDimmed
                                                                                     : kNormal;
  }
  if (Is(k, "$JobType")) {
    if (!IsRawOnly() && IsMetafileSpoolingOn()) {
      // Asking for this state also writes: while metafile spooling is on for a queue that is not
      // raw only, the job type is put back to Normal. A refresh can therefore change a value.
      SetFeatureOption("$JobType", "Normal");
      return kDimmed;
    }
    return kNormal;
  }
  if (Is(k, "$DisableFrameNup")) {
    return value("%PagePerSheet", "1") || value("%PagePerSheet", "Booklet") ? kDimmed : kNormal;
  }
  if (Is(k, "$SaddleMargin")) return value("QVSignature", "None") ? kDimmed : kNormal;
  if (Is(k, "$SaddleMarginWidth")) {
    return value("QVSignature", "None") || value("$SaddleMargin", "False") ? kDimmed : kNormal;
  }
  if (In(k, {"$BindMarginFrontWidth", "$BindMarginBackWidth"})) {
    return value("$BindMarginLocation", "None") ? kDimmed : kNormal;
  }
  if (In(k, {"#ICMIntent", "#ICMMethod"})) return value("#Color", "Mono") ? kDimmed : kNormal;
  if (In(k, {"QVColorMode", "!ColorModeBitmap", "QVOutputMode", "!OutputModeBitmap",
             "QVBrightness", "!ColorBalance", "QVEngineScreen"})) {
    return icm_on ? kDimmed : kNormal;
  }
  if (In(k, {"QVColorTemperature", "QVRGBBCorrection", "QVRGBInputProfile"})) {
    return black ? kDimmed : kNormal;
  }
  if (In(k, {"QVRGBCorrection", "QVCMYKCorrectionSTD"})) {
    // General hides the detailed corrections and Expert hides QVRGBImageType below. Hiding is
    // tested first because only one state is returned.
    if (value("$GraphicsMode", "General")) return kHidden;
    return black || icm_on ? kDimmed : kNormal;
  }
  if (Is(k, "QVRGBImageType")) {
    if (value("$GraphicsMode", "Expert")) return kHidden;
    return black || icm_on ? kDimmed : kNormal;
  }
  if (In(k, {"!ImageBalance", "$GraphicsMode"})) return black || icm_on ? kDimmed : kNormal;
  if (Is(k, "$ColorBalanceTarget") || (k != nullptr && std::strncmp(k, "$ColorDensity_", 14) == 0)) {
    return value("$ColorBalanceAdjustment", "False") ? kDimmed : kNormal;
  }
  if (Is(k, "QVCMYKCorrectionTarget")) {
    return value("QVCMYKCorrectionSTD", "None") ? kDimmed : kNormal;
  }
  return kNormal;
}

void FeatureModel::ApplyElementState(LPCSTR keyword, OPTITEM* item) {
  auto* data = reinterpret_cast<FeatureItemData*>(item->UserData);
  // A fixed item keeps what the policy gave it, whatever the values now say.
  if (data == nullptr || (data->element_flags & kElementFixed) != 0) return;
  const int state = GetElementState(keyword);
  // The sheet's flags are reset only on items with a callback; other items keep a hide or disable
  // flag they already have.
  if (item->Flags & OPTIF_CALLBACK) item->Flags &= ~(OPTIF_HIDE | OPTIF_DISABLED);
  data->element_flags &= ~(kElementDimmed | kElementHidden);
  if (state & kDimmed) {
    item->Flags |= OPTIF_DISABLED;
    data->element_flags |= kElementDimmed;
  }
  if (state & kHidden) {
    item->Flags |= OPTIF_HIDE;
    data->element_flags |= kElementHidden;
  }
  if (static_cast<DWORD>(state) & kElementFixed) data->element_flags |= kElementFixed;
}

void FeatureModel::RefreshStates() {
  for (WORD i = 0; i < built_; ++i) {
    OPTITEM* item = &items_[i];
    const auto* data = reinterpret_cast<const FeatureItemData*>(item->UserData);
    if (data == nullptr || data->keyword == nullptr) continue;
    ApplyElementState(data->keyword, item);
    // Skips items whose option type has fewer parameters than the list has options, because the
    // enumeration is handed both.
    if (lists_[i].options.count() > 0 && item->pOptType != nullptr &&
        item->pOptType->Count >= lists_[i].options.count()) {
      EnumConstrainedOptionsAll(data->keyword, item->pOptType->pOptParam, lists_[i].options);
      item->Flags |= OPTIF_CHANGED;
    }
  }
  states_evaluated_ = true;
}

void FeatureModel::ApplyPolicy() {
  RefreshStates();
  ApplyPolicyFlags();
}

// Has to run after RefreshStates. A SHOW entry does not fix its item, so a refresh that came later
// could dim or hide it again.
void FeatureModel::ApplyPolicyFlags() {
  const KeywordList& features = policy_.GetFeatureList();
  for (int i = 0; i < features.count(); ++i) {
    LPCSTR k = features.At(i);
    const ConfigPolicyEntry* entry = policy_.FindEntry(k);
    OPTITEM* item = FindItem(k);
    auto* data = item != nullptr ? reinterpret_cast<FeatureItemData*>(item->UserData) : nullptr;
    if (entry == nullptr || data == nullptr) continue;
    int mode = entry->display;
    // An enforced value must not be editable, so SHOW becomes DIM here; HIDE already keeps the
    // user away from it.
    if (entry->enforced && mode != POLICY_DISPLAY_HIDE) mode = POLICY_DISPLAY_DIM;
    if (mode == POLICY_DISPLAY_SHOW) {
      data->element_flags &= ~(kElementDimmed | kElementHidden);
      item->Flags &= ~(OPTIF_HIDE | OPTIF_DISABLED);
    } else if (mode == POLICY_DISPLAY_HIDE) {
      data->element_flags |= kElementFixed | kElementHidden;
      item->Flags |= OPTIF_HIDE;
    } else if (mode == POLICY_DISPLAY_DIM) {
      data->element_flags |= kElementFixed | kElementDimmed;
      item->Flags |= OPTIF_DISABLED;
    }
  }
}
