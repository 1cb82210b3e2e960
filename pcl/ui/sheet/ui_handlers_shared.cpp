// Own handlers shared by many pages: range hints and unit names of measured
// settings, the millimetre/inch radio pair, the web-page button, controls
// shown by another control's value, the reload of an option list, and labels composed from a
// setting's name with an accelerator.
#include "sheet/ui_handlers.h"

#include "settings/cat.h"
#include "device/dev.h"
#include "sheet/ui_session.h"
#include "sheet/ui_util.h"
#include "util/utl.h"

#include <cstring>
#include <string>

namespace {

constexpr UINT IDS_LABEL_SUFFIX = 466;
constexpr UINT IDS_RANGE_HINT = 730;
// Only the first character of this string is used: in a label it stands before the accelerator
// letter.
constexpr UINT IDS_ACCELERATOR_MARKER = 5188;
// Counted without the terminator, so buffers are one longer.
constexpr INT kShortText = 16;

// Copies the text with its terminator into GlobalAlloc memory that the caller has to release; null
// when the allocation fails.
LPWSTR NewText(const std::u16string& text) {
  auto* out = static_cast<LPWSTR>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR)));
  if (out != nullptr) std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  return out;
}

// A missing or non-positive id gives an empty string, so optional parts of a label simply drop
// out.
std::u16string ShortString(INT id) {
  if (id == UI_ID_NONE || id <= 0) return {};
  WCHAR text[kShortText + 1] = {};
  ui_LoadResourceString(static_cast<UINT>(id), text, kShortText + 1);
  return text;
}

// Falls back to millimetres when the dialog has no session.
WORD DisplayUnit(HWND dialog) {
  const UiSheetSession* session = ui_GetSheetSession(dialog);
  return session != nullptr ? session->displayUnit : UI_UNIT_MM;
}

// Narrower than the test of the same name for the range controls: UI_MSG_RESTORED is not accepted
// here.
bool ShowsValue(UINT message, LPARAM lParam) {
  return ui_IsActivation(message, lParam) || message == UI_MSG_REFRESH;
}

// Lets an own handler add to the standard behaviour. The default handler held by the context comes
// before the one for the record's type, and with neither the answer is 0. Callers have already
// checked context and record for null.
INT_PTR CallDefault(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                    const UiControlRecord* record, const void* typeData) {
  UiControlHandler standard = context->defaultHandler != nullptr ? context->defaultHandler
                                                                 : ui_GetTypeHandler(record->type);
  return standard != nullptr ? standard(context, message, wParam, lParam, record, typeData) : 0;
}

}  // namespace

// Builds the text of a range from limits in tenths of a millimetre. Note that maximum comes before
// minimum in the parameters. On success the caller owns *text; on failure the answer is 0.
INT ui_FormatRangeHint(HWND dialog, INT, WORD setting, INT maximum, INT minimum, WORD unit,
                       LPWSTR* text) {
  if (text == nullptr) return 0;
  *text = nullptr;
  if (unit == UI_UNIT_INCH) {
    minimum = ui_TenthMmToInchClamped(minimum, setting);
    maximum = ui_TenthMmToInchClamped(maximum, setting);
    INT options[2] = {};
    ui_GetUnitOptions(ui_GetSheetSession(dialog), options);
    // For these settings a nonzero second unit option rounds both converted limits to the nearest
    // ten: 847 becomes 852 / 10 * 10 = 850, and 844 becomes 840. The rounding follows the
    // conversion because it applies to inch numbers.
    if (setting >= 5889 && setting <= 5928 && options[1] != 0) {
      minimum = (minimum + 5) / 10 * 10;
      maximum = (maximum + 5) / 10 * 10;
    }
  }
  WORD decimals = 0;
  ui_GetUnitDecimals(setting, unit, &decimals);
  // Both start as null because a failure on the first number skips the second, while both are
  // released below in every case.
  LPWSTR low = nullptr, high = nullptr;
  WCHAR unitName[33] = {};
  ui_LoadResourceString(unit == UI_UNIT_INCH ? IDS_UNIT_INCHES : IDS_UNIT_MILLIMETRES, unitName, 33);
  INT ok = 0;
  if (ui_FormatNumberText(&low, decimals, TRUE, VALTYPE_LONG, minimum) &&
      ui_FormatNumberText(&high, decimals, TRUE, VALTYPE_LONG, maximum))
    ok = ui_FormatStringResource(dialog, text, 256, IDS_RANGE_HINT, low, high, unitName);
  ui_FreeNoResult(low);
  ui_FreeNoResult(high);
  return ok;
}

