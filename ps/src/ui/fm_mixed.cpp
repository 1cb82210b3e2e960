// Stapling and punching of documents of mixed paper sizes: the user's
// choices in $UIStaple and $UIPunch against the PPD's positions, which
// depend on the paper's class and the orientation.
#include "featuremodel.h"

#include "ps_core.h"

#include <cstring>

namespace {

// Ties a PPD position to a user choice for one paper class and orientation. Class 1 is a size in
// kLargeSizes, class 2 any other.
struct MixedRow {
  int paper_class;
  const char* orientation;
  const char* ppd;
  const char* user;
};

// Within one class and orientation each position and each choice occurs once, so a lookup in
// either direction has one answer. The double staple changes edge with the class: in portrait it
// is TopDoublePort for class 1 and LeftDoublePort for class 2.
constexpr MixedRow kStapleMap[] = {
    {1, "Portrait", "UpperLeftSinglePort", "MixStapleSingle"},
    {1, "Portrait", "TopDoublePort", "MixStapleDouble"},
    {1, "Landscape", "UpperLeftSingleLand", "MixStapleSingle"},
    {1, "Landscape", "LeftDoubleLand", "MixStapleDouble"},
    {2, "Portrait", "UpperLeftSinglePort", "MixStapleSingle"},
    {2, "Portrait", "LeftDoublePort", "MixStapleDouble"},
    {2, "Landscape", "UpperLeftSingleLand", "MixStapleSingle"},
    {2, "Landscape", "TopDoubleLand", "MixStapleDouble"},
};
// One row for each class and orientation, which is why MapPunch can take the first row that fits.
constexpr MixedRow kPunchMap[] = {
    {1, "Portrait", "TopPort", "MixPunch"},
    {1, "Landscape", "LeftLand", "MixPunch"},
    {2, "Portrait", "LeftPort", "MixPunch"},
    {2, "Landscape", "TopLand", "MixPunch"},
};

constexpr const char* kLargeSizes[] = {"A3", "B4", "Tabloid", "QV8-KAI", "QV8-KAI-GCO"};

bool Is(LPCSTR a, const char* b) { return a != nullptr && std::strcmp(a, b) == 0; }

// Cuts the text to size - 1 characters and always ends it with a zero: a size of 4 keeps three
// characters. The text must not be null. A copy onto itself changes nothing, not even the length.
void Copy(LPCSTR text, LPSTR out, DWORD size) {
  if (out == nullptr || size == 0) return;
  if (out == text) return;
  const size_t n = std::strlen(text);
  const size_t m = n < size - 1 ? n : size - 1;
  std::memmove(out, text, m);
  out[m] = 0;
}

}  // namespace

// Without dmvalue_, or when the flag cannot be read, the answer is off.
BOOL FeatureModel::IsMixedStapleOn() {
  BOOL on = FALSE;
  return dmvalue_ != nullptr &&
         dmvalue_->Get("$MixSizedStapleDocument", DMTYPE_BIT, &on, sizeof on, FALSE) && on;
}

BOOL FeatureModel::IsMixedPunchOn() {
  BOOL on = FALSE;
  return dmvalue_ != nullptr &&
         dmvalue_->Get("$MixSizedPunchDocument", DMTYPE_BIT, &on, sizeof on, FALSE) && on;
}

BOOL FeatureModel::IsMixedOn(LPCSTR user_feature) {
  if (Is(user_feature, "$UIStaple")) return IsMixedStapleOn();
  if (Is(user_feature, "$UIPunch")) return IsMixedPunchOn();
  return FALSE;
}

// The result tells only whether the orientation was read. An unreadable page size leaves class 2
// in place, and paper_class is written in either case, so it must not be null.
BOOL FeatureModel::GetMixSizeCondition(int* paper_class, LPSTR orientation, DWORD size) {
  char page[64] = {};
  *paper_class = 2;
  if (GetOption("PageSize", page, sizeof page)) {
    for (const char* large : kLargeSizes)
      if (Is(page, large)) *paper_class = 1;
  }
  return GetOption("%Orientation", orientation, size);
}

namespace {

// Maps over one table: PPD position to user choice (direction 0), or the
// mixed choice to the position of the current paper and orientation (1).
// `any_row` takes the first row of the paper and orientation whatever its
// choice (punching has one choice).
template <size_t N>
void MapOver(FeatureModel* model, const MixedRow (&rows)[N], LPCSTR option, int direction,
             bool mixed_choice, bool any_row, LPSTR out, DWORD size) {
  // The option itself is the fallback: with no readable orientation or no fitting row, the caller
  // gets it back unchanged, as with "None" in direction 0.
  Copy(option, out, size);
  int paper_class = 0;
  char orientation[32] = {};
  if (!model->GetMixSizeCondition(&paper_class, orientation, sizeof orientation)) {
    PSLOG(LOG_ERROR, "getMixSizeCondition Failed.");
    return;
  }
  // A plain position chosen by the user needs no translation and stays as copied.
  if (direction == 1 && !mixed_choice) return;
  for (const MixedRow& row : rows) {
    if (row.paper_class != paper_class || !Is(orientation, row.orientation)) continue;
    // For A3 in portrait, TopDoublePort gives MixStapleDouble here. Back in direction 1, the next
    // line turns MixStapleDouble into TopDoublePort, or into LeftDoublePort for a size outside
    // kLargeSizes.
    if (direction == 0 && Is(option, row.ppd)) return Copy(row.user, out, size);
    if (direction == 1 && (any_row || Is(option, row.user))) return Copy(row.ppd, out, size);
  }
}

}  // namespace

