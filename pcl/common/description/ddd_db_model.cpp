// Model attributes the components ask for by name, and the table of the
// DEVMODE fields each OS version allows.
#include "description/ddd_db.h"

#include "util/utl.h"

namespace {

constexpr WORD kMaxCopiesItem = 4;
constexpr WORD kColorClassItem = 5;
constexpr WORD kOsSwitchItem = 7;
constexpr WORD kFaxItem = 23;

// Flags of the OS feature table.
constexpr BYTE kInDefault = 0x1;    // set in a default DEVMODE
constexpr BYTE kAllowed = 0x2;      // accepted in an incoming DEVMODE
constexpr BYTE kNeedsSwitch = 0x4;  // only with the model's OS switch and the OS feature flag

struct OsFeatureRow {
  DWORD field;    // dmFields bit
  WORD ddmid;     // the DEVMODE field's setting
  BYTE flags[4];  // per OS column
};

constexpr BYTE kBoth = kInDefault | kAllowed;
constexpr BYTE kSwitched = kInDefault | kAllowed | kNeedsSwitch;

constexpr OsFeatureRow kOsFeatures[] = {
    {DM_ORIENTATION, 7, {kBoth, kBoth, kBoth, kBoth}},
    {DM_PAPERSIZE, 8, {kBoth, kBoth, kBoth, kBoth}},
    {DM_SCALE, 11, {kBoth, kBoth, kBoth, kBoth}},
    {DM_COPIES, 12, {kBoth, kBoth, kBoth, kBoth}},
    {DM_DEFAULTSOURCE, 13, {kBoth, kBoth, kBoth, kBoth}},
    {DM_PRINTQUALITY, 20, {kBoth, kBoth, kBoth, kBoth}},
    {DM_COLOR, 15, {kBoth, kBoth, kBoth, kBoth}},
    {DM_DUPLEX, 16, {kBoth, kBoth, kBoth, kBoth}},
    {DM_YRESOLUTION, 21, {kBoth, kBoth, kBoth, kBoth}},
    {DM_TTOPTION, 17, {kBoth, kBoth, kBoth, kBoth}},
    {DM_COLLATE, 18, {kBoth, kBoth, kBoth, kBoth}},
    {DM_FORMNAME, 19, {0, 0, kBoth, kBoth}},
    {DM_ICMMETHOD, 22, {kSwitched, kSwitched, kSwitched, kSwitched}},
    {DM_ICMINTENT, 23, {kSwitched, kSwitched, kSwitched, kSwitched}},
    {DM_MEDIATYPE, 24, {kSwitched, kSwitched, kSwitched, kSwitched}},
    {DM_DITHERTYPE, 25, {kSwitched, kSwitched, kSwitched, kSwitched}},
};

// The column of an OS version code; -1 for versions the table has none for.
int OsColumn(WORD code) {
  switch (code) {
    case 0x101:
      return 0;
    case 0x102:
      return 1;
    case 0x201:
      return 2;
    case 0x202:
      return 3;
    default:
      return -1;
  }
}

}  // namespace

WORD ddd_GetMaxCopies(DescriptionDb* db) {
  if (db == nullptr) return 0;
  return WORD(ddd_GetAttributeValue(db->model, kMaxCopiesItem, sizeof(WORD), 0));
}

SHORT ddd_GetColorClass(DescriptionDb* db) {
  if (db == nullptr) return -1;
  BYTE value = 0;
  if (ddd_ReadAttribute(db->model, kColorClassItem, 1, 0, &value) != DDD_OK || value == 0)
    return -1;
  return value == 2 ? 2 : 1;
}

SHORT ddd_QueryColorClass(DescriptionDb* db) { return ddd_GetColorClass(db); }

SHORT ddd_GetOsSwitch(DescriptionDb* db) {
  if (db == nullptr) return -1;
  BYTE value = 0;
  if (ddd_ReadAttribute(db->model, kOsSwitchItem, 1, 0, &value) != DDD_OK) return -1;
  return value;
}

SHORT ddd_GetFaxCapability(DescriptionFile* model) {
  BYTE value = 0;
  // A model that says nothing about fax has none.
  if (model == nullptr || ddd_ReadAttribute(model, kFaxItem, 1, 0, &value) != DDD_OK) return 1;
  switch (value) {
    case 0:
      return 1;
    case 1:
      return 2;
    default:
      return 0;
  }
}

BOOL ddd_GetOsFeatureBits(DescriptionDb* db, DWORD* bits, WORD mode) {
  if (db == nullptr || bits == nullptr) return FALSE;
  *bits = 0;
  WORD code = 0;
  if (utl_GetOsVersionCode(&code) != 1) return FALSE;
  const int column = OsColumn(code);
  if (column < 0) return FALSE;
  WORD featureFlag = 0;
  if (utl_GetOsFeatureFlag(&featureFlag) < 0) return FALSE;
  const SHORT osSwitch = ddd_GetOsSwitch(db);
  const bool switched = osSwitch != 0 && osSwitch != -1 && featureFlag != 0;
  for (const OsFeatureRow& row : kOsFeatures) {
    const BYTE flags = row.flags[column];
    if ((flags & mode) == 0) continue;
    if ((flags & kNeedsSwitch) != 0 && !switched) continue;
    *bits |= row.field;
  }
  return TRUE;
}
