// Document page 13: two switches, two choices, a list of 30 further
// settings edited by one value combo (image reduction's target on the line
// after its switch), the scaling value, and the buttons to the font
// options (group 4) and the version pane (group 8). Group 49 has a table
// but no button that opens it.
#include "pages/pg_page13.h"

#include "settings/cat.h"
#include "ddmid.h"
#include "description/dm.h"
#include "pages/pg_common.h"
#include "pages/pg_records.h"
#include "pages/pg_version.h"
#include "sheet/ui_dispatch.h"
#include "sheet/ui_model.h"
#include "sheet/ui_session.h"
#include "sheet/ui_util.h"

#include <iterator>

namespace {

constexpr INT kItemList = 3300;
constexpr INT kValueCombo = 3303;
constexpr INT kValueLabel = 3304;
constexpr INT kScaleEdit = 1010;
constexpr INT kScaleLabel = 1185;
constexpr INT kScaleRow = 3305;
constexpr WORD kScaleItem = 1324;
constexpr WORD kJobTicketItem = 1321;
constexpr WORD kHiddenComboItem = 1854;
// Closing key of kItems, where it stands with 0 instead of 3. ItemValueComboHandler puts it in
// place of kHiddenComboItem, so the combo moves to a key of its own while it is hidden.
constexpr WORD kItemNoList = 0x9029;
constexpr WORD kResolutionLock = 443;
constexpr UINT kNoValueText = 392;
constexpr UINT kRangeText = 700;

// True for the two messages that make a control show its value. A WM_NOTIFY that carries a real
// NMHDR, such as PSN_KILLACTIVE, has a nonzero lParam and so doesn't count.
bool Shows(UINT message, LPARAM lParam) {
  return (message == WM_NOTIFY && lParam == 0) || message == UI_MSG_REFRESH;
}

// The handlers of this page wrap the engine's default: they do their own step before or after this
// call, and they skip the call to swallow a message. Without a default handler the answer is 0.
INT_PTR RunDefault(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                   const UiControlRecord* record, const void* typeData) {
  return context->defaultHandler != nullptr
             ? context->defaultHandler(context, message, wParam, lParam, record, typeData)
             : 0;
}

// Looks the list's record up by group and control id, because pg_SelectedItemId is also called
// while the value combo's message is handled, when the record passed in is the combo's.
const UiControlRecord* ItemList(HWND window) {
  return ui_FindControlInGroup(window, 13, kItemList);
}

// A window shown by a display state: 1 or 15 disabled, 6 hidden, others
// enabled.
void ApplyItemState(HWND window, WORD state) {
  // Returns before EnableWindow, so a hidden window keeps the enabled state it had until a later
  // state shows it again.
  if (state == UI_STATE_HIDDEN) {
    ShowWindow(window, SW_HIDE);
    return;
  }
  ShowWindow(window, SW_SHOW);
  EnableWindow(window, state == UI_STATE_DISABLED || state == UI_STATE_SELECTABLE ? FALSE : TRUE);
}

// Makes the windows around the list follow the selected item. Without a selection it changes
// nothing, so the windows keep their last state.
void UpdateItemStates(UiDispatchContext* context) {
  WORD item = 0;
  if (!pg_SelectedItemId(context, &item)) return;
  HWND window = context->window;
  // Hidden is the starting point, so the scaling row disappears as soon as an item other than
  // kScaleItem is selected.
  WORD state = UI_STATE_HIDDEN;
  if (item == kScaleItem) {
    // Stays 0 when the number can't be read, which gives the disabled state below, the same as a
    // switch that is off.
    LONGLONG on = 0;
    pg_GetNumber(context, kScaleItem, &on);
    // The scaling value can be edited only with the switch on and permission given: on = 1 with
    // permission 1 gives normal, on = 1 with permission 0 gives disabled.
    state = on == 0 || context->permission == 0 ? UI_STATE_DISABLED : UI_STATE_NORMAL;
  }
  // The setting gets the same state as the windows below. If the two differed, a later pass that
  // goes by the setting's state could undo what is shown here.
  ui_SetSettingDisplayState(window, DDMID_SCALE, state);
  ApplyItemState(GetDlgItem(window, kScaleRow), state);
  ApplyItemState(GetDlgItem(window, kScaleLabel), state);
  ApplyItemState(GetDlgItem(window, kScaleEdit), state);
  // The up-down of the scaling edit. It is bound to the same key in kPage13 and has to change
  // together with the edit.
  ApplyItemState(GetDlgItem(window, 1760), state);
  // 3302 is visible for the job-ticket item alone, while 3309 on the next line is visible for
  // every item but kHiddenComboItem.
  ApplyItemState(GetDlgItem(window, 3302), item == kJobTicketItem ? UI_STATE_NORMAL : UI_STATE_HIDDEN);
  ApplyItemState(GetDlgItem(window, 3309), item == kHiddenComboItem ? UI_STATE_HIDDEN : UI_STATE_NORMAL);
}

// Works in three steps: set the job-ticket item's state, let the default handler run, then adapt
// the windows that depend on the selection. The middle step must stay between the others, since it
// works with the state set before it and the last step reads the selection it leaves.
INT_PTR ItemListHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                        const UiControlRecord* record, const void* typeData) {
  if (Shows(message, lParam)) {
    // The job-ticket item shows only on models whose description offers it.
    ULONGLONG ticket = 0;
    WORD type = 0;
    LONG size = 0;
    // Remains 0 when the description has no default for 8201, so a failed lookup hides the item
    // just as a stored 0 does.
    LONGLONG offered = 0;
    if (cat_GetDefaultById(context->db, 8201, &type, &size, &ticket) == 1) {
      dm_SlotToNumber(type, ticket, &offered);
      // The slot is released only after dm_SlotToNumber has read it, and only when the lookup
      // succeeded and there is something to release.
      cat_FreeDefaultById(8201, &ticket, type);
    }
    ui_SetSettingDisplayState(context->window, kJobTicketItem,
                              offered == 0 ? UI_STATE_HIDDEN : UI_STATE_NORMAL);
  }
  INT_PTR answer = 0;
  // A double click steps the item to its next option through the default handler. With permission
  // 0 that one message is dropped and answered with 0, while selection changes still pass, so the
  // items can be looked through but not altered.
  if (!(message == WM_COMMAND && HIWORD(wParam) == LBN_DBLCLK && context->permission == 0))
    answer = RunDefault(context, message, wParam, lParam, record, typeData);
  // A new selection counts as well as a refresh, because the scaling row, 3302 and 3309 depend on
  // which item is selected and not just on its value.
  if (Shows(message, lParam) || (message == WM_COMMAND && HIWORD(wParam) == LBN_SELCHANGE))
    UpdateItemStates(context);
  return answer;
}

