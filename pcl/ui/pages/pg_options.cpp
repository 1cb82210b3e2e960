// The device sheet's installable options page (template 503): what the
// printer has installed, per tray the paper, orientation and media type
// loaded in it, and the button that asks the printer and stores its answers.
#include "pages/pg_pages.h"

#include "settings/cat.h"
#include "device/dev.h"
#include "ddmid.h"
#include "description/dm.h"
#include "controls/ui_ownerdraw.h"
#include "controls/ui_picture.h"
#include "sheet/ui_docevent.h"
#include "sheet/ui_handlers.h"
#include "sheet/ui_model.h"
#include "sheet/ui_session.h"
#include "sheet/ui_util.h"
#include "util/utl.h"

#include <iterator>
#include <string>
#include <vector>

namespace {

// Binds the page's controls to settings through one table of records and supplies the handlers
// those records name. The combos and the media name edit first choose which setting of their key
// run is current, then let the default handler do the ordinary work. The tray setting 8208 drives
// the per-tray combos, and the media type current in its combo in turn drives the name edit. The
// fetch button collects the user-defined papers, asks the printer, puts the answers into the
// settings buffers and refreshes the group last, so that the controls show the new state.
constexpr WORD kSelectedTray = 8208;
constexpr WORD kDeviceAddress = 8209;
constexpr WORD kModelName = 259;
constexpr WORD kFetchItem = 0x901f;
// One paper setting per tray row, 15 in all. The range has to agree with kTrayPaperKeys, because
// the fetch handler reloads the option lists of exactly these settings.
constexpr WORD kFirstTrayPaper = 6145, kLastTrayPaper = 6159;
constexpr WORD kCustomPaperCode = 275;
constexpr INT kOptionList = 1046;
constexpr INT kAddressEditId = 1750;
constexpr INT kMediaCombo = 1741;
constexpr INT kCaptionString = 265;
constexpr INT kFetchFailedString = 9403;


// The lParam test applies to the first two messages alone. A refresh may carry a list of setting
// ids in lParam, as pg_DeviceAddressHandler reads it, so testing it for zero there would miss such
// refreshes.
bool ShowsValue(UINT message, LPARAM lParam) {
  return ((message == WM_NOTIFY || message == WM_INITDIALOG) && lParam == 0) ||
         message == UI_MSG_REFRESH || message == UI_MSG_RESTORED;
}
// Narrower than ShowsValue: refresh and restore are left out, so work tied to it, such as going
// back to the first usable tray, does not undo the user's selection at every refresh.
bool Activation(UINT message, LPARAM lParam) {
  return (message == WM_NOTIFY || message == WM_INITDIALOG) && lParam == 0;
}

INT_PTR RunDefault(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                   const UiControlRecord* record, const void* typeData) {
  // A default handler set in the context takes precedence over the one for the record's control
  // type. With neither, the message is answered with 0.
  UiControlHandler handler =
      context->defaultHandler != nullptr ? context->defaultHandler : ui_GetTypeHandler(record->type);
  return handler != nullptr ? handler(context, message, wParam, lParam, record, typeData) : 0;
}

// On false the value must not be relied on; callers start it at 0 and test the result.
bool ReadNumber(UiDispatchContext* context, WORD setting, LONGLONG* value) {
  SettingsBuffer* settings = nullptr;
  PrinterData* printerData = nullptr;
  return ui_CtxGetBuffers(context, &settings, &printerData) &&
         ui_ReadSetting(setting, settings, printerData, value);
}

bool StoreText(UiDispatchContext* context, WORD setting, LPCWSTR text) {
  SettingsBuffer* settings = nullptr;
  PrinterData* printerData = nullptr;
  if (!ui_CtxGetBuffers(context, &settings, &printerData)) return false;
  // The store call takes the address of a 64-bit slot that holds the text pointer, not the pointer
  // itself. The size is in bytes and includes the terminating null: an empty text counts 2, a text
  // of three characters 8. The text must not be null, since lstrlenW would give 0 and a size of 2
  // would be stored for no text.
  const ULONGLONG slot = reinterpret_cast<ULONGLONG>(text);
  return cat_StoreValue(setting, settings, printerData,
                        static_cast<LONG>((lstrlenW(text) + 1) * sizeof(WCHAR)), VALTYPE_STRING,
                        &slot) != FALSE;
}

// Returns the first record with the id, or null when the table has none.
const UiControlRecord* FindControl(const UiControlRecord* table, DWORD count, INT id) {
  for (DWORD i = 0; i < count; ++i) {
    if (table[i].controlId == id) return &table[i];
  }
  return nullptr;
}

}  // namespace