void FeatureModel::MapStaple(LPCSTR option, int direction, LPSTR out, DWORD size) {
  MapOver(this, kStapleMap, option, direction,
          Is(option, "MixStapleSingle") || Is(option, "MixStapleDouble"), false, out, size);
}

void FeatureModel::MapPunch(LPCSTR option, int direction, LPSTR out, DWORD size) {
  MapOver(this, kPunchMap, option, direction, Is(option, "MixPunch"), true, out, size);
}

// TRUE means that the feature is one of the two known here, not that a row was found; for other
// features out is left untouched.
BOOL FeatureModel::MapMixed(LPCSTR user_feature, LPCSTR option, int direction, LPSTR out,
                            DWORD size) {
  if (option == nullptr) return FALSE;
  if (Is(user_feature, "$UIStaple")) {
    MapStaple(option, direction, out, size);
    return TRUE;
  }
  if (Is(user_feature, "$UIPunch")) {
    MapPunch(option, direction, out, size);
    return TRUE;
  }
  return FALSE;
}

namespace {

// The user's value of a mixed-size feature: the PPD default while defaults
// are looked up, else the PPD position, read back as the mixed choice when
// the document's flag is on.
template <typename Map>
BOOL UserValue(FeatureModel* model, IPrintCoreUI2* core, POEMUIOBJ obj, bool initialised,
               LPCSTR ppd, bool flag, Map map, LPSTR out, DWORD size) {
  // While the built-in defaults are the source, the answer is the PPD's DefaultOption as it
  // stands; the mixed flag describes the document and is not consulted.
  if (initialised && model->value_source() == DATASOURCE_BUILTIN) {
    DWORD type = 0, needed = 0;
    char text[64] = {};
    // One byte less than the buffer is offered, so the zero from the initialiser stays at the end.
    if (FAILED(core->GetFeatureAttribute(obj, 0, ppd, "DefaultOption", &type,
                                         reinterpret_cast<PBYTE>(text), sizeof text - 1,
                                         &needed))) {
      return FALSE;
    }
    Copy(text, out, size);
    return TRUE;
  }
  char option[32] = {};
  DWORD length = 0;
  // An empty option counts as no value, the same as a failed read.
  if (!model->GetCoreOption(ppd, option, sizeof option, &length) || option[0] == 0) return FALSE;
  if (flag) {
    // The core holds only the position, so the mixed choice has to be derived from it together
    // with the current paper and orientation.
    char mapped[32] = {};
    map(option, mapped, sizeof mapped);
    Copy(mapped, out, size);
  } else {
    Copy(option, out, size);
  }
  return TRUE;
}

}  // namespace

BOOL FeatureModel::GetUserStapleValue(LPSTR out, DWORD size) {
  return UserValue(this, core_, obj_, initialised_, "QVStaple", IsMixedStapleOn() != FALSE,
                   [this](LPCSTR o, LPSTR m, DWORD s) { MapStaple(o, 0, m, s); }, out, size);
}

BOOL FeatureModel::GetUserPunchValue(LPSTR out, DWORD size) {
  return UserValue(this, core_, obj_, initialised_, "QVPunch", IsMixedPunchOn() != FALSE,
                   [this](LPCSTR o, LPSTR m, DWORD s) { MapPunch(o, 0, m, s); }, out, size);
}

// Splits the user's choice in two: the mixed flag in dmvalue_ and a position for QVStaple.
// GetUserStapleValue joins them again.
BOOL FeatureModel::SetUserStaple(LPCSTR option) {
  if (option == nullptr || dmvalue_ == nullptr) return FALSE;
  const BOOL mixed = Is(option, "MixStapleSingle") || Is(option, "MixStapleDouble");
  // The flag is written for plain choices too, which clears it after an earlier mixed one. It is
  // stored before SetOption, so code that reads it during the rules or the refresh sees the new
  // state.
  if (!dmvalue_->Set("$MixSizedStapleDocument", DMTYPE_BIT, &mixed)) return FALSE;
  // On for every choice but "None", mixed or not.
  const BOOL notify = !Is(option, "None");
  if (!dmvalue_->Set("$StapleNotificationForDocMon", DMTYPE_BIT, &notify)) return FALSE;
  char position[64] = {};
  Copy(option, position, sizeof position);
  if (mixed) MapStaple(option, 1, position, sizeof position);
  // Goes through SetOption and not SetFeatureOption, so the constraints and change rules of
  // QVStaple apply and a forbidden position is refused.
  return SetOption("QVStaple", position);
}

BOOL FeatureModel::SetUserPunch(LPCSTR option) {
  if (option == nullptr || dmvalue_ == nullptr) return FALSE;
  const BOOL mixed = Is(option, "MixPunch");
  if (!dmvalue_->Set("$MixSizedPunchDocument", DMTYPE_BIT, &mixed)) return FALSE;
  char position[64] = {};
  Copy(option, position, sizeof position);
  // On B4 in portrait, for example, MixPunch becomes TopPort; on a size outside kLargeSizes it
  // becomes LeftPort.
  if (mixed) MapPunch(option, 1, position, sizeof position);
  return SetOption("QVPunch", position);
}