// Writes the same unit name to each listed control. The list must end with a 0, which is the only
// thing that stops the loop. Any unit other than inches is named as millimetres.
INT ui_SetUnitLabels(HWND dialog, WORD unit, const INT* controlIds) {
  if (dialog == nullptr || controlIds == nullptr) return 0;
  WCHAR name[33] = {};
  ui_LoadResourceString(unit == UI_UNIT_INCH ? IDS_UNIT_INCHES : IDS_UNIT_MILLIMETRES, name, 33);
  for (const INT* id = controlIds; *id != 0; ++id) SetDlgItemTextW(dialog, *id, name);
  return 1;
}

// Joins name, extra, label and suffix, and tries to place the label's accelerator inside the name.
// If the marker is &, name "Copies" with label "(&P)" gives "Co&pies" and the label is dropped.
// Name "Sort" has no p, so it gives "Sort(&P)". The caller owns the text.
INT ui_ComposeLabel(HMODULE resources, LPWSTR* text, LPCWSTR name, INT labelId, INT suffixId,
                    LPCWSTR extra) {
  (void)resources;
  if (text == nullptr) return 0;
  *text = nullptr;
  const std::u16string label = ShortString(labelId);
  const std::u16string suffix = ShortString(suffixId);
  const std::u16string marker = ShortString(static_cast<INT>(IDS_ACCELERATOR_MARKER));
  std::u16string result = name != nullptr ? name : u"";
  bool placed = false;
  if (!marker.empty()) {
    const size_t at = label.find(marker[0]);
    // A marker at the very end of the label has no letter after it, so the label is then appended
    // whole.
    if (at != std::u16string::npos && at + 1 < label.size()) {
      const char16_t letter = label[at + 1];
      // Folds only A to Z; other letters must match exactly.
      auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
      for (size_t i = 0; i < result.size(); ++i) {
        if (lower(result[i]) != lower(letter)) continue;
        result.insert(i, 1, u'&');
        placed = true;
        // Only the first match gets the accelerator, and the loop must stop once the string has
        // been changed.
        break;
      }
    }
  }
  // Added after the search, so that a letter in the extra text cannot take the accelerator.
  if (extra != nullptr) result += extra;
  if (!placed) result += label;
  result += suffix;
  *text = NewText(result);
  return *text != nullptr ? 1 : 0;
}

// Gets the setting's name from the session's database and composes the label from it. No session,
// no database or no name gives 0 with *text null.
INT ui_LoadSettingLabel(HWND dialog, LPWSTR* text, WORD setting, INT labelId, INT suffixId,
                        LPCWSTR extra) {
  if (text == nullptr) return 0;
  *text = nullptr;
  const UiSheetSession* session = ui_GetSheetSession(dialog);
  if (session == nullptr || session->db == nullptr) return 0;
  WORD style = 0, count = 0, status = 0;
  LPCWSTR name = nullptr;
  DescriptionRecord* record = nullptr;
  INT ok = 0;
  if (ddd_GetSettingInfo(session->db, setting, &style, &count, &name, &record, &status) && name != nullptr)
    ok = ui_ComposeLabel(utl_GetResourceModule(), text, name, labelId, suffixId, extra);
  // Released only after the label is composed, so name is not read once the record is gone. It
  // also runs when the lookup failed.
  ddd_ReleaseRecord(record);
  return ok;
}

