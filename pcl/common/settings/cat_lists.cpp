// Option lists: the values a setting's control offers, each with its name
// and the icon of its picture, from the catalogue's handlers or the
// description; user-defined sizes and the trays' custom sizes get labels
// with their dimensions.
#include "settings/cat.h"

#include "description/ddd_db.h"
#include "ddmid.h"
#include "description/dm.h"
#include "stores/stp.h"
#include "util/utl.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// cat_CreateOptionList gathers the names for this one setting from the stamp store, and FillItem
// splits them into pointers for the handler.
constexpr WORD kStampListId = DDMID_STAMP_LIST_NAME;
constexpr UINT kIdsInchSize = 9247;
constexpr UINT kIdsMillimetreSize = 703;
constexpr INT kPatternChars = 256;
// Room a size label has beyond the paper's name: a name of 6 characters gives a label of at most
// 71, plus the NUL.
constexpr INT kLabelExtraChars = 65;
// Matches the 20 slots that cat_FindUserPaperSlot searches.
constexpr INT kUserPaperSlots = 20;
// The value of the trays' custom-size item.
constexpr WORD kTrayCustomSize = 275;
// Both ends belong to the range, so it covers ten settings.
constexpr WORD kFirstTraySize = 6145;
constexpr WORD kLastTraySize = 6154;

// The preset colours of colour choices 1-7.
constexpr COLORREF kPresetColors[] = {0x0033FF, 0x3399FF, 0x00CCFF, 0x658963,
                                      0xCC6633, 0x93518D, 0x000000};

// Picks the lists whose items cat_FillOptionItems relabels with dimensions once they are filled.
bool IsPaperList(WORD ddmid) {
  return ddmid == DDMID_PAPER_SIZE || ddmid == DDMID_OUTPUT_SIZE || ddmid == DDMID_PAPER_SIZE_2 ||
         (ddmid >= kFirstTraySize && ddmid <= kLastTraySize);
}

// The mask is tested per operation, so an entry with a handler may still take its list head or its
// items from the description.
bool HasOp(const CatalogueEntry* entry, DWORD op) {
  return entry != nullptr && entry->attribute != nullptr && entry->attribute->handler != nullptr &&
         (entry->attribute->mask & op) != 0;
}

// The stamp names of extra as an array of pointers into its block.
std::vector<LPCWSTR> SplitNames(const OptionListExtra* extra) {
  // The block holds the names one after another, each with its NUL. For "A", "BC" and a count of 2
  // the pointers are at characters 0 and 2. They point into extra->names and are good only while
  // that block lives.
  std::vector<LPCWSTR> names;
  if (extra == nullptr || extra->names == nullptr) return names;
  LPCWSTR p = extra->names;
  // An empty name ends the walk early, so the result can be shorter than count.
  for (DWORD i = 0; i < extra->count && *p != 0; ++i) {
    names.push_back(p);
    p += std::char_traits<char16_t>::length(p) + 1;
  }
  return names;
}

// Works on a partly filled array too: cat_FillOptionItems allocates it zeroed, so items that were
// never reached hold only nulls. itemCount must still be the count the array was allocated with.
void FreeItems(OptionList* list) {
  if (list->items == nullptr) return;
  for (INT i = 0; i < list->itemCount; ++i) {
    OptionItem& item = list->items[i];
    if (item.name != nullptr) GlobalFree(item.name);
    if (item.icon != nullptr) DestroyIcon(item.icon);
    // The palette serves only to draw the item's icon, which goes here too.
    if (item.palette != nullptr) DeleteObject(item.palette);
    // Only text values are allocations. A pair's limits are numbers whatever valueType says, since
    // its third item may have set the type last.
    if (list->valueType == VALTYPE_STRING && list->listStyle != CAT_LIST_PAIR && item.value != 0)
      GlobalFree(reinterpret_cast<void*>(item.value));
  }
  GlobalFree(list->items);
  list->items = nullptr;
}

