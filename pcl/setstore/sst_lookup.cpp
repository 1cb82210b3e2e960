// Lookups over the value table: a setting's row and address, the size of a
// value type and the bit of a flag, over small constant tables.
#include "sst_table.h"

#include <algorithm>
#include <vector>

namespace {

// Base address of a location inside the caller's buffers, or null when the
// buffer that location needs is missing.
BYTE* LocationBase(WORD location, SettingsBuffer* settings, PrinterData* printerData) {
  switch (location) {
    case STORE_DEVMODE:
      return settings ? reinterpret_cast<BYTE*>(settings) : nullptr;
    case STORE_EXTENSION:
      return settings ? settings->extension.bytes : nullptr;
    default:
      return printerData ? printerData->bytes : nullptr;
  }
}

}  // namespace

WORD sst_LookupValue(WORD id, WORD* storageType, WORD* presentationType, DWORD* typeSize,
                     DWORD* maxSize, SettingsBuffer* settings, PrinterData* printerData,
                     BYTE** address, ULONGLONG* offset, WORD* location) {
  if (!storageType || !presentationType || !typeSize || !maxSize || !address || !offset ||
      !location) {
    return DMA_STATUS_FAILED;
  }
  for (const ValueRange& range : sst_ValueRanges()) {
    if (id < range.first || id > range.last) continue;
    *location = range.location;
    for (const ValueEntry& row : range.rows) {
      if (row.id != id) continue;
      BYTE* base = LocationBase(range.location, settings, printerData);
      DWORD size = 0;
      if (!base || !sst_GetTypeSize(id, row.storageType, &size)) return DMA_STATUS_FAILED;
      *storageType = row.storageType;
      *presentationType = row.presentationType;
      *typeSize = size;
      *maxSize = row.maxSize;
      *offset = row.offset;
      *address = base + row.offset;
      return DMA_STATUS_OK;
    }
    return DMA_STATUS_FAILED;
  }
  return DMA_STATUS_NO_RANGE;
}

BOOL sst_GetTypeSize(WORD /*id*/, WORD type, DWORD* size) {
  if (!size) return FALSE;
  switch (type) {
    case VALTYPE_BYTE:
      *size = 1;
      return TRUE;
    case VALTYPE_SHORT:
    case VALTYPE_WORD:
      *size = 2;
      return TRUE;
    case VALTYPE_BOOL:
    case VALTYPE_LONG:
    case VALTYPE_DWORD:
    case VALTYPE_FONTLONG:
      *size = 4;
      return TRUE;
    case VALTYPE_STRING:   // a read hands out the 64-bit offset of the text
    case VALTYPE_LOGFONT:  // and of the record
      *size = 8;
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL sst_GetBitMask(WORD id, DWORD* mask) {
  if (!mask) return FALSE;
  // Asked hundreds of times a job: the three tables are searched through
  // one table sorted by id, made once, the first table that holds an id
  // giving its bit.
  static const std::vector<BitMaskEntry> byId = [] {
    std::vector<BitMaskEntry> all;
    for (auto table : {sst_DevmodeBitMasks(), sst_PrinterBitMasks(), sst_PrinterBitMasks2()})
      all.insert(all.end(), table.begin(), table.end());
    std::stable_sort(all.begin(), all.end(),
                     [](const BitMaskEntry& a, const BitMaskEntry& b) { return a.id < b.id; });
    all.erase(std::unique(all.begin(), all.end(),
                          [](const BitMaskEntry& a, const BitMaskEntry& b) { return a.id == b.id; }),
              all.end());
    return all;
  }();
  auto found = std::lower_bound(byId.begin(), byId.end(), id,
                                [](const BitMaskEntry& entry, WORD key) { return entry.id < key; });
  if (found == byId.end() || found->id != id) return FALSE;
  *mask = found->mask;
  return TRUE;
}
