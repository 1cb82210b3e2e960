// The three questions put to a policy: the default that replaces the
// description's, the values forced on settings, and a setting's display
// state.
#include "stores/pol_internal.h"

#include "settings/cat.h"
#include "description/dm.h"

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

BOOL pol_ApplyDefault(WORD ddmid, const CustomPolicy* policy, ULONGLONG* slot, const WORD* type) {
  if (slot == nullptr || type == nullptr) return FALSE;
  LONG policyValue = 0;
  WORD flags = 0;
  LONG value = 0;
  if (!pol_FindEntry(policy, ddmid, &policyValue, &flags) ||
      !pol_MapValue(POL_MODE_DEFAULT, ddmid, flags, policyValue, &value)) {
    return FALSE;
  }
  // A text default holds an address, which a number must never replace;
  // records are no numbers either and are refused in the store.
  if (*type == VALTYPE_STRING) return FALSE;
  return cat_StoreTypedValue(*type, slot, &value);
}

BOOL pol_WriteValue(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData, LONG value) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG slot = 0;
  if (dm_GetValue(ddmid, settings, printerData, &type, &size, &slot) != DMA_STATUS_OK) return FALSE;
  if (type == VALTYPE_STRING || type == VALTYPE_LOGFONT) return FALSE;
  slot = ULONGLONG(DWORD(value));
  return dm_SetValue(ddmid, settings, printerData, type, size, &slot) == DMA_STATUS_OK;
}

BOOL pol_ApplyPolicy(const CustomPolicy* policy, SettingsBuffer* settings, PrinterData* printerData,
                     WORD mode) {
  if (policy == nullptr) return FALSE;
  LONG value = 0;
  for (WORD i = 0; i < policy->itemCount; ++i) {
    const PolicyItem& item = policy->items[i];
    if (pol_MapValue(mode, item.ddmid, item.flags, item.value, &value)) {
      pol_WriteValue(item.ddmid, settings, printerData, value);
    }
  }
  // The plain keys go last so that their values stand.
  for (WORD k = 0; k < policy->plainKeyCount; ++k) {
    if (policy->plainKeys[k].value != 1) continue;
    for (const PolicyKeySetting& setting : pol_KeySettings()) {
      if (setting.code == policy->plainKeys[k].code &&
          pol_MapValue(mode, setting.ddmid, setting.flags, setting.value, &value)) {
        pol_WriteValue(setting.ddmid, settings, printerData, value);
      }
    }
  }
  return TRUE;
}
