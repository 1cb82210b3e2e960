// Edit controls (numbers and texts, checked, converted between shown and
// stored units and committed), check boxes, path texts, icon pictures and
// controls that only follow their setting's display state.
#include "sheet/ui_handlers.h"

#include "settings/cat.h"
#include "description/dm.h"
#include "util/scr.h"
#include "sheet/ui_session.h"
#include "sheet/ui_util.h"
#include "util/utl.h"

#include <platform/win/gdi_draw.h>

#include <array>
#include <climits>
#include <cstring>
#include <string>

namespace {

// Both numbers are the first part of the key under which data hangs on a control: kEditKind finds
// a UiEditState, kWindowProcKind an IconProcRecord. Results are cast by kind without a check, so
// the two must stay different.
constexpr INT kEditKind = 0;
constexpr INT kWindowProcKind = 2;
constexpr UINT IDS_MSG_NUMBER_RANGE = 700;  // name, minimum, maximum

// Edits whose record is missing take these: a whole number or a text of
// the setting's own kind.
constexpr UiEditRecord kDefaultNumber{UI_EDIT_NUMBER | UI_EDIT_NO_SIGN, 10, nullptr, nullptr,
                                      UI_CHECK_ALL};
constexpr UiEditRecord kDefaultText{UI_EDIT_TEXT | UI_EDIT_CUT_DECIMALS, 255, nullptr, nullptr, 0};

// The last part of the key for attached data. Attaching, reading and detaching here all pass the
// dialog's own handle, and all three must keep doing so to find the same entry.
ULONGLONG WindowKey(HWND window) { return reinterpret_cast<ULONGLONG>(window); }

// Gives an edit record that is not null, so callers can read its flags unchecked. Without a record
// of its own, the control takes the text default when its slot holds a string, and the number
// default for other types and for a missing slot.
const UiEditRecord* RecordOf(HWND dialog, const UiControlRecord* record, const UiEditRecord* edit) {
  if (edit != nullptr) return edit;
  const UiValueSlot* slot = ui_GetCurrentValueSlot(dialog, record);
  return slot != nullptr && slot->type == VALTYPE_STRING ? &kDefaultText : &kDefaultNumber;
}

bool IsNumber(const UiEditRecord* edit) { return (edit->flags & UI_EDIT_NUMBER) != 0; }

HWND EditWindow(HWND dialog, const UiControlRecord* record) {
  return GetDlgItem(dialog, record->controlId);
}

// The capacity counts characters with the terminator. GPTR clears the block, so a null text gives
// an empty string, and a longer text is cut by lstrcpynW but still ends in zero. The caller owns
// the block and releases it with GlobalFree or ui_FreeNoResult.
LPWSTR NewText(LPCWSTR text, INT capacity) {
  auto* out = static_cast<LPWSTR>(GlobalAlloc(GPTR, static_cast<SIZE_T>(capacity) * sizeof(WCHAR)));
  if (out != nullptr && text != nullptr) lstrcpynW(out, text, capacity);
  return out;
}

// The stored form of a text: scrambled for settings kept unreadable.
LPWSTR StoredForm(const UiEditRecord* edit, LPCWSTR text) {
  // An empty text is copied as it is even for a scrambled setting, so empty remains empty in
  // storage. In both branches the result is the caller's own block, and null means that allocating
  // or scrambling failed.
  if ((edit->flags & UI_EDIT_SCRAMBLED) == 0 || text == nullptr || text[0] == 0)
    return NewText(text != nullptr ? text : u"", lstrlenW(text != nullptr ? text : u"") + 1);
  LPWSTR scrambled = nullptr;
  if (!scr_ScrambleText(1, text, &scrambled)) return nullptr;
  return scrambled;
}

// Scaling of the shown value; the tenths are widened so that a large typed
// number cannot wrap into range.
INT Scale(INT direction, WORD setting, WORD type, INT value) {
  // These settings are stored at ten times the shown number: 25 typed becomes 250, while 259
  // stored shows as 25 because the division drops the remainder.
  if (setting == 268 || setting == 269 || setting == 311 || setting == 324) {
    if (direction == UI_SCALE_TO_STORED) {
      // The product is formed in 64 bits and then held to the INT limits: 300000000 would give
      // 3000000000 and becomes INT_MAX instead of a wrapped, seemingly harmless number.
      const long long wide = static_cast<long long>(value) * 10;
      return wide > INT_MAX ? INT_MAX : (wide < INT_MIN ? INT_MIN : static_cast<INT>(wide));
    }
    return value / 10;
  }
  LONG in = value, out = value;
  // A scale that cannot be applied leaves the number as it came in.
  if (!ui_ScaleControlValue(direction, setting, type, &in, &out)) return value;
  return out;
}

// Stored value to shown: the scale, then the display unit.
bool StoredToShown(UiDispatchContext* context, WORD setting, WORD type, const UiEditRecord* edit,
                   INT stored, INT* shown, WORD* decimals, WORD* flags) {
  INT value = stored;
  *decimals = edit->decimals != nullptr ? edit->decimals->decimals : 0;
  *flags = edit->flags;
  // Without a decimals record there is neither scale nor unit, so the stored number is also the
  // shown one. The decimals and flags are already filled in for the formatter.
  if (edit->decimals == nullptr) return *shown = value, true;
  if (edit->decimals->scale != 0) value = Scale(UI_SCALE_TO_SHOWN, setting, type, value);
  // A measured field whose setting ui_ConvertMeasureForDisplay does not handle fails here, and
  // *shown is then left unwritten. On success the call may also replace the decimals and switch
  // UI_EDIT_FIXED_DECIMALS, so callers must format with the returned flags, not with edit->flags.
  if ((edit->flags & UI_EDIT_MEASURED) != 0 &&
      !ui_ConvertMeasureForDisplay(context->window, 2, setting, value, &value, decimals, flags))
    return false;
  *shown = value;
  return true;
}

// The way back from StoredToShown, with the steps reversed: first the unit, then the scale.
// Swapping them would scale a number that is still in the display unit.
INT ShownToStored(UiDispatchContext* context, WORD setting, WORD type, const UiEditRecord* edit,
                  INT shown) {
  if (edit->decimals == nullptr) return shown;
  INT value = shown;
  WORD decimals = 0, flags = 0;
  // The answer can be ignored because a refused conversion hands the value back unchanged. The
  // decimals and flags matter only for showing, so they are dropped.
  if ((edit->flags & UI_EDIT_MEASURED) != 0)
    ui_ConvertMeasureForDisplay(context->window, 1, setting, value, &value, &decimals, &flags);
  if (edit->decimals->scale != 0) value = Scale(UI_SCALE_TO_STORED, setting, type, value);
  return value;
}

// The range in shown units (ends kept in order).
bool ShownRange(UiDispatchContext* context, const UiControlRecord* record, const UiValueSlot* slot,
                const UiEditRecord* edit, INT* low, INT* high, WORD* decimals, WORD* flags) {
  // Both ends take the same path as the value itself, so a typed number can be compared with them
  // directly. False means that no range is known or that it cannot be shown in this field's unit,
  // and then the outputs must not be used.
  INT minimum = 0, maximum = 0;
  if (!ui_GetValueRange(context, record, &minimum, &maximum)) return false;
  if (!StoredToShown(context, slot->id, slot->type, edit, minimum, low, decimals, flags) ||
      !StoredToShown(context, slot->id, slot->type, edit, maximum, high, decimals, flags))
    return false;
  if (*low > *high) std::swap(*low, *high);
  return true;
}

// The setting's name: its list's, else the description's.
std::u16string SettingName(UiDispatchContext* context, const UiControlRecord* record) {
  const UiOptionList* list = ui_GetCurrentOptionList(context->window, record);
  if (list != nullptr && list->name != nullptr) return list->name;
  const UiValueSlot* slot = ui_GetCurrentValueSlot(context->window, record);
  if (slot == nullptr || context->db == nullptr) return {};
  WORD style = 0, count = 0, status = 0;
  LPCWSTR name = nullptr;
  DescriptionRecord* described = nullptr;
  std::u16string out;
  // The name is copied into out before the record is released, so the returned string does not
  // depend on the record. The release runs after a failed query too.
  if (ddd_GetSettingInfo(context->db, slot->id, &style, &count, &name, &described, &status) &&
      name != nullptr)
    out = name;
  ddd_ReleaseRecord(described);
  return out;
}

// The box that names the range a number must lie in.
void ShowNumberRangeMessage(UiDispatchContext* context, const UiControlRecord* record,
                            const UiValueSlot* slot, const UiEditRecord* edit, UiEditState* state) {
  // The box takes the focus from the edit, and the EN_KILLFOCUS that follows validates the same
  // field again. While messageShown is set, that inner call ends here instead of opening a second
  // box.
  if (state != nullptr && state->messageShown != 0) return;
  INT low = 0, high = 0;
  WORD decimals = 0, flags = 0;
  if (!ShownRange(context, record, slot, edit, &low, &high, &decimals, &flags)) return;
  LPWSTR lowText = nullptr, highText = nullptr, text = nullptr;
  const BOOL isSigned = TRUE;
  // The ends are formatted the way the field shows its value, using the flags that came back from
  // the conversion. They count as signed whatever the field's own flag says.
  if ((flags & UI_EDIT_FIXED_DECIMALS) != 0) {
    ui_FormatFixedPoint(&lowText, decimals, isSigned, flags, low);
    ui_FormatFixedPoint(&highText, decimals, isSigned, flags, high);
  } else {
    ui_FormatNumberText(&lowText, decimals, isSigned, VALTYPE_LONG, low);
    ui_FormatNumberText(&highText, decimals, isSigned, VALTYPE_LONG, high);
  }
  if (lowText != nullptr && highText != nullptr &&
      ui_FormatStringResource(context->window, &text, 512, IDS_MSG_NUMBER_RANGE,
                              SettingName(context, record).c_str(), lowText, highText)) {
    if (state != nullptr) state->messageShown = 1;
    ui_ShowWarning(context->window, text);
    if (state != nullptr) state->messageShown = 0;
  }
  ui_FreeNoResult(lowText);
  ui_FreeNoResult(highText);
  ui_FreeNoResult(text);
}

// Puts the user back into the field that was refused.
void Refocus(UiDispatchContext* context, const UiControlRecord* record) {
  if (HWND window = EditWindow(context->window, record)) SetFocus(window);
}

// The text of the control, at most maxLength characters plus one so that a
// text over the limit shows as such.
std::u16string ControlText(HWND window, INT maxLength) {
  // For a limit of 10 the buffer has 12 places, and GetWindowTextW keeps one for the terminator,
  // so up to 11 characters arrive. A size of 11 then tells the caller that the text is too long.
  std::u16string text(static_cast<size_t>(maxLength) + 2, u'\0');
  const INT n = GetWindowTextW(window, text.data(), maxLength + 2);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

// Commits a text with every change, so the setting follows the typing. state->shown moves along as
// the last accepted text, but state->kept does not: ui_ValidateAndCommitEdit puts kept back before
// it checks the field.
void LiveCommit(UiDispatchContext* context, const UiControlRecord* record, const UiEditRecord* edit) {
  UiEditState* state = ui_GetEditState(context->window, record->controlId);
  HWND window = EditWindow(context->window, record);
  const UiValueSlot* slot = ui_GetCurrentValueSlot(context->window, record);
  // Without an attached state nothing is committed. This covers the first fill in
  // ui_InitEditControl, where the text is set before the state exists and the change must not
  // count as typing.
  if (state == nullptr || window == nullptr || slot == nullptr) return;
  const std::u16string text = ControlText(window, edit->maxLength);
  const INT bytes = ui_AnsiByteLength(text.c_str());
  // The limit is in ANSI bytes, two for each character at most, and stands when the setting has no
  // range of its own. The low end is not tested during typing; ui_ReadEditValue tests it when a
  // check is asked for.
  INT low = 0, high = edit->maxLength * 2;
  ui_GetValueRange(context, record, &low, &high);
  // Bytes and characters are limited separately, since ten two-byte characters already fill 20
  // bytes. Setting the old text raises EN_CHANGE again; the comparison with state->shown keeps
  // that from repeating without end should the old text itself be over a limit.
  if (bytes < 0 || bytes > high || static_cast<INT>(text.size()) > edit->maxLength) {
    // Takes back the last accepted text (which notifies again, unchanged).
    if (text != state->shown) SetWindowTextW(window, state->shown);
    return;
  }
  LPWSTR stored = StoredForm(edit, text.c_str());
  if (stored == nullptr) return;
  const INT answer = ui_CommitCurrentValue(context, record, reinterpret_cast<ULONGLONG>(stored));
  // Only answer 1 makes this text the one to fall back to. After another answer, the earlier text
  // remains in state->shown.
  if (answer == 1) lstrcpynW(state->shown, text.c_str(), state->shownChars);
  GlobalFree(stored);
}

// A refresh carries in wParam the record of the control that caused it; this tells a field's own
// change from that of another control.
bool FromOtherControl(WPARAM wParam, const UiControlRecord* record) {
  return reinterpret_cast<const UiControlRecord*>(wParam) != record;
}

}  // namespace

// Gives null when no state is attached, for example before the page is first activated or after
// ui_DropEditState, so callers have to test the result.
UiEditState* ui_GetEditState(HWND dialog, INT controlId) {
  return static_cast<UiEditState*>(ui_GetControlData(kEditKind, dialog, controlId, WindowKey(dialog)));
}

// Also takes a half-built state from ui_InitEditControl, in which one or both texts could not be
// allocated.
void ui_FreeEditState(UiEditState* state) {
  if (state == nullptr) return;
  ui_FreeNoResult(state->kept);
  ui_FreeNoResult(state->shown);
  GlobalFree(state);
}

// Detaches the state and then frees it, so the control no longer refers to the released memory. It
// may be called when nothing is attached, since ui_FreeEditState accepts null.
void ui_DropEditState(UiDispatchContext* context, INT controlId) {
  if (context == nullptr) return;
  ui_FreeEditState(static_cast<UiEditState*>(
      ui_DetachControlData(kEditKind, context->window, controlId, WindowKey(context->window))));
}

// Direction 2 turns a stored value into the display unit, any other direction turns it back. The
// value is copied to *out before anything is decided, so a return of 0, for a setting not handled
// here, still leaves a usable number. The decimals and flags may be null.
INT ui_ConvertMeasureForDisplay(HWND window, INT direction, WORD setting, INT value, INT* out,
                                WORD* decimals, WORD* flags) {
  if (out == nullptr) return 0;
  *out = value;
  const UiSheetSession* session = ui_GetSheetSession(window);
  // A window without a session is treated as showing millimetres.
  const WORD unit = session != nullptr ? session->displayUnit : UI_UNIT_MM;
  const bool tenths = setting == 268 || setting == 269 || setting == 324;
  WORD shown = 0;
  if (!tenths && setting != 460 && setting != 461 && !(setting >= 1825 && setting <= 1828))
    return 0;
  // For a handled setting, the number of decimals depends on the unit and replaces the one from
  // the edit record.
  ui_GetUnitDecimals(setting, unit, &shown);
  if (decimals != nullptr) *decimals = shown;
  // Only these three settings switch between the two number formats: fixed decimals in inches,
  // plain numbers otherwise. The flag is cleared as well as set, because the edit record may
  // already carry it.
  if (tenths && flags != nullptr) {
    if (unit == UI_UNIT_INCH) *flags = static_cast<WORD>(*flags | UI_EDIT_FIXED_DECIMALS);
    else *flags = static_cast<WORD>(*flags & ~UI_EDIT_FIXED_DECIMALS);
  }
  // Only inches need arithmetic; in any other unit the value passes unchanged in both directions.
  if (unit == UI_UNIT_INCH)
    *out = direction == 2 ? ui_TenthMmToInchClamped(value, setting) : ui_InchToTenthMm(value);
  return 1;
}

// Writes the setting's current value into the control and reads nothing back. It returns 0 when
// there is no slot, window or text to show, and the field then keeps what it displays.
INT ui_ShowEditValue(UiDispatchContext* context, const UiControlRecord* record,
                     const UiEditRecord* edit) {
  if (context == nullptr || record == nullptr) return 0;
  edit = RecordOf(context->window, record, edit);
  const UiValueSlot* slot = ui_GetCurrentValueSlot(context->window, record);
  HWND window = EditWindow(context->window, record);
  if (slot == nullptr || window == nullptr) return 0;
  LPWSTR text = nullptr;
  if (IsNumber(edit)) {
    INT shown = 0;
    WORD decimals = 0, flags = 0;
    if (!StoredToShown(context, slot->id, slot->type, edit, static_cast<INT>(ui_SlotNumber(slot)),
                       &shown, &decimals, &flags))
      return 0;
    const BOOL isSigned = (flags & UI_EDIT_SIGNED) != 0;
    if ((flags & UI_EDIT_FIXED_DECIMALS) != 0) ui_FormatFixedPoint(&text, decimals, isSigned, flags, shown);
    else ui_FormatNumberText(&text, decimals, isSigned, slot->type, shown);
  } else if (slot->type == VALTYPE_STRING) {
    // For a string, the slot's value is a pointer, and zero stands for an empty text.
    LPCWSTR value = slot->value != 0 ? reinterpret_cast<LPCWSTR>(slot->value) : u"";
    // If the readable form cannot be made, the branch below shows the stored characters as they
    // are.
    if ((edit->flags & UI_EDIT_SCRAMBLED) != 0 && value[0] != 0 &&
        scr_ScrambleText(2, value, &text)) {
      // text holds the readable form
    } else {
      text = NewText(value, lstrlenW(value) + 1);
    }
  }
  // Besides a failed allocation, this catches a text field whose slot is not a string: neither
  // branch above makes a text for it.
  if (text == nullptr) return 0;
  SetWindowTextW(window, text);
  GlobalFree(text);
  // This comes before the test below, so that the disabled state set there is the last one
  // applied.
  if (context->permission != 0) ui_RefreshControlState(context->window, record, nullptr);
  // A number of a setting the model lacks cannot be typed in.
  if (IsNumber(edit) && slot->id < UI_ITEM_FIRST && ui_FindOptionList(context->window, slot->id) == nullptr)
    ui_ApplyEditState(window, record->controlId, UI_STATE_DISABLED);
  return 1;
}

// Prepares the control when its page becomes active: length limit, current value, and the state
// that later commits and checks rely on. A return of 0 means the control has no usable state.
INT ui_InitEditControl(HWND dialog, UiDispatchContext* context, const UiControlRecord* record,
                       const UiEditRecord* edit) {
  if (context == nullptr || record == nullptr) return 0;
  edit = RecordOf(dialog, record, edit);
  HWND window = GetDlgItem(dialog, record->controlId);
  if (window == nullptr) return 0;
  // A combo box passes the limit on to its inner edit only through its own message.
  const UINT limit = record->type == UI_CTL_COMBO ? CB_LIMITTEXT : EM_LIMITTEXT;
  SendMessageW(window, limit, static_cast<WPARAM>(edit->maxLength), 0);
  ui_ShowEditValue(context, record, edit);
  auto* state = static_cast<UiEditState*>(GlobalAlloc(GPTR, sizeof(UiEditState)));
  if (state == nullptr) return 0;
  state->shownChars = edit->maxLength + 1;
  // kept holds the stored form, and scrambling makes a text longer. The size is therefore worked
  // out from the greatest byte length, two for each character; a buffer of maxLength + 1 would cut
  // the scrambled text.
  state->keptChars = (edit->flags & UI_EDIT_SCRAMBLED) != 0 ? scr_EncodedSize(edit->maxLength * 2)
                                                             : edit->maxLength + 1;
  state->shown = NewText(nullptr, state->shownChars);
  state->kept = NewText(nullptr, state->keptChars);
  if (state->shown == nullptr || state->kept == nullptr) {
    ui_FreeEditState(state);
    return 0;
  }
  // For a text, what the control now shows becomes the first accepted one: readable in shown, in
  // stored form in kept. Without this, the first refusal would put an empty text into the setting.
  if (!IsNumber(edit)) {
    GetWindowTextW(window, state->shown, state->shownChars);
    LPWSTR stored = StoredForm(edit, state->shown);
    if (stored != nullptr) lstrcpynW(state->kept, stored, state->keptChars);
    ui_FreeNoResult(stored);
  }
  // On 0 the control's entry has taken the state. On any other answer it still belongs to this
  // method and must be freed. Answer 2, a state already in place, counts as success.
  const INT attached = ui_AttachControlData(kEditKind, dialog, record->controlId, WindowKey(dialog), state);
  if (attached != 0) {
    // A state made at an earlier activation stays; it holds the same value.
    ui_FreeEditState(state);
    return attached == 2 ? 1 : 0;
  }
  return 1;
}

// Reads the field without committing it. It returns 0 for a value, -2 for content that is refused,
// and -1 when nothing could be read. A number comes back in shown units and is not yet tested
// against its range. A text is the caller's to free.
INT ui_ReadEditValue(UiDispatchContext* context, const UiControlRecord* record, LONGLONG* value,
                     LPWSTR* text, const UiEditRecord* edit, BOOL check) {
  if (context == nullptr || record == nullptr) return -1;
  edit = RecordOf(context->window, record, edit);
  if (text != nullptr) *text = nullptr;
  HWND window = EditWindow(context->window, record);
  const UiValueSlot* slot = ui_GetCurrentValueSlot(context->window, record);
  if (window == nullptr || slot == nullptr) return -1;
  INT low = 0, high = edit->maxLength * 2;
  ui_GetValueRange(context, record, &low, &high);
  std::u16string typed = ControlText(window, edit->maxLength);
  // ControlText may deliver one character over the limit; here it is cut off rather than refused.
  if (static_cast<INT>(typed.size()) > edit->maxLength) typed.resize(static_cast<size_t>(edit->maxLength));
  LPSTR ansi = nullptr;
  INT bytes = 0;
  if (!ui_WideToAnsi(typed.c_str(), &ansi, &bytes)) return -1;
  // Frees the ANSI copy on each of the many ways out of this method.
  struct Holder {
    LPSTR text;
    ~Holder() { GlobalFree(text); }
  } holder{ansi};
  if (IsNumber(edit)) {
    WORD decimals = 0, flags = 0;
    INT shownLow = 0, shownHigh = 0;
    // Without a range to show, the plain upper limit stands in, and 0 is converted for the sake of
    // the decimals and flags that the parser below needs.
    if (!ShownRange(context, record, slot, edit, &shownLow, &shownHigh, &decimals, &flags)) {
      shownHigh = high;
      StoredToShown(context, slot->id, slot->type, edit, 0, &shownLow, &decimals, &flags);
    }
    bool valid = true;
    if (check) {
      // ui_LoadCharRanges takes a list of string ids ended by 0, hence the arrays of two.
      BYTE* single = ui_LoadCharRanges(std::array<UINT, 2>{IDS_NUMBER_SINGLE_RANGES, 0}.data());
      BYTE* twoByte = ui_LoadCharRanges(std::array<UINT, 2>{IDS_NUMBER_DOUBLE_RANGES, 0}.data());
      valid = ui_ValidateTextChars(typed.c_str(), single, twoByte, nullptr, nullptr, flags, decimals) == 1;
      ui_FreeNoResult(single);
      ui_FreeNoResult(twoByte);
    }
    INT parsed = 0;
    if (valid) {
      // The characters were checked in the wide text, but the number is parsed from the ANSI copy.
      // The converted flags choose the parser, so that it matches the format ui_ShowEditValue
      // used.
      valid = (flags & UI_EDIT_FIXED_DECIMALS) != 0 ? ui_ParseFixedPoint(ansi, &parsed, decimals, flags) == 1
                                                    : ui_ParseDecimalAnsi(ansi, &parsed) == 1;
    }
    // With a shown maximum of 100, the caller gets 101. The sum is formed as LONGLONG, so even a
    // maximum of INT_MAX does not wrap to a negative number.
    if (!valid) {
      // One above the shown maximum: the range check refuses it.
      if (value != nullptr) *value = static_cast<LONGLONG>(shownHigh) + 1;
      return -2;
    }
    if (value != nullptr) *value = parsed;
    return 0;
  }
  // Without a check, the text is handed over whatever its characters or length in bytes.
  if (check) {
    const UiCharClassRecord* classes = edit->classes;
    // The lists start as null and stay so for a field without character classes;
    // ui_ValidateTextChars then gets no lists to test against.
    BYTE* lists[4] = {};
    if (classes != nullptr) {
      lists[0] = ui_LoadCharRanges(classes->allowedSingle);
      lists[1] = ui_LoadCharRanges(classes->allowedDouble);
      lists[2] = ui_LoadCharRanges(classes->forbiddenSingle);
      lists[3] = ui_LoadCharRanges(classes->forbiddenDouble);
    }
    bool valid = ui_ValidateTextChars(typed.c_str(), lists[0], lists[1], lists[2], lists[3],
                                      edit->flags, 0) == 1;
    for (BYTE* list : lists) ui_FreeNoResult(list);
    // With this flag, an empty field passes even where the range starts above zero. With a range
    // of 1 to 32 bytes, "" is accepted here, but refused without the flag.
    const bool emptyPasses = bytes == 0 && (edit->flags & UI_EDIT_CUT_DECIMALS) != 0;
    // The range of a text counts ANSI bytes, not characters: five two-byte characters count as 10.
    if (valid && !emptyPasses && (bytes < low || bytes > high)) valid = false;
    if (!valid) return -2;
  }
  if (text != nullptr) {
    *text = NewText(typed.c_str(), static_cast<INT>(typed.size()) + 1);
    if (*text == nullptr) return -1;
  }
  return 0;
}

// Tells the user why a text was refused, with the message named in the field's character classes.
// A field without classes, or with UI_ID_NONE as the message, shows nothing and gives 0.
INT ui_ShowRangeMessage(UiDispatchContext* context, const UiControlRecord* record,
                        const UiEditRecord* edit) {
  if (context == nullptr || edit == nullptr || edit->classes == nullptr) return 0;
  const INT id = edit->classes->rangeMessage;
  if (id == UI_ID_NONE) return 0;
  INT low = 0, high = 0;
  ui_GetValueRange(context, record, &low, &high);
  const std::u16string settingName = SettingName(context, record);
  LPCWSTR name = settingName.c_str();
  LPWSTR text = nullptr;
  const UINT string = static_cast<UINT>(id);
  // The arguments have to match the placeholders of each string in number and order, so a new
  // message id needs a case of its own here. An id without a case is shown unformatted below.
  switch (id) {
    case 425:
      // The maximum is a byte count, so its half is the number of two-byte characters that fit: 32
      // gives 32, 32 and 16.
      ui_FormatStringResource(context->window, &text, 1024, string, name, low, high, high, high / 2);
      break;
    case 445:
    case 447:
    case 743:
      ui_FormatStringResource(context->window, &text, 1024, string, name, low, high);
      break;
    case 737:
      ui_FormatStringResource(context->window, &text, 1024, string, name, high);
      break;
    case 738: {
      // For a control whose first value key is 5147, the message names 1 as the minimum, whatever
      // the range says.
      const UiValueKey* first = ui_GetValueKeyAt(record, 0);
      ui_FormatStringResource(context->window, &text, 1024, string, name,
                              first != nullptr && first->id == 5147 ? 1 : low, high);
      break;
    }
    default:
      break;
  }
  INT answer = 0;
  if (text != nullptr) {
    answer = ui_ShowWarning(context->window, text);
    GlobalFree(text);
  } else {
    // Without arguments (or when formatting fails) the string shows as it is.
    answer = ui_MessageBoxByIds(context->window, static_cast<INT>(IDS_WARNING_CAPTION), nullptr,
                                MB_OK | MB_ICONWARNING, id, nullptr);
  }
  return answer;
}

// The full check of a field: read, test, convert, commit. It returns 2 when the content is
// refused, 3 when the control is missing or disabled, and -1 on failure; otherwise the answer of
// ui_CommitCurrentValue. The check argument governs the tests in ui_ReadEditValue; the range of a
// number is tested either way.
INT ui_ValidateAndCommitEdit(UiDispatchContext* context, UINT, const UiControlRecord* record,
                             const UiEditRecord* edit, BOOL check) {
  if (context == nullptr || record == nullptr) return -1;
  edit = RecordOf(context->window, record, edit);
  HWND window = EditWindow(context->window, record);
  if (window == nullptr || !IsWindowEnabled(window)) return 3;
  UiValueSlot* slot = ui_GetCurrentValueSlot(context->window, record);
  if (slot == nullptr) return -1;
  UiEditState* state = ui_GetEditState(context->window, record->controlId);
  const bool number = IsNumber(edit);
  if (!number && state != nullptr) {
    // A refused text leaves the setting at the last accepted one.
    ULONGLONG kept = reinterpret_cast<ULONGLONG>(state->kept);
    // LiveCommit may already have stored the text now in the field, so the setting first goes back
    // to kept. If the text passes, it is committed again further down.
    dm_SetValue(slot->id, context->settings, context->printerData, VALTYPE_STRING,
                cat_ValueSize(&kept, VALTYPE_STRING, -1), &kept);
    // The slot is read again because its value pointer, type and size date from before the setting
    // was written.
    dm_GetValue(slot->id, context->settings, context->printerData, &slot->type, &slot->size,
                &slot->value);
  }
  LONGLONG value = 0;
  LPWSTR text = nullptr;
  const INT read = ui_ReadEditValue(context, record, &value, &text, edit, check);
  if (read == -1) return -1;
  // The message comes before the field is filled again, so the user still sees the refused text
  // behind the box. ui_ShowEditValue then shows the kept text, which the slot holds since the step
  // above.
  if (read == -2 && !number) {
    if (state == nullptr || state->messageShown == 0) {
      if (state != nullptr) state->messageShown = 1;
      ui_ShowRangeMessage(context, record, edit);
      if (state != nullptr) state->messageShown = 0;
    }
    Refocus(context, record);
    if (!ui_ShowEditValue(context, record, edit)) return -1;
    // Asks for a refresh with this record as its source, since the setting may have changed back
    // from what LiveCommit stored.
    ui_CtxSetRefresh(context, 1, nullptr, record);
    return 2;
  }
  ULONGLONG commit = 0;
  LPWSTR stored = nullptr;
  if (number) {
    // A number outside the range is refused here, whatever the settings
    // model knows of the setting's range.
    INT low = 0, high = 0;
    WORD decimals = 0, flags = 0;
    // When there is no range to show, ranged is false, and only a number that could not be parsed
    // is refused.
    const bool ranged = ShownRange(context, record, slot, edit, &low, &high, &decimals, &flags);
    INT storedLow = 0, storedHigh = 0;
    ui_GetValueRange(context, record, &storedLow, &storedHigh);
    const INT converted = ShownToStored(context, slot->id, slot->type, edit, static_cast<INT>(value));
    // Both units are tested because conversion rounds. Were setting 268 scaled with a stored
    // minimum of 255, the shown minimum would be 25; a typed 25 passes the shown test but converts
    // to 250, below 255, and is refused by the second one.
    if (read == -2 || (ranged && (value < low || value > high ||
                                  converted < storedLow || converted > storedHigh))) {
      ShowNumberRangeMessage(context, record, slot, edit, state);
      Refocus(context, record);
      ui_ShowEditValue(context, record, edit);
      return 2;
    }
    commit = ui_NumberToSlot(slot->type, converted);
  } else {
    stored = StoredForm(edit, text);
    if (stored == nullptr) {
      ui_FreeNoResult(text);
      return -1;
    }
    commit = reinterpret_cast<ULONGLONG>(stored);
    // The buffers take different forms: kept the stored one, which goes back into the setting, and
    // shown the readable one, which goes back into the window.
    if (state != nullptr) {
      lstrcpynW(state->kept, stored, state->keptChars);
      lstrcpynW(state->shown, text, state->shownChars);
    }
  }
  const INT answer = ui_CommitCurrentValue(context, record, commit);
  ui_FreeNoResult(stored);
  ui_FreeNoResult(text);
  // Any answer but 1 shows the setting's own value again, so the field does not go on displaying a
  // number or text that was not taken. Only answer 2 also brings the focus back.
  if (answer != 1) {
    if (!ui_ShowEditValue(context, record, edit)) return -1;
    if (answer == 2) Refocus(context, record);
  }
  return answer;
}

// Follows the life of a page: activation builds the edit state, leaving the page checks the field
// and drops the state, and PSN_RESET or PSN_APPLY drop it without a check. In between, typing,
// loss of focus and refreshes work on that state.
INT_PTR ui_EditControlHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const UiControlRecord* record, const void* typeData) {
  if (context == nullptr || record == nullptr) return 0;
  const UiEditRecord* edit = RecordOf(context->window, record, static_cast<const UiEditRecord*>(typeData));
  const bool cancelling = context->buttonKind == UI_BTN_CANCEL;
  switch (message) {
    case WM_NOTIFY:
    case WM_INITDIALOG: {
      const UINT code = ui_NotifyCode(message, lParam);
      if (code == PSN_SETACTIVE) {
        ui_InitEditControl(context->window, context, record, edit);
      } else if (code == PSN_KILLACTIVE) {
        INT_PTR answer = 0;
        // Only a refusal, answer 2, turns into 1, the answer with which PSN_KILLACTIVE keeps a
        // page active. A disabled control (3) or a failure (-1) does not hold the user back. When
        // the sheet is being cancelled, nothing is checked.
        if (!cancelling &&
            ui_ValidateAndCommitEdit(context, message, record, edit,
                                     (edit->checkBits & UI_CHECK_ON_KILLACTIVE) != 0) == 2)
          answer = 1;
        ui_DropEditState(context, record->controlId);
        return answer;
      } else if (code == PSN_RESET || code == PSN_APPLY) {
        ui_DropEditState(context, record->controlId);
      }
      return 0;
    }
    case WM_COMMAND: {
      const UINT code = HIWORD(wParam);
      if (code == EN_KILLFOCUS) {
        UiEditState* state = ui_GetEditState(context->window, record->controlId);
        // The focus leaving for the Cancel button is the user on the way
        // out: what the field holds is taken back, not checked.
        const INT next = GetFocus() != nullptr ? GetDlgCtrlID(GetFocus()) : 0;
        // The parent is compared too, since an id only identifies a control within its own dialog.
        const bool toCancel = GetFocus() != nullptr && GetParent(GetFocus()) == context->window &&
                              (next == IDCANCEL || next == 1091);
        // A field being stepped, or one without a state, is not checked here. The result is not
        // needed, because a refusal has already put the focus back.
        if (state != nullptr && state->stepping == 0 && !cancelling && !toCancel)
          ui_ValidateAndCommitEdit(context, message, record, edit,
                                   (edit->checkBits & UI_CHECK_ON_KILLFOCUS) != 0);
        return 0;
      }
      if (code == EN_CHANGE) {
        // Numbers wait until the field is left, as a half-typed number may lie outside the range;
        // texts follow each change.
        if ((edit->flags & UI_EDIT_TEXT) != 0) LiveCommit(context, record, edit);
        return 0;
      }
      return 1;
    }
    case UI_MSG_REFRESH:
      if (IsNumber(edit)) {
        // Numbers are not committed while typing, so rewriting the field on a refresh that this
        // control caused disturbs nothing.
        ui_ShowEditValue(context, record, edit);
      } else if (FromOtherControl(wParam, record)) {
        if (UiEditState* state = ui_GetEditState(context->window, record->controlId)) {
          const UiValueSlot* slot = ui_GetCurrentValueSlot(context->window, record);
          // The value that another control stored becomes the one to fall back to. Otherwise the
          // next check would write the older text over it.
          if (slot != nullptr && slot->type == VALTYPE_STRING && slot->value != 0)
            lstrcpynW(state->kept, reinterpret_cast<LPCWSTR>(slot->value), state->keptChars);
        }
        ui_ShowEditValue(context, record, edit);
      }
      return 0;
    case UI_MSG_VALIDATE:
      if (cancelling) return 0;
      // A 1 reports that this field was refused; any other outcome counts as passed.
      return ui_ValidateAndCommitEdit(context, message, record, edit,
                                      (edit->checkBits & UI_CHECK_ON_OK) != 0) == 2
                 ? 1
                 : 0;
    case UI_MSG_RESTORED:
      ui_ShowEditValue(context, record, edit);
      return 0;
    default:
      return 0;
  }
}

