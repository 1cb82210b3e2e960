// Per-user registry keys of each printer (named by the printer's GUID) and
// the obscured form in which passwords and PINs are stored.
#pragma once

#include <platform/win32.h>

inline constexpr WCHAR kPrinterIdValue[] = u"OEMPrinterID";
inline constexpr WCHAR kUserRootSuffix[] = u"PrinterDriverData\\";
inline constexpr WCHAR kDefaultSuffix[] = u"Default";
inline constexpr DWORD kPrinterIdBytes = 128;
// The clear text of an obscured value has at most this many bytes.
inline constexpr int kObscuredClearMax = 64;

// Driver key + "PrinterDriverData\"; FALSE when the capacity is smaller
// than the driver key's length plus 19.
BOOL GetUserSettingsRootKey(LPWSTR buffer, DWORD capacity);
BOOL ReadPrinterId(HANDLE printer, LPWSTR buffer, DWORD size);
// Makes sure the printer carries "OEMPrinterID": reads it back into `guid`
// when stored, else stores `guid` (when given and not all zero) or a new
// one and hands it back.
BOOL EnsurePrinterId(HANDLE printer, GUID* guid);
BOOL GetUserPrinterKeyPath(HANDLE printer, LPWSTR out, DWORD capacity);

// Windows error codes. With `use_default` the printer-data value named with
// the suffix "Default" is read or written instead of the per-user value.
DWORD ReadUserValue(HANDLE printer, LPCWSTR name, LPDWORD type, LPBYTE data, DWORD size,
                    LPDWORD needed, BOOL use_default);
DWORD WriteUserValue(HANDLE printer, LPCWSTR name, DWORD type, const BYTE* data, DWORD size,
                     BOOL use_default);

struct PrinterIdList {
  DWORD count;
  WCHAR ids[1][kPrinterIdBytes / sizeof(WCHAR)];
};
PrinterIdList* CollectPrinterIds();
void FreePrinterIds(PrinterIdList* list);
BOOL DeleteUserPrinterKey(LPCWSTR subkey, DWORD mask);
// Deletes the keys of local printers that no longer exist; the number deleted.
int PurgeStaleUserKeys();
BOOL DeleteUserSettings(HANDLE printer);

// The stored form: scrambled with the shared key, then base64. An empty
// text stays empty.
BOOL ObscureStoredText(LPCSTR text, LPSTR out, DWORD capacity);
BOOL RevealStoredText(LPCSTR obscured, LPSTR out, DWORD capacity);
// The same for wide texts (converted in the ANSI code page); `out` holds at
// least 128 characters.
BOOL EncodeStoredSecret(LPCWSTR text, LPWSTR out);
BOOL DecodeStoredSecret(LPCWSTR text, LPWSTR out);
