// The paper capabilities: the paper list (codes, sizes, names), the
// smallest and largest paper, and the names of every paper the description
// knows.
#include "settings/dcap.h"

#include "description/ddd_db.h"
#include "ddmid.h"

#include <algorithm>
#include <cstring>

namespace {

// The paper list of the settings in a work array of its own.
struct PaperList {
  PaperListEntry* entries = nullptr;
  WORD count = 0;
  ~PaperList() {
    if (entries != nullptr) GlobalFree(entries);
  }
  // Builds the list; false when it is empty or cannot be built.
  bool Build(HANDLE printer, SettingsBuffer* settings, PrinterData* printerData,
             DescriptionDb* db) {
    const WORD wanted = ddd_BuildPaperList(printer, settings, printerData, db, nullptr);
    if (wanted == 0) return false;
    entries = static_cast<PaperListEntry*>(GlobalAlloc(GPTR, sizeof(PaperListEntry) * wanted));
    if (entries == nullptr) return false;
    count = ddd_BuildPaperList(printer, settings, printerData, db, entries);
    // The list follows the description's options, so both builds agree;
    // a longer second list would not fit the work array.
    return count != 0 && count <= wanted;
  }
};

// Copies at most slotChars characters of name into a slot padded with
// zeros (not terminated when the name fills it).
void PutName(WCHAR* slot, DWORD slotChars, LPCWSTR name) {
  std::memset(slot, 0, slotChars * sizeof(WCHAR));
  for (DWORD i = 0; i < slotChars && name != nullptr && name[i] != 0; ++i) slot[i] = name[i];
}

}  // namespace

DWORD dcap_Papers(HANDLE printer, WORD code, PVOID output, DWORD have, SettingsBuffer* settings,
                  PrinterData* printerData, DescriptionDb* db) {
  if ((have & DCAP_HAVE_ALL) != DCAP_HAVE_ALL || db == nullptr) return DCAP_FAILED;
  if (output == nullptr) {
    const WORD count = ddd_BuildPaperList(printer, settings, printerData, db, nullptr);
    return count != 0 ? count : DCAP_FAILED;
  }
  PaperList list;
  if (!list.Build(printer, settings, printerData, db)) return DCAP_FAILED;
  for (WORD i = 0; i < list.count; ++i) {
    const PaperListEntry& e = list.entries[i];
    switch (code) {
      case DC_PAPERS:
        static_cast<WORD*>(output)[i] = e.code;
        break;
      case DC_PAPERSIZE:
        static_cast<POINT*>(output)[i] = POINT{e.width, e.length};
        break;
      case DC_PAPERNAMES:
        PutName(static_cast<WCHAR*>(output) + static_cast<size_t>(i) * DCAP_PAPER_NAME_CHARS,
                DCAP_PAPER_NAME_CHARS, e.name);
        break;
      default:
        return DCAP_FAILED;
    }
  }
  return list.count;
}

DWORD dcap_Extent(HANDLE printer, WORD code, PVOID, DWORD have, SettingsBuffer* settings,
                  PrinterData* printerData, DescriptionDb* db) {
  if ((have & DCAP_HAVE_ALL) != DCAP_HAVE_ALL || db == nullptr) return DCAP_FAILED;
  PaperList list;
  if (!list.Build(printer, settings, printerData, db)) return DCAP_FAILED;
  const bool largest = code == DC_MAXEXTENT;
  LONG width = list.entries[0].width;
  LONG length = list.entries[0].length;
  for (WORD i = 1; i < list.count; ++i) {
    const PaperListEntry& e = list.entries[i];
    width = largest ? std::max(width, e.width) : std::min(width, e.width);
    length = largest ? std::max(length, e.length) : std::min(length, e.length);
  }
  return (static_cast<DWORD>(length) & 0xFFFF) << 16 | (static_cast<DWORD>(width) & 0xFFFF);
}

DWORD dcap_MediaReady(HANDLE, WORD, PVOID output, DWORD have, SettingsBuffer*, PrinterData*,
                      DescriptionDb* db) {
  if ((have & DCAP_HAVE_DESCRIPTION) == 0 || db == nullptr) return DCAP_FAILED;
  WORD kind = 0;
  WORD id = 0;
  ddd_MapSettingToRecord(DDB_PAPER_SETTING, nullptr, &kind, &id);
  DescriptionRecord* record = nullptr;
  if (ddd_GetRecordById(0, db->model, db->companion, kind, id, 0, &record) != DDD_OK ||
      record == nullptr) {
    return DCAP_FAILED;
  }
  WORD count = 0;
  if (kind == DDD_KIND_PRINTER_SETTING || kind == DDD_KIND_DOCUMENT_SETTING)
    count = static_cast<const SettingRecord*>(record)->optionCount;
  ddd_FreeRecord(&record, -1);
  if (output == nullptr) return count;
  for (WORD option = 1; option <= count; ++option) {
    LPWSTR name = nullptr;
    if (ddd_GetRecordString(db->model, db->companion, kind, id, option, &name) != DDD_OK ||
        name == nullptr) {
      return DCAP_FAILED;
    }
    PutName(static_cast<WCHAR*>(output) + static_cast<size_t>(option - 1) * DCAP_PAPER_NAME_CHARS,
            DCAP_PAPER_NAME_CHARS, name);
    GlobalFree(name);
  }
  return count;
}
