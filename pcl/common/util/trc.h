// Trace of the exported entry points: a line when an export is entered and
// a line with its result when it returns. Off unless the driver directory
// holds "pxldrv.cfg" with section "DEFAULT", key "Log" = "0x" and up to
// eight hex digits: bit 0 on, bit 1 entry and exit lines, bit 31 lines to
// the debugger instead of the log file.
//
// Never pass a secret (password, PIN, scrambled value) to these functions:
// lines land in plain files.
#pragma once

#include <platform/win32.h>

// Log file names of the two libraries, in "c:\DEBUG_LOG\WIN2000\".
inline constexpr const WCHAR* TRC_LOG_FILE_UI = u"DDI_PRNUI_TRACE_LOG.txt";
inline constexpr const WCHAR* TRC_LOG_FILE_GFX = u"DDI_UM_TRACE_LOG.txt";

// Chooses the log file of this module (TRC_LOG_FILE_UI unless told);
// called by the entry point before anything is traced.
void trc_UseLogFile(LPCWSTR fileName);

// Entry line "IN <<" + name when bits 0 and 1 are set. TRUE when written
// or not wanted; FALSE when the line is too long or cannot be written.
BOOL trc_Enter(LPCWSTR exportName);

// Exit line "OUT>>" + the formatted text (wsprintf conventions), followed
// by an empty line, when bits 0 and 1 are set. FALSE for a text of 514
// characters or more, a line too long, or a failed write.
BOOL trc_Leave(LPCWSTR format, ...);

// The formatted text as one line when bit 0 is set.
BOOL trc_Printf(LPCWSTR format, ...);

// Bit 0 of the trace mask, reading the configuration on first use.
BOOL trc_IsEnabled();

// Reads the trace mask (again). TRUE for a non-zero mask.
BOOL trc_LoadConfig();

// trc_LoadConfig for the customisation policy loader; answers 1.
INT trc_Reload();

// Closes the log file and forgets the mask and the log path, so that the
// next use reads everything again (process detach, tests).
void trc_Reset();
