// The display as the drivers' user interface sees it: a display context,
// device-dependent bitmaps made from DIBs and read back as bits, and the
// logical palettes an 8-bit picture brings.
#include "gdi_dc.h"
#include "gdi_engine.h"
#include "state.h"

#include <platform/win32.h>

#include <cstring>
#include <mutex>

namespace plat::gdi {
namespace {

// Hands out display contexts and moves bitmaps and palettes between handles and plain memory.
// CreateDisplayContext selects one shared 1x1 bitmap into a new context, CreateDIBitmap leaves the
// pixel conversion to StretchDIBits, and GetBitmapBits copies rows out in the layout BitmapRecord
// reports. SelectPalette puts a palette on a context, and RealizePalette then answers from it.
// g_lock covers the cached bitmap handle, which the reset hook clears so that the next display
// context makes a new one.
std::mutex g_lock;
HGDIOBJ g_display_bitmap = nullptr;
const plat::ResetHook g_reset([] {
  std::lock_guard guard(g_lock);
  g_display_bitmap = nullptr;  // the reset closed its handle
});

// The 1x1 32-bit bitmap a display context starts with (a stock object).
HGDIOBJ DisplayBitmap() {
  std::lock_guard guard(g_lock);
  if (g_display_bitmap == nullptr) {
    HDC screen = CreateCompatibleDC(nullptr);
    if (screen == nullptr) return nullptr;
    // A compatible bitmap of a context without a colour bitmap is 32-bit.
    auto dc = DcOf(screen);
    dc->bitmap = nullptr;
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 1, 1);
    DeleteDC(screen);
    auto object = ObjectAs<Bitmap>(bitmap, OBJ_BITMAP);
    if (object == nullptr) return nullptr;
    // Marked as stock before the handle is cached. A failure above leaves the cache null, so the
    // next call tries again.
    object->stock = true;
    g_display_bitmap = bitmap;
  }
  return g_display_bitmap;
}

}  // namespace

HDC CreateDisplayContext() {
  HGDIOBJ bitmap = DisplayBitmap();
  if (bitmap == nullptr) return nullptr;
  HDC hdc = CreateCompatibleDC(nullptr);
  if (hdc == nullptr) return nullptr;
  SelectObject(hdc, bitmap);
  return hdc;
}

bool BitmapRecord(const Bitmap& bitmap, BITMAP* record) {
  SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bitmap.surface));
  if (so == nullptr) return false;
  // Rows are padded to 16 bits: 3 pixels of 24 bits are 72 bits, (72 + 15) / 16 = 5 words, so 10
  // bytes. A DIB row would be padded to 32 bits instead.
  const ULONG bits = FormatBits(so->iBitmapFormat);
  *record = BITMAP{0,
                   so->sizlBitmap.cx,
                   so->sizlBitmap.cy,
                   static_cast<LONG>((static_cast<ULONG>(so->sizlBitmap.cx) * bits + 15) / 16 * 2),
                   1,
                   static_cast<WORD>(bits),
                   nullptr};
  EngUnlockSurface(so);
  return true;
}

}  // namespace plat::gdi

using namespace plat::gdi;

