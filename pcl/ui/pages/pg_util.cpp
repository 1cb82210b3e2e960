// Helpers shared by the paper and layout pages.
#include "pages/pg_util.h"

#include "constraints/cns.h"
#include "util/pxlres_ids.h"
#include "pages/pg_records.h"
#include "sheet/ui_handlers.h"
#include "sheet/ui_model.h"
#include "controls/ui_picture_options.h"
#include "sheet/ui_summary.h"
#include "sheet/ui_docevent.h"
#include "util/utl.h"

#include <cstdarg>

HMODULE pg_Resources() { return utl_GetResourceModule(); }

// Empties the buffer before the lookup, so a missing module or string leaves a terminated empty
// text. LoadStringW returns the length copied, so a resource that is itself empty also counts as
// failure.
bool pg_LoadString(INT id, LPWSTR text, INT chars) {
  if (text == nullptr || chars <= 0) return false;
  text[0] = 0;
  HMODULE resources = pg_Resources();
  return resources != nullptr && LoadStringW(resources, static_cast<UINT>(id), text, chars) > 0;
}

// The arguments after id fill the inserts of the loaded format, so their number and types must
// match that string. If the caption or the format cannot be loaded, no box appears and the result
// is -1, which is no button ID; callers comparing with IDOK or IDYES then see neither.
INT pg_MessageBox(HWND owner, UINT type, INT id, ...) {
  WCHAR caption[128] = {};
  WCHAR format[512] = {};
  if (!pg_LoadString(IDS_CONFLICT_CAPTION, caption, 128) || !pg_LoadString(id, format, 512))
    return -1;
  WCHAR text[1024] = {};
  va_list args;
  va_start(args, id);
  utl_FormatMessageV(text, 1024, format, args);
  va_end(args);
  return MessageBoxW(owner, text, caption, type);
}

bool pg_ReadInt(UiDispatchContext* context, WORD setting, LONGLONG* value) {
  return context != nullptr && context->settings != nullptr &&
         ui_ReadSetting(setting, context->settings, context->printerData, value);
}

bool pg_WriteInt(UiDispatchContext* context, WORD setting, LONGLONG value) {
  return context != nullptr && context->settings != nullptr &&
         ui_WriteSetting(setting, context->settings, context->printerData, value);
}

// Runs the stock handler for the record's control type. A null record or a type without a handler
// yields 0.
INT_PTR pg_CallDefault(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                       const UiControlRecord* record, const void* typeData) {
  if (record == nullptr) return 0;
  UiControlHandler handler = ui_GetTypeHandler(record->type);
  return handler != nullptr ? handler(context, message, wParam, lParam, record, typeData) : 0;
}

UINT pg_NotifyCode(UINT message, LPARAM lParam) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  return message == WM_NOTIFY && header != nullptr ? header->code : 0;
}

// A WM_NOTIFY without a header counts as activation too. It needs its own test because
// pg_NotifyCode returns 0 for a null header, which would not match PSN_SETACTIVE. WM_INITDIALOG
// counts only with a zero lParam.
bool pg_IsActivation(UINT message, LPARAM lParam) {
  return (message == WM_NOTIFY &&
          (lParam == 0 || pg_NotifyCode(message, lParam) == static_cast<UINT>(PSN_SETACTIVE))) ||
         (message == WM_INITDIALOG && lParam == 0);
}

bool pg_IsActivationOrRefresh(UINT message, LPARAM lParam) {
  return pg_IsActivation(message, lParam) || message == UI_MSG_REFRESH;
}

// --- Pages with embedded groups --------------------------------------------------------

namespace {

// Slots whose message concerns a single control; pg_DispatchPage sends these to one group only.
bool IsControlSlot(INT slot) {
  return slot == 0 || slot == 8 || slot == 9 || slot == 13 || slot == 15 || slot == 22 || slot == 23;
}
// Slots whose message concerns the whole page; pg_DispatchPage runs these for the page and its
// embedded groups.
bool IsLifeCycleSlot(INT slot) {
  return (slot >= 1 && slot <= 5) || (slot >= 16 && slot <= 18);
}

// WM_COMMAND carries the notification code in the high word of wParam, so only the low word is the
// ID. Messages not listed are taken to carry the control's window handle in lParam; a null one
// gives 0.
INT ControlIdOf(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: return LOWORD(wParam);
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case UI_MSG_CONTROL_A:
    case UI_MSG_CONTROL_B: return static_cast<INT>(wParam);
    default: return lParam != 0 ? GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) : 0;
  }
}

bool TableHolds(HWND window, INT group, INT id) {
  const UiControlRecord* controls = nullptr;
  DWORD count = 0;
  if (!ui_GetGroupTable(window, group, &controls, &count)) return false;
  for (DWORD i = 0; i < count; ++i)
    if (controls[i].controlId == id) return true;
  return false;
}

}  // namespace

