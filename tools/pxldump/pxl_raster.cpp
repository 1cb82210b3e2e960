/*
 * Walks compressed raster blocks in two formats, run-length and delta row, in two ways: the checks
 * only count what a block would produce and answer a message, while the decoders build the bytes
 * and answer nothing on bad input. All four move an index through the data and compare it with the
 * bytes left before reading on. The run-length pair compares the total with the size announced;
 * the delta-row pair follows a position inside each row. Delta-row decoding also has state that
 * outlives the call: the caller's seed row, which carries the last decoded row into the next
 * block.
 */
#include "pxl_raster.h"

#include <algorithm>

namespace pxl {

// Adds up the lengths the control bytes announce without storing any output, and compares the sum
// with rows * rowBytes.
std::string CheckRleBlock(std::span<const std::uint8_t> data, std::size_t rows,
                          std::size_t rowBytes) {
  const std::size_t expected = rows * rowBytes;
  std::size_t produced = 0, i = 0;
  while (i < data.size()) {
    auto control = static_cast<std::int8_t>(data[i++]);
    std::size_t n;
    if (control >= 0) {
      n = static_cast<std::size_t>(control) + 1;
      if (data.size() - i < n) return "run-length literal runs past the end of the data";
      i += n;
    } else if (control == -128) {
      continue;  // no operation
    } else {
      // A negative control repeats the next byte: -1 gives 2 copies, -127 gives 128.
      n = static_cast<std::size_t>(1 - control);
      if (i == data.size()) return "run-length repeat runs past the end of the data";
      ++i;
    }
    produced += n;
    // Stops at the first excess, so the count in the message is the one reached here, not that of
    // the whole block.
    if (produced > expected) break;
  }
  if (produced != expected) {
    return "run-length data gives " + std::to_string(produced) + " bytes, " +
           std::to_string(expected) + " announced";
  }
  return {};
}

std::string CheckDeltaRowBlock(std::span<const std::uint8_t> data, std::size_t rows,
                               std::size_t rowBytes) {
  std::size_t i = 0;
  for (std::size_t row = 0; row < rows; ++row) {
    std::string where = "delta row " + std::to_string(row) + ": ";
    if (data.size() - i < 2) return where + "row count runs past the end of the data";
    std::size_t count = data[i] | (data[i + 1] << 8);
    i += 2;
    if (data.size() - i < count) return where + "commands run past the end of the data";
    const std::size_t end = i + count;
    std::size_t position = 0;  // next byte of the row a command addresses
    while (i < end) {
      std::uint8_t command = data[i++];
      // The top three bits hold the replacement length less one, the low five the offset: 0x41
      // skips 1 byte and replaces 3.
      std::size_t replace = (command >> 5) + 1;
      std::size_t offset = command & 0x1F;
      // An offset of 31 goes on in further bytes until one is not 0xFF: 31, 0xFF, 0x04 gives 31 +
      // 255 + 4 = 290.
      if (offset == 31) {
        std::uint8_t more;
        do {
          if (i == end) return where + "offset runs past the row's commands";
          more = data[i++];
          offset += more;
        } while (more == 0xFF);
      }
      if (end - i < replace) return where + "replacement runs past the row's commands";
      i += replace;
      position += offset + replace;
      if (position > rowBytes) return where + "command writes past the end of the row";
    }
  }
  if (i != data.size()) {
    return std::to_string(data.size() - i) + " bytes after the last delta row";
  }
  return {};
}

std::optional<std::vector<std::uint8_t>> DecodeRleBlock(std::span<const std::uint8_t> data,
                                                        std::size_t size) {
  std::vector<std::uint8_t> out;
  std::size_t i = 0;
  // Ends once enough bytes are out, so input left after that point is not looked at. A run that
  // overshoots `size` fails the comparison after the loop.
  while (i < data.size() && out.size() < size) {
    const int n = static_cast<std::int8_t>(data[i++]);
    if (n >= 0) {
      const auto count = static_cast<std::size_t>(n) + 1;
      if (data.size() - i < count) return std::nullopt;
      out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                 data.begin() + static_cast<std::ptrdiff_t>(i + count));
      i += count;
    } else if (n != -128) {
      if (i >= data.size()) return std::nullopt;
      out.insert(out.end(), static_cast<std::size_t>(1 - n), data[i++]);
    }
  }
  if (out.size() != size) return std::nullopt;
  return out;
}

std::optional<std::vector<std::uint8_t>> DecodeDeltaRowBlock(std::span<const std::uint8_t> data,
                                                             std::size_t rows, std::size_t rowBytes,
                                                             std::vector<std::uint8_t>& seed) {
  // The commands are applied to the seed in place. After a failure it may hold a partly changed
  // row, so it should not be used for another block.
  if (seed.size() != rowBytes) return std::nullopt;
  std::vector<std::uint8_t> out;
  std::size_t i = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    if (data.size() - i < 2) return std::nullopt;
    const std::size_t count = data[i] | (data[i + 1] << 8);
    i += 2;
    if (data.size() - i < count) return std::nullopt;
    const std::size_t end = i + count;
    std::size_t position = 0;
    while (i < end) {
      const std::uint8_t command = data[i++];
      const std::size_t replace = (command >> 5) + 1;
      std::size_t offset = command & 0x1F;
      if (offset == 31) {
        std::uint8_t more = 0;
        do {
          if (i >= end) return std::nullopt;
          more = data[i++];
          offset += more;
        } while (more == 0xFF);
      }
      position += offset;
      // The position is compared with rowBytes before the subtraction, which is unsigned and would
      // wrap round if the offset had already passed the row's end.
      if (end - i < replace || position > rowBytes || rowBytes - position < replace)
        return std::nullopt;
      std::copy(data.begin() + static_cast<std::ptrdiff_t>(i),
                data.begin() + static_cast<std::ptrdiff_t>(i + replace),
                seed.begin() + static_cast<std::ptrdiff_t>(position));
      i += replace;
      position += replace;
    }
    // A row with a count of 0 changes nothing and so repeats the row above it.
    out.insert(out.end(), seed.begin(), seed.end());
  }
  return out;
}

}  // namespace pxl
