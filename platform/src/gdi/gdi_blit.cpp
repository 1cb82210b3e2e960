// Blits of the GDI client: DIBs to a context (StretchDIBits,
// SetDIBitsToDevice), PatBlt, and the brush objects handed with them. The
// routing to DrvCopyBits, DrvBitBlt, DrvStretchBlt and DrvStretchBltROP is
// the one ddi.h describes.
#include "gdi/gdi_dc.h"

#include <platform/win32.h>

#include <cstdlib>
#include <cstring>

namespace plat::gdi {
namespace {

// A client DIB seen as an engine bitmap over the caller's bits, with the
// palette of its colour table.
struct DibSource {
  HBITMAP bitmap = nullptr;
  EngPalette palette;
  bool indexed = false;
  LONG height = 0;  // rows (always positive)
  bool bottom_up = true;
  ~DibSource() {
    if (bitmap != nullptr) EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
  }
  SURFOBJ* so() const {
    EngSurface* s = SurfaceOf(reinterpret_cast<HSURF>(bitmap));
    return s != nullptr ? &s->so : nullptr;
  }
};

ULONG FormatOfBits(WORD bits) {
  switch (bits) {
    case 1:
      return BMF_1BPP;
    case 4:
      return BMF_4BPP;
    case 8:
      return BMF_8BPP;
    case 16:
      return BMF_16BPP;
    case 24:
      return BMF_24BPP;
    case 32:
      return BMF_32BPP;
    default:
      return 0;
  }
}

// Reads the header and colour table; `rows` overrides the height (for a
// band of scan lines). False for a header this engine does not take.
bool OpenDib(const BITMAPINFO* info, const void* bits, UINT usage, const DcState& state, LONG rows,
             DibSource* dib) {
  if (bits == nullptr) return false;
  ULONG format = 0;
  if (!ReadDibHeader(info, usage, state, &format, &dib->palette)) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  dib->indexed = dib->palette.mode == PAL_INDEXED;
  dib->bottom_up = h.biHeight > 0;
  dib->height = rows > 0 ? rows : std::abs(h.biHeight);
  dib->bitmap =
      NewBitmap({h.biWidth, dib->height}, format, !dib->bottom_up, 0, const_cast<void*>(bits));
  return dib->bitmap != nullptr;
}

void HatchPattern(ULONG hatch, SURFOBJ& so) {
  // Hatch lines are index 0 (the brush colour), the rest index 1.
  for (LONG y = 0; y < 8; ++y) {
    for (LONG x = 0; x < 8; ++x) {
      const bool h = y == 3, v = x == 3, f = x == y, b = x + y == 7;
      bool line = false;
      switch (hatch) {
        case HS_HORIZONTAL:
          line = h;
          break;
        case HS_VERTICAL:
          line = v;
          break;
        case HS_FDIAGONAL:
          line = f;
          break;
        case HS_BDIAGONAL:
          line = b;
          break;
        case HS_CROSS:
          line = h || v;
          break;
        case HS_DIAGCROSS:
          line = f || b;
          break;
        default:
          break;
      }
      PutPixel(so, x, y, line ? 0 : 1);
    }
  }
}

RECTL Normalized(RECTL r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

}  // namespace

bool ReadDibHeader(const BITMAPINFO* info, UINT usage, const DcState& state, ULONG* format,
                   EngPalette* palette) {
  if (info == nullptr) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  *format = FormatOfBits(h.biBitCount);
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biHeight == INT32_MIN || *format == 0 ||
      (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && h.biBitCount >= 16)))
    return false;
  *palette = EngPalette{};
  const auto* table = reinterpret_cast<const BYTE*>(info) + h.biSize;
  if (h.biBitCount <= 8) {
    const DWORD count =
        h.biClrUsed != 0 && h.biClrUsed <= (1u << h.biBitCount) ? h.biClrUsed : 1u << h.biBitCount;
    palette->mode = PAL_INDEXED;
    for (DWORD i = 0; i < count; ++i) {
      if (usage == DIB_PAL_COLORS) {
        // Without a logical palette, index 0 is the text colour and the
        // rest the background colour, as for a monochrome bitmap.
        WORD index;
        std::memcpy(&index, table + 2 * i, 2);
        palette->colors.push_back(index == 0 ? state.text_color : state.bk_color);
      } else {
        palette->colors.push_back(table[4 * i + 2] | (table[4 * i + 1] << 8) |
                                  (table[4 * i] << 16));
      }
    }
  } else if (h.biCompression == BI_BITFIELDS) {
    palette->mode = PAL_BITFIELDS;
    std::memcpy(palette->masks, table, 12);
  } else if (h.biBitCount == 16) {
    palette->mode = PAL_BITFIELDS;
    palette->masks[0] = 0x7C00;
    palette->masks[1] = 0x03E0;
    palette->masks[2] = 0x001F;
  } else {
    palette->mode = PAL_BGR;
  }
  return true;
}

