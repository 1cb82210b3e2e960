// Owner-drawn option items of the paper-source lists: after the option's
// name, for each installed tray an icon, the paper size and type loaded in
// it and its media, in columns that adapt to the width of the control.
#pragma once

#include <platform/win32.h>

#include "setstore.h"
#include "sheet/ui_tables.h"

#include <string>

struct UiDispatchContext;

inline constexpr INT UI_OPTION_COLUMNS = 4;
inline constexpr INT UI_OPTION_CANDIDATES = 3;
inline constexpr INT UI_NO_WIDTH = 9999;  // a width not known (no control, no names)

// The name of setting's option that holds its current value into name
// (capacity characters); false without one.
bool ui_CurrentOptionText(HWND dialog, SettingsBuffer* settings, PrinterData* printerData,
                          WORD setting, LPWSTR name, INT capacity);

struct UiListTypeData;

// The draw routine of the paper-source lists' type data: the line drawn
// by the list's own routine, its text in columns by ui_DrawOptionItem.
INT ui_OptionItemDrawHandler(UiDispatchContext* context, const DRAWITEMSTRUCT* item,
                             const UiControlRecord* record, const UiListTypeData* data, INT mode);
// Draws the columns of one item of a list (index 0) or combo box (index
// 1) from x; y is the text's top. 0 when the item's text cannot be read.
INT ui_DrawOptionItem(UiDispatchContext* context, const UiControlRecord* record,
                      const DRAWITEMSTRUCT* item, INT index, INT x, INT y);
// The four column widths for the control's width: the first column's
// width and the fourth column's start; *width is the control's width (or
// UI_NO_WIDTH).
void ui_LayoutOptionColumns(UiDispatchContext* context, const UiControlRecord* record, HWND dialog,
                            HDC dc, INT index, INT* firstWidth, INT* fourthStart, INT* width);
// Turns three candidate widths per column (widest first) into widths
// whose total is the available width.
void ui_FitColumnWidths(INT available, const INT candidates[][UI_OPTION_CANDIDATES], INT columns,
                        INT candidateCount, INT* widths);
// The text as it fits between left and right on dc: whole, or cut and
// ended by the ellipsis (string 477, else "..."); at most 255 characters.
std::u16string ui_EllipsisText(HDC dc, HMODULE resources, INT left, INT right, LPCWSTR text);
// Draws text between left and right, cut with an ellipsis to fit.
void ui_DrawTextEllipsis(HDC dc, HMODULE resources, INT left, INT top, INT right, LPCWSTR text);
// The text of a user-defined media: 1 when setting was read, with *isUser
// 1 and text (capacity characters) when its value names a user media whose
// name is not empty; 0 when it cannot be read.
INT ui_GetTrayMediaName(UiDispatchContext* context, WORD setting, INT* isUser, LPWSTR text,
                        INT capacity);
// The size, type and media settings of a tray code: 1, or 0 for no tray.
INT ui_TraySettingIds(WORD trayCode, WORD* size, WORD* type, WORD* media);
// The setting naming user media 13-17: 1, else 0.
INT ui_TrayCodeToSetting(LONG media, WORD* setting);
// 1 when one of the 0-ended ids is an installed-option or tray setting.
INT ui_HasOptionSettings(const WORD* ids);
