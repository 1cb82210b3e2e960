// Fuzzes the reading of a printer's "FeatureKeyword" list: the list is
// printer data any program may have written, read only as far as its size.
#include "pg_commonui.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The list lies in a buffer of its own size, as read from the printer data.
  std::vector<BYTE> list(data, data + size);
  KeywordListed(list.data(), list.size(), "InstalledMemory");
  KeywordListed(list.data(), list.size(), "Option1");
  return 0;
}
