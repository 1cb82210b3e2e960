// The DescriptionDb handle: opening a printer's description pair with its
// customisation policy, cloning a pair that is already open, closing.
#include "description/ddd_db.h"

#include "stores/pol.h"
#include "util/utl.h"

// Codes other than these three, including ones later added to the description layer, arrive as
// DDB_FAILED.
WORD ddd_DbStatus(WORD descriptionStatus) {
  switch (descriptionStatus) {
    case DDD_OK:
      return DDB_OK;
    case DDD_NOT_FOUND:
      return DDB_NOT_FOUND;
    case DDD_NO_MEMORY:
      return DDB_NO_MEMORY;
    default:
      return DDB_FAILED;
  }
}

LPWSTR ddd_DupText(LPCWSTR text, DWORD maxChars) {
  if (text == nullptr) return nullptr;
  // The limit is tested before the character is read, so a text without a terminator is fine as
  // long as maxChars characters can be read.
  DWORD length = 0;
  while (length < maxChars && text[length] != 0) ++length;
  // GPTR zeroes the block, which supplies the terminator the copy loop does not write: "Letter"
  // cut to 3 becomes "Let" in four characters.
  auto* copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, (SIZE_T(length) + 1) * sizeof(WCHAR)));
  if (copy == nullptr) return nullptr;
  for (DWORD i = 0; i < length; ++i) copy[i] = text[i];
  return copy;
}

LPWSTR ddd_GetDataFilePath(HANDLE printer) {
  if (printer == nullptr) return nullptr;
  auto* info = static_cast<DRIVER_INFO_2W*>(utl_GetDriverInfo(printer, 2));
  if (info == nullptr) return nullptr;
  // The path is copied out first because the driver information is freed as a whole right after.
  LPWSTR path = ddd_DupText(info->pDataFile, MAX_PATH);
  GlobalFree(info);
  return path;
}

DescriptionDb* ddd_AllocDb() {
  auto* db = static_cast<DescriptionDb*>(GlobalAlloc(GPTR, sizeof(DescriptionDb)));
  if (db == nullptr) return nullptr;
  db->model = static_cast<DescriptionFile*>(GlobalAlloc(GPTR, sizeof(DescriptionFile)));
  db->companion = static_cast<DescriptionFile*>(GlobalAlloc(GPTR, sizeof(DescriptionFile)));
  // The handle was zeroed, so ddd_FreeDb can take it half built: it skips whichever file object is
  // null.
  if (db->model == nullptr || db->companion == nullptr) {
    ddd_FreeDb(db);
    return nullptr;
  }
  return db;
}

DescriptionDb* ddd_OpenPairForPrinter(HANDLE printer) {
  if (printer == nullptr) return nullptr;
  DescriptionDb* db = ddd_AllocDb();
  if (db == nullptr) return nullptr;
  LPWSTR path = ddd_GetDataFilePath(printer);
  // A path that cannot be read counts as a failed open, so both cases share the cleanup below,
  // which frees the handle without closing files.
  WORD status = path != nullptr ? ddd_OpenDescription(path, db->model, db->companion) : DDD_FAILED;
  if (path != nullptr) GlobalFree(path);
  if (status != DDD_OK) {
    ddd_FreeDb(db);
    return nullptr;
  }
  return db;
}

DescriptionDb* ddd_OpenForPrinter(HANDLE printer) {
  DescriptionDb* db = ddd_OpenPairForPrinter(printer);
  if (db == nullptr) return nullptr;
  WORD status = DDB_OK;
  // The description is usable without a policy; a policy that cannot be
  // located or read simply leaves it null.
  LPWSTR policyPath = pol_GetPolicyPath(db);
  // The status is passed only because ddd_GetModelName refuses a null one; a missing name just
  // means no policy is loaded.
  LPWSTR modelName = ddd_GetModelName(db, &status);
  if (policyPath != nullptr && modelName != nullptr)
    db->policy = pol_LoadPolicy(modelName, policyPath);
  if (policyPath != nullptr) GlobalFree(policyPath);
  if (modelName != nullptr) GlobalFree(modelName);
  return db;
}

// Copies the two structures, not the data they point to, so the originals must stay open as long
// as the clone is read. Each copy has its own cursor, so reads through the clone leave the
// originals' position alone. The policy stays null.
DescriptionDb* ddd_CloneDescriptionDb(const DescriptionFile* model,
                                      const DescriptionFile* companion) {
  if (model == nullptr || companion == nullptr) return nullptr;
  DescriptionDb* db = ddd_AllocDb();
  if (db == nullptr) return nullptr;
  *db->model = *model;
  *db->companion = *companion;
  return db;
}

BOOL ddd_CloseDb(DescriptionDb* db) {
  if (db == nullptr) return FALSE;
  WORD status = ddd_ClosePair(db->model, db->companion);
  ddd_FreeDb(db);
  // Tests the DDD_FAILED bit rather than comparing with DDD_OK, so a status without that bit still
  // counts as closed.
  return (status & DDD_FAILED) == 0;
}

void ddd_FreeDb(DescriptionDb* db) {
  if (db == nullptr) return;
  if (db->model != nullptr) GlobalFree(db->model);
  if (db->companion != nullptr) GlobalFree(db->companion);
  pol_FreePolicy(db->policy);
  // The handle goes last, as the file objects and the policy are reached through it.
  GlobalFree(db);
}

LPWSTR ddd_GetModelName(DescriptionDb* db, WORD* status) {
  if (status != nullptr) *status = DDB_FAILED;
  if (db == nullptr || status == nullptr) return nullptr;
  DescriptionRecord* record = nullptr;
  WORD read = ddd_ReadHeader(db->model, &record);
  if (read != DDD_OK) {
    *status = ddd_DbStatus(read);
    return nullptr;
  }
  LPCWSTR modelName = static_cast<HeaderRecord*>(record)->modelName;
  // The name belongs to the header record, so it is copied before the record is freed; afterwards
  // the old pointer is only compared with null, to tell a missing name from a failed copy.
  LPWSTR name = ddd_DupText(modelName, 0xFFFF);
  ddd_FreeRecord(&record, -1);
  *status = name != nullptr ? DDB_OK : (modelName != nullptr ? DDB_NO_MEMORY : DDB_FAILED);
  return name;
}
