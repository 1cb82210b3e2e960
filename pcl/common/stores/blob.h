// Settings blobs: the SettingsExtension (NDEV001, with the direct-fax list
// DFAX001 behind it) and the sheet's opaque data (TMBINFO), kept in the
// printer's data (store kind 2, chunked), in the user's per-printer key
// (store kind 3) or in a settings transfer file.
//
// A transfer file is always one the driver made itself: a file named
// QVS*.tmp directly in the user's temporary folder (blob_CreateTransferFile).
// Any other path, wherever it comes from, is neither read nor written.
#pragma once

#include <platform/win32.h>

inline constexpr INT BLOB_STORE_PRINTER = 2;
inline constexpr INT BLOB_STORE_USER = 3;

inline constexpr DWORD BLOB_EXTENSION_BYTES = 3844;
inline constexpr DWORD BLOB_NDEV_HEADER = 24;
inline constexpr DWORD BLOB_TMB_HEADER = 20;
inline constexpr DWORD BLOB_DFAX_HEADER = 1442;
inline constexpr DWORD BLOB_DFAX_ENTRY = 742;
inline constexpr DWORD BLOB_NDEV_VERSION = 0x5020;
inline constexpr DWORD BLOB_TMB_MAX = 65535;

// The named form of a chunked printer-data value. A zero length writes only
// the size value. 1 / 0.
BOOL blob_WriteChunked(HANDLE printer, const void* data, DWORD length, LPCWSTR base,
                       LPCWSTR sizeName);
// Always allocates *buffer (GlobalFree); 1 / 0.
BOOL blob_ReadChunked(HANDLE printer, void** buffer, DWORD* length, LPCWSTR base, LPCWSTR sizeName);

// The per-user form: the REG_DWORD size value first, then the data.
BOOL blob_WriteUserValues(HANDLE printer, const void* data, DWORD length, LPCWSTR name,
                          LPCWSTR sizeName);
BOOL blob_ReadUserValues(HANDLE printer, void** buffer, DWORD* length, LPCWSTR name,
                         LPCWSTR sizeName);

// Parsers: one blob at *cursor with *remaining bytes; on success the cursor
// and count move past it. dfax and tmb data are new GlobalAlloc blocks.
BOOL blob_ParseNDev(HANDLE printer, const BYTE** cursor, DWORD* remaining, BYTE* extension);
BOOL blob_ParseTmbInfo(const BYTE** cursor, DWORD* remaining, void** data, DWORD* length);
BOOL blob_ParseDFaxList(const BYTE** cursor, DWORD* remaining, void** dfax);

// The model's default SettingsExtension (bytes 1532-5375 of the default
// SettingsBuffer). 1 / 0.
BOOL blob_GetDefaultExtension(HANDLE printer, BYTE* extension);

BOOL blob_WriteNDev(HANDLE printer, INT store, const void* dfax, DWORD dfaxLength,
                    const BYTE* extension, DWORD extensionLength);
BOOL blob_ReadNDev(HANDLE printer, INT store, void** dfax, BYTE* extension);
BOOL blob_WriteTmbInfo(HANDLE printer, INT store, const void* data, DWORD length);
BOOL blob_ReadTmbInfo(HANDLE printer, INT store, void** data, DWORD* length);

// Transfer files. Write truncates an existing own file (a missing one is
// not created); read takes the whole file. 1 / 0.
BOOL blob_WriteTransferFile(LPCWSTR path, const void* dfax, DWORD dfaxLength, const BYTE* extension,
                            DWORD extensionLength, const void* tmb, DWORD tmbLength);
BOOL blob_ReadTransferFile(LPCWSTR path, void** dfax, BYTE* extension, void** tmb,
                           DWORD* tmbLength);

// Saves or loads the three blobs in the file (when path is given) or in
// the store of kind store. On a failed load nothing is handed out.
BOOL blob_SaveSettingsBlobs(HANDLE printer, LPCWSTR path, INT store, const void* dfax,
                            DWORD dfaxLength, const BYTE* extension, const void* tmb,
                            DWORD tmbLength);
BOOL blob_LoadSettingsBlobs(HANDLE printer, LPCWSTR path, INT store, void** dfax, BYTE* extension,
                            void** tmb, DWORD* tmbLength);

// Creates a new empty transfer file and puts its path (MAX_PATH characters)
// into path. 1 / 0.
BOOL blob_CreateTransferFile(LPWSTR path);
// 1 when path names a transfer file the driver makes: QVS*.tmp directly in
// the user's temporary folder, no device, UNC or relative form.
BOOL blob_IsOwnTransferFile(LPCWSTR path);
