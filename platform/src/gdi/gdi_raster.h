// The engine's own drawing of paths and glyphs, for targets whose driver
// does not take a shape (memory bitmaps, device surfaces without the path
// hooks). cairo turns a figure into the device pixels it covers, without
// antialiasing: a pixel is covered when its centre is. That pixel set is
// then painted with a brush and a ROP3 through the target's blit road
// (DrvBitBlt when hooked, else EngBitBlt), so every bitmap format, every
// mix mode and the clip region work as they do for blits.
//
// Strokes are traced half a pixel down and right, so that a point (x, y)
// names the pixel (x, y): a one-pixel line along y = 5 lights row 5, and a
// pen of width w is centred on the pixel row of the path.
//
// One tracer (TracePath) turns the engine's device-space path into a cairo
// path; clip paths, fills and strokes all go through it.
#pragma once

#include "gdi/gdi_dc.h"

#include <cairo.h>

#include <functional>
#include <vector>

namespace plat::gdi {

// Appends a 28.4 device-space path to `cr`, moved by (dx, dy) pixels. Every
// subpath is closed when `close_all` (a filled figure) or when it is.
void TracePath(cairo_t* cr, const std::vector<Subpath>& path, double dx, double dy, bool close_all);

// An 8-bit coverage canvas over a rectangle of device pixels; drawing with
// cr() is in the canvas's own pixels (device minus area's top-left).
class Coverage {
 public:
  // keep_thin: a stroke thinner than a pixel still marks the pixel it
  // covers most (the rasterizer's dropout control for glyphs), where plain
  // coverage would lose it between two pixel centres.
  explicit Coverage(const RECTL& area, bool keep_thin = false);
  ~Coverage();
  Coverage(const Coverage&) = delete;
  Coverage& operator=(const Coverage&) = delete;
  // Null when the area is empty or cairo could not make the canvas.
  cairo_t* cr() const { return cr_; }
  const RECTL& area() const { return area_; }
  // The device pixels covered at least half, added to `out`.
  void AddTo(pixman_region32_t* out) const;

 private:
  RECTL area_;
  bool keep_thin_ = false;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
};

// Runs `draw` on coverage canvases covering `area` (band by band for a
// large area, so memory stays bounded) and gathers the covered device
// pixels into `out` (initialised here). `draw` gets the canvas and the
// shift from device pixels to the canvas's own.
void CoverArea(const RECTL& area, const std::function<void(cairo_t*, double dx, double dy)>& draw,
               pixman_region32_t* out, bool keep_thin = false);

// The pixels a path fills by the fill mode (ALTERNATE or WINDING), within
// `area`; `out` is initialised here.
void FillCoverage(const std::vector<Subpath>& path, int fill_mode, const RECTL& area,
                  pixman_region32_t* out);
// The pixels the outlines of glyphs fill (winding), within `area`: as
// FillCoverage, with thin stems kept (Coverage's keep_thin).
void FillGlyphCoverage(const std::vector<Subpath>& outline, const RECTL& area,
                       pixman_region32_t* out);

// How a path is stroked: the driver's line attributes (LA_GEOMETRIC widths
// and style lengths go through `xform`; cosmetic lines are one pixel, their
// style array in style units of `style_unit` pixels; LA_ALTERNATE lights
// every other pixel).
struct StrokeStyle {
  LINEATTRS line{};
  XFORML xform{1, 0, 0, 1, 0, 0};
  double style_unit = 3;
};
// Whether the line has dashes (LA_STYLED with a style array, or
// LA_ALTERNATE).
bool IsStyled(const LINEATTRS& line);
// The pixels a stroke covers within `area`; `out` is initialised here.
void StrokeCoverage(const std::vector<Subpath>& path, const StrokeStyle& style, const RECTL& area,
                    pixman_region32_t* out);
// How far a stroke reaches outside its path's bounds, in device pixels.
LONG StrokeReach(const StrokeStyle& style);

// The ROP3 that applies mix mode `rop2` (R2_*) with the brush as the pen.
BYTE MixToRop3(int rop2);

// Paints `region` (device pixels) of the context's target with `brush`
// and `rop3`, inside the context's clip. A hatch brush leaves the
// background between its lines alone when the context's background mode
// is TRANSPARENT. False when the target or the driver fails.
bool PaintRegion(Dc& dc, const pixman_region32_t& region, BRUSHOBJ* brush, BYTE rop3);

// The part of the target a drawing can touch: `bounds` grown by `grow`,
// cut to the surface and to the context's clip.
RECTL DrawArea(const Dc& dc, const RECTL& bounds, LONG grow);

// A solid brush of one colour on a context's target, registered with the
// engine while it lives.
struct SolidBrush {
  SolidBrush(const Dc& dc, COLORREF color);
  EngBrush brush;
  BRUSHOBJ* bo() { return &brush.bo; }
};

}  // namespace plat::gdi
