// Tooltip windows and their tools.
#include "controls/ui_tooltip.h"

#include "settings/cat.h"
#include "description/ddd.h"
#include "ddmid.h"
#include "description/dm.h"
#include "sheet/ui_dispatch.h"
#include "sheet/ui_handlers.h"
#include "controls/ui_ownerdraw.h"
#include "controls/ui_picture.h"
#include "controls/ui_picture_options.h"
#include "sheet/ui_session.h"
#include "util/utl.h"

#include <string>
#include <vector>

namespace {

// Creates tooltip windows and keeps two sets of tips, one over the trays of the printer picture
// and one over the status icons of the composite previews. Each set has a block of texts held by
// the sheet session and released by its own free function. Tools are added first without an area;
// an update call then reads the current settings and gives each tool its place and text, or an
// empty rectangle when there is nothing to tell. ui_CreateTrayTooltipData must succeed before
// trays can be added or updated, and ui_CreateSummaryTooltips before the summary tips are updated.
TTTOOLINFOW Tool(HWND dialog, UINT_PTR toolId, UINT flags, LPCWSTR text) {
  TTTOOLINFOW info{};
  // The tooltip control recognises the layout of the structure by this size.
  info.cbSize = UI_TIP_INFO_SIZE;
  info.uFlags = flags;
  // The window and the id together name a tool, so later changes must pass the same dialog and id
  // that were used to add it.
  info.hwnd = dialog;
  info.uId = toolId;
  info.hinst = utl_GetResourceModule();
  info.lpszText = const_cast<LPWSTR>(text);
  return info;
}

}  // namespace

HWND ui_CreateTooltipWindow(HWND dialog, INT maxWidth) {
  // The dialog owns the tooltip window, so Windows destroys it together with the dialog.
  // TTS_ALWAYSTIP shows tips even while the dialog is inactive.
  HWND tooltip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr,
                                 utl_GetResourceModule(), nullptr);
  // A maximum width is also what lets a tip break into several lines; with 0 the control keeps its
  // single-line default.
  if (tooltip != nullptr && maxWidth != 0)
    SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, maxWidth);
  return tooltip;
}

INT ui_TooltipAdd(HWND dialog, HWND tooltip, UINT_PTR toolId, UINT flags, LPCWSTR text) {
  if (text == nullptr || tooltip == nullptr) return 0;
  TTTOOLINFOW info = Tool(dialog, toolId, flags, text);
  // The control's answer is not passed on: 1 means that the arguments were usable and the message
  // was sent.
  SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  return 1;
}

INT ui_TooltipSetText(HWND dialog, HWND tooltip, UINT_PTR toolId, UINT flags, LPCWSTR text) {
  if (text == nullptr || tooltip == nullptr) return 0;
  TTTOOLINFOW info = Tool(dialog, toolId, flags, text);
  SendMessageW(tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
  return 1;
}

INT ui_TooltipSetRect(HWND dialog, HWND tooltip, UINT_PTR toolId, UINT flags, const RECT* rectangle) {
  TTTOOLINFOW info = Tool(dialog, toolId, flags, nullptr);
  // Without a rectangle the zeroes from Tool remain, an empty area the mouse cannot hit. That
  // silences a tool without deleting it.
  if (rectangle != nullptr) info.rect = *rectangle;
  SendMessageW(tooltip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&info));
  return 1;
}

// --- Tips over the trays ------------------------------------------------------------

