// The capabilities answered by one number: versions and sizes of the
// settings, fields, copies, duplex, stapling, colour, print rate, collation,
// and the resolution list.
#include "settings/dcap.h"

#include "description/ddd_db.h"
#include "ddmid.h"
#include "description/dm.h"
#include "util/utl.h"

#include <cstring>

namespace {

// Settings of the DEVMODE part and of the printer that the answers read.

// Description attributes.
constexpr WORD kColorClassItem = 5;
constexpr WORD kPrintRateItem = 16;

// Answers without the settings.
constexpr DWORD kDefaultDmVersion = 0x500;
constexpr DWORD kDefaultDriverVersion = 0x1013;
constexpr DWORD kDefaultDevmodeSize = 220;
// The extra part is what remains of 1532 bytes after the 220 of kDefaultDevmodeSize, that is 1312;
// the two must change together.
constexpr DWORD kDefaultDriverExtra = 1532 - 220;
constexpr DWORD kDefaultFields = 0x1FF13;
constexpr DWORD kDefaultMaxCopies = 999;

// True only when all needed bits are set; one of two is not enough.
bool Has(DWORD have, DWORD needed) { return (have & needed) == needed; }

// The setting's value, its low 32 bits; false when it cannot be read.
bool Read(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData, DWORD* value) {
  WORD type = 0;
  LONG size = 0;
  // Starts at zero, so bytes that dm_GetValue leaves unwritten read as zero.
  ULONGLONG slot = 0;
  if (dm_GetValue(ddmid, settings, printerData, &type, &size, &slot) != 0) return false;
  *value = static_cast<DWORD>(slot);
  return true;
}

// A word of the settings when they are valid, else the built-in answer.
DWORD SettingsWord(DWORD have, SettingsBuffer* settings, WORD ddmid, DWORD fallback) {
  // The fallback stands in only for settings that are not marked valid. If they are valid but the
  // read fails, the answer is 0, not the fallback.
  return (have & DCAP_HAVE_SETTINGS) != 0 ? dcap_GetDevmodeWord(settings, ddmid) : fallback;
}

}  // namespace

WORD dcap_GetDevmodeWord(SettingsBuffer* settings, WORD ddmid) {
  DWORD value = 0;
  // No printer data is passed on, so this suits settings that can be read from the settings buffer
  // alone. The 0 of a failed read looks the same as a stored 0.
  if (settings == nullptr || !Read(ddmid, settings, nullptr, &value)) return 0;
  // Keeps the low 16 bits: 0x12345 becomes 0x2345.
  return static_cast<WORD>(value);
}

// Fixed answer that uses none of the inputs.
DWORD dcap_TrueType(HANDLE, WORD, PVOID, DWORD, SettingsBuffer*, PrinterData*, DescriptionDb*) {
  return DCTT_DOWNLOAD | DCTT_SUBDEV;
}

DWORD dcap_Version(HANDLE, WORD, PVOID, DWORD have, SettingsBuffer* settings, PrinterData*,
                   DescriptionDb*) {
  return SettingsWord(have, settings, DDMID_DM_VERSION, kDefaultDmVersion);
}

DWORD dcap_DriverVersion(HANDLE, WORD, PVOID, DWORD have, SettingsBuffer* settings, PrinterData*,
                         DescriptionDb*) {
  return SettingsWord(have, settings, DDMID_PRIVATE_DRIVER_VERSION, kDefaultDriverVersion);
}

DWORD dcap_Size(HANDLE, WORD, PVOID, DWORD have, SettingsBuffer* settings, PrinterData*,
                DescriptionDb*) {
  return SettingsWord(have, settings, DDMID_DEVMODE_SIZE, kDefaultDevmodeSize);
}

DWORD dcap_Extra(HANDLE, WORD, PVOID, DWORD have, SettingsBuffer* settings, PrinterData*,
                 DescriptionDb*) {
  return SettingsWord(have, settings, DDMID_DRIVER_EXTRA, kDefaultDriverExtra);
}

DWORD dcap_Fields(HANDLE, WORD, PVOID, DWORD have, SettingsBuffer* settings, PrinterData*,
                  DescriptionDb* db) {
  // Valid settings decide alone: a failed read answers DCAP_FAILED and does not fall through to
  // the description. The description's allowed fields come next, and the built-in mask only when
  // neither is there.
  if ((have & DCAP_HAVE_SETTINGS) != 0) {
    DWORD fields = 0;
    return Read(DDMID_FIELDS, settings, nullptr, &fields) ? fields : DCAP_FAILED;
  }
  if ((have & DCAP_HAVE_DESCRIPTION) == 0) return kDefaultFields;
  DWORD bits = 0;
  return ddd_GetOsFeatureBits(db, &bits, DDB_OS_FIELDS_ALLOWED) ? bits : DCAP_FAILED;
}

DWORD dcap_Copies(HANDLE, WORD, PVOID, DWORD have, SettingsBuffer*, PrinterData*,
                  DescriptionDb* db) {
  // The description's limit goes before the built-in 999, which serves only when the description
  // is not marked valid.
  return (have & DCAP_HAVE_DESCRIPTION) != 0 ? ddd_GetMaxCopies(db) : kDefaultMaxCopies;
}

