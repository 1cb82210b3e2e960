// The settings blobs in printer data, in the user's key and in transfer
// files.
#include "stores/blob.h"

#include "stores/pds.h"
#include "stores/pds_internal.h"
#include "stores/ureg.h"
#include "util/utl.h"

#include <cstring>
#include <memory>

namespace {

// Packs the settings extension, the direct-fax list and the sheet data into tagged blocks and
// moves them to and from printer data, the user's key or a transfer file. Writers check lengths,
// build a whole block in memory and hand it to the chosen store. Readers fetch the whole block
// first and then run the parsers over it with a shared cursor and remaining count. The order of
// the blocks matters, because the fax list carries no byte length and must be the last thing in
// its block or file.
constexpr WCHAR kNDevTag[] = u"NDEV001";
constexpr WCHAR kTmbTag[] = u"TMBINFO";
constexpr WCHAR kDFaxTag[] = u"DFAX001";
// Seven characters and the closing NUL at two bytes each, so the NUL is part of the stored tag and
// of the comparison.
constexpr DWORD kTagBytes = 16;
constexpr WCHAR kNDevName[] = u"N_Dev";
constexpr WCHAR kNDevSize[] = u"N_DevSize";
constexpr WCHAR kTmbName[] = u"TMBInfo";
constexpr WCHAR kTmbSize[] = u"TMBInfoSize";
constexpr WCHAR kTransferPrefix[] = u"QVS";
// The largest transfer file: both headers, the extension, the largest
// sheet data and the largest direct-fax list.
constexpr DWORD kMaxTransferBytes =
    BLOB_NDEV_HEADER + BLOB_EXTENSION_BYTES + BLOB_TMB_HEADER + BLOB_TMB_MAX + 65535;

// Lets unique_ptr free GlobalAlloc memory, so every early return below cleans up. Blocks handed to
// callers leave through release() and are then theirs to free with GlobalFree.
struct GlobalBlock {
  void operator()(void* block) const { GlobalFree(block); }
};
using OwnedBlock = std::unique_ptr<BYTE, GlobalBlock>;

// Assembled byte by byte, low byte first, because a block may start at an odd address, for example
// behind sheet data of odd length. The bytes 20 50 00 00 read as 0x5020.
DWORD ReadDword(const BYTE* p) {
  return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}
void PutDword(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}

// The tag is padded with zeros to the full 16 bytes before comparing, so a longer text that merely
// begins with the tag does not match.
bool HasTag(const BYTE* p, const WCHAR* tag) {
  WCHAR expected[kTagBytes / 2] = {};
  lstrcpynW(expected, tag, int(kTagBytes / 2));
  return memcmp(p, expected, kTagBytes) == 0;
}
void PutTag(BYTE* p, const WCHAR* tag) {
  WCHAR text[kTagBytes / 2] = {};
  lstrcpynW(text, tag, int(kTagBytes / 2));
  memcpy(p, text, kTagBytes);
}

void Advance(const BYTE** cursor, DWORD* remaining, DWORD count) {
  *cursor += count;
  *remaining -= count;
}

// A DFaxList is tagged and exactly as long as its entry count says.
bool DFaxLengthMatches(const BYTE* dfax, DWORD length) {
  if (length < BLOB_DFAX_HEADER || !HasTag(dfax, kDFaxTag)) return false;
  // The entry count is a 16-bit number behind the tag. Two entries need 1442 + 2 * 742 = 2926
  // bytes, and even 65535 entries stay far below the DWORD limit, so the sum cannot wrap.
  const DWORD count = DWORD(dfax[16] | dfax[17] << 8);
  return length == BLOB_DFAX_HEADER + count * BLOB_DFAX_ENTRY;
}

// Lays out the tag, the version at 16, the extension length at 20, the extension at 24 and the fax
// list directly behind it. The fax list gets no length field; a reader takes whatever follows the
// extension. Callers check both lengths beforehand.
OwnedBlock NDevBlock(const void* dfax, DWORD dfaxLength, const BYTE* extension,
                     DWORD extensionLength, DWORD* size) {
  *size = BLOB_NDEV_HEADER + extensionLength + dfaxLength;
  OwnedBlock block(static_cast<BYTE*>(GlobalAlloc(GPTR, *size)));
  if (block == nullptr) return nullptr;
  PutTag(block.get(), kNDevTag);
  PutDword(block.get() + 16, BLOB_NDEV_VERSION);
  PutDword(block.get() + 20, extensionLength);
  memcpy(block.get() + BLOB_NDEV_HEADER, extension, extensionLength);
  if (dfaxLength > 0) memcpy(block.get() + BLOB_NDEV_HEADER + extensionLength, dfax, dfaxLength);
  return block;
}

OwnedBlock TmbBlock(const void* data, DWORD length, DWORD* size) {
  *size = BLOB_TMB_HEADER + length;
  // GPTR zeroes the block, which supplies the zero bytes when there is a length but no data.
  OwnedBlock block(static_cast<BYTE*>(GlobalAlloc(GPTR, *size)));
  if (block == nullptr) return nullptr;
  PutTag(block.get(), kTmbTag);
  PutDword(block.get() + 16, length);
  // No data: the length is followed by as many zero bytes.
  if (data != nullptr) memcpy(block.get() + BLOB_TMB_HEADER, data, length);
  return block;
}

// A full extension without a fax list is 24 + 3844 = 3868 bytes, which printer data holds as six
// chunks of at most 768 bytes, while the user's key takes it as one value. Any other store kind
// fails.
bool WriteStore(HANDLE printer, INT store, const BYTE* block, DWORD size, LPCWSTR name,
                LPCWSTR sizeName) {
  if (store == BLOB_STORE_PRINTER)
    return blob_WriteChunked(printer, block, size, name, sizeName) != FALSE;
  if (store == BLOB_STORE_USER)
    return blob_WriteUserValues(printer, block, size, name, sizeName) != FALSE;
  return false;
}

OwnedBlock ReadStore(HANDLE printer, INT store, DWORD* size, LPCWSTR name, LPCWSTR sizeName) {
  void* block = nullptr;
  bool ok = false;
  if (store == BLOB_STORE_PRINTER)
    ok = blob_ReadChunked(printer, &block, size, name, sizeName) != FALSE;
  if (store == BLOB_STORE_USER)
    ok = blob_ReadUserValues(printer, &block, size, name, sizeName) != FALSE;
  return ok ? OwnedBlock(static_cast<BYTE*>(block)) : nullptr;
}

// Frees a block already placed in a caller's output and clears the pointer, so the caller cannot
// use or free it again. A null output is allowed, since callers may decline a blob.
void Release(void** block) {
  if (block != nullptr && *block != nullptr) {
    GlobalFree(*block);
    *block = nullptr;
  }
}

bool TempFolder(WCHAR (&folder)[MAX_PATH]) {
  const DWORD length = GetTempPathW(MAX_PATH, folder);
  // The length excludes the NUL. The limit leaves room for one added backslash: at most 258
  // characters, the separator and the NUL fill the 260 of the buffer.
  if (length == 0 || length >= MAX_PATH - 1) return false;
  if (folder[length - 1] != u'\\') lstrcatW(folder, u"\\");
  return true;
}

}  // namespace