namespace {

// One tray: its code, which is also its tool id, its bit in the tray mask, the setting whose
// record leads to its area, and the setting that must be non-zero for its tip to show.
struct TrayTipRow {
  WORD code;
  DWORD bit;
  WORD areaSetting;
  WORD enablingSetting;
};
// A row's index is also the index of its text in TrayTooltipData. The two settings are the same in
// every row but that of tray 11, which is placed by 4616 and enabled by 4097.
constexpr TrayTipRow kTrayTips[UI_TRAY_TIP_ROWS] = {
    {1, 0x1, 4609, 4609},       {3, 0x2, 4610, 4610},       {2, 0x4, 4611, 4611},
    {257, 0x8, 4612, 4612},     {272, 0x2000, 4622, 4622},  {271, 0x1000, 4621, 4621},
    {261, 0x10, 4614, 4614},    {262, 0x20, 4615, 4615},    {11, 0x40, 4616, 4097},
    {265, 0x80, 4617, 4617},    {266, 0x100, 4618, 4618},   {267, 0x200, 4619, 4619},
    {4, 0x800, 4613, 4613},
};
constexpr WORD kTrayRecordKind = 5;
constexpr WORD kAreaRecordKind = 17;
constexpr WORD kManualTray = 4;
constexpr INT kPrinterPicture = 1187;
constexpr DWORD kCapabilityTypeSwap = 0x80000000u;

template <class Record>
struct Held {
  // Freed by the destructor, so each early return of the functions below releases what it has
  // fetched. A Held must not be copied, since both copies would free the same record. The cast in
  // get() is unchecked: Record has to suit the kind of record that was asked for.
  DescriptionRecord* record = nullptr;
  ~Held() {
    if (record != nullptr) ddd_FreeRecord(&record, -1);
  }
  const Record* get() const { return static_cast<const Record*>(record); }
};

// The area of a tray in the printer picture, in the dialog's coordinates.
bool TrayRectangle(HWND dialog, DescriptionDb* db, WORD areaSetting, RECT* area) {
  // Three lookups lead to the area: the setting's record, the record of its first option, and the
  // pair record which that option names. The pair holds two corners relative to the printer
  // picture.
  WORD kind = 0;
  Held<SettingRecord> setting;
  if (ddd_FindSettingRecord(0, db->model, db->companion, areaSetting, nullptr, &kind,
                            &setting.record) != 0 ||
      setting.record == nullptr || (kind != 3 && kind != 4) || setting.get()->optionCount == 0 ||
      setting.get()->options == nullptr)
    return false;
  // The setting's kind decides the option's: 3 leads to records of kind 13, and 4, the only other
  // kind let through above, to 14.
  Held<OptionRecord> option;
  // The option's area is one of its full fields.
  if (ddd_GetRecordById(1, db->model, db->companion, kind == 3 ? 13 : 14,
                        setting.get()->options[0].number, 0, &option.record) != 0 ||
      option.record == nullptr)
    return false;
  Held<PairRecord> pair;
  if (ddd_GetRecordById(0, db->model, db->companion, kAreaRecordKind, option.get()->pairId, 0,
                        &pair.record) != 0 ||
      pair.record == nullptr)
    return false;
  // Stays zero when the dialog has no printer picture, so the pair is then used without an offset.
  // With the picture at left 100 and top 60, corners (10, 20) and (40, 50) become (110, 80) and
  // (140, 110).
  RECT picture{};
  HWND control = GetDlgItem(dialog, kPrinterPicture);
  if (control != nullptr) {
    GetWindowRect(control, &picture);
    // A count of 2 converts both corners of the rectangle from screen to dialog coordinates in one
    // call.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&picture), 2);
  }
  *area = RECT{pair.get()->first.a + picture.left, pair.get()->first.b + picture.top,
               pair.get()->second.a + picture.left, pair.get()->second.b + picture.top};
  return true;
}

TrayTooltipData* TrayData(const UiSheetSession* session) {
  return session != nullptr ? static_cast<TrayTooltipData*>(session->tooltips) : nullptr;
}

}  // namespace

// Joins the bits of the trays the model describes: trays 1 and 4 give 0x1 | 0x800 = 0x801. A tray
// without a row in kTrayTips adds nothing and is no failure. The mask may be partly filled when
// false is returned, so it counts only with true.
bool ui_DescribedTrayMask(DescriptionDb* db, DWORD* mask) {
  if (db == nullptr || mask == nullptr) return false;
  *mask = 0;
  const WORD total = ddd_CountRecords(db->model, kTrayRecordKind);
  if (total == 0) return false;
  // Record indexes start at 1, so total itself is included.
  for (WORD n = 1; n <= total; ++n) {
    Held<PaperTableRecord> tray;
    if (ddd_GetRecordByIndex(0, db->model, db->companion, kTrayRecordKind, n, &tray.record) != 0 ||
        tray.record == nullptr)
      return false;
    for (const TrayTipRow& row : kTrayTips)
      if (row.code == tray.record->id) *mask |= row.bit;
  }
  return true;
}

