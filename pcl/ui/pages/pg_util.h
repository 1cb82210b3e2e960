// Small helpers the paper and layout pages share: their messages and the
// reading and writing of one setting of the dialog's buffers.
#pragma once

#include <platform/win32.h>

#include "sheet/ui_dispatch.h"

// The resource container.
HMODULE pg_Resources();

// A string of the resource container into text (chars characters); an
// empty text when it is missing. false when missing.
bool pg_LoadString(INT id, LPWSTR text, INT chars);

// A message box of the pages: caption string 265, the text of string id
// formatted with its placeholders from the arguments (strings as LPCWSTR,
// numbers as INT). Answers MessageBoxW's answer, or -1 when the string or
// caption is missing.
INT pg_MessageBox(HWND owner, UINT type, INT id, ...);
inline INT pg_WarningBox(HWND owner, INT id) { return pg_MessageBox(owner, MB_OK | MB_ICONWARNING, id); }

// One setting of the dialog's buffers as an integer; false when unreadable.
bool pg_ReadInt(UiDispatchContext* context, WORD setting, LONGLONG* value);
// Writes one setting with its own value type; false on failure.
bool pg_WriteInt(UiDispatchContext* context, WORD setting, LONGLONG value);

// The type default of the record's control type, run with typeData; 0
// when the type has none.
INT_PTR pg_CallDefault(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                       const UiControlRecord* record, const void* typeData);

// The engine's activation and refresh of a control: PSN_SETACTIVE (or the
// activation the engine passes on without a record) and message 2524.
bool pg_IsActivation(UINT message, LPARAM lParam);
bool pg_IsActivationOrRefresh(UINT message, LPARAM lParam);
// The notification code of a WM_NOTIFY, or 0.
UINT pg_NotifyCode(UINT message, LPARAM lParam);

// Runs a page's message through the engine for the page and for the
// groups whose controls lie on it: control messages go to the table that
// holds the control, the page's life-cycle messages to every table. The
// page's own table runs initHook for WM_INITDIALOG and activateHook for
// PSN_SETACTIVE in place of the engine's slot, when they are given.
INT_PTR pg_DispatchPage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT page,
                        const INT* embedded, INT embeddedCount, UiSlotHandler initHook = nullptr,
                        UiSlotHandler activateHook = nullptr);

// Evaluates the constraint state of every option of the control's setting
// again.
void pg_EvaluateOptionStates(UiDispatchContext* context, const UiControlRecord* record);

// The zoom that fits the paper onto the output size; false when unknown.
bool pg_OutputScalePercent(UiDispatchContext* context, WORD* percent);

// The scaled-document check after a change of setting to value: shows its
// own messages and changes settings itself. False when the scaled page
// does not fit its poster (the user was told).
bool pg_ApplyScaledFit(UiDispatchContext* context, WORD setting, LONGLONG value);

