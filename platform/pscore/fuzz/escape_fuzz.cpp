// The records applications hand the core with its PDF escapes: read or
// refused without reading past the bytes given.
#include "ps_escape.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
  pscore::ReadPdfPage(bytes);
  pscore::ReadPdfPages(bytes);
  return 0;
}
