/*
 * Buffers the bytes of a print job and routes them to the current target: a spool job, the page
 * store's work file, a file, or spool job and file together. out_Write fills the buffer, out_Flush
 * hands it to SendToTarget, and out_SetTarget flushes before switching, so bytes reach the target
 * that was set when they were written. The page store needs an order of calls: open it, record
 * each side between begin and end, then open a recorded side and read its raw bytes and records in
 * turn. Failures come back as -1 and are carried through later steps by Combine.
 */
#include "xl/out_stream.h"

#include "xl/out_file.h"

namespace {

constexpr UINT kPromptCaptionId = 6;
constexpr int kPromptCaptionChars = 16;
constexpr int kPromptTextChars = 256;

// Only -1 counts as failure, so a cleanup sequence can run every step and still report an earlier
// error.
int Combine(int a, int b) { return (a == -1 || b == -1) ? -1 : 0; }

// Null counts as no file as well, because zeroed memory holds null where out_Create and
// out_CloseFileTarget store INVALID_HANDLE_VALUE.
bool HasFile(const OutputStream* stream) {
  return stream->file != INVALID_HANDLE_VALUE && stream->file != nullptr;
}

// WORD is unsigned, so the upper bound alone limits the value to 0 through 4.
bool ValidTarget(WORD target) { return target <= OUT_TARGET_PRINTER_AND_FILE; }

// The file-write prompt: OK (retry) or anything else. A prompt whose text
// blocks cannot be allocated, or that cannot be shown, counts as Cancel.
enum class PromptAnswer { kRetry, kCancel, kNoMemory };

PromptAnswer AskFileRetry(const OutputStream* stream) {
  auto* caption = static_cast<WCHAR*>(GlobalAlloc(GPTR, kPromptCaptionChars * sizeof(WCHAR)));
  auto* text = static_cast<WCHAR*>(GlobalAlloc(GPTR, kPromptTextChars * sizeof(WCHAR)));
  if (caption == nullptr || text == nullptr) {
    // Either block may have been allocated without the other.
    if (caption != nullptr) GlobalFree(caption);
    if (text != nullptr) GlobalFree(text);
    return PromptAnswer::kNoMemory;
  }
  // GPTR memory is zeroed, so a string missing from the module shows as empty text rather than
  // garbage.
  LoadStringW(stream->resourceModule, kPromptCaptionId, caption, kPromptCaptionChars);
  LoadStringW(stream->resourceModule, stream->fileMessageId, text, kPromptTextChars);
  int answer = MessageBoxW(GetActiveWindow(), text, caption,
                           MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND);
  GlobalFree(caption);
  GlobalFree(text);
  return answer == IDOK ? PromptAnswer::kRetry : PromptAnswer::kCancel;
}

// Writes all bytes to the stream's file, asking to retry while the file
// takes fewer than are left. 0, or -1 on Cancel.
int WriteToFile(OutputStream* stream, const BYTE* bytes, DWORD count) {
  // Progress survives a retry. If the file takes 1500 of 2048 bytes, `done` is 1500 and the next
  // round writes the remaining 548 from bytes + 1500, so nothing is written twice.
  DWORD done = 0;
  while (done < count) {
    DWORD written = 0;
    // The return value is not needed: the count in `written` decides whether to go on, stop or
    // ask.
    out_WriteFile(stream->file, bytes + done, count - done, &written);
    done += written;
    if (done == count) {
      break;
    }
    // kNoMemory ends the loop just as kCancel does; otherwise a prompt that cannot be built would
    // spin here forever.
    if (AskFileRetry(stream) != PromptAnswer::kRetry) {
      return -1;
    }
  }
  return 0;
}

// Sends bytes straight to the current target(s); every byte must be taken.
int SendToTarget(OutputStream* stream, const BYTE* bytes, DWORD count) {
  int result = 0;
  switch (stream->target) {
    case OUT_TARGET_STORE:
      // The store has no printer or file part, so its result is returned directly.
      return out_AppendToStore(stream, count, bytes);
    case OUT_TARGET_PRINTER:
    case OUT_TARGET_PRINTER_AND_FILE: {
      DWORD written = 0;
      // A short write counts as failure even when the call itself succeeds.
      if (!out_WritePrinterChunked(stream->printer, bytes, count, &written) || written != count) {
        result = -1;
      }
      break;
    }
    default:
      break;
  }
  // With both targets the file still gets the bytes after a printer error; Combine keeps the error
  // for the caller.
  if (stream->target == OUT_TARGET_FILE || stream->target == OUT_TARGET_PRINTER_AND_FILE) {
    result = Combine(result, WriteToFile(stream, bytes, count));
  }
  return result;
}

// Drops the bookkeeping only. The work file and the cursor are left to the caller, as in
// out_ClosePageStore.
void ForgetPageStore(OutputStream* stream) {
  stream->firstSide = 0;
  stream->recordedCount = 0;
  out_ArrayFree(&stream->sideInfo);
  out_ArrayFree(&stream->entries);
}

}  // namespace

