// The printer-interface exports of pxlui that show no window, and the
// printer set-up they share.
#pragma once

#include <platform/win32.h>

struct DescriptionDb;
struct SettingsBuffer;
struct PrinterData;

// Fills the header's output DEVMODE without showing a sheet: the printer's
// current settings with the input merged. 1532 (the size) for a size query,
// 1 when copied, -1 on failure.
LONG ui_DocumentPropertiesNoUi(DOCUMENTPROPERTYHEADER* header);
// With DM_PROMPT shows the document sheet, else ui_DocumentPropertiesNoUi.
LONG ui_DocumentPropertiesWithHeader(HWND owner, HANDLE printer, LPWSTR printerName,
                                     PDEVMODEW output, PDEVMODEW input, DWORD mode);
// Loads the common property-sheet UI and calls it; -1 when it is missing
// (*result untouched).
LONG ui_CallCommonPropertySheetUI(HWND owner, void* sheetFunction, LPARAM lParam, LONG* result);

// Stores the printer's first data: without full only the font-substitution
// table when none is stored; with full also the PrinterData block and the
// settings blobs. 1 when every step succeeded.
BOOL ui_StoreInitialPrinterData(HANDLE printer, DescriptionDb* db, BOOL full);
// Adds a user form for each paper of the model the spooler lacks. 1, or 0
// when an AddFormW failed (the others are still added).
BOOL ui_AddModelForms(HANDLE printer, DescriptionDb* db);

// Formats a message into buffer (capacity characters): "%!" the string
// resource numbered by the next argument, "%s" a text (null: a blank),
// "%d" "%u" "%x" "%X" a 32-bit number, "%c" a character, "%" and any other
// character that character. Copies at most capacity - 1 characters,
// always terminates, and stores in *needed the characters the whole text
// needs with its terminator. The arguments are UINT_PTR-sized.
void ui_FormatResourceMessage(HMODULE resources, LPWSTR buffer, DWORD capacity, DWORD* needed,
                              LPCWSTR format, ...);

struct UiSettingsSnapshot;
// The device sheet's OK: the PrinterData block and the per-printer user
// record stored (unless a newer driver stored the block), the directory
// capabilities published.
void ui_SaveDevicePageSettings(UiSettingsSnapshot* snapshot);
// "printDuplexSupported" and "printStaplingSupported" under "DsDriver"
// from the block. 1 when both were written.
BOOL ui_PublishDsCapabilities(HANDLE printer, const PrinterData* printerData);
