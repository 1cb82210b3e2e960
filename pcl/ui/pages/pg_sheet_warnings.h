// The warnings a sheet collects when it opens and a saved set when it is
// applied: at most two texts.
#pragma once

#include <platform/win32.h>

#include "constraints/cns.h"
#include "description/ddd_db.h"
#include "setstore.h"

// The user-defined paper sizes whose effective margins leave no printable
// area at their size: conflicts[n] holds the code of the n-th such paper
// (0 for one that fits). -1 some do not fit, 1 all fit, 0 failure.
INT pg_FindUserPapersWithBadMargins(HANDLE printer, const SettingsContext* context, BYTE perUser,
                                    WORD conflicts[20]);

// Flags bit 0: the whole-settings check (check mode: align with the
// forms); bit 1: the document's fit on its paper. checkUserSizes: the user
// sizes against their margins, whose misfits get the default margins.
// messageId: the string that takes the list of lines, or -3 for the lines
// alone. window: the page asking (its host chooses the margin store), or
// null at a sheet's start (setting 463 chooses). 1 with out[0], out[1] set
// or null (GlobalAlloc texts the caller frees), 0 failure (both null).
INT pg_CollectSheetWarnings(HMODULE resources, HANDLE printer, DescriptionDb* db,
                            SettingsBuffer* settings, PrinterData* printerData, BOOL checkMode,
                            DWORD flags, BOOL checkUserSizes, INT messageId, HWND window,
                            LPWSTR out[2]);