// Item i from the handler or option i + 1 of the description.
bool FillItem(DescriptionDb* db, WORD ddmid, OptionList* head, HMODULE resources,
              const CatalogueEntry* entry, const LPCWSTR* names, OptionListExtra* extra, INT i) {
  // Name, value and type are gathered in locals first and reach the item only once they have been
  // checked. When this returns false, cat_FillOptionItems drops the whole list.
  OptionItem& item = head->items[i];
  LPWSTR name = nullptr;
  ULONGLONG value = 0;
  WORD type = 0;
  const BYTE* picture = nullptr;
  DWORD pictureSize = 0;
  DescriptionRecord* option = nullptr;
  if (HasOp(entry, CAT_OP_LIST_ITEM)) {
    std::vector<LPCWSTR> stampNames;
    // The names the caller passed are replaced for the stamp list. The vector is declared outside
    // this block because the handler still reads through it below.
    if (ddmid == kStampListId) {
      stampNames = SplitNames(extra);
      names = stampNames.data();
    }
    // A name the handler returns, and a value of type VALTYPE_STRING, must be GlobalAlloc memory
    // of their own, because the list frees them with GlobalFree. Items made this way get no
    // picture.
    CatListItemArgs args{resources, &name, &value, &type, static_cast<WORD>(i), names, extra};
    if (!entry->attribute->handler(db, CAT_OP_LIST_ITEM, ddmid, &args)) return false;
  } else {
    WORD status = 0;
    if (!ddd_GetOptionValueRecord(db, ddmid, static_cast<WORD>(i + 1), &option, &status))
      return false;
    const void* stored = nullptr;
    LPCWSTR storedName = nullptr;
    const PictureBlockRecord* block = nullptr;
    ddd_GetOptionFields(option, &stored, &storedName, &type, &block);
    // The list keeps a copy because the record's reference is given up before this function
    // returns. An option without a name is allowed; a name that cannot be copied is a failure.
    name = storedName != nullptr ? ddd_DupText(storedName, 0xFFFF) : nullptr;
    if (storedName != nullptr && name == nullptr) {
      ddd_FreeRecordRef(&option);
      return false;
    }
    // A text is duplicated and its pointer kept in value, while any other type is stored as a
    // number. An option with no stored value keeps 0.
    if (type == VALTYPE_STRING) {
      if (stored != nullptr) {
        LPWSTR text = ddd_DupText(static_cast<LPCWSTR>(stored), 0xFFFF);
        if (text == nullptr) {
          if (name != nullptr) GlobalFree(name);
          ddd_FreeRecordRef(&option);
          return false;
        }
        value = reinterpret_cast<ULONGLONG>(text);
      }
    } else if (stored != nullptr) {
      cat_StoreTypedValue(type, &value, stored);
    }
    if (block != nullptr && block->picture.bytes != nullptr) {
      picture = block->picture.bytes;
      pictureSize = block->picture.size;
    }
  }
  // The list's value type says whether its slots hold texts the list owns,
  // so its items are all texts or all numbers; a pair's two limits are
  // numbers (its third item keeps no value). A damaged description can break
  // either: such a list would lose its texts or hand a number out as one.
  const bool text = type == VALTYPE_STRING;
  const bool unsound = head->listStyle == CAT_LIST_PAIR
                           ? i < 2 && text
                           : i > 0 && text != (head->valueType == VALTYPE_STRING);
  // Nothing has reached the item yet, so FreeItems would not find these and they are freed here.
  // In a plain list, a number as item 1 after a text as item 0 ends up here.
  if (unsound) {
    if (name != nullptr) GlobalFree(name);
    if (text && value != 0) GlobalFree(reinterpret_cast<void*>(value));
    if (option != nullptr) ddd_FreeRecordRef(&option);
    return false;
  }
  // From here the list owns the name and the text, and a failure further down leaves them to
  // FreeItems. That needs valueType set together with the value, since it decides whether the
  // value is freed.
  item.name = name;
  head->valueType = type;
  item.value = head->listStyle == CAT_LIST_PAIR && i == 2 ? 0 : value;
  if (head->listStyle == CAT_LIST_PAIR && i == 2 && type == VALTYPE_STRING && value != 0)
    GlobalFree(reinterpret_cast<void*>(value));
  bool ok = true;
  if (picture != nullptr) {
    // The picture block is the description's: work on a copy, since the
    // icon maker halves the height in place.
    std::vector<BYTE> copy(picture, picture + pictureSize);
    ok = cat_CreateIconFromDib(resources, copy.data(), pictureSize, &item.icon, &item.palette) !=
         FALSE;
  }
  // The reference is held until the picture has been used, because the picture was reached through
  // this record. A failed icon still passes here before false is returned.
  if (option != nullptr) ddd_FreeRecordRef(&option);
  return ok;
}