// Tells either the name of the size setting's option 1 or the current size and type names
// together, cut to capacity. The tray's table decides which, by its level for the loaded size. On
// false, text has not been touched.
bool ui_TrayTooltipText(HWND dialog, DescriptionDb* db, SettingsBuffer* settings,
                        PrinterData* printerData, const UiSheetSession* session, WORD trayCode,
                        LPWSTR text, INT capacity) {
  WORD sizeSetting = 0, typeSetting = 0;
  LONG size = 0, type = 0;
  if (db == nullptr || text == nullptr || capacity <= 0 ||
      !ui_TraySettingIds(trayCode, &sizeSetting, &typeSetting, nullptr) ||
      !pg_ReadOptionSetting(settings, printerData, sizeSetting, &size) ||
      !pg_ReadOptionSetting(settings, printerData, typeSetting, &type))
    return false;
  // What the tray's table says of the loaded size decides what is told.
  INT mode = 1;
  WORD kind = 0;
  Held<PaperTableRecord> tray;
  const ULONGLONG code = trayCode;
  if (ddd_FindSettingRecord(0, db->model, db->companion, DDD_ID_SOURCE_TABLE, &code, &kind,
                            &tray.record) == 0 &&
      tray.record != nullptr) {
    const PaperTableRecord* table = tray.get();
    for (WORD i = 0; i < table->keyCount && table->keys != nullptr; ++i) {
      if (table->keys[i].number != static_cast<WORD>(size)) continue;
      // The list of levels can be shorter than that of keys. 0xFFFF then matches no case below,
      // and mode stays 1, as it does when the table or the size is not found.
      const WORD v = i < table->levelCount && table->levels != nullptr ? table->levels[i].number : 0xFFFF;
      const bool swapped = ui_HasCapability(session, 0, kCapabilityTypeSwap);
      // Levels 0 and 3 tell size and type at once. Levels 1 and 2 depend on the type and on the
      // capability, which exchanges the roles of types 1 and 2: level 1 with type 2 gives mode 2
      // if swapped and mode 1 if not, and level 2 does the reverse. Below, only mode 1 is told
      // apart; 2 and 3 produce the same text.
      if (v == 0) mode = 3;
      else if (v == 3) mode = 2;
      else if (v == 1) mode = (type == 2 && swapped) || (type == 1 && !swapped) ? 2 : 1;
      else if (v == 2) mode = (type == 2 && !swapped) || (type == 1 && swapped) ? 2 : 1;
      break;
    }
  }
  WCHAR name[UI_TRAY_TIP_CHARS] = {};
  if (mode == 1) {
    DescriptionRecord* first = nullptr;
    WORD status = 0;
    LPCWSTR firstName = nullptr;
    if (!ddd_GetOptionValueRecord(db, sizeSetting, 1, &first, &status)) return false;
    ddd_GetOptionFields(first, nullptr, &firstName, nullptr, nullptr);
    // Copied out before the record is released, so the caller's text does not depend on the
    // record's memory.
    lstrcpynW(text, firstName != nullptr ? firstName : u"", capacity);
    ddd_FreeRecordRef(&first);
    return true;
  }
  if (!ui_CurrentOptionText(dialog, settings, printerData, sizeSetting, name, UI_TRAY_TIP_CHARS))
    return false;
  // The size name is saved here because the name buffer is used again for the type.
  std::u16string shown = name;
  // A blank is added only where the size name does not already end in one, so "A4" and "Plain"
  // give "A4 Plain".
  if (!shown.empty() && shown.back() != u' ') shown += u' ';
  if (!ui_CurrentOptionText(dialog, settings, printerData, typeSetting, name, UI_TRAY_TIP_CHARS))
    return false;
  shown += name;
  lstrcpynW(text, shown.c_str(), capacity);
  return true;
}

INT ui_CreateTrayTooltipData(HWND dialog) {
  UiSheetSession* session = dialog != nullptr ? ui_GetSheetSession(dialog) : nullptr;
  if (session == nullptr) return 0;
  if (session->tooltips != nullptr) return 1;
  // The page's tooltip window must exist by now; unlike ui_CreateSummaryTooltips, this function
  // does not create one.
  HWND tooltip = ui_GetTooltipWindow(session, UI_DLG_PAGE);
  DWORD mask = 0;
  if (tooltip == nullptr || !ui_DescribedTrayMask(session->db, &mask)) return 0;
  auto* data = static_cast<TrayTooltipData*>(GlobalAlloc(GPTR, sizeof(TrayTooltipData)));
  if (data == nullptr) return 0;
  data->tooltip = tooltip;
  data->trayMask = mask;
  // Stored only once everything has succeeded, so a failed call leaves the session unchanged and
  // can be repeated. A call after success returns 1 and keeps the existing block.
  session->tooltips = data;
  return 1;
}

