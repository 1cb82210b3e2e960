// Control layouts of the paper and layout pages and of the groups whose
// tables live with those pages' code; the sheet's page table names them.
#pragma once

#include <platform/win32.h>

#include "sheet/ui_dispatch.h"
#include "sheet/ui_tables.h"

extern const UiControlLayout pg_PaperPageLayout;   // page 1
extern const UiControlLayout pg_LayoutPageLayout;  // page 2
extern const UiControlLayout pg_GroupLayout10;
extern const UiControlLayout pg_GroupLayout15;
extern const UiControlLayout pg_GroupLayout16;
extern const UiControlLayout pg_GroupLayout20;
extern const UiControlLayout pg_GroupLayout21;
extern const UiControlLayout pg_GroupLayout22;
extern const UiControlLayout pg_GroupLayout37;
extern const UiControlLayout pg_GroupLayout38;
extern const UiControlLayout pg_GroupLayout39;
extern const UiControlLayout pg_GroupLayout40;
extern const UiControlLayout pg_GroupLayout41;
extern const UiControlLayout pg_GroupLayout42;
extern const UiControlLayout pg_GroupLayout43;
extern const UiControlLayout pg_GroupLayout44;
extern const UiControlLayout pg_GroupLayout48;

// Dialog procedures of the two pages.
INT_PTR CALLBACK pg_PaperPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK pg_DocumentPage2Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Slot hooks of both pages: after the engine's page initialisation the
// trays' tips are added to the pages' tooltip window (1 for any other
// message); at activation the tips are brought up to date before the
// engine's activation slot runs.
INT_PTR pg_PageInitHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                        UiDispatchFrame* frame);
INT_PTR pg_PageActivateHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            UiDispatchFrame* frame);
