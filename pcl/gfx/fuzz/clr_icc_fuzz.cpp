// Profile files are chosen by the user: any bytes must be read, refused or
// turned into a transform without a read outside them, and a transform that
// was built must convert every pixel without a read outside its tables.
#include "render/clr_icc.h"
#include "util/utl_color.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<BYTE> bytes(data, data + size);
  IccLayout layout{};
  utl_ReadIccLayout(bytes.data(), bytes.size(), &layout);
  ColorTransform t{};
  t.mode = CLR_MODE_UNUSABLE;
  if (clr_ParseIccProfile(&t, bytes.data(), bytes.size()) == 0) {
    // Black, white, the corners of the cube and the near-white cell.
    const std::vector<BYTE> pixels = {0,   0,   0,   255, 255, 255, 255, 0,   0,   0,   255, 0,
                                      0,   0,   255, 250, 250, 250, 128, 64,  32,  1,   254, 127};
    std::vector<BYTE> out(pixels.size());
    clr_ApplyIccLut(&t, pixels.data(), out.data(), static_cast<DWORD>(pixels.size() / 3));
  }
  clr_FreeIccLut(&t);
  return 0;
}