// Shows the options of the item selected in the list. Both controls use the kItems table, so the
// selected id is turned into a key index of this record, and the default handler then works on
// that key. Messages that don't show a value go straight to the default.
INT_PTR ItemValueComboHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                              LPARAM lParam, const UiControlRecord* record, const void* typeData) {
  if (!Shows(message, lParam)) return RunDefault(context, message, wParam, lParam, record, typeData);
  HWND window = context->window;
  WORD item = 0;
  // On failure item stays 0, so hidden is false below: the combo is left visible and ends up empty
  // and disabled with the no-value text.
  bool failed = !pg_SelectedItemId(context, &item);
  const bool hidden = item == kHiddenComboItem;
  if (hidden) item = kItemNoList;
  INT index = -1;
  // Must happen before RunDefault, which otherwise would work with the key of the item selected
  // before. An id that isn't among the record's keys counts as a failure too.
  if (!failed) failed = !ui_FindValueKeyIndex(record, item, &index) ||
                        !ui_SetCurrentKeyIndex(window, record, index);
  const int show = hidden ? SW_HIDE : SW_SHOW;
  ShowWindow(GetDlgItem(window, kValueCombo), show);
  ShowWindow(GetDlgItem(window, kValueLabel), show);
  // Enables the pair first. The checks after the default handler can only take this away again, so
  // a combo disabled for one item comes back for the next.
  EnableWindow(GetDlgItem(window, kValueCombo), hidden ? FALSE : TRUE);
  EnableWindow(GetDlgItem(window, kValueLabel), hidden ? FALSE : TRUE);
  const INT_PTR answer = RunDefault(context, message, wParam, lParam, record, typeData);
  // Checked after the default handler, so the content it may have put in the combo is cleared here
  // and the label gets the no-value text instead of an earlier item's name.
  if (failed || ui_GetCurrentOptionList(window, record) == nullptr) {
    SendDlgItemMessageW(window, kValueCombo, CB_RESETCONTENT, 0, 0);
    WCHAR text[128] = {};
    ui_LoadResourceString(kNoValueText, text, 128);
    SetDlgItemTextW(window, kValueLabel, text);
    EnableWindow(GetDlgItem(window, kValueCombo), FALSE);
    EnableWindow(GetDlgItem(window, kValueLabel), FALSE);
  } else if (context->permission == 0 && item != kItemNoList) {
    // Without permission the value stays readable but can't be changed. kItemNoList is left out
    // because its two windows were already hidden and disabled above.
    EnableWindow(GetDlgItem(window, kValueCombo), FALSE);
    EnableWindow(GetDlgItem(window, kValueLabel), FALSE);
  }
  return answer;
}

