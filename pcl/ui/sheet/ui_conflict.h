// The sheet's side of a conflict: the edit control that shows a setting
// tells the range message how its bounds are shown.
#pragma once

#include <platform/win32.h>

// How a range is shown, from the edit that shows the setting.
inline constexpr WORD UI_RANGE_SCALED = 0x1;    // the edit scales its value
inline constexpr WORD UI_RANGE_MEASURED = 0x2;  // a length, shown in the display unit
inline constexpr WORD UI_RANGE_NO_EDIT = 0x4;   // no edit shows it: the built-in ranges

// The first edit control of the dialog's current group that shows setting
// (lookup mode 0: as its current key; otherwise as any of its keys): its
// number of decimals in *decimals and UI_RANGE_* in *state (UI_RANGE_NO_EDIT
// without one). 1, or 0 for a null output.
INT ui_FindSettingControl(HWND dialog, INT lookupMode, WORD setting, WORD* decimals, WORD* state);
