// The paper sub-sheet that the paper page's button opens: the image
// position (group 14), the page of setting 382 with the image shift (group
// 29) and the margins (group 28).
#pragma once

#include <platform/win32.h>

#include "sheet/ui_tables.h"

INT_PTR CALLBACK dlg_ImagePositionProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK dlg_Group29Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

extern const UiControlLayout pg_ImagePositionLayout;
extern const UiControlLayout pg_Group29Layout;

// The sub-sheet's three pages in sheet order, and the type data of the
// paper page's button 1354 that opens it.
extern const UiDialogRecord pg_PaperSubSheetPages[3];
extern const UiButtonData pg_PaperSubSheetButton;

// The icon of control 1645 or 1646 for a value of setting 382 among the
// first optionCount of 0-4 and setting 437. 0 with *icon, 1 when the value
// or the control is not in the table.
INT pg_Group29IconForOption(LONG value, INT optionCount, LONG value437, INT controlId, WORD* icon);