// --- Check boxes ------------------------------------------------------------------

INT ui_ShowCheckState(UiDispatchContext* context, const UiControlRecord* record) {
  if (context == nullptr || record == nullptr) return 0;
  const UiOptionList* list = ui_GetCurrentOptionList(context->window, record);
  if (list == nullptr) return ui_ShowButtonWithoutOption(context, record, false);
  // Option 0 means checked and option 1 unchecked. With a list of one item, the index says nothing
  // about on or off, so the item's value decides: a value of 0 gives option 1 and an empty box.
  INT option = ui_GetCurrentOptionIndex(context->window, record);
  // The one value a model fixes: on when it is not zero (ui_RefreshControlState
  // shows it disabled).
  if (list->style == UI_LIST_SINGLE && list->count == 1)
    option = cat_ValueToInt(list->items[0].type, &list->items[0].value) != 0 ? 0 : 1;
  // Any other index, such as a negative one for no current option, leaves the box as it is.
  if (option == 0) CheckDlgButton(context->window, record->controlId, BST_CHECKED);
  else if (option == 1) CheckDlgButton(context->window, record->controlId, BST_UNCHECKED);
  if (context->permission != 0) ui_RefreshControlState(context->window, record, nullptr);
  return 1;
}

INT_PTR ui_CheckBoxHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const UiControlRecord* record, const void*) {
  if (context == nullptr || record == nullptr) return 0;
  if (ui_IsActivation(message, lParam) || message == UI_MSG_REFRESH || message == UI_MSG_RESTORED) {
    ui_ShowCheckState(context, record);
    return 0;
  }
  if (message != WM_COMMAND) return 0;
  if (HIWORD(wParam) != BN_CLICKED) return 1;
  const UiOptionList* list = ui_GetCurrentOptionList(context->window, record);
  // The commit below reads items[0] or items[1], so a shorter list must not get past this point.
  if (list == nullptr || list->count < 2) {
    // Nothing to choose: the box shows what is stored again.
    ui_ShowCheckState(context, record);
    return 1;
  }
  const bool checked = IsDlgButtonChecked(context->window, record->controlId) == BST_CHECKED;
  // The same order as in ui_ShowCheckState: the first item is the checked value, the second the
  // unchecked one.
  const INT answer = ui_CommitCurrentValue(context, record, list->items[checked ? 0 : 1].value);
  // The click has already changed the box on screen. When the value is not taken, the box has to
  // be set back to what the setting holds.
  if (answer == 2 || answer == -1) ui_ShowCheckState(context, record);
  return answer == -1 ? 1 : 0;
}

