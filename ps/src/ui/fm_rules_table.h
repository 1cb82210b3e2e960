// The change rules of the feature model: what follows when a feature takes
// a new value. Kept apart from the code that runs them.
#pragma once

#include "featuremodel.h"

struct ChangeRule {
  const char* feature;
  const char* options;  // multi-string (kind 0)
  DWORD number;         // kind 1
  WORD kind;
  WORD negate;
  const RuleCondition* conditions;
  int condition_count;
  const RuleResult* results;
  int result_count;
};

const ChangeRule* ChangeRules(int* count);

// Option sets the rules and the constraints share.
inline constexpr char kLargeSizes[] = "A3\0B4\0Tabloid\0QV8-KAI\0QV8-KAI-GCO\0";
inline constexpr char kSmallSizes[] = "A4\0B5\0Letter\0QV16-KAI\0QV16-KAI-GCO\0";
inline constexpr char kMixedStaple[] = "MixStapleSingle\0MixStapleDouble\0";

constexpr RuleCondition When(const char* feature, const char* options, WORD connector,
                             BYTE absent = 0) {
  return RuleCondition{feature, options, 0, 0, 0, absent, connector};
}
constexpr RuleCondition Unless(const char* feature, const char* options, WORD connector,
                               BYTE absent = 0) {
  return RuleCondition{feature, options, 0, 0, 1, absent, connector};
}
constexpr RuleCondition WhenNumber(const char* feature, DWORD number, WORD connector) {
  return RuleCondition{feature, nullptr, number, 1, 0, 0, connector};
}