INT_PTR pg_OptionValueComboHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                   LPARAM lParam, const UiControlRecord* record,
                                   const void* typeData) {
  // The value shown is that of the option picked in the list.
  if (ShowsValue(message, lParam))
    ui_SyncKeyIndexFromControl(context->window, record, context->group, kOptionList);
  // Runs after the index is taken over, so that it works on the picked option. One index means the
  // same setting in both controls only because their records share kInstalledKeys.
  return RunDefault(context, message, wParam, lParam, record, typeData);
}

// --- Trays --------------------------------------------------------------------------

INT_PTR pg_TraySelectionHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                LPARAM lParam, const UiControlRecord* record,
                                const void* typeData) {
  // Runs before the selection is touched; its answer is also the result whenever no tray can be
  // selected below.
  const INT_PTR answer = RunDefault(context, message, wParam, lParam, record, typeData);
  if (!Activation(message, lParam)) return answer;
  HWND list = GetDlgItem(context->window, record->controlId);
  // LB_SETCURSEL sends no selection notification to the dialog, so moving the highlight does not
  // change the setting; the loop below writes it.
  if (list != nullptr) SendMessageW(list, LB_SETCURSEL, 0, 0);
  const UiOptionList* options = ui_FindOptionList(context->window, kSelectedTray);
  // Looks for the first tray that is neither disabled nor hidden and stops there: with states
  // disabled, hidden, normal, the third option's value is written. A missing list, or one without
  // a usable tray, leaves the setting as it was.
  for (DWORD i = 0; options != nullptr && i < options->count; ++i) {
    WORD state = UI_STATE_NORMAL;
    if (!ui_GetOptionItemState(context->window, kSelectedTray, static_cast<INT>(i), &state))
      continue;
    if (state == UI_STATE_DISABLED || state == UI_STATE_HIDDEN) continue;
    SettingsBuffer* settings = nullptr;
    PrinterData* printerData = nullptr;
    if (!ui_CtxGetBuffers(context, &settings, &printerData) ||
        !ui_WriteSetting(kSelectedTray, settings, printerData,
                         static_cast<WORD>(options->items[i].value)))
      return answer;
    // The answer is inverted: a non-zero result from loading the values gives 0, a zero result
    // gives 1. It replaces the default handler's answer.
    return ui_LoadControlValues(context, record, 1) ? 0 : 1;
  }
  return answer;
}

INT_PTR pg_TraySettingComboHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                   LPARAM lParam, const UiControlRecord* record,
                                   const void* typeData) {
  if (ShowsValue(message, lParam)) {
    LONGLONG tray = 0;
    // A negative row means the tray could not be read or has no row. The combo then keeps its
    // current key.
    const int row = ReadNumber(context, kSelectedTray, &tray) ? dev_TrayRow(static_cast<WORD>(tray)) : -1;
    if (row >= 0) {
      // One handler serves three combos, told apart by control id; the last case is the media
      // combo. For row 2 the keys are 6147 for paper, 6162 for orientation and 6177 for media.
      // These bases must match the TrayKeys tables, or the key is not found in the record.
      const WORD first = record->controlId == 1743 ? 6145 : record->controlId == 1744 ? 6160 : 6175;
      INT index = -1;
      if (ui_FindValueKeyIndex(record, static_cast<WORD>(first + row), &index))
        ui_SetCurrentKeyIndex(context->window, record, index);
      if (record->controlId == 1743) {
        // A custom size is the tray's only while the printer reported it.
        const UiValueSlot* slot = ui_GetCurrentValueSlot(context->window, record);
        const UiOptionList* list = slot != nullptr ? ui_FindOptionList(context->window, slot->id) : nullptr;
        const INT custom = list != nullptr ? ui_FindOptionByValue(list, kCustomPaperCode, VALTYPE_WORD) : -1;
        // The option is looked up in the list of the current tray's own setting, after the key was
        // switched above. It is enabled only while that setting already holds 275, so the user can
        // keep the custom size but not pick it for a tray that has another. A list without the
        // option is left alone.
        if (custom >= 0)
          ui_SetOptionItemState(context->window, slot->id, custom,
                                slot->value == kCustomPaperCode ? UI_STATE_NORMAL : UI_STATE_DISABLED);
      }
    }
  }
  // Comes last so that it sees the key and the option state chosen above.
  return RunDefault(context, message, wParam, lParam, record, typeData);
}

