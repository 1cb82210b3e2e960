// Texts the pages take from the user: a paper dimension typed in either
// unit (read back through its own format), and a stamp text.
#include "pages/pg_stamp.h"
#include "pages/pg_userpaper.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 512) return 0;
  const WORD unit = data[0] & 1;
  std::vector<WCHAR> text;
  for (size_t i = 1; i + 1 < size; i += 2)
    text.push_back(static_cast<WCHAR>(data[i] | (data[i + 1] << 8)));
  text.push_back(0);
  const LONG value = pg_ParsePaperDimension(text.data(), unit);
  if (value >= 0) {
    WCHAR shown[32] = {};
    pg_FormatPaperDimension(value, shown, 32, unit);
    if (pg_ParsePaperDimension(shown, unit) != value) __builtin_trap();
  }
  pg_IsPrintableStampText(text.data());
  return 0;
}