OutputStream* out_Create(HMODULE resourceModule) {
  // GPTR zeroes the stream, which gives it target OUT_TARGET_NONE, no printer and an empty buffer.
  // out_Reset also relies on it, since it frees the arrays before any were created.
  auto* stream = static_cast<OutputStream*>(GlobalAlloc(GPTR, sizeof(OutputStream)));
  if (stream == nullptr) {
    return nullptr;
  }
  stream->resourceModule = resourceModule;
  stream->file = INVALID_HANDLE_VALUE;
  stream->fileMessageId = 0;
  out_CursorInit(&stream->cursor, &stream->store);
  if (out_Reset(stream) != 0) {
    GlobalFree(stream);
    return nullptr;
  }
  return stream;
}

// Nothing is flushed here, and neither the spool job, the file nor the work file is closed, so
// those must be ended beforehand.
void out_Destroy(OutputStream* stream) {
  if (stream == nullptr) {
    return;
  }
  out_Release(stream);
  GlobalFree(stream);
}

int out_Reset(OutputStream* stream) {
  if (stream == nullptr) {
    return -1;
  }
  // Arrays still holding blocks are freed rather than forgotten.
  ForgetPageStore(stream);
  // This clears the work file's handle and name without closing it, so an open page store has to
  // go through out_ClosePageStore first.
  return out_InitTempFile(&stream->store, FALSE, stream->resourceModule);
}

int out_Release(OutputStream* stream) { return out_Reset(stream); }

int out_AttachSpooler(OutputStream* stream, HANDLE spooler) {
  if (stream == nullptr) {
    return -1;
  }
  // Resets the page store's work-file record too, even when `spooler` is null. out_ResumeSpooler
  // exists for a stream whose recorded sides must survive.
  int reset = out_InitTempFile(&stream->store, TRUE, stream->resourceModule);
  if (spooler == nullptr) {
    stream->target = OUT_TARGET_NONE;
    return -1;
  }
  stream->printer = out_TakeSpoolerHandle(spooler);
  stream->target = OUT_TARGET_PRINTER;
  stream->fill = 0;
  return reset;
}

// Unlike out_AttachSpooler this neither purges stale work files nor touches the page store.
int out_StartOwnJob(OutputStream* stream, HANDLE printer, LPCWSTR docName) {
  if (stream == nullptr) {
    return -1;
  }
  HANDLE job = out_OpenOwnPrinterJob(printer, docName);
  if (job == nullptr) {
    stream->target = OUT_TARGET_NONE;
    return -1;
  }
  stream->printer = job;
  stream->target = OUT_TARGET_PRINTER;
  stream->fill = 0;
  return 0;
}

int out_ResumeSpooler(OutputStream* stream, HANDLE spooler) {
  // A stream that still holds a job is refused, so its handle is not overwritten and lost.
  if (stream == nullptr || spooler == nullptr || stream->printer != nullptr) {
    return -1;
  }
  stream->printer = out_TakeSpoolerHandle(spooler);
  stream->target = OUT_TARGET_PRINTER;
  stream->fill = 0;
  return 0;
}

int out_HasPrinter(const OutputStream* stream) {
  return (stream != nullptr && stream->printer != nullptr) ? 1 : 0;
}

int out_DetachSpooler(OutputStream* stream, BOOL success) {
  if (stream == nullptr) {
    return -1;
  }
  // Must come before the handle is released, as the buffered tail still belongs to this job.
  int flushed = out_Flush(stream);
  if (stream->printer == nullptr) {
    return -1;
  }
  if (!success || flushed != 0) {
    AbortPrinter(stream->printer);
  }
  out_ReleaseSpoolerHandle(stream->printer);
  stream->printer = nullptr;
  stream->target = OUT_TARGET_NONE;
  // Reports the flush alone: a job aborted because `success` is 0 still gives 0 when the flush
  // worked.
  return flushed;
}

