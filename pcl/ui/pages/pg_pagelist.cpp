// Page-number lists of the layout page and the radio pair of group 38.
#include "pages/pg_pagelist.h"

#include "description/dm.h"
#include "pages/pg_groups.h"
#include "pages/pg_records.h"
#include "pages/pg_util.h"
#include "sheet/ui_docevent.h"
#include "sheet/ui_model.h"
#include "sheet/ui_session.h"
#include "ddmid.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// The edit's working record: the last text that was shown or typed within
// the limit, and whether a refusal's message is open.
struct PnlEditState {
  // The latest text that passed the length check, updated while the user types. The extra
  // character is for the terminator.
  WCHAR kept[PNL_MAX_TEXT + 1];
  // The text the edit returns to when a change is too long. It is set when the state is attached
  // and again after a list has been stored.
  WCHAR shown[PNL_MAX_TEXT + 1];
  // Nonzero while the message box is open. The box takes the focus, which can bring another store
  // attempt for the same bad text, and the flag keeps that attempt from opening a second box.
  DWORD messageFlag;
};
constexpr INT kEditStateKind = 0;
// The state is filed under this fixed id, not under the record's, so rows that use pnl_EditHandler
// need control id 1632, as those in kGroup37 and kGroup48 have.
constexpr INT kEditId = 1632;

// Null until a list has been shown and after the state was dropped. The edit handler takes null as
// a sign to ignore focus and change messages.
PnlEditState* FindState(HWND window) {
  return static_cast<PnlEditState*>(ui_GetControlData(kEditStateKind, window, kEditId, 0));
}

void DropState(HWND window) {
  // Detaching comes first, so the pointer can't be found any more when the memory is freed. A
  // second call finds nothing and does nothing.
  if (void* state = ui_DetachControlData(kEditStateKind, window, kEditId, 0)) GlobalFree(state);
}

// Both texts become what the edit holds now.
void AttachState(HWND window, HWND edit) {
  // Existing state is kept, so showing the list again neither leaks a block nor resets the message
  // flag.
  if (FindState(window) != nullptr) return;
  // GPTR clears the block, so messageFlag starts at 0.
  auto* state = static_cast<PnlEditState*>(GlobalAlloc(GPTR, sizeof(PnlEditState)));
  if (state == nullptr) return;
  GetWindowTextW(edit, state->kept, PNL_MAX_TEXT + 1);
  std::memcpy(state->shown, state->kept, sizeof(state->shown));
  // A nonzero answer means the state was not attached, so it is freed here. Otherwise it lives
  // until DropState.
  if (ui_AttachControlData(kEditStateKind, window, kEditId, 0, state) != 0) GlobalFree(state);
}

// Characters of a list: digits and the separator, nothing else.
bool ValidListChars(LPCWSTR text) {
  // An empty text passes, and a blank doesn't: "1,2" is fine while "1, 2" is refused.
  for (LPCWSTR c = text; *c != 0; ++c)
    if (!((*c >= u'0' && *c <= u'9') || *c == u',')) return false;
  return true;
}

// Length in bytes of the ANSI code page, without the terminator that the -1 makes the call count:
// "12,5" needs 5 bytes and gives 4. A failed conversion gives 0.
INT AnsiLength(LPCWSTR text) {
  const INT bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  return bytes > 0 ? bytes - 1 : 0;
}

bool ListText(HWND window, const UiControlRecord* record, SettingsBuffer* settings, LPWSTR text,
              INT chars) {
  WORD ids[PNL_COUNT] = {};
  // Bounded by both the record and the array, so a record with more keys can't write past ids.
  const INT count = std::min(record->valueCount, PNL_COUNT);
  for (INT i = 0; i < count; ++i) ids[i] = record->keys[i].id;
  // Passes the size in bytes, as pnl_FormatFromSettings expects; it divides by the character size
  // again.
  return pnl_FormatFromSettings(text, chars * static_cast<INT>(sizeof(WCHAR)), window, settings,
                                ids, count);
}

