// Chunked printer-data values: the five fixed families and the font
// substitution table stored as one of them.
#include "stores/pds.h"
#include "stores/pds_internal.h"

namespace {

// Splits a value too long for one printer-data entry into numbered chunks beside a size value and
// joins them again. A family number picks the base name and size name in FamilyName; the Write,
// Read and Delete calls then work through the same chunk arithmetic, so a change to chunk size or
// naming affects all of them. The size value alone tells readers how many chunks belong to a
// value. The font table is checked for a proper end both before it is written and after it is
// read.
constexpr const WCHAR* kFamilyNames[] = {u"FontSubTable", u"SysTTFontList", u"PrinterData",
                                         u"UserSettingInfo", u"PaperMarginArray"};

bool FamilyName(INT kind, WCHAR (&base)[PDS_NAME_CHARS], WCHAR (&size)[PDS_NAME_CHARS]) {
  // The number indexes kFamilyNames directly, so the names must stay in the order of the family
  // constants.
  if (kind < PDS_FONT_SUB_TABLE || kind > PDS_PAPER_MARGINS) return false;
  lstrcpyW(base, kFamilyNames[kind]);
  wsprintfW(size, u"%sSize", kFamilyNames[kind]);
  return true;
}

// Rounds up: 0 bytes need no chunk, and one byte more than a full chunk needs two.
DWORD ChunkCount(DWORD length) { return (length + PDS_CHUNK_BYTES - 1) / PDS_CHUNK_BYTES; }

bool ChunkName(LPCWSTR base, DWORD index, WCHAR (&name)[PDS_NAME_CHARS]) {
  // The 3 covers two index digits (at most 99 chunks) and the terminator, so a base of up to 60
  // characters passes. Base PrinterData with index 1 gives PrinterData1.
  if (lstrlenW(base) + 3 >= int(PDS_NAME_CHARS)) return false;
  wsprintfW(name, u"%s%d", base, int(index));
  return true;
}

}  // namespace

BOOL pds_WriteChunks(HANDLE printer, const void* data, DWORD length, LPCWSTR base,
                     LPCWSTR sizeName) {
  if (printer == nullptr || base == nullptr || sizeName == nullptr) return FALSE;
  if (length > 0 && data == nullptr) return FALSE;
  const DWORD chunks = ChunkCount(length);
  if (chunks > PDS_MAX_CHUNKS) return FALSE;
  // Readers derive the chunk count from this value, so chunks left from a longer earlier value are
  // ignored.
  if (SetPrinterDataW(printer, sizeName, REG_DWORD, reinterpret_cast<const BYTE*>(&length),
                      sizeof length) != ERROR_SUCCESS) {
    return FALSE;
  }
  const auto* bytes = static_cast<const BYTE*>(data);
  for (DWORD i = 1; i <= chunks; ++i) {
    WCHAR name[PDS_NAME_CHARS];
    const DWORD offset = (i - 1) * PDS_CHUNK_BYTES;
    // Every chunk is full except possibly the last: for PDS_CHUNK_BYTES + 10 bytes, the second
    // piece is 10 bytes long.
    const DWORD piece = length - offset < PDS_CHUNK_BYTES ? length - offset : PDS_CHUNK_BYTES;
    if (!ChunkName(base, i, name) ||
        SetPrinterDataW(printer, name, REG_BINARY, bytes + offset, piece) != ERROR_SUCCESS) {
      return FALSE;
    }
  }
  return TRUE;
}

BOOL pds_ReadStoredLength(HANDLE printer, LPCWSTR sizeName, DWORD* length) {
  DWORD type = 0;
  DWORD stored = 0;
  DWORD needed = 0;
  // The byte count is compared too, because a shorter value would also be read successfully; on
  // failure *length keeps what it held.
  if (GetPrinterDataW(printer, sizeName, &type, reinterpret_cast<BYTE*>(&stored), sizeof stored,
                      &needed) != ERROR_SUCCESS ||
      needed != sizeof stored) {
    return FALSE;
  }
  *length = stored;
  return TRUE;
}

