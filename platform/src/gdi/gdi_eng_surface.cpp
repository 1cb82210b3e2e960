// Engine surfaces, bitmaps and palettes: the registries behind HSURF and
// HPALETTE, pixel access in every BMF_ format, and EngEraseSurface.
#include "gdi/gdi_engine.h"
#include "gdi/gdi_dc.h"
#include "system/state.h"

#include <platform/win/errors.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace plat::gdi {
namespace {

// Keeps engine surfaces and palettes in two maps, each keyed by the address of the record, which
// also serves as the handle. The create calls fill a record and then register it; the delete calls
// erase it, which frees it. Lookups go through SurfaceOf and PaletteOf, and pixel access works
// from pvScan0 and lDelta in the SURFOBJ. One mutex guards both maps and the surface counter, but
// it is released before a lookup's raw pointer is used, so such a pointer lasts only as long as
// its record.
std::recursive_mutex g_lock;
std::map<void*, std::unique_ptr<EngSurface>> g_surfaces;
std::map<void*, std::unique_ptr<EngPalette>> g_palettes;
ULONG g_uniq = 1;

}  // namespace

void ResetEngine() {
  std::lock_guard lock(g_lock);
  // Frees stock records along with the others, so earlier handles and record pointers must not be
  // used afterwards. g_uniq isn't rewound, so numbering carries on across a reset.
  g_surfaces.clear();
  g_palettes.clear();
}

namespace {
ResetHook g_reset([] { ResetEngine(); });
}

LONG AlignedRowBytes(ULONG format, LONG width) {
  // Widened to 64 bits before multiplying so a large width can't overflow. For 24 bits and width
  // 5: 120 bits round up to 4 words, giving 16 bytes.
  const LONGLONG bits = static_cast<LONGLONG>(width) * plat::BitmapFormatBits(format);
  return static_cast<LONG>(((bits + 31) / 32) * 4);
}

EngSurface* SurfaceOf(HSURF handle) {
  std::lock_guard lock(g_lock);
  auto it = g_surfaces.find(handle);
  return it == g_surfaces.end() ? nullptr : it->second.get();
}

EngSurface* SurfaceOf(SURFOBJ* so) {
  if (so == nullptr) return nullptr;
  EngSurface* surface = SurfaceOf(so->hsurf);
  // The address check refuses a copy of a SURFOBJ: the copy carries a registered hsurf but isn't
  // the one inside the record. The pointer is dereferenced first, so it must be readable.
  return surface != nullptr && &surface->so == so ? surface : nullptr;
}

EngPalette* PaletteOf(HPALETTE handle) {
  std::lock_guard lock(g_lock);
  auto it = g_palettes.find(handle);
  return it == g_palettes.end() ? nullptr : it->second.get();
}

