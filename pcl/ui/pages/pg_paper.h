// Own handlers of the paper page and of the layout detail dialog it opens.
#pragma once

#include <platform/win32.h>

#include "sheet/ui_dispatch.h"
#include "sheet/ui_tables.h"

// Handler arguments: (context, message, wParam, lParam, record, type data);
// each answers 0 when handled unless it says otherwise.
INT_PTR pg_PaperPageSelfHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                                const void*);
INT_PTR pg_ZoomEditHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                           const void*);
INT_PTR pg_CopiesEditHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                             const void*);
INT_PTR pg_PaperListComboHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                                 const void*);
INT_PTR pg_RefreshStatesComboHandler(UiDispatchContext*, UINT, WPARAM, LPARAM,
                                     const UiControlRecord*, const void*);
INT_PTR pg_PrintModeButtonHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                                  const void*);
INT_PTR pg_RestoreDefaultsHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                                  const void*);
// The layout icons 1508 and 1531 (and 1199, 1205 of the paper sub-sheet).
INT_PTR pg_LayoutIconHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                             const void*);

// Brings the zoom edit up to date: 1 done, 0 on failure.
INT pg_RefreshZoomEdit(UiDispatchContext* context, UINT message, const UiControlRecord* record);

// The layout detail dialog (group 16).
INT_PTR CALLBACK dlg_LayoutDetailProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR dlg_LayoutDetailSelfHandler(UiDispatchContext*, UINT, WPARAM, LPARAM,
                                    const UiControlRecord*, const void*);
// The booklet's sheets and pages per set in control 1777, as the job
// takes them for the sets chosen.
INT_PTR dlg_LayoutPerSetTextHandler(UiDispatchContext*, UINT, WPARAM, LPARAM,
                                    const UiControlRecord*, const void*);
// The booklet's own sheets per set (edit 1501, up-down 1502, with their
// label and range): shown only for the sets that take them.
INT_PTR dlg_SheetsPerSetHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                                const void*);
// Booklet Header Last (1521): its check box's default, and shown only on a
// model whose booklets can carry their header last.
INT_PTR dlg_BookletHeaderLastHandler(UiDispatchContext*, UINT, WPARAM, LPARAM,
                                     const UiControlRecord*, const void*);