INT_PTR pg_CustomMediaNameHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                  LPARAM lParam, const UiControlRecord* record,
                                  const void* typeData) {
  if (!ShowsValue(message, lParam)) return RunDefault(context, message, wParam, lParam, record, typeData);
  const UiControlRecord* combo =
      FindControl(pg_OptionsPageControls, pg_OptionsPageControlCount, kMediaCombo);
  // Depends on the media combo already standing on the selected tray's key, which
  // pg_TraySettingComboHandler sets. With a stale key the name of another tray's media type would
  // be chosen.
  const UiValueSlot* media = ui_GetCurrentValueSlot(context->window, combo);
  const bool custom = media != nullptr && media->value >= 13 && media->value <= 17;
  INT index = 0;
  // Media types 13 to 17 map onto the name settings 6401 to 6405, so type 15 gives 6403. Other
  // types take the placeholder key, which keeps the edit off any stored name.
  const WORD key = custom ? static_cast<WORD>(6401 + media->value - 13) : UI_ITEM_NO_LIST_LABEL;
  if (ui_FindValueKeyIndex(record, key, &index)) ui_SetCurrentKeyIndex(context->window, record, index);
  const INT_PTR answer = RunDefault(context, message, wParam, lParam, record, typeData);
  HWND edit = GetDlgItem(context->window, record->controlId);
  HWND label = GetDlgItem(context->window, 1748);
  WORD state = UI_STATE_NORMAL;
  // A hidden media combo takes the name and its label with it. The return is needed because the
  // loop below would show both again for a user media type.
  if (combo != nullptr && ui_GetControlState(context->window, combo, &state, nullptr) &&
      state == UI_STATE_HIDDEN) {
    ShowWindow(edit, SW_HIDE);
    ShowWindow(label, SW_HIDE);
    return answer;
  }
  // Only a user media type has a name to enter; for the others the edit
  // would be an empty box under an emptied label.
  for (HWND item : {edit, label}) {
    EnableWindow(item, custom ? TRUE : FALSE);
    ShowWindow(item, custom ? SW_SHOW : SW_HIDE);
  }
  // Done after the default handler, which may have put a text into the edit.
  if (!custom) SetDlgItemTextW(context->window, record->controlId, u"");
  return answer;
}

// --- The printer's answers -------------------------------------------------------------

// Whether a refresh's list names an installable option or a tray setting.
static bool NamesOptionSettings(const WORD* ids) {
  // The list ends with a 0 id; a null list names nothing and gives false.
  for (const WORD* id = ids; id != nullptr && *id != 0; ++id) {
    // The middle range is the three runs of 15 per-tray settings: paper from 6145, orientation
    // from 6160 and media from 6175 up to 6189.
    if ((*id >= 4097 && *id <= 4360) || (*id >= 6145 && *id <= 6189) ||
        (*id >= 6401 && *id <= 6410))
      return true;
  }
  return false;
}

INT_PTR pg_DeviceAddressHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                LPARAM lParam, const UiControlRecord* record,
                                const void* typeData) {
  // An address found before a change of the installed options may no
  // longer be the printer's.
  if (message == UI_MSG_REFRESH && NamesOptionSettings(reinterpret_cast<const WORD*>(lParam)))
    StoreText(context, kDeviceAddress, u"");
  // Any clearing of the stored address has to come before this, so that the old address is not
  // shown once more.
  const INT_PTR answer = RunDefault(context, message, wParam, lParam, record, typeData);
  if (ShowsValue(message, lParam)) {
    SettingsBuffer* settings = nullptr;
    PrinterData* printerData = nullptr;
    LPCWSTR address = ui_CtxGetBuffers(context, &settings, &printerData)
                          ? ui_ReadText(kDeviceAddress, settings, printerData)
                          : nullptr;
    SetDlgItemTextW(context->window, record->controlId, address != nullptr ? address : u"");
  }
  return answer;
}