// --- Path texts ----------------------------------------------------------------------

INT_PTR ui_PathTextHandler(UiDispatchContext* context, UINT message, WPARAM, LPARAM lParam,
                           const UiControlRecord* record, const void* typeData) {
  if (context == nullptr || record == nullptr) return 0;
  if (!ui_IsActivation(message, lParam) && message != UI_MSG_REFRESH) return 0;
  // This has to run before the lookups below, which use the record's current key. A control that
  // follows another one would otherwise show the text for its earlier key.
  if (const auto* other = static_cast<const INT*>(typeData); other != nullptr && *other != UI_ID_NONE)
    ui_SyncKeyIndexFromControl(context->window, record, context->group, *other);
  const UiOptionList* list = ui_GetCurrentOptionList(context->window, record);
  // A list of this style describes a range rather than choices, so its first item supplies the
  // name.
  const INT option = list != nullptr && list->style == UI_LIST_FREE_RANGE
                         ? 0
                         : ui_GetCurrentOptionIndex(context->window, record);
  std::u16string text;
  if (list != nullptr && option >= 0 && static_cast<DWORD>(option) < list->count &&
      list->items[option].name != nullptr) {
    const std::u16string name(list->items[option].name);
    const size_t cr = name.rfind(u'\r');
    if (cr != std::u16string::npos) text = name.substr(cr + 1);
  }
  // An empty text is set as well, which clears the path of the option shown before.
  SetDlgItemTextW(context->window, record->controlId, text.c_str());
  WORD state = UI_STATE_NORMAL;
  ui_GetControlState(context->window, record, &state, nullptr);
  ui_ApplyItemState(GetDlgItem(context->window, record->controlId), state);
  return 0;
}

