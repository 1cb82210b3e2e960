// Checks of compressed raster blocks: does the data of one ReadImage or
// ReadRastPattern hold exactly the rows it announces?
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace pxl {

// Run-length (PackBits) data of `rows` rows of `rowBytes` bytes each. Empty
// when the data decodes to exactly that, else what is wrong.
std::string CheckRleBlock(std::span<const std::uint8_t> data, std::size_t rows,
                          std::size_t rowBytes);

// Delta-row data of `rows` rows of at most `rowBytes` bytes each: every row
// is a 2-byte count (low byte first) and that many bytes of commands, and
// no command writes past the row's end.
std::string CheckDeltaRowBlock(std::span<const std::uint8_t> data, std::size_t rows,
                               std::size_t rowBytes);

}  // namespace pxl
