// Defaults of the settings model: one setting's default (built-in, from the
// description, overridden by the policy), and whole buffers filled with
// them.
#include "settings/cat_internal.h"

#include "description/dm.h"
#include "stores/pol.h"
#include "util/trc.h"
#include "util/utl.h"

#include <cstring>

namespace {

// Fetches, stores and frees setting defaults. cat_GetDefault takes a value from the entry's
// attribute or the description and then lets the policy act on it; cat_StoreValue writes it to a
// buffer and cat_FreeDefault releases it. A fetched text may own memory, so a successful fetch
// must be paired with a free that gets the same entry and type. The ById variants look the entry
// up first, and cat_FillDefaults runs the whole cycle over the catalogue's groups.
bool HasAttributeDefault(const CatalogueEntry* entry) {
  return entry->attribute != nullptr && (entry->attribute->mask & CAT_OP_DEFAULT) != 0;
}

// A copy of a built-in default: texts into a new block of at most length
// characters.
bool TakeStatic(const StaticDefault& d, ULONGLONG* value, WORD* type, LONG* size, WORD* status) {
  *type = d.type;
  if (d.type == VALTYPE_STRING) {
    // A negative length counts as 0 and yields an empty text. The reported size covers the whole
    // block, not the text: length 10 with "Auto" gives 11 characters, so 22 bytes.
    const DWORD length = d.length < 0 ? 0 : static_cast<DWORD>(d.length);
    auto* block = static_cast<LPWSTR>(GlobalAlloc(GPTR, (SIZE_T(length) + 1) * sizeof(WCHAR)));
    if (block == nullptr) {
      *status = CAT_DEFAULT_NO_MEMORY;
      return false;
    }
    const auto* text = reinterpret_cast<LPCWSTR>(d.value);
    // The copy stops at the text's own end or at length. GPTR zeroed the block, so the NUL is
    // already there, and a null text becomes an empty one.
    for (DWORD i = 0; text != nullptr && i < length && text[i] != 0; ++i) block[i] = text[i];
    *value = reinterpret_cast<ULONGLONG>(block);
    *size = static_cast<LONG>((length + 1) * sizeof(WCHAR));
  } else {
    *value = d.value;
    *size = cat_ValueSize(value, d.type, -1);
  }
  *status = CAT_DEFAULT_OK;
  return true;
}

}  // namespace

BOOL cat_GetDefault(DescriptionDb* db, PrinterData* printerData, LPCWSTR deviceName,
                    const CatalogueEntry* entry, ULONGLONG* value, WORD* type, LONG* size,
                    WORD* status) {
  // Set before the arguments are checked, so that an early return also leaves a definite status.
  if (status != nullptr) *status = CAT_DEFAULT_FAILED;
  if (entry == nullptr || value == nullptr || type == nullptr || size == nullptr ||
      status == nullptr) {
    return FALSE;
  }
  BOOL result = FALSE;
  // The source is chosen by the attribute alone: when its handler fails, the description is not
  // asked instead and the status stays CAT_DEFAULT_FAILED.
  if (HasAttributeDefault(entry)) {
    const SettingAttribute& attribute = *entry->attribute;
    // A static default with bit 0 of its flags set wins over a handler; without that bit it is
    // ignored.
    if (attribute.staticDefault != nullptr && (attribute.staticDefault->flags & 1) != 0) {
      result = TakeStatic(*attribute.staticDefault, value, type, size, status) ? TRUE : FALSE;
    } else if (attribute.handler != nullptr) {
      CatDefaultArgs args{printerData, deviceName, type, value, size};
      if (attribute.handler(db, CAT_OP_DEFAULT, entry->ddmid, &args)) {
        *status = CAT_DEFAULT_OK;
        result = TRUE;
      }
    }
  } else {
    WORD dbStatus = DDB_FAILED;
    if (ddd_GetSettingDefault(db, entry->ddmid, value, type, &dbStatus)) {
      *size = cat_ValueSize(value, *type, -1);
      *status = CAT_DEFAULT_OK;
      result = TRUE;
    } else {
      *status = dbStatus == DDB_NOT_FOUND   ? CAT_DEFAULT_NONE
                : dbStatus == DDB_NO_MEMORY ? CAT_DEFAULT_NO_MEMORY
                                            : CAT_DEFAULT_FAILED;
    }
  }
  // The policy replaces a number in the slot, never the answer: a setting
  // without default stays without one.
  if (db != nullptr) pol_ApplyDefault(entry->ddmid, db->policy, value, type);
  return result;
}

