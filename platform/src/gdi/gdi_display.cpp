// The display as the drivers' user interface sees it: a display context,
// device-dependent bitmaps made from DIBs and read back as bits, and the
// logical palettes an 8-bit picture brings.
#include "gdi/gdi_dc.h"
#include "gdi/gdi_engine.h"
#include "system/state.h"

#include <platform/win32.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace plat::gdi {
namespace {

// Provides display contexts, converts bitmaps to and from DIB bits, and keeps logical palettes. A
// display context is a memory context with a shared 1 x 1 bitmap selected, made on first use and
// guarded by the lock here. The DIB functions mostly work through a temporary compatible context:
// they select the bitmap, draw or read pixels, put the old bitmap back and delete the context.
// BitmapRecord gives them the size and depth of the bitmap.
std::mutex g_lock;
HGDIOBJ g_display_bitmap = nullptr;
const plat::ResetHook g_reset([] {
  std::lock_guard guard(g_lock);
  g_display_bitmap = nullptr;  // the reset closed its handle
});

// The 1x1 32-bit bitmap a display context starts with (a stock object).
HGDIOBJ DisplayBitmap() {
  // Held during creation as well, so two threads asking at once share one bitmap.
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
    object->stock = true;
    // Stored only once everything has worked; after a failure the next call tries again.
    g_display_bitmap = bitmap;
  }
  return g_display_bitmap;
}

// The colour table an 8-bit read hands out: the 6 x 6 x 6 cube, then black.
void CubeTable(RGBQUAD* table) {
  // Red changes slowest and blue fastest, in steps of 51. Entry 47 splits into levels 1, 1, 5: red
  // 51, green 51, blue 255. Entries from 216 on are black.
  for (int i = 0; i < 256; ++i) {
    const int level[3] = {i / 36, (i / 6) % 6, i % 6};
    const bool cube = i < 216;
    table[i] = RGBQUAD{static_cast<BYTE>(cube ? level[2] * 51 : 0),
                       static_cast<BYTE>(cube ? level[1] * 51 : 0),
                       static_cast<BYTE>(cube ? level[0] * 51 : 0), 0};
  }
}

// The inverse of CubeTable, so both must keep the same order. Each channel is rounded to the
// nearest step: 76 gives 1, 77 gives 2 and 255 gives 5, so the index is at most 215.
BYTE NearestCubeEntry(COLORREF color) {
  auto step = [](int channel) { return (channel + 25) / 51; };
  return static_cast<BYTE>(step(GetRValue(color)) * 36 + step(GetGValue(color)) * 6 +
                           step(GetBValue(color)));
}

}  // namespace

// Each call makes a new context, which the caller has to delete; only the bitmap in it is shared.
HDC CreateDisplayContext() {
  HGDIOBJ bitmap = DisplayBitmap();
  if (bitmap == nullptr) return nullptr;
  HDC hdc = CreateCompatibleDC(nullptr);
  if (hdc == nullptr) return nullptr;
  SelectObject(hdc, bitmap);
  return hdc;
}