int out_EndOwnJob(OutputStream* stream, BOOL success) {
  if (stream == nullptr) {
    return -1;
  }
  int flushed = out_Flush(stream);
  if (stream->printer == nullptr) {
    stream->target = OUT_TARGET_NONE;
    return -1;
  }
  // A failed flush turns a successful end into an abort, because the job would lack its last
  // bytes.
  int closed = out_CloseOwnPrinterJob(stream->printer, success && flushed == 0);
  stream->printer = nullptr;
  stream->target = OUT_TARGET_NONE;
  return closed ? flushed : -1;
}

int out_SetTarget(OutputStream* stream, WORD target) {
  if (stream == nullptr || !ValidTarget(stream->target) || !ValidTarget(target)) {
    return -1;
  }
  // A stream without a target never buffers anything (writes are refused),
  // so there is nothing to flush when the first target is set.
  int flushed = stream->target == OUT_TARGET_NONE ? 0 : out_Flush(stream);
  // The switch happens even when the flush failed. The buffer is empty by then, so no old bytes
  // leak into the new target.
  stream->target = target;
  return flushed;
}

LONG out_Write(OutputStream* stream, DWORD count, const void* source) {
  if (stream == nullptr || stream->target == OUT_TARGET_NONE) {
    return -1;
  }
  if (count == 0) {
    return 0;
  }
  // The count is returned as a LONG, so larger values could not be told from an error. The limit
  // also keeps fill + count from wrapping.
  if (source == nullptr || count > 0x7FFFFFFF) {
    return -1;
  }
  // An exact fit stays buffered: 2000 waiting plus 48 gives 2048 and sends nothing. With 100 more
  // instead of 48, the 2000 are flushed first and the 100 then go out directly, which keeps the
  // order. A buffered write reports success before its bytes are sent; an error then appears at a
  // later flush.
  if (stream->fill + count <= kOutBufferSize) {
    CopyMemory(stream->buffer + stream->fill, source, count);
    stream->fill += count;
    return static_cast<LONG>(count);
  }
  int result = out_Flush(stream);
  result = Combine(result, SendToTarget(stream, static_cast<const BYTE*>(source), count));
  return result == 0 ? static_cast<LONG>(count) : -1;
}

int out_Flush(OutputStream* stream) {
  if (stream == nullptr || stream->target == OUT_TARGET_NONE) {
    return -1;
  }
  if (stream->fill == 0) {
    return 0;
  }
  int result = SendToTarget(stream, stream->buffer, stream->fill);
  stream->fill = 0;  // what could not be written is dropped; the caller sees -1
  return result;
}

int out_OpenFileTarget(OutputStream* stream, LPCWSTR path, DWORD* size, DWORD mode) {
  if (stream == nullptr || path == nullptr) {
    return -1;
  }
  HANDLE file = out_OpenFile(path, mode);
  if (file == INVALID_HANDLE_VALUE) {
    return -1;
  }
  // Leaves the position at the end, so writing continues after existing content, and yields the
  // size reported to the caller.
  LONG end = out_SeekFileEnd(file, 0);
  if (end < 0) {
    out_CloseFile(file);
    return -1;
  }
  if (size != nullptr) {
    *size = static_cast<DWORD>(end);
  }
  stream->file = file;
  return out_SetTarget(stream, OUT_TARGET_FILE);
}

int out_AddFileTarget(OutputStream* stream, LPCWSTR path) {
  if (stream == nullptr || path == nullptr || stream->target != OUT_TARGET_PRINTER) {
    return -1;
  }
  HANDLE file = out_OpenFile(path, OUT_FILE_CREATE);
  if (file == INVALID_HANDLE_VALUE) {
    return -1;
  }
  stream->file = file;
  // The flush inside still goes to the printer alone, so bytes buffered before this call do not
  // appear in the file.
  return out_SetTarget(stream, OUT_TARGET_PRINTER_AND_FILE);
}

int out_CloseFileTarget(OutputStream* stream, DWORD* size) {
  if (stream == nullptr) {
    return -1;
  }
  // Flushed before measuring, so that `size` includes the buffered bytes.
  int result = out_Flush(stream);
  LONG end = out_SeekFileEnd(stream->file, 0);
  if (end < 0) {
    result = -1;
  } else if (size != nullptr) {
    *size = static_cast<DWORD>(end);
  }
  // The target becomes the printer whatever it was before the file was opened.
  result = Combine(result, out_SetTarget(stream, OUT_TARGET_PRINTER));
  bool closed = !HasFile(stream) || out_CloseFile(stream->file);
  stream->file = INVALID_HANDLE_VALUE;
  return closed ? result : -1;
}

