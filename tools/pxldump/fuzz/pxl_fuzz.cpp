// Any bytes through the reader, the checker and the printer: none of them
// may read outside the input or fail on damaged jobs.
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
  return 0;
}
