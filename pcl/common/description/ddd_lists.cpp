// The lists device capabilities and the property pages show: the papers of
// the paper size setting, merged with the printer's spooler forms and the
// user-defined papers, and the resolutions of the resolution setting.
#include "description/ddd_internal.h"

#include "description/ddd_db.h"
#include "ddmid.h"
#include "stores/pds.h"
#include "util/pxlres_ids.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr DWORD kNameChars = 64;

bool HasFiles(const DescriptionDb* db) {
  return db != nullptr && db->model != nullptr && db->companion != nullptr;
}

// The option count of a document setting; 0 when it cannot be read.
WORD OptionCount(const DescriptionDb* db, WORD ddmid) {
  DescriptionRecord* record = nullptr;
  if (ddd_GetRecord(1, db->model, db->companion, DDD_KIND_DOCUMENT_SETTING, ddmid, 0, &record) !=
      DDD_OK)
    return 0;
  WORD count = static_cast<SettingRecord*>(record)->optionCount;
  ddd_FreeRecord(&record, -1);
  return count;
}

// Copies at most kNameChars characters of text (at most `chars` of them
// read) into an entry's name.
void SetName(PaperListEntry& entry, LPCWSTR text, DWORD chars = kNameChars) {
  DWORD n = 0;
  for (; text != nullptr && n < std::min(chars, kNameChars) && text[n] != 0; ++n)
    entry.name[n] = text[n];
  entry.name[n] = 0;
}

// The 1-based number of the first form named exactly name; 0 for none.
DWORD FormNamed(const FORM_INFO_1W* forms, DWORD count, LPCWSTR name) {
  if (name == nullptr) return 0;
  for (DWORD i = 0; i < count; ++i) {
    if (forms[i].pName != nullptr && lstrcmpW(forms[i].pName, name) == 0) return i + 1;
  }
  return 0;
}

// Whether a paper name format takes exactly the user's name as its text
// and the two sizes as its numbers, so that filling it reads no argument
// as another type.
bool IsUserPaperFormat(LPCWSTR format) {
  std::array<UtlFormatItem, UTL_FORMAT_MAX_ITEMS> items{};
  INT placeholders = 0;
  INT count = utl_ParseFormatItems(format, items.data(), &placeholders);
  for (INT i = 0; i < count; ++i) {
    const UtlFormatItem& item = items[i];
    if (item.kind == UTL_ITEM_TEXT) continue;
    if (item.argument > 2) return false;
    if ((item.argument == 0) != (item.kind == UTL_ITEM_STRING)) return false;
  }
  return true;
}

// Code, size and name of a user-defined paper: the spooler form named like
// the paper record gives the code and size, the user's name for the slot
// and the sizes in millimetres give the name. Without such a form the
// entry keeps the paper's own code and smallest size.
bool FillUserPaper(PaperListEntry& entry, const PaperRecord* paper, INT slot,
                   const FORM_INFO_1W* forms, DWORD formCount, HMODULE resources,
                   SettingsBuffer* settings, PrinterData* printerData) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  if (dm_GetValue(static_cast<WORD>(DDMID_FIRST_USER_PAPER_NAME + slot), settings, printerData,
                  &type, &size, &value) != DMA_STATUS_OK ||
      type != 6 || value == 0 || size < 0) {
    return false;
  }
  WCHAR userName[kNameChars + 1] = {};
  LPCWSTR stored = nullptr;
  std::memcpy(&stored, &value, sizeof stored);
  DWORD storedChars = static_cast<DWORD>(size) / sizeof(WCHAR);
  for (DWORD i = 0; i < std::min(storedChars, kNameChars) && stored[i] != 0; ++i)
    userName[i] = stored[i];

  entry.code = paper->id;
  entry.width = paper->size.a;
  entry.length = paper->size.b;
  if (DWORD form = FormNamed(forms, formCount, paper->name); form != 0) {
    entry.code = static_cast<WORD>(form);
    entry.width = forms[form - 1].Size.cx / 100;
    entry.length = forms[form - 1].Size.cy / 100;
  }
  WCHAR format[256] = {};
  if (LoadStringW(resources, IDS_USER_PAPER_FORMAT, format, 256) <= 0 ||
      !IsUserPaperFormat(format)) {
    SetName(entry, userName);
    return true;
  }
  WCHAR text[1024] = {};
  utl_FormatMessage(text, 1024, format, userName, INT(entry.width / 10), INT(entry.length / 10));
  SetName(entry, text);
  return true;
}

