// Font choice.
#include "controls/ui_font.h"

#include "description/ddd.h"
#include "description/dm.h"
#include "sheet/ui_session.h"
#include "sheet/ui_snapshot.h"
#include "util/utl.h"

#include <cstring>

namespace {

// Turns the font name held in a setting into one of the installed TrueType records, and writes the
// chosen record back into settings. ui_CollectFontFamilies builds the list through the enumeration
// callback and the description database; the lookups read it from session->fontFamilies. A name is
// tried as a family, then as a device font through its display name, then as the default font, and
// the kind found tells ui_StoreFontRecord which values to override. The LOGFONTW pointers returned
// point into the list's nodes, so they end with ui_FreeFontFamilyList or ui_FreeSessionFonts.
constexpr WORD kDeviceFontKind = 11;
constexpr UINT kIdsFirstDeviceName = 731, kIdsSecondDeviceName = 732;
constexpr UINT kIdsFirstDisplayName = 733, kIdsSecondDisplayName = 734;
constexpr UINT kIdsDefaultFont = 735;
// ui_FindFontForName reports this metric byte as character set 0; other values pass through
// unchanged.
constexpr BYTE kCharSetStoredAsDefault = 200;
// Offsets of the device font's metric data.
constexpr DWORD kCharSetAt = 25;
constexpr DWORD kPitchAt = 30;

// The nine settings of a font choice, in the order they are written.
struct FontSetting {
  // Setting ids for set 1 and set 2; in each row the second is the first plus 53, as in 305 and
  // 358.
  WORD first, second;
  // Decides the byte size that ui_StoreFontRecord passes with the value.
  WORD type;
};
// The order must match values[] in ui_StoreFontRecord, which pairs the two by index. The name has
// to stay at index 0: that entry is read to find the font and is the one skipped for device fonts.
constexpr FontSetting kFontSettings[] = {
    {305, 358, VALTYPE_STRING}, {312, 365, VALTYPE_BYTE}, {313, 366, VALTYPE_BYTE},
    {314, 367, VALTYPE_BYTE},   {315, 368, VALTYPE_BYTE}, {316, 369, VALTYPE_BYTE},
    {317, 370, VALTYPE_BYTE},   {318, 371, VALTYPE_BYTE}, {319, 372, VALTYPE_FONTLONG},
};

// A null name matches nothing, not even another null. lstrcmpW makes the comparison
// case-sensitive.
bool SameName(LPCWSTR a, LPCWSTR b) {
  return a != nullptr && b != nullptr && lstrcmpW(a, b) == 0;
}

// out needs room for UI_FONT_NAME_CHARS characters; a longer string is truncated. An absent or
// empty string gives false.
bool LoadName(HMODULE resources, UINT id, LPWSTR out) {
  return resources != nullptr && LoadStringW(resources, id, out, UI_FONT_NAME_CHARS) > 0;
}

// Frees the record when the scope ends, so the loops can continue or return early without a leak.
// Do not copy a holder that has a record: both copies would free it.
struct RecordHolder {
  DescriptionRecord* record = nullptr;
  ~RecordHolder() {
    if (record != nullptr) ddd_FreeRecord(&record, -1);
  }
};

// The device font record of that name, in index order.
bool FindDeviceFont(DescriptionDb* db, LPCWSTR name, RecordHolder* found) {
  if (db == nullptr || name == nullptr) return false;
  const WORD total = ddd_CountRecords(db->model, kDeviceFontKind);
  // Record indexes start at 1. A record that cannot be read is passed over here, whereas
  // ui_CollectFontFamilies gives up on it.
  for (WORD n = 1; n <= total; ++n) {
    RecordHolder holder;
    if (ddd_GetRecordByIndex(1, db->model, db->companion, kDeviceFontKind, n, &holder.record) != 0 ||
        holder.record == nullptr)
      continue;
    if (SameName(static_cast<DeviceFontRecord*>(holder.record)->name, name)) {
      // Ownership moves to the caller's holder; clearing the local pointer keeps its destructor
      // from freeing the record just handed over.
      found->record = holder.record;
      holder.record = nullptr;
      return true;
    }
  }
  return false;
}

// An offset beyond the metric data, or a font without any, reads as 0, so callers need no length
// check of their own.
BYTE MetricByte(const DeviceFontRecord* font, DWORD at) {
  return font->metrics != nullptr && at < font->metricSize ? font->metrics[at] : 0;
}

}  // namespace