void ShowList(UiDispatchContext* context, const UiControlRecord* record, HWND edit) {
  WCHAR text[PNL_MAX_TEXT + 1] = {};
  // If the settings can't be read, the edit keeps its text and no state is attached, so later
  // focus and change messages find nothing to work with.
  if (!ListText(context->window, record, context->settings, text, PNL_MAX_TEXT + 1)) return;
  SetWindowTextW(edit, text);
  // Attached after the text is set, because AttachState copies what the edit holds at that moment.
  AttachState(context->window, edit);
}

// The edit stands for a whole row of keys, and the first one speaks for them: its option list and
// display state decide whether the edit can be used.
void ShowCurrentKey(UiDispatchContext* context, const UiControlRecord* record, HWND edit) {
  ui_SetCurrentKeyIndex(context->window, record, 0);
  // A model whose description has no range for the list offers none: the
  // edit stays disabled rather than asking for pages it cannot take.
  WORD state = UI_STATE_DISABLED;
  if (record->keys != nullptr && ui_FindOptionList(context->window, record->keys[0].id) != nullptr) {
    // Normal is the starting value for the query on the next line, which may replace it with the
    // state recorded for the setting.
    state = UI_STATE_NORMAL;
    ui_GetSettingDisplayState(context->window, record->keys[0].id, &state, nullptr);
  }
  ui_ApplyWindowState(edit, record, context->permission, state);
}

// Tells whether the user is giving up the changes, by the cancel button or by the sheet's
// PSN_RESET. In that case bad text must not hold the page back.
bool IsCancelling(UiDispatchContext* context, UINT message, LPARAM lParam) {
  if (context->buttonKind == UI_BTN_CANCEL) return true;
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  return message == WM_NOTIFY && header != nullptr && header->code == static_cast<UINT>(PSN_RESET);
}

}  // namespace

// Writes the numbers up to the first 0, separated by commas, and returns the length: {3, 7, 0, 9}
// gives "3,7" and 3. length counts characters, terminator included.
INT pnl_JoinNumbers(LPWSTR text, INT length, const WORD* numbers, INT count) {
  if (text == nullptr || length <= 0) return 0;
  text[0] = 0;
  INT used = 0;
  for (INT i = 0; numbers != nullptr && i < count && numbers[i] != 0; ++i) {
    WCHAR item[12] = {};
    // Looks one number ahead, so the comma is added only when another number follows.
    const bool more = i + 1 < count && numbers[i + 1] != 0;
    wsprintfW(item, more ? u"%u," : u"%u", static_cast<UINT>(numbers[i]));
    const INT n = lstrlenW(item);
    // Stops before an item that would leave no room for the terminator. With length 5 and {12,
    // 34}, "12," uses 3; adding "34" makes 5, which is not below 5, so the loop ends.
    if (used + n >= length) break;
    // The n + 1 copies the terminator too, so the text is complete after each item.
    std::memcpy(text + used, item, static_cast<size_t>(n + 1) * sizeof(WCHAR));
    used += n;
  }
  // Needed when the loop stopped for lack of room, since the last item written had already
  // promised a successor: "12," becomes "12".
  if (used > 0 && text[used - 1] == u',') text[--used] = 0;
  return used;
}

bool pnl_FormatFromSettings(LPWSTR text, INT bytes, HWND, SettingsBuffer* settings,
                            const WORD* ids, INT count) {
  // The limit on count protects the numbers array below. A count of 0 is allowed and gives an
  // empty text.
  if (text == nullptr || bytes < static_cast<INT>(sizeof(WCHAR)) || ids == nullptr ||
      settings == nullptr || count < 0 || count > PNL_COUNT)
    return false;
  WORD numbers[PNL_COUNT] = {};
  for (INT i = 0; i < count; ++i) {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG value = 0;
    // One value that can't be read fails the whole list, and the caller's text is left untouched
    // because joining comes last.
    if (dm_GetValue(ids[i], settings, nullptr, &type, &size, &value) != DMA_STATUS_OK) return false;
    // Keeps the low 16 bits, the width in which pnl_ParseNumbers delivers page numbers.
    numbers[i] = static_cast<WORD>(value & 0xFFFF);
  }
  pnl_JoinNumbers(text, bytes / static_cast<INT>(sizeof(WCHAR)), numbers, count);
  return true;
}

void pnl_SortNumbers(WORD* numbers, INT count) {
  if (numbers != nullptr && count > 1) std::sort(numbers, numbers + count);
}