const EngPalette* TargetPalette(const Dc& dc) {
  if (dc.device != nullptr) return PaletteOf(dc.device->devinfo.hpalDefault);
  if (dc.bitmap != nullptr) {
    EngSurface* s = SurfaceOf(reinterpret_cast<HSURF>(dc.bitmap->surface));
    return s != nullptr ? PaletteOf(s->palette) : nullptr;
  }
  return nullptr;
}

BRUSHOBJ* DcBrush(Dc& dc, const std::shared_ptr<Brush>& chosen) {
  const std::shared_ptr<Brush>& brush = chosen != nullptr ? chosen : dc.state.brush;
  if (brush == nullptr || brush->log.lbStyle == BS_NULL) return nullptr;
  SURFOBJ* target = dc.Target();
  EngSurface* surface = SurfaceOf(target);
  if (surface == nullptr) return nullptr;
  // The same brush, colours and target: keep the realisation.
  if (dc.realized_brush != nullptr && dc.realized_from == brush &&
      dc.realized_brush->target == surface && dc.realized_target == target->iUniq &&
      dc.realized_text == dc.state.text_color && dc.realized_bk == dc.state.bk_color) {
    return &dc.realized_brush->bo;
  }
  auto made = std::make_unique<EngBrush>();
  RegisterBrush(made.get());
  made->target = surface;
  const EngPalette* palette = TargetPalette(dc);
  made->rgb = brush->log.lbColor;
  switch (brush->log.lbStyle) {
    case BS_SOLID:
      made->bo.iSolidColor = RgbToTarget(brush->log.lbColor, palette);
      break;
    case BS_HATCHED: {
      made->bo.iSolidColor = 0xFFFFFFFF;
      made->hatch = static_cast<ULONG>(brush->log.lbHatch);
      made->pattern = NewBitmap({8, 8}, BMF_1BPP, true, 0, nullptr);
      if (made->pattern == nullptr) return nullptr;
      HatchPattern(made->hatch, SurfaceOf(reinterpret_cast<HSURF>(made->pattern))->so);
      EngPalette source;
      source.mode = PAL_INDEXED;
      source.colors = {brush->log.lbColor, dc.state.bk_color};
      made->pattern_xlate = std::make_unique<EngXlate>();
      BuildXlate(*made->pattern_xlate, &source, palette);
      break;
    }
    case BS_DIBPATTERNPT: {
      made->bo.iSolidColor = 0xFFFFFFFF;
      const auto* info = reinterpret_cast<const BITMAPINFO*>(brush->dib.data());
      DibSource dib;
      const UINT usage = static_cast<UINT>(brush->log.lbHatch);
      const size_t header =
          info->bmiHeader.biSize +
          (info->bmiHeader.biBitCount <= 8
               ? (info->bmiHeader.biClrUsed != 0 ? info->bmiHeader.biClrUsed
                                                 : 1u << info->bmiHeader.biBitCount) *
                     (usage == DIB_PAL_COLORS ? 2 : 4)
               : 0);
      if (!OpenDib(info, brush->dib.data() + header, usage, dc.state, 0, &dib)) return nullptr;
      // The pattern gets its own copy of the pixels, top row first.
      SURFOBJ* from = dib.so();
      made->pattern = NewBitmap(from->sizlBitmap, from->iBitmapFormat, true, 0, nullptr);
      if (made->pattern == nullptr) return nullptr;
      SURFOBJ& to = SurfaceOf(reinterpret_cast<HSURF>(made->pattern))->so;
      for (LONG y = 0; y < from->sizlBitmap.cy; ++y)
        for (LONG x = 0; x < from->sizlBitmap.cx; ++x) PutPixel(to, x, y, GetPixel(*from, x, y));
      made->pattern_xlate = std::make_unique<EngXlate>();
      BuildXlate(*made->pattern_xlate, &dib.palette, palette);
      break;
    }
    default:
      return nullptr;
  }
  dc.realized_brush = std::move(made);
  dc.realized_from = brush;
  dc.realized_target = target->iUniq;
  dc.realized_text = dc.state.text_color;
  dc.realized_bk = dc.state.bk_color;
  return &dc.realized_brush->bo;
}

