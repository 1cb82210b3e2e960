// A stand-in of the settings manager for the binding tests: a few settings
// at fixed places in the three locations, values a test puts, a call
// counter, and one setting whose read throws. Built once with both exports
// and once without dma_SetValue.
#include "ddmid.h"

#include <platform/win32.h>

#include <cstring>
#include <stdexcept>

namespace {

struct Row {
  WORD ddmid;
  WORD type;
  WORD location;
  size_t offset;
  LONG size;
};

constexpr size_t kDevmodeBytes = 1532;

// clang-format off
constexpr Row kRows[] = {
    {DDMID_PAPER_SIZE, 2, 0, 78, 2},       // dmPaperSize
    {DDMID_FORM_NAME, 6, 0, 102, 64},    // dmFormName
    {DDMID_ADJUST_GROUPS, 5, 0, 324, 4},    // a 32-bit value
    {DDMID_STAMP_FONT, 9, 0, 588, 92},   // a font record
    {DDMID_EXTENSION_FORMAT, 6, 1, 10, 64},   // a text of the SettingsExtension
    {DDMID_OWNER_NAME, 6, 2, 20, 64},   // a text of the PrinterData block
};
// clang-format on

constexpr WORD kThrowingId = 0xDEAD;

// Values put by a test, answered before the table: {ddmid, type, size,
// value}; a slot with ddmid 0 is free.
struct Put {
  WORD ddmid;
  WORD type;
  LONG size;
  ULONGLONG value;
};
Put g_puts[16] = {};

LONG g_calls = 0;

// The row of ddmid and the address of its field; null when the setting or
// the buffer of its location is missing.
BYTE* Locate(WORD ddmid, void* settings, void* printerData, const Row** found) {
  for (const Row& row : kRows) {
    if (row.ddmid != ddmid) {
      continue;
    }
    BYTE* base = row.location == 2 ? static_cast<BYTE*>(printerData) : static_cast<BYTE*>(settings);
    if (base == nullptr) {
      return nullptr;
    }
    *found = &row;
    return base + (row.location == 1 ? kDevmodeBytes : 0) + row.offset;
  }
  return nullptr;
}

}  // namespace

VORN_EXPORT LONG teststore_Calls() { return g_calls; }

// Answers reads of ddmid with the given value (location 0); a size of 0
// forgets the value again.
VORN_EXPORT void teststore_Put(WORD ddmid, WORD type, LONG size, ULONGLONG value) {
  for (Put& put : g_puts) {
    if (put.ddmid == ddmid) {
      put = size != 0 ? Put{ddmid, type, size, value} : Put{};
      return;
    }
  }
  for (Put& put : g_puts) {
    if (put.ddmid == 0 && size != 0) {
      put = Put{ddmid, type, size, value};
      return;
    }
  }
}

VORN_EXPORT WORD dma_GetValue(WORD ddmid, void* settings, void* printerData, WORD* type, LONG* size,
                              void* value, WORD* location) {
  ++g_calls;
  if (ddmid == kThrowingId) {
    throw std::runtime_error("fault inside the store");
  }
  for (const Put& put : g_puts) {
    if (put.ddmid == ddmid && put.ddmid != 0) {
      *type = put.type;
      *size = put.size;
      *location = 0;
      std::memcpy(value, &put.value, sizeof(put.value));
      return 0;
    }
  }
  const Row* row = nullptr;
  BYTE* field = Locate(ddmid, settings, printerData, &row);
  if (field == nullptr) {
    return 16;
  }
  *location = row->location;
  *type = row->type;
  std::memset(value, 0, 8);
  if (row->type == 6 || row->type == 9) {
    const ULONGLONG offset = row->offset;
    std::memcpy(value, &offset, sizeof(offset));
    LONG units = 0;
    const auto* text = reinterpret_cast<const WCHAR*>(field);
    while (row->type == 6 && units < row->size / 2 && text[units] != 0) {
      ++units;
    }
    *size = row->type == 9 ? 92 : units * 2 + 2;
    return 0;
  }
  std::memcpy(value, field, static_cast<size_t>(row->size));
  *size = row->size;
  return 0;
}

#ifndef TESTSTORE_NO_SETVALUE
VORN_EXPORT WORD dma_SetValue(WORD ddmid, void* settings, void* printerData, WORD /*type*/,
                              LONG size, const void* value) {
  ++g_calls;
  const Row* row = nullptr;
  BYTE* field = Locate(ddmid, settings, printerData, &row);
  if (field == nullptr) {
    return 16;
  }
  if (row->type == 6) {
    const WCHAR* text = *static_cast<const WCHAR* const*>(value);
    if (size > row->size) {
      return 4;
    }
    std::memcpy(field, text, static_cast<size_t>(size));
    return 0;
  }
  if (size != row->size) {
    return 8;
  }
  std::memcpy(field, value, static_cast<size_t>(size));
  return 0;
}
#endif