extern "C" {

HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init,
                              const void* bits, const BITMAPINFO* info, UINT usage) {
  // INT32_MIN is refused because its negation below would not fit in an int.
  if (DcOf(hdc) == nullptr || header == nullptr || header->biWidth <= 0 ||
      header->biHeight == 0 || header->biHeight == INT32_MIN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const int width = header->biWidth;
  const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  HBITMAP bitmap = CreateCompatibleBitmap(hdc, width, height);
  // Without CBM_INIT the bitmap is returned as created, and bits and info are not looked at.
  if (bitmap == nullptr || (init & CBM_INIT) == 0) return bitmap;
  if (bits == nullptr || info == nullptr) {
    DeleteObject(bitmap);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HDC target = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(target, bitmap);
  const int drawn = StretchDIBits(target, 0, 0, width, height, 0, 0, info->bmiHeader.biWidth,
                                  height, bits, info, usage, SRCCOPY);
  // The bitmap is taken out of the temporary context first, so it is not selected anywhere when it
  // is deleted or returned.
  SelectObject(target, old);
  DeleteDC(target);
  if (drawn <= 0) {
    DeleteObject(bitmap);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return bitmap;
}

LONG WINAPI GetBitmapBits(HBITMAP handle, LONG size, LPVOID bits) {
  auto bitmap = ObjectAs<Bitmap>(handle, OBJ_BITMAP);
  if (bitmap == nullptr || size < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  BITMAP record{};
  if (!BitmapRecord(*bitmap, &record)) return 0;
  SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bitmap->surface));
  if (so == nullptr) return 0;
  const LONG rowBytes = record.bmWidthBytes;
  // Bytes of a row that hold pixels; the rest up to rowBytes is zeroed. For 3 pixels of 24 bits
  // that is 9 bytes of pixels and 1 of padding.
  const LONG used = (record.bmWidth * record.bmBitsPixel + 7) / 8;
  LONG copied = 0;
  auto* out = static_cast<BYTE*>(bits);
  for (LONG y = 0; y < record.bmHeight && bits != nullptr; ++y) {
    // Whole rows or nothing: with 10-byte rows and a size of 25, two rows are copied and 20 is
    // returned.
    if (copied + rowBytes > size) break;
    // lDelta is signed, so a surface stored bottom-up is still read from its top row down.
    const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + static_cast<LONGLONG>(y) * so->lDelta;
    std::memcpy(out + copied, row, static_cast<size_t>(used));
    std::memset(out + copied + used, 0, static_cast<size_t>(rowBytes - used));
    copied += rowBytes;
  }
  EngUnlockSurface(so);
  // A null buffer asks for the size needed, whatever size says.
  return bits == nullptr ? rowBytes * record.bmHeight : copied;
}

HPALETTE WINAPI CreatePalette(const LOGPALETTE* log) {
  if (log == nullptr || log->palVersion != 0x300 || log->palNumEntries > 256) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto palette = std::make_shared<Palette>();
  // The entries are copied, so the caller may free the LOGPALETTE afterwards.
  palette->entries.assign(log->palPalEntry, log->palPalEntry + log->palNumEntries);
  return reinterpret_cast<HPALETTE>(plat::AddHandle(palette));
}

HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE palette, BOOL) {
  auto dc = DcOf(hdc);
  if (dc == nullptr || ObjectAs<Palette>(palette, OBJ_PAL) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A null palette on the context stands for the default one, so the caller gets a real handle to
  // select back later.
  HPALETTE old = dc->palette != nullptr ? dc->palette : DefaultPalette();
  dc->palette = palette;
  return old;
}

UINT WINAPI RealizePalette(HDC hdc) {
  auto dc = DcOf(hdc);
  if (dc == nullptr) return GDI_ERROR;
  // Only a device of 8 bits or fewer per pixel has a palette to map into.
  SURFOBJ* so = dc->Target();
  if (so == nullptr || FormatBits(so->iBitmapFormat) > 8) return 0;
  auto palette = ObjectAs<Palette>(dc->palette, OBJ_PAL);
  return palette != nullptr ? static_cast<UINT>(palette->entries.size()) : 0;
}

UINT WINAPI GetPaletteEntries(HPALETTE handle, UINT start, UINT count, LPPALETTEENTRY entries) {
  auto palette = ObjectAs<Palette>(handle, OBJ_PAL);
  if (palette == nullptr) return 0;
  const UINT total = static_cast<UINT>(palette->entries.size());
  if (entries == nullptr) return total;
  if (start >= total) return 0;
  // The check above keeps the subtraction from wrapping: of 256 entries, start 250 and count 10
  // give 6.
  const UINT n = std::min(count, total - start);
  std::memcpy(entries, palette->entries.data() + start, n * sizeof(PALETTEENTRY));
  return n;
}

}  // extern "C"
