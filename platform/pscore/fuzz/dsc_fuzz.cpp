// The PostScript documents the page drawing produces, taken apart
// without trusting their structure.
#include "ps_dsc.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  pscore::SplitDocument(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  return 0;
}
