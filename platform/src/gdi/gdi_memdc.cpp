// Memory device contexts and the bitmaps they draw on: compatible bitmaps
// and DIB sections are engine bitmaps with a palette of their own.
#include "gdi/gdi_dc.h"
#include "system/state.h"

#include <platform/win32.h>

#include <mutex>

namespace plat::gdi {
namespace {

// The largest bitmap a caller may ask for.
constexpr ULONGLONG kMaxBitmapBytes = 1ull << 30;

// A bitmap object over a new engine bitmap with the given palette.
std::shared_ptr<Bitmap> MakeBitmap(SIZEL size, ULONG format, bool top_down,
                                   const EngPalette& palette) {
  // Rows are padded to whole 32-bit words: 33 pixels at 1 bit give (33 + 31) / 32 * 4 = 8 bytes.
  // The 64-bit arithmetic keeps a large width from wrapping before the limit is tested.
  const ULONGLONG row_bytes =
      (static_cast<ULONGLONG>(size.cx) * plat::BitmapFormatBits(format) + 31) / 32 * 4;
  // A negative width makes row_bytes meaningless, so the sign tests come first and short-circuit
  // the size test. A bitmap of exactly kMaxBitmapBytes passes, such as 16384 x 16384 at 32 bits.
  if (size.cx <= 0 || size.cy <= 0 ||
      row_bytes * static_cast<ULONGLONG>(size.cy) > kMaxBitmapBytes) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto bitmap = std::make_shared<Bitmap>();
  bitmap->surface = NewBitmap(size, format, top_down, 0, nullptr);
  if (bitmap->surface == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // EngCreatePalette gets a mutable pointer while the palette parameter is const, hence the copy.
  std::vector<ULONG> colors = palette.colors;
  bitmap->palette = EngCreatePalette(palette.mode, static_cast<ULONG>(colors.size()),
                                     colors.empty() ? nullptr : colors.data(), palette.masks[0],
                                     palette.masks[1], palette.masks[2]);
  bitmap->colors = palette.colors;
  // The engine surface and the Bitmap share one palette handle. The Bitmap owns it, and its
  // destructor deletes both.
  SurfaceOf(reinterpret_cast<HSURF>(bitmap->surface))->palette = bitmap->palette;
  return bitmap;
}

EngPalette Monochrome() {
  EngPalette palette;
  palette.mode = PAL_INDEXED;
  palette.colors = {RGB(0, 0, 0), RGB(255, 255, 255)};
  return palette;
}

// There is no colour table in this mode, so MakeBitmap passes a count of 0 and a null table.
EngPalette Bgr() {
  EngPalette palette;
  palette.mode = PAL_BGR;
  return palette;
}

// The 1x1 monochrome bitmap a new memory context holds.
std::mutex g_lock;
// Guarded by g_lock; null until the first request and again after a reset.
HGDIOBJ g_default_bitmap = nullptr;
const plat::ResetHook g_reset([] {
  std::lock_guard guard(g_lock);
  g_default_bitmap = nullptr;  // the reset closed its handle
});

// The lock is held from the test to the store, so two threads can't each create a default bitmap.
// A failed creation caches nothing and the next call tries again.
HGDIOBJ DefaultBitmap() {
  std::lock_guard guard(g_lock);
  if (g_default_bitmap == nullptr) {
    auto bitmap = MakeBitmap({1, 1}, BMF_1BPP, true, Monochrome());
    if (bitmap == nullptr) return nullptr;
    // This flag makes DeleteObject leave the shared handle open. The surface and the palette carry
    // flags of their own.
    bitmap->stock = true;
    SurfaceOf(reinterpret_cast<HSURF>(bitmap->surface))->stock = true;
    if (EngPalette* palette = PaletteOf(bitmap->palette)) palette->stock = true;
    g_default_bitmap = AddHandle(bitmap);
  }
  return g_default_bitmap;
}

}  // namespace
}  // namespace plat::gdi

using namespace plat::gdi;

extern "C" {

HDC WINAPI CreateCompatibleDC(HDC hdc) {
  // Null is accepted, but any other handle must resolve. Beyond this check hdc has no influence on
  // the new context.
  if (hdc != nullptr && DcOf(hdc) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ bitmap = DefaultBitmap();
  if (bitmap == nullptr) return nullptr;
  auto dc = std::make_shared<Dc>();
  dc->kind = Dc::Kind::kMemory;
  InitDcState(dc->state);
  // The pointer keeps the bitmap alive, while the handle is what SelectObject later returns as the
  // previous bitmap.
  dc->bitmap = ObjectAs<Bitmap>(bitmap, OBJ_BITMAP);
  dc->bitmap_handle = bitmap;
  dc->handle = reinterpret_cast<HDC>(AddHandle(dc));
  return dc->handle;
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height) {
  auto dc = DcOf(hdc);
  if (dc == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A zero dimension yields the shared stock bitmap, which DeleteObject leaves in place. Negative
  // sizes go on to MakeBitmap and fail there.
  if (width == 0 || height == 0) return static_cast<HBITMAP>(DefaultBitmap());
  std::shared_ptr<Bitmap> bitmap;
  // A memory context passes on the format and palette of its selected bitmap, so a fresh one,
  // still holding the 1-bit default, yields a monochrome bitmap.
  if (dc->kind == Dc::Kind::kMemory && dc->Target() != nullptr) {
    const SURFOBJ& so = *dc->Target();
    const EngPalette* palette = TargetPalette(*dc);
    bitmap =
        MakeBitmap({width, height}, so.iBitmapFormat, true, palette != nullptr ? *palette : Bgr());
  } else {
    bitmap = MakeBitmap({width, height}, BMF_32BPP, true, Bgr());
  }
  return bitmap != nullptr ? reinterpret_cast<HBITMAP>(AddHandle(bitmap)) : nullptr;
}

HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits,
                                HANDLE section, DWORD /*offset*/) {
  // Cleared first so that every failure below leaves the caller with a null pointer.
  if (bits != nullptr) *bits = nullptr;
  if (section != nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  auto dc = hdc != nullptr ? DcOf(hdc) : nullptr;
  // Stands in for the context's state when hdc is null or doesn't resolve; neither case is an
  // error here.
  DcState defaults;
  ULONG format = 0;
  EngPalette palette;
  if (!ReadDibHeader(info, usage, dc != nullptr ? dc->state : defaults, &format, &palette)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // The sign of biHeight gives the row order: -480 makes a top-down bitmap 480 rows high.
  auto bitmap = MakeBitmap({h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight}, format,
                           h.biHeight < 0, palette);
  if (bitmap == nullptr) return nullptr;
  // The caller gets the surface's own memory, so the pointer is good only until the bitmap is
  // destroyed.
  if (bits != nullptr) *bits = SurfaceOf(reinterpret_cast<HSURF>(bitmap->surface))->so.pvBits;
  return reinterpret_cast<HBITMAP>(AddHandle(bitmap));
}

}  // extern "C"
