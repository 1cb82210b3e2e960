// Fuzzes the version block VerQueryValueW walks: any bytes as a copied
// version resource (its root length held to the bytes there are, as
// GetFileVersionInfoW leaves it), asked for the values the drivers read;
// every byte of each value found is read.
#include <platform/win32.h>

#include <algorithm>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 0xFFFF) return 0;
  std::vector<uint8_t> block(data, data + size);
  const size_t root = std::min<size_t>(block[0] | block[1] << 8, size);
  block[0] = static_cast<uint8_t>(root);
  block[1] = static_cast<uint8_t>(root >> 8);
  struct Path {
    const char16_t* path;
    size_t unit;  // bytes per unit of the answered length
  };
  static const Path kPaths[] = {
      {u"\\", 1},
      {u"\\VarFileInfo\\Translation", 1},
      {u"\\StringFileInfo\\040904B0\\ProductVersion", 2},
      {u"\\StringFileInfo\\040904b0\\FileVersion", 2},
      {u"\\StringFileInfo", 2},
      {u"\\\\StringFileInfo\\\\", 2},
  };
  volatile unsigned sum = 0;
  for (const Path& p : kPaths) {
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), p.path, &value, &length)) continue;
    const auto* bytes = static_cast<const uint8_t*>(value);
    for (size_t i = 0; i < length * p.unit; ++i) sum = sum + bytes[i];
  }
  return 0;
}
