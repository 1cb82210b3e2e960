// Settings blobs as a transfer file holds them: extension, sheet data and
// direct-fax list, parsed from untrusted bytes.
#include "stores/blob.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 200000) return 0;
  std::vector<BYTE> bytes(data, data + size);
  const BYTE* cursor = bytes.data();
  DWORD remaining = DWORD(bytes.size());
  BYTE extension[BLOB_EXTENSION_BYTES];
  if (!blob_ParseNDev(nullptr, &cursor, &remaining, extension)) return 0;
  void* sheet = nullptr;
  DWORD sheetLength = 0;
  if (!blob_ParseTmbInfo(&cursor, &remaining, &sheet, &sheetLength)) return 0;
  if (sheet != nullptr) GlobalFree(sheet);
  void* fax = nullptr;
  if (remaining > 0 && blob_ParseDFaxList(&cursor, &remaining, &fax)) GlobalFree(fax);
  return 0;
}
