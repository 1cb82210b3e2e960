// The table from control types to their default handlers and the routines
// every handler shares: display states on windows, the icons of option
// lists, the refresh id list and the commit of a control's value.
#include "sheet/ui_handlers.h"

#include "settings/cat.h"
#include "description/dm.h"
#include "util/utl.h"

#include <cstring>
#include <iterator>

namespace {

// Finds the default handler of a control type and does the work handlers have in common. A
// control's current value slot leads to a display state, which is then applied to its window by
// showing, enabling or hiding it. Icons are kept as per-control data of the dialog, so they are
// loaded before they are looked up and stay until they are freed. A new value goes to the engine
// through the same slot, and only an accepted change requests a refresh. The refresh id list hangs
// on the dispatch context and is replaced by a longer copy whenever ids are added.
struct TypeRow {
  INT type;
  UiControlHandler handler;
};
// The null handler ends the search in ui_GetTypeHandler, so new rows go before the last one; a row
// placed after it is never reached.
constexpr TypeRow kTypeTable[] = {
    {UI_CTL_COMBO, ui_ComboBoxHandler},
    {UI_CTL_LIST, ui_ListBoxHandler},
    {UI_CTL_EDIT, ui_EditControlHandler},
    {UI_CTL_RADIO, ui_RadioButtonHandler},
    {UI_CTL_PUSH, ui_PushButtonHandler},
    {UI_CTL_CHECK, ui_CheckBoxHandler},
    {UI_CTL_SCROLL, ui_ScrollBarHandler},
    {UI_CTL_UPDOWN, ui_UpDownHandler},
    {UI_CTL_VALUE_TEXT, ui_ValueTextHandler},
    {UI_CTL_PATH_TEXT, ui_PathTextHandler},
    {UI_CTL_TRACKBAR, ui_TrackbarHandler},
    {UI_CTL_ICON, ui_IconPictureHandler},
    {UI_CTL_STATE_ONLY, ui_StateOnlyHandler},
    {0, nullptr},
};

// The icon set of option lists, in loading order; the last two (boxes) are
// loaded with the set though no list shows them.
constexpr INT kListIcons[] = {UI_ICON_MARK_WARNING, UI_ICON_MARK_NOTICE, 252, 253};
// Icons share per-control data kind 2 with saved window procedures (keyed
// by the dialog); this sub-key keeps them apart.
constexpr ULONGLONG kIconSubKey = 0x1C0;
constexpr INT kIconKind = 2;

// Holds the icon as attached data. Only this block is freed later: icons from LoadIconW are shared
// and must not be destroyed.
struct ListIconRecord {
  HICON icon;
};

}  // namespace

UiControlHandler ui_GetTypeHandler(INT type) {
  for (const TypeRow* row = kTypeTable; row->handler != nullptr; ++row)
    if (row->type == type) return row->handler;
  return nullptr;
}

UINT ui_NotifyCode(UINT message, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    // Tested before the cast, because an activation from the engine carries no NMHDR to read.
    if (lParam == 0) return PSN_SETACTIVE;
    return reinterpret_cast<const NMHDR*>(lParam)->code;
  }
  // A WM_INITDIALOG with a non-zero lParam falls through to 0 and does not count as an activation.
  if (message == WM_INITDIALOG && lParam == 0) return PSN_SETACTIVE;
  return 0;
}

bool ui_IsActivation(UINT message, LPARAM lParam) {
  return ui_NotifyCode(message, lParam) == PSN_SETACTIVE;
}

// --- Display states -----------------------------------------------------------------

INT ui_ApplyItemState(HWND window, WORD state) {
  if (window == nullptr) return 0;
  if (state == UI_STATE_DISABLED || state == UI_STATE_SELECTABLE) {
    ShowWindow(window, SW_SHOW);
    EnableWindow(window, FALSE);
  } else if (state == UI_STATE_HIDDEN) {
    EnableWindow(window, FALSE);
    ShowWindow(window, SW_HIDE);
  } else {
    // Every state not named above ends here, shown and enabled.
    ShowWindow(window, SW_SHOW);
    EnableWindow(window, TRUE);
  }
  return 1;
}

