// The paper sources an application may choose: the options of the source
// setting that the constraint rules allow with the job's and the printer's
// settings.
#include "settings/dcap.h"

#include "constraints/cns.h"
#include "description/ddd_db.h"
#include "ddmid.h"

#include <cstring>

namespace {

constexpr WORD kSharedCode = 1;  // marks: the code is also one of setting 265

// Value types of the proposed source.
constexpr WORD kShortValue = 2;
constexpr WORD kWordValue = 3;

// Conflict kinds that take a source away.
constexpr WORD kConflictForbidden = CNS_CLASS_FORBIDDEN;
constexpr WORD kConflictUnavailable = CNS_CLASS_UNAVAILABLE;

// Owns one loaded list, so each early return of dcap_BuildAvailableBins releases both lists. The
// count must stay that of the array, because ddd_FreeRecordArray is given it.
struct BinList {
  DcapBinOption* options = nullptr;
  WORD count = 0;
  ~BinList() {
    if (options != nullptr) ddd_FreeRecordArray(count, options);
  }
};

// Copies at most DCAP_BIN_NAME_CHARS - 1 characters into a zeroed slot.
void PutBinName(WCHAR* slot, LPCWSTR name) {
  std::memset(slot, 0, DCAP_BIN_NAME_CHARS * sizeof(WCHAR));
  // The limit counts the terminator, so a name of 24 characters loses its last one and the slot
  // still ends in zero.
  lstrcpynW(slot, name != nullptr ? name : u"", static_cast<int>(DCAP_BIN_NAME_CHARS));
}

}  // namespace

BOOL dcap_LoadBinList(DescriptionDb* db, WORD ddmid, WORD* count, DcapBinOption** list) {
  // The outputs are cleared before the first check, so a failed call leaves 0 and null, which the
  // BinList destructor relies on.
  if (count != nullptr) *count = 0;
  if (list != nullptr) *list = nullptr;
  if (db == nullptr || count == nullptr || list == nullptr) return FALSE;
  if (ddmid != DDMID_DEFAULT_SOURCE && ddmid != DDMID_PAPER_SOURCE) return FALSE;
  WORD options = 0;
  DescriptionRecord* setting = nullptr;
  WORD status = 0;
  if (!ddd_GetSettingInfo(db, ddmid, nullptr, &options, nullptr, &setting, &status)) return FALSE;
  // Only the option count is needed from the setting, so its record is given back at once.
  ddd_ReleaseRecord(setting);
  // A setting without options is a success with a null list, not a failure.
  if (options == 0) return TRUE;
  // GPTR zeroes the array: marks start at 0, and if a later option fails, the names not yet read
  // are null when the array is freed.
  auto* entries = static_cast<DcapBinOption*>(GlobalAlloc(GPTR, sizeof(DcapBinOption) * options));
  if (entries == nullptr) return FALSE;
  for (WORD i = 0; i < options; ++i) {
    void* value = nullptr;
    WORD type = 0;
    // Options are numbered from 1, the array from 0, so entries[0] receives option 1.
    if (ddd_GetOptionValueCopy(db->model, db->companion, ddmid, static_cast<WORD>(i + 1),
                               &entries[i].name, &value, &type) != DDD_OK) {
      ddd_FreeRecordArray(options, entries);
      return FALSE;
    }
    WORD code = 0;
    // An option without a value keeps code 0. The value is a copy and is freed here, while the
    // name stays with the entry.
    if (value != nullptr) {
      std::memcpy(&code, value, sizeof code);
      GlobalFree(value);
    }
    entries[i].code = code;
  }
  *count = options;
  *list = entries;
  return TRUE;
}