// One entry of the paper list from option `position` of the paper size
// setting; false when the option, its paper or a user paper's name cannot
// be read.
bool FillPaper(PaperListEntry& entry, DescriptionDb* db, WORD position, HANDLE printer,
               const FORM_INFO_1W* forms, DWORD formCount, HMODULE resources,
               SettingsBuffer* settings, PrinterData* printerData) {
  WORD kind = 0;
  DescriptionRecord* option = nullptr;
  if (ddd_GetOptionByPosition(0, db->model, db->companion, DDMID_PAPER_SIZE, position, &kind,
                              &option) != DDD_OK) {
    return false;
  }
  WORD linkedKind = 0;
  DescriptionRecord* linked = nullptr;
  bool filled =
      ddd_GetLinkedRecord(0, db->model, db->companion, option, &linkedKind, &linked) == DDD_OK &&
      linked->kind == DDD_KIND_PAPER;
  if (filled) {
    auto* paper = static_cast<const PaperRecord*>(linked);
    INT slot = dm_UserPaperSlotFromCode(paper->id);
    if (slot >= 0) {
      filled =
          FillUserPaper(entry, paper, slot, forms, formCount, resources, settings, printerData);
    } else {
      entry.width = paper->size.a;
      entry.length = paper->size.b;
      SetName(entry, ddd_GetRecordName(option));
      entry.code = paper->id;
      // A paper whose code is no built-in form goes by the form of its name.
      if (!pds_IsBuiltinForm(printer, paper->id)) {
        if (DWORD form = FormNamed(forms, formCount, paper->name); form != 0)
          entry.code = static_cast<WORD>(form);
      }
    }
  }
  ddd_FreeRecord(&linked, -1);
  ddd_FreeRecord(&option, -1);
  return filled;
}

}  // namespace

WORD ddd_BuildPaperList(HANDLE printer, SettingsBuffer* settings, PrinterData* printerData,
                        DescriptionDb* db, PaperListEntry* entries) {
  if (!HasFiles(db)) return 0;
  WORD count = OptionCount(db, DDMID_PAPER_SIZE);
  if (count == 0 || entries == nullptr) return count;
  FORM_INFO_1W* forms = nullptr;
  DWORD bytes = 0;
  DWORD formCount = 0;
  if (pds_EnumForms(printer, &forms, &bytes, &formCount) != PDS_OK) return count;
  HMODULE resources = utl_GetResourceModule();
  bool complete = resources != nullptr;
  for (WORD i = 1; complete && i <= count; ++i) {
    PaperListEntry entry{};
    complete = FillPaper(entry, db, i, printer, forms, formCount, resources, settings, printerData);
    if (complete) entries[i - 1] = entry;
  }
  GlobalFree(forms);
  return complete ? count : 0;
}

WORD ddd_GetResolutionList(DescriptionDb* db, ResolutionEntry* entries) {
  if (!HasFiles(db)) return 0;
  WORD count = OptionCount(db, DDMID_RESOLUTION_PAIR);
  if (count == 0 || entries == nullptr) return count;
  for (WORD i = 1; i <= count; ++i) {
    WORD kind = 0;
    DescriptionRecord* option = nullptr;
    if (ddd_GetOptionByPosition(0, db->model, db->companion, DDMID_RESOLUTION_PAIR, i, &kind,
                                &option) != DDD_OK) {
      return 0;
    }
    const TypedValue& value = static_cast<OptionRecord*>(option)->value;
    bool whole = value.value != nullptr && value.length >= 4;
    if (whole) {
      DWORD number = 0;
      std::memcpy(&number, value.value, 4);
      entries[i - 1].low = LOWORD(number);
      entries[i - 1].high = HIWORD(number);
    }
    ddd_FreeRecord(&option, -1);
    if (!whole) return 0;
  }
  return count;
}