// Returning 1 continues the enumeration and 0 ends it. Fonts that are not TrueType are skipped
// with 1.
int CALLBACK ui_EnumFontFamilyProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD type,
                                   LPARAM lParam) {
  auto* list = reinterpret_cast<UiFontFamilyList*>(lParam);
  if (font == nullptr || list == nullptr) return 0;
  if ((type & TRUETYPE_FONTTYPE) == 0) return 1;
  // GPTR zeroes the node, so next is already null when the node becomes the tail.
  auto* node = static_cast<UiFontNode*>(GlobalAlloc(GPTR, sizeof(UiFontNode)));
  const int length = lstrlenW(font->lfFaceName);
  auto* family = static_cast<LPWSTR>(GlobalAlloc(GPTR, (static_cast<SIZE_T>(length) + 1) * sizeof(WCHAR)));
  // Either allocation may have failed alone, so the other is freed. Stopping here leaves the
  // families gathered so far in the list.
  if (node == nullptr || family == nullptr) {
    if (node != nullptr) GlobalFree(node);
    if (family != nullptr) GlobalFree(family);
    return 0;
  }
  lstrcpyW(family, font->lfFaceName);
  node->family = family;
  node->font = *font;
  // Width 0 lets GDI choose the width from the height; ui_StoreFontRecord later writes this 0 as
  // the ninth setting.
  node->font.lfWidth = 0;
  // Appending keeps the enumeration order, which decides the first family that ui_StoreFontRecord
  // falls back on.
  UiFontNode** tail = &list->nodes;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = node;
  ++list->count;
  return 1;
}

void ui_FreeFontFamilyList(UiFontFamilyList* list) {
  if (list == nullptr) return;
  while (list->nodes != nullptr) {
    // The link is read before its node is freed.
    UiFontNode* next = list->nodes->next;
    if (list->nodes->family != nullptr) GlobalFree(list->nodes->family);
    GlobalFree(list->nodes);
    list->nodes = next;
  }
  if (list->names != nullptr) GlobalFree(list->names);
  GlobalFree(list);
}

UiFontFamilyList* ui_CollectFontFamilies(DescriptionDb* db) {
  if (db == nullptr) return nullptr;
  auto* list = static_cast<UiFontFamilyList*>(GlobalAlloc(GPTR, sizeof(UiFontFamilyList)));
  if (list == nullptr) return nullptr;
  HDC desktop = GetDC(nullptr);
  if (desktop != nullptr) {
    // A null family name enumerates one font for each family. The result is not examined, so an
    // enumeration that was cut short still yields a list.
    EnumFontFamiliesW(desktop, nullptr, ui_EnumFontFamilyProc, reinterpret_cast<LPARAM>(list));
    ReleaseDC(nullptr, desktop);
  }
  const WORD total = ddd_CountRecords(db->model, kDeviceFontKind);
  if (total > 0) {
    // One slot for each record is the upper limit; repeated or missing names leave slots unused at
    // the end, and nameCount tells how many are filled.
    list->names = static_cast<WCHAR(*)[UI_FONT_NAME_CHARS]>(
        GlobalAlloc(GPTR, static_cast<SIZE_T>(total) * sizeof(WCHAR[UI_FONT_NAME_CHARS])));
    if (list->names == nullptr) {
      ui_FreeFontFamilyList(list);
      return nullptr;
    }
  }
  for (WORD n = 1; n <= total; ++n) {
    RecordHolder holder;
    if (ddd_GetRecordByIndex(0, db->model, db->companion, kDeviceFontKind, n, &holder.record) != 0 ||
        holder.record == nullptr) {
      // One unreadable record discards the whole list, families included; the caller gets null,
      // not a partial list.
      ui_FreeFontFamilyList(list);
      return nullptr;
    }
    LPCWSTR name = static_cast<DeviceFontRecord*>(holder.record)->name;
    if (name == nullptr) continue;
    // Names repeat when a font has records for several character sets.
    if (list->nameCount > 0 && SameName(list->names[list->nameCount - 1], name)) continue;
    lstrcpynW(list->names[list->nameCount++], name, UI_FONT_NAME_CHARS);
    ++list->count;
  }
  return list;
}

