// Radio buttons (one per option), scroll bars, trackbars and up-downs that
// move a number within its range, and value texts.
#include "sheet/ui_handlers.h"

#include "settings/cat.h"
#include "sheet/ui_session.h"
#include "sheet/ui_util.h"

#include <algorithm>

namespace {

// Radio buttons, scroll bars, trackbars and up-downs redraw from the stored value on these
// messages. UI_MSG_RESTORED counts too, so a restored setting shows without a new activation.
bool ShowsValue(UINT message, LPARAM lParam) {
  return ui_IsActivation(message, lParam) || message == UI_MSG_REFRESH ||
         message == UI_MSG_RESTORED;
}

// Disabled counts as well as hidden: the two bar handlers leave the thumb where it is in either
// state.
bool Hides(WORD state) { return state == UI_STATE_DISABLED || state == UI_STATE_HIDDEN; }

// The position of an id in the group doubles as the option's index in the setting's list, so the
// order of ids has to match the order of options. A null group or an id outside it gives -1.
INT ButtonIndex(const UiRadioGroup* group, INT controlId) {
  for (INT i = 0; group != nullptr && i < group->count; ++i)
    if (group->ids[i] == controlId) return i;
  return -1;
}

// Checks or clears just the record's own button, then applies option states to every button of the
// group. The handler calls it only when the own index lies inside the option list.
void ShowRadioGroup(UiDispatchContext* context, const UiControlRecord* record,
                    const UiRadioGroup* group) {
  INT current = ui_GetCurrentOptionIndex(context->window, record);
  const UiOptionList* list = ui_GetCurrentOptionList(context->window, record);
  // A list of style UI_LIST_SINGLE with no current option counts as having option 0 chosen, so its
  // button still appears checked.
  if (current < 0 && list != nullptr && list->style == UI_LIST_SINGLE) current = 0;
  const INT own = ButtonIndex(group, record->controlId);
  CheckDlgButton(context->window, record->controlId, own == current ? BST_CHECKED : BST_UNCHECKED);
  WORD state = UI_STATE_NORMAL;
  ui_GetControlState(context->window, record, &state, nullptr);
  // The one value a model fixes is shown, not chosen.
  if (state == UI_STATE_NORMAL && list != nullptr && list->style == UI_LIST_SINGLE)
    state = UI_STATE_DISABLED;
  // This has to come before the loop below, which may replace it with a hidden or disabled state
  // for the same button.
  ui_ApplyItemState(GetDlgItem(context->window, record->controlId), state);
  const UiValueSlot* slot = ui_GetCurrentValueSlot(context->window, record);
  if (slot == nullptr || slot->id >= UI_ITEM_FIRST) return;
  for (INT i = 0; i < group->count; ++i) {
    WORD option = UI_STATE_NORMAL;
    if (!ui_GetOptionItemState(context->window, slot->id, i, &option)) continue;
    HWND button = GetDlgItem(context->window, group->ids[i]);
    // Only hidden and disabled are applied. A normal option leaves the button as it was, so it
    // cannot enable a button that the setting's own state has disabled.
    if (option == UI_STATE_HIDDEN || option == UI_STATE_DISABLED) ui_ApplyItemState(button, option);
  }
}

// The range of the control's setting, scaled to shown units when asked.
bool Range(UiDispatchContext* context, const UiControlRecord* record, bool scale, INT* low,
           INT* high) {
  if (!ui_GetValueRange(context, record, low, high)) return false;
  const UiValueSlot* slot = ui_GetCurrentValueSlot(context->window, record);
  if (scale && slot != nullptr) {
    // Each end is scaled by itself, and sa and sb start as the unscaled ends, so a call that
    // writes nothing leaves the stored number. Results are narrowed to a signed 16-bit number,
    // which turns 40000 into -25536, except for slots 392 to 403, which keep the full width.
    LONG a = *low, b = *high, sa = a, sb = b;
    ui_ScaleControlValue(UI_SCALE_TO_SHOWN, slot->id, slot->type, &a, &sa);
    ui_ScaleControlValue(UI_SCALE_TO_SHOWN, slot->id, slot->type, &b, &sb);
    *low = slot->id >= 392 && slot->id <= 403 ? sa : static_cast<SHORT>(sa);
    *high = slot->id >= 392 && slot->id <= 403 ? sb : static_cast<SHORT>(sb);
  }
  return true;
}

// Undoes the scaling of Range and ui_GetControlNumber for a number read from a control. Without
// scaling, without a slot, or when the conversion fails, the shown number is returned as it came.
INT ToStored(const UiValueSlot* slot, bool scale, INT shown) {
  if (!scale || slot == nullptr) return shown;
  LONG in = shown, out = shown;
  if (!ui_ScaleControlValue(UI_SCALE_TO_STORED, slot->id, slot->type, &in, &out)) return shown;
  return slot->id >= 392 && slot->id <= 403 ? out : static_cast<SHORT>(out);
}

WORD DisplayState(UiDispatchContext* context, const UiControlRecord* record) {
  WORD state = UI_STATE_NORMAL;
  ui_GetControlState(context->window, record, &state, nullptr);
  // A number of a setting the model lacks has no range to move in.
  const UiValueSlot* slot = ui_GetCurrentValueSlot(context->window, record);
  // Only a normal state is lowered here, so a hidden item stays hidden. Slot ids from
  // UI_ITEM_FIRST up are exempt from the option list test.
  if (state == UI_STATE_NORMAL && slot != nullptr && slot->id < UI_ITEM_FIRST &&
      ui_FindOptionList(context->window, slot->id) == nullptr)
    state = UI_STATE_DISABLED;
  return state;
}

// Commits a number of the control's setting in its slot's type.
INT CommitNumber(UiDispatchContext* context, const UiControlRecord* record, INT value) {
  const UiValueSlot* slot = ui_GetCurrentValueSlot(context->window, record);
  // The -1 makes each caller put the stored number back on its control, just as a commit answered
  // with -1 does.
  if (slot == nullptr || slot->id == 0xFFFF) return -1;
  return ui_CommitCurrentValue(context, record, ui_NumberToSlot(slot->type, value));
}

}  // namespace

