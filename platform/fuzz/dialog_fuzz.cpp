// Fuzzes what the window system reads of a module's resources: any bytes as
// a dialog template (made, shown and drawn when it is read), as an icon
// image and as a bitmap, each through the public calls that load them.
#include "fuzz_root.h"

#include "platform_shared/resource_format.h"

#include <platform/control.h>
#include <platform/win32.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr char16_t kModule[] = u"C:\\Fuzz\\fuzz.dll";

void Put32(std::vector<std::uint8_t>* out, size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A resource file holding the input three times: RT_BITMAP 1, RT_ICON 1 and
// RT_DIALOG 1 (entries sorted by type).
std::vector<std::uint8_t> ResourceFile(const std::uint8_t* data, size_t size) {
  const std::uint32_t types[] = {2, 3, 5};
  const size_t table = rsrc::kHeaderSize;
  size_t at = table + 3 * rsrc::kEntrySize;
  std::vector<std::uint8_t> out(at, 0);
  std::memcpy(out.data(), rsrc::kMagic, 4);
  out[rsrc::kHeaderVersion] = rsrc::kVersion;
  out[rsrc::kHeaderSizeField] = rsrc::kHeaderSize;
  Put32(&out, rsrc::kHeaderEntryCount, 3);
  Put32(&out, rsrc::kHeaderEntryOffset, static_cast<std::uint32_t>(table));
  Put32(&out, rsrc::kHeaderNamesOffset, static_cast<std::uint32_t>(at));
  for (int i = 0; i < 3; ++i) {
    while (out.size() % rsrc::kDataAlign != 0) out.push_back(0);
    const size_t entry = table + i * rsrc::kEntrySize;
    Put32(&out, entry + rsrc::kEntryType, types[i]);
    Put32(&out, entry + rsrc::kEntryName, 1);
    Put32(&out, entry + rsrc::kEntryDataOffset, static_cast<std::uint32_t>(out.size()));
    Put32(&out, entry + rsrc::kEntryDataSize, static_cast<std::uint32_t>(size));
    out.insert(out.end(), data, data + size);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorn::fuzz::OwnRoot("dialog");
  const std::uint8_t elf[] = {0x7F, 'E', 'L', 'F'};
  vorn::fuzz::WriteHostFile(ctl::HostPath(kModule), elf, sizeof elf);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  const auto file = ResourceFile(data, size);
  vorn::fuzz::WriteHostFile(ctl::HostPath(u"C:\\Fuzz\\fuzz.rsrc"), file.data(), file.size());
  HMODULE module = LoadLibraryExW(kModule, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return 0;
  if (HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(1))) DeleteObject(bitmap);
  if (HICON icon = LoadIconW(module, MAKEINTRESOURCEW(1))) DestroyIcon(icon);
  if (HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(1), nullptr, nullptr, 0)) {
    ctl::ReadWindow(dialog);
    ctl::DrawWindow(dialog);
    DestroyWindow(dialog);
  }
  FreeLibrary(module);
  return 0;
}
