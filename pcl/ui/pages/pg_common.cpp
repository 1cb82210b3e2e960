// Helpers shared by the property pages and their dialogs.
#include "pages/pg_common.h"
#include "sheet/ui_util.h"

#include "description/dm.h"
#include "sheet/ui_dispatch.h"
#include "sheet/ui_docevent.h"
#include "sheet/ui_handlers.h"
#include "sheet/ui_model.h"
#include "util/utl.h"

#include <cstdarg>

namespace {

constexpr UINT kCaptionString = 265;
constexpr INT kMessageChars = 1024;

}  // namespace

INT pg_WarnBox(HWND owner, UINT textId, UINT type, INT argumentCount, ...) {
  WCHAR format[kMessageChars] = {};
  WCHAR caption[128] = {};
  if (ui_LoadResourceString(textId, format, kMessageChars) == 0) return 0;
  ui_LoadResourceString(kCaptionString, caption, 128);
  WCHAR text[kMessageChars] = {};
  if (argumentCount > 0) {
    va_list args;
    va_start(args, argumentCount);
    utl_FormatMessageV(text, kMessageChars, format, args);
    va_end(args);
  } else {
    lstrcpynW(text, format, kMessageChars);
  }
  return MessageBoxW(owner, text, caption, type);
}

bool pg_GetNumber(const UiDispatchContext* context, WORD ddmid, LONGLONG* value) {
  if (context == nullptr || value == nullptr) return false;
  return ui_ReadSetting(ddmid, context->settings, context->printerData, value);
}

bool pg_SetNumber(const UiDispatchContext* context, WORD ddmid, LONGLONG value) {
  if (context == nullptr) return false;
  return ui_WriteSetting(ddmid, context->settings, context->printerData, value);
}

LPCWSTR pg_GetText(const UiDispatchContext* context, WORD ddmid) {
  if (context == nullptr) return nullptr;
  return ui_ReadText(ddmid, context->settings, context->printerData);
}

bool pg_SetText(SettingsBuffer* settings, PrinterData* printerData, WORD ddmid, LPCWSTR text) {
  if (text == nullptr) return false;
  WORD type = 0;
  LONG size = 0;
  ULONGLONG slot = 0;
  if (dm_GetValue(ddmid, settings, printerData, &type, &size, &slot) != DMA_STATUS_OK ||
      type != VALTYPE_STRING)
    return false;
  const auto bytes = static_cast<LONG>((lstrlenW(text) + 1) * sizeof(WCHAR));
  const ULONGLONG address = reinterpret_cast<ULONGLONG>(text);
  return dm_SetValue(ddmid, settings, printerData, VALTYPE_STRING, bytes, &address) ==
         DMA_STATUS_OK;
}

INT pg_ItemText(HWND dialog, INT id, LPWSTR text, INT capacity) {
  if (text == nullptr || capacity <= 0) return 0;
  text[0] = 0;
  return GetDlgItemTextW(dialog, id, text, capacity);
}


namespace {

INT_PTR ReleaseSlot(HWND, UINT, WPARAM, LPARAM, UiDispatchFrame* frame) {
  // Edits and editable combos keep the state of their text, lists the
  // dialog's state icons.
  for (DWORD i = 0; i < frame->count; ++i) {
    const INT type = frame->controls[i].type;
    if (type == UI_CTL_EDIT || type == UI_CTL_COMBO)
      ui_DropEditState(frame->context, frame->controls[i].controlId);
  }
  ui_FreeListIcons(frame->context);
  ui_ReleaseControlStates(frame->context, frame->controls, frame->count);
  return 0;
}

}  // namespace

void pg_ReleaseOnDestroy(HWND window, UINT message, INT group) {
  if (message != WM_DESTROY) return;
  ui_DispatchMessage(window, message, 0, 0, group, UI_DLG_GROUP, ReleaseSlot);
}

INT_PTR pg_CancelOwnDialog(UiDispatchContext* context, UINT message, WPARAM wParam,
                           void (*drop)(HWND window), INT result) {
  if (context == nullptr || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 1;
  if (drop != nullptr) drop(context->window);
  EndDialog(context->window, result);
  return 0;
}

INT_PTR pg_RunEngineSlot(HWND window, UINT message, WPARAM wParam, LPARAM lParam, WORD kind,
                         UiDispatchFrame* frame) {
  UiSlotHandler engine = nullptr;
  INT slot = -1;
  if (!ui_LookupSlotHandler(message, wParam, lParam, kind, &engine, &slot) || engine == nullptr)
    return 0;
  return engine(window, message, wParam, lParam, frame);
}