DWORD dcap_Duplex(HANDLE, WORD, PVOID, DWORD have, SettingsBuffer* settings,
                  PrinterData* printerData, DescriptionDb*) {
  if (!Has(have, DCAP_HAVE_SETTINGS | DCAP_HAVE_PRINTER_DATA)) return DCAP_FAILED;
  DWORD unit = 0;
  if (!Read(DDMID_DUPLEX_UNIT, settings, printerData, &unit)) return DCAP_FAILED;
  // Any nonzero value counts as present, so a stored 2 also answers 1.
  return unit != 0 ? 1 : 0;
}

DWORD dcap_Orientation(HANDLE, WORD, PVOID, DWORD, SettingsBuffer*, PrinterData*, DescriptionDb*) {
  return 90;
}

DWORD dcap_FileDependencies(HANDLE, WORD, PVOID output, DWORD, SettingsBuffer*, PrinterData*,
                            DescriptionDb*) {
  if (output != nullptr) {
    // The output becomes an empty text of one terminator, matching the count of 0. Copying bytes
    // makes no demand on the alignment of the output.
    const WORD none = 0;
    std::memcpy(output, &none, sizeof none);
  }
  return 0;
}

DWORD dcap_ColorDevice(HANDLE, WORD, PVOID, DWORD have, SettingsBuffer*, PrinterData*,
                       DescriptionDb* db) {
  if ((have & DCAP_HAVE_DESCRIPTION) == 0 || db == nullptr) return DCAP_FAILED;
  BYTE colorClass = 0;
  if (ddd_ReadAttribute(db->model, kColorClassItem, 1, 0, &colorClass) != DDD_OK)
    return DCAP_FAILED;
  // Only the classes listed here have an answer; a new class must be added, or the query fails for
  // it instead of reporting a device without colour.
  switch (colorClass) {
    case 1:
      return 0;
    case 2:
    case 18:
      return 1;
    default:
      return DCAP_FAILED;
  }
}

DWORD dcap_PrintRate(HANDLE, WORD code, PVOID, DWORD have, SettingsBuffer*, PrinterData*,
                     DescriptionDb* db) {
  // Answered before the inputs are checked, since the unit is fixed and needs no description.
  if (code == DC_PRINTRATEUNIT) return PRINTRATEUNIT_PPM;
  if ((have & DCAP_HAVE_DESCRIPTION) == 0 || db == nullptr) return DCAP_FAILED;
  WORD rate = 0;
  if (ddd_ReadAttribute(db->model, kPrintRateItem, sizeof rate, 0, &rate) != DDD_OK)
    return DCAP_FAILED;
  // DC_PRINTRATE and DC_PRINTRATEPPM both end here with the same number, which fits because the
  // unit reported above is pages per minute.
  return rate;
}

DWORD dcap_Staple(HANDLE, WORD, PVOID, DWORD have, SettingsBuffer* settings,
                  PrinterData* printerData, DescriptionDb*) {
  if (!Has(have, DCAP_HAVE_DESCRIPTION | DCAP_HAVE_PRINTER_DATA)) return DCAP_FAILED;
  DWORD stapler = 0;
  DWORD finisher = 0;
  if (!Read(DDMID_STAPLER, settings, printerData, &stapler) ||
      !Read(DDMID_STAPLE_FINISHER, settings, printerData, &finisher)) {
    return DCAP_FAILED;
  }
  // Both settings must be exactly 1; a stapler of 1 with a finisher of 0 answers 0. A setting that
  // cannot be read has already ended in DCAP_FAILED.
  return stapler == 1 && finisher == 1 ? 1 : 0;
}

DWORD dcap_Collate(HANDLE, WORD, PVOID, DWORD, SettingsBuffer*, PrinterData*, DescriptionDb*) {
  // Where collation is not offered the answer is DCAP_FAILED, not 0.
  return utl_IsXpOrLater() ? 1 : DCAP_FAILED;
}

DWORD dcap_Resolutions(HANDLE, WORD, PVOID output, DWORD have, SettingsBuffer*, PrinterData*,
                       DescriptionDb* db) {
  if ((have & DCAP_HAVE_DESCRIPTION) == 0 || db == nullptr) return DCAP_FAILED;
  // The first call, without an array, only counts; the count sizes the work array and is the whole
  // answer when there is no output.
  const WORD count = ddd_GetResolutionList(db, nullptr);
  if (count == 0) return DCAP_FAILED;
  if (output == nullptr) return count;
  auto* entries = static_cast<ResolutionEntry*>(GlobalAlloc(GPTR, sizeof(ResolutionEntry) * count));
  if (entries == nullptr) return DCAP_FAILED;
  const WORD built = ddd_GetResolutionList(db, entries);
  DWORD answer = DCAP_FAILED;
  // The second call must agree with the first, as the caller sized its output by that count. On a
  // mismatch the output stays untouched and the query fails.
  if (built == count) {
    auto* pairs = static_cast<LONG*>(output);
    for (WORD i = 0; i < count; ++i) {
      // Each resolution takes two LONGs, so entry 1 fills pairs[2] and pairs[3], and 3 resolutions
      // need 24 bytes of output.
      pairs[2 * i] = entries[i].low;
      pairs[2 * i + 1] = entries[i].high;
    }
    answer = count;
  }
  // Reached with either answer, so the work array is freed on a mismatch too.
  GlobalFree(entries);
  return answer;
}