// Rows are reported as padded to 16 bits, whatever the surface's own stride is: 3 pixels of 24
// bits are 72 bits, rounded up to 10 bytes. The pixel pointer is left null.
bool BitmapRecord(const Bitmap& bitmap, BITMAP* record) {
  SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bitmap.surface));
  if (so == nullptr) return false;
  const ULONG bits = plat::BitmapFormatBits(so->iBitmapFormat);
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
  // INT32_MIN is refused because its negation below would overflow.
  if (DcOf(hdc) == nullptr || header == nullptr || header->biWidth <= 0 ||
      header->biHeight == 0 || header->biHeight == INT32_MIN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const int width = header->biWidth;
  const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  HBITMAP bitmap = CreateCompatibleBitmap(hdc, width, height);
  // Without CBM_INIT the bitmap is returned as made, and `bits` and `info` are not looked at.
  if (bitmap == nullptr || (init & CBM_INIT) == 0) return bitmap;
  if (bits == nullptr || info == nullptr) {
    DeleteObject(bitmap);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HDC target = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(target, bitmap);
  // The source width comes from `info` and the target width from `header`, so a difference between
  // them stretches the picture. The height is the header's on both sides.
  const int drawn = StretchDIBits(target, 0, 0, width, height, 0, 0, info->bmiHeader.biWidth,
                                  height, bits, info, usage, SRCCOPY);
  SelectObject(target, old);
  DeleteDC(target);
  // Covers both zero lines and a negative error value; the new bitmap is deleted so that the
  // caller is not left with an empty one.
  if (drawn <= 0) {
    DeleteObject(bitmap);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return bitmap;
}

// Returns the bytes copied, or with null `bits` the size needed for the whole bitmap.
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
  // The bytes that hold pixels, without the padding. For 3 pixels of 24 bits that is 9 of the 10
  // row bytes, and the last one is written as zero.
  const LONG used = (record.bmWidth * record.bmBitsPixel + 7) / 8;
  LONG copied = 0;
  auto* out = static_cast<BYTE*>(bits);
  for (LONG y = 0; y < record.bmHeight && bits != nullptr; ++y) {
    // Only whole rows are copied: with rows of 10 bytes a size of 25 yields 20.
    if (copied + rowBytes > size) break;
    // The surface has its own stride, hence the copy row by row. The wider type keeps the product
    // from overflowing.
    const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + static_cast<LONGLONG>(y) * so->lDelta;
    std::memcpy(out + copied, row, static_cast<size_t>(used));
    std::memset(out + copied + used, 0, static_cast<size_t>(rowBytes - used));
    copied += rowBytes;
  }
  EngUnlockSurface(so);
  return bits == nullptr ? rowBytes * record.bmHeight : copied;
}

// Works in three ways. Null `bits` and a zero bit count fill in the header and return 1; null
// `bits` with a bit count set completes the header for that format and returns the height;
// otherwise rows are converted and their number is returned.
int WINAPI GetDIBits(HDC hdc, HBITMAP handle, UINT start, UINT lines, LPVOID bits,
                     BITMAPINFO* info, UINT usage) {
  auto bitmap = ObjectAs<Bitmap>(handle, OBJ_BITMAP);
  BITMAP record{};
  if (DcOf(hdc) == nullptr || bitmap == nullptr || info == nullptr ||
      info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || usage != DIB_RGB_COLORS ||
      !BitmapRecord(*bitmap, &record)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (bits == nullptr && h.biBitCount == 0) {
    h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), record.bmWidth, record.bmHeight, 1,
                         record.bmBitsPixel, BI_RGB, 0, 0, 0, 0, 0};
    h.biSizeImage = static_cast<DWORD>(
        AlignedRowBytes(record.bmBitsPixel == 1 ? BMF_1BPP : BMF_32BPP, record.bmWidth) *
        record.bmHeight);
    return 1;
  }
  if ((h.biBitCount != 8 && h.biBitCount != 24 && h.biBitCount != 32) ||
      h.biCompression != BI_RGB) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const LONG width = record.bmWidth;
  const LONG height = record.bmHeight;
  const ULONG format = h.biBitCount == 8 ? BMF_8BPP : h.biBitCount == 24 ? BMF_24BPP : BMF_32BPP;
  const LONG rowBytes = AlignedRowBytes(format, width);
  // Read before biHeight is overwritten below, as the caller's sign chooses the row order and has
  // to be kept.
  const bool topDown = h.biHeight < 0;
  h.biWidth = width;
  h.biHeight = topDown ? -height : height;
  h.biPlanes = 1;
  h.biSizeImage = static_cast<DWORD>(rowBytes * height);
  h.biClrUsed = 0;
  // Writes 256 colours behind the header, so an 8-bit caller needs room for them even when it only
  // asks for the size.
  if (h.biBitCount == 8) CubeTable(info->bmiColors);
  if (bits == nullptr) return static_cast<int>(height);
  // Checked before the subtraction below, which is unsigned and would wrap. With height 100, start
  // 90 and 20 lines asked, 10 are read.
  if (start >= static_cast<UINT>(height)) return 0;
  const UINT count = std::min<UINT>(lines, static_cast<UINT>(height) - start);
  // Pixels are read through a context of the bitmap's own.
  HDC reader = CreateCompatibleDC(hdc);
  if (reader == nullptr) return 0;
  HGDIOBJ old = SelectObject(reader, handle);
  auto* out = static_cast<BYTE*>(bits);
  for (UINT n = 0; n < count; ++n) {
    const UINT line = start + n;  // in the DIB's own row order
    const LONG y = topDown ? static_cast<LONG>(line) : height - 1 - static_cast<LONG>(line);
    BYTE* row = out + static_cast<size_t>(n) * static_cast<size_t>(rowBytes);
    // Clears the padding at the row's end and the fourth byte of 32-bit pixels, which the loop
    // does not write.
    std::memset(row, 0, static_cast<size_t>(rowBytes));
    for (LONG x = 0; x < width; ++x) {
      const COLORREF color = ::GetPixel(reader, x, y);
      if (h.biBitCount == 8) {
        row[x] = NearestCubeEntry(color);
      } else {
        BYTE* pixel = row + x * (h.biBitCount / 8);
        pixel[0] = GetBValue(color);
        pixel[1] = GetGValue(color);
        pixel[2] = GetRValue(color);
      }
    }
  }
  SelectObject(reader, old);
  DeleteDC(reader);
  return static_cast<int>(count);
}

