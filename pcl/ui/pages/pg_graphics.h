// The graphics page of the document sheet (its colour and monochrome
// forms) and the colour sub-sheet: colour adjustment (group 11), colour
// density (group 26) and colour profiles (group 27).
#pragma once

#include <platform/win32.h>

#include "sheet/ui_tables.h"

struct UiDispatchContext;

INT_PTR CALLBACK pg_GraphicsPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK dlg_ColourAdjustProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK dlg_ColourSwatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK dlg_ColourProfileProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

extern const UiControlLayout pg_GraphicsLayout;
extern const UiControlLayout pg_GraphicsMonoLayout;
extern const UiControlLayout pg_ColourAdjustLayout;
extern const UiControlLayout pg_ColourSwatchLayout;
extern const UiControlLayout pg_ColourProfileLayout;
extern const UiDialogRecord pg_ColourSubSheetPages[3];

// How many of a swatch row's seven boxes a density value fills: the boxes
// up to the first whose bit (row 0: 0x1-0x40, row 1: 0x100-0x4000, row 2:
// 0x10000-0x400000) the value holds; 0 without such a bit.
INT pg_SwatchFilledBoxes(DWORD value, INT row);

// Whether path names a profile the driver can use: 1, or 0 after a warning
// box (string 381 with the file's name when it does not open, else 388).
INT pg_CheckProfileFile(HWND window, LPCWSTR path);
// The browse buttons' callbacks: 1 the file is taken (settings written),
// 0 refused.
INT pg_FirstProfileChosen(UiDispatchContext* context, LPCWSTR path);
INT pg_SecondProfileChosen(UiDispatchContext* context, LPCWSTR path);