// Answers 1 whenever the record has a slot, even if scaling fails; *value then holds the stored
// number. On 0 nothing is written, so callers start with a value of their own.
INT ui_GetControlNumber(HWND dialog, const UiControlRecord* record, BOOL scale, INT* value) {
  const UiValueSlot* slot = ui_GetCurrentValueSlot(dialog, record);
  if (slot == nullptr || value == nullptr) return 0;
  const INT stored = static_cast<INT>(ui_SlotNumber(slot));
  *value = stored;
  if (scale) {
    LONG in = stored, out = stored;
    if (ui_ScaleControlValue(UI_SCALE_TO_SHOWN, slot->id, slot->type, &in, &out))
      *value = slot->id >= 392 && slot->id <= 403 ? out : static_cast<SHORT>(out);
  }
  return 1;
}

// --- Radio buttons --------------------------------------------------------------

INT_PTR ui_RadioButtonHandler(UiDispatchContext* context, UINT message, WPARAM, LPARAM lParam,
                              const UiControlRecord* record, const void* typeData) {
  const auto* group = static_cast<const UiRadioGroup*>(typeData);
  if (context == nullptr || record == nullptr || group == nullptr) return 0;
  const INT own = ButtonIndex(group, record->controlId);
  if (own < 0) return 0;
  const UiOptionList* list = ui_GetCurrentOptionList(context->window, record);
  // own is not negative here, so the cast cannot wrap. With a list of three options, the buttons
  // at index 0 to 2 pass and the one at index 3 is treated as having no option.
  if (list == nullptr || static_cast<DWORD>(own) >= list->count) {
    // A button of a setting the model lacks, or of an option past the
    // model's list, offers nothing: it is shown clear and cannot be clicked.
    if (ShowsValue(message, lParam) || message == WM_COMMAND)
      ui_ShowButtonWithoutOption(context, record, list != nullptr);
    return message == WM_COMMAND ? 1 : 0;
  }
  if (ShowsValue(message, lParam)) {
    ShowRadioGroup(context, record, group);
    return 0;
  }
  if (message != WM_COMMAND) return 0;
  // Only a button that ended up checked commits; a command from a clear one is answered without
  // touching the setting.
  if (IsDlgButtonChecked(context->window, record->controlId) != BST_CHECKED) return 1;
  // What gets stored is the option's value, not its index; the two may differ.
  const INT answer = ui_CommitCurrentValue(context, record, list->items[own].value);
  if (answer == 2 || answer == -1) {
    // The stored option shows again on every button of the group.
    const UiControlRecord* records = nullptr;
    DWORD count = 0;
    // Read after the commit, so the buttons show what is stored now. If no option is current the
    // index is negative and the loop clears every button.
    const INT current = ui_GetCurrentOptionIndex(context->window, record);
    // Only the success of this lookup matters; the table and its count are not read.
    if (ui_GetGroupTable(context->window, context->group, &records, &count)) {
      for (INT i = 0; i < group->count; ++i)
        CheckDlgButton(context->window, group->ids[i], i == current ? BST_CHECKED : BST_UNCHECKED);
    }
  }
  return answer == -1 ? 1 : 0;
}