std::u16string Number(LPCWSTR format, UINT a, UINT b) {
  // Two numbers of ten digits, the dot and the NUL take 23 characters at most, even zero-padded. A
  // format with a single field ignores b.
  WCHAR text[32] = {};
  wsprintfW(text, format, a, b);
  return text;
}

// A dimension in 0.1 mm as the unit options show it.
std::u16string Dimension(LONG tenthMm, const INT* unitOptions) {
  // unitOptions[0] selects inches and unitOptions[1], read only then, a single decimal. 827
  // hundredths give "8.2" with it and "8.27" without; 805 give "8.05". Millimetres are whole: 2159
  // gives "215". Digits are cut off, not rounded.
  if (unitOptions[0] != 0) {
    const UINT hundredths = static_cast<UINT>(utl_TenthMmToHundredthInch(tenthMm));
    return unitOptions[1] != 0 ? Number(u"%u.%u", hundredths / 100, (hundredths % 100) / 10)
                               : Number(u"%u.%02u", hundredths / 100, hundredths % 100);
  }
  return Number(u"%u", static_cast<UINT>(tenthMm) / 10, 0);
}

bool Relabel(OptionItem& item, HMODULE resources, SettingsBuffer* settings,
             PrinterData* printerData, const PaperChoice& paper, const INT* unitOptions) {
  // The new label is made before the old name is freed, so on failure the item still has a valid
  // name for FreeItems to release.
  LPWSTR label = cat_FormatCustomSizeText(resources, settings, printerData, &paper, unitOptions);
  if (label == nullptr) return false;
  if (item.name != nullptr) GlobalFree(item.name);
  item.name = label;
  return true;
}

bool LabelUserPapers(OptionList* list, HMODULE resources, SettingsBuffer* settings,
                     PrinterData* printerData, const INT* unitOptions) {
  // Once every slot has been labelled no further item can need it, so the rest of the list is not
  // searched.
  INT labelled = 0;
  for (INT i = 0; i < list->itemCount && labelled < kUserPaperSlots; ++i) {
    OptionItem& item = list->items[i];
    PaperChoice paper{};
    WCHAR defaultName[UTL_USER_PAPER_NAME_CHARS] = {};
    WORD w = 0, l = 0, n = 0;
    // Serves only as the test for a user-defined size; the ids are not used, as
    // cat_GetUserPaperSize looks them up again. Other papers keep the name they came with.
    if (!cat_FindUserPaperSlot(&item.value, list->valueType, &w, &l, &n, defaultName)) continue;
    if (!cat_GetUserPaperSize(settings, printerData, &item.value, list->valueType, &paper,
                              defaultName) ||
        !Relabel(item, resources, settings, printerData, paper, unitOptions))
      return false;
    ++labelled;
  }
  return true;
}

