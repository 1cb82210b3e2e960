// Default handlers of the control types that the pages need before the
// full set exists: combo box, edit with its up-down, radio buttons. Each
// shows the current value of its control's setting at activation and after
// a change, and commits what the user picks through the engine.
#include "ui_model.h"

#include "cat.h"

#include <cstdlib>

namespace {

// Commits a new value of the control's current setting; an accepted change
// asks the engine for a refresh of the group.
INT Commit(UiDispatchContext* context, const UiControlRecord* record, ULONGLONG value) {
  const UiValueSlot* slot = ui_GetCurrentValueSlot(context->window, record);
  // With no current value slot there is nothing to commit. The combo box treats -1 like a refusal,
  // since it accepts 1 alone.
  if (slot == nullptr) return -1;
  WORD* changed = nullptr;
  const INT answer = ui_CommitControlValue(context, record, slot, &value, &changed);
  // The list of changed settings is passed on with the refresh when the change is accepted; with
  // any other answer it is freed here.
  if (answer == 1) ui_CtxSetRefresh(context, 1, changed, record);
  else ui_FreeNoResult(changed);
  return answer;
}

// The engine passes activation (and a group dialog's first activation) on
// without a notification record; refresh and restore come as their own
// messages. Each of them shows the value again.
bool ShowsValue(UINT message, LPARAM lParam) {
  // The test for a zero lParam keeps real notifications out: PSN_KILLACTIVE arrives as WM_NOTIFY
  // too, but with a record, and must not overwrite what the user typed.
  return ((message == WM_NOTIFY || message == WM_INITDIALOG) && lParam == 0) ||
         message == UI_MSG_REFRESH || message == UI_MSG_RESTORED;
}

// Sets the control's window state from the context's permission and the display state of its
// setting. A control without a slot, or with an id from UI_ITEM_FIRST on, is not looked up and
// counts as normal.
void ApplyControlState(UiDispatchContext* context, const UiControlRecord* record) {
  const UiValueSlot* slot = ui_GetCurrentValueSlot(context->window, record);
  WORD state = UI_STATE_NORMAL;
  if (slot != nullptr && slot->id < UI_ITEM_FIRST)
    ui_GetSettingDisplayState(context->window, slot->id, &state, nullptr);
  ui_ApplyWindowState(GetDlgItem(context->window, record->controlId), record, context->permission,
                      state);
}

// Refills the list from the options of the current setting when the value is to be shown, and
// commits the picked option otherwise. The slot is looked up at each message, so the same combo
// box can serve another setting once its current key has changed, as on the device options page.
INT_PTR ComboBoxHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                        const UiControlRecord* record, const void*) {
  HWND combo = GetDlgItem(context->window, record->controlId);
  const UiValueSlot* slot = ui_GetCurrentValueSlot(context->window, record);
  if (combo == nullptr || slot == nullptr) return 0;
  const UiOptionList* list = ui_FindOptionList(context->window, slot->id);
  if (list == nullptr) return 0;
  if (ShowsValue(message, lParam)) {
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (DWORD i = 0; i < list->count; ++i) {
      // An option without a name still gets an entry, with empty text, so that no option drops out
      // of the list.
      const LPCWSTR name = list->items[i].name != nullptr ? list->items[i].name : u"";
      const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
      // The entry carries its index in the option list, and a pick is traced back through this
      // number rather than through the text.
      SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
    }
    SendMessageW(combo, CB_SETCURSEL,
                 static_cast<WPARAM>(ui_GetCurrentOptionIndex(context->window, record)), 0);
    ApplyControlState(context, record);
    return 0;
  }
  // CBN_SELENDOK comes when the user settles on an entry, so moving through the open list commits
  // nothing.
  if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELENDOK) {
    const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (at < 0) return 0;
    const auto item = static_cast<DWORD>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    // This also catches a failed query: CB_ERR is -1, which becomes 0xFFFFFFFF as a DWORD and is
    // beyond the count.
    if (item >= list->count) return 0;
    // Without an accepted change the selection goes back to the option the setting really has.
    if (Commit(context, record, list->items[item].value) != 1)
      SendMessageW(combo, CB_SETCURSEL,
                   static_cast<WPARAM>(ui_GetCurrentOptionIndex(context->window, record)), 0);
  }
  return 0;
}

