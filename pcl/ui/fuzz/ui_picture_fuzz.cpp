// A bitmap resource as the resource container holds it: any header, colour
// table and rows, checked before a byte past them is read, and made into a
// device bitmap when it passes.
#include "controls/ui_picture.h"

#include <platform/win/gdi_draw.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  // A block of its own, aligned as a resource is.
  std::vector<uint64_t> block((size + 7) / 8 + 1);
  std::memcpy(block.data(), data, size);
  const auto* dib = reinterpret_cast<const BITMAPINFOHEADER*>(block.data());
  DWORD colours = 0;
  if (!ui_CheckPictureDib(dib, static_cast<DWORD>(size), &colours)) return 0;
  static HWND window = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 4, 4, nullptr, nullptr,
                                       nullptr, nullptr);
  HPALETTE palette = nullptr;
  HBITMAP bitmap = nullptr;
  // Any non-null module: the bitmap comes from memory.
  ui_CreateBitmapFromDib(reinterpret_cast<HMODULE>(1), window, dib, static_cast<DWORD>(size),
                         &palette, &bitmap);
  if (bitmap != nullptr) DeleteObject(bitmap);
  if (palette != nullptr) DeleteObject(palette);
  return 0;
}
