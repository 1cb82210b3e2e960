// Fuzzes the resource file a module carries beside it: any bytes as the
// resources of a module loaded as data, then every resource of the common
// types found, read whole, and every string of the blocks there are.
#include "fuzz_root.h"

#include <platform/control.h>
#include <platform/win32.h>

#include <cstdint>
#include <vector>

namespace {

constexpr char16_t kModule[] = u"C:\\Fuzz\\fuzz.dll";

struct Seen {
  HMODULE module;
  unsigned sum = 0;
  std::vector<UINT> string_blocks;
};

BOOL CALLBACK OnName(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR param) {
  auto* seen = reinterpret_cast<Seen*>(param);
  HRSRC found = FindResourceW(module, name, type);
  if (found == nullptr) return TRUE;
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  DWORD size = SizeofResource(module, found);
  for (DWORD i = 0; bytes != nullptr && i < size; ++i) seen->sum += bytes[i];
  if (IS_INTRESOURCE(type) && reinterpret_cast<ULONG_PTR>(type) == 6 && IS_INTRESOURCE(name)) {
    seen->string_blocks.push_back(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)));
  }
  return TRUE;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorn::fuzz::OwnRoot("rsrc");
  // The module itself only has to look like a shared object: loaded as
  // data, only its resource file is read.
  const std::uint8_t elf[] = {0x7F, 'E', 'L', 'F'};
  vorn::fuzz::WriteHostFile(ctl::HostPath(kModule), elf, sizeof elf);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vorn::fuzz::WriteHostFile(ctl::HostPath(u"C:\\Fuzz\\fuzz.rsrc"), data, size);
  HMODULE module = LoadLibraryExW(kModule, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return 0;
  Seen seen{module, 0, {}};
  for (WORD type = 1; type <= 300; ++type) {
    EnumResourceNamesW(module, MAKEINTRESOURCEW(type), OnName, reinterpret_cast<LONG_PTR>(&seen));
  }
  EnumResourceNamesW(module, u"DATA", OnName, reinterpret_cast<LONG_PTR>(&seen));
  for (UINT block : seen.string_blocks) {
    for (UINT i = 0; i < 16 && block > 0; ++i) {
      UINT id = (block - 1) * 16 + i;
      WCHAR text[64];
      LoadStringW(module, id, text, 64);
      char ansi[8];
      LoadStringA(module, id, ansi, sizeof ansi);
      const WCHAR* in_place = nullptr;
      LoadStringW(module, id, reinterpret_cast<LPWSTR>(&in_place), 0);
    }
  }
  FreeLibrary(module);
  return 0;
}