// 0 when the edit holds a number equal to the scaling value (the number in
// *number), 1 otherwise.
INT ScaleValueDiffers(UiDispatchContext* context, LONG* number) {
  WCHAR text[16] = {};
  pg_ItemText(context->window, kScaleEdit, text, 6);
  // An empty edit counts as different, so the callers leave it to the default handler instead of
  // testing it against the range.
  if (text[0] == 0) return 1;
  LONG value = 0;
  for (const WCHAR* c = text; *c != 0; ++c) {
    // Digits alone are accepted: a sign, a blank or a decimal point, as in "-5" or "1.5", ends the
    // check with 1.
    if (*c < u'0' || *c > u'9') return 1;
    // Builds the number from the left: "85" gives 0 * 10 + 8 = 8, then 8 * 10 + 5 = 85.
    value = value * 10 + (*c - u'0');
  }
  *number = value;
  LONGLONG current = 0;
  // *number is already set when this returns 1, so callers must go by the return value and not by
  // the number.
  if (!pg_GetNumber(context, DDMID_SCALE, &current)) return 1;
  return value == current ? 0 : 1;
}

// Tests the range at two moments: when the page is left with the focus in the edit, and when the
// edit loses the focus. Both tests need text that parses and equals the stored value; other text
// goes on to the default handler.
INT_PTR ScaleEditHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const UiControlRecord* record, const void* typeData) {
  HWND window = context->window;
  const bool focused = GetFocus() == GetDlgItem(window, kScaleEdit);
  const auto* notify = reinterpret_cast<const NMHDR*>(lParam);
  INT low = 0, high = 0;
  LONG number = 0;
  // The null test is needed because the engine also sends WM_NOTIFY with lParam 0. Without the
  // focus in the edit there is nothing to check here, since leaving the edit has already run the
  // second test.
  if (message == WM_NOTIFY && notify != nullptr && notify->code == static_cast<UINT>(PSN_KILLACTIVE) &&
      focused) {
    if (ScaleValueDiffers(context, &number) == 0 && ui_GetValueRange(context, record, &low, &high) &&
        (number < low || number > high)) {
      // Taking the focus away makes the edit send EN_KILLFOCUS, and the branch below then shows
      // the warning. That is why this branch has no message of its own.
      SetFocus(GetDlgItem(window, kScaleLabel));
      return 1;
    }
  }
  if (message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS) {
    // The bounds belong to the range: if it were 25 to 400, then 25 and 400 would pass while 24
    // and 401 would bring up the warning.
    if (ScaleValueDiffers(context, &number) == 0 && ui_GetValueRange(context, record, &low, &high) &&
        (number < low || number > high)) {
      // Stays empty when the setting has no option list or no name, so the warning still appears,
      // just without the name. A longer name is cut to 127 characters.
      WCHAR name[128] = {};
      const UiOptionList* list = ui_FindOptionList(window, DDMID_SCALE);
      if (list != nullptr && list->name != nullptr) lstrcpynW(name, list->name, 128);
      WCHAR lowText[16] = {}, highText[16] = {};
      wsprintfW(lowText, u"%ld", low);
      wsprintfW(highText, u"%ld", high);
      // The 3 is the number of texts that follow: the setting's name, the low bound and the high
      // bound.
      pg_WarnBox(window, kRangeText, MB_OK | MB_ICONWARNING, 3, name, lowText, highText);
      // Puts the user back in the edit to correct the value. The default handler isn't run for
      // this message.
      SetFocus(GetDlgItem(window, kScaleEdit));
      return 1;
    }
  }
  return RunDefault(context, message, wParam, lParam, record, typeData);
}