BOOL blob_WriteChunked(HANDLE printer, const void* data, DWORD length, LPCWSTR base,
                       LPCWSTR sizeName) {
  return pds_WriteChunks(printer, data, length, base, sizeName);
}

BOOL blob_ReadChunked(HANDLE printer, void** buffer, DWORD* length, LPCWSTR base,
                      LPCWSTR sizeName) {
  if (buffer == nullptr || length == nullptr) return FALSE;
  *length = 0;
  return pds_ReadChunks(printer, base, sizeName, length, buffer, FALSE);
}

BOOL blob_WriteUserValues(HANDLE printer, const void* data, DWORD length, LPCWSTR name,
                          LPCWSTR sizeName) {
  if (name == nullptr || sizeName == nullptr || (data == nullptr && length > 0)) return FALSE;
  // If the data write fails after the size was written, an older value of another length no longer
  // matches the size, and blob_ReadUserValues refuses it.
  return ureg_SetValue(printer, &length, sizeof length, REG_DWORD, nullptr, sizeName) &&
         ureg_SetValue(printer, data, length, REG_BINARY, nullptr, name);
}

BOOL blob_ReadUserValues(HANDLE printer, void** buffer, DWORD* length, LPCWSTR name,
                         LPCWSTR sizeName) {
  if (buffer == nullptr || length == nullptr || name == nullptr || sizeName == nullptr)
    return FALSE;
  *buffer = nullptr;
  *length = 0;
  DWORD size = 0;
  DWORD read = 0;
  // The size is checked before it decides an allocation. It must be a complete DWORD between 1 and
  // 76,032; a size of 0 counts as nothing stored.
  if (ureg_QueryValue(printer, &size, sizeof size, nullptr, sizeName, &read) != 0 ||
      read != sizeof size || size == 0 || size > PDS_MAX_BYTES) {
    return FALSE;
  }
  OwnedBlock block(static_cast<BYTE*>(GlobalAlloc(GPTR, size)));
  if (block == nullptr) return FALSE;
  // The data must have exactly the announced length; a shorter value is refused, and the block is
  // freed on return.
  if (ureg_QueryValue(printer, block.get(), size, nullptr, name, &read) != 0 || read != size)
    return FALSE;
  *buffer = block.release();
  *length = size;
  return TRUE;
}