BOOL dcap_BuildAvailableBins(HANDLE printer, DescriptionDb* db, SettingsBuffer* settings,
                             PrinterData* printerData, WORD* count, DcapAvailableBin** bins) {
  if (count != nullptr) *count = 0;
  if (bins != nullptr) *bins = nullptr;
  if (count == nullptr || bins == nullptr) return FALSE;
  BinList sources;
  BinList driverSources;
  if (!dcap_LoadBinList(db, DDMID_DEFAULT_SOURCE, &sources.count, &sources.options) ||
      !dcap_LoadBinList(db, DDMID_PAPER_SOURCE, &driverSources.count, &driverSources.options)) {
    return FALSE;
  }
  // Marks the codes both settings offer: with sources 1, 7, 15 and driver sources 7, 20, only 7 is
  // marked.
  for (WORD i = 0; i < sources.count; ++i) {
    for (WORD j = 0; j < driverSources.count; ++j) {
      if (driverSources.options[j].code == sources.options[i].code)
        sources.options[i].marks = kSharedCode;
    }
  }
  if (sources.count == 0) return TRUE;
  // Sized for the case that no source is dropped; the entries past found stay unused.
  auto* available =
      static_cast<DcapAvailableBin*>(GlobalAlloc(GPTR, sizeof(DcapAvailableBin) * sources.count));
  if (available == nullptr) return FALSE;
  WORD found = 0;
  for (WORD i = 0; i < sources.count; ++i) {
    const DcapBinOption& source = sources.options[i];
    const bool shared = source.marks == kSharedCode;
    // Each source gets a fresh list, so the status read below belongs to this source alone.
    ConflictList* conflicts = cns_CreateConflictList();
    ULONGLONG value = source.code;
    // A shared code is proposed as a change of setting 265 with a WORD value, the others as a
    // change of setting 13 with a SHORT value.
    const WORD status =
        conflicts == nullptr
            ? CNS_ERROR
            : cns_CheckChange(CNS_MODE_CHECK, printer, db, settings, printerData, nullptr,
                              shared ? DDMID_PAPER_SOURCE : DDMID_DEFAULT_SOURCE,
                              shared ? kWordValue : kShortValue, &value, conflicts, nullptr, 0);
    // The status has to be read before the list is freed on the next line.
    const WORD kind = conflicts != nullptr ? conflicts->status : 0;
    cns_FreeConflictList(conflicts);
    // A check that could not run fails the whole call instead of giving a list that silently lacks
    // a source.
    if (status != CNS_OK) {
      GlobalFree(available);
      return FALSE;
    }
    if (kind == kConflictForbidden || kind == kConflictUnavailable) continue;
    available[found].code = source.code;
    // The limit of 25 includes the terminator, so 24 characters of the name are kept.
    lstrcpynW(available[found].name, source.name != nullptr ? source.name : u"", 25);
    ++found;
  }
  if (found == 0) {
    // Nothing is handed out for an empty result, so the caller gets count 0 with a null pointer
    // and success.
    GlobalFree(available);
    available = nullptr;
  }
  *count = found;
  *bins = available;
  return TRUE;
}

// The list is built even when only the count is asked for, because the count depends on the
// constraint checks. No available source answers 0, not DCAP_FAILED.
DWORD dcap_Bins(HANDLE printer, WORD code, PVOID output, DWORD have, SettingsBuffer* settings,
                PrinterData* printerData, DescriptionDb* db) {
  if ((have & DCAP_HAVE_ALL) != DCAP_HAVE_ALL || db == nullptr) return DCAP_FAILED;
  WORD count = 0;
  DcapAvailableBin* bins = nullptr;
  if (!dcap_BuildAvailableBins(printer, db, settings, printerData, &count, &bins))
    return DCAP_FAILED;
  if (output != nullptr) {
    for (WORD i = 0; i < count; ++i) {
      if (code == DC_BINS) {
        static_cast<WORD*>(output)[i] = bins[i].code;
      } else {
        // Slots follow each other without a gap, 24 characters apart, so the third name starts at
        // character 48.
        PutBinName(static_cast<WCHAR*>(output) + static_cast<size_t>(i) * DCAP_BIN_NAME_CHARS,
                   bins[i].name);
      }
    }
  }
  if (bins != nullptr) GlobalFree(bins);
  return count;
}