// Text present in field 3294, or the field is disabled.
bool Page13TextPresent(HWND window) {
  HWND field = GetDlgItem(window, 3294);
  // A missing or disabled field can't be filled in, so it counts as present and the font options
  // button doesn't ask for it.
  if (field == nullptr || !IsWindowEnabled(field)) return true;
  WCHAR text[129] = {};
  // Any length above 0 is enough, so it doesn't matter that a longer text is cut to 128 characters
  // here.
  return GetWindowTextW(field, text, 129) > 0;
}

// Opens the font options through the default handler, unless switch 3292 is checked while field
// 3294 is enabled and empty. In that case the user is warned and sent to the field.
INT_PTR FontOptionsButtonHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                 LPARAM lParam, const UiControlRecord* record, const void* typeData) {
  const UiOptionList* first = ui_FindOptionList(context->window, 5146);
  const UiOptionList* second = ui_FindOptionList(context->window, 5147);
  // The warning names both settings; a model without them has nothing to
  // ask for, and the font options open.
  const bool named = first != nullptr && first->name != nullptr && first->name[0] != 0 &&
                     second != nullptr && second->name != nullptr && second->name[0] != 0;
  // Limited to WM_COMMAND, so refreshing or activating the page can't bring up the warning.
  if (message == WM_COMMAND && named && IsDlgButtonChecked(context->window, 3292) == BST_CHECKED &&
      !Page13TextPresent(context->window)) {
    WCHAR middle[128] = {}, last[128] = {};
    ui_LoadResourceString(742, middle, 128);
    ui_LoadResourceString(740, last, 128);
    // The 4 counts the texts that follow. The two setting names come from the model's option
    // lists, the other two from resources.
    pg_WarnBox(context->window, 739, MB_OK | MB_ICONWARNING, 4, first->name, middle, second->name, last);
    SetFocus(GetDlgItem(context->window, 3294));
    // Returns without the default handler, which is what would open the dialog.
    return 0;
  }
  return RunDefault(context, message, wParam, lParam, record, typeData);
}

INT_PTR VersionButtonHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const UiControlRecord* record, const void* typeData) {
  // The flag has to be set before RunDefault, since the default handler is what opens the version
  // dialog. A command that arrives while the focus is elsewhere leaves the flag as it was.
  if (message == WM_COMMAND && GetFocus() == GetDlgItem(context->window, record->controlId))
    ui_SetModalReturnFlag(ui_GetSheetSession(context->window), 1);
  return RunDefault(context, message, wParam, lParam, record, typeData);
}