BOOL blob_ParseNDev(HANDLE printer, const BYTE** cursor, DWORD* remaining, BYTE* extension) {
  if (cursor == nullptr || *cursor == nullptr || remaining == nullptr || extension == nullptr)
    return FALSE;
  // The header length is checked first, so the subtraction further down cannot wrap. With 100
  // bytes remaining, an extension of 76 bytes fits and one of 77 is refused.
  if (*remaining < BLOB_NDEV_HEADER || !HasTag(*cursor, kNDevTag)) return FALSE;
  const DWORD version = ReadDword(*cursor + 16);
  const DWORD length = ReadDword(*cursor + 20);
  if (version > BLOB_NDEV_VERSION || length > BLOB_EXTENSION_BYTES ||
      *remaining - BLOB_NDEV_HEADER < length) {
    return FALSE;
  }
  // An older extension is laid over the model's defaults.
  if (version < BLOB_NDEV_VERSION && !blob_GetDefaultExtension(printer, extension)) return FALSE;
  // For an older version with 3000 bytes, bytes 0 to 2999 come from the blob and 3000 to 3843 keep
  // the model's defaults. This is why the defaults have to be filled in before the copy.
  memcpy(extension, *cursor + BLOB_NDEV_HEADER, length);
  // The copy brought the blob's own format number along, so it is set to the current one
  // afterwards.
  extension[0] = BYTE(BLOB_NDEV_VERSION);  // setting 1793, the extension format
  extension[1] = BYTE(BLOB_NDEV_VERSION >> 8);
  Advance(cursor, remaining, BLOB_NDEV_HEADER + length);
  return TRUE;
}

BOOL blob_ParseTmbInfo(const BYTE** cursor, DWORD* remaining, void** data, DWORD* length) {
  if (cursor == nullptr || *cursor == nullptr || remaining == nullptr || data == nullptr ||
      length == nullptr) {
    return FALSE;
  }
  *data = nullptr;
  *length = 0;
  if (*remaining < BLOB_TMB_HEADER || !HasTag(*cursor, kTmbTag)) return FALSE;
  const DWORD size = ReadDword(*cursor + 16);
  if (size > BLOB_TMB_MAX || *remaining - BLOB_TMB_HEADER < size) return FALSE;
  // Empty sheet data is valid: the call succeeds with a null block and length 0, and the cursor
  // still moves past the header.
  if (size > 0) {
    *data = GlobalAlloc(GPTR, size);
    if (*data == nullptr) return FALSE;
    memcpy(*data, *cursor + BLOB_TMB_HEADER, size);
  }
  *length = size;
  Advance(cursor, remaining, BLOB_TMB_HEADER + size);
  return TRUE;
}

BOOL blob_ParseDFaxList(const BYTE** cursor, DWORD* remaining, void** dfax) {
  if (cursor == nullptr || *cursor == nullptr || remaining == nullptr || dfax == nullptr)
    return FALSE;
  *dfax = nullptr;
  // Everything that remains has to be the list, so one stray byte behind the last entry makes the
  // parse fail.
  if (!DFaxLengthMatches(*cursor, *remaining)) return FALSE;
  *dfax = GlobalAlloc(GPTR, *remaining);
  if (*dfax == nullptr) return FALSE;
  memcpy(*dfax, *cursor, *remaining);
  Advance(cursor, remaining, *remaining);
  return TRUE;
}

BOOL blob_WriteNDev(HANDLE printer, INT store, const void* dfax, DWORD dfaxLength,
                    const BYTE* extension, DWORD extensionLength) {
  if (printer == nullptr || extension == nullptr || extensionLength > BLOB_EXTENSION_BYTES)
    return FALSE;
  if (store != BLOB_STORE_PRINTER && store != BLOB_STORE_USER) return FALSE;
  // A length without a list counts as no list, so the block ends after the extension.
  if (dfax == nullptr) dfaxLength = 0;
  if (dfaxLength > 0 && !DFaxLengthMatches(static_cast<const BYTE*>(dfax), dfaxLength))
    return FALSE;
  DWORD size = 0;
  OwnedBlock block = NDevBlock(dfax, dfaxLength, extension, extensionLength, &size);
  return block != nullptr && WriteStore(printer, store, block.get(), size, kNDevName, kNDevSize);
}