const LOGFONTW* ui_FindFontRecord(const UiSheetSession* session, LPCWSTR name, WORD* status) {
  WORD ignored = 0;
  if (status == nullptr) status = &ignored;
  if (session == nullptr || name == nullptr) {
    *status = UI_FONT_MISSING_ARGUMENT;
    return nullptr;
  }
  // Only the TrueType nodes are searched. Device names in list->names are not matched here, which
  // is why ui_FindFontForName first translates them to a display name.
  const auto* list = static_cast<const UiFontFamilyList*>(session->fontFamilies);
  if (list == nullptr) {
    *status = UI_FONT_NO_LIST;
    return nullptr;
  }
  for (const UiFontNode* node = list->nodes; node != nullptr; node = node->next) {
    if (SameName(node->font.lfFaceName, name)) {
      *status = UI_FONT_FOUND;
      return &node->font;
    }
  }
  *status = UI_FONT_NOT_FOUND;
  return nullptr;
}

INT ui_DeviceFontName(HMODULE resources, LPWSTR out, LPCWSTR deviceName, LPCWSTR displayName) {
  if (out == nullptr) return 0;
  // Leaves an empty string if no resource string can be loaded below; the result is 1 even then.
  out[0] = 0;
  if (displayName != nullptr && displayName[0] != 0) {
    lstrcpynW(out, displayName, UI_FONT_NAME_CHARS);
    return 1;
  }
  WCHAR first[UI_FONT_NAME_CHARS] = {}, second[UI_FONT_NAME_CHARS] = {};
  UINT shown = kIdsDefaultFont;
  // The second name is loaded only when the first does not match. With no match, shown stays at
  // the default font's string.
  if (LoadName(resources, kIdsFirstDeviceName, first) && SameName(first, deviceName))
    shown = kIdsFirstDisplayName;
  else if (LoadName(resources, kIdsSecondDeviceName, second) && SameName(second, deviceName))
    shown = kIdsSecondDisplayName;
  LoadName(resources, shown, out);
  return 1;
}

const LOGFONTW* ui_FindFontForName(const UiSheetSession* session, DescriptionDb* db, LPCWSTR name,
                                   WORD* kind, BYTE* charSet, BYTE* pitchAndFamily) {
  WORD ignoredKind = 0;
  if (kind == nullptr) kind = &ignoredKind;
  *kind = UI_FONT_NONE;
  if (session == nullptr || name == nullptr) return nullptr;
  WORD status = 0;
  // An installed family of that exact name wins over a device font of the same name. charSet and
  // pitchAndFamily are then left untouched, so callers set them beforehand.
  if (const LOGFONTW* found = ui_FindFontRecord(session, name, &status)) {
    *kind = UI_FONT_TRUETYPE;
    return found;
  }
  HMODULE resources = utl_GetResourceModule();
  WCHAR display[UI_FONT_NAME_CHARS] = {};
  WORD foundKind = UI_FONT_DEFAULT_FOR_UNKNOWN;
  RecordHolder device;
  if (FindDeviceFont(db, name, &device)) {
    const auto* font = static_cast<const DeviceFontRecord*>(device.record);
    ui_DeviceFontName(resources, display, font->name, font->secondName);
    const BYTE set = MetricByte(font, kCharSetAt);
    const BYTE pitch = MetricByte(font, kPitchAt);
    if (charSet != nullptr) *charSet = set == kCharSetStoredAsDefault ? 0 : set;
    // Keeps the family in the high four bits and turns the metric pitch bit into a LOGFONT pitch:
    // bit 0 clear gives 1 (FIXED_PITCH), set gives 2 (VARIABLE_PITCH). For example 0x31 becomes
    // 0x32 and 0x30 becomes 0x31.
    if (pitchAndFamily != nullptr) *pitchAndFamily = static_cast<BYTE>(((pitch & 0xF0) | (pitch & 0x1)) + 1);
    foundKind = UI_FONT_DEVICE;
  } else {
    LoadName(resources, kIdsDefaultFont, display);
  }
  if (const LOGFONTW* shown = ui_FindFontRecord(session, display, &status)) {
    *kind = foundKind;
    return shown;
  }
  // Useful when a device font's display name is not installed. For an unknown name, display
  // already held the default font, so this repeats a lookup that failed. UI_FONT_DEFAULT_FALLBACK
  // therefore goes with a device font whose character set and pitch are already filled in.
  WCHAR fallback[UI_FONT_NAME_CHARS] = {};
  if (LoadName(resources, kIdsDefaultFont, fallback)) {
    if (const LOGFONTW* found = ui_FindFontRecord(session, fallback, &status)) {
      *kind = UI_FONT_DEFAULT_FALLBACK;
      return found;
    }
  }
  return nullptr;
}