INT_PTR Page13DefaultsButtonHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                    LPARAM lParam, const UiControlRecord* record,
                                    const void* typeData) {
  // Unlike the other handlers here, this one passes nothing but the command to the default handler
  // and answers other messages with 0.
  if (message != WM_COMMAND) return 0;
  const INT_PTR answer = RunDefault(context, message, wParam, lParam, record, typeData);
  // The resolution follows the resolution lock (443) the defaults brought back.
  if (context->result == 1) ui_SyncResolutionSettings(context, kResolutionLock);
  return answer;
}

// --- Group 4: font options --------------------------------------------------------

INT_PTR FontOptionsInit(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                        UiDispatchFrame* frame) {
  // The engine's own initialization runs first, so the text set below is the last one written to
  // 1315.
  const INT_PTR answer = pg_RunEngineSlot(window, message, wParam, lParam, UI_DLG_GROUP, frame);
  WCHAR first[256] = {}, second[256] = {};
  ui_LoadResourceString(9257, first, 256);
  ui_LoadResourceString(9258, second, 256);
  // Large enough for both strings: 255 characters, the line feed, 255 more and the terminator make
  // 512 of the 770.
  WCHAR text[770] = {};
  lstrcpynW(text, first, 770);
  lstrcatW(text, u"\n");
  // Appends at the end of what is there, with the space that is left: after a first string of 100
  // characters and the line feed, copying starts at index 101 with room for 669, terminator
  // included.
  lstrcpynW(text + lstrlenW(text), second, 770 - lstrlenW(text));
  SetDlgItemTextW(window, 1315, text);
  return answer;
}

// --- Tables ---------------------------------------------------------------------------

constexpr DWORD kKeepEnabled = UI_FLAG_KEEP_ENABLED;
constexpr UiValueKey kBlackText[] = {{1334, 3}};
constexpr UiValueKey kAsImage[] = {{1320, 3}};
constexpr UiValueKey kTonerSave[] = {{458, 3}};
constexpr UiValueKey kOutput[] = {{456, 3}};
// Shared by the list, the value combo and the path text in kPage13. An item added here appears in
// all three, which keeps the combo's key lookup in step with the list's selection.
constexpr UiValueKey kItems[] = {
    {457, 3},  {1332, 3}, {1324, 3}, {1333, 3}, {440, 3},  {1321, 3}, {1331, 3}, {1336, 3},
    {1341, 3}, {8206, 3}, {1854, 3}, {1342, 3}, {1318, 3}, {1316, 3}, {455, 3},  {454, 3},
    {1293, 3}, {1294, 3}, {1284, 3}, {1302, 3}, {350, 3},  {330, 3},  {1319, 3}, {443, 3},
    {345, 3},  {1325, 3}, {386, 3},  {1890, 3}, {1343, 3}, {kItemNoList, 0}};
constexpr UiValueKey kScale[] = {{DDMID_SCALE, 3}};
// One line per item (name, tab, current option); a double click steps the
// item to its next option.
constexpr UiListTypeData kItemListData{UI_LIST_KIND_KEYS, 0x03, 190, UI_LIST_CYCLE_ON_DOUBLE_CLICK,
                                       nullptr, nullptr, nullptr, nullptr};
constexpr UiValueKey kVersionItem[] = {{0x9024, 0}};

}  // namespace

// Declared before the button data that takes its address, as the definition stands at the end of
// the file. It has to be outside the unnamed namespace, or the name would mean a different object.
extern const UiDialogRecord pg_FontOptionsDialog;

