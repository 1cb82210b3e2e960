// The print-time identity dialog: when a job starts and the printer asks
// who prints, the user gives an identity with its password and a further
// identification text, or (second form) another identity with its
// password. Every accepted keystroke is written into the working copy of
// the job's settings that PrintIdentityParams carries; the caller keeps the
// copy on OK and drops it on Cancel.
#pragma once

#include <platform/win32.h>

#include "sheet/ui_docevent.h"

inline constexpr DWORD PID_TEMPLATE = 3550;

// Edit flags the dialog acts on (the rest go to the character check).
inline constexpr DWORD PID_FLAG_EMPTY_OK = 0x0200;
inline constexpr DWORD PID_FLAG_NOT_BLANK = 0x0100;
inline constexpr DWORD PID_FLAG_SCRAMBLED = 0x2000;

// One field of the dialog: its edit and label, the setting it writes, the
// form (mode) it belongs to, its edit flags, how many characters it takes,
// its character classes (0-ended string-id lists of hexadecimal ranges)
// and the message that reports a refused text (-3 none).
struct PidField {
  INT control;
  INT label;
  WORD setting;
  BYTE mode;
  DWORD flags;
  INT maxChars;
  const UINT* allowedSingle;
  const UINT* allowedDouble;
  INT rangeMessage;
};

// The field of an edit control id, or null.
const PidField* pid_FindField(INT control);

// The dialog procedure of template 3550; lParam of WM_INITDIALOG is the
// PrintIdentityParams. Ends with 1 (OK) or 0 (Cancel).
INT_PTR CALLBACK dlg_PrintIdentityProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The minimum and maximum byte length of a text setting (the first two
// options of its description record). false when either is missing.
bool pid_GetLengthRange(const PrintIdentityParams* params, WORD setting, INT* minimum,
                        INT* maximum);

// Returns the identity settings to their defaults in the working copy:
// which 0 the first form's texts, 1 the second form's, 2 both and the
// mode. false at the first setting that cannot be reset.
bool pid_ResetIdentityFields(const PrintIdentityParams* params, INT which);

// Whether text passes the field's character classes: every single byte
// inside an allowed range, every double-byte character inside an allowed
// double-byte range, an empty text only with PID_FLAG_EMPTY_OK, blanks only
// not with PID_FLAG_NOT_BLANK. Also false for a text that has no ANSI form.
bool pid_CheckTextChars(const PidField& field, LPCWSTR text);