bool LabelTrayCustomSize(OptionList* list, HMODULE resources, SettingsBuffer* settings,
                         PrinterData* printerData, const INT* unitOptions) {
  WORD widthId = 0, lengthId = 0;
  // A list with no width and length settings of its own has nothing to label, which counts as
  // success.
  if (!utl_GetTraySettingPair(list->ddmid, &widthId, &lengthId)) return true;
  for (INT i = 0; i < list->itemCount; ++i) {
    OptionItem& item = list->items[i];
    // Only the first item with this value is labelled, since the function returns from inside the
    // loop.
    if (cat_ValueToUInt(list->valueType, &item.value) != kTrayCustomSize) continue;
    WORD type = 0;
    LONG size = 0;
    ULONGLONG width = 0, length = 0;
    if (dm_GetValue(widthId, settings, printerData, &type, &size, &width) != 0) return false;
    const INT w = cat_ValueToInt(type, &width);
    if (dm_GetValue(lengthId, settings, printerData, &type, &size, &length) != 0) return false;
    const INT l = cat_ValueToInt(type, &length);
    // The item has no paper name, but cat_FormatCustomSizeText refuses a null one, so it gets an
    // empty text.
    WCHAR empty[1] = {};
    const PaperChoice paper{kTrayCustomSize, static_cast<SHORT>(w), static_cast<SHORT>(l), empty};
    return Relabel(item, resources, settings, printerData, paper, unitOptions);
  }
  return true;
}

}  // namespace

OptionList* cat_CreateOptionList(HANDLE printer, DescriptionDb* db, WORD ddmid, HMODULE resources,
                                 WORD countHint, SettingsBuffer* /*settings*/,
                                 PrinterData* /*printerData*/, const CatalogueEntry** entryOut,
                                 OptionListExtra* extra) {
  // Makes the list's head only; the items come from cat_FillOptionItems. The entry is cleared
  // first and set only on success, so a caller never sees an entry without a list.
  if (entryOut != nullptr) *entryOut = nullptr;
  const CatalogueEntry* entry = cat_FindEntry(ddmid);
  if (entry == nullptr) return nullptr;
  auto* head = static_cast<OptionList*>(GlobalAlloc(GPTR, sizeof(OptionList)));
  if (head == nullptr) return nullptr;
  head->itemCount = -1;
  if (ddmid == kStampListId) {
    // The stored stamps' names: once for the size, once into a block.
    if (extra == nullptr) {
      GlobalFree(head);
      return nullptr;
    }
    DWORD size = 0, count = 0;
    // With no buffer the call only reports the size and count. A size of 0 means there are no
    // names, and then there is no list either.
    stp_ListStampNames(printer, nullptr, &count, &size, db);
    if (size == 0) {
      GlobalFree(head);
      return nullptr;
    }
    // The zeroed extra character leaves an empty name after the last one, which is where
    // SplitNames stops.
    auto* names = static_cast<LPWSTR>(GlobalAlloc(GPTR, size + sizeof(WCHAR)));
    if (names == nullptr || stp_ListStampNames(printer, names, &count, &size, db) != 1) {
      if (names != nullptr) GlobalFree(names);
      GlobalFree(head);
      return nullptr;
    }
    // From here the block belongs to the caller, who must free extra->names even when this
    // function goes on to return null.
    extra->count = count;
    extra->names = names;
    countHint = static_cast<WORD>(count);
  }
  if (!cat_InitOptionList(db, ddmid, resources, head, entry, countHint, extra)) {
    cat_FreeOptionList(head);
    return nullptr;
  }
  if (entryOut != nullptr) *entryOut = entry;
  return head;
}

BOOL cat_InitOptionList(DescriptionDb* db, WORD ddmid, HMODULE resources, OptionList* head,
                        const CatalogueEntry* entry, WORD countHint, OptionListExtra* extra) {
  // Fills the head from the handler or the description. On FALSE the head may already own a name,
  // so the caller must release it with cat_FreeOptionList. Only the description path sets a name.
  if (head == nullptr || entry == nullptr) return FALSE;
  WORD style = 0;
  WORD count = 0;
  if (HasOp(entry, CAT_OP_LIST_HEAD)) {
    CatListHeadArgs args{resources, &style, &count, countHint, extra};
    if (!entry->attribute->handler(db, CAT_OP_LIST_HEAD, ddmid, &args)) return FALSE;
  } else {
    LPCWSTR name = nullptr;
    DescriptionRecord* record = nullptr;
    WORD status = 0;
    if (!ddd_GetSettingInfo(db, ddmid, &style, &count, &name, &record, &status)) return FALSE;
    head->name = name != nullptr ? ddd_DupText(name, 0xFFFF) : nullptr;
    ddd_ReleaseRecord(record);
    if (name != nullptr && head->name == nullptr) return FALSE;
  }
  head->ddmid = ddmid;
  head->listStyle = style;
  // A count of 0 becomes -1, and cat_FillOptionItems refuses such a list.
  head->itemCount = count == 0 ? -1 : count;
  return TRUE;
}

