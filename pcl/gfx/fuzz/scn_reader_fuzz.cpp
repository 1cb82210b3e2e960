// Scenario files are read from disk: any bytes must give calls or a clean
// refusal naming the line.
#include "scn_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Scenario scenario;
  std::string error;
  scn_Parse({data, size}, &scenario, &error);
  return 0;
}
