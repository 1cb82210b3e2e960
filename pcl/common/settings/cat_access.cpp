// Finding catalogue rows and checking current values against them.
#include "settings/cat_internal.h"

#include "ddmid.h"
#include "description/dm.h"

bool cat_Read(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData, ULONGLONG* value,
              WORD* type, LONG* size) {
  WORD readType = 0;
  LONG readSize = 0;
  *value = 0;
  if (dm_GetValue(ddmid, settings, printerData, &readType, &readSize, value) != DMA_STATUS_OK)
    return false;
  if (type != nullptr) *type = readType;
  if (size != nullptr) *size = readSize;
  return true;
}

bool cat_WriteAsStored(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData,
                       ULONGLONG value) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG current = 0;
  if (!cat_Read(ddmid, settings, printerData, &current, &type, &size)) return false;
  return dm_SetValue(ddmid, settings, printerData, type, size, &value) == DMA_STATUS_OK;
}

BOOL cat_GetGroup(WORD group, const CatalogueEntry** entries, WORD* count, WORD* kind) {
  const std::span<const SettingGroup> groups = cat_Groups();
  const SettingGroup* row = &groups.back();
  for (const SettingGroup& g : groups.first(CAT_GROUP_COUNT)) {
    if (g.group == group) {
      row = &g;
      break;
    }
  }
  if (entries != nullptr) *entries = row->entries;
  if (count != nullptr) *count = row->count;
  if (kind != nullptr) *kind = row->kind;
  return row->group < CAT_GROUP_COUNT ? TRUE : FALSE;
}

const CatalogueEntry* cat_FindEntry(WORD ddmid) {
  for (const CatGroupRange& range : cat_GroupRanges()) {
    if (range.group >= CAT_GROUP_COUNT) break;
    if (ddmid < range.first || ddmid > range.last) continue;
    const CatalogueEntry* entries = nullptr;
    WORD count = 0;
    if (!cat_GetGroup(range.group, &entries, &count, nullptr)) continue;
    for (WORD i = 0; i < count; ++i) {
      if (entries[i].ddmid == ddmid) return &entries[i];
    }
  }
  return nullptr;
}

BOOL cat_CheckCurrentValue(DescriptionDb* db, WORD ddmid, SettingsBuffer* settings,
                           PrinterData* printerData, DWORD op) {
  ULONGLONG value = 0;
  if (!cat_Read(ddmid, settings, printerData, &value)) return FALSE;
  const CatalogueEntry* entry = cat_FindEntry(ddmid);
  if (entry == nullptr) return FALSE;
  const SettingAttribute* attribute = entry->attribute;
  if (attribute == nullptr || (op == CAT_OP_CHECK && (attribute->mask & CAT_OP_CHECK) == 0)) {
    return ddd_IsOptionValue(db, ddmid, &value);
  }
  if (attribute->handler == nullptr) return FALSE;
  CatCheckArgs args{&value, settings, printerData};
  return attribute->handler(db, op, ddmid, &args) != 0 ? TRUE : FALSE;
}

BOOL cat_CheckPublicField(DescriptionDb* db, SettingsBuffer* settings, PrinterData* printerData,
                          WORD ddmid, DWORD op) {
  if (ddmid >= 22 && ddmid <= 25) {
    // A DEVMODE of 211 bytes or less ends before these fields.
    ULONGLONG size = 0;
    if (cat_Read(DDMID_DEVMODE_SIZE, settings, printerData, &size) &&
        cat_ValueToUInt(VALTYPE_WORD, &size) <= 211)
      return FALSE;
  }
  switch (ddmid) {
    case 7:
    case 11:
    case 12:
    case 13:
    case 15:
    case 16:
    case 17:
    case 18:
    case 22:
    case 23:
      return cat_CheckCurrentValue(db, ddmid, settings, printerData, op);
    default:
      return TRUE;
  }
}

BOOL cat_ValidateHeader(DescriptionDb* db, SettingsBuffer* settings, PrinterData* printerData) {
  if (settings == nullptr) return FALSE;
  for (WORD ddmid : {DDMID_DM_VERSION, DDMID_DEVMODE_SIZE, DDMID_DRIVER_EXTRA,
                     DDMID_PRIVATE_DRIVER_VERSION, DDMID_MODEL_NAME}) {
    if (!cat_CheckCurrentValue(db, ddmid, settings, printerData, CAT_OP_CHECK)) return FALSE;
  }
  return TRUE;
}
