// Printer and driver information in new blocks.
#include "util/utl.h"

namespace {

// Calls query twice: for the size, then into a new block of that size.
template <typename Query>
void* QueryIntoBlock(Query query) {
  DWORD needed = 0;
  if (query(nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) {
    return nullptr;
  }
  void* block = GlobalAlloc(GPTR, needed);
  if (block == nullptr) {
    return nullptr;
  }
  if (!query(static_cast<LPBYTE>(block), needed, &needed)) {
    GlobalFree(block);
    return nullptr;
  }
  return block;
}

}  // namespace

void* utl_GetPrinterInfo(HANDLE printer, DWORD level) {
  if (printer == nullptr) {
    return nullptr;
  }
  return QueryIntoBlock([&](LPBYTE block, DWORD size, LPDWORD needed) {
    return GetPrinterW(printer, level, block, size, needed);
  });
}

void* utl_GetDriverInfo(HANDLE printer, DWORD level) {
  if (printer == nullptr) {
    return nullptr;
  }
  return QueryIntoBlock([&](LPBYTE block, DWORD size, LPDWORD needed) {
    return GetPrinterDriverW(printer, nullptr, level, block, size, needed);
  });
}
