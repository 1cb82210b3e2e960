// Font metric blocks come from description files: any bytes must read
// without a read outside the block.
#include "render/fnt_metrics.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<BYTE> block(data, data + size);
  FontMetrics m{};
  if (fnt_OpenFontMetrics(block.data(), &m, static_cast<DWORD>(block.size())) != 0) return 0;
  for (WORD code = 0; code < 300; ++code) fnt_GetCharWidth(&m, code);
  return 0;
}
