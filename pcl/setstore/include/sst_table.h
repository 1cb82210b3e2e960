// The value table: where each DDMID lives in the SettingsBuffer and the
// PrinterData block and in which stored form, with the bit tables of the
// flag settings and the lookups every read and write goes through.
#pragma once

#include "setstore.h"

#include <span>

// One setting's place and form.
struct ValueEntry {
  WORD id;                // DDMID
  WORD storageType;       // VALTYPE_*
  WORD presentationType;  // type a caller may use instead; 0 = none
  ULONGLONG offset;       // bytes from the base of the range's location
  DWORD maxSize;          // field size of a text or font record; 0 for the rest
};

// A run of DDMIDs that live in one location.
struct ValueRange {
  WORD location;  // STORE_*
  WORD first;
  WORD last;
  std::span<const ValueEntry> rows;
};

// The bit of a flag setting inside its group's 32-bit word.
struct BitMaskEntry {
  WORD id;
  DWORD mask;
};

// The twelve ranges of the value table, in lookup order.
std::span<const ValueRange> sst_ValueRanges();

// The three bit tables: DEVMODE flags 1281-1376, PrinterData flags
// 4097-4128 and PrinterData flags 4609-4640.
std::span<const BitMaskEntry> sst_DevmodeBitMasks();
std::span<const BitMaskEntry> sst_PrinterBitMasks();
std::span<const BitMaskEntry> sst_PrinterBitMasks2();

// Finds setting id and fills every output; *address is the base of its
// location in the given buffers plus its offset. Answers 0 found; 1 no range
// holds id; 16 no row for id, its location's buffer is null, an output is
// null or the storage type has no size. *location is written as soon as the
// range is known, before the row search.
WORD sst_LookupValue(WORD id, WORD* storageType, WORD* presentationType, DWORD* typeSize,
                     DWORD* maxSize, SettingsBuffer* settings, PrinterData* printerData,
                     BYTE** address, ULONGLONG* offset, WORD* location);

// Bytes a read hands out and a write copies for a value of the given type:
// TRUE with *size, or FALSE for a type without a size (7 and unknown codes).
BOOL sst_GetTypeSize(WORD id, WORD type, DWORD* size);

// The bit of flag setting id in its group's word: TRUE with *mask, FALSE
// when id is in none of the three bit tables.
BOOL sst_GetBitMask(WORD id, DWORD* mask);
