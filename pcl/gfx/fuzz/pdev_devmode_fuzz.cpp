// A device context takes the DEVMODE an application handed GDI: any bytes
// whose own sizes fit the block must be read within it, whatever they say.
#include "front/pdev_api.h"
#include "util/utl.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD)) return 0;
  // Exactly the caller's bytes, so that a read past them is caught.
  std::vector<std::uint8_t> block(data, data + size);
  auto* devmode = reinterpret_cast<DEVMODEW*>(block.data());
  // GDI hands over a DEVMODE whose dmSize and dmDriverExtra fit its block.
  if (std::size_t{devmode->dmSize} + devmode->dmDriverExtra > size) return 0;
  utl_CheckDevmodeHeader(devmode);
  PageMarginInfo margins{};
  pdev_TakeAppendedMargins(devmode, &margins);
  return 0;
}