// --- Icon pictures ----------------------------------------------------------------------

namespace {

// Holds the control's window procedure from before IconPictureProc took over. It is attached to
// the control until RestoreIconProc puts the procedure back.
struct IconProcRecord {
  WNDPROC previous;
};

// Paints the icon of the current option in place of the control's own picture and passes the other
// messages on. It keeps no state: dialog, previous procedure and option are looked up anew for
// each message, so a changed option needs only a repaint.
LRESULT CALLBACK IconPictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND dialog = GetParent(window);
  const INT id = GetDlgCtrlID(window);
  const auto* saved = static_cast<const IconProcRecord*>(
      ui_GetControlData(kWindowProcKind, dialog, id, WindowKey(dialog)));
  WNDPROC previous = saved != nullptr ? saved->previous : nullptr;
  // Handled by the default procedure alone; the control's previous procedure does not see this
  // message.
  if (message == WM_SHOWWINDOW) {
    DefWindowProcW(window, message, wParam, lParam);
    return 0;
  }
  if (message == WM_PAINT) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    // The window procedure gets no context, so it asks the dialog for its control group. If the
    // dialog does not answer, the group stays UI_GROUP_NONE and only the background is painted.
    INT group = UI_GROUP_NONE;
    SendMessageW(dialog, UI_MSG_GET_GROUP, 0, reinterpret_cast<LPARAM>(&group));
    const UiControlRecord* record =
        group != UI_GROUP_NONE ? ui_FindControlInGroup(dialog, group, id) : nullptr;
    const UiOptionList* list = record != nullptr ? ui_GetCurrentOptionList(dialog, record) : nullptr;
    const INT option = record != nullptr ? ui_GetCurrentOptionIndex(dialog, record) : -1;
    HICON icon = list != nullptr && option >= 0 && static_cast<DWORD>(option) < list->count
                     ? list->items[option].icon
                     : nullptr;
    // Clears the old picture first, as an icon with transparent parts would let it show through.
    FillRect(dc, &paint.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
    if (icon != nullptr) DrawIcon(dc, 0, 0, icon);
    EndPaint(window, &paint);
  }
  // WM_PAINT also arrives here, but BeginPaint and EndPaint have validated the area by then, so
  // the previous procedure has nothing left to draw over the icon.
  return previous != nullptr ? CallWindowProcW(previous, window, message, wParam, lParam)
                             : DefWindowProcW(window, message, wParam, lParam);
}

