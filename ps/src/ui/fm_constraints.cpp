// Which options of a feature the current values rule out, why, and what the
// user is told on picking one: the plug-in's own constraint table and two
// coded constraints, merged with the core's constraints of the PPD; and the
// options that are left out of a list altogether.
#include "featuremodel.h"
#include "fm_rules_table.h"

#include "ps_core.h"
#include "uiplugin.h"

#include <cstring>

namespace {

// Size of the stack buffers for option lists and reasons in this file. It is also a limit: if the
// plug-in's own constrained options need more than this, EnumConstrainedOptionsMerged fails.
constexpr DWORD kReasonBytes = 2048;

// One rule: while the conditions hold, the options it covers are ruled out for the feature. With
// invert 0 those are the listed options; with invert 1 the list names the allowed ones and
// everything else is ruled out. A message of 1 asks for a text composed from the reasons, while
// other values are string ids shown as they stand.
struct ConstraintRule {
  const char* feature;
  const char* options;
  BYTE invert;
  const RuleCondition* conditions;
  int condition_count;
  WORD message;
};

// A multi-string: each entry ends in a zero and an empty entry ends the list. The written \0
// closes the last entry, and the literal's own terminator supplies the empty one. Leaving out the
// last \0 would send InSet past the end of the array.
constexpr char kListed[] =
    "A3\0B4\0A4\0B5\0Letter\0Tabloid\0QV8-KAI\0QV16-KAI\0QV8-KAI-GCO\0QV16-KAI-GCO\0";
constexpr char kMixSt[] = "MixStapleSingle\0MixStapleDouble\0";
constexpr char kMixPunch[] = "MixPunch\0";
constexpr char kShortEdge[] = "TopSef\0LeftSef\0RightSef\0BottomSef\0";
constexpr char kLongEdge[] = "TopLef\0LeftLef\0RightLef\0BottomLef\0";
constexpr char kNone[] = "None\0";
constexpr char kFalse[] = "False\0";
constexpr char kPortrait[] = "Portrait\0";
constexpr char kLandscape[] = "Landscape\0";
// The entries are separate literals because a digit directly after \0 would join the escape:
// "1\04\0" would hold the character with code 4 instead of a zero followed by "4".
constexpr char kSquare[] = "1\0" "4\0" "9\0" "16\0";
constexpr char kWide[] = "2\0" "6\0";
// Every layout with more than one page per sheet except Booklet, which has its own rules.
constexpr char kMultiUp[] = "2\0" "4\0" "6\0" "9\0" "16\0";
constexpr char kBooklet[] = "Booklet\0";
constexpr char kOne[] = "1\0";

// Staple and punch positions each binding location allows.
constexpr char kStapleTopRight[] =
    "None\0UpperLeftSinglePort\0TopDoublePort\0UpperRightSinglePort\0UpperRightSingleLand\0"
    "RightDoubleLand\0LowerRightSingleLand\0";
// Each of these sets is used in both directions. Here, rules 6 and 8 limit the staple choices once
// LeftSef or BottomSef is chosen, and cFreeLeftBottom blocks those two locations while another
// staple is set. Editing the set changes both sides together, which keeps them consistent.
constexpr char kStapleLeftBottom[] =
    "None\0LeftDoubleLand\0UpperLeftSingleLand\0LowerRightSinglePort\0BottomDoublePort\0"
    "LowerLeftSinglePort\0LowerLeftSingleLand\0";
constexpr char kStapleTopLeftLong[] =
    "None\0LeftDoublePort\0UpperLeftSinglePort\0UpperLeftSingleLand\0TopDoubleLand\0"
    "UpperRightSingleLand\0LowerLeftSinglePort\0";
constexpr char kStapleRightBottomLong[] =
    "None\0UpperRightSinglePort\0RightDoublePort\0LowerRightSinglePort\0LowerRightSingleLand\0"
    "BottomDoubleLand\0LowerLeftSingleLand\0";
// The punch counterparts, paired with the locations in the same way. None is in every staple and
// punch set, so having no staple or punch never conflicts with a binding location.
constexpr char kPunchTopRight[] = "None\0TopPort\0RightLand\0";
constexpr char kPunchLeftBottom[] = "None\0LeftLand\0BottomPort\0";
constexpr char kPunchTopLeftLong[] = "None\0LeftPort\0TopLand\0";
constexpr char kPunchRightBottomLong[] = "None\0RightPort\0BottomLand\0";

// The link is written on the condition it follows. A and O join it to the next one, T closes a
// group so that another can begin, and E marks the last. A list must end in E.
constexpr WORD A = kAnd, O = kOr, T = kEndTerm, E = kEndList;

// Variadic because the conditions are separated by commas, which the preprocessor would otherwise
// take as extra macro arguments.
#define COND(name, ...) constexpr RuleCondition name[] = {__VA_ARGS__};
// Fills the conditions and condition_count members of a rule with one word, so the count cannot
// drift from the array. It works only on arrays.
#define N(array) array, static_cast<int>(sizeof(array) / sizeof(array[0]))

// True if either a mixed staple or the mixed punch is chosen. The longer lists below use groups:
// c31 holds for 2 or 6 pages per sheet in portrait, or for 1, 4, 9 or 16 in landscape, and c32 is
// the same with the orientations swapped. Rules 31 and 32 use them to rule out four binding
// locations each, so with 2 pages per sheet in portrait LeftLef, RightLef, TopSef and BottomSef
// are out.
COND(cMixed, When("$UIStaple", kMixSt, O), When("$UIPunch", kMixPunch, E))
COND(cOddSize, Unless("PageSize", kListed, E))
COND(cShortEdge, When("$BindMarginLocation", kShortEdge, E))
COND(cLongEdge, When("$BindMarginLocation", kLongEdge, E))
COND(cTopSef, When("$BindMarginLocation", "TopSef\0", E))
COND(cLeftSef, When("$BindMarginLocation", "LeftSef\0", E))
COND(cRightSef, When("$BindMarginLocation", "RightSef\0", E))
COND(cBottomSef, When("$BindMarginLocation", "BottomSef\0", E))
COND(cTopLef, When("$BindMarginLocation", "TopLef\0", E))
COND(cLeftLef, When("$BindMarginLocation", "LeftLef\0", E))
COND(cRightLef, When("$BindMarginLocation", "RightLef\0", E))
COND(cBottomLef, When("$BindMarginLocation", "BottomLef\0", E))
COND(cBindSet, Unless("$BindMarginLocation", kNone, E))
COND(cMixPrintOn, Unless("QVMixSizePrint", kFalse, E))
COND(cFreeTopRight, Unless("$UIStaple", kStapleTopRight, O),
     Unless("$UIPunch", kPunchTopRight, O), When("Duplex", "DuplexNoTumble\0", E))
COND(cFreeLeftBottom, Unless("$UIStaple", kStapleLeftBottom, O),
     Unless("$UIPunch", kPunchLeftBottom, O), When("Duplex", "DuplexNoTumble\0", E))
COND(cFreeTopLeftLong, Unless("$UIStaple", kStapleTopLeftLong, O),
     Unless("$UIPunch", kPunchTopLeftLong, O), When("Duplex", "DuplexTumble\0", E))
COND(cFreeRightBottomLong, Unless("$UIStaple", kStapleRightBottomLong, O),
     Unless("$UIPunch", kPunchRightBottomLong, O), When("Duplex", "DuplexTumble\0", E))
COND(c31, When("%PagePerSheet", kWide, A), When("%Orientation", kPortrait, T),
     When("%PagePerSheet", kSquare, A), When("%Orientation", kLandscape, E))
COND(c32, When("%PagePerSheet", kSquare, A), When("%Orientation", kPortrait, T),
     When("%PagePerSheet", kWide, A), When("%Orientation", kLandscape, E))
COND(cSignature, Unless("QVSignature", kNone, E))
COND(cMultiUp, When("%PagePerSheet", kMultiUp, E))
COND(cOneCopy, WhenNumber("#Copies", 1, E))
COND(cNoCollate, When("Collate", kFalse, E))
COND(cBanner, Unless("$BannerSheet", "UsePrinterSetting\0", E))
COND(cPunchPlain, Unless("$UIPunch", "None\0MixPunch\0", E))
COND(cPunchMixed, When("$UIPunch", kMixPunch, E))
COND(cStaplePlain, Unless("$UIStaple", "None\0MixStapleSingle\0MixStapleDouble\0", E))
COND(cStapleMixed, When("$UIStaple", kMixSt, E))
COND(cBooklet, When("%PagePerSheet", kBooklet, E))
COND(cNotOneUp, Unless("%PagePerSheet", kOne, E))

constexpr ConstraintRule kConstraints[] = {
    /* 0 */ {"PageSize", kListed, 1, N(cMixed), 1},
    /* 1 */ {"$UIStaple", kMixSt, 0, N(cOddSize), 1},
    /* 2 */ {"$UIPunch", kMixPunch, 0, N(cOddSize), 1},
    /* 3 */ {"Duplex", "DuplexNoTumble\0", 0, N(cShortEdge), 1},
    /* 4 */ {"Duplex", "DuplexTumble\0", 0, N(cLongEdge), 1},
    /* 5 */ {"$UIStaple", kStapleTopRight, 1, N(cTopSef), 1},
    /* 6 */ {"$UIStaple", kStapleLeftBottom, 1, N(cLeftSef), 1},
    /* 7 */ {"$UIStaple", kStapleTopRight, 1, N(cRightSef), 1},
    /* 8 */ {"$UIStaple", kStapleLeftBottom, 1, N(cBottomSef), 1},
    /* 9 */ {"$UIStaple", kStapleTopLeftLong, 1, N(cTopLef), 1},
    /* 10 */ {"$UIStaple", kStapleTopLeftLong, 1, N(cLeftLef), 1},
    /* 11 */ {"$UIStaple", kStapleRightBottomLong, 1, N(cRightLef), 1},
    /* 12 */ {"$UIStaple", kStapleRightBottomLong, 1, N(cBottomLef), 1},
    /* 13 */ {"$UIPunch", kPunchTopRight, 1, N(cTopSef), 1},
    /* 14 */ {"$UIPunch", kPunchLeftBottom, 1, N(cLeftSef), 1},
    /* 15 */ {"$UIPunch", kPunchTopRight, 1, N(cRightSef), 1},
    /* 16 */ {"$UIPunch", kPunchLeftBottom, 1, N(cBottomSef), 1},
    /* 17 */ {"$UIPunch", kPunchTopLeftLong, 1, N(cTopLef), 1},
    /* 18 */ {"$UIPunch", kPunchTopLeftLong, 1, N(cLeftLef), 1},
    /* 19 */ {"$UIPunch", kPunchRightBottomLong, 1, N(cRightLef), 1},
    /* 20 */ {"$UIPunch", kPunchRightBottomLong, 1, N(cBottomLef), 1},
    /* 21 */ {"QVMixSizePrint", kFalse, 1, N(cBindSet), 1},
    /* 22 */ {"$BindMarginLocation", kNone, 1, N(cMixPrintOn), 1},
    /* 23 */ {"$BindMarginLocation", "TopSef\0", 0, N(cFreeTopRight), 1},
    /* 24 */ {"$BindMarginLocation", "LeftSef\0", 0, N(cFreeLeftBottom), 1},
    /* 25 */ {"$BindMarginLocation", "RightSef\0", 0, N(cFreeTopRight), 1},
    /* 26 */ {"$BindMarginLocation", "BottomSef\0", 0, N(cFreeLeftBottom), 1},
    /* 27 */ {"$BindMarginLocation", "TopLef\0", 0, N(cFreeTopLeftLong), 1},
    /* 28 */ {"$BindMarginLocation", "LeftLef\0", 0, N(cFreeTopLeftLong), 1},
    /* 29 */ {"$BindMarginLocation", "RightLef\0", 0, N(cFreeRightBottomLong), 1},
    /* 30 */ {"$BindMarginLocation", "BottomLef\0", 0, N(cFreeRightBottomLong), 1},
    /* 31 */ {"$BindMarginLocation", "LeftLef\0RightLef\0TopSef\0BottomSef\0", 0, N(c31), 1},
    /* 32 */ {"$BindMarginLocation", "LeftSef\0RightSef\0TopLef\0BottomLef\0", 0, N(c32), 1},
    /* 33 */ {"QVSignature", kNone, 1, N(cBindSet), 1},
    /* 34 */ {"$BindMarginLocation", kNone, 1, N(cSignature), 1},
    /* 35 */ {"QVSignature", kNone, 1, N(cMultiUp), 1},
    /* 36 */ {"%PagePerSheet", kMultiUp, 0, N(cSignature), 1},
    /* 37 */ {"$JobType", "Proof\0", 0, N(cOneCopy), 23146},
    /* 38 */ {"$JobType", "Proof\0", 0, N(cNoCollate), 23147},
    /* 39 */ {"$JobType", "Secure\0Delay\0", 0, N(cBanner), 23144},
    /* 40 */ {"$UIStaple", kMixSt, 0, N(cPunchPlain), 1},
    /* 41 */ {"$UIStaple", "None\0MixStapleSingle\0MixStapleDouble\0", 1, N(cPunchMixed), 1},
    /* 42 */ {"$UIPunch", kMixPunch, 0, N(cStaplePlain), 1},
    /* 43 */ {"$UIPunch", "None\0MixPunch\0", 1, N(cStapleMixed), 1},
    /* 44 */ {"$BindMarginLocation", kNone, 1, N(cBooklet), 1},
    /* 45 */ {"%PagePerSheet", kBooklet, 0, N(cBindSet), 1},
    /* 46 */ {"%PagePerSheet", kBooklet, 0, N(cStapleMixed), 1},
    /* 47 */ {"%PagePerSheet", kBooklet, 0, N(cPunchMixed), 1},
    /* 48 */ {"$UIStaple", kMixSt, 0, N(cBooklet), 1},
    /* 49 */ {"$UIPunch", kMixPunch, 0, N(cBooklet), 1},
    /* 50 */ {"$UIStaple", kMixSt, 0, N(cNotOneUp), 1},
    /* 51 */ {"$UIPunch", kMixPunch, 0, N(cNotOneUp), 1},
    /* 52 */ {"%PagePerSheet", kOne, 1, N(cMixed), 1},
};
// Makes a change in the number of rules deliberate and keeps the numbers in the comments, 0 to 52,
// honest. A rule marks options of its own feature only, so a mutual exclusion takes a rule on each
// side: rule 0 bars unlisted page sizes while a mixed choice is set, and rules 1 and 2 bar the
// mixed choices while an unlisted size is set. The order matters too, because the first matching
// rule supplies the message.
static_assert(sizeof(kConstraints) / sizeof(kConstraints[0]) == 53);

// Steps from entry to entry by length plus one and stops at the empty entry. The match is exact,
// and neither argument may be null.
bool InSet(const char* set, LPCSTR option) {
  for (const char* s = set; *s != 0; s += std::strlen(s) + 1)
    if (std::strcmp(s, option) == 0) return true;
  return false;
}

// The inequality works as an exclusive or. In rule 0, which is inverted, A3 is in the list, so
// true != true gives false and it stays allowed; a size not in the list gives false != true and is
// ruled out.
bool Covers(const ConstraintRule& rule, LPCSTR option) {
  return InSet(rule.options, option) != (rule.invert != 0);
}

// A null first argument matches nothing, so a negated test is true for null. The second argument
// must not be null.
bool Is(LPCSTR a, const char* b) { return a != nullptr && std::strcmp(a, b) == 0; }

// Copies a list into the caller's buffer under the core's rules.
HRESULT PutList(const KeywordList& list, LPSTR out, DWORD size, DWORD* needed) {
  // An empty list is answered as a single zero byte, so needed is 1 and not 0. Callers take a
  // value above 1 to mean that there is something in the list.
  const DWORD bytes = list.count() == 0 ? 1 : list.used();
  // Set before the size check, so that a caller whose buffer is missing or too small gets
  // E_OUTOFMEMORY together with the size to retry with.
  if (needed != nullptr) *needed = bytes;
  if (out == nullptr || size < bytes) return E_OUTOFMEMORY;
  if (list.count() == 0) {
    out[0] = 0;
    return S_OK;
  }
  DWORD copy = size;
  return list.CopyTo(out, &copy) ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

namespace {
// Shared by all FeatureModel objects in the process and not guarded by a lock. While it is null,
// IsAccountToolOn answers false.
FeatureModel::AccountToolProbe g_account_probe = nullptr;
}  // namespace

// Takes effect for existing models as well, since the probe is read afresh at each question.
// Passing null turns the account tool checks off.
void FeatureModel::SetAccountToolProbe(AccountToolProbe probe) { g_account_probe = probe; }

BOOL FeatureModel::IsAccountToolOn() {
  // The order of the tests matters: the probe pointer is checked before it is called, and values_
  // before it is used. The stored setting is read only after the probe has accepted this printer.
  return g_account_probe != nullptr && g_account_probe(printer_) && values_ != nullptr &&
         values_->IsAccountToolEnabled(DATASOURCE_PRINTERDATA);
}

// Index 0 of QVHardDisk counts as having no disk.
BOOL FeatureModel::HasHardDisk() { return GetCoreOptionIndex("QVHardDisk") != 0; }

// Collects the options that the plug-in's own rules exclude now, taken from the feature's current
// option list, so an option a rule names but the list lacks is not reported. A feature with no
// option list gets an empty answer and S_OK. WhyConstrainedPrivate repeats the same tests with
// reasons; a constraint added to one must be added to the other, or an option would be marked with
// nothing to explain it.
HRESULT FeatureModel::EnumConstrainedOptionsPrivate(LPCSTR feature, LPSTR out, DWORD size,
                                                    DWORD* needed) {
  if (out != nullptr && size > 0) std::memset(out, 0, size);
  KeywordList result;
  const KeywordList* options = GetOptionList(feature);
  if (options != nullptr) {
    for (const ConstraintRule& rule : kConstraints) {
      // The name is compared first, so conditions are evaluated only for rules about this feature.
      // No reason buffer is passed because only the yes or no is wanted here.
      if (!Is(feature, rule.feature) ||
          !EvaluateConditions(rule.conditions, rule.condition_count, nullptr, 0, nullptr)) {
        continue;
      }
      for (int o = 0; o < options->count(); ++o) {
        LPCSTR option = options->At(o);
        // Several rules can cover one option: TopSef is excluded by rule 22 and possibly by rule
        // 23 as well. The Contains test keeps it in the result once.
        if (Covers(rule, option) && !result.Contains(option)) result.Add(option);
      }
    }
    // First coded constraint: without a hard disk every job type but Normal is ruled out. It is
    // coded because it depends on the device rather than on a condition list.
    if (Is(feature, "$JobType") && !HasHardDisk()) {
      for (int o = 0; o < options->count(); ++o) {
        LPCSTR option = options->At(o);
        if (!Is(option, "Normal") && !result.Contains(option)) result.Add(option);
      }
    }
    // Second coded constraint: BackToFront is ruled out while the account tool is on.
    if (Is(feature, "%PageOrder") && IsAccountToolOn() && !result.Contains("BackToFront")) {
      result.Add("BackToFront");
    }
  }
  return PutList(result, out, size, needed);
}

// Gathers the reasons of every rule that excludes this option, one after another in a single
// multi-string, while the message comes from the first. S_OK with needed at 1 means the option is
// free.
HRESULT FeatureModel::WhyConstrainedPrivate(LPCSTR feature, LPCSTR option, WORD* message,
                                            LPSTR out, DWORD size, DWORD* needed) {
  if (out != nullptr && size > 0) std::memset(out, 0, size);
  if (message != nullptr) *message = 0;
  DWORD total = 0;
  // The total grows even when the text does not fit, so needed still reports the full size. The
  // extra 1 in the test reserves room for the zero that ends the list, which the memset above has
  // already written. A buffer that is too small is therefore not reported as a failure; compare
  // needed with size.
  auto append = [&](LPCSTR text) {
    const DWORD bytes = static_cast<DWORD>(std::strlen(text) + 1);
    if (out != nullptr && total + bytes + 1 <= size) std::memcpy(out + total, text, bytes);
    total += bytes;
  };
  if (feature == nullptr || option == nullptr) return E_INVALIDARG;
  for (const ConstraintRule& rule : kConstraints) {
    if (!Is(feature, rule.feature) || !Covers(rule, option)) continue;
    char reason[kReasonBytes] = {};
    DWORD reason_needed = 0;
    if (!EvaluateConditions(rule.conditions, rule.condition_count, reason, sizeof reason,
                            &reason_needed)) {
      continue;
    }
    // The conditions held, yet no reason came back. This is treated as a reason buffer that was
    // too small, and the whole call fails.
    if (reason[0] == 0) {
      PSLOG(LOG_ERROR, "mszReasonList is not enough.");
      return E_OUTOFMEMORY;
    }
    // The first match decides. For Proof with one copy and no collating, rules 37 and 38 both
    // apply: the message is 23146 from rule 37, and the reasons of both are appended.
    if (message != nullptr && *message == 0) *message = rule.message;
    for (LPCSTR s = reason; *s != 0; s += std::strlen(s) + 1) append(s);
  }
  // Must test the same thing as the $JobType case in EnumConstrainedOptionsPrivate. The message
  // set just above by a rule, if any, is kept.
  if (Is(feature, "$JobType") && !Is(option, "Normal") && !HasHardDisk()) {
    if (message != nullptr && *message == 0) *message = 23118;
    // A lone feature name without an option, unlike the feature and option pairs used elsewhere.
    // That works because message 23118 is shown as a fixed text; it still makes the reason list
    // non-empty, which ExplainConflict requires.
    append("QVHardDisk");
  }
  if (Is(feature, "%PageOrder") && Is(option, "BackToFront") && IsAccountToolOn()) {
    if (message != nullptr && *message == 0) *message = 23152;
    append("%PageOrder");
  }
  // Adds the zero that ends the list: "QVHardDisk" alone takes 11 bytes, so needed is 12.
  // WhyConstrainedMerged relies on a value above 1 meaning that a reason was found.
  if (needed != nullptr) *needed = total == 0 ? 1 : total + 1;
  return S_OK;
}

// Joins the plug-in's exclusions with the core's, without duplicates. The feature must not be
// null, as its first character is read below. A failure of the plug-in's part is returned, whereas
// a failure of the core is not.
HRESULT FeatureModel::EnumConstrainedOptionsMerged(LPCSTR feature, LPSTR out, DWORD size,
                                                   DWORD* needed) {
  char own[kReasonBytes] = {};
  DWORD own_needed = 0;
  HRESULT hr = EnumConstrainedOptionsPrivate(feature, own, sizeof own, &own_needed);
  if (FAILED(hr)) return hr;
  LPCSTR core_feature = feature;
  const bool user = Is(feature, "$UIStaple") || Is(feature, "$UIPunch");
  if (user) {
    // The core knows staple and punch as QVStaple and QVPunch, so it is asked under those names
    // and its answers are translated back below.
    core_feature = Is(feature, "$UIStaple") ? "QVStaple" : "QVPunch";
  } else if (!IsPpdKeyword(feature) && feature[0] != '%') {
    // Features that are neither PPD keywords nor marked with '%' are not put to the core, so the
    // plug-in's own list is the whole answer.
    KeywordList list(own);
    return PutList(list, out, size, needed);
  }
  KeywordList merged(own);
  char core[kReasonBytes] = {};
  DWORD core_needed = 0;
  hr = core_->EnumConstrainedOptions(obj_, 0, core_feature, core, sizeof core, &core_needed);
  if (SUCCEEDED(hr) && MultiStringBytes(core, sizeof core) > 0) {
    // While a mixed choice is on, sizes the core excludes because of the staple or punch position
    // must not count. If the filter fails, the first byte is cleared, which ends the loop below at
    // once and drops all the core's page size exclusions.
    if (Is(feature, "PageSize") && !FilterPageSizesForMixedSize(core, sizeof core)) core[0] = 0;
    for (LPCSTR s = core; *s != 0; s += std::strlen(s) + 1) {
      // A constrained position is also a constrained user choice, and so is
      // the mixed choice it stands for.
      if (!merged.Contains(s)) merged.Add(s);
      char mapped[64] = {};
      // The 0 translates from the core's option to the user's mixed one; a 1, as in
      // WhyConstrainedMerged, goes the other way.
      if (user && MapMixed(feature, s, 0, mapped, sizeof mapped) && !merged.Contains(mapped)) {
        merged.Add(mapped);
      }
    }
  }
  // A core that finds nothing constrained answers a failure; the plug-in's
  // own constraints and hidden options must still be applied then.
  return PutList(merged, out, size, needed);
}

// Asks the plug-in's rules first and the core only when they give no reason, so an option excluded
// by both is explained by the plug-in.
HRESULT FeatureModel::WhyConstrainedMerged(LPCSTR feature, LPCSTR option, WORD* message,
                                           LPSTR out, DWORD size, DWORD* needed) {
  DWORD own_needed = 0;
  HRESULT hr = WhyConstrainedPrivate(feature, option, message, out, size, &own_needed);
  if (needed != nullptr) *needed = own_needed;
  // Returns on failure or when a reason was found; needed has already been passed on.
  if (FAILED(hr) || own_needed > 1) return hr;
  const bool user = Is(feature, "$UIStaple") || Is(feature, "$UIPunch");
  if (!user && !IsPpdKeyword(feature) && feature[0] != '%') return S_OK;
  LPCSTR core_feature = feature;
  char core_option[64] = {};
  LPCSTR asked = option;
  if (user) {
    core_feature = Is(feature, "$UIStaple") ? "QVStaple" : "QVPunch";
    // If the option has no mixed counterpart, it goes to the core unchanged.
    if (MapMixed(feature, option, 1, core_option, sizeof core_option)) asked = core_option;
  }
  char reasons[kReasonBytes] = {};
  DWORD core_needed = 0;
  hr = core_->WhyConstrained(obj_, 0, core_feature, asked, reasons, sizeof reasons, &core_needed);
  // Nothing usable from the core: its result is passed on, the message stays 0 and needed keeps
  // the value from the plug-in's part.
  if (FAILED(hr) || MultiStringBytes(reasons, sizeof reasons) <= 1) return hr;
  if (message != nullptr) *message = 1;
  KeywordList list(reasons);
  LPCSTR reason_feature = list.At(0);
  LPCSTR reason_option = list.At(1);
  char mapped[64] = {};
  // When the core blames the staple or punch while a mixed choice is on, the user never picked
  // that position. The reason is rewritten in terms of what was picked, and any further pairs from
  // the core are left out.
  if (reason_feature != nullptr && reason_option != nullptr &&
      ((Is(reason_feature, "QVStaple") && IsMixedStapleOn()) ||
       (Is(reason_feature, "QVPunch") && IsMixedPunchOn()))) {
    LPCSTR user_feature = Is(reason_feature, "QVStaple") ? "$UIStaple" : "$UIPunch";
    if (!MapMixed(user_feature, reason_option, 0, mapped, sizeof mapped)) {
      // Without a mixed counterpart the core's own keyword is used. Copying at most 63 characters
      // into the zeroed buffer leaves the terminator in place.
      std::strncpy(mapped, reason_option, sizeof mapped - 1);
    }
    KeywordList pair;
    pair.Add(user_feature);
    pair.Add(mapped);
    if (needed != nullptr) *needed = pair.used();
    if (out == nullptr || size < pair.used()) {
      PSLOG(LOG_ERROR, "pmszReasonList is not enough.");
      return E_OUTOFMEMORY;
    }
    DWORD copy = size;
    pair.CopyTo(out, &copy);
    return hr;
  }
  if (needed != nullptr) *needed = list.used();
  if (out == nullptr || size < list.used()) return E_OUTOFMEMORY;
  DWORD copy = size;
  list.CopyTo(out, &copy);
  return hr;
}

// Adds to the caller's list the options to leave out entirely, as opposed to those shown with a
// warning. A feature without a case here adds nothing and succeeds.
HRESULT FeatureModel::EnumHideOptionsAll(LPCSTR feature, KeywordList* hidden) {
  if (feature == nullptr || hidden == nullptr) return E_INVALIDARG;
  if (Is(feature, "%PagePerSheet")) {
    char options[kReasonBytes] = {};
    DWORD needed = 0;
    // A success with one byte or less means an empty list and is treated as a failure too.
    if (FAILED(core_->EnumOptions(obj_, 0, "%PagePerSheet", options, sizeof options, &needed)) ||
        MultiStringBytes(options, sizeof options) <= 1) {
      PSLOG(LOG_ERROR, "EnumOptions Failed.");
      return E_FAIL;
    }
    const KeywordList offered(options);
    char finisher[32] = {};
    DWORD length = 0;
    // Only a value that was read and equals False counts as off; if Option3 cannot be read, the
    // booklet is not hidden on its account.
    const bool finisher_off = GetCoreOption("Option3", finisher, sizeof finisher, &length) &&
                              Is(finisher, "False");
    // Where the printer binds booklets itself the core's booklet is not
    // offered; a document that came with it keeps it, and sees it, as its
    // job prints it: hiding an option takes no setting away.
    const bool shown = (!HasFeature("QVSignature") && offered.Contains("Booklet") && !finisher_off) ||
                       (offered.Contains("Booklet") && opened_on_booklet_);
    // Also reached when the core does not offer Booklet at all. If it does, a document opened on
    // it keeps it visible even with QVSignature present or the finisher off.
    if (!shown) hidden->Add("Booklet");
  } else if (Is(feature, "$ColorBalanceTarget")) {
    char mode[32] = {};
    // In black mode only the Black target is left. A colour mode that cannot be read hides
    // nothing.
    if (GetOption("QVColorMode", mode, sizeof mode) && Is(mode, "Black")) {
      hidden->Add("Cyan");
      hidden->Add("Magenta");
      hidden->Add("Yellow");
    }
  } else if (Is(feature, "QVRGBCorrection")) {
    // The expert mode needs a correction; in the general mode the image
    // type chooses one and the (disabled) list shows the job's "None".
    char mode[32] = {};
    // Here an unreadable mode counts as the expert one, so None is hidden unless the mode is known
    // to be General.
    if (!GetOption("$GraphicsMode", mode, sizeof mode) || !Is(mode, "General")) hidden->Add("None");
  }
  return S_OK;
}

// Turns both answers into display flags. params must have an entry for each option of list, in the
// same order, because one index serves both. If either query fails, the flags are left as they
// were.
void FeatureModel::EnumConstrainedOptionsAll(LPCSTR feature, OPTPARAM* params,
                                             const KeywordList& list) {
  char constrained[kReasonBytes] = {};
  DWORD needed = 0;
  if (FAILED(EnumConstrainedOptionsMerged(feature, constrained, sizeof constrained, &needed))) {
    PSLOG(LOG_ERROR, "EnumConstrainedOptionsAll Failed.");
    return;
  }
  KeywordList hidden;
  if (FAILED(EnumHideOptionsAll(feature, &hidden))) {
    PSLOG(LOG_ERROR, "EnumHideOptionsAll Failed.");
    return;
  }
  const KeywordList marked(constrained);
  for (int o = 0; o < list.count(); ++o) {
    LPCSTR option = list.At(o);
    BYTE& flags = params[o].Flags;
    // Hiding is tested first, so an option that is both hidden and constrained is not marked with
    // a warning on this pass.
    if (hidden.Contains(option)) {
      flags |= OPTPF_HIDE;
    } else if (marked.Contains(option)) {
      flags |= OPTPF_OVERLAY_WARNING_ICON;
    } else {
      // Clears what an earlier pass may have set, so that an option becomes normal again once its
      // conflict is gone. OPTPF_DISABLED goes too, although neither branch above sets it.
      flags &= ~(OPTPF_HIDE | OPTPF_DISABLED | OPTPF_OVERLAY_WARNING_ICON);
    }
  }
}

// Rewrites the core's list of excluded page sizes in place, removing those it excludes because of
// a staple or punch position while the matching mixed choice is on. For these, rule 0 of the
// plug-in's table decides instead.
BOOL FeatureModel::FilterPageSizesForMixedSize(LPSTR sizes, DWORD size) {
  const bool staple = IsMixedStapleOn() != FALSE;
  const bool punch = IsMixedPunchOn() != FALSE;
  if (!staple && !punch) return TRUE;
  const KeywordList given(sizes);
  KeywordList kept;
  for (int i = 0; i < given.count(); ++i) {
    LPCSTR page = given.At(i);
    char reasons[kReasonBytes] = {};
    DWORD needed = 0;
    const HRESULT hr =
        core_->WhyConstrained(obj_, 0, "PageSize", page, reasons, sizeof reasons, &needed);
    // Without a reason the size cannot be judged, so the whole filter gives up and the caller
    // discards the list.
    if (FAILED(hr) && reasons[0] == 0) return FALSE;
    bool drop = false;
    const KeywordList pairs(reasons);
    // Reasons come as feature and option in turn, so a step of 2 visits the feature names only.
    for (int r = 0; r < pairs.count(); r += 2) {
      LPCSTR f = pairs.At(r);
      // One matching reason is enough to drop the size, even if other reasons exclude it as well.
      drop = drop || (staple && Is(f, "QVStaple")) || (punch && Is(f, "QVPunch"));
    }
    if (!drop) kept.Add(page);
  }
  if (kept.count() == 0) {
    // Two zeros, so that the emptied buffer still reads as a properly ended multi-string.
    if (size >= 2) sizes[0] = sizes[1] = 0;
    return TRUE;
  }
  DWORD copy = size;
  return kept.CopyTo(sizes, &copy);
}

// Returns TRUE when the option is in conflict, whether or not a box was shown, and FALSE when
// there is no reason or the query failed. Callers can use it to decide whether a pick conflicts.
BOOL FeatureModel::ExplainConflict(LPCSTR feature, LPCSTR option) {
  char reasons[kReasonBytes] = {};
  DWORD needed = 0;
  WORD message = 0;
  if (FAILED(WhyConstrainedMerged(feature, option, &message, reasons, sizeof reasons,
                                  &needed)) ||
      reasons[0] == 0) {
    return FALSE;
  }
  // A message of 1 means the text is built from the reasons; from 23100 up it is the id of a
  // ready-made string. For any other value nothing is shown, but the answer is still TRUE.
  if (message == 1) {
    ShowConflictMessage(feature, option, reasons);
  } else if (message >= 23100) {
    Message(MAKEINTRESOURCEW(message), MB_ICONWARNING);
  }
  return TRUE;
}

void FeatureModel::ShowConflictMessage(LPCSTR feature, LPCSTR option, LPCSTR reasons) {
  WCHAR feature_name[128] = {}, option_name[128] = {};
  const OPTITEM* item = FindItem(feature);
  // lstrcpynW cuts the name at 127 characters and always ends it, so a long name is shortened.
  if (item != nullptr && item->pName != nullptr) lstrcpynW(feature_name, item->pName, 128);
  const KeywordList* list = GetOptionList(feature);
  // The position in the option list is used as an index into the item's pOptParam, so both must
  // have the same order. The test below checks the index against Count before using it.
  const int o = list != nullptr ? list->IndexOf(option) : -1;
  if (item != nullptr && item->pOptType != nullptr && o >= 0 && o < item->pOptType->Count &&
      item->pOptType->pOptParam[o].pData != nullptr) {
    lstrcpynW(option_name, item->pOptType->pOptParam[o].pData, 128);
  } else {
    // The message is still shown, with an empty option name.
    PSLOG(LOG_ERROR, "A keyword is not in agreement.");
  }
  const KeywordList pairs(reasons);
  WCHAR reason_feature[128] = {}, reason_option[128] = {};
  // Only the first reason is named, even when several rules contributed to the list.
  GetDisplayNames(pairs.At(0), pairs.At(1), reason_feature, 128, reason_option, 128);
  WCHAR format[2048] = {};
  // Without the format string no message appears at all.
  if (resources_ == nullptr || LoadStringW(resources_, kIdsConflict, format, 2048) == 0) return;
  WCHAR text[2048 + 4 * 128] = {};
  // The string resource must take four strings in this order: the picked feature, the picked
  // option, then the feature and option that stand in the way. A translation cannot reorder them.
  // wsprintfW itself writes at most 1024 characters, whatever the size of text.
  wsprintfW(text, format, feature_name, option_name, reason_feature, reason_option);
  Message(text, MB_ICONWARNING);
}
