// File and spooler primitives under the output stream and the work files:
// one convention for handles (INVALID_HANDLE_VALUE is "no file", null is "no
// spool job") and 32-bit counts. Nothing here shows a message or retries.
#pragma once

#include <platform/win32.h>

// Mode bits of out_OpenFile.
inline constexpr DWORD OUT_FILE_CREATE = 0x1;     // created anew (replaces a file)
inline constexpr DWORD OUT_FILE_READ_ONLY = 0x2;  // read access only

// Opens `path` without sharing; INVALID_HANDLE_VALUE on failure or a null path.
HANDLE out_OpenFile(LPCWSTR path, DWORD mode);
// Non-zero when a valid handle was closed.
BOOL out_CloseFile(HANDLE file);
// ReadFile / WriteFile; *done is the bytes moved (0 on failure). A count of 0
// succeeds without calling the system. Non-zero on success.
BOOL out_ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* done);
BOOL out_WriteFile(HANDLE file, const void* bytes, DWORD count, DWORD* done);
// Moves to `offset` from the start / from the end; the new position, or -1.
LONG out_SeekFile(HANDLE file, LONG offset);
LONG out_SeekFileEnd(HANDLE file, LONG offset);

// Writes a new, empty temporary file's path (prefix "QVP") into `target`
// (MAX_PATH characters). 1 on success; 0 for a null buffer or when no folder
// takes a new file.
int out_MakeTempFileName(WCHAR* target);
// The folders out_MakeTempFileName tries, in order; `count` receives how
// many were filled (at most 4, each MAX_PATH characters). Used by the purge
// to recognise this driver's work files.
void out_TempFolders(WCHAR folders[4][MAX_PATH], int* count);
// True when `path` names a file out_MakeTempFileName could have made: a
// "QVP*.tmp" name directly inside one of the temporary folders.
bool out_IsOwnTempFileName(LPCWSTR path);

// The spool job GDI opened: written straight to, never closed here.
HANDLE out_TakeSpoolerHandle(HANDLE spooler);
// 1 when the handle is not null; the handle stays open.
int out_ReleaseSpoolerHandle(HANDLE spooler);
// An own RAW spool job on the printer of `printer`, named `docName`; its
// handle, or null.
HANDLE out_OpenOwnPrinterJob(HANDLE printer, LPCWSTR docName);
// Ends and closes an own job: EndPagePrinter, then EndDocPrinter when
// `success` is non-zero or AbortPrinter when it is 0, then ClosePrinter.
// 1 only when all succeeded; 0 for a null handle.
int out_CloseOwnPrinterJob(HANDLE job, BOOL success);
// WritePrinter in pieces of at most 1,000,000 bytes. Non-zero on success;
// *written is the total (0 on failure). A full piece written short fails.
BOOL out_WritePrinterChunked(HANDLE job, const void* bytes, DWORD count, DWORD* written);

inline constexpr DWORD kOutPrinterPiece = 1000000;
