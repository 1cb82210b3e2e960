// Fuzzes the reader of property lines over any bytes: every line read is
// written again and must read back the same.
#include "fuzz_heap.h"
#include "fuzz_root.h"
#include "readers.h"

#include "ps_core.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorn::fuzz::OwnRoot("psrnd_property");
  StartFuzzHeap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly the bytes given, so that a read past them is caught.
  std::vector<char> bytes(data, data + size);
  size_t at = 0;
  while (at < bytes.size()) {
    char owner[81], name[81];
    DWORD type = 0, count = 0;
    BYTE* value = nullptr;
    size_t next = 0;
    if (ParseProperty(bytes.data() + at, bytes.size() - at, owner, name, &type, &count, &value,
                      &next) != S_OK) {
      break;
    }
    std::vector<char> line(2ull * count + 324);
    const size_t length = FormatPropertyLine(line.data(), line.size(), owner, name, count, value);
    if (length == 0) std::abort();
    char owner2[81], name2[81];
    DWORD type2 = 0, count2 = 0;
    BYTE* value2 = nullptr;
    size_t next2 = 0;
    if (ParseProperty(line.data(), length, owner2, name2, &type2, &count2, &value2, &next2) != S_OK ||
        count2 != count || std::strcmp(owner, owner2) != 0 ||
        (count != 0 && std::memcmp(value, value2, count) != 0)) {
      std::abort();
    }
    freeMem(value);
    freeMem(value2);
    if (next == 0) break;
    at += next;
  }
  return 0;
}
