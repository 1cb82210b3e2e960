// Decoders of the raster data a job carries: run-length and delta-row
// rows, JPEG blocks, and rows of packed pixels turned into RGB. Every read
// is bounds-checked; damaged data gives an answer of what is wrong, never
// a read past the block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pxl {

// Run-length (PackBits) data that must give exactly `size` bytes, which
// are appended to `out` unless it is null (a check only). Empty on
// success, else what is wrong.
std::string DecodeRle(std::span<const std::uint8_t> data, std::size_t size,
                      std::vector<std::uint8_t>* out);

// `rows` delta rows of `rowBytes` bytes each against `seed`, which every
// decoded row replaces (a new image starts from a seed of zeros); the rows
// are appended to `out` unless it is null. Empty on success, else what is
// wrong.
std::string DecodeDeltaRows(std::span<const std::uint8_t> data, std::size_t rows,
                            std::size_t rowBytes, std::vector<std::uint8_t>& seed,
                            std::vector<std::uint8_t>* out);

// A JPEG block of exactly `width` x `rows` pixels of `components` (1 gray,
// 3 RGB) into `out`, rows packed without padding. Empty on success, else
// what is wrong.
std::string DecodeJpeg(std::span<const std::uint8_t> data, std::size_t width, std::size_t rows,
                       int components, std::vector<std::uint8_t>& out);

// How the pixels of an image or pattern row are packed.
struct PixelFormat {
  int bits = 8;          // per component: 1, 4 or 8
  int components = 1;    // 1 (gray or indexed) or 3 (RGB)
  bool indexed = false;  // components are palette indices
  // Palette entries, each 1 byte (gray) or 3 (RGB); what `indexed` reads.
  std::span<const std::uint8_t> palette;
  int paletteEntryBytes = 1;

  // Bytes of one unpadded row of `width` pixels.
  std::size_t RowBytes(std::size_t width) const {
    return (width * static_cast<std::size_t>(bits) * components + 7) / 8;
  }
};

// One row of `width` pixels in `format` as 0xRRGGBB words into `out`.
// False when an index lies outside the palette.
bool UnpackRow(const PixelFormat& format, const std::uint8_t* row, std::size_t width,
               std::uint32_t* out);

}  // namespace pxl