// Reads a comma-separated list into numbers, keeping the order typed. On a refusal the array may
// already hold the numbers read before the bad one, so use it only after PNL_OK.
INT pnl_ParseNumbers(LPCWSTR text, INT low, INT high, INT mode, WORD* numbers, INT count) {
  if (text == nullptr || numbers == nullptr || count <= 0) return PNL_FAILED;
  // An empty text is a valid empty list. Nothing is written, so the caller has to clear the array
  // beforehand.
  if (text[0] == 0) return PNL_OK;
  if (!ValidListChars(text)) return PNL_BAD_TEXT;
  INT taken = 0;
  LPCWSTR item = text;
  while (true) {
    LPCWSTR end = item;
    while (*end != 0 && *end != u',') ++end;
    const auto length = static_cast<INT>(end - item);
    // Skips empty items, so ",3,,5" gives 3 and 5, and a comma after the last number does no harm.
    if (length > 0) {
      // Tested before the number is stored, so a list with exactly count numbers passes and one
      // more is refused without writing past the array.
      if (taken == count) return PNL_TOO_MANY;
      // Comes before the arithmetic, so a long row of digits isn't multiplied up first. Leading
      // zeros count as digits.
      if (length > PNL_MAX_DIGITS) return PNL_BAD_NUMBER;
      LONG number = 0;
      for (LPCWSTR c = item; c != end; ++c) number = number * 10 + (*c - u'0');
      // A page number is kept in 16 bits, whatever range the setting names.
      if (number < low || number > high || number > 0xFFFF) return PNL_BAD_NUMBER;
      numbers[taken++] = static_cast<WORD>(number);
    }
    if (*end == 0) break;
    item = end + 1;
  }
  // Reached with nothing taken when the text holds commas alone, such as ",,": not empty, yet
  // without a number.
  if (taken == 0) return PNL_BAD_TEXT;
  if (mode == 1) {
    // Sorts a copy, so the caller's numbers keep their order. Sorting puts equal numbers side by
    // side, where adjacent_find sees them: 5,3,5 becomes 3,5,5 and is refused.
    WORD sorted[PNL_COUNT] = {};
    const INT n = std::min(taken, PNL_COUNT);
    std::copy(numbers, numbers + n, sorted);
    pnl_SortNumbers(sorted, n);
    if (std::adjacent_find(sorted, sorted + n) != sorted + n) return PNL_REPEATED;
  }
  return PNL_OK;
}

// 0 without the first capability, 2 with both, 1 with the first alone. pnl_ParseNumbers refuses
// repeated numbers in mode 1 and accepts them in the other two.
INT pnl_GetPageListMode(HWND window) {
  const UiSheetSession* session = ui_GetSheetSession(window);
  if (!ui_HasCapability(session, 0, 0x8000000)) return 0;
  // Capability 38 lies in the second group of 32 bits, at bit 38 - 32 = 6, which makes the mask
  // 0x40.
  return ui_HasCapability(session, 1, 1u << (38 - 32)) ? 2 : 1;
}

INT pnl_ParseList(UiDispatchContext* context, const UiControlRecord* record, LPCWSTR text,
                  WORD* numbers, INT count) {
  if (context == nullptr || record == nullptr || text == nullptr) return PNL_FAILED;
  // Answered before the range is looked up, so an empty list is accepted even when the setting has
  // no range.
  if (text[0] == 0) return PNL_OK;
  INT low = 0, high = 0;
  // The range is that of the control's setting; a list whose setting has
  // none cannot be checked and is not taken.
  if (ValidListChars(text) && !ui_GetValueRange(context, record, &low, &high)) return PNL_FAILED;
  // With wrong characters low and high are still 0 here. That doesn't matter, since
  // pnl_ParseNumbers checks the characters before it uses the range.
  return pnl_ParseNumbers(text, low, high, pnl_GetPageListMode(context->window), numbers, count);
}