// --- Scroll bars -------------------------------------------------------------------

INT_PTR ui_ScrollBarHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const UiControlRecord* record, const void* typeData) {
  const auto* data = static_cast<const UiScrollTypeData*>(typeData);
  if (context == nullptr || record == nullptr) return 0;
  HWND bar = GetDlgItem(context->window, record->controlId);
  INT low = 0, high = 0;
  const bool ranged = ui_GetValueRange(context, record, &low, &high);
  // A range that starts below zero is shifted so that the bar itself starts at 0. For -50 to 50
  // the offset is -50 and the bar runs 0 to 100: value -20 is shown at 30, and a thumb at 30 reads
  // back as 30 + -50 = -20. Other ranges have offset 0. Each position written to or read from the
  // bar must apply the offset.
  const INT offset = ranged && low < 0 ? low : 0;
  if (ShowsValue(message, lParam)) {
    // The range is set on activation only, and before the position. It is not redrawn here,
    // because setting the position redraws the bar.
    if (ui_IsActivation(message, lParam) && ranged)
      SetScrollRange(bar, SB_CTL, low - offset, high - offset, FALSE);
    const WORD state = DisplayState(context, record);
    ui_ApplyItemState(bar, state);
    INT value = 0;
    if (!Hides(state) && ui_GetControlNumber(context->window, record, FALSE, &value))
      SetScrollPos(bar, SB_CTL, value - offset, TRUE);
    return 0;
  }
  if (message != WM_HSCROLL && message != WM_VSCROLL) return 0;
  if (!ranged) return 1;
  INT current = 0;
  if (!ui_GetControlNumber(context->window, record, FALSE, &current)) return 1;
  // Without type data a page is 10 steps.
  const INT page = data != nullptr ? data->pageStep : 10;
  INT next = current;
  switch (LOWORD(wParam)) {
    case SB_RIGHT: next = high; break;
    case SB_LEFT: next = low; break;
    case SB_LINERIGHT: next = current + 1; break;
    case SB_LINELEFT: next = current - 1; break;
    case SB_PAGERIGHT: next = current + page; break;
    case SB_PAGELEFT: next = current - page; break;
    case SB_THUMBPOSITION:
    // The thumb position arrives in the upper 16 bits of wParam and is taken as signed. Tracking
    // is handled like the final position, so the setting is committed while the thumb is still
    // being dragged.
    case SB_THUMBTRACK: next = static_cast<SHORT>(HIWORD(wParam)) + offset; break;
    // Other requests, such as the SB_ENDSCROLL that ends an action, carry no new position and
    // commit nothing.
    default: return 1;
  }
  // Steps may overshoot: from 95 with a page of 10 and a high end of 100, next is 105 and becomes
  // 100.
  next = std::clamp(next, low, high);
  // Any answer but 1 puts the thumb back to the number read before the commit. On 1 this handler
  // does not move the bar itself.
  if (CommitNumber(context, record, next) != 1) SetScrollPos(bar, SB_CTL, current - offset, TRUE);
  return 0;
}

