/*
 * Wraps Win32 file and spooler calls so that callers see one set of answers. File transfers share
 * one helper and both seeks another, which limits positions to 31 bits. Temporary names are made
 * and recognised from the same list of folders, so the two agree while the system's folders stay
 * the same. A spool job is either borrowed, and left open, or opened here, and then it must be
 * ended by the matching close call.
 */
#include "xl/out_file.h"

#include "util/utl.h"

namespace {

constexpr WCHAR kTempPrefix[] = u"QVP";

bool IsValid(HANDLE file) { return file != nullptr && file != INVALID_HANDLE_VALUE; }

LONG Seek(HANDLE file, LONG offset, DWORD method) {
  if (!IsValid(file)) {
    return -1;
  }
  // 0xFFFFFFFF is both the failure answer and a possible position; only the last error tells them
  // apart, so an old one is cleared first.
  SetLastError(ERROR_SUCCESS);
  DWORD position = SetFilePointer(file, offset, nullptr, method);
  if (position == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) {
    return -1;
  }
  if (position > 0x7FFFFFFF) {
    return -1;  // positions are 32-bit signed here; larger files are not supported
  }
  return static_cast<LONG>(position);
}

// Appends a backslash when the folder does not end with one.
void EndWithSeparator(WCHAR* folder) {
  int n = lstrlenW(folder);
  // Leaves room for the separator and the terminator: a length of 258 fills indexes 258 and 259,
  // the last of MAX_PATH.
  if (n > 0 && n < MAX_PATH - 1 && folder[n - 1] != u'\\' && folder[n - 1] != u'/') {
    folder[n] = u'\\';
    folder[n + 1] = 0;
  }
}

}  // namespace

HANDLE out_OpenFile(LPCWSTR path, DWORD mode) {
  if (path == nullptr) {
    return INVALID_HANDLE_VALUE;
  }
  DWORD access = (mode & OUT_FILE_READ_ONLY) ? GENERIC_READ : (GENERIC_READ | GENERIC_WRITE);
  // Without the create bit a missing file is still created, empty, even for read-only access; an
  // existing one keeps its contents.
  DWORD disposition = (mode & OUT_FILE_CREATE) ? CREATE_ALWAYS : OPEN_ALWAYS;
  return CreateFileW(path, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

BOOL out_CloseFile(HANDLE file) {
  if (!IsValid(file)) {
    return FALSE;
  }
  return CloseHandle(file) ? TRUE : FALSE;
}

namespace {

// ReadFile and WriteFile under one convention: a count of 0 succeeds without
// calling the system; the invalid handle or a null buffer fails.
template <typename Buffer, typename Call>
BOOL Transfer(HANDLE file, Buffer buffer, DWORD count, DWORD* done, Call call) {
  if (done != nullptr) {
    *done = 0;
  }
  if (count == 0) {
    return TRUE;
  }
  if (!IsValid(file) || buffer == nullptr) {
    return FALSE;
  }
  DWORD moved = 0;
  // A short transfer is a success: a read at the end of the file answers TRUE with 0 bytes, so
  // callers must compare the count.
  BOOL ok = call(file, buffer, count, &moved, nullptr);
  if (done != nullptr) {
    *done = ok ? moved : 0;
  }
  return ok ? TRUE : FALSE;
}

}  // namespace

BOOL out_ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* done) {
  return Transfer(file, buffer, count, done, ReadFile);
}

BOOL out_WriteFile(HANDLE file, const void* bytes, DWORD count, DWORD* done) {
  return Transfer(file, bytes, count, done, WriteFile);
}

LONG out_SeekFile(HANDLE file, LONG offset) { return Seek(file, offset, FILE_BEGIN); }

LONG out_SeekFileEnd(HANDLE file, LONG offset) { return Seek(file, offset, FILE_END); }

void out_TempFolders(WCHAR folders[4][MAX_PATH], int* count) {
  int n = 0;
  auto keep = [&](DWORD length) {
    // The system calls answer 0 on failure and the needed size when the buffer is too small. A
    // refused folder leaves n alone, so the next call reuses its slot.
    if (length > 0 && length < MAX_PATH - 1) {
      EndWithSeparator(folders[n]);
      ++n;
    }
  };
  keep(GetTempPathW(MAX_PATH, folders[n]));
  keep(GetWindowsDirectoryW(folders[n], MAX_PATH));
  keep(GetSystemDirectoryW(folders[n], MAX_PATH));
  keep(GetCurrentDirectoryW(MAX_PATH, folders[n]));
  if (count != nullptr) {
    *count = n;
  }
}

int out_MakeTempFileName(WCHAR* target) {
  if (target == nullptr) {
    return 0;
  }
  WCHAR folders[4][MAX_PATH] = {};
  int count = 0;
  out_TempFolders(folders, &count);
  for (int i = 0; i < count; ++i) {
    // A unique number of 0 makes the system create the file, which reserves the name.
    if (GetTempFileNameW(folders[i], kTempPrefix, 0, target) != 0) {
      return 1;
    }
  }
  // No folder takes a new file: there is no safe name left to use.
  target[0] = 0;
  return 0;
}

bool out_IsOwnTempFileName(LPCWSTR path) {
  WCHAR folders[4][MAX_PATH] = {};
  int count = 0;
  out_TempFolders(folders, &count);
  for (int i = 0; i < count; ++i) {
    if (utl_IsPlainFileIn(path, folders[i], kTempPrefix, u".tmp")) {
      return true;
    }
  }
  return false;
}

HANDLE out_TakeSpoolerHandle(HANDLE spooler) { return spooler; }

int out_ReleaseSpoolerHandle(HANDLE spooler) { return spooler != nullptr ? 1 : 0; }

HANDLE out_OpenOwnPrinterJob(HANDLE printer, LPCWSTR docName) {
  if (printer == nullptr) {
    return nullptr;
  }
  DWORD needed = 0;
  // Asks only for the size; the call is expected to fail and fill in needed.
  GetPrinterW(printer, 1, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_1W)) {
    return nullptr;
  }
  auto* info = static_cast<PRINTER_INFO_1W*>(GlobalAlloc(GPTR, needed));
  if (info == nullptr) {
    return nullptr;
  }
  WCHAR printerName[256] = {};
  bool named = GetPrinterW(printer, 1, reinterpret_cast<LPBYTE>(info), needed, &needed) &&
               info->pName != nullptr;
  if (named) {
    // Copied because pName points into the block freed next.
    lstrcpynW(printerName, info->pName, 256);
  }
  GlobalFree(info);
  if (!named) {
    return nullptr;
  }
  WCHAR document[261] = {};
  if (docName != nullptr) {
    lstrcpynW(document, docName, 261);
  }
  HANDLE job = nullptr;
  if (!OpenPrinterW(printerName, &job, nullptr) || job == nullptr) {
    return nullptr;
  }
  // An array and not a literal, as DOC_INFO_1W holds writable string pointers.
  WCHAR datatype[] = u"RAW";
  DOC_INFO_1W docInfo{document, nullptr, datatype};
  StartDocPrinterW(job, 1, reinterpret_cast<LPBYTE>(&docInfo));
  StartPagePrinter(job);
  return job;
}