INT ui_AddTrayTooltips(HWND dialog) {
  TrayTooltipData* data = TrayData(dialog != nullptr ? ui_GetSheetSession(dialog) : nullptr);
  if (data == nullptr) return 0;
  for (INT i = 0; i < UI_TRAY_TIP_ROWS; ++i) {
    if ((data->trayMask & kTrayTips[i].bit) == 0) continue;
    // The tool has a zero rectangle, so no tip appears until ui_UpdateTrayTooltips gives it an
    // area under the same id, the tray's code.
    if (ui_TooltipAdd(dialog, data->tooltip, kTrayTips[i].code, UI_TIP_RECT_FLAGS, u"") != 1)
      return 0;
  }
  return 1;
}

// Stops with 0 at the first tray that cannot be read or placed. Trays earlier in the table are
// then already up to date, while later ones keep their former area and text.
INT ui_UpdateTrayTooltips(UiDispatchContext* context, HWND dialog) {
  UiSheetSession* session = dialog != nullptr ? ui_GetSheetSession(dialog) : nullptr;
  TrayTooltipData* data = TrayData(session);
  SettingsBuffer* settings = nullptr;
  PrinterData* printerData = nullptr;
  // TrayData gives null for a null session, so session->db is reached only with a session.
  if (data == nullptr || session->db == nullptr ||
      !ui_CtxGetBuffers(context, &settings, &printerData))
    return 0;
  for (INT i = 0; i < UI_TRAY_TIP_ROWS; ++i) {
    const TrayTipRow& row = kTrayTips[i];
    if ((data->trayMask & row.bit) == 0) continue;
    LONG enabled = 0;
    if (!pg_ReadOptionSetting(settings, printerData, row.enablingSetting, &enabled)) return 0;
    // A disabled tray loses its area but keeps its tool, so its tip returns at the first update
    // after the tray is enabled.
    if (enabled == 0) {
      const RECT none{0, 0, 0, 0};
      ui_TooltipSetRect(dialog, data->tooltip, row.code, UI_TIP_RECT_FLAGS, &none);
      continue;
    }
    RECT area{};
    if (!TrayRectangle(dialog, session->db, row.areaSetting, &area)) return 0;
    if (row.code == kManualTray) {
      // The manual feed is told by the paper source's own name for it.
      const ULONGLONG value = kManualTray;
      LPWSTR name = nullptr;
      if (ddd_GetOptionName(session->db->model, session->db->companion, DDMID_PAPER_SOURCE, &value,
                            &name) != 0)
        return 0;
      // The name is copied into the session's block, cut to UI_TRAY_TIP_CHARS, because the
      // looked-up string is freed on the next line.
      lstrcpynW(data->texts[i], name != nullptr ? name : u"", UI_TRAY_TIP_CHARS);
      ddd_FreeMemory(name);
    } else if (!ui_TrayTooltipText(dialog, session->db, settings, printerData, session, row.code,
                                   data->texts[i], UI_TRAY_TIP_CHARS)) {
      return 0;
    }
    ui_TooltipSetRect(dialog, data->tooltip, row.code, UI_TIP_RECT_FLAGS, &area);
    ui_TooltipSetText(dialog, data->tooltip, row.code, UI_TIP_RECT_FLAGS, data->texts[i]);
  }
  return 1;
}

// Frees the texts and the mask, not the tooltip window. With the pointer cleared, a second call
// does nothing and ui_CreateTrayTooltipData can build the block again.
void ui_FreeTrayTooltipData(UiSheetSession* session) {
  if (session == nullptr || session->tooltips == nullptr) return;
  GlobalFree(session->tooltips);
  session->tooltips = nullptr;
}

// --- Tips over the status icons of the composite previews ---------------------------

