// Small helpers the property pages and their dialogs share: texts of the
// resource container, the warning box every page shows, and typed access
// to a dialog's settings.
#pragma once

#include <platform/win32.h>

#include "setstore.h"
#include "sheet/ui_tables.h"

#include <cstddef>

struct UiDispatchContext;
struct UiDispatchFrame;

// The sheet's warning box: string textId filled with the positional
// arguments (LPCWSTR each), caption string 265, the given icon and buttons.
// Answers the box's answer, 0 when the text is missing.
INT pg_WarnBox(HWND owner, UINT textId, UINT type, INT argumentCount, ...);

// A number setting of the context's buffers; false when it cannot be read.
bool pg_GetNumber(const UiDispatchContext* context, WORD ddmid, LONGLONG* value);
// Writes a number setting in its own type; false when not written.
bool pg_SetNumber(const UiDispatchContext* context, WORD ddmid, LONGLONG value);
// A text setting's address inside the context's buffers, or null.
LPCWSTR pg_GetText(const UiDispatchContext* context, WORD ddmid);
// Writes a text setting (cut to what the setting holds by the store);
// false when not written.
bool pg_SetText(SettingsBuffer* settings, PrinterData* printerData, WORD ddmid, LPCWSTR text);

// Runs the engine's own handler of the slot a message falls in, for the
// dialogs that put their own handler in front of it.
INT_PTR pg_RunEngineSlot(HWND window, UINT message, WPARAM wParam, LPARAM lParam, WORD kind,
                         UiDispatchFrame* frame);

// The Cancel button of a group dialog that keeps working data of its own:
// a click drops the data (drop, with the dialog's window) and ends the
// dialog with result. Other messages are left to the engine (1).
INT_PTR pg_CancelOwnDialog(UiDispatchContext* context, UINT message, WPARAM wParam,
                           void (*drop)(HWND window), INT result);

// At WM_DESTROY of a group dialog: drops the states of its controls,
// however the dialog ended. Other messages pass.
void pg_ReleaseOnDestroy(HWND window, UINT message, INT group);

// The text of a dialog item read into text (capacity characters).
INT pg_ItemText(HWND dialog, INT id, LPWSTR text, INT capacity);

// A control record of a table: a control showing its settings, and one
// without settings.
template <std::size_t N>
constexpr UiControlRecord pg_Row(INT id, const UiValueKey (&keys)[N], INT type,
                                 UiControlHandler handler, INT label = UI_ID_NONE,
                                 INT labelString = UI_ID_NONE, const void* data = nullptr,
                                 const DWORD* flags = nullptr) {
  return {id, static_cast<INT>(N), keys, type, handler, data, label, labelString, flags};
}
constexpr UiControlRecord pg_Bare(INT id, INT type, UiControlHandler handler,
                                  const void* data = nullptr, const DWORD* flags = nullptr) {
  return {id, 0, nullptr, type, handler, data, UI_ID_NONE, UI_ID_NONE, flags};
}