// --- Trackbars -------------------------------------------------------------------------

INT_PTR ui_TrackbarHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const UiControlRecord* record, const void* typeData) {
  const auto* data = static_cast<const UiTrackbarTypeData*>(typeData);
  if (context == nullptr || record == nullptr) return 0;
  const bool scale = data != nullptr && data->scale != 0;
  HWND bar = GetDlgItem(context->window, record->controlId);
  // Shared by the display messages and by a commit that did not go through. A hidden or disabled
  // trackbar gets its state but keeps its old position.
  auto showPosition = [&] {
    INT value = 0;
    const WORD state = DisplayState(context, record);
    ui_ApplyItemState(bar, state);
    if (!Hides(state) && ui_GetControlNumber(context->window, record, scale, &value))
      SendMessageW(bar, TBM_SETPOS, TRUE, value);
  };
  if (ShowsValue(message, lParam)) {
    INT low = 0, high = 0;
    if (ui_IsActivation(message, lParam) && Range(context, record, scale, &low, &high)) {
      // The message packs both ends into one LPARAM as 16-bit words. It must precede showPosition,
      // because a trackbar holds its position inside its range: with the default range of 0 to
      // 100, a value of 250 would stop at 100.
      SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(low, high));
      if (data != nullptr) {
        SendMessageW(bar, TBM_SETPAGESIZE, 0, data->pageSize);
        // A frequency of 0 leaves the control's own tick spacing.
        if (data->tickFrequency != 0) SendMessageW(bar, TBM_SETTICFREQ, data->tickFrequency, 0);
      }
    }
    showPosition();
    return 0;
  }
  if (message != WM_HSCROLL && message != WM_VSCROLL) return 0;
  const UINT request = LOWORD(wParam);
  // Page and Home/End requests are passed over; the trackbar sends TB_ENDTRACK when the key or
  // mouse button is released, and the position is committed then.
  if (request != TB_LINEUP && request != TB_LINEDOWN && request != TB_THUMBTRACK &&
      request != TB_ENDTRACK)
    return 1;
  // The position is asked for because wParam carries it only for the thumb requests.
  const INT shown = static_cast<INT>(SendMessageW(bar, TBM_GETPOS, 0, 0));
  const INT answer = CommitNumber(context, record,
                                  ToStored(ui_GetCurrentValueSlot(context->window, record), scale, shown));
  // Only these two answers bring the stored value back, whereas the scroll bar does so for any
  // answer but 1.
  if (answer == 2 || answer == -1) showPosition();
  return 0;
}

// --- Up-downs -------------------------------------------------------------------------------

