// Spooler forms in tenths of a millimetre, the driver's own directory and
// files in it, a setting writer that reports its status, and small data
// helpers of the graphics library.
#pragma once

#include <platform/win32.h>

#include "setstore.h"

// Results of the form functions.
inline constexpr WORD PDS_FORM_NOT_FOUND = 2;
inline constexpr WORD PDS_FORM_SPOOLER = 3;
inline constexpr WORD PDS_FORM_BAD = 10;

// GetFormW level 1 into a new zero-filled block (*block, null on failure).
// 1; 2 when the spooler refuses the name; 3 when the size query reports
// nothing or the read fails; 10 for a null argument or no memory.
WORD gfx_GetFormByName(HANDLE printer, LPCWSTR name, FORM_INFO_1W** block);
// The 1-based position of the first form named exactly `name` when that
// form is built in; 0 otherwise or on any failure.
DWORD gfx_FindBuiltinFormIndex(HANDLE printer, LPCWSTR name);
// Form `index` (1-based) in a new block holding its FORM_INFO_1W and its
// name (at most 31 characters). 1, 2 past the last form, 3 without forms,
// 10 for no memory or a bad argument.
WORD gfx_GetFormByIndex(HANDLE printer, DWORD index, FORM_INFO_1W** block);
// Width, length, left, top, right, bottom of a form (by name when given,
// else by index) in 0.1 mm, rounded half up; the form function's result.
WORD gfx_GetFormMetricsTenthMm(HANDLE printer, LPCWSTR name, DWORD index, SHORT metrics[6]);

// The directory of the printer's driver file ending in "\" (new block), or
// none.
LPWSTR gfx_GetDriverDirectory(HANDLE printer);
// The driver directory followed by the description's string of `kind`
// (new block), or none.
LPWSTR gfx_GetDriverDirFilePath(HANDLE printer, WORD kind);

// dm_SetValue with the size the type fixes; its 16-bit status.
WORD gfx_SetValueStatus(SettingsBuffer* settings, PrinterData* printerData, WORD ddmid, WORD type,
                        ...);
// Copies the 3844 bytes of the SettingsExtension from source to target.
void gfx_CopySettingsExtension(SettingsBuffer* target, const SettingsBuffer* source);
// 3-byte pixels: pure white stays white, everything else becomes black.
void gfx_RgbWhiteOrBlack(const BYTE* source, BYTE* target, WORD pixels, WORD rows);
// At most n - 1 characters, always terminated, the rest of n zero-filled.
void gfx_CopyWideBounded(WCHAR* target, const WCHAR* source, DWORD n);
// ANSI bytes to UTF-16 with room for size / 2 characters; the bytes made.
INT gfx_AcpToWideBytes(WCHAR* target, INT size, INT* produced, LPCSTR source, INT length);
// The ANSI text with its NUL into n characters (n < 1: its length + 1),
// the n-th always NUL; answers target.
WCHAR* gfx_AnsiToWideN(WCHAR* target, LPCSTR text, INT n);
