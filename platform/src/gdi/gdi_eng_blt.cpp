// EngBitBlt and EngCopyBits: the full ROP4 on engine bitmaps; on a device
// surface the call is split into what the driver takes (see ddi.h).
#include "gdi/gdi_dc.h"
#include "gdi/gdi_engine.h"

#include <platform/win/errors.h>

namespace plat::gdi {
namespace {

// Combines source, pattern and destination pixels by a ROP4, whose low byte is the foreground ROP3
// and whose next byte the background one. EngBitBlt puts its arguments in order and sends a bitmap
// target to BlitOnBitmap. For a device surface DeviceSingleRop composes the result in a scratch
// bitmap and CopyToDevice passes it to the driver; a mask that chooses between two ROP3s first
// splits the work into two clipped parts. The per-thread t_device_depth stops a driver from
// sending the engine's own copy round in a circle. EngCopyBits is mostly the plain-copy case of
// EngBitBlt.
bool RopUses(BYTE rop3, int which) {
  // which: 0 destination, 1 source, 2 pattern. A ROP3 depends on an input
  // when flipping that input changes some result bit.
  const int bit = 1 << which;
  // For 0xCC (binary 11001100) and the source, bit is 2: result bits 0 and 2 differ, so the source
  // is used. For the pattern, bit is 4 and both halves are equal, so it is not.
  for (int i = 0; i < 8; ++i)
    if (((rop3 >> i) & 1) != ((rop3 >> (i ^ bit)) & 1)) return true;
  return false;
}

ULONG FormatMask(ULONG format) {
  const ULONG bits = plat::BitmapFormatBits(format);
  // A 24-bit format gives 0xFFFFFF. Shifting a 32-bit value by 32 is undefined, hence the separate
  // case.
  return bits >= 32 ? 0xFFFFFFFF : (1u << bits) - 1;
}

// Runs the blit pixel by pixel on an engine bitmap.
bool BlitOnBitmap(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* co, XLATEOBJ* xlate,
                  const RECTL& rect, POINTL source_point, POINTL mask_point, BRUSHOBJ* bo,
                  POINTL brush_origin, ROP4 rop4) {
  const BYTE fg = static_cast<BYTE>(rop4 & 0xFF), bg = static_cast<BYTE>((rop4 >> 8) & 0xFF);
  EngBrush* brush = BrushOf(bo);
  // The background ROP3 counts just when a mask can choose it; without one each pixel takes fg,
  // and a missing source that bg alone would need is no error.
  const bool needs_source = RopUses(fg, 1) || (mask != nullptr && RopUses(bg, 1));
  const bool needs_pattern = RopUses(fg, 2) || (mask != nullptr && RopUses(bg, 2));
  if ((needs_source && source == nullptr) || (needs_pattern && bo == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  pixman_region32_t area;
  pixman_region32_init_rect(&area, rect.left, rect.top, rect.right - rect.left,
                            rect.bottom - rect.top);
  pixman_region32_t bounds;
  pixman_region32_init_rect(&bounds, 0, 0, target->sizlBitmap.cx, target->sizlBitmap.cy);
  // Keeps the loops inside the target, so GetPixel and PutPixel get no coordinates off the bitmap
  // even when the rectangle reaches past it.
  pixman_region32_intersect(&area, &area, &bounds);
  pixman_region32_fini(&bounds);
  if (co != nullptr && co->iDComplexity != DC_TRIVIAL) {
    pixman_region32_intersect(&area, &area, &ClipOf(co)->region);
  }
  const ULONG mask_bits = FormatMask(target->iBitmapFormat);
  int count = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(&area, &count);
  bool ok = true;
  for (int i = 0; i < count && ok; ++i) {
    for (LONG y = boxes[i].y1; y < boxes[i].y2; ++y) {
      for (LONG x = boxes[i].x1; x < boxes[i].x2; ++x) {
        ULONG s = 0, p = 0;
        if (needs_source) {
          // Offsets count from the unclipped rectangle, so clipping does not shift the image: with
          // rect.left 10 and source_point.x 3, x 12 reads source column 5.
          const LONG sx = source_point.x + (x - rect.left), sy = source_point.y + (y - rect.top);
          // A pixel with no source behind it keeps its old value.
          if (sx < 0 || sy < 0 || sx >= source->sizlBitmap.cx || sy >= source->sizlBitmap.cy)
            continue;
          s = XLATEOBJ_iXlate(xlate, GetPixel(*source, sx, sy));
        }
        if (needs_pattern)
          p = brush != nullptr ? PatternAt(*brush, x, y, brush_origin) : bo->iSolidColor;
        BYTE rop = fg;
        if (mask != nullptr) {
          const LONG mx = mask_point.x + (x - rect.left), my = mask_point.y + (y - rect.top);
          // Positions outside the mask count as off and take the background ROP3.
          const bool on = mx >= 0 && my >= 0 && mx < mask->sizlBitmap.cx &&
                          my < mask->sizlBitmap.cy && GetPixel(*mask, mx, my) != 0;
          rop = on ? fg : bg;
        }
        const ULONG d = GetPixel(*target, x, y);
        // An inverting ROP3 sets bits above the pixel's width too; the mask cuts them, so at 24
        // bits 0xFFFFFFFF is stored as 0xFFFFFF.
        PutPixel(*target, x, y, Rop3(rop, p, s, d) & mask_bits);
      }
    }
  }
  pixman_region32_fini(&area);
  return ok;
}

// How many device blits this thread is inside. EngBitBlt refuses a device surface while it is
// above zero.
thread_local int t_device_depth = 0;

// Hands a composed engine bitmap to the device as a plain copy.
bool CopyToDevice(EngSurface& target, SURFOBJ* composed, CLIPOBJ* co, const RECTL& rect) {
  // Prefers DrvCopyBits, then DrvBitBlt with 0xCCCC; each needs both its hook bit and its
  // function. No translation is passed, as the composed bitmap is already in the device's format.
  Device* device = target.device;
  if (device == nullptr) return false;
  POINTL origin{0, 0};
  RECTL r = rect;
  if ((target.hooks & HOOK_COPYBITS) != 0) {
    if (auto copy = device->Fn<PFN_DrvCopyBits>(INDEX_DrvCopyBits))
      return copy(&target.so, composed, co, nullptr, &r, &origin) != FALSE;
  }
  if ((target.hooks & HOOK_BITBLT) != 0) {
    if (auto blt = device->Fn<PFN_DrvBitBlt>(INDEX_DrvBitBlt))
      return blt(&target.so, composed, nullptr, co, nullptr, &r, &origin, nullptr, nullptr, nullptr,
                 0xCCCC) != FALSE;
  }
  return false;
}

// One ROP3 on the device: composed in an engine bitmap of the device's
// format over a white page (the engine cannot read the device back), then
// copied.
bool DeviceSingleRop(EngSurface& target, SURFOBJ* source, CLIPOBJ* co, XLATEOBJ* xlate,
                     const RECTL& rect, POINTL source_point, BRUSHOBJ* bo, POINTL brush_origin,
                     BYTE rop3) {
  const SIZEL size{rect.right - rect.left, rect.bottom - rect.top};
  // An empty rectangle is a success with nothing to draw.
  if (size.cx <= 0 || size.cy <= 0) return true;
  HBITMAP work = NewBitmap(size, target.so.iBitmapFormat, true, 0, nullptr);
  if (work == nullptr) return false;
  EngSurface* composed = SurfaceOf(reinterpret_cast<HSURF>(work));
  const EngPalette* palette =
      target.device != nullptr ? PaletteOf(target.device->devinfo.hpalDefault) : nullptr;
  RECTL all{0, 0, size.cx, size.cy};
  EngEraseSurface(&composed->so, &all, RgbToTarget(RGB(255, 255, 255), palette));
  // The scratch bitmap starts at 0,0, so the brush origin moves along to keep the pattern in
  // phase: origin 103 with rect.left 100 becomes 3.
  const POINTL shifted_origin{brush_origin.x - rect.left, brush_origin.y - rect.top};
  // No clip is used here; the copy to the device applies it.
  bool ok = BlitOnBitmap(&composed->so, source, nullptr, nullptr, xlate, all, source_point, {0, 0},
                         bo, shifted_origin, rop3 | (rop3 << 8));
  if (ok) ok = CopyToDevice(target, &composed->so, co, rect);
  EngDeleteSurface(reinterpret_cast<HSURF>(work));
  return ok;
}

}  // namespace
}  // namespace plat::gdi

using namespace plat::gdi;

extern "C" {

BOOL WINAPI EngBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* co, XLATEOBJ* xlate,
                      RECTL* target_rect, POINTL* source_point, POINTL* mask_point, BRUSHOBJ* bo,
                      POINTL* brush_origin, ROP4 rop4) {
  EngSurface* surface = SurfaceOf(target);
  if (surface == nullptr || target_rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Works on a copy, so swapping reversed edges does not change the caller's rectangle.
  RECTL rect = *target_rect;
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
  const POINTL sp = source_point != nullptr ? *source_point : POINTL{0, 0};
  const POINTL mp = mask_point != nullptr ? *mask_point : POINTL{0, 0};
  const POINTL bp = brush_origin != nullptr ? *brush_origin : POINTL{0, 0};
  rop4 &= 0xFFFF;
  if (target->iType == STYPE_BITMAP) {
    // With two equal ROP3s the mask makes no difference and is dropped, so its pixels need not be
    // read.
    return BlitOnBitmap(target, source, (rop4 & 0xFF) != (rop4 >> 8) ? mask : nullptr, co, xlate,
                        rect, sp, mp, bo, bp, rop4)
               ? TRUE
               : FALSE;
  }
  // A device surface. Guard against a driver that hands our own copy back.
  if (t_device_depth > 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  ++t_device_depth;
  // Lowers the depth again on each return path below.
  struct Leave {
    ~Leave() { --t_device_depth; }
  } leave;
  const BYTE fg = static_cast<BYTE>(rop4 & 0xFF), bg = static_cast<BYTE>(rop4 >> 8);
  if (fg == bg || mask == nullptr)
    return DeviceSingleRop(*surface, source, co, xlate, rect, sp, bo, bp, fg);
  // Two ROP3s: each applies where the mask chooses it. Each part goes to the
  // driver as its own blit, clipped to the mask's pixels of that part.
  if (surface->device == nullptr) return FALSE;
  auto driver_blt = surface->device->Fn<PFN_DrvBitBlt>(INDEX_DrvBitBlt);
  for (int part = 0; part < 2; ++part) {
    const BYTE rop3 = part == 0 ? fg : bg;
    if (rop3 == 0xAA) continue;  // leaves the destination alone
    pixman_region32_t chosen;
    pixman_region32_init(&chosen);
    for (LONG y = rect.top; y < rect.bottom; ++y) {
      LONG run = -1;
      // Goes one step past the right edge, where `on` stays false, to close a run that reaches it.
      // With left 0, right 4 and the mask chosen at 2 and 3, the run from 2 closes at x 4 with
      // width 2.
      for (LONG x = rect.left; x <= rect.right; ++x) {
        bool on = false;
        if (x < rect.right) {
          const LONG mx = mp.x + (x - rect.left), my = mp.y + (y - rect.top);
          on = mx >= 0 && my >= 0 && mx < mask->sizlBitmap.cx && my < mask->sizlBitmap.cy &&
               (GetPixel(*mask, mx, my) != 0) == (part == 0);
        }
        if (on && run < 0) run = x;
        if (!on && run >= 0) {
          pixman_region32_union_rect(&chosen, &chosen, run, y, x - run, 1);
          run = -1;
        }
      }
    }
    if (co != nullptr && co->iDComplexity != DC_TRIVIAL)
      pixman_region32_intersect(&chosen, &chosen, &ClipOf(co)->region);
    bool ok = true;
    if (pixman_region32_not_empty(&chosen)) {
      EngClip clip;
      RECTL whole{0, 0, target->sizlBitmap.cx, target->sizlBitmap.cy};
      SetClip(clip, &chosen, whole, rect);
      // Fresh copies for each part: the driver gets writable pointers, and the second part must
      // start from the same values.
      RECTL r = rect;
      POINTL s = sp, b = bp;
      if ((surface->hooks & HOOK_BITBLT) != 0 && driver_blt != nullptr) {
        // Lowered so that the driver may pass this single-ROP3 blit back to EngBitBlt once; that
        // call raises the depth again, so its own copy cannot loop.
        --t_device_depth;
        ok = driver_blt(target, source, nullptr, &clip.co, xlate, &r, &s, nullptr, bo, &b,
                        rop3 | (rop3 << 8)) != FALSE;
        ++t_device_depth;
      } else {
        ok = DeviceSingleRop(*surface, source, &clip.co, xlate, rect, sp, bo, bp, rop3);
      }
    }
    pixman_region32_fini(&chosen);
    // A failure in the second part leaves the first one drawn.
    if (!ok) return FALSE;
  }
  return TRUE;
}

BOOL WINAPI EngCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* co, XLATEOBJ* xlate,
                        RECTL* target_rect, POINTL* source_point) {
  if (source == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (source->iType != STYPE_BITMAP && target != nullptr && target->iType == STYPE_BITMAP) {
    // The device cannot be read back: the page is white.
    EngSurface* surface = SurfaceOf(target);
    if (surface == nullptr || target_rect == nullptr) return FALSE;
    return EngEraseSurface(target, target_rect, FormatMask(target->iBitmapFormat));
  }
  return EngBitBlt(target, source, nullptr, co, xlate, target_rect, source_point, nullptr, nullptr,
                   nullptr, 0xCCCC);
}

}  // extern "C"