INT ui_ApplyEditState(HWND window, INT, WORD state) {
  if (window == nullptr) return 0;
  if (state == UI_STATE_DISABLED) {
    ShowWindow(window, SW_SHOW);
    SendMessageW(window, EM_SETREADONLY, FALSE, 0);
    EnableWindow(window, FALSE);
  } else if (state == UI_STATE_HIDDEN) {
    SendMessageW(window, EM_SETREADONLY, FALSE, 0);
    EnableWindow(window, FALSE);
    ShowWindow(window, SW_HIDE);
  } else {
    // Unlike ui_ApplyItemState, UI_STATE_SELECTABLE lands here too, so such an edit stays enabled.
    // The read-only style is set or cleared each time, so an edit leaving UI_STATE_READ_ONLY takes
    // input again.
    ShowWindow(window, SW_SHOW);
    EnableWindow(window, TRUE);
    SendMessageW(window, EM_SETREADONLY, state == UI_STATE_READ_ONLY ? TRUE : FALSE, 0);
  }
  return 1;
}

INT ui_RefreshControlState(HWND dialog, const UiControlRecord* record, WORD* state) {
  if (dialog == nullptr || record == nullptr || record->controlId == UI_ID_NONE) return 0;
  WORD shown = UI_STATE_NORMAL;
  const UiValueSlot* slot = ui_GetCurrentValueSlot(dialog, record);
  if (slot == nullptr) return 0;
  // Ids from UI_ITEM_FIRST up skip the state query and keep UI_STATE_NORMAL. When the query fails,
  // the window is left as it was.
  if (slot->id < UI_ITEM_FIRST && !ui_GetSettingDisplayState(dialog, slot->id, &shown, nullptr))
    return 0;
  // A list of the one value the model fixes offers nothing to choose (an
  // editable combo still takes a typed value).
  if ((record->type == UI_CTL_COMBO || record->type == UI_CTL_LIST || record->type == UI_CTL_CHECK) &&
      shown == UI_STATE_NORMAL) {
    const auto* data = static_cast<const UiListTypeData*>(record->typeData);
    const bool editable = record->type == UI_CTL_COMBO && data != nullptr &&
                          (data->flags & UI_LIST_EDITABLE) != 0;
    const UiOptionList* list = ui_GetCurrentOptionList(dialog, record);
    // Example: a normal combo with a UI_LIST_SINGLE list becomes disabled, while the same combo
    // with UI_LIST_EDITABLE stays enabled. A hidden or already disabled control never gets here,
    // so its state is not overwritten.
    if (!editable && list != nullptr && list->style == UI_LIST_SINGLE) shown = UI_STATE_DISABLED;
  }
  HWND window = GetDlgItem(dialog, record->controlId);
  if (record->type == UI_CTL_EDIT) ui_ApplyEditState(window, record->controlId, shown);
  else ui_ApplyItemState(window, shown);
  // The state handed out includes the single-value adjustment, so it can differ from what
  // ui_GetSettingDisplayState gave.
  if (state != nullptr) *state = shown;
  return 1;
}

INT ui_ShowButtonWithoutOption(UiDispatchContext* context, const UiControlRecord* record, bool listed) {
  if (context == nullptr || record == nullptr) return 0;
  HWND button = GetDlgItem(context->window, record->controlId);
  if (button == nullptr) return 0;
  CheckDlgButton(context->window, record->controlId, BST_UNCHECKED);
  // An option past the model's list has no name to show; a setting the
  // model lacks keeps its button in sight, disabled, unless a rule hides it.
  WORD state = listed ? UI_STATE_HIDDEN : UI_STATE_DISABLED;
  WORD shown = UI_STATE_NORMAL;
  // The order of the tests matters: keys[0] is read only when valueCount says it exists, and the
  // rules are asked only for a setting id.
  if (!listed && record->valueCount > 0 && record->keys[0].id < UI_ITEM_FIRST &&
      ui_GetSettingDisplayState(context->window, record->keys[0].id, &shown, nullptr) &&
      shown == UI_STATE_HIDDEN)
    state = UI_STATE_HIDDEN;
  ui_ApplyItemState(button, state);
  return 1;
}

bool ui_CheckControlState(UiDispatchContext* context, const UiControlRecord* record, WORD* state) {
  if (context == nullptr || state == nullptr) return false;
  const UiValueSlot* slot = ui_GetCurrentValueSlot(context->window, record);
  if (slot == nullptr || slot->id >= UI_ITEM_FIRST) return false;
  UiConflictState check{};
  if (ui_RunConstraintCheck(context->window, context->db, context->settings, context->printerData,
                            slot->id, slot->type, nullptr, &check) != 0)
    return false;
  *state = check.state;
  // Missing permission does not disable a normal control here; it only turns the remaining states,
  // such as UI_STATE_SELECTABLE, into disabled.
  if (context->permission == 0 && *state != UI_STATE_NORMAL && *state != UI_STATE_HIDDEN)
    *state = UI_STATE_DISABLED;
  return true;
}

