// Status blocks: any 98 characters after "STS:" (most fail to decode),
// and any 72 bytes applied as a decoded block, with and without queued
// jobs, so that every table lookup meets codes it does not know.
#include "lm_devid.h"
#include "lm_fuzz_port.h"

#include <cstdint>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzPort fuzz("lm_stsblock_fuzz");
  LmPortContext* port = fuzz.port;
  if (port == nullptr) return 0;
  LmStatusBlock block{};
  LmDecodeStatusBlock(std::string_view(reinterpret_cast<const char*>(data), size), &block);
  LmStatusBlock raw{};
  std::memcpy(raw.bytes, data, size < kLmStatusBlockUsed ? size : kLmStatusBlockUsed);
  LmApplyStatusBlock(&raw, port);
  return 0;
}