// Takes the edit's text into the settings. Returns 1 when the list was taken, 2 when it was
// refused, 3 when the edit is disabled and nothing was tried, and -1 when there is no edit or the
// text can't be checked.
INT pnl_StoreList(UiDispatchContext* context, const UiControlRecord* record) {
  HWND edit = GetDlgItem(context->window, record->controlId);
  if (edit == nullptr) return -1;
  if (!IsWindowEnabled(edit)) return 3;
  WCHAR text[PNL_MAX_TEXT + 1] = {};
  GetWindowTextW(edit, text, PNL_MAX_TEXT + 1);
  // Cleared, because the unused places are written as well: "3,7" stores 3, 7 and then 0 in the
  // remaining keys, and the first 0 ends the list when it is read back.
  WORD numbers[PNL_COUNT] = {};
  const INT parsed = pnl_ParseList(context, record, text, numbers, PNL_COUNT);
  PnlEditState* state = FindState(context->window);
  if (parsed == PNL_FAILED) {
    // No message is shown for this case, so the flag is reset for the next refusal.
    if (state != nullptr) state->messageFlag = 0;
    return -1;
  }
  if (parsed != PNL_OK) {
    if (state == nullptr || state->messageFlag == 0) {
      // Set before the box opens. The focus change it causes can lead back here, and that nested
      // call then skips the box and just answers 2.
      if (state != nullptr) state->messageFlag = 1;
      const INT message = parsed == PNL_TOO_MANY  ? PNL_MSG_TOO_MANY
                          : parsed == PNL_REPEATED ? PNL_MSG_REPEATED
                                                   : PNL_MSG_BAD;
      pg_WarningBox(context->window, message);
      SetFocus(edit);
    }
    // Cleared once the refusal is dealt with, so the next bad text brings up its message again.
    if (state != nullptr) state->messageFlag = 0;
    return 2;
  }
  const INT keys = std::min(record->valueCount, PNL_COUNT);
  for (INT i = 0; i < keys; ++i) {
    // Stops at the first write that isn't accepted; the texts below are rebuilt from what the
    // settings then hold.
    if (!ui_WriteSetting(record->keys[i].id, context->settings, context->printerData, numbers[i]))
      break;
  }
  if (state != nullptr) {
    // Rebuilt from the settings and not copied from the edit, so it has the plain form: "3,,7" is
    // remembered as "3,7". The edit itself isn't rewritten.
    ListText(context->window, record, context->settings, state->shown, PNL_MAX_TEXT + 1);
    std::memcpy(state->kept, state->shown, sizeof(state->kept));
  }
  return 1;
}

// Decides whether the page may be left: 1 holds it, 0 lets it go. Cancelling, or a check of 0,
// skips the test and stores nothing.
INT pnl_ValidateOnLeave(UiDispatchContext* context, UINT message, LPARAM lParam,
                        const UiControlRecord* record, INT check) {
  if (check == 0 || IsCancelling(context, message, lParam)) return 0;
  if (pnl_StoreList(context, record) == 2) return 1;
  HWND edit = GetDlgItem(context->window, record->controlId);
  // A disabled edit can't be corrected by the user, so it must not hold the page.
  if (edit == nullptr || !IsWindowEnabled(edit)) return 0;
  // pnl_StoreList accepts an empty list, so this case is caught here. Clearing the edit and moving
  // to another control is fine, but leaving the page with it empty is not.
  if (GetWindowTextLengthW(edit) == 0) {
    pg_WarningBox(context->window, PNL_MSG_BAD);
    SetFocus(edit);
    return 1;
  }
  return 0;
}

