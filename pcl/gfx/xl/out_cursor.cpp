/*
 * Writes and replays one side of a work file, where records are threaded through raw bytes. A
 * cursor is idle, writing or reading, and both begin calls need it idle. While writing, raw bytes
 * may be appended between records, since a record looks up the file's end itself and is then
 * linked from the header before it. Reading alternates: raw bytes up to the next stop, the header
 * there, its body, raw bytes again. The cursor seeks before it reads, so the file position may
 * move between calls.
 */
#include "xl/out_cursor.h"

namespace {

bool WriteAt(TempWorkFile* file, LONG offset, const void* bytes, DWORD count) {
  return out_TempSeek(file, offset) == offset &&
         out_TempWrite(file, bytes, count) == static_cast<LONG>(count);
}

bool ReadAt(TempWorkFile* file, LONG offset, void* bytes, DWORD count) {
  return out_TempSeek(file, offset) == offset &&
         out_TempRead(file, bytes, count) == static_cast<LONG>(count);
}

}  // namespace

void out_CursorInit(PageStoreCursor* cursor, TempWorkFile* /*file*/) {
  if (cursor == nullptr) {
    return;
  }
  *cursor = PageStoreCursor{CURSOR_IDLE, -1, -1, -1, 0, 0};
}

int out_CursorBeginWrite(PageStoreCursor* cursor, TempWorkFile* file) {
  if (cursor == nullptr || cursor->state != CURSOR_IDLE) {
    return -1;
  }
  LONG end = out_TempSize(file);
  if (end < 0) {
    return -1;
  }
  *cursor = PageStoreCursor{CURSOR_WRITING, -1, -1, -1, end, 0};
  return 0;
}

int out_CursorWriteRecord(PageStoreCursor* cursor, TempWorkFile* file, WORD kind, WORD size,
                          const void* body) {
  if (cursor == nullptr || cursor->state != CURSOR_WRITING || (size > 0 && body == nullptr)) {
    return -1;
  }
  // Raw bytes may have been appended since the last record: the header goes
  // at the file's current end.
  LONG position = out_TempSeekEnd(file);
  if (position < 0) {
    return -1;
  }
  if (cursor->firstRecordPos < 0) {
    cursor->firstRecordPos = position;
  } else {
    LONG distance = position - cursor->lastHeaderPos;
    // The next field sits 4 bytes into the packed header. With the last header at 100, a 20-byte
    // body and 50 raw bytes after it, this record lands at 178 and the distance 78 is written at
    // 104.
    if (!WriteAt(file, cursor->lastHeaderPos + 4, &distance, sizeof distance)) {
      return -1;
    }
  }
  // A distance of 0 marks the last record until a later one overwrites it.
  StoreRecordHeader header{kind, size, 0};
  if (!WriteAt(file, position, &header, sizeof header)) {
    return -1;
  }
  if (size > 0 && out_TempWrite(file, body, size) != size) {
    return -1;
  }
  cursor->lastHeaderPos = position;
  cursor->writePos = position + static_cast<LONG>(sizeof header) + size;
  return cursor->writePos == out_TempSize(file) ? 0 : -1;
}

LONG out_CursorEndWrite(PageStoreCursor* cursor, TempWorkFile* /*file*/) {
  if (cursor == nullptr || cursor->state != CURSOR_WRITING) {
    return -1;
  }
  LONG first = cursor->firstRecordPos;
  cursor->state = CURSOR_IDLE;
  return first;
}

