// Decoding raster blocks back into rows: the PackBits and delta-row forms
// the writer emits, and damaged blocks refused rather than read past.
#include "pxl_fixture.h"
#include "pxl_decode.h"

#include <gtest/gtest.h>

#include <optional>

using namespace pxltest;

namespace {

std::optional<Bytes> Rle(const Bytes& data, std::size_t size) {
  Bytes out;
  if (!pxl::DecodeRle(data, size, &out).empty()) return std::nullopt;
  return out;
}

std::optional<Bytes> DeltaRows(const Bytes& data, std::size_t rows, std::size_t rowBytes,
                               Bytes& seed) {
  Bytes out;
  if (!pxl::DecodeDeltaRows(data, rows, rowBytes, seed, &out).empty()) return std::nullopt;
  return out;
}

struct RleCase {
  const char* name;
  const char* data;  // hex
  std::size_t size;
  std::optional<Bytes> rows;  // none: refused
};

TEST(Raster, RunLengthBlocks) {
  const RleCase cases[] = {
      {"literal run", "02 0A 0B 0C", 3, Bytes{0x0A, 0x0B, 0x0C}},
      {"repeat run", "FE 07", 3, Bytes{7, 7, 7}},
      {"no-operation byte skipped", "80 00 05 FF 01", 3, Bytes{5, 1, 1}},
      {"more bytes than announced", "01 01 02 03 04", 2, std::nullopt},
      {"literal past the end", "03 01 02", 4, std::nullopt},
      {"repeat without its byte", "FD", 4, std::nullopt},
      {"too few bytes", "00 09", 2, std::nullopt},
  };
  for (const RleCase& c : cases) {
    EXPECT_EQ(Rle(Hex(c.data), c.size), c.rows) << c.name;
  }
}

struct DeltaCase {
  const char* name;
  const char* data;  // hex
  std::size_t rows;
  std::optional<Bytes> decoded;  // none: refused
};

TEST(Raster, DeltaRowBlocksReplaceTheSeedRow) {
  // Rows of 4 bytes from a seed of 1 2 3 4; a command byte holds the
  // replacement count less one (high 3 bits) and the offset (low 5 bits).
  const DeltaCase cases[] = {
      {"one byte replaced at offset 1", "02 00 01 09", 1, Bytes{1, 9, 3, 4}},
      {"an empty row repeats the seed", "00 00 00 00", 2, Bytes{1, 2, 3, 4, 1, 2, 3, 4}},
      {"the second row starts from the first", "03 00 20 07 08  02 00 03 05", 2,
       Bytes{7, 8, 3, 4, 7, 8, 3, 5}},
      {"command writes past the row", "02 00 04 09", 1, std::nullopt},
      {"row count past the data", "05 00 01 09", 1, std::nullopt},
      {"replacement past the row's commands", "02 00 20 09", 1, std::nullopt},
      {"offset extension past the commands", "01 00 1F", 1, std::nullopt},
  };
  for (const DeltaCase& c : cases) {
    Bytes seed = {1, 2, 3, 4};
    EXPECT_EQ(DeltaRows(Hex(c.data), c.rows, 4, seed), c.decoded) << c.name;
  }
  Bytes shortSeed = {1, 2};
  EXPECT_EQ(DeltaRows(Hex("00 00"), 1, 4, shortSeed), (Bytes{0, 0, 0, 0}))
      << "a seed of another width starts a new image from zeros";
}

}  // namespace