namespace {

const LOGFONTW* FindFontOfSetting(const UiSheetSession* session, SettingsBuffer* settings,
                                  PrinterData* printerData, WORD nameSetting, WORD* kind,
                                  BYTE* charSet, BYTE* pitchAndFamily) {
  if (kind != nullptr) *kind = UI_FONT_NONE;
  WORD type = 0;
  LONG size = 0;
  ULONGLONG slot = 0;
  if (session == nullptr ||
      dm_GetValue(nameSetting, settings, printerData, &type, &size, &slot) != DMA_STATUS_OK ||
      type != VALTYPE_STRING)
    return nullptr;
  // The slot carries the address of the string, which is why the type is checked before the cast.
  return ui_FindFontForName(session, session->db,
                            reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(slot)), kind, charSet,
                            pitchAndFamily);
}

}  // namespace

const LOGFONTW* ui_FindFontForSetting(HWND dialog, const UiSheetSession* session, WORD nameSetting,
                                      WORD* kind, BYTE* charSet, BYTE* pitchAndFamily) {
  if (kind != nullptr) *kind = UI_FONT_NONE;
  SettingsBuffer* settings = nullptr;
  PrinterData* printerData = nullptr;
  if (!ui_GetSheetBuffers(dialog, &settings, &printerData)) return nullptr;
  return FindFontOfSetting(session, settings, printerData, nameSetting, kind, charSet,
                           pitchAndFamily);
}