int out_CursorBeginRead(PageStoreCursor* cursor, TempWorkFile* file,
                        const RecordedPageEntry* entry) {
  if (cursor == nullptr || entry == nullptr || cursor->state != CURSOR_IDLE) {
    return -1;
  }
  LONG size = out_TempSize(file);
  if (size < 0 || entry->start < 0 || entry->start > entry->end || entry->end > size) {
    return -1;
  }
  // A whole 8-byte header must fit: in a side from 100 to 300 the first may start at 100 to 292.
  if (entry->firstRecord != -1 &&
      (entry->firstRecord < entry->start ||
       entry->firstRecord > entry->end - static_cast<LONG>(sizeof(StoreRecordHeader)))) {
    return -1;
  }
  if (out_TempSeek(file, entry->start) != entry->start) {
    return -1;
  }
  // Without records the whole side is one raw run.
  LONG stop = entry->firstRecord != -1 ? entry->firstRecord : entry->end;
  *cursor = PageStoreCursor{CURSOR_READING, entry->firstRecord, -1,
                            stop,           entry->end,         static_cast<DWORD>(entry->start)};
  return 0;
}

LONG out_CursorReadBytes(PageStoreCursor* cursor, TempWorkFile* file, DWORD count, void* buffer) {
  if (cursor == nullptr || cursor->state != CURSOR_READING || (buffer == nullptr && count > 0)) {
    return -1;
  }
  // A large count is cut to the run that ends at the next stop, so a caller can ask for a full
  // buffer each time.
  DWORD left = static_cast<DWORD>(cursor->nextStop) - cursor->readPos;
  DWORD n = count < left ? count : left;
  if (n == 0) {
    return 0;
  }
  if (!ReadAt(file, static_cast<LONG>(cursor->readPos), buffer, n)) {
    return -1;
  }
  cursor->readPos += n;
  return static_cast<LONG>(n);
}

int out_CursorNextRecord(PageStoreCursor* cursor, TempWorkFile* file, StoreRecordHeader* header) {
  if (cursor == nullptr || header == nullptr || cursor->state != CURSOR_READING) {
    return -1;
  }
  if (cursor->readPos >= static_cast<DWORD>(cursor->writePos)) {
    return STORE_END_OF_SIDE;
  }
  if (cursor->readPos != static_cast<DWORD>(cursor->nextStop)) {
    return -1;  // raw bytes before the record were not read
  }
  const LONG at = cursor->nextStop;
  if (at > cursor->writePos - static_cast<LONG>(sizeof(StoreRecordHeader)) ||
      !ReadAt(file, at, header, sizeof *header)) {
    return -1;
  }
  const LONG bodyEnd = at + static_cast<LONG>(sizeof *header) + header->size;
  LONG next = cursor->writePos;
  // The distance is held against the room left before it is added to the position, so a damaged
  // huge value cannot overflow the sum.
  if (header->next != 0) {
    // The chain must move forward past the body and stay inside the side.
    if (header->next < 0 || header->next > cursor->writePos - at || at + header->next < bodyEnd) {
      return -1;
    }
    next = at + header->next;
  }
  // Catches a last record whose body leaves the side: a header at 280 with a body of 40 ends at
  // 328, past a side end of 300.
  if (bodyEnd > next) {
    return -1;
  }
  cursor->lastHeaderPos = at;
  // Reading now stands at the body, which must be consumed before raw reads: they would hand out
  // its unread bytes as raw ones.
  cursor->readPos = static_cast<DWORD>(at) + sizeof *header;
  cursor->nextStop = next;
  return 0;
}

int out_CursorReadBody(PageStoreCursor* cursor, TempWorkFile* file, DWORD size, void* buffer) {
  if (cursor == nullptr || cursor->state != CURSOR_READING || (buffer == nullptr && size > 0)) {
    return -1;
  }
  if (size == 0) {
    return 0;
  }
  // Summed in 64 bits so that a huge size cannot wrap below the stop.
  if (static_cast<ULONGLONG>(cursor->readPos) + size > static_cast<ULONGLONG>(cursor->nextStop) ||
      !ReadAt(file, static_cast<LONG>(cursor->readPos), buffer, size)) {
    return -1;
  }
  cursor->readPos += size;
  return 0;
}

int out_CursorEndRead(PageStoreCursor* cursor, TempWorkFile* /*file*/) {
  if (cursor == nullptr || cursor->state != CURSOR_READING) {
    return -1;
  }
  cursor->state = CURSOR_IDLE;
  return 0;
}