// Fills the edit on activation and attaches its state, checks the length while the user types,
// stores the list when the focus leaves, and validates before the page is left. The state exists
// between activation and leaving, and messages outside that span do little.
INT_PTR pnl_EditHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                        const UiControlRecord* record, const void*) {
  if (context == nullptr || record == nullptr || context->window == nullptr) return 1;
  HWND edit = GetDlgItem(context->window, record->controlId);
  if (edit == nullptr) return message == WM_COMMAND ? 1 : 0;
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  // The engine activates the page's controls without a notification
  // record of their own.
  const bool activate = (message == WM_NOTIFY && (header == nullptr ||
                                                  header->code == static_cast<UINT>(PSN_SETACTIVE))) ||
                        (message == WM_INITDIALOG && lParam == 0);
  // Just sets the text limit. The list itself is shown on activation.
  if (message == WM_INITDIALOG && lParam != 0) {
    SendMessageW(edit, EM_LIMITTEXT, PNL_MAX_TEXT, 0);
    return 0;
  }
  // The limit is set again here, so it holds even if the call with a nonzero lParam didn't come
  // first.
  if (activate || message == UI_MSG_RESTORED) {
    SendMessageW(edit, EM_LIMITTEXT, PNL_MAX_TEXT, 0);
    ShowList(context, record, edit);
    ShowCurrentKey(context, record, edit);
    return 0;
  }
  if (message == UI_MSG_REFRESH) {
    // Only restore-defaults rewrites the text; other changes leave what
    // the user is typing.
    if (GetFocus() == GetDlgItem(context->window, 1090)) {
      WCHAR text[PNL_MAX_TEXT + 1] = {};
      if (ListText(context->window, record, context->settings, text, PNL_MAX_TEXT + 1))
        SetWindowTextW(edit, text);
    }
    ShowCurrentKey(context, record, edit);
    return 0;
  }
  if (message == WM_NOTIFY && header != nullptr) {
    if (header->code == static_cast<UINT>(PSN_KILLACTIVE)) {
      const INT answer = pnl_ValidateOnLeave(context, message, lParam, record, 1);
      // Dropped only when the page may be left. After a refusal the user goes on editing and still
      // needs the state.
      if (answer == 0) DropState(context->window);
      return answer;
    }
    if (header->code == static_cast<UINT>(PSN_RESET) || header->code == static_cast<UINT>(PSN_APPLY))
      DropState(context->window);
    return 0;
  }
  // Validates in the same way as leaving the page but keeps the state, as the edit may stay in
  // use.
  if (message == UI_MSG_VALIDATE) return pnl_ValidateOnLeave(context, message, lParam, record, 1);
  if (message == WM_COMMAND && LOWORD(wParam) == record->controlId) {
    if (HIWORD(wParam) == EN_KILLFOCUS) {
      // Without state the edit isn't showing a list, so losing the focus must not store its text.
      if (FindState(context->window) == nullptr) return 0;
      // A refusal (2) gives 0 here, because the user has already been told and the focus is back
      // in the edit. Only -1 is passed on as 1.
      return pnl_StoreList(context, record) == -1 ? 1 : 0;
    }
    if (HIWORD(wParam) == EN_CHANGE) {
      PnlEditState* state = FindState(context->window);
      if (state == nullptr) return 1;
      // One character more than the limit, so that a text that is too long is still seen as too
      // long after being read.
      WCHAR text[PNL_MAX_TEXT + 2] = {};
      GetWindowTextW(edit, text, PNL_MAX_TEXT + 2);
      // EM_LIMITTEXT counts characters while this counts bytes, so double-byte characters can
      // exceed the limit although the edit accepted them. The edit then goes back to the last text
      // shown.
      if (AnsiLength(text) > PNL_MAX_TEXT) {
        SetWindowTextW(edit, state->shown);
      } else {
        lstrcpynW(state->kept, text, PNL_MAX_TEXT + 1);
      }
      return 0;
    }
    return 1;
  }
  // Frees the state if the window goes away without the page having been left, applied or reset.
  if (message == WM_DESTROY) DropState(context->window);
  return 0;
}

// --- Group 38 ------------------------------------------------------------------

bool dlg_Group38Key(UiDispatchContext* context, WORD* setting) {
  if (context == nullptr || setting == nullptr || context->settings == nullptr) return false;
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  if (dm_GetValue(448, context->settings, context->printerData, &type, &size, &value) !=
      DMA_STATUS_OK)
    return false;
  const BYTE choice = static_cast<BYTE>(value & 0xFF);
  if (choice > 4) return false;
  *setting = choice < 2 ? 449 : 450;
  return true;
}


INT_PTR dlg_Group38StateHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                LPARAM lParam, const UiControlRecord* record, const void* typeData) {
  WORD key = 0;
  // The key can change between two refreshes when 448 changes, so it is worked out again for each
  // one.
  if (pg_IsActivationOrRefresh(message, lParam) && dlg_Group38Key(context, &key)) {
    INT index = 0;
    // Selected before the default handler runs, so that it works with the key that fits the
    // present value of 448.
    if (ui_FindValueKeyIndex(record, key, &index)) ui_SetCurrentKeyIndex(context->window, record, index);
    const UiOptionList* list = ui_FindOptionList(context->window, key);
    // Without a name in the description the control keeps the text it has.
    if (list != nullptr && list->name != nullptr)
      SetDlgItemTextW(context->window, record->controlId, list->name);
  }
  return pg_CallDefault(context, message, wParam, lParam, record, typeData);
}

