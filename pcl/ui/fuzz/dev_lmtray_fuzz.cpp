// "LM_InputTray" as a language monitor may answer it: any count, any
// length, trays cut short.
#include "device/dev.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  std::vector<BYTE> bytes(data, data + size);
  std::vector<LmTray> trays;
  dev_ParseLmInputTray(bytes.data(), bytes.size(), &trays);
  return 0;
}