namespace {

constexpr UINT kIdsNameSeparator = 5314;
constexpr UINT kIdsItemSeparator = 5315;
constexpr UINT kIdsTextLabel = 481;
constexpr UINT kIdsTextChoiceLabel = 5122;
constexpr UINT kIdsTextChoiceValue = 5316;
constexpr WORD kFirstTextChoice = 1296, kLastTextChoice = 1301;
constexpr INT kIconSize = 32;

// A setting that cannot be read counts as its preset. For the optional items the callers pass a
// preset that leaves the item out, such as 2 for setting 458, which is told only at 1.
LONG ReadOr(SettingsBuffer* settings, PrinterData* printerData, WORD setting, LONG preset) {
  LONG value = preset;
  return pg_ReadOptionSetting(settings, printerData, setting, &value) ? value : preset;
}

// One entry's text, item by item.
class EntryText {
 public:
  // Resets the entry at once, so a builder that returns before Finish does not leave the previous
  // text behind.
  EntryText(DescriptionDb* db, SummaryTooltipEntry* entry) : db_(db), entry_(entry) {
    *entry_ = SummaryTooltipEntry{};
  }
  // "name: value" of setting's option of that value; false when no option
  // has it.
  bool Setting(WORD setting, LONG value) {
    WORD style = 0, count = 0, status = 0;
    LPCWSTR name = nullptr;
    DescriptionRecord* record = nullptr;
    const bool described = ddd_GetSettingInfo(db_, setting, &style, &count, &name, &record, &status);
    std::u16string settingName = described && name != nullptr ? name : u"";
    // settingName already holds a copy of the name, so the record is no longer needed.
    ddd_ReleaseRecord(record);
    // Going through ULONG keeps the upper half of the slot zero for a negative value: -1 becomes
    // 0xFFFFFFFF, not 64 set bits.
    const ULONGLONG slot = static_cast<ULONGLONG>(static_cast<ULONG>(value));
    LPWSTR option = nullptr;
    if (!described ||
        ddd_GetOptionName(db_->model, db_->companion, setting, &slot, &option) != 0 ||
        option == nullptr) {
      ddd_FreeMemory(option);
      return false;
    }
    std::u16string optionName = option;
    ddd_FreeMemory(option);
    // Drops the last carriage return and whatever follows it, so "A\rB" is told as "A".
    const size_t cr = optionName.rfind(u'\r');
    if (cr != std::u16string::npos) optionName.resize(cr);
    return Labelled(settingName, optionName);
  }
  bool Labelled(const std::u16string& label, const std::u16string& value) {
    WCHAR separator[16] = {};
    // The item separator goes only between items, so the first one has nothing in front of it.
    if (!items_.empty()) {
      WCHAR between[16] = {};
      LoadString(kIdsItemSeparator, between);
      text_ += between;
    }
    LoadString(kIdsNameSeparator, separator);
    text_ += label + separator + value;
    items_.push_back(label);
    return true;
  }
  bool LabelledStrings(UINT label, const std::u16string& value) {
    WCHAR text[UI_SUMMARY_TIP_CHARS] = {};
    LoadString(label, text);
    return Labelled(text, value);
  }
  // Has to be the last call, since the text is gathered in text_ and reaches the entry only here.
  // An entry without items is marked as not shown and gets no area in ui_UpdateSummaryTooltips. A
  // long text is cut to fit, terminator included.
  void Finish() {
    entry_->shown = items_.empty() ? 0 : 1;
    lstrcpynW(entry_->text, text_.c_str(), UI_SUMMARY_TIP_CHARS);
  }

 private:
  template <size_t N>
  static void LoadString(UINT id, WCHAR (&out)[N]) {
    // Callers pass zeroed buffers, so without a resource module the string is just empty.
    HMODULE resources = utl_GetResourceModule();
    if (resources != nullptr) LoadStringW(resources, id, out, static_cast<int>(N));
  }
  DescriptionDb* db_;
  SummaryTooltipEntry* entry_;
  std::u16string text_;
  std::vector<std::u16string> items_;
};

}  // namespace

