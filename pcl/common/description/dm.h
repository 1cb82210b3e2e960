// The library's binding to the settings manager `setstore` and its module
// paths. Every read and write of a setting goes through dm_GetValue /
// dm_SetValue, which call setstore's exports bound by name at run time.
// The module paths (own instance, module file, driver directory, resource
// container path) are set up by the entry point of the module.
//
// State is process-wide per module and unguarded: loading, unloading and
// the path calls happen only in entry points and in DrvEnablePDEV /
// DrvDisablePDEV; binding stores the same address whoever binds first.
#pragma once

#include <platform/win32.h>

#include "setstore.h"

// Status answered when the store or one of its exports is missing.
inline constexpr WORD DM_STATUS_UNAVAILABLE = DMA_STATUS_FAILED;

// String resources every PCL XL module carries.
inline constexpr UINT DM_IDS_STORE_FILE = 32766;     // file name of setstore
inline constexpr UINT DM_IDS_RESOURCE_FILE = 32767;  // file name of pxlres

// --- Module paths -------------------------------------------------------

// Adds a reference to the module paths. The first reference records
// instance, its file path (fallbackPath when GetModuleFileNameW fails), the
// driver directory and the resource container path (string 32767).
void dm_InitModulePaths(HINSTANCE instance, LPCWSTR fallbackPath);

// Drops a reference; the last one forgets the instance and frees the
// resource container when it was loaded. No effect without references.
void dm_ReleaseModulePaths();

// Releases every reference at once (process detach).
void dm_ResetModulePaths();

// The recorded module instance; null when no reference is held.
HINSTANCE dm_GetModuleInstance();

// Copies the driver directory (ends in a backslash) into buffer. 0 when
// bufferBytes is below 520 (nothing written), else 1.
BOOL dm_GetDriverDirectory(LPWSTR buffer, DWORD bufferBytes);

// The recorded resource container path, or null when none was recorded.
LPCWSTR dm_GetResourcePath();

// The resource container's module handle once loaded, or null.
HMODULE dm_GetResourceHandle();

// Records the resource container loaded by utl_LoadResourceModule; it is
// freed with the last module-path reference.
void dm_SetResourceHandle(HMODULE module);

// --- Store binding ------------------------------------------------------

// Takes one load reference to setstore; the first loads it from the driver
// directory under the name in string 32766 of instance. TRUE when the
// store is loaded (or was already), FALSE when it could not be loaded.
BOOL dm_LoadStore(HINSTANCE instance);

// Gives one load reference back; the last frees the store and forgets the
// bound exports.
void dm_UnloadStore();

// Reads setting ddmid into the 64-bit slot *value. Text (type 6) and font
// record (type 9) values come back as addresses inside the caller's
// settings or printerData. settings may be a bare DEVMODE of 1532 bytes
// when only DEVMODE settings are read. Answers setstore's 16-bit status, or 16 when the
// store or its export is missing or an argument is null.
WORD dm_GetValue(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData, WORD* type,
                 LONG* size, ULONGLONG* value);

// The number in a slot dm_GetValue filled: SHORT and LONG sign-extended,
// WORD, BYTE, BOOL and DWORD zero-extended. False (and 0) for texts, font
// records and unknown types.
bool dm_SlotToNumber(WORD type, ULONGLONG slot, LONGLONG* value);

// Writes setting ddmid from the slot *value (texts and font records by
// address, as dm_GetValue hands them out). Answers setstore's status, or 16.
WORD dm_SetValue(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData, WORD type,
                 LONG size, const ULONGLONG* value);

// Reads a setting whose size matches expectedType (1, 4, 5: 4 bytes; 2, 3:
// 2 bytes; 8: 1 byte; 6: any) zero-extended, or the text's address for
// type 6. 0 on any failure, for a null settings or another expectedType.
ULONGLONG dm_GetValueAs(SettingsBuffer* settings, PrinterData* printerData, WORD ddmid,
                        WORD expectedType);

// --- Settings comparison (dm_compare.cpp) --------------------------------

// 1 when the current settings (first) equal a saved set (second) in every
// setting that describes the job: buffer and printer names, derived
// settings, font records and PrinterData settings are left out, the stamp
// settings count only when either buffer names a stamp (297), and when
// 5186 or 5187 of printerData is set, 270, 271 and 345 of first are
// compared with their forced values. 0 on a difference or a failed read.
BOOL dm_CompareSettings(SettingsBuffer* first, SettingsBuffer* second, PrinterData* printerData);

// 1 for the stamp settings compared only when a stamp is named.
BOOL dm_IsTextGatedId(WORD ddmid);

// Writes the low bytes of value for types 2, 3 (2 bytes), 4, 5 (4 bytes)
// and 8 (1 byte); other types write nothing. -1 for a null settings, else
// 0 whether or not the write succeeded.
INT dm_SetValueAs(SettingsBuffer* settings, PrinterData* printerData, WORD ddmid, WORD type,
                  ULONGLONG value);