BOOL cat_FreeDefault(const CatalogueEntry* entry, ULONGLONG* value, WORD type) {
  if (entry == nullptr || value == nullptr) return FALSE;
  // This must be the same test as in cat_GetDefault, because it tells who allocated the value:
  // GlobalAlloc on the attribute side, the description on the other.
  if (HasAttributeDefault(entry)) {
    // Numbers own nothing. Clearing the slot makes a second call harmless.
    if ((type == VALTYPE_STRING || type == VALTYPE_LOGFONT) && *value != 0) {
      GlobalFree(reinterpret_cast<void*>(*value));
      *value = 0;
    }
    return TRUE;
  }
  const BOOL ok = ddd_FreeSettingDefault(*value, type);
  if (type == VALTYPE_STRING) *value = 0;
  return ok;
}

// Returns 1 with a value the caller must free, 2 when the setting has no default, and -1 for an
// unknown id or a failure. Handlers get neither printer data nor a device name here, so a default
// that needs one of them ends as -1.
INT cat_GetDefaultById(DescriptionDb* db, WORD ddmid, WORD* type, LONG* size, ULONGLONG* value) {
  const CatalogueEntry* entry = cat_FindEntry(ddmid);
  if (entry == nullptr) return -1;
  WORD status = CAT_DEFAULT_FAILED;
  if (cat_GetDefault(db, nullptr, nullptr, entry, value, type, size, &status)) return 1;
  return status == CAT_DEFAULT_NONE ? 2 : -1;
}

// An unknown id gives a null entry, which cat_FreeDefault answers with FALSE.
BOOL cat_FreeDefaultById(WORD ddmid, ULONGLONG* value, WORD type) {
  return cat_FreeDefault(cat_FindEntry(ddmid), value, type);
}

BOOL cat_StoreValue(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData, LONG size,
                    WORD type, const ULONGLONG* value) {
  if (value == nullptr) return FALSE;
  // A size of -1 asks for the size to be worked out from the value and its type.
  if (size == -1) size = cat_ValueSize(value, type, -1);
  return dm_SetValue(ddmid, settings, printerData, type, size, value) == DMA_STATUS_OK ? TRUE
                                                                                       : FALSE;
}

BOOL cat_ResetToDefault(DescriptionDb* db, SettingsBuffer* settings, WORD ddmid,
                        PrinterData* printerData) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  // Without a fetched default the setting keeps its present value and the answer is still TRUE;
  // FALSE reports a failed store only.
  if (cat_GetDefaultById(db, ddmid, &type, &size, &value) != 1) return TRUE;
  const BOOL stored = cat_StoreValue(ddmid, settings, printerData, size, type, &value);
  cat_FreeDefaultById(ddmid, &value, type);
  return stored;
}

BOOL cat_FillDefaults(DescriptionDb* db, SettingsBuffer* settings, PrinterData* printerData,
                      LPCWSTR deviceName) {
  // Zeroing comes first, so settings without a default, and those skipped after a failure, read as
  // zero.
  if (settings != nullptr) std::memset(settings, 0, sizeof *settings);
  if (printerData != nullptr) std::memset(printerData, 0, sizeof *printerData);
  // A group that fails is remembered: the answer says the buffers are not
  // complete even when later groups are.
  bool anyGroupFailed = false;
  for (WORD group = 0; group < CAT_GROUP_COUNT; ++group) {
    const CatalogueEntry* entries = nullptr;
    WORD count = 0;
    WORD kind = 0;
    if (!cat_GetGroup(group, &entries, &count, &kind)) continue;
    // Printer groups go to printerData, all others to settings; a group whose buffer was not
    // passed is skipped and does not count as failed.
    if (kind == CAT_KIND_PRINTER ? printerData == nullptr : settings == nullptr) continue;
    for (WORD i = 0; i < count; ++i) {
      const CatalogueEntry* entry = &entries[i];
      ULONGLONG value = 0;
      WORD type = 0;
      LONG size = 0;
      WORD status = CAT_DEFAULT_FAILED;
      if (!cat_GetDefault(db, printerData, deviceName, entry, &value, &type, &size, &status)) {
        // Having no default is normal and does not stop the group. Any other status does: if the
        // third of five entries fails, the first two stay stored and the last two stay zero.
        if (status == CAT_DEFAULT_NONE) continue;
        trc_Printf(u"No default for DDMID %d: the rest of group %d is left empty.", entry->ddmid,
                   group);
        anyGroupFailed = true;
        break;
      }
      const BOOL stored = cat_StoreValue(entry->ddmid, settings, printerData, size, type, &value);
      // Freed before the store's result is looked at, so a failed store does not leak the value.
      const BOOL freed = cat_FreeDefault(entry, &value, type);
      if (!stored || !freed) {
        trc_Printf(u"The default of DDMID %d cannot be stored: the rest of group %d is left empty.",
                   entry->ddmid, group);
        anyGroupFailed = true;
        break;
      }
    }
  }
  return anyGroupFailed ? FALSE : TRUE;
}

// The marks start zeroed, and the caller owns the block; null when memory runs out.
IdMark* cat_AllocIdMarks() {
  return static_cast<IdMark*>(GlobalAlloc(GPTR, CAT_ID_MARKS * sizeof(IdMark)));
}