// Fills the six entries in order. It gives up with 0 when a setting to be told has no option name;
// the entries after that one then keep what they held before.
INT ui_BuildSummaryTextsFor(DescriptionDb* db, SettingsBuffer* settings, PrinterData* printerData,
                            SummaryTooltipData* record) {
  if (db == nullptr || settings == nullptr || record == nullptr) return 0;
  auto read = [&](WORD setting, LONG preset) { return ReadOr(settings, printerData, setting, preset); };
  // Orientation, and the pages turned on the sheet.
  {
    EntryText entry(db, &record->entries[0]);
    if (!entry.Setting(DDMID_ORIENTATION, read(DDMID_ORIENTATION, 1))) return 0;
    if (const LONG turn = read(437, 0); turn != 0 && !entry.Setting(437, turn)) return 0;
    entry.Finish();
  }
  // Collation, except on a model that sends faxes itself.
  {
    EntryText entry(db, &record->entries[1]);
    // With fax capability 2 nothing is added, and the entry is finished empty and hidden.
    // Otherwise each value except 1 is told as option 0.
    if (ddd_GetFaxCapability(db->model) != 2 &&
        !entry.Setting(DDMID_COLLATE, read(DDMID_COLLATE, 1) == 1 ? 1 : 0))
      return 0;
    entry.Finish();
  }
  {
    EntryText entry(db, &record->entries[2]);
    if (const LONG v = read(1313, 0); v != 0 && !entry.Setting(1313, v)) return 0;
    if (const LONG v = read(332, 0); v != 0 && !entry.Setting(332, v)) return 0;
    if (const LONG v = read(458, 2); v == 1 && !entry.Setting(458, v)) return 0;
    entry.Finish();
  }
  // The mark: its text, its text choice, setting 339.
  {
    EntryText entry(db, &record->entries[3]);
    WORD type = 0;
    LONG size = 0;
    ULONGLONG slot = 0;
    if (dm_GetValue(DDMID_STAMP_NAME, settings, printerData, &type, &size, &slot) == DMA_STATUS_OK &&
        type == VALTYPE_STRING) {
      // For a string setting the slot carries a pointer instead of a number, which is why the type
      // is tested before this cast.
      const auto* text = reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(slot));
      if (text != nullptr && text[0] != 0) entry.LabelledStrings(kIdsTextLabel, text);
    }
    LONG choice = 0;
    // Stops at the first setting from 1296 to 1301 that is not zero. Which one it was makes no
    // difference, since the label and value shown are fixed strings.
    for (WORD setting = kFirstTextChoice; setting <= kLastTextChoice && choice == 0; ++setting)
      choice = read(setting, 0);
    if (choice != 0) {
      WCHAR value[UI_SUMMARY_TIP_CHARS] = {};
      if (HMODULE resources = utl_GetResourceModule())
        LoadStringW(resources, kIdsTextChoiceValue, value, UI_SUMMARY_TIP_CHARS);
      entry.LabelledStrings(kIdsTextChoiceLabel, value);
    }
    if (const LONG v = read(339, 0); v == 1 && !entry.Setting(339, v)) return 0;
    entry.Finish();
  }
  // Finishing.
  {
    EntryText entry(db, &record->entries[4]);
    // Just staple values 9 and 10 and, below, punch value 5 are told; others add no item.
    if (const LONG v = read(DDMID_STAPLE, 0); (v == 9 || v == 10) && !entry.Setting(DDMID_STAPLE, v))
      return 0;
    if (const LONG v = read(DDMID_PUNCH, 0); v == 5 && !entry.Setting(DDMID_PUNCH, v)) return 0;
    if (const LONG v = read(1330, 0); v != 0 && !entry.Setting(1330, v)) return 0;
    entry.Finish();
  }
  {
    EntryText entry(db, &record->entries[5]);
    if (const LONG v = read(448, 0); v != 0 && !entry.Setting(448, v)) return 0;
    entry.Finish();
  }
  return 1;
}

INT ui_BuildSummaryTexts(HWND dialog, SettingsBuffer* settings, PrinterData* printerData,
                         SummaryTooltipData* record) {
  UiSheetSession* session = dialog != nullptr ? ui_GetSheetSession(dialog) : nullptr;
  return session != nullptr ? ui_BuildSummaryTextsFor(session->db, settings, printerData, record) : 0;
}

