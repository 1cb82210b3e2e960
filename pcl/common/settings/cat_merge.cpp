// Merging a DEVMODE handed in by an application or the spooler into a
// complete SettingsBuffer of defaults.
//
// The private part of an incoming DEVMODE that passes the header check is
// taken whole. It carries the paths of the settings transfer file (374) and
// of a file the job deletes (375): whoever acts on those must accept only
// the driver's own files, since any application can write them here.
#include "settings/cat_internal.h"

#include "ddmid.h"
#include "description/dm.h"
#include "stores/pol.h"

#include <algorithm>
#include <cstring>

namespace {

// Below this size a DEVMODE has no dmFormName yet: nothing is taken.
constexpr WORD kSmallestMergedSize = 188;

struct PublicField {
  DWORD bit;
  WORD ddmid;
};
// clang-format off
constexpr PublicField kPublicFields[] = {
    {DM_ORIENTATION, 7}, {DM_SCALE, 11},     {DM_COPIES, 12},     {DM_DEFAULTSOURCE, 13}, {DM_DUPLEX, 16},
    {DM_TTOPTION, 17},   {DM_COLLATE, 18},   {DM_ICMINTENT, 23},  {DM_MEDIATYPE, 24},     {DM_DITHERTYPE, 25},
};
// clang-format on

BOOL MergeFields(DescriptionDb* db, SettingsBuffer* target, SettingsBuffer* incoming,
                 PrinterData* printerData, HANDLE printer, DWORD checkOp) {
  const BOOL headerOk = cat_ValidateHeader(db, incoming, printerData);
  if (headerOk) {
    std::memcpy(target->dmPrivate, incoming->dmPrivate, sizeof target->dmPrivate);
  }
  ULONGLONG inFields = 0;
  ULONGLONG outFields = 0;
  WORD fieldsType = 0;
  if (!cat_Read(DDMID_FIELDS, incoming, printerData, &inFields) ||
      !cat_Read(DDMID_FIELDS, target, printerData, &outFields, &fieldsType)) {
    return FALSE;
  }
  DWORD allowed = 0;
  if (!ddd_GetOsFeatureBits(db, &allowed, DDB_OS_FIELDS_ALLOWED)) return FALSE;
  if (headerOk) {
    ULONGLONG scaling = 0;
    if (!cat_Read(DDMID_APPLICATION_SCALE, incoming, printerData, &scaling)) return FALSE;
    if (scaling == 0) allowed &= ~DWORD{DM_SCALE};
  }
  const auto in = static_cast<DWORD>(inFields);
  auto out = static_cast<DWORD>(outFields);
  for (const PublicField& field : kPublicFields) {
    if ((allowed & field.bit) == 0 || (in & field.bit) == 0) continue;
    if (!cat_CheckPublicField(db, incoming, printerData, field.ddmid, checkOp)) continue;
    ULONGLONG value = 0;
    WORD type = 0;
    LONG size = 0;
    if (!cat_Read(field.ddmid, incoming, printerData, &value, &type, &size) ||
        dm_SetValue(field.ddmid, target, printerData, type, size, &value) != DMA_STATUS_OK) {
      return FALSE;
    }
    out |= field.bit;
  }
  const ULONGLONG written = out;
  if (!cat_StoreValue(DDMID_FIELDS, target, printerData, -1, fieldsType, &written)) return FALSE;
  return cat_SyncPublicFields(db, target, incoming, printerData, printer, allowed, in, checkOp);
}

}  // namespace

BOOL cat_MergeDevmode(DescriptionDb* db, SettingsBuffer* target, const DEVMODEW* incoming,
                      PrinterData* printerData, HANDLE printer, DWORD checkOp) {
  if (target == nullptr || printerData == nullptr) return FALSE;
  if (incoming == nullptr) return TRUE;
  BOOL result = TRUE;
  if (incoming->dmSize >= kSmallestMergedSize) {
    // Everything is read from a copy no longer than what the DEVMODE says
    // it holds, so a short one reads zeros past its end rather than the
    // caller's memory beyond it.
    auto* copy = static_cast<SettingsBuffer*>(GlobalAlloc(GPTR, sizeof(SettingsBuffer)));
    if (copy == nullptr) {
      result = FALSE;
    } else {
      const DWORD own = DWORD{incoming->dmSize} + incoming->dmDriverExtra;
      std::memcpy(copy, incoming, std::min<DWORD>(own, SETTINGS_DEVMODE_SIZE));
      result = MergeFields(db, target, copy, printerData, printer, checkOp);
      GlobalFree(copy);
    }
  }
  if (db != nullptr) pol_ApplyPolicy(db->policy, target, printerData, POL_MODE_ENFORCED);
  return result;
}