// The same composition, with the name taken from a string resource of up to 128 characters instead
// of the database.
INT ui_LoadAndFormatText(HMODULE resources, LPWSTR* text, INT nameId, INT labelId, INT suffixId,
                         LPCWSTR extra) {
  if (text == nullptr) return 0;
  *text = nullptr;
  if (nameId == UI_ID_NONE) return 0;
  WCHAR name[129] = {};
  ui_LoadResourceString(static_cast<UINT>(nameId), name, 129);
  return ui_ComposeLabel(resources, text, name, labelId, suffixId, extra);
}

// Rewrites the control's label as the setting's name followed by its permitted range, then passes
// every message on to the standard handler.
INT_PTR ui_RangeHintHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const UiControlRecord* record, const void* typeData) {
  if (context == nullptr || record == nullptr) return 0;
  if (ShowsValue(message, lParam)) {
    const UiValueKey* key = ui_GetValueKeyAt(record, 0);
    INT minimum = 0, maximum = 0;
    if (key != nullptr && ui_GetValueRange(context, record, &minimum, &maximum)) {
      const UiValueSlot* slot = ui_GetCurrentValueSlot(context->window, record);
      const WORD type = slot != nullptr ? slot->type : VALTYPE_SHORT;
      // The shown limits start as the stored ones, so a setting without scaling is displayed with
      // its own numbers.
      LONG low = minimum, high = maximum, shownLow = minimum, shownHigh = maximum;
      if (ui_ScaleControlValue(UI_SCALE_TO_SHOWN, key->id, type, &low, &shownLow) == 1 &&
          !(key->id >= 392 && key->id <= 403)) {
        ui_ScaleControlValue(UI_SCALE_TO_SHOWN, key->id, type, &high, &shownHigh);
        shownLow = static_cast<SHORT>(shownLow);
        shownHigh = static_cast<SHORT>(shownHigh);
      }
      LPWSTR range = nullptr, label = nullptr;
      // The high limit is passed first, as ui_FormatRangeHint expects. Its text becomes the extra
      // part of the label, between name and suffix. If either step fails the control keeps its
      // present text.
      if (ui_FormatRangeHint(context->window, record->controlId, key->id, shownHigh, shownLow,
                             DisplayUnit(context->window), &range) &&
          ui_LoadSettingLabel(context->window, &label, key->id, record->labelString,
                              static_cast<INT>(IDS_LABEL_SUFFIX), range))
        SetDlgItemTextW(context->window, record->controlId, label);
      ui_FreeNoResult(range);
      ui_FreeNoResult(label);
    }
  }
  return CallDefault(context, message, wParam, lParam, record, typeData);
}

INT_PTR ui_UnitLabelHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const UiControlRecord* record, const void* typeData) {
  if (context == nullptr || record == nullptr) return 0;
  if (ShowsValue(message, lParam)) {
    // The 0 is the end mark that ui_SetUnitLabels looks for.
    const INT ids[2] = {record->controlId, 0};
    ui_SetUnitLabels(context->window, DisplayUnit(context->window), ids);
  }
  return CallDefault(context, message, wParam, lParam, record, typeData);
}

// Shows and changes the display unit of the whole session rather than a setting. The state handler
// runs first for every message, and its answer is returned whatever the radio pair does.
INT_PTR ui_UnitRadioHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const UiControlRecord* record, const void* typeData) {
  if (context == nullptr || record == nullptr) return 0;
  const INT_PTR answer = ui_StateOnlyHandler(context, message, wParam, lParam, record, nullptr);
  const auto* pair = static_cast<const UiRadioGroup*>(typeData);
  if (pair == nullptr || pair->count < 2) return answer;
  // The order in the group is fixed: millimetres first, inches second.
  const INT millimetres = pair->ids[0], inches = pair->ids[1];
  if (ShowsValue(message, lParam)) {
    // Clears every button whose id lies from the first to the second before checking one, so no
    // unrelated button may have an id between them.
    CheckRadioButton(context->window, millimetres, inches,
                     DisplayUnit(context->window) == UI_UNIT_INCH ? inches : millimetres);
  } else if (message == WM_COMMAND) {
    const INT clicked = LOWORD(wParam);
    if (clicked == millimetres || clicked == inches) {
      // The new unit must be in the session before the refresh is requested, because the controls
      // read it from there when they show themselves.
      ui_SetDisplayUnit(ui_GetSheetSession(context->window),
                        clicked == inches ? UI_UNIT_INCH : UI_UNIT_MM);
      // Every measured control shows itself again in the new unit.
      ui_CtxSetRefresh(context, 1, nullptr, record);
    }
  }
  return answer;
}