int out_EndFileCopy(OutputStream* stream) {
  if (stream == nullptr) {
    return -1;
  }
  // Sends the buffered tail to both targets while the file is still one of them. The flushes in
  // the two calls below then find an empty buffer.
  int result = out_Flush(stream);
  result = Combine(result, out_SetTarget(stream, OUT_TARGET_PRINTER));
  return Combine(result, out_CloseFileTarget(stream, nullptr));
}

int out_OpenPageStore(OutputStream* stream, WORD firstSide, WORD infoSize, WORD step) {
  if (stream == nullptr) {
    return -1;
  }
  stream->firstSide = firstSide;
  stream->recordedCount = 0;
  out_CursorInit(&stream->cursor, &stream->store);
  // The work file comes last, so a failure at any of the three steps leaves only the arrays to
  // free.
  if (out_ArrayCreate(&stream->sideInfo, infoSize, step) != 0 ||
      out_ArrayCreate(&stream->entries, sizeof(RecordedPageEntry), step) != 0 ||
      out_CreateTempFile(&stream->store) != 0) {
    out_ArrayFree(&stream->sideInfo);
    out_ArrayFree(&stream->entries);
    return -1;
  }
  return 0;
}

int out_ClosePageStore(OutputStream* stream) {
  if (stream == nullptr) {
    return -1;
  }
  ForgetPageStore(stream);
  out_CursorInit(&stream->cursor, &stream->store);
  // Gives 0 as well when no work file was open. Buffered bytes are not flushed and the target
  // stays as it is.
  return out_DeleteTempFile(&stream->store) == 0 ? 0 : -1;
}

int out_IsPageStoreUsable(const OutputStream* stream) {
  // out_IsTempUsable answers 1 or -1, so it must be compared with 1; a plain truth test would
  // accept -1.
  return (stream != nullptr && out_IsTempUsable(&stream->store) == 1) ? 1 : 0;
}

namespace {

bool SideInfoSlot(const OutputStream* stream, WORD side, WORD size, WORD* index) {
  if (stream == nullptr || side < stream->firstSide) {
    return false;
  }
  DWORD i = side - stream->firstSide;
  // The bound is the array's capacity, not recordedCount. With firstSide 3, side 5 has index 2 and
  // needs a capacity of at least 3. `size` must equal the infoSize given to out_OpenPageStore.
  if (i >= out_ArrayCapacity(&stream->sideInfo) ||
      size != out_ArrayElementSize(&stream->sideInfo)) {
    return false;
  }
  *index = static_cast<WORD>(i);
  return true;
}

// Grows `array` once when it has no element `index` yet, then zeroes it.
int PrepareElement(GrowArray* array, WORD index) {
  // Sides are recorded in order, so the index is at most one past the existing elements and a
  // single growth is enough.
  if (out_ArrayCapacity(array) < static_cast<DWORD>(index) + 1 && out_ArrayGrow(array) != 0) {
    return -1;
  }
  return out_ArrayClear(array, index, 0);
}

}  // namespace

// Call this after out_BeginRecordPage for the same side, since that call clears the side's
// element.
int out_PutSideInfo(OutputStream* stream, WORD side, WORD size, const void* record) {
  WORD index = 0;
  if (record == nullptr || !SideInfoSlot(stream, side, size, &index)) {
    return -1;
  }
  return out_ArrayPut(&stream->sideInfo, index, record);
}

int out_GetSideInfo(const OutputStream* stream, WORD side, WORD size, void* record) {
  WORD index = 0;
  if (record == nullptr || !SideInfoSlot(stream, side, size, &index)) {
    return -1;
  }
  return out_ArrayGet(&stream->sideInfo, index, record);
}

int out_BeginRecordPage(OutputStream* stream, WORD side) {
  if (stream == nullptr ||
      static_cast<DWORD>(side) != static_cast<DWORD>(stream->firstSide) + stream->recordedCount) {
    return -1;
  }
  // Bytes still waiting belong to the previous target and must leave before recording starts. A
  // stream without a target fails here.
  int result = out_Flush(stream);
  if (result != 0) {
    return result;
  }
  WORD index = static_cast<WORD>(side - stream->firstSide);
  if (PrepareElement(&stream->sideInfo, index) != 0 ||
      PrepareElement(&stream->entries, index) != 0) {
    return -1;
  }
  LONG size = out_TempSize(&stream->store);
  if (size < 0) {
    return -1;
  }
  // The side starts at the current end of the work file and is empty for now; out_EndRecordPage
  // fills in its end and first record.
  RecordedPageEntry entry{size, size, -1};
  if (out_ArrayPut(&stream->entries, index, &entry) != 0 ||
      out_CursorBeginWrite(&stream->cursor, &stream->store) != 0) {
    return -1;
  }
  // Switched last, so any failure above leaves the old target in place.
  return out_SetTarget(stream, OUT_TARGET_STORE);
}