namespace {

// Writes straight to the settings with the type and size the item carries, without the commit step
// that CommitItem uses. An item with setting 0 is skipped.
void StoreItem(UiDispatchContext* context, const DeviceValueItem& item) {
  SettingsBuffer* settings = nullptr;
  PrinterData* printerData = nullptr;
  if (item.setting == 0 || !ui_CtxGetBuffers(context, &settings, &printerData)) return;
  cat_StoreValue(item.setting, settings, printerData, static_cast<LONG>(item.size), item.type,
                 &item.value);
}

// An installable option the printer reported goes through the same commit
// as the user's choice: locks, constraints and conflicts decide.
void CommitItem(UiDispatchContext* context, const UiControlRecord* record,
                const DeviceValueItem& item) {
  SettingsBuffer* settings = nullptr;
  PrinterData* printerData = nullptr;
  if (item.setting == 0 || !ui_CtxGetBuffers(context, &settings, &printerData)) return;
  UiValueSlot slot{item.setting, 0, 0, 0};
  // Fills the slot with the setting's present type, size and value, which the commit takes along
  // with the new value. A setting that cannot be read is skipped.
  if (dm_GetValue(item.setting, settings, printerData, &slot.type, &slot.size, &slot.value) !=
      DMA_STATUS_OK)
    return;
  // The commit hands back a list of changed settings that must be freed here. It is not used for a
  // refresh per item, as the fetch handler refreshes the whole group once at the end.
  WORD* changed = nullptr;
  ULONGLONG value = item.value;
  ui_CommitControlValue(context, record, &slot, &value, &changed);
  ui_FreeNoResult(changed);
}

void WarnFetchFailed(HWND window) {
  ui_MessageBoxByIds(window, kCaptionString, nullptr, MB_OK | MB_ICONWARNING, kFetchFailedString,
                     nullptr);
}

}  // namespace

INT_PTR pg_FetchDeviceInfoHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                  LPARAM lParam, const UiControlRecord* record,
                                  const void* typeData) {
  const INT_PTR answer = RunDefault(context, message, wParam, lParam, record, typeData);
  // Messages other than the button's click end with the default handler's answer.
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return answer;
  SetDlgItemTextW(context->window, kAddressEditId, u"");
  SettingsBuffer* settings = nullptr;
  PrinterData* printerData = nullptr;
  UiSheetSession* session = ui_GetSheetSession(context->window);
  if (session == nullptr || !ui_CtxGetBuffers(context, &settings, &printerData)) return answer;
  LPCWSTR model = ui_ReadText(kModelName, settings, printerData);
  WORD rows = 0;
  // Called without printer data, this gives the number of user paper rows in its first argument.
  dev_GetUserPaperRow(&rows, nullptr, nullptr, nullptr, nullptr);
  std::vector<DeviceUserPaper> papers;
  for (WORD slot = 1; slot <= rows; ++slot) {
    DeviceUserPaper paper{};
    // Rows count from 1. The call takes the row by pointer and can write to it, so it gets a copy
    // and the loop counter stays intact. Rows that cannot be read are left out, so there may be
    // fewer papers than rows.
    WORD n = slot;
    if (dev_GetUserPaperRow(&n, printerData, &paper.code, &paper.width, &paper.height))
      papers.push_back(paper);
  }
  DeviceInfoResult* result = nullptr;
  if (!dev_FetchDeviceInfo(context->window, session->db, session->portName, model != nullptr ? model : u"",
                           static_cast<WORD>(papers.size()), papers.data(), &result)) {
    // Nothing is stored: the printer did not answer as it should.
    WarnFetchFailed(context->window);
    return answer;
  }
  // The result belongs to this handler until dev_FreeDeviceInfo. An answer without an address
  // stores an empty one, so that an earlier address does not survive.
  if (result->address != nullptr) StoreItem(context, *result->address);
  else StoreText(context, kDeviceAddress, u"");
  for (WORD i = 0; i < result->optionCount; ++i) CommitItem(context, record, result->options[i]);
  for (WORD i = 0; i < result->trayCount; ++i) StoreItem(context, result->trays[i]);
  for (WORD i = 0; i < result->otherCount; ++i) StoreItem(context, result->others[i]);
  // Read back from the settings rather than from the result, so the edit shows what was really
  // stored.
  LPCWSTR address = ui_ReadText(kDeviceAddress, settings, printerData);
  SetDlgItemTextW(context->window, kAddressEditId, address != nullptr ? address : u"");
  // A tray's size of its own is named by the size just stored: the trays'
  // paper lists are built anew (the model lacks some of these settings).
  for (WORD paper = kFirstTrayPaper; paper <= kLastTrayPaper; ++paper)
    ui_ReloadOptionList(context->window, context->group, paper);
  // Only after the last item has been read, since the items are reached through the result.
  dev_FreeDeviceInfo(result);
  // No list of changed settings is given. Where that null reaches pg_DeviceAddressHandler as the
  // refresh's list, it names no option and the address just stored is not cleared.
  ui_RefreshGroup(context, nullptr);
  return answer;
}

