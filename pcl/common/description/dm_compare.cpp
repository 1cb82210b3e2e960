// Whether the current document settings still equal a saved set: the two
// SettingsBuffers compared setting by setting over the whole value table,
// leaving out what names the buffer rather than the job.
#include "description/dm.h"

#include "settings/cat.h"
#include "ddmid.h"
#include "sst_table.h"

#include <algorithm>
#include <iterator>

namespace {

// Decides job equality by walking the ranges of sst_ValueRanges row by row, dropping rows by
// location, id, stamp gate and storage type. What is left is read from both buffers through
// dm_GetValue and compared with cat_CompareValues. The first difference or failed read ends the
// walk with FALSE. The two flags listed here are read from PrinterData and switch the rows of
// kForced from a buffer-to-buffer comparison to one against a fixed value.
constexpr WORD kForcedBy[] = {DDMID_USER_SCOPE, DDMID_USER_SCOPE_OVERRIDE};

// Settings that name the buffer, the printer or the job, or are derived.
constexpr WORD kNeverCompared[] = {1,   2,   3,    4,    5,    6,    9,    10,   13,  14,  17,
                                   19,  20,  21,   22,   24,   25,   257,  258,  260, 261, 266,
                                   349, 365, 366,  367,  368,  369,  370,  371,  372, 374, 439,
                                   442, 463, 1295, 1793, 1824, 1825, 1826, 1827, 1828};
// The binary search in dm_CompareSettings needs ascending order; an id added out of place stops
// the build instead of being missed.
static_assert(std::is_sorted(std::begin(kNeverCompared), std::end(kNeverCompared)));

struct Forced {
  WORD ddmid;
  DWORD value;
};
constexpr Forced kForced[] = {{270, 1}, {271, 0x401}, {345, 1}};

// The slot is zeroed before the call, so bytes the store leaves unwritten compare as zero.
bool Read(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData, ULONGLONG* value,
          WORD* type) {
  LONG size = 0;
  *value = 0;
  return dm_GetValue(ddmid, settings, printerData, type, &size, value) == DMA_STATUS_OK;
}

// The return value tells a failed read from an empty text, which is reported through nonEmpty; a
// null address counts as empty.
bool NonEmptyText(SettingsBuffer* settings, bool* nonEmpty) {
  ULONGLONG value = 0;
  WORD type = 0;
  if (!Read(DDMID_STAMP_NAME, settings, nullptr, &value, &type)) return false;
  *nonEmpty = value != 0 && reinterpret_cast<LPCWSTR>(value)[0] != 0;
  return true;
}

}  // namespace

BOOL dm_IsTextGatedId(WORD ddmid) {
  return (ddmid >= DDMID_STAMP_NAME && ddmid <= DDMID_STAPLE) ||
                 (ddmid >= DDMID_MARK_FIRST_PAGE_ONLY && ddmid <= DDMID_STAMP_REPEATED)
             ? TRUE
             : FALSE;
}

BOOL dm_CompareSettings(SettingsBuffer* first, SettingsBuffer* second, PrinterData* printerData) {
  bool firstText = false;
  bool secondText = false;
  if (!NonEmptyText(first, &firstText) || !NonEmptyText(second, &secondText)) return FALSE;
  // One named stamp is enough: a stamp present in one buffer and absent in the other must show up
  // as a difference.
  const bool gateOpen = firstText || secondText;

  for (const ValueRange& range : sst_ValueRanges()) {
    // With these rows gone, the buffer reads below can pass a null PrinterData.
    if (range.location == STORE_PRINTER) continue;
    for (const ValueEntry& row : range.rows) {
      const WORD id = row.id;
      if (std::binary_search(std::begin(kNeverCompared), std::end(kNeverCompared), id)) continue;
      if (!gateOpen && dm_IsTextGatedId(id)) continue;
      if (row.storageType == VALTYPE_LOGFONT) continue;

      ULONGLONG a = 0;
      ULONGLONG b = 0;
      WORD typeA = 0;
      WORD typeB = 0;
      const Forced* forced = nullptr;
      for (const Forced& f : kForced) {
        if (f.ddmid == id) forced = &f;
      }
      if (forced != nullptr) {
        bool forcedOn = false;
        for (WORD flag : kForcedBy) {
          ULONGLONG set = 0;
          WORD type = 0;
          if (!Read(flag, nullptr, printerData, &set, &type)) return FALSE;
          // The flag counts as set by its low byte alone.
          if ((set & 0xFF) != 0) forcedOn = true;
        }
        if (forcedOn) {
          // The value from second is not compared here, but failing to read it still answers
          // FALSE.
          if (!Read(id, first, nullptr, &a, &typeA) || !Read(id, second, nullptr, &b, &typeB))
            return FALSE;
          ULONGLONG fixed = 0;
          const DWORD value = forced->value;
          // The forced number is stored under the type just read from first, so both slots are
          // compared as one type. With a flag set, 271 in first has to equal 0x401 whatever second
          // holds.
          cat_StoreTypedValue(typeA, &fixed, &value);
          if (cat_CompareValues(typeA, &a, &fixed) != 0) return FALSE;
          continue;
        }
      }
      if (!Read(id, first, nullptr, &a, &typeA) || !Read(id, second, nullptr, &b, &typeB))
        return FALSE;
      if (cat_CompareValues(typeA, &a, &b) != 0) return FALSE;
    }
  }
  return TRUE;
}
