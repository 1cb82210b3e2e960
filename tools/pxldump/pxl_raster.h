// Compressed raster blocks: does the data of one ReadImage or
// ReadRastPattern hold exactly the rows it announces, and the rows it
// decodes to (for readers that draw a job back).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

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

// Run-length (PackBits) data decoded into exactly `size` bytes; none when
// the data runs past its end or gives another size.
std::optional<std::vector<std::uint8_t>> DecodeRleBlock(std::span<const std::uint8_t> data,
                                                        std::size_t size);

// Delta-row data of `rows` rows of `rowBytes` bytes, each row the seed row
// (`seed`, rowBytes bytes, which every decoded row replaces) with the
// row's commands applied; none when a count or command runs past the data
// or a command writes past the row, or the seed has another size.
std::optional<std::vector<std::uint8_t>> DecodeDeltaRowBlock(std::span<const std::uint8_t> data,
                                                             std::size_t rows, std::size_t rowBytes,
                                                             std::vector<std::uint8_t>& seed);

}  // namespace pxl