// A null `hdc` is accepted, but one that is not null must be a valid context. Errors from drawing
// come back as 0, never as a negative number.
int WINAPI SetDIBits(HDC hdc, HBITMAP handle, UINT start, UINT lines, const void* bits,
                     const BITMAPINFO* info, UINT usage) {
  auto bitmap = ObjectAs<Bitmap>(handle, OBJ_BITMAP);
  BITMAP record{};
  if (bitmap == nullptr || bits == nullptr || info == nullptr || !BitmapRecord(*bitmap, &record) ||
      (hdc != nullptr && DcOf(hdc) == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  HDC writer = CreateCompatibleDC(hdc);
  if (writer == nullptr) return 0;
  HGDIOBJ old = SelectObject(writer, handle);
  const LONG height = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight
                                                   : info->bmiHeader.biHeight;
  const int drawn = SetDIBitsToDevice(writer, 0, 0, static_cast<DWORD>(info->bmiHeader.biWidth),
                                      static_cast<DWORD>(height), 0, 0, start, lines, bits, info,
                                      usage);
  SelectObject(writer, old);
  DeleteDC(writer);
  return drawn > 0 ? drawn : 0;
}

// Reads the bitmap into a packed 32-bit DIB and makes a DIB pattern brush from it. At this depth
// no colour table is needed, so the pixels directly follow the header, and rows of 4 bytes per
// pixel need no padding.
HBRUSH WINAPI CreatePatternBrush(HBITMAP handle) {
  auto bitmap = ObjectAs<Bitmap>(handle, OBJ_BITMAP);
  BITMAP record{};
  if (bitmap == nullptr || !BitmapRecord(*bitmap, &record)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HDC screen = CreateDisplayContext();
  if (screen == nullptr) return nullptr;
  const size_t rowBytes = static_cast<size_t>(record.bmWidth) * 4;
  std::vector<BYTE> packed(sizeof(BITMAPINFOHEADER) + rowBytes * static_cast<size_t>(record.bmHeight));
  auto* info = reinterpret_cast<BITMAPINFO*>(packed.data());
  info->bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), record.bmWidth, record.bmHeight, 1,
                                     32, BI_RGB, 0, 0, 0, 0, 0};
  const int read = GetDIBits(screen, handle, 0, static_cast<UINT>(record.bmHeight),
                             packed.data() + sizeof(BITMAPINFOHEADER), info, DIB_RGB_COLORS);
  DeleteDC(screen);
  // A bitmap read only in part makes no brush.
  if (read != record.bmHeight) return nullptr;
  return CreateDIBPatternBrushPt(packed.data(), DIB_RGB_COLORS);
}

DWORD WINAPI GetLayout(HDC hdc) {
  if (DcOf(hdc) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return GDI_ERROR;
  }
  return 0;
}

HPALETTE WINAPI CreatePalette(const LOGPALETTE* log) {
  if (log == nullptr || log->palVersion != 0x300 || log->palNumEntries > 256) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto palette = std::make_shared<Palette>();
  // The entries are copied, so the caller may free its LOGPALETTE afterwards.
  palette->entries.assign(log->palPalEntry, log->palPalEntry + log->palNumEntries);
  return reinterpret_cast<HPALETTE>(plat::AddHandle(palette));
}

HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE palette, BOOL) {
  auto dc = DcOf(hdc);
  if (dc == nullptr || ObjectAs<Palette>(palette, OBJ_PAL) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HPALETTE old = dc->palette != nullptr ? dc->palette : DefaultPalette();
  // Only the handle is kept, not a reference. RealizePalette looks it up again and answers 0 if it
  // no longer names a palette.
  dc->palette = palette;
  return old;
}

UINT WINAPI RealizePalette(HDC hdc) {
  auto dc = DcOf(hdc);
  if (dc == nullptr) return GDI_ERROR;
  // Only a device of 8 bits or fewer per pixel has a palette to map into.
  SURFOBJ* so = dc->Target();
  if (so == nullptr || plat::BitmapFormatBits(so->iBitmapFormat) > 8) return 0;
  auto palette = ObjectAs<Palette>(dc->palette, OBJ_PAL);
  return palette != nullptr ? static_cast<UINT>(palette->entries.size()) : 0;
}

// With null `entries` it returns the total number, whatever `start` and `count` are.
UINT WINAPI GetPaletteEntries(HPALETTE handle, UINT start, UINT count, LPPALETTEENTRY entries) {
  auto palette = ObjectAs<Palette>(handle, OBJ_PAL);
  if (palette == nullptr) return 0;
  const UINT total = static_cast<UINT>(palette->entries.size());
  if (entries == nullptr) return total;
  if (start >= total) return 0;
  // Limits the copy to what is there: from 16 entries, start 10 and count 20 give 6.
  const UINT n = std::min(count, total - start);
  std::memcpy(entries, palette->entries.data() + start, n * sizeof(PALETTEENTRY));
  return n;
}

}  // extern "C"
