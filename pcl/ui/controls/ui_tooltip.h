// Tooltips of the sheets: a tooltip window per dialog kind, tools for a
// control or a rectangle of a dialog with their texts, the tips over the
// trays of the printer picture and the tips over the status icons of the
// composite previews.
#pragma once

#include <platform/win32.h>

#include "description/ddd_db.h"
#include "setstore.h"
#include "sheet/ui_tables.h"

struct UiDispatchContext;
struct UiSheetSession;

inline constexpr INT UI_TIP_MAX_WIDTH = 256;
inline constexpr UINT UI_TIP_RECT_FLAGS = TTF_SUBCLASS;                  // a rectangle of the dialog
inline constexpr UINT UI_TIP_WINDOW_FLAGS = TTF_IDISHWND | TTF_SUBCLASS;  // a control window
inline constexpr UINT UI_TIP_INFO_SIZE = 64;

// A tooltip window owned by the dialog (a tip at most maxWidth pixels wide
// when not 0), or null.
HWND ui_CreateTooltipWindow(HWND dialog, INT maxWidth);
// Adds a tool, sets its text or its rectangle. 0 for a null text (or
// window), else 1.
INT ui_TooltipAdd(HWND dialog, HWND tooltip, UINT_PTR toolId, UINT flags, LPCWSTR text);
INT ui_TooltipSetText(HWND dialog, HWND tooltip, UINT_PTR toolId, UINT flags, LPCWSTR text);
INT ui_TooltipSetRect(HWND dialog, HWND tooltip, UINT_PTR toolId, UINT flags, const RECT* rectangle);

// --- Tips over the trays of the printer picture (control 1187) ---------------------

inline constexpr INT UI_TRAY_TIP_ROWS = 13;
inline constexpr INT UI_TRAY_TIP_CHARS = 128;
struct TrayTooltipData {
  HWND tooltip;
  DWORD trayMask;
  WCHAR texts[UI_TRAY_TIP_ROWS][UI_TRAY_TIP_CHARS];
};

// The trays the description data defines, as mask bits; false without a
// tray record or on a failed read.
bool ui_DescribedTrayMask(DescriptionDb* db, DWORD* mask);
// 1 when the session's record exists or was made; 0 without session,
// pages' tooltip window or tray mask, or out of memory.
INT ui_CreateTrayTooltipData(HWND dialog);
// One rectangle tool, empty, per described tray; 0 at the first failure.
INT ui_AddTrayTooltips(HWND dialog);
// Recomputes every tray's rectangle and text; 0 at the first failure.
INT ui_UpdateTrayTooltips(UiDispatchContext* context, HWND dialog);
// The text of a tray's tip (size and type of what it holds, or the size
// setting's first option when the tray takes no such paper). false when a
// setting cannot be read.
bool ui_TrayTooltipText(HWND dialog, DescriptionDb* db, SettingsBuffer* settings,
                        PrinterData* printerData, const UiSheetSession* session, WORD trayCode,
                        LPWSTR text, INT capacity);
void ui_FreeTrayTooltipData(UiSheetSession* session);

// --- Tips over the status icons of the composite previews ---------------------------

inline constexpr INT UI_SUMMARY_TIP_COUNT = 6;
inline constexpr INT UI_SUMMARY_TIP_CHARS = 256;
inline constexpr UINT_PTR UI_SUMMARY_TIP_FIRST = 7000;
struct SummaryTooltipEntry {
  DWORD shown;
  WCHAR text[UI_SUMMARY_TIP_CHARS];
};
struct SummaryTooltipData {
  SummaryTooltipEntry entries[UI_SUMMARY_TIP_COUNT];
};

// Fills the six entries from the settings, stopping at the first that
// fails: 1 all built.
INT ui_BuildSummaryTexts(HWND dialog, SettingsBuffer* settings, PrinterData* printerData,
                         SummaryTooltipData* record);
// The same with the description given.
INT ui_BuildSummaryTextsFor(DescriptionDb* db, SettingsBuffer* settings, PrinterData* printerData,
                            SummaryTooltipData* record);
INT ui_CreateSummaryTooltips(UiDispatchContext* context);
INT ui_UpdateSummaryTooltips(UiDispatchContext* context, INT controlId);
void ui_FreeSummaryTooltips(UiSheetSession* session);
// The control handler of the composite previews: their tips, then the
// picture control's handling.
INT_PTR ui_CompositePictureHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                   LPARAM lParam, const UiControlRecord* record,
                                   const void* typeData);