INT ui_StoreFontRecord(const UiSheetSession* session, WORD** ids, INT* count,
                       SettingsBuffer* settings, PrinterData* printerData, INT set) {
  if (ids != nullptr) *ids = nullptr;
  if (count != nullptr) *count = 0;
  // The outputs are cleared before this test, so a caller that passed them sees null and 0 on
  // every failure.
  if (session == nullptr || ids == nullptr || count == nullptr || (set != 1 && set != 2)) return 0;
  const WORD nameSetting = set == 1 ? kFontSettings[0].first : kFontSettings[0].second;
  WORD kind = UI_FONT_NONE;
  BYTE charSet = 0, pitch = 0;
  const LOGFONTW* found =
      FindFontOfSetting(session, settings, printerData, nameSetting, &kind, &charSet, &pitch);
  // With no match, the first family is taken as a TrueType choice, so its name is written over the
  // stored one.
  if (found == nullptr) {
    const auto* list = static_cast<const UiFontFamilyList*>(session->fontFamilies);
    if (list != nullptr && list->nodes != nullptr) {
      found = &list->nodes->font;
      kind = UI_FONT_TRUETYPE;
    }
  }
  // With no font at all nothing is written, yet the result is 1 with *ids null and *count 0.
  if (found == nullptr) return 1;
  // A copy, because the device values below must not change the shared list record. It must also
  // outlive the writes, since values[0] points to its face name.
  LOGFONTW font = *found;
  // The fallback kind counts as device because it is reached through a device font.
  // UI_FONT_DEFAULT_FOR_UNKNOWN does not, so there the default font's name replaces the stored
  // one.
  const bool device = kind == UI_FONT_DEVICE || kind == UI_FONT_DEFAULT_FALLBACK;
  if (device) {
    font.lfCharSet = charSet;
    font.lfPitchAndFamily = pitch;
  }
  // Each value is widened to 64 bits so that one slot address fits all types. The width goes
  // through ULONG to avoid sign extension: -1 becomes 0xFFFFFFFF.
  const ULONGLONG values[] = {
      reinterpret_cast<ULONGLONG>(font.lfFaceName), font.lfUnderline, font.lfStrikeOut,
      font.lfCharSet, font.lfOutPrecision, font.lfClipPrecision, font.lfQuality,
      font.lfPitchAndFamily, static_cast<ULONGLONG>(static_cast<ULONG>(font.lfWidth))};
  WORD written[std::size(kFontSettings)] = {};
  INT n = 0;
  for (size_t i = 0; i < std::size(kFontSettings); ++i) {
    if (i == 0 && device) continue;  // the stored name stays
    const WORD setting = set == 1 ? kFontSettings[i].first : kFontSettings[i].second;
    const LONG size = kFontSettings[i].type == VALTYPE_STRING ? LF_FACESIZE * sizeof(WCHAR)
                      : kFontSettings[i].type == VALTYPE_BYTE ? 1 : 4;
    // A failed write returns at once; settings written before it are not rolled back here.
    if (dm_SetValue(setting, settings, printerData, kFontSettings[i].type, size, &values[i]) !=
        DMA_STATUS_OK)
      return 0;
    written[n++] = setting;
  }
  // The extra zeroed WORD ends the id list with 0. n is 9, or 8 when a device font keeps its name.
  // The caller frees the block.
  auto* out = static_cast<WORD*>(GlobalAlloc(GPTR, (static_cast<SIZE_T>(n) + 1) * sizeof(WORD)));
  if (out == nullptr) return 0;
  std::memcpy(out, written, static_cast<size_t>(n) * sizeof(WORD));
  *ids = out;
  *count = n;
  return 1;
}

INT ui_SetSampleFonts(HWND dialog, void*, INT firstId, INT secondId) {
  UiSheetSession* session = dialog != nullptr ? ui_GetSheetSession(dialog) : nullptr;
  if (session == nullptr) return 0;
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  const INT ids[2] = {firstId, secondId};
  for (int i = 0; i < 2; ++i) {
    LOGFONTW font{};
    // A negative height asks for the character height without internal leading. Ten points at 96
    // dpi is 10 * 96 / 72, rounded to 13.
    font.lfHeight = -MulDiv(dpi, 10, 72);
    font.lfWeight = FW_BOLD;
    font.lfItalic = i == 1 ? 1 : 0;
    lstrcpynW(font.lfFaceName, u"Times New Roman", LF_FACESIZE);
    HFONT made = CreateFontIndirectW(&font);
    if (made == nullptr) return 0;
    if (session->sampleFonts[i] != nullptr) DeleteObject(session->sampleFonts[i]);
    session->sampleFonts[i] = made;
    // The control does not own the font, so the session keeps the handle until it is replaced or
    // ui_FreeSessionFonts runs.
    SendDlgItemMessageW(dialog, ids[i], WM_SETFONT, reinterpret_cast<WPARAM>(made), FALSE);
  }
  return 1;
}

void ui_FreeSessionFonts(UiSheetSession* session) {
  if (session == nullptr) return;
  for (HFONT& font : session->sampleFonts) {
    if (font != nullptr) DeleteObject(font);
    // Cleared handles mean a second call finds nothing left to delete.
    font = nullptr;
  }
  ui_FreeFontFamilyList(static_cast<UiFontFamilyList*>(session->fontFamilies));
  session->fontFamilies = nullptr;
}