INT ui_StepUpDownValue(HWND dialog, UiDispatchContext* context, WPARAM wParam, LPARAM,
                       const UiControlRecord* record, const UiUpDownTypeData* data, BOOL measured,
                       INT* value) {
  // Answers 0 when no step can be made, 2 when the position equals the current number, and 1 with
  // *value set. *value is written only with the answer 1, already in stored units and inside the
  // range.
  if (context == nullptr || record == nullptr || value == nullptr) return 0;
  const bool scale = data != nullptr && data->scale != 0;
  const UiValueSlot* slot = ui_GetCurrentValueSlot(dialog, record);
  INT low = 0, high = 0;
  // low and high stay in stored units, so a shown number must pass through toStored before it is
  // compared with them or clamped.
  if (slot == nullptr || !ui_GetValueRange(context, record, &low, &high)) return 0;
  const UiControlRecord* buddy = ui_FindBuddyControl(dialog, context->group, record, UI_CTL_EDIT);
  const auto* edit = buddy != nullptr ? static_cast<const UiEditRecord*>(buddy->typeData) : nullptr;
  const UiSheetSession* session = ui_GetSheetSession(dialog);
  // Inches are used only if the caller asks for measured values, the buddy edit is flagged as
  // measured and the session displays inches.
  const bool inches = measured && edit != nullptr && (edit->flags & UI_EDIT_MEASURED) != 0 &&
                      session != nullptr && session->displayUnit == UI_UNIT_INCH;
  // Reverses the display steps in the opposite order: showing scales first and converts to inches
  // second, so this goes from inches to tenths of a millimetre and then undoes the scaling.
  auto toStored = [&](INT shown) {
    INT stored = inches ? ui_InchToTenthMm(shown) : shown;
    return ToStored(slot, scale, stored);
  };
  INT c = 0;
  ui_GetControlNumber(dialog, record, scale ? TRUE : FALSE, &c);
  if (inches) c = ui_TenthMmToInchClamped(c, slot->id);
  const INT p = static_cast<SHORT>(HIWORD(wParam));
  HWND updown = GetDlgItem(dialog, record->controlId);
  if (p == c) return 2;
  // If the buddy edit had the focus, it reports losing it during this call. ui_UpDownHandler has
  // set the stepping mark by then.
  SetFocus(updown);
  INT next = 0;
  if (updown != nullptr && (GetWindowLongW(updown, GWL_STYLE) & UDS_SETBUDDYINT) != 0) {
    // Such an up-down stepped from the buddy's text itself and shows the
    // result there: its position is the new value.
    next = toStored(p);
  } else {
    // Text typed but not yet committed becomes the base if it can be read and lies in range. With
    // stored 10, position 11 and typed 25, the step is 1 and the result 26. With typed 500 and a
    // high end of 99 the base stays 10 and the result is 11.
    LONGLONG typed = 0;
    INT base = c;
    if (buddy != nullptr &&
        ui_ReadEditValue(context, buddy, &typed, nullptr, edit, TRUE) == 0) {
      // The converted number serves only the range check; the base stays in shown units because
      // the step p - c is in shown units too.
      const INT converted = toStored(static_cast<INT>(typed));
      if (converted >= low && converted <= high) base = static_cast<INT>(typed);
    }
    next = toStored(base + (p - c));
  }
  *value = std::clamp(next, low, high);
  return 1;
}

// Display messages copy the stored value to the up-down. WM_VSCROLL works out a step with
// ui_StepUpDownValue and commits it; if there was no step or the commit did not answer 1, the
// up-down and its buddy edit both return to the stored value.
INT_PTR ui_UpDownHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const UiControlRecord* record, const void* typeData) {
  const auto* data = static_cast<const UiUpDownTypeData*>(typeData);
  if (context == nullptr || record == nullptr) return 0;
  const bool scale = data != nullptr && data->scale != 0;
  HWND updown = GetDlgItem(context->window, record->controlId);
  const UiControlRecord* buddy = ui_FindBuddyControl(context->window, context->group, record, UI_CTL_EDIT);
  // Unlike the bars, the position is set even when the control is disabled or hidden.
  auto setPosition = [&] {
    INT value = 0;
    if (ui_GetControlNumber(context->window, record, scale, &value))
      SendMessageW(updown, UDM_SETPOS32, 0, value);
    ui_ApplyItemState(updown, DisplayState(context, record));
  };
  if (ShowsValue(message, lParam)) {
    INT low = 0, high = 0;
    if (ui_IsActivation(message, lParam) && Range(context, record, scale, &low, &high))
      SendMessageW(updown, UDM_SETRANGE32, static_cast<WPARAM>(low), high);
    setPosition();
    return 0;
  }
  if (message != WM_VSCROLL) return 0;
  HWND buddyWindow = buddy != nullptr ? GetDlgItem(context->window, buddy->controlId) : nullptr;
  // A read-only buddy blocks stepping altogether, so the arrows cannot change a number the user
  // may not type.
  if (buddyWindow != nullptr && (GetWindowLongW(buddyWindow, GWL_STYLE) & ES_READONLY) != 0) return 1;
  UiEditState* state = buddy != nullptr ? ui_GetEditState(context->window, buddy->controlId) : nullptr;
  // The mark covers the step, the commit and the redisplay, and is cleared at the end. A return
  // added in between would leave it set.
  if (state != nullptr) state->stepping = 1;
  INT value = 0;
  const INT stepped = ui_StepUpDownValue(context->window, context, wParam, lParam, record, data, TRUE, &value);
  INT answer = 0;
  if (stepped == 1) answer = CommitNumber(context, record, value);
  // This covers a step that could not be made, an unchanged position, and a commit with any answer
  // but 1.
  if (stepped != 1 || answer != 1) {
    setPosition();
    if (buddy != nullptr) ui_ShowEditValue(context, buddy, static_cast<const UiEditRecord*>(buddy->typeData));
  }
  if (state != nullptr) state->stepping = 0;
  return stepped == 0 ? 1 : 0;
}

