// Temporary work files: files that hold data too large for memory (the page
// store, JPEG output), with their own size bookkeeping, a retry prompt for a
// full disk, and registration under HKEY_LOCAL_MACHINE so that files left
// behind by a process that ended abnormally are purged by a later job.
#pragma once

#include <platform/win32.h>

struct TempWorkFile {
  HMODULE promptModule;  // strings of the disk-full prompt; null: built-in texts
  HANDLE handle;         // INVALID_HANDLE_VALUE when none
  WCHAR name[MAX_PATH];  // full path; empty when none
  DWORD size;            // high-water mark of what was written
  DWORD position;        // current position as tracked here
  LONG usable;           // 1 after a create; 0 after a cancelled write
};

// Resets the record (purging stale files first when `purge` is set). An open
// handle is not closed. 0, or -1 for a null record.
int out_InitTempFile(TempWorkFile* file, BOOL purge, HMODULE promptModule);
// Deletes any previous file, makes and opens a new one and registers it.
int out_CreateTempFile(TempWorkFile* file);
// Closes and deletes the file, unregisters it and resets the record.
int out_DeleteTempFile(TempWorkFile* file);
// 1 when the file is open and usable, else -1.
int out_IsTempUsable(const TempWorkFile* file);
// Writes at the current position, asking to retry when the disk is full;
// the bytes written, 0 for a count of 0, -1 on failure or Cancel.
LONG out_TempWrite(TempWorkFile* file, const void* bytes, DWORD count);
// Reads within what was written; the bytes read, or -1.
LONG out_TempRead(TempWorkFile* file, void* buffer, DWORD count);
// Moves to `offset` (at most `size`); the new position, or -1.
LONG out_TempSeek(TempWorkFile* file, LONG offset);
// Moves to the end of the file; the new position, or -1.
LONG out_TempSeekEnd(TempWorkFile* file);
// The high-water mark, or -1 when the file is not usable.
LONG out_TempSize(const TempWorkFile* file);
// Shows the disk-full box for the file's drive; IDOK or IDCANCEL (IDCANCEL
// for a null record).
int out_TempDiskFullPrompt(const TempWorkFile* file);

// Replaces the process-wide registry base path (at most 127 characters) under
// which work files are registered; -1 for null or a longer path.
int out_SetRegistryBase(LPCWSTR base);
// Registers / unregisters a work file under base + "TempFile\"; 0 or -1.
int out_RegisterTempFile(LPCWSTR path);
int out_UnregisterTempFile(LPCWSTR path);
// Deletes the registered work files no running job holds open and removes
// their keys. 0 when the list was walked to its end; -1 when the list key
// cannot be opened, or a key cannot be enumerated or removed.
int out_PurgeStaleTempFiles();
// Turns every "\" of `path` into "/" in place, so a path forms one key name.
void out_PathToKeyName(WCHAR* path);
