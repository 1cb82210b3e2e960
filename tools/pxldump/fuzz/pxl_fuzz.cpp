// Any bytes through the reader, the checker and the printer: none of them
// may read outside the input or fail on damaged jobs.
#include "pxl_raster.h"
#include "pxl_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  pxl::Job job = pxl::ReadJob(bytes);
  pxl::CheckJob(job, bytes);
  for (const pxl::Token& t : job.tokens) {
    pxl::FormatToken(t);
    pxl::CheckOperator(t, 3);
  }
  // The bytes as raster blocks, as the drawing readers of the tests decode
  // them: a few row shapes, the first byte choosing the row width.
  if (size > 0) {
    const std::size_t rowBytes = data[0] % 64 + 1;
    pxl::DecodeRleBlock(bytes.subspan(1), rowBytes * 3);
    std::vector<std::uint8_t> seed(rowBytes, 0);
    pxl::DecodeDeltaRowBlock(bytes.subspan(1), 3, rowBytes, seed);
  }
  return 0;
}