// --- Value texts -------------------------------------------------------------------------

INT_PTR ui_ValueTextHandler(UiDispatchContext* context, UINT message, WPARAM, LPARAM lParam,
                            const UiControlRecord* record, const void* typeData) {
  const auto* data = static_cast<const UiValueTextTypeData*>(typeData);
  if (context == nullptr || record == nullptr) return 0;
  if (!ui_IsActivation(message, lParam) && message != UI_MSG_REFRESH) return 0;
  HWND control = GetDlgItem(context->window, record->controlId);
  // Without type data the mode is UI_VALUE_TEXT_STATE, which changes no text. The string branch
  // below reads data unchecked and relies on its mode having come from data.
  const SHORT mode = data != nullptr ? data->mode : UI_VALUE_TEXT_STATE;
  if (mode == UI_VALUE_TEXT_OPTION) {
    const UiOptionList* list = ui_GetCurrentOptionList(context->window, record);
    if (list == nullptr) {
      // A setting the model does not have: no name to show, and its label
      // would stand beside nothing.
      ui_ApplyItemState(control, UI_STATE_HIDDEN);
      if (record->labelId != UI_ID_NONE && record->labelId != record->controlId)
        ui_ApplyItemState(GetDlgItem(context->window, record->labelId), UI_STATE_HIDDEN);
      // Leaving here keeps the state step at the end from replacing the hidden state just applied.
      return 0;
    }
    const INT option = ui_GetCurrentOptionIndex(context->window, record);
    LPCWSTR name = list != nullptr && option >= 0 && static_cast<DWORD>(option) < list->count
                       ? list->items[option].name
                       : nullptr;
    // With no current option, or one without a name, the text is emptied so that the previous name
    // does not remain.
    SetWindowTextW(control, name != nullptr ? name : u"");
  } else if (mode == UI_VALUE_TEXT_STRING && data->stringId > 0) {
    WCHAR text[257] = {};
    ui_LoadResourceString(static_cast<UINT>(data->stringId), text, 257);
    SetWindowTextW(control, text);
  }
  WORD state = UI_STATE_NORMAL;
  // A text without a slot keeps the normal state.
  if (ui_GetCurrentValueSlot(context->window, record) != nullptr)
    ui_GetControlState(context->window, record, &state, nullptr);
  ui_ApplyItemState(control, state);
  return 0;
}

// Makes a copy of a string-mode descriptor that shows another string. Any other mode, or null
// data, gives 0 with *copy null. The caller owns the copy and must release it as GlobalAlloc
// memory.
INT ui_CloneListDescriptor(const UiValueTextTypeData* data, INT stringId,
                           UiValueTextTypeData** copy) {
  if (copy == nullptr) return 0;
  *copy = nullptr;
  if (data == nullptr || data->mode != UI_VALUE_TEXT_STRING) return 0;
  *copy = static_cast<UiValueTextTypeData*>(GlobalAlloc(GPTR, sizeof(UiValueTextTypeData)));
  if (*copy == nullptr) return 0;
  **copy = *data;
  (*copy)->stringId = stringId;
  return 1;
}
