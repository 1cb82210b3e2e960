// The engine's side of the driver interface: every object handed to a
// graphics library (SURFOBJ, CLIPOBJ, XLATEOBJ, BRUSHOBJ, PATHOBJ,
// XFORMOBJ) is the first member of a larger engine record, so the services
// get back from the public pointer to the engine's state with a cast.
// Surfaces and palettes are registered by handle; a handle that is not
// registered is refused.
#pragma once

#include <platform/win32.h>
#include <platform/win/gdi.h>
#include <platform/bitmap_format.h>

#include <pixman.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace plat::gdi {

struct Device;  // a printer PDEV, in gdi_dc.h

// Row size aligned to 4 bytes.
LONG AlignedRowBytes(ULONG format, LONG width);

struct EngSurface {
  SURFOBJ so{};
  std::vector<BYTE> owned;  // pixels the engine allocated
  FLONG hooks = 0;
  Device* device = nullptr;    // set by EngAssociateSurface
  HPALETTE palette = nullptr;  // palette of a bitmap made by the client side
  bool stock = false;  // lives with the process (a stock bitmap's pixels)
};

// The engine record of a surface handle (or of a locked SURFOBJ); null
// when unknown.
EngSurface* SurfaceOf(HSURF handle);
EngSurface* SurfaceOf(SURFOBJ* so);
// Makes and registers an engine bitmap (BMF_TOPDOWN honoured).
HBITMAP NewBitmap(SIZEL size, ULONG format, bool top_down, LONG row_bytes, void* bits);

// Pixel access on an engine bitmap, in the bitmap's own format.
ULONG GetPixel(const SURFOBJ& so, LONG x, LONG y);
void PutPixel(SURFOBJ& so, LONG x, LONG y, ULONG value);

struct EngPalette {
  ULONG mode = 0;             // PAL_*
  std::vector<ULONG> colors;  // PAL_INDEXED: 0x00BBGGRR... as given
  FLONG masks[3]{};
  bool stock = false;  // lives with the process (a stock bitmap's palette)
};
EngPalette* PaletteOf(HPALETTE handle);

// Colour translation. `kind` says how a source value maps to the target.
struct EngXlate {
  XLATEOBJ xo{};
  enum class Kind {
    kIdentity,
    kTable,
    kRgbToBgr,
    kBgrToRgb,
    kRgbToIndex,
    kRgbToMono,
    kBitfields
  } kind = Kind::kIdentity;
  std::vector<ULONG> table;           // source index -> target value
  std::vector<ULONG> source_palette;  // as RGB (0x00BBGGRR)
  std::vector<ULONG> target_palette;
  ULONG mono_background = 0xFFFFFF;  // RGB that becomes 1 in a 1-bit target
  FLONG source_masks[3]{};           // kBitfields: red, green and blue of a source pixel
  FLONG target_masks[3]{};
};
EngXlate* XlateOf(XLATEOBJ* xo);
// Translation from a source palette to a target palette; a null palette
// on either side is PAL_BGR (pixels 0x00RRGGBB, the 24-bit DIB layout).
// Indexed palettes hold COLORREF values (0x00BBGGRR).
void BuildXlate(EngXlate& xlate, const EngPalette* source, const EngPalette* target);
// An RGB colour (COLORREF) in the format of a target palette.
ULONG RgbToTarget(COLORREF rgb, const EngPalette* target);

// A clip region in device pixels. `complexity` is derived from the region
// and the bounds of the drawing call.
struct EngClip {
  CLIPOBJ co{};
  pixman_region32_t region;
  std::vector<RECTL> order;  // rectangles in enumeration order
  size_t next = 0;
  ULONG limit = 0;
  EngClip();
  ~EngClip();
  EngClip(const EngClip&) = delete;
  EngClip& operator=(const EngClip&) = delete;
};
EngClip* ClipOf(CLIPOBJ* co);
// Sets the clip: `region` null means no clip (DC_TRIVIAL for a drawing
// that lies inside `bounds`). The region is cut to the surface.
void SetClip(EngClip& clip, const pixman_region32_t* region, const RECTL& surface,
             const RECTL& bounds);

// A path in device space (28.4). Each subpath is runs of lines or Bézier
// control points following a start point.
struct PathRun {
  bool bezier = false;
  std::vector<POINTFIX> points;
};
struct Subpath {
  POINTFIX start{};
  std::vector<PathRun> runs;
  bool closed = false;
};
struct EngPath {
  PATHOBJ po{};
  std::vector<Subpath> subpaths;
  size_t enum_subpath = 0;
  size_t enum_run = 0;
  std::vector<POINTFIX> enum_points;  // points handed out by the last bEnum
  bool engine_owned = false;          // freed by EngDeletePath
  void Finish();                      // recounts fl/cCurves
};
EngPath* PathOf(PATHOBJ* po);

struct EngXform {
  XFORMOBJ xo{};
  XFORML m{1, 0, 0, 1, 0, 0};
};
EngXform* XformOf(XFORMOBJ* xo);

// A brush handed to a driver. For a pattern or hatch brush the pattern and
// its translation are kept until the driver realises it.
struct EngBrush {
  BRUSHOBJ bo{};
  COLORREF rgb = 0;           // application colour (solid, hatch)
  ULONG hatch = 0xFFFFFFFF;   // HS_* for a hatch brush
  HBITMAP pattern = nullptr;  // pattern surface (hatch: 8x8, 1 bpp)
  std::unique_ptr<EngXlate> pattern_xlate;
  std::vector<BYTE> realization;
  bool realized = false;
  bool realize_failed = false;
  EngSurface* target = nullptr;
  ~EngBrush();
};
EngBrush* BrushOf(BRUSHOBJ* bo);
void RegisterBrush(EngBrush* brush);
void UnregisterBrush(EngBrush* brush);
// The pattern value of a brush at a target pixel, in the target's format.
ULONG PatternAt(EngBrush& brush, LONG x, LONG y, POINTL origin);

// ROP3 on one pixel value with pattern P, source S, destination D.
ULONG Rop3(BYTE rop3, ULONG p, ULONG s, ULONG d);

// An entry point found by name or index, as the function type it has.
template <class F, class P>
F ProcAs(P proc) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(proc));
}

// The entry points of a graphics library, by index.
using DriverTable = std::array<PFN, VORN_INDEX_TABLE_SIZE>;

// Counts for the control side.
size_t LiveSurfaces();
size_t LivePalettes();
size_t LiveDevices();
size_t LiveBrushes();

// Reset of the engine's registries (surfaces, palettes).
void ResetEngine();

}  // namespace plat::gdi