bool BlitToTarget(Dc& dc, SURFOBJ* source, XLATEOBJ* xlate, const RECTL& target_rect,
                  const RECTL& source_rect, BRUSHOBJ* brush, BYTE rop3) {
  SURFOBJ* target = dc.Target();
  EngSurface* surface = SurfaceOf(target);
  if (surface == nullptr) return false;
  const RECTL bounds = Normalized(target_rect);
  EngClip clip;
  const RECTL whole{0, 0, target->sizlBitmap.cx, target->sizlBitmap.cy};
  SetClip(clip, dc.state.clip != nullptr ? &dc.state.clip->region : nullptr, whole, bounds);
  if (clip.co.iDComplexity != DC_TRIVIAL && clip.order.empty()) return true;  // nothing visible
  const ROP4 rop4 = static_cast<ROP4>(rop3) | (static_cast<ROP4>(rop3) << 8);
  RECTL trg = target_rect;
  RECTL src = source_rect;
  POINTL src_point{source_rect.left, source_rect.top};
  POINTL brush_origin{0, 0};
  Device* device = surface->device;
  const FLONG hooks = device != nullptr ? surface->hooks : 0;
  const bool same_size =
      source == nullptr ||
      (target_rect.right - target_rect.left == src.right - src.left &&
       target_rect.bottom - target_rect.top == src.bottom - src.top &&
       target_rect.right > target_rect.left && target_rect.bottom > target_rect.top);
  if (source != nullptr && rop3 == 0xCC && same_size) {
    if ((hooks & HOOK_COPYBITS) != 0) {
      if (auto copy = device->Fn<PFN_DrvCopyBits>(INDEX_DrvCopyBits))
        return copy(target, source, &clip.co, xlate, &trg, &src_point) != FALSE;
    }
  }
  if (source != nullptr && !same_size) {
    if (rop3 != 0xCC && (hooks & HOOK_STRETCHBLTROP) != 0) {
      if (auto stretch = device->Fn<PFN_DrvStretchBltROP>(INDEX_DrvStretchBltROP))
        return stretch(target, source, nullptr, &clip.co, xlate, nullptr, &brush_origin, &trg, &src,
                       nullptr, COLORONCOLOR, brush, rop4) != FALSE;
    }
    if (rop3 == 0xCC && (hooks & HOOK_STRETCHBLT) != 0) {
      if (auto stretch = device->Fn<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt))
        return stretch(target, source, nullptr, &clip.co, xlate, nullptr, &brush_origin, &trg, &src,
                       nullptr, COLORONCOLOR) != FALSE;
    }
    // The engine scales the source into a bitmap of the target's size
    // (nearest pixel), then blits that at equal size.
    const LONG w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
    if (w <= 0 || h <= 0) return true;
    HBITMAP scaled = NewBitmap({w, h}, source->iBitmapFormat, true, 0, nullptr);
    if (scaled == nullptr) return false;
    SURFOBJ& to = SurfaceOf(reinterpret_cast<HSURF>(scaled))->so;
    const LONG sw = src.right - src.left, sh = src.bottom - src.top;
    const bool flip_x = (target_rect.right < target_rect.left) != (sw < 0);
    const bool flip_y = (target_rect.bottom < target_rect.top) != (sh < 0);
    const RECTL sn = Normalized(src);
    for (LONG y = 0; y < h; ++y) {
      const LONG ty = flip_y ? h - 1 - y : y;
      const LONG sy =
          sn.top + static_cast<LONG>((static_cast<LONGLONG>(ty) * (sn.bottom - sn.top)) / h);
      for (LONG x = 0; x < w; ++x) {
        const LONG tx = flip_x ? w - 1 - x : x;
        const LONG sx =
            sn.left + static_cast<LONG>((static_cast<LONGLONG>(tx) * (sn.right - sn.left)) / w);
        if (sx >= 0 && sy >= 0 && sx < source->sizlBitmap.cx && sy < source->sizlBitmap.cy)
          PutPixel(to, x, y, GetPixel(*source, sx, sy));
      }
    }
    const RECTL whole_scaled{0, 0, w, h};
    const bool ok = BlitToTarget(dc, &to, xlate, bounds, whole_scaled, brush, rop3);
    EngDeleteSurface(reinterpret_cast<HSURF>(scaled));
    return ok;
  }
  trg = bounds;
  if ((hooks & HOOK_BITBLT) != 0) {
    if (auto blt = device->Fn<PFN_DrvBitBlt>(INDEX_DrvBitBlt))
      return blt(target, source, nullptr, &clip.co, xlate, &trg,
                 source != nullptr ? &src_point : nullptr, nullptr, brush, &brush_origin,
                 rop4) != FALSE;
  }
  return EngBitBlt(target, source, nullptr, &clip.co, xlate, &trg,
                   source != nullptr ? &src_point : nullptr, nullptr, brush, &brush_origin,
                   rop4) != FALSE;
}

}  // namespace plat::gdi

