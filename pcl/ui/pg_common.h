// Small helpers the property pages and their dialogs share: texts of the
// resource container, the warning box every page shows, and typed access
// to a dialog's settings.
#pragma once

#include <platform/win32.h>

#include "setstore.h"

struct UiDispatchContext;

// String id of the resource container into text (capacity characters); the
// length, 0 when the string is missing (text is then empty).
INT pg_LoadText(UINT id, LPWSTR text, INT capacity);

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

// 1 when the machine's registry may be written (a value is written under
// HKEY_LOCAL_MACHINE and deleted again), else 0.
INT pg_CanWriteMachineRegistry();

// At WM_DESTROY of a group dialog: drops the states of its controls,
// however the dialog ended. Other messages pass.
void pg_ReleaseOnDestroy(HWND window, UINT message, INT group);

// The text of a dialog item read into text (capacity characters).
INT pg_ItemText(HWND dialog, INT id, LPWSTR text, INT capacity);