BOOL blob_ReadNDev(HANDLE printer, INT store, void** dfax, BYTE* extension) {
  if (dfax != nullptr) *dfax = nullptr;
  if (printer == nullptr || extension == nullptr) return FALSE;
  DWORD size = 0;
  OwnedBlock block = ReadStore(printer, store, &size, kNDevName, kNDevSize);
  if (block == nullptr) return FALSE;
  const BYTE* cursor = block.get();
  DWORD remaining = size;
  if (!blob_ParseNDev(printer, &cursor, &remaining, extension)) return FALSE;
  // Bytes behind the extension are looked at only when the caller wants the fax list. If they are
  // not a valid list the read fails, although extension has already been filled.
  if (dfax != nullptr && remaining > 0) return blob_ParseDFaxList(&cursor, &remaining, dfax);
  return TRUE;
}

BOOL blob_WriteTmbInfo(HANDLE printer, INT store, const void* data, DWORD length) {
  // Null data with length 0 is accepted and stores a bare 20-byte header, which replaces earlier
  // sheet data and reads back as empty.
  if (printer == nullptr || (data != nullptr && length == 0) || length > BLOB_TMB_MAX) return FALSE;
  DWORD size = 0;
  OwnedBlock block = TmbBlock(data, length, &size);
  return block != nullptr && WriteStore(printer, store, block.get(), size, kTmbName, kTmbSize);
}

BOOL blob_ReadTmbInfo(HANDLE printer, INT store, void** data, DWORD* length) {
  // A caller that does not want the sheet data gets success without any read, so a missing value
  // does not fail its load.
  if (data == nullptr) return TRUE;
  *data = nullptr;
  if (length == nullptr) return FALSE;
  *length = 0;
  DWORD size = 0;
  OwnedBlock block = ReadStore(printer, store, &size, kTmbName, kTmbSize);
  if (block == nullptr) return FALSE;
  const BYTE* cursor = block.get();
  return blob_ParseTmbInfo(&cursor, &size, data, length);
}

BOOL blob_WriteTransferFile(LPCWSTR path, const void* dfax, DWORD dfaxLength, const BYTE* extension,
                            DWORD extensionLength, const void* tmb, DWORD tmbLength) {
  if (!blob_IsOwnTransferFile(path) || extension == nullptr ||
      extensionLength > BLOB_EXTENSION_BYTES) {
    return FALSE;
  }
  if (dfax == nullptr) dfaxLength = 0;
  if (dfaxLength > 0 && !DFaxLengthMatches(static_cast<const BYTE*>(dfax), dfaxLength))
    return FALSE;
  if (tmbLength > BLOB_TMB_MAX) return FALSE;
  DWORD ndevSize = 0;
  DWORD tmbSize = 0;
  // The fax list is left out of this block, unlike in the stores. In a file the sheet data follows
  // the extension, and the list has to come last because its parser claims all remaining bytes.
  OwnedBlock ndev = NDevBlock(nullptr, 0, extension, extensionLength, &ndevSize);
  OwnedBlock tmbBlock = TmbBlock(tmb, tmbLength, &tmbSize);
  // Both blocks exist before the file is opened, because opening truncates it. Running out of
  // memory here leaves the old content in place.
  if (ndev == nullptr || tmbBlock == nullptr) return FALSE;
  // The driver made the file; a missing one is not made here.
  const HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  // An empty part counts as written, which covers a missing fax list; a partial write counts as
  // failure.
  auto put = [file](const void* bytes, DWORD count) {
    DWORD written = 0;
    return count == 0 || (WriteFile(file, bytes, count, &written, nullptr) && written == count);
  };
  const bool ok =
      put(ndev.get(), ndevSize) && put(tmbBlock.get(), tmbSize) && put(dfax, dfaxLength);
  CloseHandle(file);
  return ok ? TRUE : FALSE;
}

