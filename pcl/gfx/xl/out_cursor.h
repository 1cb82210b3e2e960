// The page store's record format and the cursor that writes and reads it.
// A recorded side is a run of bytes in a work file: raw PCL XL bytes
// interleaved with records (an 8-byte header and a body) that a replay
// rewrites. The headers of one side form a chain through their `next`
// distances. Results are 0 for success and -1 for failure unless stated.
#pragma once

#include "xl/out_tempfile.h"

#include <platform/win32.h>

// Kinds of record.
inline constexpr WORD STORE_PAGE_BEGIN = 0;
inline constexpr WORD STORE_PAGE_END = 1;
inline constexpr WORD STORE_SHEET_END = 2;
inline constexpr WORD STORE_PAGE_MATRIX = 3;

// out_CursorNextRecord's answer at the end of a side.
inline constexpr int STORE_END_OF_SIDE = 3;

#pragma pack(push, 1)
struct StoreRecordHeader {
  WORD kind;  // STORE_*
  WORD size;  // bytes of the body that follows
  LONG next;  // distance to the next header of the side; 0 for the last
};
#pragma pack(pop)
static_assert(sizeof(StoreRecordHeader) == 8);

// Where one recorded side lies in the work file.
struct RecordedPageEntry {
  LONG start;        // offset of the side's first byte
  LONG end;          // offset just past its last byte
  LONG firstRecord;  // offset of its first record header; -1 when none
};
static_assert(sizeof(RecordedPageEntry) == 12);

enum : WORD { CURSOR_IDLE = 0, CURSOR_READING = 1, CURSOR_WRITING = 2 };

struct PageStoreCursor {
  WORD state;           // CURSOR_*
  LONG firstRecordPos;  // -1 when the side has no record
  LONG lastHeaderPos;   // -1 when none written yet
  LONG nextStop;        // next record header, or the side's end
  LONG writePos;        // end of the written data; while reading, the side's end
  DWORD readPos;
};

// Idle, every position cleared.
void out_CursorInit(PageStoreCursor* cursor, TempWorkFile* file);
// From idle only: starts writing a side at the work file's end.
int out_CursorBeginWrite(PageStoreCursor* cursor, TempWorkFile* file);
// While writing: appends a record and links it behind the previous one.
int out_CursorWriteRecord(PageStoreCursor* cursor, TempWorkFile* file, WORD kind, WORD size,
                          const void* body);
// Ends writing; answers the offset of the side's first record header (-1
// when it has none, or when the cursor was not writing).
LONG out_CursorEndWrite(PageStoreCursor* cursor, TempWorkFile* file);
// From idle only: starts reading the side `entry` describes, which must lie
// inside what the work file holds.
int out_CursorBeginRead(PageStoreCursor* cursor, TempWorkFile* file,
                        const RecordedPageEntry* entry);
// Raw bytes up to the next record header; the count read (0 at a record), or -1.
LONG out_CursorReadBytes(PageStoreCursor* cursor, TempWorkFile* file, DWORD count, void* buffer);
// Reads the header at the next stop: 0, STORE_END_OF_SIDE at the side's
// end, -1 when raw bytes are still unread or the chain is damaged.
int out_CursorNextRecord(PageStoreCursor* cursor, TempWorkFile* file, StoreRecordHeader* header);
// Reads `size` bytes of the current record's body; -1 past the next stop.
int out_CursorReadBody(PageStoreCursor* cursor, TempWorkFile* file, DWORD size, void* buffer);
// From reading only: back to idle.
int out_CursorEndRead(PageStoreCursor* cursor, TempWorkFile* file);
