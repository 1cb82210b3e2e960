// The font substitution dialog (group 23): which printer font replaces
// each TrueType font, kept in the printer's FontSubTable.
#pragma once

#include <platform/win32.h>

#include "sheet/ui_tables.h"

INT_PTR CALLBACK dlg_FontSubstitutionProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
extern const UiControlLayout pg_FontSubstitutionLayout;
extern const UiDialogRecord pg_FontSubstitutionDialog;
