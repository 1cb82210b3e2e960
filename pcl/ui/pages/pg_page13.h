// Document page 13 with its font options (group 4) and group 49.
#pragma once

#include <platform/win32.h>

#include "sheet/ui_tables.h"

struct UiDispatchContext;

INT_PTR CALLBACK pg_DocumentPage13Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK dlg_FontOptionsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK dlg_Group49Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

extern const UiControlLayout pg_Page13Layout;
extern const UiControlLayout pg_FontOptionsLayout;
extern const UiControlLayout pg_Group49Layout;
extern const UiDialogRecord pg_FontOptionsDialog;

// The setting the item list (3300) has selected. false when it has none.
bool pg_SelectedItemId(UiDispatchContext* context, WORD* id);
