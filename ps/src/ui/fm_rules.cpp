// The three change operations of the model and the rules that run with
// them: the conditions (shared with the constraints), the results a change
// brings, and the messages that tell the user what else changed.
#include "featuremodel.h"
#include "fm_rules_table.h"

#include "ps_core.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// Size of the result arrays. A full array counts as overflow, so one change can bring at most 14
// results.
constexpr int kMaxResults = 15;
constexpr int kOptionChars = 256;

// The set is a run of zero-terminated names closed by an empty one: A, zero, B, zero, zero holds A
// and B. A null set or option matches nothing, and neither does an empty option.
bool InSet(const char* set, LPCSTR option) {
  if (set == nullptr || option == nullptr) return false;
  for (const char* s = set; *s != 0; s += std::strlen(s) + 1)
    if (std::strcmp(s, option) == 0) return true;
  return false;
}

}  // namespace

// Both the absence of a feature and the kElementFixed flag block a change; the setters below and
// ApplyRuleResults all ask here first.
BOOL FeatureModel::IsChangeable(LPCSTR feature) const {
  return HasFeature(feature) && (GetElementFlags(feature) & kElementFixed) == 0;
}

BOOL FeatureModel::SetOption(LPCSTR feature, LPCSTR option) {
  if (!IsChangeable(feature) || option == nullptr) return FALSE;
  // The check comes before any write, so a refused option leaves the settings as they were. It is
  // skipped while restoring_ is set.
  if (!restoring_ && IsOptionConstrained(feature, option)) {
    ExplainConflict(feature, option);
    return FALSE;
  }
  // The rules run before the option is written: their conditions still read the feature's old
  // value, and a failure here keeps the new option from being stored.
  if (!ApplyChangeRules(feature, option, 0)) return FALSE;
  if (!SetFeatureOption(feature, option)) return FALSE;
  RefreshStates();
  return TRUE;
}

BOOL FeatureModel::SetNumber(LPCSTR feature, LONG value) {
  if (!IsChangeable(feature)) return FALSE;
  // Unlike in SetOption, the number is written first, so conditions on this feature read the new
  // value. If the rules then fail, the number stays and the states are not refreshed.
  if (!SetFeatureNumber(feature, value)) return FALSE;
  const BOOL ok = ApplyChangeRules(feature, nullptr, value);
  if (ok) RefreshStates();
  return ok;
}

// No change rules run for a text, since rules match on options or numbers only.
BOOL FeatureModel::SetText(LPCSTR feature, LPCWSTR text) {
  if (!IsChangeable(feature) || text == nullptr) return FALSE;
  if (!SetFeatureText(feature, text)) return FALSE;
  RefreshStates();
  return TRUE;
}

// Collects all results before applying the first one, so what one rule writes cannot alter the
// conditions of another rule for the same change.
BOOL FeatureModel::ApplyChangeRules(LPCSTR feature, LPCSTR option, LONG number) {
  const RuleResult* results[kMaxResults] = {};
  const int n = CollectChangeResults(feature, option, number, results);
  if (n < 0) return FALSE;
  return ApplyRuleResults(results, n);
}

int FeatureModel::CollectChangeResults(LPCSTR feature, LPCSTR option, LONG number,
                                       const RuleResult** out) {
  int rule_count = 0;
  const ChangeRule* rules = ChangeRules(&rule_count);
  int n = 0;
  for (int r = 0; r < rule_count; ++r) {
    const ChangeRule& rule = rules[r];
    if (std::strcmp(rule.feature, feature) != 0) continue;
    // A rule of kind 1 matches only a numeric change, which callers mark with a null option; the
    // other kinds look the option up in the rule's set.
    const bool match = rule.kind == 1 ? (option == nullptr && static_cast<DWORD>(number) ==
                                                                  rule.number)
                                      : InSet(rule.options, option);
    // Skips the rule when match and negate agree: a plain rule needs a match, a negated one needs
    // the option or number to lie outside what it names.
    if (match == (rule.negate != 0)) continue;
    // A rule without conditions applies at once. The count is tested here because
    // EvaluateConditions answers FALSE for an empty list.
    if (rule.condition_count > 0 &&
        !EvaluateConditions(rule.conditions, rule.condition_count, nullptr, 0, nullptr)) {
      continue;
    }
    for (int i = 0; i < rule.result_count; ++i) {
      if (n >= kMaxResults) return -1;
      // Points into the rule table; nothing is copied.
      out[n++] = &rule.results[i];
    }
  }
  return n >= kMaxResults ? -1 : n;
}

