#include "pxl_raster.h"

#include "pxl_decode.h"

#include <vector>

namespace pxl {

std::string CheckRleBlock(std::span<const std::uint8_t> data, std::size_t rows,
                          std::size_t rowBytes) {
  return DecodeRle(data, rows * rowBytes, nullptr);
}

std::string CheckDeltaRowBlock(std::span<const std::uint8_t> data, std::size_t rows,
                               std::size_t rowBytes) {
  std::vector<std::uint8_t> seed;
  return DecodeDeltaRows(data, rows, rowBytes, seed, nullptr);
}

}  // namespace pxl