namespace {

// Shared by the option list and the value combo, which exchange an index into it, so both must
// keep using the same table in the same order. The order is not numeric: 5154 stands between 4120
// and 4121.
constexpr UiValueKey kInstalledKeys[] = {
    {4097, 3}, {4098, 3}, {4099, 3}, {4100, 3}, {4101, 3}, {4102, 3}, {4103, 3}, {4105, 3},
    {4106, 3}, {4107, 3}, {4108, 3}, {4109, 3}, {4110, 3}, {4111, 3}, {4112, 3}, {4113, 3},
    {4114, 3}, {4115, 3}, {4116, 3}, {4117, 3}, {4118, 3}, {4119, 3}, {4120, 3}, {5154, 3},
    {4121, 3}, {4122, 3}, {5158, 3}, {4127, 3}, {4123, 3}, {4124, 3}, {4125, 3}, {4126, 3},
    {4128, 3}, {4360, 3}, {4359, 3}, {4353, 3}, {4354, 3}, {4355, 3}, {4357, 3}, {4356, 3},
    {4358, 3}};
constexpr INT kInstalledCount = static_cast<INT>(std::size(kInstalledKeys));

// Keys of a run of per-tray settings, one per row.
template <WORD First>
struct TrayKeys {
  // Entry r holds setting First + r, so a tray's row is also its index: TrayKeys<6160> runs from
  // 6160 to 6174. The three runs used below adjoin without overlap.
  UiValueKey keys[15];
  constexpr TrayKeys() : keys{} {
    for (WORD r = 0; r < 15; ++r) keys[r] = {static_cast<WORD>(First + r), 3};
  }
};
constexpr TrayKeys<6145> kTrayPaperKeys;
constexpr TrayKeys<6160> kTrayOrientationKeys;
constexpr TrayKeys<6175> kTrayMediaKeys;
constexpr UiValueKey kTrayKey[] = {{kSelectedTray, 3}};
// The placeholder stands first for media types without a name of their own; the five settings
// after it belong to media types 13 to 17.
constexpr UiValueKey kMediaNameKeys[] = {
    {UI_ITEM_NO_LIST_LABEL, 0}, {6401, 3}, {6402, 3}, {6403, 3}, {6404, 3}, {6405, 3}};
constexpr UiValueKey kFetchKey[] = {{kFetchItem, 0}};
// One line per installed option; a double click steps its value.
constexpr UiListTypeData kInstalledList{UI_LIST_KIND_KEYS, 0x03, 120, UI_LIST_CYCLE_ON_DOUBLE_CLICK,
                                        nullptr, nullptr, nullptr, nullptr};
constexpr UiListTypeData kOptions{UI_LIST_KIND_OPTIONS, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};
// The trays show their icon, paper size, type and media in columns.
constexpr UiListTypeData kTrayList{UI_LIST_KIND_OPTIONS, 0, 0, UI_LIST_DRAWN_BY_CALLBACK, nullptr,
                                   nullptr, ui_OptionItemDrawHandler, nullptr};
constexpr UINT kNameSingle[] = {9235, 9220, 9221, 0};
constexpr UINT kNameDouble[] = {9222, 0};
constexpr UiCharClassRecord kNameClasses{kNameSingle, kNameDouble, nullptr, nullptr, 738};
constexpr UiEditRecord kMediaNameEdit{0x0302, 24, &kNameClasses, nullptr, UI_CHECK_ALL};
// Read-only: the address is the printer's answer (or empty), never typed, so
// never checked.
constexpr UiEditRecord kAddressEdit{UI_EDIT_TEXT, 22, nullptr, nullptr, 0};
constexpr UiValueKey kAddressKey[] = {{kDeviceAddress, 0}};

}  // namespace

