// The dialog that edits the printer's twenty user-defined paper sizes:
// each slot's spooler form (its size) and display name. Changes stay in a
// working list until OK writes the forms and the settings at once.
#pragma once

#include <platform/win32.h>

#include "setstore.h"
#include "sheet/ui_tables.h"

struct UiDispatchContext;
struct DescriptionDb;

inline constexpr INT PG_USER_PAPER_SLOTS = 20;
inline constexpr INT PG_USER_PAPER_NAME_BYTES = 14;  // ANSI bytes of a display name

// One slot of the working list. Sizes in 0.1 mm.
struct UserPaperEntry {
  WCHAR formName[33];
  WORD paperCode;  // the slot's variable-size paper of the description, 0 none
  WORD width;
  WORD height;
  WCHAR displayName[33];
  LONG minWidth;
  LONG minHeight;
  LONG maxWidth;
  LONG maxHeight;
  UserPaperEntry* next;
};

// The working list and the dialog's state.
struct UserPaperList {
  UserPaperEntry entries[PG_USER_PAPER_SLOTS];
  DWORD skipCheck;       // a box is up: its focus change checks nothing
  DWORD refusedLeaving;  // an edit was just refused as it was left: the click that left it is void
  WORD unit;             // the dialog's: 0 millimetres, 1 inches
  WORD listUnit;         // the list's: inches only when the sheet offers the choice
  INT rounding;          // inch ranges in multiples of 0.1, the list's inches cut to 0.1
  INT writable;          // the machine registry (and so the forms) may be written
  DWORD showingName;     // the dialog is putting a name into the name edit, not the user
};

// Dimension text in a unit (0 millimetres: one decimal; 1 inches: two).
// value in 0.1 mm or 0.01 inch.
void pg_FormatPaperDimension(LONG value, LPWSTR text, INT capacity, WORD unit);
// The value of a dimension text in 0.1 mm or 0.01 inch, or -1.
LONG pg_ParsePaperDimension(LPCWSTR text, WORD unit);

// Builds the working list from the description's variable-size papers, the
// spooler forms and the display-name settings; the dialog shows the
// sheet's measure unit, the list the unit options (inch unit, rounding). A
// new block (GlobalFree), or null.
UserPaperList* pg_BuildUserPaperList(HANDLE printer, DescriptionDb* db, SettingsBuffer* settings,
                                     PrinterData* printerData, WORD measureUnit,
                                     const INT unitOptions[2], INT writable);

// The group dialog's procedure (group 24) and its controls.
INT_PTR CALLBACK dlg_CustomPaperProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
extern const UiControlLayout pg_UserPaperLayout;
extern const UiDialogRecord pg_UserPaperDialog;