INT_PTR ui_WebPageButtonHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                LPARAM lParam, const UiControlRecord* record,
                                const void* typeData) {
  if (context == nullptr || record == nullptr) return 0;
  // The button has no action of the engine's own: its default only follows
  // the display state of its item.
  static constexpr UiButtonData kNoAction{UI_BTN_NONE, nullptr, 0, 0, UI_ID_NONE, 0, 0, nullptr};
  // The standard handler sees every message first, clicks included; its answer counts for
  // everything except a click.
  const INT_PTR answer = ui_PushButtonHandler(context, message, wParam, lParam, record,
                                              typeData != nullptr ? typeData : &kNoAction);
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return answer;
  return dev_OpenPrinterWebPage(context) == 1 ? 0 : 1;
}

// The return value tells whether the condition could be evaluated, and *show holds the outcome. If
// the other control has no value slot, the item is shown.
INT ui_EvalShowCondition(UiDispatchContext* context, HWND dialog, const UiControlRecord*,
                         const UiShowCondition* condition, INT* show) {
  if (context == nullptr || condition == nullptr || show == nullptr) return 0;
  const UiControlRecord* other =
      ui_FindControlInGroup(dialog, context->group, static_cast<INT>(condition->controlId));
  if (other == nullptr) return 0;
  const UiValueSlot* slot = ui_GetCurrentValueSlot(dialog, other);
  if (slot == nullptr) {
    *show = 1;
    return 1;
  }
  *show = 0;
  // The other control must currently stand for the named setting, otherwise the item is hidden.
  // Outside compare mode 1 that match is enough. In mode 1 the value must also equal the constant:
  // with constant 3, a stored 3 shows the item and a 4 hides it.
  if (slot->id == static_cast<WORD>(condition->setting)) {
    if (condition->compareMode != 1) {
      *show = 1;
    } else {
      // The constant is put into the slot's own type first, so that both sides are compared in the
      // same form.
      const ULONGLONG constant = ui_NumberToSlot(slot->type, static_cast<LONGLONG>(condition->constant));
      *show = cat_CompareValues(slot->type, &slot->value, &constant) == 0 ? 1 : 0;
    }
  }
  return 1;
}

INT ui_ApplyShowCondition(UiDispatchContext* context, HWND dialog, const UiControlRecord* record,
                          const UiShowCondition* condition) {
  INT show = 0;
  // A condition that cannot be evaluated leaves the windows as they are. A null condition ends
  // here too, so it can be read freely below.
  if (record == nullptr || !ui_EvalShowCondition(context, dialog, record, condition, &show)) return 0;
  auto apply = [&](HWND window) {
    if (window == nullptr) return;
    // Hiding also disables, which keeps a hidden control from reacting to its accelerator. Showing
    // enables the window again, whatever disabled it before.
    EnableWindow(window, show ? TRUE : FALSE);
    ShowWindow(window, show ? SW_SHOW : SW_HIDE);
  };
  apply(GetDlgItem(dialog, record->controlId));
  // The label follows the control, so it does not stay behind alone.
  if (static_cast<INT>(condition->labelId) != UI_ID_NONE)
    apply(GetDlgItem(dialog, static_cast<INT>(condition->labelId)));
  return 1;
}

// The second argument has no effect; the list is chosen by dialog and setting, and the result is
// reduced to 1 or 0.
INT ui_ReloadOptionList(HWND dialog, INT, WORD setting) {
  return ui_RebuildOptionList(dialog, setting) ? 1 : 0;
}
