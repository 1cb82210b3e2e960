// Page-number lists: the layout page's edit in which the user types the
// pages that get an insert sheet, as "1,3,5", kept in twenty 16-bit
// settings; and the two radio buttons of the same page that serve one of
// two settings chosen by a third.
#pragma once

#include <platform/win32.h>

#include "setstore.h"
#include "sheet/ui_dispatch.h"
#include "sheet/ui_tables.h"

inline constexpr INT PNL_COUNT = 20;       // settings 1834 to 1853
inline constexpr INT PNL_MAX_TEXT = 99;    // characters the edit takes
inline constexpr INT PNL_MAX_DIGITS = 9;   // bytes of one number

// Answers of pnl_ParseList.
inline constexpr INT PNL_OK = 0;
inline constexpr INT PNL_BAD_TEXT = -10;
inline constexpr INT PNL_BAD_NUMBER = -20;  // too long or out of range
inline constexpr INT PNL_REPEATED = -30;
inline constexpr INT PNL_TOO_MANY = -40;
inline constexpr INT PNL_FAILED = -1;

// Message strings of the list.
inline constexpr INT PNL_MSG_BAD = 4730;
inline constexpr INT PNL_MSG_REPEATED = 4731;
inline constexpr INT PNL_MSG_TOO_MANY = 4732;

// The list text of numbers (stops at the first 0): "1,3,5". text holds
// length characters; a text that would not fit is cut at a whole number.
// Answers the characters written.
INT pnl_JoinNumbers(LPWSTR text, INT length, const WORD* numbers, INT count);

// The list text of count u16 settings of the settings buffer. bytes is the
// size of text in bytes. false when a setting cannot be read.
bool pnl_FormatFromSettings(LPWSTR text, INT bytes, HWND window, SettingsBuffer* settings,
                            const WORD* ids, INT count);

// Ascending order, in place.
void pnl_SortNumbers(WORD* numbers, INT count);

// Parses a list text into at most count numbers of low..high; mode 1
// refuses a number given twice. One of the PNL_ answers; numbers past the
// parsed ones are left as they were.
INT pnl_ParseNumbers(LPCWSTR text, INT low, INT high, INT mode, WORD* numbers, INT count);

// The same against the control's setting range and the sheet's list mode.
INT pnl_ParseList(UiDispatchContext* context, const UiControlRecord* record, LPCWSTR text,
                  WORD* numbers, INT count);

// The list mode of the window's sheet: 0 repeats allowed (no list
// checks), 1 repeats refused, 2 repeats allowed.
INT pnl_GetPageListMode(HWND window);

// Stores the edit's list into the record's settings: 1 stored, 2 refused
// with a message, 3 edit disabled, -1 failure.
INT pnl_StoreList(UiDispatchContext* context, const UiControlRecord* record);

// Before the page is left or a dialog's OK: 1 keeps it open.
INT pnl_ValidateOnLeave(UiDispatchContext* context, UINT message, LPARAM lParam,
                        const UiControlRecord* record, INT check);

// Own handler of the page-number edit 1632.
INT_PTR pnl_EditHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                        const UiControlRecord* record, const void* typeData);

// The setting the radio buttons of group 38 serve (449 or 450, by setting
// 448); false when none.
bool dlg_Group38Key(UiDispatchContext* context, WORD* setting);
INT_PTR dlg_Group38StateHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                LPARAM lParam, const UiControlRecord* record, const void* typeData);
INT_PTR dlg_Group38RadioHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                LPARAM lParam, const UiControlRecord* record, const void* typeData);