BOOL cat_FillOptionItems(DescriptionDb* db, WORD ddmid, OptionList* head, HMODULE resources,
                         const CatalogueEntry* entry, const LPCWSTR* names, OptionListExtra* extra,
                         SettingsBuffer* settings, PrinterData* printerData,
                         const INT* unitOptions) {
  // All or nothing: after a failure the list has no items, but its head stays valid and is still
  // the caller's to free.
  if (head == nullptr || head->itemCount <= 0) return FALSE;
  head->items = static_cast<OptionItem*>(
      GlobalAlloc(GPTR, static_cast<size_t>(head->itemCount) * sizeof(OptionItem)));
  if (head->items == nullptr) return FALSE;
  for (INT i = 0; i < head->itemCount; ++i) {
    if (!FillItem(db, ddmid, head, resources, entry, names, extra, i)) {
      FreeItems(head);
      return FALSE;
    }
  }
  // Labelling comes last because it finds the items by their values and reads them with the list's
  // final valueType.
  if (IsPaperList(ddmid)) {
    static constexpr INT kMillimetres[2] = {0, 0};
    const INT* units = unitOptions != nullptr ? unitOptions : kMillimetres;
    if (!LabelUserPapers(head, resources, settings, printerData, units) ||
        !LabelTrayCustomSize(head, resources, settings, printerData, units)) {
      FreeItems(head);
      return FALSE;
    }
  }
  return TRUE;
}

OptionList* cat_BuildOptionList(HANDLE printer, DescriptionDb* db, WORD ddmid, HMODULE resources,
                                WORD countHint, const LPCWSTR* names, SettingsBuffer* settings,
                                PrinterData* printerData, const INT* unitOptions) {
  // Runs the two steps, head and then items, with the same entry and extra.
  const CatalogueEntry* entry = nullptr;
  OptionListExtra extra{};
  OptionList* list = cat_CreateOptionList(printer, db, ddmid, resources, countHint, settings,
                                          printerData, &entry, &extra);
  if (list != nullptr && !cat_FillOptionItems(db, ddmid, list, resources, entry, names, &extra,
                                              settings, printerData, unitOptions)) {
    cat_FreeOptionList(list);
    list = nullptr;
  }
  // The stamp names are needed until the last item is filled, and are freed here whether or not
  // the list was built.
  if (extra.names != nullptr) GlobalFree(extra.names);
  return list;
}

BOOL cat_FreeOptionList(OptionList* list) {
  // Also takes a list whose name or items were never set. Names, icons, palettes and text values
  // got from the list end with it.
  if (list == nullptr) return FALSE;
  if (list->name != nullptr) GlobalFree(list->name);
  FreeItems(list);
  GlobalFree(list);
  return TRUE;
}