// Looks up the message's slot, then takes one of three paths: a control message goes to the one
// group that owns the control, a life-cycle message to the page and its embedded groups, and the
// rest to the page alone. A message without a slot returns 0.
INT_PTR pg_DispatchPage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT page,
                        const INT* embedded, INT embeddedCount, UiSlotHandler initHook,
                        UiSlotHandler activateHook) {
  UiSlotHandler handler = nullptr;
  INT slot = -1;
  if (!ui_LookupSlotHandler(message, wParam, lParam, UI_DLG_PAGE, &handler, &slot)) return 0;
  // The hooks replace only this copy. Embedded groups and control messages keep the plain handler,
  // so a hook runs once, for the page's own table.
  UiSlotHandler own = handler;
  if (initHook != nullptr) ui_OverrideSlotHandler(initHook, UI_SLOT_INITDIALOG, &own, slot);
  if (activateHook != nullptr) ui_OverrideSlotHandler(activateHook, UI_SLOT_SETACTIVE, &own, slot);
  // The page's table has first claim on the ID. Otherwise the last embedded group holding it wins,
  // as the loop does not stop at a match, and an ID found nowhere stays with the page.
  if (IsControlSlot(slot)) {
    const INT id = ControlIdOf(message, wParam, lParam);
    INT group = page;
    if (!TableHolds(window, page, id)) {
      for (INT i = 0; i < embeddedCount; ++i)
        if (TableHolds(window, embedded[i], id)) group = embedded[i];
    }
    return ui_DispatchMessage(window, message, wParam, lParam, group, UI_DLG_PAGE, handler);
  }
  if (!IsLifeCycleSlot(slot) || embeddedCount <= 0 || embedded == nullptr)
    return ui_DispatchMessage(window, message, wParam, lParam, page, UI_DLG_PAGE, own);
  // The page's own table runs first, except at activation, where it runs
  // last so that the page is the sheet's current group afterwards.
  const bool pageLast = slot == 2;
  // Only the page's own result becomes the answer, while a 1 from whichever group is remembered in
  // refused.
  INT_PTR answer = 0;
  bool refused = false;
  auto run = [&](INT group) {
    // A group the sheet holds no table of (the page's short form lacks it)
    // has nothing on the page.
    if (group != page && !ui_GetGroupTable(window, group, nullptr, nullptr)) return;
    const INT_PTR one = ui_DispatchMessage(window, message, wParam, lParam, group, UI_DLG_PAGE,
                                           group == page ? own : handler);
    if (group == page) answer = one;
    if (one == 1) refused = true;
  };
  if (!pageLast) run(page);
  // An Apply the page's own table refused (the settings as a whole cannot
  // leave the sheet) goes no further, and the page comes to the front.
  const bool pageRefusedApply = slot == 5 && refused;
  // Only a refusal by the page itself stops this loop. If the first of two embedded groups refuses
  // an Apply, the second still runs.
  for (INT i = 0; i < embeddedCount && !pageRefusedApply; ++i) run(embedded[i]);
  if (pageLast) run(page);
  // A page stays when any of its tables refused.
  if ((slot == 3 || slot == 5) && refused) answer = 1;
  // A property sheet reads the outcome of an Apply from DWLP_MSGRESULT, so the answer alone would
  // not hold it back.
  if (slot == 5)
    SetWindowLongPtrW(window, DWLP_MSGRESULT,
                      pageRefusedApply ? PSNRET_INVALID_NOCHANGEPAGE
                                       : refused ? PSNRET_INVALID : PSNRET_NOERROR);
  return answer;
}

void pg_EvaluateOptionStates(UiDispatchContext* context, const UiControlRecord* record) {
  ui_EvaluateListItemStates(context, record);
}

// Accepts 1 to 65535 and leaves the output untouched on failure. Without the upper bound, 65536
// would narrow to 0.
bool pg_OutputScalePercent(UiDispatchContext* context, WORD* percent) {
  INT value = 0;
  if (percent == nullptr || ui_GetOutputScalePercent(context, &value) != 1 || value <= 0 ||
      value > 0xFFFF)
    return false;
  *percent = static_cast<WORD>(value);
  return true;
}

// Gives 0 for a control that has no picture function.
WORD pg_ListOptionIcon(INT controlId, const UiOptionItem* option, SettingsBuffer* settings,
                      PrinterData* printerData) {
  const UiOptionPictureFunction picture = pg_OptionPictureFunction(controlId);
  return picture != nullptr ? static_cast<WORD>(picture(controlId, option, settings, printerData)) : 0;
}

// Applies the change whatever the check says; the result only reports whether the fit was
// acceptable. Without a context or settings nothing is done and the result is true.
bool pg_ApplyScaledFit(UiDispatchContext* context, WORD setting, LONGLONG value) {
  if (context == nullptr || context->settings == nullptr) return true;
  const SettingsContext settings{context->db, context->settings, context->printerData};
  // The change record holds this variable's address, so it must outlive both calls below.
  const ULONGLONG slot = static_cast<ULONGLONG>(value);
  const SettingChange change{setting, VALTYPE_SHORT, &slot};
  WORD* others = nullptr;
  // The check comes before the change is applied, so its verdict describes the settings as they
  // stood.
  const WORD fit = cns_CheckScaledFit(&settings, &change, &others);
  // The list returned through others belongs to this function and is not used, only freed.
  if (others != nullptr) GlobalFree(others);
  const INT unitOptions[2] = {0, 0};
  cns_ApplyScaledFit(context->window, &settings, &change, unitOptions);
  constexpr WORD kPageCut = 13, kPaperLeftEmpty = 14;
  // Codes 13 and 14 give false, every other code true.
  return fit != kPageCut && fit != kPaperLeftEmpty;
}
