// The three questions put to a policy: the default that replaces the
// description's, the values forced on settings, and a setting's display
// state.
#include "pol_internal.h"

BOOL pol_FindEntry(const CustomPolicy* policy, WORD ddmid, LONG* value, WORD* flags) {
  if (policy == nullptr || value == nullptr || flags == nullptr) return FALSE;
  // Plain keys first: they stand above the items of the same setting.
  for (WORD k = 0; k < policy->plainKeyCount; ++k) {
    const PolicyPlainKey& key = policy->plainKeys[k];
    if (key.value != 1) continue;
    for (const PolicyKeySetting& setting : pol_KeySettings()) {
      if (setting.code == key.code && setting.ddmid == ddmid) {
        *value = setting.value;
        *flags = setting.flags;
        return TRUE;
      }
    }
  }
  for (WORD i = 0; i < policy->itemCount; ++i) {
    if (policy->items[i].ddmid == ddmid) {
      *value = policy->items[i].value;
      *flags = policy->items[i].flags;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL pol_MapValue(WORD mode, WORD ddmid, WORD flags, LONG value, LONG* settingValue) {
  if (settingValue == nullptr) return FALSE;
  WORD wanted = 0;
  if (mode == POL_MODE_DEFAULT) wanted = POL_FLAG_DEFAULT | POL_FLAG_ENFORCED;
  if (mode == POL_MODE_ENFORCED) wanted = POL_FLAG_ENFORCED;
  if ((flags & wanted) == 0) return FALSE;
  for (const PolicyValuePair& pair : pol_ValueMap(ddmid)) {
    if (pair.policyValue == value) {
      *settingValue = pair.settingValue;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL pol_GetItemState(WORD ddmid, const CustomPolicy* policy, WORD* flags) {
  if (flags == nullptr) return FALSE;
  *flags = 0;
  LONG value = 0;
  return pol_FindEntry(policy, ddmid, &value, flags);
}
