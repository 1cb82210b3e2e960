// The save-to-file folder and name come from the user's settings: any text
// must be walked and judged without a read outside it. The input is split
// at its first NUL character into the folder and the name.
#include "xl/out_savefile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {
int NoFolder(HMODULE, LPCWSTR) { return 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<WCHAR> text(size / 2 + 2, 0);
  std::memcpy(text.data(), data, size / 2 * 2);
  const WCHAR* folder = text.data();
  const WCHAR* name = folder;
  while (*name) ++name;
  ++name;
  out_IsSafeSavePath(folder, name);
  out_CreateFolderPathWith(nullptr, folder, NoFolder);
  return 0;
}