// The key counts 15 and 6 are written out and must follow TrayKeys and kMediaNameKeys when those
// change. Control ids 1743, 1744 and 1748 are repeated as plain numbers in the handlers, so
// renumbering one here means changing it there too.
const UiControlRecord pg_OptionsPageControls[] = {
    {kOptionList, kInstalledCount, kInstalledKeys, UI_CTL_LIST, nullptr, &kInstalledList,
     UI_ID_NONE, UI_ID_NONE, nullptr},
    {3742, kInstalledCount, kInstalledKeys, UI_CTL_COMBO, pg_OptionValueComboHandler, &kOptions,
     3741, 9088, nullptr},
    {1739, 1, kTrayKey, UI_CTL_LIST, pg_TraySelectionHandler, &kTrayList, 1740, 9089, nullptr},
    {1743, 15, kTrayPaperKeys.keys, UI_CTL_COMBO, pg_TraySettingComboHandler, &kOptions, 1745, 9090,
     nullptr},
    {1744, 15, kTrayOrientationKeys.keys, UI_CTL_COMBO, pg_TraySettingComboHandler, &kOptions, 1746,
     9091, nullptr},
    {kMediaCombo, 15, kTrayMediaKeys.keys, UI_CTL_COMBO, pg_TraySettingComboHandler, &kOptions,
     1747, 9092, nullptr},
    {1752, 6, kMediaNameKeys, UI_CTL_EDIT, pg_CustomMediaNameHandler, &kMediaNameEdit, 1748,
     UI_ID_NONE, nullptr},
    {1749, 1, kFetchKey, UI_CTL_PUSH, pg_FetchDeviceInfoHandler, nullptr, UI_ID_NONE, UI_ID_NONE,
     nullptr},
    {kAddressEditId, 1, kAddressKey, UI_CTL_EDIT, pg_DeviceAddressHandler, &kAddressEdit, 1751,
     UI_ID_NONE, nullptr},
    // The printer with the options installed, drawn anew at every refresh.
    {1310, 0, nullptr, UI_CTL_CUSTOM, ui_PictureControlHandler, nullptr, UI_ID_NONE, UI_ID_NONE,
     nullptr},
};
const DWORD pg_OptionsPageControlCount = static_cast<DWORD>(std::size(pg_OptionsPageControls));

// Pairs a control id with a help id and ends with a zero pair. A control and its label share one
// topic, as 1745 and 1743 both lead to 50030.
const UiHelpPair pg_OptionsPageHelp[] = {
    {1050, 5000},  {1046, 5000},  {3740, 50080}, {3741, 50080}, {3742, 50080}, {1310, 5010},
    {1330, 5010},  {1740, 50010}, {1739, 50010}, {1749, 50020}, {1745, 50030}, {1743, 50030},
    {1746, 50040}, {1744, 50040}, {1747, 50050}, {1741, 50050}, {1748, 50060}, {1752, 50060},
    {1751, 50070}, {1750, 50070}, {1090, 1540},  {0, 0}};
// Ends with UI_ID_NONE. The label 1748 is also enabled or disabled by pg_CustomMediaNameHandler,
// together with its edit.
const INT pg_OptionsPageDisabled[] = {1050, 3740, 1748, UI_ID_NONE};
