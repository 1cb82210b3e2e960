// Page-number lists as a user types them: any UTF-16 text, checked against
// a range and the list mode the first bytes choose; a taken list must join
// back into a text the parser takes again with the same numbers.
#include "pages/pg_pagelist.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 4096) return 0;
  const INT mode = data[0] % 3;
  const INT high = 1 + data[1] * 256 + data[2];
  std::vector<WCHAR> text((size - 3) / 2 + 1, 0);
  std::memcpy(text.data(), data + 3, (size - 3) / 2 * 2);
  WORD numbers[PNL_COUNT] = {};
  if (pnl_ParseNumbers(text.data(), 1, high, mode, numbers, PNL_COUNT) != PNL_OK) return 0;
  WCHAR joined[PNL_COUNT * 6 + 1] = {};
  pnl_JoinNumbers(joined, PNL_COUNT * 6 + 1, numbers, PNL_COUNT);
  WORD again[PNL_COUNT] = {};
  if (pnl_ParseNumbers(joined, 1, high, mode, again, PNL_COUNT) != PNL_OK ||
      std::memcmp(numbers, again, sizeof(numbers)) != 0)
    std::abort();
  return 0;
}
