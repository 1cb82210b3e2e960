// Stamps in the sheets: the stamp settings as one stamp record, the check
// that reconciles the selected stamp with the user's stamp store, and the
// editor dialog that makes or changes a stamp (groups 18 and 19).
#pragma once

#include <platform/win32.h>

#include "setstore.h"
#include "stores/stp.h"
#include "sheet/ui_tables.h"

struct DescriptionDb;

// The stamp record of the stamp settings. 1, or 0 when a setting cannot be
// read.
INT pg_BuildStampRecord(HWND window, DescriptionDb* db, SettingsBuffer* settings,
                        PrinterData* printerData, StampRecord* record);

// Modes of pg_ResetStampFields.
inline constexpr INT PG_STAMP_DEFAULT_EMPTY = 0;  // the stored stamp, name and text cleared
inline constexpr INT PG_STAMP_STORED = 1;         // the user's stored stamp of the name
inline constexpr INT PG_STAMP_BUILTIN = 2;        // the built-in stamp of the name
// Writes a stamp into the stamp settings: the stamp of name (null: the
// default record) as the mode says. 0 done, -3 no such stamp or the store
// failed, -1 a setting was not written.
INT pg_ResetStampFields(LPCWSTR name, HWND window, INT mode, DescriptionDb* db,
                        SettingsBuffer* settings, PrinterData* printerData);

// Reconciles the stamp the window's settings name with the store: a new
// stamp is stored (or the fields reset when the store takes no more), a
// stored one that differs is stored again or read back as the user
// chooses. 1 done, 0 a store or settings operation failed.
INT pg_CheckSelectedStamp(HWND window);

// Whether a stamp text can be printed: no control characters. 1 or 0.
INT pg_IsPrintableStampText(LPCWSTR text);

// The stamp editor: new stamp (group 18) and edit stamp (group 19), both
// in template 525.
INT_PTR CALLBACK dlg_StampEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK dlg_StampEditVariantProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
extern const UiControlLayout pg_StampEditLayout;
extern const UiControlLayout pg_StampEditVariantLayout;
