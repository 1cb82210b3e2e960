// Reading the images of a job back: every BeginImage .. EndImage of the
// token list decoded (raw, run-length, delta-row and JPEG blocks) into red,
// green, blue pixels through the palette in force, with the cursor, page
// rotation and ROP it was drawn with. Every read is bounds-checked; what
// cannot be decoded is reported in `error`.
#pragma once

#include "pxl_reader.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace imgtest {

struct Image {
  long x = 0, y = 0;   // cursor at BeginImage
  long rotation = 0;   // page rotation in force (degrees)
  int rop = -1;        // ROP3 in force, -1 none set
  int colorSpace = 0;  // 1 gray, 2 RGB
  bool indexed = false;
  int depth = 0;  // bits per index or component
  unsigned width = 0, height = 0;
  unsigned destWidth = 0, destHeight = 0;
  std::vector<int> compressModes;   // of each block
  std::vector<unsigned> blockRows;  // rows of each block
  std::vector<std::uint8_t> rgb;    // width x height x 3, top row first
  std::string error;

  // The pixel at (px, py) as 0xRRGGBB.
  std::uint32_t At(unsigned px, unsigned py) const;
};

std::vector<Image> ReadImages(const pxl::Job& job, std::span<const std::uint8_t> bytes);

// Decoders of one block (exposed for their own test): `rows` rows of
// `rowBytes` bytes (padded rows for raw and run-length data).
bool DecodeRle(std::span<const std::uint8_t> data, std::size_t rows, std::size_t rowBytes,
               std::vector<std::uint8_t>* out);
bool DecodeDeltaRow(std::span<const std::uint8_t> data, std::size_t rows, std::size_t rowBytes,
                    std::vector<std::uint8_t>* seed, std::vector<std::uint8_t>* out);

// A JPEG stream decoded with libjpeg: its size, components and pixels
// (rows of width x components bytes); ok false when it does not decode.
struct Jpeg {
  bool ok = false;
  unsigned width = 0, height = 0;
  int components = 0;
  std::vector<std::uint8_t> pixels;
};
Jpeg DecodeJpeg(std::span<const std::uint8_t> data);

// Peak signal-to-noise ratio of two equally long sample runs in dB (99
// when they are equal, 0 when their lengths differ).
double Psnr(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

}  // namespace imgtest