BOOL FeatureModel::ApplyRuleResults(const RuleResult* const* results, int count) {
  if (count < 0 || count > kMaxResults - 1) return FALSE;
  bool applied[kMaxResults] = {};
  bool any_message = false;
  for (int i = 0; i < count; ++i) {
    const RuleResult& r = *results[i];
    // Results for absent or fixed features are passed over, and applied stays false so that no
    // message names them.
    if (!IsChangeable(r.feature)) continue;
    char option[kOptionChars] = {};
    // "DEFAULT" is a marker, not an option: it stands for the feature's own default at this
    // moment.
    if (std::strcmp(r.option, "DEFAULT") == 0) {
      if (!GetDefaultOption(r.feature, option, sizeof option)) return FALSE;
    } else {
      std::snprintf(option, sizeof option, "%s", r.option);
    }
    // A failed write does not stop the remaining results; it is only left out of the messages.
    applied[i] = SetFeatureOption(r.feature, option) != FALSE;
    any_message = any_message || (applied[i] && r.message != 0);
  }
  // Messages wait until all results are written, so the values read for the list are the final
  // ones.
  if (any_message) ShowRuleMessages(results, applied, count);
  return TRUE;
}

void FeatureModel::ShowRuleMessages(const RuleResult* const* results, const bool* applied,
                                    int count) {
  if (quiet_) return;
  constexpr int kListChars = 512;
  WCHAR list[kListChars] = {};
  int used = 0;
  UINT pending = 0;
  for (int i = 0; i < count; ++i) {
    if (!applied[i]) continue;
    const RuleResult& r = *results[i];
    // Message 2 adds a line to the common list, while 23100 and above is the id of a text of its
    // own. The last result with a message decides which box opens: 2 followed by 23105 shows only
    // text 23105, the reverse order shows the list.
    if (r.message == 2) {
      char current[kOptionChars] = {};
      if (!GetOption(r.feature, current, sizeof current)) current[0] = 0;
      AppendChangeLine(r.feature, current, list, kListChars, &used);
      pending = 2;
    } else if (r.message >= 23100) {
      pending = r.message;
    }
  }
  if (pending == 2 && used > 0) {
    TellChanges(list);
  } else if (pending >= 23100) {
    Message(MAKEINTRESOURCEW(pending), MB_ICONWARNING);
  }
}

void FeatureModel::AppendChangeLine(LPCSTR feature, LPCSTR option, LPWSTR list, int chars,
                                    int* used) {
  WCHAR name[128] = {}, value[128] = {};
  GetDisplayNames(feature, option, name, 128, value, 128);
  WCHAR line[300] = {};
  // Names and values are cut to 127 characters, so a line has at most 259 and fits. The tab and
  // newline at its ends keep the search below from matching part of a longer name.
  wsprintfW(line, u"\t%s : %s\n", name, value);
  const int length = lstrlenW(line);
  // A setting is named once: the plug-in's feature and the PPD's it stands
  // for (stapling and the mixed-size stapling over it) change together
  // under one name.
  if (std::u16string_view(list, static_cast<size_t>(*used)).find(line) != std::u16string_view::npos)
    return;
  // Lines that would not fit are left out; the box names what fits.
  if (*used + length < chars) {
    std::memcpy(list + *used, line, static_cast<size_t>(length) * sizeof(WCHAR));
    *used += length;
  }
}

void FeatureModel::TellChanges(LPCWSTR list) {
  constexpr int kListChars = 512;
  WCHAR text[2048 + kListChars] = {};
  if (resources_ == nullptr || LoadStringW(resources_, kIdsRuleChanges, text, 2048) == 0) return;
  // The loaded text takes at most 2047 characters and the list 511, so both fit in the buffer.
  lstrcpynW(text + lstrlenW(text), list, kListChars);
  Message(text, MB_ICONINFORMATION);
}

// The answer is in truth; the return value is TRUE on every path. For an absent feature the
// condition's absent field decides alone, and negate is not applied.
BOOL FeatureModel::ReadCondition(const RuleCondition& c, bool* truth) {
  if (!HasFeature(c.feature)) {
    *truth = c.absent != 0;
    return TRUE;
  }
  // A value that cannot be read counts as no match, which makes a negated condition true.
  bool match = false;
  if (c.kind == 1) {
    LONG value = 0;
    match = GetSelection(c.feature, &value) && static_cast<DWORD>(value) == c.number;
  } else {
    char option[kOptionChars] = {};
    match = GetOption(c.feature, option, sizeof option) && InSet(c.options, option);
  }
  *truth = c.negate ? !match : match;
  return TRUE;
}

