/*
 * Both readers go through dm_GetValue: Get widens the stored slot to a number, Text takes it as a
 * string. Num and HasText sit on top of them. A null settings block or a failed read ends as
 * false, the fallback or null.
 */
#include "job/job_read.h"

#include "description/dm.h"
#include "util/utl.h"

bool SettingReader::Get(WORD ddmid, LONGLONG* value) const {
  if (!value) return false;
  *value = 0;
  if (!settings) return false;
  WORD type = 0;
  LONG size = 0;
  ULONGLONG raw = 0;
  if (dm_GetValue(ddmid, settings, printerData, &type, &size, &raw) != DMA_STATUS_OK) return false;
  return dm_SlotToNumber(type, raw, value);
}

LONGLONG SettingReader::Num(WORD ddmid, LONGLONG fallback) const {
  LONGLONG value = 0;
  return Get(ddmid, &value) ? value : fallback;
}

const WCHAR* SettingReader::Text(WORD ddmid) const {
  if (!settings) return nullptr;
  WORD type = 0;
  LONG size = 0;
  ULONGLONG raw = 0;
  if (dm_GetValue(ddmid, settings, printerData, &type, &size, &raw) != DMA_STATUS_OK ||
      type != VALTYPE_STRING) {
    return nullptr;
  }
  // The slot holds the text's address, so the caller gets that pointer and no copy.
  return reinterpret_cast<const WCHAR*>(static_cast<uintptr_t>(raw));
}

bool SettingReader::HasText(WORD ddmid) const {
  const WCHAR* text = Text(ddmid);
  return text && text[0] != 0;
}

bool job_HasFeature(const DWORD featureWords[2], int bit) {
  // Bit 16 is asked as 0xFFFF0010; numbers outside 0..63 count as absent.
  if (bit < 0 || bit >= 64) return false;
  return utl_TestFeature(featureWords, 0xFFFF0000u + static_cast<DWORD>(bit)) != FALSE;
}