// Both buttons use this handler, and each call labels the pair: the option names of the current
// key, with a suffix for the key and the position.
INT_PTR dlg_Group38RadioHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                LPARAM lParam, const UiControlRecord* record, const void* typeData) {
  WORD key = 0;
  const auto* radios = static_cast<const UiRadioGroup*>(typeData);
  if (pg_IsActivationOrRefresh(message, lParam) && dlg_Group38Key(context, &key)) {
    INT index = 0;
    if (ui_FindValueKeyIndex(record, key, &index)) ui_SetCurrentKeyIndex(context->window, record, index);
    const UiOptionList* list = ui_FindOptionList(context->window, key);
        // Stops at two because there are two suffixes for a key, even if the group were to list
        // more buttons.
        for (INT i = 0; radios != nullptr && list != nullptr && i < radios->count && i < 2; ++i) {
      // A button whose option is missing or unnamed is skipped and keeps its text.
      if (static_cast<DWORD>(i) >= list->count || list->items[i].name == nullptr) continue;
      // Two suffixes in a row for each key: with 449 the buttons get 9215 and 9216, with 450 they
      // get 9217 and 9218.
      const INT suffixId = key == 449 ? 9215 + i : 9217 + i;
      WCHAR suffix[8] = {};
      pg_LoadString(suffixId, suffix, 8);
      // The label holds 63 characters; a long option name is cut, its
      // suffix kept.
      WCHAR label[64] = {};
      // With a suffix of 7 characters, the longest the buffer holds, 56 remain for the name: 56 +
      // 7 + 1 for the terminator fills the 64.
      const INT room = 63 - lstrlenW(suffix);
      // lstrcpynW counts the terminator, hence the + 1. Copying an uncut name would leave no space
      // for lstrcatW below.
      lstrcpynW(label, list->items[i].name, std::max(room, 0) + 1);
      lstrcatW(label, suffix);
      SetDlgItemTextW(context->window, radios->ids[i], label);
    }
  }
  const INT_PTR answer = pg_CallDefault(context, message, wParam, lParam, record, typeData);
  // Without a setting the model offers (448 out of its range, or a key the
  // description lacks) the buttons would stand there without names: they
  // are hidden.
  if (pg_IsActivationOrRefresh(message, lParam) && radios != nullptr &&
      (!dlg_Group38Key(context, &key) || ui_FindOptionList(context->window, key) == nullptr)) {
    // Comes after the default handler, which could otherwise show the buttons again.
    for (INT i = 0; i < radios->count; ++i)
      ShowWindow(GetDlgItem(context->window, radios->ids[i]), SW_HIDE);
  }
  return answer;
}

// --- Tables ----------------------------------------------------------------------