int out_EndRecordPage(OutputStream* stream) {
  if (stream == nullptr) {
    return -1;
  }
  // Must run while the store is still the target, so that the side's last raw bytes are in the
  // work file before its end is measured.
  int result = out_Flush(stream);
  if (stream->target != OUT_TARGET_STORE) {
    return -1;
  }
  WORD index = stream->recordedCount;
  LONG firstRecord = out_CursorEndWrite(&stream->cursor, &stream->store);
  RecordedPageEntry entry{};
  if (out_ArrayGet(&stream->entries, index, &entry) != 0) {
    return -1;
  }
  entry.end = out_TempSize(&stream->store);
  entry.firstRecord = firstRecord;
  if (entry.end < 0 || out_ArrayPut(&stream->entries, index, &entry) != 0) {
    result = -1;
  }
  result = Combine(result, out_SetTarget(stream, OUT_TARGET_PRINTER));
  // Counted even after a failure, so the side's number is used up. With firstSide 1 and two sides
  // counted, the next one must be side 3.
  stream->recordedCount += 1;
  return result;
}

int out_WriteStoreRecord(OutputStream* stream, SHORT kind, WORD length, const void* data) {
  // A record without data may pass null. Seeking to the end matters when the buffer is empty: the
  // flush then writes nothing, and an earlier replay may have left the position elsewhere.
  if (stream == nullptr || (length != 0 && data == nullptr) || !out_IsPageStoreUsable(stream) ||
      out_TempSeekEnd(&stream->store) < 0) {
    return -1;
  }
  // Raw bytes written before this record must also precede it in the store, or a replay would see
  // them in the wrong order.
  int result = out_Flush(stream);
  return Combine(result, out_CursorWriteRecord(&stream->cursor, &stream->store,
                                               static_cast<WORD>(kind), length, data));
}

int out_AppendToStore(OutputStream* stream, DWORD count, const void* bytes) {
  if (stream == nullptr || !out_IsPageStoreUsable(stream) || out_TempSeekEnd(&stream->store) < 0) {
    return -1;
  }
  return out_TempWrite(&stream->store, bytes, count) == static_cast<LONG>(count) ? 0 : -1;
}

int out_OpenRecordedPage(OutputStream* stream, WORD side) {
  // A side still being recorded is refused, because it is counted only in out_EndRecordPage.
  if (stream == nullptr || side < stream->firstSide ||
      static_cast<DWORD>(side) >= static_cast<DWORD>(stream->firstSide) + stream->recordedCount) {
    return -1;
  }
  // A replay that failed half-way leaves the cursor reading; a new side
  // starts afresh rather than failing every later replay.
  if (stream->cursor.state == CURSOR_READING) {
    out_CursorEndRead(&stream->cursor, &stream->store);
  }
  RecordedPageEntry entry{};
  if (out_ArrayGet(&stream->entries, static_cast<WORD>(side - stream->firstSide), &entry) != 0) {
    return -1;
  }
  return out_CursorBeginRead(&stream->cursor, &stream->store, &entry);
}

LONG out_ReadRecordedBytes(OutputStream* stream, DWORD maxCount, void* buffer) {
  if (stream == nullptr) {
    return -1;
  }
  // A 0 for a zero maxCount says nothing about whether a record header comes next.
  if (maxCount == 0) {
    return 0;
  }
  return out_CursorReadBytes(&stream->cursor, &stream->store, maxCount, buffer);
}

int out_NextStoreRecord(OutputStream* stream, StoreRecordHeader* header) {
  if (stream == nullptr) {
    return -1;
  }
  int result = out_CursorNextRecord(&stream->cursor, &stream->store, header);
  if (result == STORE_END_OF_SIDE) {
    // Reading is ended here, so the caller needs no closing call after the last record.
    return out_CursorEndRead(&stream->cursor, &stream->store) == 0 ? STORE_END_OF_SIDE : -1;
  }
  return result;
}

int out_ReadStoreRecordData(OutputStream* stream, DWORD count, void* buffer) {
  if (stream == nullptr) {
    return -1;
  }
  // Checked before the buffer, so the body of an empty record can be read with a null pointer.
  if (count == 0) {
    return 0;
  }
  if (buffer == nullptr) {
    return -1;
  }
  return out_CursorReadBody(&stream->cursor, &stream->store, count, buffer);
}
