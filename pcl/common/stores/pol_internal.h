// Shared inside the policy module only: what the plain keys set and the
// value map of each setting the policy can touch.
#pragma once

#include "stores/pol.h"

// One setting a plain key sets when its value is 1.
struct PolicyKeySetting {
  WORD code;
  WORD ddmid;
  LONG value;
  WORD flags;
};

// One pair of a value map: policy value -> setting value.
struct PolicyValuePair {
  LONG policyValue;
  LONG settingValue;
};

std::span<const PolicyKeySetting> pol_KeySettings();

// The value map of ddmid; empty for a setting without one.
std::span<const PolicyValuePair> pol_ValueMap(WORD ddmid);
