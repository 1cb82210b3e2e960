// The chunked-value core shared by the fixed families, the settings blobs
// and the margin store.
#pragma once

#include <platform/win32.h>

// Value names of chunked values: a base name, then "Size" or a number.
inline constexpr DWORD PDS_NAME_CHARS = 64;

// Stores length bytes under base with the size value sizeName. A length of
// 0 writes only the size value. 0 for a null handle or names, missing data,
// more than 99 chunks, or a refused write.
BOOL pds_WriteChunks(HANDLE printer, const void* data, DWORD length, LPCWSTR base,
                     LPCWSTR sizeName);

// Reads the value stored under base and sizeName; see pds_ReadValue.
BOOL pds_ReadChunks(HANDLE printer, LPCWSTR base, LPCWSTR sizeName, DWORD* length, void** buffer,
                    BOOL fillCaller);

// The stored length of a chunked value; FALSE when the size value is
// missing or not 4 bytes.
BOOL pds_ReadStoredLength(HANDLE printer, LPCWSTR sizeName, DWORD* length);
