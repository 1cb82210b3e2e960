#include "job/job_access.h"

#include "description/dm.h"
#include "job/pjl.h"
#include "front/pdev.h"

namespace {

// One setting of the Pdev through the settings manager; false when it
// cannot be read.
bool ReadSetting(Pdev* pdev, WORD ddmid, WORD* type, ULONGLONG* value) {
  if (!pdev) return false;
  LONG size = 0;
  *value = 0;
  return dm_GetValue(ddmid, &pdev->settings, pdev->printerBlock, type, &size, value) == 0;
}

// Value type of a text setting.
constexpr WORD kTextType = 6;

}  // namespace

WORD job_GetSettingWord(Pdev* pdev, WORD ddmid) {
  WORD type = 0;
  ULONGLONG value = 0;
  return ReadSetting(pdev, ddmid, &type, &value) ? static_cast<WORD>(value) : 0;
}

LONG job_GetSettingLong(Pdev* pdev, WORD ddmid) {
  WORD type = 0;
  ULONGLONG value = 0;
  return ReadSetting(pdev, ddmid, &type, &value) ? static_cast<LONG>(value) : 0;
}

const WCHAR* job_GetSettingString(Pdev* pdev, WORD ddmid) {
  WORD type = 0;
  ULONGLONG value = 0;
  // Only a text setting's slot holds an address; a number is no pointer.
  if (!ReadSetting(pdev, ddmid, &type, &value) || type != kTextType) return nullptr;
  return reinterpret_cast<const WCHAR*>(static_cast<ULONG_PTR>(value));
}

int job_OwnerName(WCHAR* name, const WCHAR* jobOwner) { return pjl_OwnerName(name, jobOwner); }

int job_StoreJobId(DWORD* place, DWORD jobId) {
  if (!place) return -1;
  place[0] = jobId;
  place[1] = 0;
  return 0;
}

int job_NoOp() { return 0; }