HBITMAP NewBitmap(SIZEL size, ULONG format, bool top_down, LONG row_bytes, void* bits) {
  if (plat::BitmapFormatBits(format) == 0 || size.cx <= 0 || size.cy <= 0 || size.cx > 0x100000 ||
      size.cy > 0x100000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const LONG min_row = AlignedRowBytes(format, size.cx);
  if (row_bytes == 0) row_bytes = min_row;
  // A caller's stride may be unaligned but must hold a whole row: 5 pixels at 24 bits need 15
  // bytes, so 15 passes although the aligned size is 16.
  if (row_bytes < (static_cast<LONGLONG>(size.cx) * plat::BitmapFormatBits(format) + 7) / 8) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const ULONGLONG total = static_cast<ULONGLONG>(row_bytes) * static_cast<ULONGLONG>(size.cy);
  if (total > 0x7FFFFFFF) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto surface = std::make_unique<EngSurface>();
  BYTE* pixels = static_cast<BYTE*>(bits);
  // Without caller memory the record owns zeroed pixels. Otherwise the pointer is kept as is, and
  // the caller's buffer must outlive the surface.
  if (pixels == nullptr) {
    surface->owned.assign(total, 0);
    pixels = surface->owned.data();
  }
  SURFOBJ& so = surface->so;
  so.sizlBitmap = size;
  so.cjBits = static_cast<ULONG>(total);
  so.pvBits = pixels;
  so.iBitmapFormat = format;
  so.iType = STYPE_BITMAP;
  so.fjBitmap = top_down ? BMF_TOPDOWN : 0;
  if (top_down) {
    so.pvScan0 = pixels;
    so.lDelta = row_bytes;
  } else {
    // Bottom-up: scan 0 is the last row in memory and the stride is negative. With 3 rows of 16
    // bytes, pvScan0 is pixels + 32, and y = 2 lands on pixels + 0. Pixel access therefore needs
    // no direction test.
    so.pvScan0 = pixels + static_cast<size_t>(row_bytes) * (size.cy - 1);
    so.lDelta = -row_bytes;
  }
  std::lock_guard lock(g_lock);
  so.iUniq = g_uniq++;
  so.hsurf = reinterpret_cast<HSURF>(surface.get());
  // Taken before the move, which leaves the unique_ptr null.
  void* key = surface.get();
  g_surfaces[key] = std::move(surface);
  return reinterpret_cast<HBITMAP>(key);
}

// Does no bounds check; the caller must keep x and y inside sizlBitmap.
ULONG GetPixel(const SURFOBJ& so, LONG x, LONG y) {
  const BYTE* row = static_cast<const BYTE*>(so.pvScan0) + static_cast<ptrdiff_t>(y) * so.lDelta;
  switch (so.iBitmapFormat) {
    case BMF_1BPP:
      // The leftmost pixel is the top bit: x = 10 reads byte 1, shifted right by 5.
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case BMF_4BPP:
      return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    case BMF_8BPP:
      return row[x];
    case BMF_16BPP:
      return row[2 * x] | (row[2 * x + 1] << 8);
    case BMF_24BPP:
      return row[3 * x] | (row[3 * x + 1] << 8) | (static_cast<ULONG>(row[3 * x + 2]) << 16);
    case BMF_32BPP: {
      ULONG v;
      // Copied bytewise because a caller's buffer or stride may leave the pixel unaligned.
      std::memcpy(&v, row + 4 * x, 4);
      return v;
    }
    default:
      return 0;
  }
}

// Mirrors GetPixel, also without a bounds check. Value bits above the pixel's depth are dropped.
void PutPixel(SURFOBJ& so, LONG x, LONG y, ULONG v) {
  BYTE* row = static_cast<BYTE*>(so.pvScan0) + static_cast<ptrdiff_t>(y) * so.lDelta;
  switch (so.iBitmapFormat) {
    case BMF_1BPP: {
      const BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
      // Pixels sharing the byte must survive, so only the selected bit changes.
      row[x >> 3] = static_cast<BYTE>((v & 1) ? row[x >> 3] | bit : row[x >> 3] & ~bit);
      break;
    }
    case BMF_4BPP:
      row[x >> 1] = static_cast<BYTE>((x & 1) ? (row[x >> 1] & 0xF0) | (v & 0x0F)
                                              : (row[x >> 1] & 0x0F) | (v << 4));
      break;
    case BMF_8BPP:
      row[x] = static_cast<BYTE>(v);
      break;
    case BMF_16BPP:
      row[2 * x] = static_cast<BYTE>(v);
      row[2 * x + 1] = static_cast<BYTE>(v >> 8);
      break;
    case BMF_24BPP:
      row[3 * x] = static_cast<BYTE>(v);
      row[3 * x + 1] = static_cast<BYTE>(v >> 8);
      row[3 * x + 2] = static_cast<BYTE>(v >> 16);
      break;
    case BMF_32BPP:
      std::memcpy(row + 4 * x, &v, 4);
      break;
    default:
      break;
  }
}

ULONG Rop3(BYTE rop3, ULONG p, ULONG s, ULONG d) {
  // Bit i of the ROP3 is the result for pattern bit (i>>2)&1, source bit
  // (i>>1)&1 and destination bit i&1; combine the eight minterms bitwise.
  ULONG result = 0;
  for (int i = 0; i < 8; ++i) {
    // 0xF0 sets bits 4 to 7, the terms containing p, and so yields p; 0xCC likewise yields s.
    // Inverted terms can set bits above the pixel depth, which PutPixel discards.
    if (rop3 & (1 << i)) result |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return result;
}

// Objects that live with the process (stock bitmaps) are not counted: a
// caller can neither make nor leak them.
size_t LiveSurfaces() {
  std::lock_guard lock(g_lock);
  return static_cast<size_t>(std::count_if(g_surfaces.begin(), g_surfaces.end(),
                                           [](const auto& s) { return !s.second->stock; }));
}
size_t LivePalettes() {
  std::lock_guard lock(g_lock);
  return static_cast<size_t>(std::count_if(g_palettes.begin(), g_palettes.end(),
                                           [](const auto& p) { return !p.second->stock; }));
}

}  // namespace plat::gdi

using namespace plat::gdi;

extern "C" {

// Registers a record with no pixel memory: pvScan0 stays null, so GetPixel and PutPixel must not
// be used on it.
HSURF WINAPI EngCreateDeviceSurface(DHSURF dhsurf, SIZEL size, ULONG format) {
  if (plat::BitmapFormatBits(format) == 0 || size.cx <= 0 || size.cy <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto surface = std::make_unique<EngSurface>();
  SURFOBJ& so = surface->so;
  so.dhsurf = dhsurf;
  so.sizlBitmap = size;
  so.iBitmapFormat = format;
  so.iType = STYPE_DEVICE;
  std::lock_guard lock(g_lock);
  so.iUniq = g_uniq++;
  so.hsurf = reinterpret_cast<HSURF>(surface.get());
  void* key = surface.get();
  g_surfaces[key] = std::move(surface);
  return reinterpret_cast<HSURF>(key);
}

BOOL WINAPI EngAssociateSurface(HSURF handle, HDEV hdev, FLONG hooks) {
  EngSurface* surface = SurfaceOf(handle);
  Device* device = DeviceOf(hdev);
  // Both handles are checked before anything is written, so a failed call leaves the surface as it
  // was.
  if (surface == nullptr || device == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  surface->device = device;
  surface->hooks = hooks;
  surface->so.hdev = hdev;
  surface->so.dhpdev = device->dhpdev;
  return TRUE;
}

BOOL WINAPI EngDeleteSurface(HSURF handle) {
  std::lock_guard lock(g_lock);
  auto it = g_surfaces.find(handle);
  if (it == g_surfaces.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Destroys the record and any pixels it owns, ending the life of pointers from EngLockSurface.
  // Pixels supplied by the caller are left alone.
  g_surfaces.erase(it);
  return TRUE;
}

// Here width is the row stride in bytes, not pixels; 0 lets NewBitmap compute the aligned stride.
// Direction comes from the flag, so a negative stride is refused.
HBITMAP WINAPI EngCreateBitmap(SIZEL size, LONG width, ULONG format, FLONG flags, PVOID bits) {
  if (width < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return NewBitmap(size, format, (flags & BMF_TOPDOWN) != 0, width, bits);
}

// Takes no lock and keeps no count, which is why EngUnlockSurface has nothing to undo. An unknown
// handle gives null without setting the last error.
SURFOBJ* WINAPI EngLockSurface(HSURF handle) {
  EngSurface* surface = SurfaceOf(handle);
  return surface == nullptr ? nullptr : &surface->so;
}

void WINAPI EngUnlockSurface(SURFOBJ*) {}

HPALETTE WINAPI EngCreatePalette(ULONG mode, ULONG count, ULONG* colors, FLONG red, FLONG green,
                                 FLONG blue) {
  auto palette = std::make_unique<EngPalette>();
  palette->mode = mode;
  switch (mode) {
    case PAL_INDEXED:
      if (count == 0 || count > 65536 || colors == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      // The colours are copied, so the caller may release its array after the call.
      palette->colors.assign(colors, colors + count);
      break;
    case PAL_BITFIELDS:
      palette->masks[0] = red;
      palette->masks[1] = green;
      palette->masks[2] = blue;
      break;
    case PAL_RGB:
    case PAL_BGR:
    case PAL_CMYK:
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
  std::lock_guard lock(g_lock);
  void* key = palette.get();
  g_palettes[key] = std::move(palette);
  return reinterpret_cast<HPALETTE>(key);
}

BOOL WINAPI EngDeletePalette(HPALETTE handle) {
  std::lock_guard lock(g_lock);
  if (g_palettes.erase(handle) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI EngEraseSurface(SURFOBJ* so, RECTL* rect, ULONG color) {
  EngSurface* surface = SurfaceOf(so);
  if (surface == nullptr || rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (so->iType != STYPE_BITMAP) {
    // The device paints it: a solid brush in the device's format.
    BRUSHOBJ brush{};
    brush.iSolidColor = color;
    // Both bytes of the ROP4 are 0xF0, pattern copy, so the result depends on neither source nor
    // mask.
    return EngBitBlt(so, nullptr, nullptr, nullptr, nullptr, rect, nullptr, nullptr, &brush,
                     nullptr, 0xF0F0);
  }
  // PutPixel doesn't check bounds, so the rectangle is cut to the bitmap here. Right and bottom
  // are exclusive: -5 to 10 on a bitmap 8 wide fills x = 0 to 7. An empty or outside rectangle
  // draws nothing and still succeeds.
  const LONG left = std::max<LONG>(rect->left, 0), top = std::max<LONG>(rect->top, 0);
  const LONG right = std::min<LONG>(rect->right, so->sizlBitmap.cx);
  const LONG bottom = std::min<LONG>(rect->bottom, so->sizlBitmap.cy);
  for (LONG y = top; y < bottom; ++y)
    for (LONG x = left; x < right; ++x) PutPixel(*so, x, y, color);
  return TRUE;
}

}  // extern "C"