int out_CloseOwnPrinterJob(HANDLE job, BOOL success) {
  if (job == nullptr) {
    return 0;
  }
  // All three calls are made whatever the earlier ones answer, so the
  // spooler is never left with an open job.
  bool pageEnded = EndPagePrinter(job) != FALSE;
  bool docEnded = success ? EndDocPrinter(job) != FALSE : AbortPrinter(job) != FALSE;
  bool closed = ClosePrinter(job) != FALSE;
  return (pageEnded && docEnded && closed) ? 1 : 0;
}

BOOL out_WritePrinterChunked(HANDLE job, const void* bytes, DWORD count, DWORD* written) {
  if (written != nullptr) {
    *written = 0;
  }
  if (job == nullptr) {
    return FALSE;
  }
  if (count == 0) {
    return TRUE;
  }
  if (bytes == nullptr) {
    return FALSE;
  }
  const BYTE* cursor = static_cast<const BYTE*>(bytes);
  DWORD total = 0;
  // 2,500,000 bytes go as two full pieces and one of 500,000; exactly 1,000,000 skip the loop, so
  // the last write always has bytes.
  while (count > kOutPrinterPiece) {
    DWORD piece = 0;
    if (!WritePrinter(job, const_cast<BYTE*>(cursor), kOutPrinterPiece, &piece) ||
        piece != kOutPrinterPiece) {
      // Earlier pieces are already with the spooler although the reported count stays 0.
      return FALSE;
    }
    cursor += kOutPrinterPiece;
    count -= kOutPrinterPiece;
    total += kOutPrinterPiece;
  }
  DWORD piece = 0;
  if (!WritePrinter(job, const_cast<BYTE*>(cursor), count, &piece)) {
    return FALSE;
  }
  // A short last piece is no failure; the total shows it.
  if (written != nullptr) {
    *written = total + piece;
  }
  return TRUE;
}
