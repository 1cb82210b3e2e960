// Paper margins: the check that a paper's opposite margins leave a
// printable area (used while margins and user-defined paper sizes are
// edited), and the margins page of the paper sub-sheet (group 28).
#pragma once

#include <platform/win32.h>

#include "constraints/cns.h"
#include "settings/mrg.h"
#include "sheet/ui_tables.h"

struct UiDispatchContext;

// Sides in work order: left, top, right, bottom (0.1 mm).
inline constexpr INT PG_SIDE_LEFT = 0;
inline constexpr INT PG_SIDE_TOP = 1;
inline constexpr INT PG_SIDE_RIGHT = 2;
inline constexpr INT PG_SIDE_BOTTOM = 3;

// Results of the checks.
inline constexpr INT PG_MARGIN_FITS = 1;
inline constexpr INT PG_MARGIN_NO_AREA = -1;
inline constexpr INT PG_MARGIN_ERROR = 0;

// A page-order record of the margin store (top, bottom, right, left) as
// work order, and back.
void pg_PageToWorkOrder(const MarginRecord& page, LONG work[4]);
void pg_WorkToPageOrder(const LONG work[4], MarginRecord* page);

// The margin check. kind 0: sides (work order) hold the paper's margins
// with side selector already replaced, checked against the size of paper
// code. kind non-zero: a paper width (selector 0) or height (other
// selector) of size is being entered for code; the paper's effective
// stored margins are checked against it. 1 fits, -1 no printable area, 0 a
// setting or the paper's size cannot be read.
INT pg_CheckMarginFit(HANDLE printer, const SettingsContext* settings, WORD code, INT selector,
                      const LONG* sides, LONG size, const PaperMarginList* list, BYTE perUser,
                      INT kind);
// One change as the pages ask it: kind 0 replaces side selector of sides
// with value; kind non-zero checks value as the paper's width (selector 0)
// or height. Reads the per-user flag (463) and the printer's margin list
// itself. Same results.
INT pg_CheckMarginChange(const UiDispatchContext* context, const LONG* sides, WORD code,
                         INT selector, LONG value, INT kind);

// The machine path of the installer's default margins (description
// attribute 30) as a new text, or null.
LPWSTR pg_MarginKeyPath(DescriptionDb* db);

// Dialog procedure and layout of the margins page (group 28).
INT_PTR CALLBACK dlg_PaperMarginProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
extern const UiControlLayout pg_MarginLayout;
