// The output stream: every byte of a PCL XL job goes through one stream per
// device context. Small writes collect in a 2048-byte buffer; the stream
// sends them to its target (the spooler, the page store, a file, or the
// spooler and a file at once) and keeps the page store's bookkeeping.
// Results are 0 for success and -1 for failure unless stated.
#pragma once

#include "xl/out_array.h"
#include "xl/out_cursor.h"
#include "xl/out_tempfile.h"

#include <platform/win32.h>

enum : WORD {
  OUT_TARGET_NONE = 0,
  OUT_TARGET_PRINTER = 1,
  OUT_TARGET_STORE = 2,
  OUT_TARGET_FILE = 3,
  OUT_TARGET_PRINTER_AND_FILE = 4,
};

inline constexpr DWORD kOutBufferSize = 2048;

struct OutputStream {
  WORD target;         // OUT_TARGET_*
  HANDLE printer;      // spool job being written; null when none
  WORD firstSide;      // number of the first side the page store holds
  WORD recordedCount;  // sides recorded in the page store
  GrowArray sideInfo;  // one caller-defined record per side
  DWORD fill;          // bytes waiting in `buffer`
  BYTE buffer[kOutBufferSize];
  TempWorkFile store;      // work file of the page store
  HMODULE resourceModule;  // texts of the file-write prompt
  HANDLE file;             // file of targets 3 and 4; INVALID_HANDLE_VALUE when none
  DWORD fileMessageId;     // string id of the file-write prompt's text
  GrowArray entries;       // one RecordedPageEntry per recorded side
  PageStoreCursor cursor;  // position in the page store
};

// A new stream with no target (GlobalAlloc memory); null when memory is short.
OutputStream* out_Create(HMODULE resourceModule);
// out_Release, then frees the stream.
void out_Destroy(OutputStream* stream);
// Forgets the page store's bookkeeping (freeing its arrays) and resets the
// work-file record without purging; the work file is not deleted.
int out_Reset(OutputStream* stream);
int out_Release(OutputStream* stream);

// Writes into the spool job GDI opened (purging stale work files first).
int out_AttachSpooler(OutputStream* stream, HANDLE spooler);
// Opens an own RAW job on the printer and writes into it.
int out_StartOwnJob(OutputStream* stream, HANDLE printer, LPCWSTR docName);
// Gives the stream back a spool job it let go of with a successful detach
// (its page store is kept); -1 while it writes to another.
int out_ResumeSpooler(OutputStream* stream, HANDLE spooler);
// 1 when the stream holds a spool job.
int out_HasPrinter(const OutputStream* stream);
// Flushes and lets go of GDI's job. When `success` is 0 or the flush fails,
// the job is aborted so that the spooler does not print it as complete.
int out_DetachSpooler(OutputStream* stream, BOOL success);
// Flushes and ends an own job, or aborts it when `success` is 0 or the flush
// failed.
int out_EndOwnJob(OutputStream* stream, BOOL success);
// Flushes and switches to `target`; the flush result.
int out_SetTarget(OutputStream* stream, WORD target);
// Appends bytes; answers `count`, or -1. A write that does not fit the
// buffer is sent unbuffered after one flush.
LONG out_Write(OutputStream* stream, DWORD count, const void* source);
// Empties the buffer into the target(s); unwritten bytes are dropped.
int out_Flush(OutputStream* stream);

// File targets (save-to-file). `mode` as out_OpenFile's.
int out_OpenFileTarget(OutputStream* stream, LPCWSTR path, DWORD* size, DWORD mode);
int out_AddFileTarget(OutputStream* stream, LPCWSTR path);
int out_CloseFileTarget(OutputStream* stream, DWORD* size);
int out_EndFileCopy(OutputStream* stream);

// Page store: whole sides recorded into a work file for later replay.
int out_OpenPageStore(OutputStream* stream, WORD firstSide, WORD infoSize, WORD step);
int out_ClosePageStore(OutputStream* stream);
// 1 when the work file is open and usable.
int out_IsPageStoreUsable(const OutputStream* stream);
int out_PutSideInfo(OutputStream* stream, WORD side, WORD size, const void* record);
int out_GetSideInfo(const OutputStream* stream, WORD side, WORD size, void* record);
// Sides are recorded strictly in order: `side` must be firstSide + recordedCount.
int out_BeginRecordPage(OutputStream* stream, WORD side);
int out_EndRecordPage(OutputStream* stream);
// Appends a record (after flushing the buffered raw bytes into the store).
int out_WriteStoreRecord(OutputStream* stream, SHORT kind, WORD length, const void* data);
int out_AppendToStore(OutputStream* stream, DWORD count, const void* bytes);
// Reading a recorded side: open it, then raw bytes and records in turn.
int out_OpenRecordedPage(OutputStream* stream, WORD side);
// Raw bytes up to the next record header: the count read, or -1.
LONG out_ReadRecordedBytes(OutputStream* stream, DWORD maxCount, void* buffer);
// 0, STORE_END_OF_SIDE (reading then ends), or -1.
int out_NextStoreRecord(OutputStream* stream, StoreRecordHeader* header);
int out_ReadStoreRecordData(OutputStream* stream, DWORD count, void* buffer);