// --- Option-list icons ----------------------------------------------------------------

INT ui_LoadListIcons(UiDispatchContext* context) {
  if (context == nullptr) return 0;
  HMODULE resources = utl_GetResourceModule();
  INT result = 1;
  for (INT id : kListIcons) {
    auto* record = static_cast<ListIconRecord*>(GlobalAlloc(GPTR, sizeof(ListIconRecord)));
    if (record == nullptr) return 0;
    record->icon = resources != nullptr ? LoadIconW(resources, MAKEINTRESOURCEW(id)) : nullptr;
    // A missing icon does not stop the loop. Its record is still attached with a null icon, and
    // the result becomes 0.
    if (record->icon == nullptr) result = 0;
    const INT attached = ui_AttachControlData(kIconKind, context->window, id, kIconSubKey, record);
    if (attached == 2) {
      GlobalFree(record);  // a list of this dialog loaded the set already
    } else if (attached < 0) {
      GlobalFree(record);
      // Icons attached in earlier rounds stay attached; ui_FreeListIcons releases them.
      return 0;
    }
  }
  return result;
}

void ui_FreeListIcons(UiDispatchContext* context) {
  if (context == nullptr) return;
  for (INT id : kListIcons)
    ui_FreeNoResult(ui_DetachControlData(kIconKind, context->window, id, kIconSubKey));
}

HICON ui_GetListIcon(UiDispatchContext* context, INT iconId) {
  if (context == nullptr) return nullptr;
  const auto* record = static_cast<const ListIconRecord*>(
      ui_GetControlData(kIconKind, context->window, iconId, kIconSubKey));
  // Null means either that no record is attached or that its icon could not be loaded.
  return record != nullptr ? record->icon : nullptr;
}

// --- Id list and commits --------------------------------------------------------------------

INT ui_AppendIdList(UiDispatchContext* context, const WORD* ids, INT count) {
  if (context == nullptr || count < 0 || (count > 0 && ids == nullptr)) return 0;
  INT old = 0;
  // The list ends at its first 0, so an id of 0 among the appended ones would hide those after it
  // from the next count.
  for (const WORD* p = context->idList; p != nullptr && *p != 0; ++p) ++old;
  // One extra WORD holds the terminator, already zero through GPTR. With 2 old and 3 new ids, 6
  // WORDs are allocated and the sixth stays 0.
  auto* list = static_cast<WORD*>(
      GlobalAlloc(GPTR, (static_cast<SIZE_T>(old) + static_cast<SIZE_T>(count) + 1) * sizeof(WORD)));
  if (list == nullptr) return 0;
  if (old > 0) std::memcpy(list, context->idList, static_cast<size_t>(old) * sizeof(WORD));
  if (count > 0) std::memcpy(list + old, ids, static_cast<size_t>(count) * sizeof(WORD));
  // Freed only after both copies, so a failed allocation leaves the context with its old list
  // intact.
  ui_FreeNoResult(context->idList);
  context->idList = list;
  return 1;
}

LONGLONG ui_SlotNumber(const UiValueSlot* slot) {
  LONGLONG value = 0;
  if (slot != nullptr) dm_SlotToNumber(slot->type, slot->value, &value);
  return value;
}

ULONGLONG ui_NumberToSlot(WORD type, LONGLONG number) {
  ULONGLONG slot = 0;
  // Only the low 32 bits survive: 0x100000005 is stored as 5. Callers must pass numbers that fit
  // an INT.
  const INT narrow = static_cast<INT>(number);
  cat_StoreTypedValue(type, &slot, &narrow);
  return slot;
}

INT ui_CommitCurrentValue(UiDispatchContext* context, const UiControlRecord* record,
                          ULONGLONG value) {
  if (context == nullptr) return -1;
  const UiValueSlot* slot = ui_GetCurrentValueSlot(context->window, record);
  if (slot == nullptr) return -1;
  WORD* changed = nullptr;
  const INT answer = ui_CommitControlValue(context, record, slot, &value, &changed);
  // On acceptance the id list is handed on to ui_CtxSetRefresh and not freed here; for any other
  // answer it is released at once.
  if (answer == 1) ui_CtxSetRefresh(context, 1, changed, record);
  else ui_FreeNoResult(changed);
  return answer;
}