BOOL blob_ReadTransferFile(LPCWSTR path, void** dfax, BYTE* extension, void** tmb,
                           DWORD* tmbLength) {
  if (dfax != nullptr) *dfax = nullptr;
  if (tmb != nullptr) *tmb = nullptr;
  if (tmbLength != nullptr) *tmbLength = 0;
  if (!blob_IsOwnTransferFile(path) || extension == nullptr) return FALSE;
  const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  OwnedBlock bytes;
  // A nonzero high part means 4 GB or more. The size is limited to 134,958 bytes before anything
  // is allocated for it.
  bool ok = high == 0 && size != INVALID_FILE_SIZE && size <= kMaxTransferBytes;
  if (ok) {
    // A new, still empty file gets a one-byte block, so the parser has a valid cursor and refuses
    // it for its missing header.
    bytes.reset(static_cast<BYTE*>(GlobalAlloc(GPTR, size > 0 ? size : 1)));
    DWORD read = 0;
    ok = bytes != nullptr && ReadFile(file, bytes.get(), size, &read, nullptr) && read == size;
  }
  CloseHandle(file);
  if (!ok) return FALSE;
  const BYTE* cursor = bytes.get();
  DWORD remaining = size;
  void* sheet = nullptr;
  DWORD sheetLength = 0;
  // There is no printer here to take model defaults from, so an extension of an older version is
  // refused.
  if (!blob_ParseNDev(nullptr, &cursor, &remaining, extension) ||
      !blob_ParseTmbInfo(&cursor, &remaining, &sheet, &sheetLength)) {
    return FALSE;
  }
  if (dfax != nullptr && remaining > 0 && !blob_ParseDFaxList(&cursor, &remaining, dfax)) {
    // The sheet data was allocated by the parser and not yet handed out, so it has to be freed
    // when the fax list behind it is bad.
    Release(&sheet);
    return FALSE;
  }
  if (tmb != nullptr) {
    *tmb = sheet;
    if (tmbLength != nullptr) *tmbLength = sheetLength;
  } else {
    Release(&sheet);
  }
  return TRUE;
}

BOOL blob_SaveSettingsBlobs(HANDLE printer, LPCWSTR path, INT store, const void* dfax,
                            DWORD dfaxLength, const BYTE* extension, const void* tmb,
                            DWORD tmbLength) {
  if (extension == nullptr || (tmb != nullptr && tmbLength == 0) ||
      (dfax != nullptr && dfaxLength == 0)) {
    return FALSE;
  }
  // Missing sheet data is saved as an empty blob and not skipped, so a later load does not pick up
  // an earlier sheet.
  if (tmb == nullptr) tmbLength = 0;
  if (path != nullptr) {
    return blob_WriteTransferFile(path, dfax, dfaxLength, extension, BLOB_EXTENSION_BYTES, tmb,
                                  tmbLength);
  }
  if (printer == nullptr) return FALSE;
  // The sheet data is written only after the extension block was stored. If the second write
  // fails, the new extension stays in the store.
  return blob_WriteNDev(printer, store, dfax, dfaxLength, extension, BLOB_EXTENSION_BYTES) &&
                 blob_WriteTmbInfo(printer, store, tmb, tmbLength)
             ? TRUE
             : FALSE;
}

BOOL blob_LoadSettingsBlobs(HANDLE printer, LPCWSTR path, INT store, void** dfax, BYTE* extension,
                            void** tmb, DWORD* tmbLength) {
  if (extension == nullptr || (tmb != nullptr && tmbLength == nullptr)) return FALSE;
  bool ok = false;
  if (path != nullptr) {
    ok = blob_ReadTransferFile(path, dfax, extension, tmb, tmbLength) != FALSE;
  } else {
    ok = blob_ReadNDev(printer, store, dfax, extension) &&
         blob_ReadTmbInfo(printer, store, tmb, tmbLength);
  }
  if (!ok) {
    // The fax list may already have been allocated when reading the sheet data fails.
    Release(dfax);
    Release(tmb);
    if (tmbLength != nullptr) *tmbLength = 0;
  }
  return ok ? TRUE : FALSE;
}

BOOL blob_CreateTransferFile(LPWSTR path) {
  if (path == nullptr) return FALSE;
  WCHAR folder[MAX_PATH];
  path[0] = 0;
  // With 0 as its number, GetTempFileNameW picks an unused name and also creates the empty file.
  // blob_WriteTransferFile depends on that, since it opens only existing files.
  return TempFolder(folder) && GetTempFileNameW(folder, kTransferPrefix, 0, path) != 0 ? TRUE
                                                                                       : FALSE;
}

BOOL blob_IsOwnTransferFile(LPCWSTR path) {
  WCHAR folder[MAX_PATH];
  // The temporary folder is asked for on every call, so a path made under an earlier setting of
  // that folder no longer passes.
  return path != nullptr && TempFolder(folder) &&
         utl_IsPlainFileIn(path, folder, kTransferPrefix, u".tmp");
}