INT ui_CreateSummaryTooltips(UiDispatchContext* context) {
  HWND dialog = ui_CtxGetWindow(context);
  UiSheetSession* session = dialog != nullptr ? ui_GetSheetSession(dialog) : nullptr;
  if (session == nullptr) return 0;
  // The block and the tooltip window are each made only if absent, so a window already registered
  // for this kind of dialog is shared.
  if (session->balloons == nullptr) {
    session->balloons = GlobalAlloc(GPTR, sizeof(SummaryTooltipData));
    if (session->balloons == nullptr) return 0;
  }
  HWND tooltip = ui_GetTooltipWindow(session, context->kind);
  if (tooltip == nullptr) {
    tooltip = ui_CreateTooltipWindow(dialog, UI_TIP_MAX_WIDTH);
    if (tooltip == nullptr) return 0;
    // Stored under the dialog's kind, by which ui_UpdateSummaryTooltips looks it up again.
    ui_SetTooltipWindow(session, context->kind, tooltip);
  }
  const auto* data = static_cast<const SummaryTooltipData*>(session->balloons);
  for (INT j = 0; j < UI_SUMMARY_TIP_COUNT; ++j)
    ui_TooltipAdd(dialog, tooltip, UI_SUMMARY_TIP_FIRST + static_cast<UINT_PTR>(j),
                  UI_TIP_RECT_FLAGS, data->entries[j].text);
  return 1;
}

INT ui_UpdateSummaryTooltips(UiDispatchContext* context, INT controlId) {
  HWND dialog = ui_CtxGetWindow(context);
  UiSheetSession* session = dialog != nullptr ? ui_GetSheetSession(dialog) : nullptr;
  SettingsBuffer* settings = nullptr;
  PrinterData* printerData = nullptr;
  if (session == nullptr || session->balloons == nullptr ||
      !ui_CtxGetBuffers(context, &settings, &printerData))
    return 0;
  auto* data = static_cast<SummaryTooltipData*>(session->balloons);
  // A failure is remembered instead of returned, so the tools are still placed by what the entries
  // now hold.
  INT ok = ui_BuildSummaryTexts(dialog, settings, printerData, data);
  HWND tooltip = ui_GetTooltipWindow(session, context->kind);
  HWND control = GetDlgItem(dialog, controlId);
  RECT picture{};
  if (tooltip == nullptr || control == nullptr) return 0;
  GetWindowRect(control, &picture);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&picture), 2);
  for (INT j = 0; j < UI_SUMMARY_TIP_COUNT; ++j) {
    const UINT_PTR tool = UI_SUMMARY_TIP_FIRST + static_cast<UINT_PTR>(j);
    // An entry that is not shown keeps this empty rectangle, which stops its tip.
    RECT area{0, 0, 0, 0};
    if (data->entries[j].shown != 0) {
      // The icons stand in columns of four, 34 apart, starting 2 from the left edge. Entry 5 is in
      // column 1, row 1, so its area starts at picture.left + 36 and picture.top + 32.
      const LONG left = picture.left + 34 * (j / 4) + 2;
      const LONG top = picture.top + kIconSize * (j % 4);
      area = RECT{left, top, left + kIconSize, top + kIconSize};
    }
    if (ui_TooltipSetRect(dialog, tooltip, tool, UI_TIP_RECT_FLAGS, &area) != 1 ||
        ui_TooltipSetText(dialog, tooltip, tool, UI_TIP_RECT_FLAGS, data->entries[j].text) != 1)
      ok = 0;
  }
  return ok;
}

// Only the texts are freed here; the tooltip window is left alone.
void ui_FreeSummaryTooltips(UiSheetSession* session) {
  if (session == nullptr || session->balloons == nullptr) return;
  GlobalFree(session->balloons);
  session->balloons = nullptr;
}

INT_PTR ui_CompositePictureHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                   LPARAM lParam, const UiControlRecord* record,
                                   const void* typeData) {
  INT id = 0;
  if (ui_ControlRecordId(record, &id)) {
    // Creation gives the tools no area yet; the first activation or UI_MSG_REFRESH places them.
    if (message == WM_INITDIALOG) ui_CreateSummaryTooltips(context);
    else if (ui_IsActivation(message, lParam) || message == UI_MSG_REFRESH)
      ui_UpdateSummaryTooltips(context, id);
  }
  // Runs for each message and whatever became of the tips, so a failed tip does not keep the
  // picture from being subclassed or refreshed.
  return ui_PictureControlHandler(context, message, wParam, lParam, record, typeData);
}