LPCWSTR cat_GetListName(const OptionList* list) { return list != nullptr ? list->name : nullptr; }
WORD cat_GetListStyle(const OptionList* list) { return list != nullptr ? list->listStyle : 0; }
BOOL cat_SetListStyle(OptionList* list, WORD style) {
  if (list == nullptr) return FALSE;
  list->listStyle = style;
  return TRUE;
}
// -1 stands both for no list and for a list whose description gave no items.
INT cat_GetListCount(const OptionList* list) { return list != nullptr ? list->itemCount : -1; }
// A list fresh from cat_CreateOptionList has a count but no items yet, so the array is tested as
// well as the index.
OptionItem* cat_ItemAtIndex(const OptionList* list, INT index) {
  if (list == nullptr || list->items == nullptr || index < 0 || index >= list->itemCount)
    return nullptr;
  return &list->items[index];
}
OptionItem* cat_GetListItem(const OptionList* list, INT index) {
  return cat_ItemAtIndex(list, index);
}
LPCWSTR cat_GetItemName(const OptionList* list, INT index) {
  const OptionItem* item = cat_ItemAtIndex(list, index);
  return item != nullptr ? item->name : nullptr;
}
HICON cat_GetItemIcon(const OptionList* list, INT index) {
  const OptionItem* item = cat_ItemAtIndex(list, index);
  return item != nullptr ? item->icon : nullptr;
}
HPALETTE cat_GetItemPalette(const OptionList* list, INT index) {
  const OptionItem* item = cat_ItemAtIndex(list, index);
  return item != nullptr ? item->palette : nullptr;
}

// Finds the first item whose name begins with text, with case significant: "Let" finds "Letter".
// An empty text finds the first item that has a name. Checking the length first keeps the
// comparison inside the name.
OptionItem* cat_FindItemByName(const OptionList* list, LPCWSTR text) {
  if (list == nullptr || list->items == nullptr || text == nullptr) return nullptr;
  const size_t length = std::char_traits<char16_t>::length(text);
  for (INT i = 0; i < list->itemCount; ++i) {
    LPCWSTR name = list->items[i].name;
    if (name != nullptr && std::char_traits<char16_t>::length(name) >= length &&
        std::char_traits<char16_t>::compare(name, text, length) == 0)
      return &list->items[i];
  }
  return nullptr;
}

BOOL cat_GetPresetColor(INT choice, COLORREF* color, INT index) {
  if (color == nullptr) return FALSE;
  // An index of -1 means the colour follows from choice: choice 3 gives index 2. Any other index
  // is used as it is and choice is ignored.
  if (index == -1) index = choice >= 1 && choice <= 8 ? choice - 1 : -1;
  if (index < 0 || index >= static_cast<INT>(std::size(kPresetColors))) return FALSE;
  *color = kPresetColors[index];
  return TRUE;
}

LPWSTR cat_FormatCustomSizeText(HMODULE resources, SettingsBuffer* settings,
                                PrinterData* printerData, const PaperChoice* paper,
                                const INT* unitOptions) {
  // Returns a GlobalAlloc text that the caller owns, made of the paper's name, a space and the
  // size, or null on any failure.
  if (resources == nullptr || settings == nullptr || printerData == nullptr || paper == nullptr ||
      paper->name == nullptr || unitOptions == nullptr)
    return nullptr;
  WCHAR pattern[kPatternChars] = {};
  const UINT id = unitOptions[0] != 0 ? kIdsInchSize : kIdsMillimetreSize;
  if (LoadStringW(resources, id, pattern, kPatternChars) <= 0) return nullptr;
  const std::u16string width = Dimension(paper->width, unitOptions);
  const std::u16string length = Dimension(paper->length, unitOptions);
  const size_t nameChars = std::char_traits<char16_t>::length(paper->name);
  const size_t capacity = nameChars + kLabelExtraChars;
  // The pattern's own text counts against the room too: build it apart and
  // cut what does not fit.
  WCHAR sizeText[kPatternChars + 64] = {};
  // The pattern must take exactly two texts, the width first and then the length.
  wsprintfW(sizeText, pattern, width.c_str(), length.c_str());
  // The pattern may open with a space of its own: one space parts the two.
  LPCWSTR size = sizeText;
  while (*size == u' ') ++size;
  std::u16string label = std::u16string(paper->name) + u" " + size;
  if (label.size() > capacity) label.resize(capacity);
  // The block is zeroed and one character longer than the longest label, so the text is terminated
  // even when it was cut to capacity.
  auto* text = static_cast<LPWSTR>(GlobalAlloc(GPTR, (capacity + 1) * sizeof(WCHAR)));
  if (text == nullptr) return nullptr;
  std::char_traits<char16_t>::copy(text, label.c_str(), label.size());
  return text;
}
