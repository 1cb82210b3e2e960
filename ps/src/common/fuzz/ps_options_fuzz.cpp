// Fuzzes the readers of stored keyword data: the installed-option list of
// printer data, the product line of a PPD, the stored account items and
// keyword maps.
#include "fuzz_heap.h"
#include "fuzz_root.h"
#include "kwlist.h"
#include "pdvalue.h"
#include "ppd.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorn::fuzz::OwnRoot("ps_options");
  StartFuzzHeap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto length = static_cast<DWORD>(size);
  for (const char* keyword : {"QVHardDisk", "Option1", ""}) {
    char value[64] = {};
    FindInstalledOption(data, length, keyword, value, sizeof(value));
  }
  char product[256] = {};
  DWORD product_size = sizeof(product);
  ParsePpdProduct(reinterpret_cast<const char*>(data), length, product, &product_size);

  JobAccountInfo info{};
  InitJobAccountInfo(&info);
  std::vector<WCHAR> items(size / 2 + 1, 0);
  std::memcpy(items.data(), data, size / 2 * 2);
  ParseJobAccountInfo(items.data(), length / 2 * 2, &info);

  std::vector<char> multi(data, data + size);
  multi.resize(size + 2, 0);
  KeywordMap pairs(multi.data(), '=');
  pairs.GetValue("A");
  KeywordMap alternating(multi.data(), 0);
  alternating.GetValue("A");
  return 0;
}