BOOL pds_ReadChunks(HANDLE printer, LPCWSTR base, LPCWSTR sizeName, DWORD* length, void** buffer,
                    BOOL fillCaller) {
  if (printer == nullptr || length == nullptr || buffer == nullptr) return FALSE;
  // On entry *length matters only with fillCaller, as the size of the caller's buffer; on success
  // it becomes the stored length.
  const DWORD capacity = *length;
  if (!fillCaller) *buffer = nullptr;
  DWORD stored = 0;
  // A stored length of 0 counts as no value, so success means at least one byte was read.
  if (!pds_ReadStoredLength(printer, sizeName, &stored) || stored == 0) return FALSE;
  const DWORD chunks = ChunkCount(stored);
  if (chunks > PDS_MAX_CHUNKS) return FALSE;
  BYTE* target = nullptr;
  if (fillCaller) {
    // The caller's buffer must hold the whole stored value.
    if (*buffer == nullptr || stored > capacity) return FALSE;
    target = static_cast<BYTE*>(*buffer);
  } else {
    target = static_cast<BYTE*>(GlobalAlloc(GPTR, stored));
    if (target == nullptr) return FALSE;
  }
  bool ok = true;
  for (DWORD i = 1; ok && i <= chunks; ++i) {
    WCHAR name[PDS_NAME_CHARS];
    const DWORD offset = (i - 1) * PDS_CHUNK_BYTES;
    const DWORD piece = stored - offset < PDS_CHUNK_BYTES ? stored - offset : PDS_CHUNK_BYTES;
    DWORD type = 0;
    DWORD got = 0;
    // A chunk shorter than its piece fails the whole read. With fillCaller the buffer may by then
    // hold earlier chunks, while *length is unchanged.
    ok = ChunkName(base, i, name) &&
         GetPrinterDataW(printer, name, &type, target + offset, piece, &got) == ERROR_SUCCESS &&
         got == piece;
  }
  if (!ok) {
    if (!fillCaller) GlobalFree(target);
    return FALSE;
  }
  if (!fillCaller) *buffer = target;
  *length = stored;
  return TRUE;
}

BOOL pds_WriteValue(HANDLE printer, const void* data, DWORD length, INT kind) {
  WCHAR base[PDS_NAME_CHARS];
  WCHAR size[PDS_NAME_CHARS];
  // An empty value is refused here because pds_ReadChunks would report it as missing.
  if (length == 0 || !FamilyName(kind, base, size)) return FALSE;
  return pds_WriteChunks(printer, data, length, base, size);
}

BOOL pds_ReadValue(HANDLE printer, DWORD* length, INT kind, void** buffer, BOOL fillCaller) {
  WCHAR base[PDS_NAME_CHARS];
  WCHAR size[PDS_NAME_CHARS];
  if (!FamilyName(kind, base, size)) {
    // The same promise as in pds_ReadChunks, which is not reached for an unknown family: no stale
    // pointer is left to be freed.
    if (buffer != nullptr && !fillCaller) *buffer = nullptr;
    return FALSE;
  }
  return pds_ReadChunks(printer, base, size, length, buffer, fillCaller);
}

BOOL pds_DeleteValue(HANDLE printer, INT kind) {
  WCHAR base[PDS_NAME_CHARS];
  WCHAR size[PDS_NAME_CHARS];
  if (printer == nullptr || !FamilyName(kind, base, size)) return FALSE;
  DWORD stored = 0;
  if (!pds_ReadStoredLength(printer, size, &stored)) return TRUE;  // nothing stored
  const DWORD chunks = ChunkCount(stored);
  if (stored == 0 || chunks > PDS_MAX_CHUNKS) return FALSE;
  for (DWORD i = 1; i <= chunks; ++i) {
    WCHAR name[PDS_NAME_CHARS];
    if (!ChunkName(base, i, name) || DeletePrinterDataW(printer, name) != ERROR_SUCCESS)
      return FALSE;
  }
  // Goes last: while the size value exists, the family still counts as stored and a later call
  // does not take the early TRUE.
  return DeletePrinterDataW(printer, size) == ERROR_SUCCESS ? TRUE : FALSE;
}

// Measures a table including its closing empty text, or gives 0 if it does not end within
// maxBytes. The pair A, B occupies units 0 to 3 and the end is unit 4, so the result is 5 units,
// 10 bytes. A table without pairs measures 2 bytes, which keeps it distinct from the failure
// value.
DWORD pds_FontSubTableBytes(LPCWSTR table, DWORD maxBytes) {
  if (table == nullptr) return 0;
  const DWORD maxUnits = maxBytes / sizeof(WCHAR);
  DWORD i = 0;
  // Pairs of texts; the table ends with an empty text where a face would
  // start.
  for (;;) {
    if (i >= maxUnits) return 0;
    if (table[i] == 0) return (i + 1) * sizeof(WCHAR);
    // Both texts of a pair are skipped together, so an empty second text does not end the table.
    for (int text = 0; text < 2; ++text) {
      while (i < maxUnits && table[i] != 0) ++i;
      if (i >= maxUnits) return 0;
      ++i;
    }
  }
}

LPWSTR pds_ReadFontSubTable(HANDLE printer) {
  DWORD length = 0;
  void* block = nullptr;
  if (!pds_ReadValue(printer, &length, PDS_FONT_SUB_TABLE, &block, FALSE)) return nullptr;
  // A stored table must end inside its own bytes.
  if (pds_FontSubTableBytes(static_cast<LPCWSTR>(block), length) == 0) {
    GlobalFree(block);
    return nullptr;
  }
  return static_cast<LPWSTR>(block);
}

BOOL pds_WriteFontSubTable(HANDLE printer, LPCWSTR table) {
  const DWORD bytes = pds_FontSubTableBytes(table, PDS_MAX_BYTES);
  if (bytes == 0) return FALSE;
  return pds_WriteValue(printer, table, bytes, PDS_FONT_SUB_TABLE);
}