namespace {

constexpr UiValueKey kCoverFromSpecialTray[] = {pg_Key(DDMID_COVER_FROM_SPECIAL_TRAY)};
constexpr UiValueKey kEndSheet[] = {pg_Key(DDMID_END_SHEET)};
constexpr UiValueKey kInsertSheets[] = {pg_Key(DDMID_INSERT_SHEETS)};
constexpr UiValueKey kCoverTray2[] = {pg_Key(DDMID_COVER_TRAY_2)};
constexpr UiValueKey kEndSheetTray[] = {pg_Key(DDMID_END_SHEET_TRAY)};
constexpr UiValueKey kInsertSheetTray[] = {pg_Key(DDMID_INSERT_SHEET_TRAY)};
constexpr UiValueKey kSpecialPaper[] = {pg_Key(DDMID_SPECIAL_PAPER)};
constexpr UiValueKey kSpecialPaper2[] = {pg_Key(DDMID_SPECIAL_PAPER_2)};
constexpr UiValueKey kSpecialFeed[] = {pg_Key(DDMID_SPECIAL_FEED)};
constexpr UiValueKey kSpecialFeed2[] = {pg_Key(DDMID_SPECIAL_FEED_2)};
constexpr UiValueKey kKey414[] = {pg_Key(414)};
constexpr UiValueKey kKey447[] = {pg_Key(447)};
constexpr UiValueKey kPrintOnCover[] = {pg_Key(DDMID_PRINT_ON_COVER)};
constexpr UiValueKey kKey448[] = {pg_Key(448)};
constexpr UiValueKey kKey449[] = {pg_Key(449)};
// The order matters: the first number of the list goes to the first key, and reading back stops at
// the first key that holds 0.
constexpr UiValueKey kPageKeys[PNL_COUNT] = {
    pg_Key(1834), pg_Key(1835), pg_Key(1836), pg_Key(1837), pg_Key(1838), pg_Key(1839), pg_Key(1840),
    pg_Key(1841), pg_Key(1842), pg_Key(1843), pg_Key(1844), pg_Key(1845), pg_Key(1846), pg_Key(1847),
    pg_Key(1848), pg_Key(1849), pg_Key(1850), pg_Key(1851), pg_Key(1852), pg_Key(1853)};
// The index found by ui_FindValueKeyIndex refers to this order: 449 is 0 and 450 is 1.
constexpr UiValueKey kKeys449And450[] = {pg_Key(449), pg_Key(450)};
constexpr DWORD kKeepEnabled = UI_FLAG_KEEP_ENABLED;
constexpr UiValueTextTypeData kListHint{UI_VALUE_TEXT_STRING, 1813};
// Digits and separators in single bytes, no double-byte character.
constexpr UINT kListSingle[] = {9219, 9227, 0};
constexpr UINT kListDouble[] = {9233, 0};
constexpr UiCharClassRecord kListChars{kListSingle, kListDouble, nullptr, nullptr, PNL_MSG_BAD};
// Uses PNL_MAX_TEXT as the edit handler does, so both apply the same length.
constexpr UiEditRecord kPageListEdit{0x302, PNL_MAX_TEXT, &kListChars, nullptr, UI_CHECK_ALL};
constexpr INT kGroup38RadioIds[] = {1773, 1774};
constexpr UiRadioGroup kGroup38Radios{kGroup38RadioIds, 2};

// The page-list row must keep id 1632, under which its state is filed. The combos and their labels
// are tied by the label id that follows the control kind.
const UiControlRecord kGroup37[] = {
    pg_Rec(1620, kCoverFromSpecialTray, UI_CTL_CHECK, 1620, 9009),
    pg_Rec(1628, kCoverTray2, UI_CTL_COMBO, 1625, 9010, nullptr, &pg_List),
    pg_Rec(1621, kEndSheet, UI_CTL_CHECK, 1621, 9011),
    pg_Rec(1629, kEndSheetTray, UI_CTL_COMBO, 1626, 9012, nullptr, &pg_List),
    pg_Rec(1622, kInsertSheets, UI_CTL_CHECK, 1622, 9013),
    pg_Rec(1630, kInsertSheetTray, UI_CTL_COMBO, 1627, 9014, nullptr, &pg_List),
    pg_Rec(1632, kPageKeys, UI_CTL_EDIT, 1631, 9015, pnl_EditHandler, &kPageListEdit),
    pg_Rec(1623, kSpecialPaper, UI_CTL_STATE_ONLY, UI_ID_NONE, UI_ID_NONE),
    pg_Rec(1634, kSpecialPaper, UI_CTL_COMBO, 1633, 9016, nullptr, &pg_List),
    pg_Rec(1636, kKey414, UI_CTL_COMBO, 1635, 9017, nullptr, &pg_List),
    pg_Rec(1638, kSpecialFeed, UI_CTL_COMBO, 1637, 9018, nullptr, &pg_List),
    pg_Rec(1624, kSpecialPaper2, UI_CTL_STATE_ONLY, UI_ID_NONE, UI_ID_NONE),
    pg_Rec(1640, kSpecialPaper2, UI_CTL_COMBO, 1639, 9019, nullptr, &pg_List),
    pg_Rec(1646, kKey447, UI_CTL_COMBO, 1645, 9020, nullptr, &pg_List),
    pg_Rec(1642, kSpecialFeed2, UI_CTL_COMBO, 1641, 9021, nullptr, &pg_List),
    pg_Rec(1569, kSpecialFeed, UI_CTL_ICON, UI_ID_NONE, UI_ID_NONE, nullptr, nullptr,
        &kKeepEnabled),
    pg_Rec(1570, kSpecialFeed2, UI_CTL_ICON, UI_ID_NONE, UI_ID_NONE, nullptr, nullptr,
        &kKeepEnabled),
    pg_Rec(1643, UI_CTL_VALUE_TEXT, nullptr, &kListHint),
};

// Has the same page-list row as kGroup37, with the same handler and keys, so a change to the
// list's behaviour affects both groups.
const UiControlRecord kGroup48[] = {
    pg_Rec(1620, kCoverFromSpecialTray, UI_CTL_CHECK, 1620, 9009),
    pg_Rec(3671, kPrintOnCover, UI_CTL_CHECK, 3671, 9259),
    pg_Rec(1628, kCoverTray2, UI_CTL_COMBO, 1625, 9010, nullptr, &pg_List),
    pg_Rec(1629, kEndSheetTray, UI_CTL_COMBO, 1626, 9012, nullptr, &pg_List),
    pg_Rec(1630, kInsertSheetTray, UI_CTL_COMBO, 1627, 9014, nullptr, &pg_List),
    pg_Rec(1621, kEndSheet, UI_CTL_CHECK, 1621, 9011),
    pg_Rec(1622, kInsertSheets, UI_CTL_CHECK, 1622, 9013),
    pg_Rec(1632, kPageKeys, UI_CTL_EDIT, 1631, 9015, pnl_EditHandler, &kPageListEdit),
    pg_Rec(1624, kKey447, UI_CTL_STATE_ONLY, UI_ID_NONE, UI_ID_NONE),
    pg_Rec(1646, kKey447, UI_CTL_COMBO, 1645, 9020, nullptr, &pg_List),
    pg_Rec(1643, UI_CTL_VALUE_TEXT, nullptr, &kListHint),
};

// Combo 1768 edits 448, whose value decides whether the rows with two keys work on 449 or 450.
// Their handlers pick the key anew on activation and refresh.
const UiControlRecord kGroup38[] = {
    pg_Rec(1768, kKey448, UI_CTL_COMBO, 1767, 9045, nullptr, &pg_List),
    pg_Rec(1772, kKeys449And450, UI_CTL_STATE_ONLY, UI_ID_NONE, UI_ID_NONE, dlg_Group38StateHandler),
    pg_Rec(1773, kKeys449And450, UI_CTL_RADIO, UI_ID_NONE, UI_ID_NONE, dlg_Group38RadioHandler,
        &kGroup38Radios),
    pg_Rec(1774, kKeys449And450, UI_CTL_RADIO, UI_ID_NONE, UI_ID_NONE, dlg_Group38RadioHandler,
        &kGroup38Radios),
    pg_Rec(1771, kKey448, UI_CTL_PATH_TEXT, UI_ID_NONE, UI_ID_NONE),
    pg_Rec(1770, kKey449, UI_CTL_STATE_ONLY, UI_ID_NONE, UI_ID_NONE),
    pg_Rec(1766, UI_CTL_CUSTOM, ui_PictureControlHandler, nullptr, &kKeepEnabled),
};

// One for each group, so that the layouts below don't share it. Being static, they start at 0.
DWORD g_reload37, g_reload38, g_reload48;

}  // namespace

// Table and row count come from the same array, so rows can be added without touching this. The
// same holds for the two layouts after it.
const UiControlLayout pg_GroupLayout37{kGroup37, static_cast<DWORD>(std::size(kGroup37)), 1295,
                                       pg_NoHelp, nullptr, &g_reload37};
const UiControlLayout pg_GroupLayout48{kGroup48, static_cast<DWORD>(std::size(kGroup48)), 0,
                                       pg_NoHelp, nullptr, &g_reload48};
const UiControlLayout pg_GroupLayout38{kGroup38, static_cast<DWORD>(std::size(kGroup38)), 94070,
                                       pg_NoHelp, nullptr, &g_reload38};