namespace {

constexpr UiButtonData kFontOptionsButton{UI_BTN_GROUP_DIALOG, &pg_FontOptionsDialog, 0, 0,
                                          UI_ID_NONE, 0, 0, nullptr};
constexpr UiButtonData kVersionButton{UI_BTN_GROUP_DIALOG, &pg_VersionDialog, 0, 0, UI_ID_NONE,
                                      0, 0, nullptr};
constexpr UiButtonData kDefaultsButton{UI_BTN_DEFAULTS, nullptr, 0, 0, UI_ID_NONE, 0, 0, nullptr};

// Ties control ids to their keys, control kinds and handlers. The rows written in braces are
// buttons without a key, hence the 0 and nullptr after their ids.
const UiControlRecord kPage13[] = {
    pg_Row(3290, kBlackText, UI_CTL_CHECK, nullptr, 3290, 9024),
    pg_Row(1044, kAsImage, UI_CTL_CHECK, nullptr, 1044, 9025),
    pg_Row(3295, kTonerSave, UI_CTL_COMBO, nullptr, 3291, 9026, &pg_MarkedList),
    pg_Row(3297, kOutput, UI_CTL_COMBO, nullptr, 3296, 9029, &pg_MarkedList),
    pg_Row(kItemList, kItems, UI_CTL_LIST, ItemListHandler, UI_ID_NONE, UI_ID_NONE, &kItemListData,
           &kKeepEnabled),
    pg_Row(kValueCombo, kItems, UI_CTL_COMBO, ItemValueComboHandler, kValueLabel, 9030,
           &pg_MarkedList),
    pg_Row(3310, kItems, UI_CTL_PATH_TEXT, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr, &kKeepEnabled),
    pg_Row(kScaleEdit, kScale, UI_CTL_EDIT, ScaleEditHandler),
    pg_Row(1760, kScale, UI_CTL_UPDOWN, nullptr),
    {3311, 0, nullptr, UI_CTL_PUSH, FontOptionsButtonHandler, &kFontOptionsButton, UI_ID_NONE,
     UI_ID_NONE, &kKeepEnabled},
    pg_Row(3312, kVersionItem, UI_CTL_PUSH, VersionButtonHandler, 3312, 9031, &kVersionButton,
        &kKeepEnabled),
    {1090, 0, nullptr, UI_CTL_PUSH, Page13DefaultsButtonHandler, &kDefaultsButton, UI_ID_NONE,
     UI_ID_NONE, nullptr},
};
// Control id and help topic, closed by {0, 0}. A label and its control share a topic: 3291 and
// 3295 both lead to 98050.
constexpr UiHelpPair kPage13Help[] = {
    {3290, 98010}, {1044, 98020}, {3291, 98050}, {3295, 98050}, {3292, 98030}, {3293, 98040},
    {3294, 98040}, {3296, 98060}, {3297, 98060}, {3298, 98070}, {3299, 98080}, {3300, 98080},
    {3301, 98090}, {3304, 98090}, {3303, 98090}, {3305, 98100}, {1010, 98100}, {1760, 98100},
    {1185, 98100}, {3302, 98110}, {3308, 98120}, {3311, 98130}, {3312, 98140}, {1090, 1540},
    {0, 0}};
// Writable, unlike the tables around it, because the layout at the end of the file hands its
// address to the engine.
DWORD g_page13Reload = 0;

constexpr UiValueKey kSubstitute[] = {{292, 3}};
constexpr UiValueKey kFontType[] = {{1335, 3}};
constexpr UiValueKey kDownloadAs[] = {{384, 3}};
constexpr UiValueKey kOutlineSize[] = {{385, 3}};
constexpr INT kSubstitutePair[] = {1036, 1037};
// Makes 1036 and 1037 one choice. Both rows in kFontOptions use this group and the same key, so
// the buttons stand for two options of one setting.
constexpr UiRadioGroup kSubstituteRadios{kSubstitutePair, 2};

const UiControlRecord kFontOptions[] = {
    pg_Row(1036, kSubstitute, UI_CTL_RADIO, nullptr, UI_ID_NONE, UI_ID_NONE, &kSubstituteRadios),
    pg_Row(1037, kSubstitute, UI_CTL_RADIO, nullptr, UI_ID_NONE, UI_ID_NONE, &kSubstituteRadios),
    pg_Row(3140, kFontType, UI_CTL_CHECK, nullptr),
    pg_Row(871, kDownloadAs, UI_CTL_COMBO, nullptr, 870, 9044, &pg_List),
    pg_Row(1390, kOutlineSize, UI_CTL_COMBO, nullptr, 872, 9034, &pg_List),
};
constexpr UiHelpPair kFontOptionsHelp[] = {
    {1068, 3000}, {1035, 3010}, {1036, 3020}, {1037, 3030}, {1314, 3040}, {869, 3050},
    {870, 3060},  {871, 3060},  {872, 3070},  {1390, 3070}, {1092, 1520}, {1091, 1530},
    {1090, 1540}, {1341, 7777}, {3140, 3035}, {0, 0}};
// Control ids for the layout's disabled list, closed by UI_ID_NONE, so new ids go before that
// entry.
constexpr INT kFontOptionsDisabled[] = {1314, 1068, 1315, 1069, 1071, 1073, 869, UI_ID_NONE};
DWORD g_fontOptionsReload = 0;

constexpr UiValueKey k1861[] = {{1861, 0}};
constexpr UiValueKey k1862[] = {{1862, 0}};
constexpr UiValueKey k1863[] = {{1863, 0}};
constexpr UiValueKey k1867[] = {{1867, 0}};
constexpr UiValueKey k1868[] = {{1868, 0}};
constexpr UiValueKey k1869[] = {{1869, 0}};
constexpr UiValueKey k1871[] = {{1871, 0}};
constexpr UiValueKey k1873[] = {{1873, 0}};
constexpr UiValueKey k1874[] = {{1874, 0}};
constexpr UiValueKey k1875[] = {{1875, 0}};
constexpr UiValueKey k1876[] = {{1876, 0}};
constexpr UiValueKey k1877[] = {{1877, 0}};
constexpr UiValueKey k1878[] = {{1878, 0}};
constexpr UiValueKey k1879[] = {{1879, 0}};
constexpr UiValueKey k1880[] = {{1880, 0}};
constexpr UiValueKey k1881[] = {{1881, 0}};

// Twelve combos, then four edits with their up-downs. An edit and its up-down are tied by their
// key: 3693 and 3695 both use 1874.
const UiControlRecord kGroup49[] = {
    pg_Row(3705, k1861, UI_CTL_COMBO, nullptr, UI_ID_NONE, UI_ID_NONE, &pg_List), pg_Row(3670, k1862, UI_CTL_COMBO, nullptr, UI_ID_NONE, UI_ID_NONE, &pg_List),
    pg_Row(3671, k1863, UI_CTL_COMBO, nullptr, UI_ID_NONE, UI_ID_NONE, &pg_List), pg_Row(3672, k1867, UI_CTL_COMBO, nullptr, UI_ID_NONE, UI_ID_NONE, &pg_List),
    pg_Row(3673, k1868, UI_CTL_COMBO, nullptr, UI_ID_NONE, UI_ID_NONE, &pg_List), pg_Row(3674, k1869, UI_CTL_COMBO, nullptr, UI_ID_NONE, UI_ID_NONE, &pg_List),
    pg_Row(3675, k1871, UI_CTL_COMBO, nullptr, UI_ID_NONE, UI_ID_NONE, &pg_List), pg_Row(3680, k1873, UI_CTL_COMBO, nullptr, UI_ID_NONE, UI_ID_NONE, &pg_List),
    pg_Row(3676, k1878, UI_CTL_COMBO, nullptr, UI_ID_NONE, UI_ID_NONE, &pg_List), pg_Row(3677, k1879, UI_CTL_COMBO, nullptr, UI_ID_NONE, UI_ID_NONE, &pg_List),
    pg_Row(3678, k1880, UI_CTL_COMBO, nullptr, UI_ID_NONE, UI_ID_NONE, &pg_List), pg_Row(3679, k1881, UI_CTL_COMBO, nullptr, UI_ID_NONE, UI_ID_NONE, &pg_List),
    pg_Row(3693, k1874, UI_CTL_EDIT, nullptr),  pg_Row(3697, k1875, UI_CTL_EDIT, nullptr),
    pg_Row(3703, k1876, UI_CTL_EDIT, nullptr),  pg_Row(3700, k1877, UI_CTL_EDIT, nullptr),
    pg_Row(3695, k1874, UI_CTL_UPDOWN, nullptr), pg_Row(3698, k1875, UI_CTL_UPDOWN, nullptr),
    pg_Row(3704, k1876, UI_CTL_UPDOWN, nullptr), pg_Row(3701, k1877, UI_CTL_UPDOWN, nullptr),
};
constexpr UiHelpPair kGroup49Help[] = {{1090, 1540}, {0, 0}};
DWORD g_group49Reload = 0;

}  // namespace