// Shows the number at activation and refresh, and takes it over when the field loses the focus or
// the page is about to be left. Keystrokes in between change nothing. String values are not
// handled here.
INT_PTR EditControlHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const UiControlRecord* record, const void*) {
  HWND edit = GetDlgItem(context->window, record->controlId);
  const UiValueSlot* slot = ui_GetCurrentValueSlot(context->window, record);
  if (edit == nullptr || slot == nullptr || slot->type == VALTYPE_STRING) return 0;
  const auto* notify = reinterpret_cast<const NMHDR*>(lParam);
  // Activation sends WM_NOTIFY with a null record, so the pointer must be tested before its code
  // is read.
  const bool leaving = (message == WM_NOTIFY && notify != nullptr && notify->code == PSN_KILLACTIVE) ||
                       (message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS);
  if (ShowsValue(message, lParam)) {
    SetDlgItemInt(context->window, record->controlId,
                  static_cast<UINT>(cat_ValueToInt(slot->type, &slot->value)), TRUE);
    ApplyControlState(context, record);
    return 0;
  }
  if (!leaving) return 0;
  BOOL translated = FALSE;
  const INT typed = static_cast<INT>(GetDlgItemInt(context->window, record->controlId, &translated, TRUE));
  // Limits that hold unless ui_GetValueRange puts others in their place.
  INT low = 1, high = 0x7FFF;
  ui_GetValueRange(context, record, &low, &high);
  // An empty field or text that is no number leaves translated FALSE. With the limits 1 to 32767,
  // a typed 0 is turned down and the old value is written back.
  if (!translated || typed < low || typed > high) {
    // The page stays until the value is one the setting can take.
    SetDlgItemInt(context->window, record->controlId,
                  static_cast<UINT>(cat_ValueToInt(slot->type, &slot->value)), TRUE);
    // Leaving the page can be refused with 1; for a lost focus the old value is put back and
    // nothing is held up.
    return message == WM_NOTIFY ? 1 : 0;
  }
  ULONGLONG value = 0;
  const SHORT shortValue = static_cast<SHORT>(typed);
  const LONG longValue = typed;
  // The source is passed as an untyped pointer, so it must point to a variable of the width the
  // type calls for: 300 goes in through shortValue for VALTYPE_SHORT and VALTYPE_WORD, through
  // longValue for the other types.
  cat_StoreTypedValue(slot->type, &value,
                      slot->type == VALTYPE_SHORT || slot->type == VALTYPE_WORD
                          ? static_cast<const void*>(&shortValue)
                          : static_cast<const void*>(&longValue));
  Commit(context, record, value);
  return 0;
}

// Sets just the limits of the arrows; the number itself is shown and committed by the edit
// control's handler.
INT_PTR UpDownHandler(UiDispatchContext* context, UINT message, WPARAM, LPARAM lParam,
                      const UiControlRecord* record, const void*) {
  if (!ShowsValue(message, lParam)) return 0;
  HWND updown = GetDlgItem(context->window, record->controlId);
  INT low = 1, high = 999;
  ui_GetValueRange(context, record, &low, &high);
  if (updown != nullptr) SendMessageW(updown, UDM_SETRANGE32, static_cast<WPARAM>(low), high);
  return 0;
}

// A button's place in the group's id list is also the index of its option. In the orientation
// group, 3837 stands at place 1, so it shows the name of option 1 and commits that option's value.
INT_PTR RadioButtonHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const UiControlRecord* record, const void* typeData) {
  const auto* group = static_cast<const UiRadioGroup*>(typeData);
  const UiValueSlot* slot = ui_GetCurrentValueSlot(context->window, record);
  if (group == nullptr || slot == nullptr) return 0;
  const UiOptionList* list = ui_FindOptionList(context->window, slot->id);
  INT position = -1;
  for (INT i = 0; i < group->count; ++i)
    if (group->ids[i] == record->controlId) position = i;
  // A button that is not in the group, or that has no option at its place because the list is
  // shorter, is left untouched.
  if (list == nullptr || position < 0 || static_cast<DWORD>(position) >= list->count) return 0;
  if (ShowsValue(message, lParam)) {
    // Each button sets its own mark only, so the group is right once the message has reached all
    // its buttons.
    CheckDlgButton(context->window, record->controlId,
                   ui_GetCurrentOptionIndex(context->window, record) == position ? BST_CHECKED
                                                                                 : BST_UNCHECKED);
    SetDlgItemTextW(context->window, record->controlId,
                    list->items[position].name != nullptr ? list->items[position].name : u"");
    ApplyControlState(context, record);
    return 0;
  }
  // A click on the button that already stands for the current option commits nothing.
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED &&
      ui_GetCurrentOptionIndex(context->window, record) != position) {
    Commit(context, record, list->items[position].value);
  }
  return 0;
}

}  // namespace

// Null means the type has no default here. Controls of such types, like the pictures and the
// installed options list, name a handler in their own record.
UiControlHandler ui_GetTypeHandler(INT type) {
  switch (type) {
    case UI_CTL_COMBO: return ComboBoxHandler;
    case UI_CTL_EDIT: return EditControlHandler;
    case UI_CTL_RADIO: return RadioButtonHandler;
    case UI_CTL_UPDOWN: return UpDownHandler;
    default: return nullptr;
  }
}