using namespace plat::gdi;

namespace {

bool Drawable(const std::shared_ptr<Dc>& dc) {
  if (dc == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (dc->kind == Dc::Kind::kInfo || dc->Target() == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

bool RopNeedsSource(BYTE rop3) { return ((rop3 >> 2) & 0x33) != (rop3 & 0x33); }
bool RopNeedsPattern(BYTE rop3) { return ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F); }

}  // namespace

extern "C" {

int WINAPI StretchDIBits(HDC hdc, int x, int y, int width, int height, int src_x, int src_y,
                         int src_width, int src_height, const void* bits, const BITMAPINFO* info,
                         UINT usage, DWORD rop) {
  auto dc = DcOf(hdc);
  if (!Drawable(dc)) return 0;
  DibSource dib;
  if (!OpenDib(info, bits, usage, dc->state, 0, &dib)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The source origin of a bottom-up DIB is its lower-left corner.
  const LONG top = dib.bottom_up ? dib.height - (src_y + src_height) : src_y;
  const RECTL source{src_x, top, src_x + src_width, top + src_height};
  const RECTL target{x, y, x + width, y + height};
  EngXlate xlate;
  BuildXlate(xlate, &dib.palette, TargetPalette(*dc));
  const BYTE rop3 = static_cast<BYTE>(rop >> 16);
  BRUSHOBJ* brush = RopNeedsPattern(rop3) ? DcBrush(*dc, nullptr) : nullptr;
  if (!BlitToTarget(*dc, RopNeedsSource(rop3) ? dib.so() : nullptr, &xlate.xo, target, source,
                    brush, rop3))
    return 0;
  return std::abs(src_height);
}

int WINAPI SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int src_x, int src_y,
                             UINT start_scan, UINT scan_count, const void* bits,
                             const BITMAPINFO* info, UINT usage) {
  auto dc = DcOf(hdc);
  if (!Drawable(dc)) return 0;
  if (info == nullptr || scan_count == 0 || scan_count > 0x100000 || width > 0x100000 ||
      height > 0x100000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DibSource dib;
  if (!OpenDib(info, bits, usage, dc->state, static_cast<LONG>(scan_count), &dib)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The bits hold scan lines start_scan.. of the whole DIB; for a bottom-up
  // DIB they count from the bottom, as does src_y.
  const LONG w = static_cast<LONG>(width), h = static_cast<LONG>(height);
  const LONG band_y = src_y - static_cast<LONG>(start_scan);
  LONG top = dib.bottom_up ? dib.height - (band_y + h) : band_y;
  LONG rows = h, target_y = y;
  if (top < 0) {
    if (!dib.bottom_up) target_y -= top;
    rows += top;
    top = 0;
  }
  rows = std::min(rows, dib.height - top);
  if (rows <= 0 || w <= 0) return static_cast<int>(scan_count);
  const RECTL source{src_x, top, src_x + w, top + rows};
  const RECTL target{x, target_y, x + w, target_y + rows};
  EngXlate xlate;
  BuildXlate(xlate, &dib.palette, TargetPalette(*dc));
  if (!BlitToTarget(*dc, dib.so(), &xlate.xo, target, source, nullptr, 0xCC)) return 0;
  return static_cast<int>(scan_count);
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  auto dc = DcOf(hdc);
  if (!Drawable(dc)) return FALSE;
  const BYTE rop3 = static_cast<BYTE>(rop >> 16);
  if (RopNeedsSource(rop3)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BRUSHOBJ* brush = RopNeedsPattern(rop3) ? DcBrush(*dc, nullptr) : nullptr;
  if (RopNeedsPattern(rop3) && brush == nullptr) return TRUE;  // a null brush draws nothing
  const RECTL target{x, y, x + width, y + height};
  return BlitToTarget(*dc, nullptr, nullptr, target, target, brush, rop3) ? TRUE : FALSE;
}

BOOL WINAPI StretchBlt(HDC hdc, int x, int y, int width, int height, HDC source_dc, int source_x,
                       int source_y, int source_width, int source_height, DWORD rop) {
  auto dc = DcOf(hdc);
  if (!Drawable(dc)) return FALSE;
  const BYTE rop3 = static_cast<BYTE>(rop >> 16);
  SURFOBJ* source = nullptr;
  EngXlate xlate;
  if (RopNeedsSource(rop3)) {
    auto from = DcOf(source_dc);
    if (!Drawable(from)) return FALSE;
    source = from->Target();
    EngPalette mono;
    const EngPalette* palette = TargetPalette(*from);
    if (source->iBitmapFormat == BMF_1BPP) {
      // Monochrome pixels take the target's colours.
      mono.mode = PAL_INDEXED;
      mono.colors = {dc->state.text_color, dc->state.bk_color};
      palette = &mono;
    }
    BuildXlate(xlate, palette, TargetPalette(*dc));
    if (dc->Target()->iBitmapFormat == BMF_1BPP && source->iBitmapFormat != BMF_1BPP &&
        xlate.kind != EngXlate::Kind::kTable) {
      // Colour to monochrome: the source's background colour is white.
      xlate.kind = EngXlate::Kind::kRgbToMono;
      xlate.xo.flXlate = XO_TO_MONO;
      xlate.mono_background = RgbToTarget(from->state.bk_color, palette) & 0xFFFFFF;
    }
  }
  BRUSHOBJ* brush = RopNeedsPattern(rop3) ? DcBrush(*dc, nullptr) : nullptr;
  if (RopNeedsPattern(rop3) && brush == nullptr) return TRUE;  // a null brush draws nothing
  const RECTL target{x, y, x + width, y + height};
  const RECTL from_rect{source_x, source_y, source_x + source_width, source_y + source_height};
  return BlitToTarget(*dc, source, source != nullptr ? &xlate.xo : nullptr, target, from_rect,
                      brush, rop3)
             ? TRUE
             : FALSE;
}

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int width, int height, HDC source_dc, int source_x,
                   int source_y, DWORD rop) {
  return StretchBlt(hdc, x, y, width, height, source_dc, source_x, source_y, width, height, rop);
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  auto dc = DcOf(hdc);
  if (dc == nullptr || dc->kind != Dc::Kind::kMemory || dc->Target() == nullptr) return CLR_INVALID;
  const SURFOBJ& so = *dc->Target();
  if (x < 0 || y < 0 || x >= so.sizlBitmap.cx || y >= so.sizlBitmap.cy) return CLR_INVALID;
  EngXlate xlate;
  BuildXlate(xlate, TargetPalette(*dc), nullptr);
  const ULONG rgb = XLATEOBJ_iXlate(&xlate.xo, plat::gdi::GetPixel(so, x, y));  // 0x00RRGGBB
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

}  // extern "C"