// *id is written on success only. Callers here start with 0 and test the result before they rely
// on the id.
bool pg_SelectedItemId(UiDispatchContext* context, WORD* id) {
  if (context == nullptr || id == nullptr) return false;
  const UiControlRecord* list = ItemList(context->window);
  const UiValueSlot* slot = list != nullptr ? ui_GetCurrentValueSlot(context->window, list) : nullptr;
  if (slot == nullptr) return false;
  *id = slot->id;
  return true;
}

INT_PTR CALLBACK pg_DocumentPage13Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ui_EngineDialogProc(window, message, wParam, lParam, 13, UI_DLG_PAGE);
}

// Does by hand what the other two procedures leave to ui_EngineDialogProc, because the init step
// has to be exchanged for FontOptionsInit between finding the handler and dispatching the message.
INT_PTR CALLBACK dlg_FontOptionsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Comes first because the lookup below may return early, and the release must not depend on
  // whether the message has a slot.
  pg_ReleaseOnDestroy(window, message, 4);
  UiSlotHandler handler = nullptr;
  INT slot = -1;
  if (!ui_LookupSlotHandler(message, wParam, lParam, UI_DLG_GROUP, &handler, &slot)) return 0;
  // Replaces the handler for the init slot; for other slots the handler found above is meant to
  // stay. FontOptionsInit runs the engine's own step itself, so that step isn't lost.
  ui_OverrideSlotHandler(FontOptionsInit, UI_SLOT_INITDIALOG, &handler, slot);
  return ui_DispatchMessage(window, message, wParam, lParam, 4, UI_DLG_GROUP, handler);
}

INT_PTR CALLBACK dlg_Group49Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  pg_ReleaseOnDestroy(window, message, 49);
  return ui_EngineDialogProc(window, message, wParam, lParam, 49, UI_DLG_GROUP);
}

// The row count comes from std::size, so adding a row to the table needs no change here.
const UiControlLayout pg_Page13Layout{kPage13, static_cast<DWORD>(std::size(kPage13)), 9999,
                                      kPage13Help, nullptr, &g_page13Reload};
const UiControlLayout pg_FontOptionsLayout{kFontOptions, static_cast<DWORD>(std::size(kFontOptions)),
                                           3080, kFontOptionsHelp, kFontOptionsDisabled,
                                           &g_fontOptionsReload};
const UiControlLayout pg_Group49Layout{kGroup49, static_cast<DWORD>(std::size(kGroup49)), 9999,
                                       kGroup49Help, nullptr, &g_group49Reload};
// Ties the dialog to its procedure and group. The 4 must match the group number that
// dlg_FontOptionsProc uses for release and dispatch.
const UiDialogRecord pg_FontOptionsDialog{869, dlg_FontOptionsProc, 4, UI_ID_NONE, 0, nullptr, 0};