// Each connector links a condition to the next. OR binds tighter than AND, and kEndTerm separates
// alternative terms. Take A kOr, B kAnd, C kEndTerm, D kEndList, that is (A or B) and C, or else
// D: with A true, B is skipped and C read; if C is false, D decides.
BOOL FeatureModel::EvaluateConditions(const RuleCondition* conditions, int count, LPSTR reason,
                                      DWORD size, DWORD* needed) {
  if (conditions == nullptr || count <= 0) return FALSE;
  int last = -1;
  bool holds = false;
  int i = 0;
  while (i < count) {
    bool truth = false;
    ReadCondition(conditions[i], &truth);
    last = i;
    const WORD connector = conditions[i].connector;
    if (truth) {
      if (connector == kAnd) {
        ++i;
        continue;
      }
      if (connector == kEndTerm || connector == kEndList) {
        holds = true;
        break;
      }
      // The rest of this OR group needs no reading.
      while (i < count && conditions[i].connector == kOr) ++i;
      if (i >= count) break;
      if (conditions[i].connector == kAnd) {
        ++i;
        continue;
      }
      // The true OR group was the last one of its term, so the term holds.
      holds = true;
      break;
    }
    if (connector == kOr) {
      ++i;
      continue;
    }
    if (connector == kAnd) {
      // One false AND member fails the whole term, so the rest is skipped up to the next term; at
      // kEndList there is none left.
      while (i < count && conditions[i].connector != kEndTerm &&
             conditions[i].connector != kEndList) {
        ++i;
      }
      if (i >= count || conditions[i].connector == kEndList) break;
      ++i;
      continue;
    }
    if (connector == kEndTerm) {
      ++i;
      continue;
    }
    break;
  }
  // When the list holds, last is the true condition that decided it, and the reason names that
  // feature with its current option. Otherwise reason and needed stay untouched, so callers set
  // them beforehand.
  if (holds && reason != nullptr && last >= 0) {
    KeywordList list;
    list.Add(conditions[last].feature);
    char option[kOptionChars] = {};
    if (conditions[last].kind == 0 && GetOption(conditions[last].feature, option, sizeof option)) {
      list.Add(option);
    }
    DWORD bytes = size;
    if (!list.CopyTo(reason, &bytes) && needed != nullptr) *needed = bytes;
    else if (needed != nullptr) *needed = bytes;
  }
  return holds ? TRUE : FALSE;
}

void FeatureModel::GetDisplayNames(LPCSTR feature, LPCSTR option, LPWSTR feature_name,
                                   DWORD feature_chars, LPWSTR option_name, DWORD option_chars) {
  // Both names are emptied first, so a lookup that fails leaves empty strings and not old text.
  if (feature_name != nullptr && feature_chars > 0) feature_name[0] = 0;
  if (option_name != nullptr && option_chars > 0) option_name[0] = 0;
  if (feature == nullptr) return;
  const int i = ItemIndex(feature);
  if (i >= 0 && HasFeature(feature)) {
    const OPTITEM& item = items_[i];
    if (feature_name != nullptr && item.pName != nullptr) {
      lstrcpynW(feature_name, item.pName, static_cast<int>(feature_chars));
    }
    // The position in the option list also indexes pOptParam, so the two must keep the same order;
    // the test against Count guards the access.
    const int o = option != nullptr ? lists_[i].options.IndexOf(option) : -1;
    if (option_name != nullptr && o >= 0 && item.pOptType != nullptr &&
        o < item.pOptType->Count && item.pOptType->pOptParam[o].pData != nullptr &&
        item.pOptType->Type != TVOT_PUSHBUTTON) {
      lstrcpynW(option_name, item.pOptType->pOptParam[o].pData, static_cast<int>(option_chars));
    }
    // A feature with an item is answered from the sheet alone; the core is asked only for the
    // others, even if the option name was not found.
    return;
  }
  if (core_ == nullptr) return;
  HeapPtr<WCHAR> name(CoreDisplayName(feature, nullptr));
  if (name && feature_name != nullptr) {
    lstrcpynW(feature_name, name.get(), static_cast<int>(feature_chars));
  }
  if (option != nullptr) {
    HeapPtr<WCHAR> text(CoreDisplayName(feature, option));
    if (text && option_name != nullptr) {
      lstrcpynW(option_name, text.get(), static_cast<int>(option_chars));
    }
  }
}
