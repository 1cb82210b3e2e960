// Fuzzes the readers of a stored private DEVMODE part: finding it behind a
// public DEVMODE, converting any version into the current one, reading
// every field and merging it into a default part.
#include "devmode.h"
#include "dmvalue.h"
#include "fuzz_heap.h"
#include "fuzz_root.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorn::fuzz::OwnRoot("ps_devmode");
  StartFuzzHeap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // As a public DEVMODE: the block holds what its sizes promise.
  if (size >= sizeof(DEVMODEW)) {
    DEVMODEW header{};
    std::memcpy(&header, data, sizeof(header));
    std::vector<BYTE> block(std::max<size_t>(size, size_t{header.dmSize} + header.dmDriverExtra), 0);
    std::memcpy(block.data(), data, size);
    FindPrivateDevmode(reinterpret_cast<DEVMODEW*>(block.data()));
  }
  // As a part of any version, converted into each target version.
  for (const char* version : {"0140", "0040", "0010"}) {
    OemPrivateDevmode target{};
    InitPrivateDevmode(&target);
    std::memcpy(target.version, version, 4);
    ConvertPrivateDevmode(&target, data, static_cast<DWORD>(size));
  }
  // As a current part: every field read, converted and merged.
  OemPrivateDevmode part{};
  std::memcpy(&part, data, std::min(size, sizeof(part)));
  int count = 0;
  const DevmodeField* rows = DevmodeFieldTable(&count);
  for (int i = 0; i < count; ++i) {
    BYTE value[256] = {};
    int type = 0;
    if (ReadDevmodeField(&rows[i], &part, &type, value, sizeof(value))) {
      BYTE text[256] = {};
      DevmodeValue::Convert(type, value, DMTYPE_KEYWORD, text, sizeof(text));
      DevmodeValue::Convert(type, value, DMTYPE_WSTRING, text, sizeof(text));
    }
  }
  OemPrivateDevmode target{};
  InitPrivateDevmode(&target);
  MergePrivateDevmode(&target, &part, sizeof(part));
  return 0;
}
