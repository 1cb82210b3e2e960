// The job-information block as the graphics library hands it back: texts
// that may fill their fields without an end, any position codes.
#include "sheet/ui_docevent.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::vector<BYTE> bytes(data, data + size);
  std::vector<UiJobInfoLine> lines;
  ui_BuildJobInfoLines(bytes.data(), bytes.size(), u" p.", &lines);
  return 0;
}