// The record is freed last, after its procedure has been put back. A message arriving between the
// detach and the reset finds no record and goes to DefWindowProcW. Without a record the procedure
// was not replaced or is already restored, and nothing happens.
void RestoreIconProc(UiDispatchContext* context, INT id) {
  auto* saved = static_cast<IconProcRecord*>(
      ui_DetachControlData(kWindowProcKind, context->window, id, WindowKey(context->window)));
  if (saved == nullptr) return;
  if (HWND control = GetDlgItem(context->window, id))
    SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(saved->previous));
  GlobalFree(saved);
}

}  // namespace

INT_PTR ui_IconPictureHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const UiControlRecord* record, const void* typeData) {
  if (context == nullptr || record == nullptr) return 0;
  const auto* data = static_cast<const UiIconTypeData*>(typeData);
  HWND control = GetDlgItem(context->window, record->controlId);
  const UINT code = ui_NotifyCode(message, lParam);
  if (code == PSN_RESET || code == PSN_APPLY) {
    RestoreIconProc(context, record->controlId);
    return 0;
  }
  // The replacement is made once only. A second one would save IconPictureProc as its own
  // predecessor, and the first message passed on would call itself without end.
  if (code == PSN_SETACTIVE && control != nullptr && data != nullptr && data->subclass == 1 &&
      ui_GetControlData(kWindowProcKind, context->window, record->controlId,
                        WindowKey(context->window)) == nullptr) {
    RECT window{}, client{};
    GetWindowRect(control, &window);
    GetClientRect(control, &client);
    // The frame is the difference between the window and its client area. With icons 32 wide and a
    // frame of 2 in all, the window becomes 34 wide and the client area fits the icon exactly.
    const INT frameX = (window.right - window.left) - (client.right - client.left);
    const INT frameY = (window.bottom - window.top) - (client.bottom - client.top);
    SetWindowPos(control, nullptr, 0, 0, GetSystemMetrics(SM_CXICON) + frameX,
                 GetSystemMetrics(SM_CYICON) + frameY, SWP_NOMOVE | SWP_NOZORDER);
    auto* saved = static_cast<IconProcRecord*>(GlobalAlloc(GPTR, sizeof(IconProcRecord)));
    if (saved != nullptr) {
      saved->previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_WNDPROC));
      // The record is attached before the procedure changes, so that IconPictureProc finds its
      // predecessor from the first message on. If attaching fails, the control keeps its own
      // procedure.
      if (ui_AttachControlData(kWindowProcKind, context->window, record->controlId,
                               WindowKey(context->window), saved) == 0)
        SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(IconPictureProc));
      else
        GlobalFree(saved);
    }
  }
  if (code == PSN_SETACTIVE || message == UI_MSG_REFRESH) {
    const UiOptionList* list = ui_GetCurrentOptionList(context->window, record);
    const INT option = ui_GetCurrentOptionIndex(context->window, record);
    HPALETTE palette = list != nullptr && list->catalogue != nullptr && option >= 0
                           ? cat_GetItemPalette(list->catalogue, option)
                           : nullptr;
    if (palette != nullptr && control != nullptr) {
      HDC dc = GetDC(control);
      // Realizing brings the picture's colours into the system palette. The old palette is
      // selected again before the device context is released.
      HPALETTE old = SelectPalette(dc, palette, FALSE);
      RealizePalette(dc);
      SelectPalette(dc, old, FALSE);
      ReleaseDC(control, dc);
    }
    // An option without a picture leaves nothing to show: no empty frame
    // stands where the picture would be.
    const bool drawn = list != nullptr && option >= 0 && static_cast<DWORD>(option) < list->count &&
                       list->items[option].icon != nullptr;
    if (control != nullptr) {
      // Runs on each refresh, so a picture hidden for one option comes back when the next one has
      // an icon.
      ShowWindow(control, drawn ? SW_SHOW : SW_HIDE);
      InvalidateRect(control, nullptr, TRUE);
    }
    return 0;
  }
  if (message == WM_QUERYNEWPALETTE || message == WM_PALETTECHANGED) {
    // Realizing a palette sends WM_PALETTECHANGED itself. Answering a message caused by this very
    // control would start the round again.
    if (message == WM_PALETTECHANGED && reinterpret_cast<HWND>(wParam) == control) return 0;
    const UiOptionList* list = ui_GetCurrentOptionList(context->window, record);
    const INT option = ui_GetCurrentOptionIndex(context->window, record);
    HPALETTE palette = list != nullptr && list->catalogue != nullptr && option >= 0
                           ? cat_GetItemPalette(list->catalogue, option)
                           : nullptr;
    if (palette == nullptr || control == nullptr) return 0;
    HDC dc = GetDC(control);
    HPALETTE old = SelectPalette(dc, palette, FALSE);
    const UINT realised = RealizePalette(dc);
    SelectPalette(dc, old, FALSE);
    ReleaseDC(control, dc);
    // A repaint is needed only if the system palette really changed; the count is also the answer
    // to the message.
    if (realised > 0) InvalidateRect(control, nullptr, TRUE);
    return static_cast<INT_PTR>(realised);
  }
  // Hands the control's type data to the sender through the pointer in lParam; 1 reports that no
  // pointer was given.
  if (message == UI_MSG_CONTROL_A) {
    if (lParam == 0) return 1;
    *reinterpret_cast<const void**>(lParam) = typeData;
    return 0;
  }
  return 0;
}

// --- State-only controls -------------------------------------------------------------------

INT_PTR ui_StateOnlyHandler(UiDispatchContext* context, UINT message, WPARAM, LPARAM lParam,
                            const UiControlRecord* record, const void*) {
  if (context == nullptr || record == nullptr) return 0;
  if (!ui_IsActivation(message, lParam) && message != UI_MSG_REFRESH) return 0;
  WORD state = UI_STATE_NORMAL;
  if (ui_CheckControlState(context, record, &state))
    ui_ApplyItemState(GetDlgItem(context->window, record->controlId), state);
  return 0;
}
