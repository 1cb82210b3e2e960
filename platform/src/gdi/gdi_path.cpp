// Lines, shapes and paths of the GDI client, the coordinate transforms that
// bring them to device space, pens, saved states and clip paths. A shape
// reaches the driver as a PATHOBJ in 28.4 fixed point with the stroke's
// LINEATTRS and XFORMOBJ; a clip path becomes a region through cairo.
#include "gdi/gdi_raster.h"

#include <platform/win32.h>

#include <cmath>
#include <utility>

namespace plat::gdi {

// Folds both steps into one matrix: sx scales what feeds device x (eM11, eM21), sy what feeds
// device y (eM12, eM22). With window extent 100 and viewport extents 96 and -96, logical (50, 50)
// becomes (48, -48). It divides by window_ext, so that must stay nonzero; SetWindowExtEx refuses 0
// for this.
XFORML DeviceMatrix(const DcState& s) {
  // World (GM_ADVANCED only), then window to viewport.
  const double sx = static_cast<double>(s.viewport_ext.cx) / s.window_ext.cx;
  const double sy = static_cast<double>(s.viewport_ext.cy) / s.window_ext.cy;
  const XFORM w = s.graphics_mode == GM_ADVANCED ? s.world : XFORM{1, 0, 0, 1, 0, 0};
  XFORML m;
  m.eM11 = static_cast<FLOAT>(w.eM11 * sx);
  m.eM12 = static_cast<FLOAT>(w.eM12 * sy);
  m.eM21 = static_cast<FLOAT>(w.eM21 * sx);
  m.eM22 = static_cast<FLOAT>(w.eM22 * sy);
  // The window origin comes off before scaling and the viewport origin goes on after it, in
  // pixels. With origin 10, scale 2 and viewport origin 5, eDx is -15, so logical 10 lands on 20 -
  // 15 = 5.
  m.eDx = static_cast<FLOAT>((w.eDx - s.window_org.x) * sx + s.viewport_org.x);
  m.eDy = static_cast<FLOAT>((w.eDy - s.window_org.y) * sy + s.viewport_org.y);
  return m;
}

// Multiplying by 16 before rounding keeps a sixteenth of a pixel: device 2.5 becomes 40. The
// matrix is rebuilt from the state at each call, so points already converted stay put when the
// mapping changes later.
POINTFIX ToDeviceFix(const DcState& s, double x, double y) {
  const XFORML m = DeviceMatrix(s);
  const double dx = x * m.eM11 + y * m.eM21 + m.eDx;
  const double dy = x * m.eM12 + y * m.eM22 + m.eDy;
  return {static_cast<FIX>(std::lround(dx * 16)), static_cast<FIX>(std::lround(dy * 16))};
}

namespace {

// Sets the last error itself, so callers can simply return their failure value. The shared pointer
// keeps the context alive for the length of the call.
std::shared_ptr<Dc> DrawDc(HDC hdc) {
  auto dc = DcOf(hdc);
  if (dc == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}

// Paths being built, in device space.
struct Shape {
  std::vector<Subpath> subpaths;
  // Becomes PO_ELLIPSE on the path handed to the driver; it is lost when the shape joins an open
  // path, since Emit keeps only the subpaths.
  bool ellipse = false;
  bool exclusive = false;  // Rectangle, Ellipse: right and bottom edges left out
};

void StartAt(std::vector<Subpath>& path, POINTFIX p) {
  Subpath s;
  s.start = p;
  path.push_back(std::move(s));
}

// Appends to the last figure, so the path must already hold one. Points of the same kind as the
// last run extend it: two LineTo calls in a row give one run of two points, while a Bézier in
// between starts a new run.
void Add(std::vector<Subpath>& path, bool bezier, const std::vector<POINTFIX>& points) {
  // Leaves early so that no empty run is ever recorded.
  if (points.empty()) return;
  Subpath& s = path.back();
  if (!s.runs.empty() && s.runs.back().bezier == bezier) {
    s.runs.back().points.insert(s.runs.back().points.end(), points.begin(), points.end());
  } else {
    s.runs.push_back({bezier, points});
  }
}

// The open figure of a path, started at the current position when none is.
Subpath& OpenFigure(Dc& dc) {
  auto& path = dc.state.path;
  // A closed last figure counts as none, so a line after CloseFigure begins a new figure. The
  // returned reference points into the vector and dies with the next figure pushed.
  if (path.empty() || path.back().closed)
    StartAt(path, ToDeviceFix(dc.state, dc.state.current.x, dc.state.current.y));
  return path.back();
}

// A pen as the driver sees it; line.pstyle points into `style`.
struct PenLine {
  LINEATTRS line{};
  std::vector<FLOAT_LONG> style;
  PenLine() = default;
  // A copy would keep a pstyle pointing into the other object's vector, so copying is ruled out
  // and MakeLine fills the object in place.
  PenLine(const PenLine&) = delete;
  PenLine& operator=(const PenLine&) = delete;
};

// The default dash styles in style units (cosmetic) or pen widths
// (geometric), dash first.
std::vector<DWORD> DefaultStyle(DWORD style) {
  switch (style & PS_STYLE_MASK) {
    case PS_DASH:
      return {6, 2};
    case PS_DOT:
      return {1, 1};
    case PS_DASHDOT:
      return {3, 2, 1, 2};
    case PS_DASHDOTDOT:
      return {3, 1, 1, 1, 1, 1};
    default:
      // Solid and the remaining styles give an empty list, which MakeLine takes as a line without
      // a pattern.
      return {};
  }
}

// Translates a pen into LINEATTRS. Widths and style lengths are unions: LA_GEOMETRIC says the
// float member `e` holds the value, otherwise the integer `l` does, so flag and member must be set
// together.
void MakeLine(const Pen& pen, FLOAT miter_limit, PenLine* out) {
  LINEATTRS& line = out->line;
  // CreatePen takes no PS_GEOMETRIC style, so a width above 1 also makes a pen geometric here.
  // Widths 0 and 1 without that style are drawn as cosmetic lines of width 1.
  const bool geometric = (pen.style & PS_TYPE_MASK) == PS_GEOMETRIC || pen.width > 1;
  if (geometric) {
    line.fl = LA_GEOMETRIC;
    line.elWidth.e = static_cast<FLOAT>(pen.width);
  } else {
    line.elWidth.l = 1;
  }
  switch (pen.style & PS_JOIN_MASK) {
    case PS_JOIN_BEVEL:
      line.iJoin = JOIN_BEVEL;
      break;
    case PS_JOIN_MITER:
      line.iJoin = JOIN_MITER;
      break;
    default:
      line.iJoin = JOIN_ROUND;
      break;
  }
  switch (pen.style & PS_ENDCAP_MASK) {
    case PS_ENDCAP_SQUARE:
      line.iEndCap = ENDCAP_SQUARE;
      break;
    case PS_ENDCAP_FLAT:
      line.iEndCap = ENDCAP_BUTT;
      break;
    default:
      line.iEndCap = ENDCAP_ROUND;
      break;
  }
  line.eMiterLimit = miter_limit;
  // The flag alone describes the alternate pattern, so no style array is built.
  if ((pen.style & PS_STYLE_MASK) == PS_ALTERNATE && !geometric) {
    line.fl |= LA_ALTERNATE;
    return;
  }
  const bool user = (pen.style & PS_STYLE_MASK) == PS_USERSTYLE;
  const std::vector<DWORD> lengths = user ? pen.user_style : DefaultStyle(pen.style);
  if (lengths.empty()) return;
  for (DWORD length : lengths) {
    FLOAT_LONG entry{};
    if (geometric) {
      // User lengths are taken as given; default ones are multiples of the pen width. PS_DASH at
      // width 5 gives 6 * 5 = 30 on and 2 * 5 = 10 off. A width of 0 counts as 1, which keeps the
      // lengths from vanishing.
      entry.e = static_cast<FLOAT>(length) *
                (user ? 1.0f : static_cast<FLOAT>(std::max<LONG>(pen.width, 1)));
    } else {
      entry.l = static_cast<LONG>(length);
    }
    out->style.push_back(entry);
  }
  line.fl |= LA_STYLED;
  line.cstyle = static_cast<ULONG>(out->style.size());
  // Taken only after the last push_back, because growth of the vector moves its buffer.
  line.pstyle = out->style.data();
}

// Device pixels per cosmetic style unit on a context's target.
double StyleUnit(const Dc& dc) {
  if (dc.device == nullptr) return 3;
  const GDIINFO& info = dc.device->gdiinfo;
  // Both steps must be positive, which also rules out a division by zero. A denStyleStep of 3 over
  // an xStyleStep of 1 makes a unit 3 pixels long; without usable values 3 is assumed.
  return info.xStyleStep > 0 && info.denStyleStep > 0
             ? static_cast<double>(info.denStyleStep) / info.xStyleStep
             : 3;
}

// Draws what the driver did not take on the engine's side: the fill
// first, then the stroke, each painted with the mix mode.
bool RasterShape(Dc& dc, const Shape& shape, bool stroke, bool fill, const RECTL& bounds,
                 BRUSHOBJ* fill_brush, const Pen* pen, const LINEATTRS& line, const XFORML& xform) {
  const BYTE rop3 = MixToRop3(dc.state.rop2);
  // Outside a path and in GM_COMPATIBLE, Rectangle and Ellipse leave out
  // their right and bottom edges: the figure is drawn one pixel smaller
  // there.
  std::vector<Subpath> figure = shape.subpaths;
  // Only the local copy is shrunk; the path handed to the driver keeps its full size.
  if (shape.exclusive && dc.state.graphics_mode == GM_COMPATIBLE) {
    // Starts inside out, so the first point sets all four edges.
    RECTFX box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    auto widen = [&](const POINTFIX& p) {
      box = {std::min(box.xLeft, p.x), std::min(box.yTop, p.y), std::max(box.xRight, p.x),
             std::max(box.yBottom, p.y)};
    };
    // Scales towards the left and top edges, which stay fixed, so that the far edges move in by 16
    // units, one pixel. In a box from 0 to 160, x = 160 goes to 144 and x = 80 to 72. A side of
    // one pixel or less is left alone, as it would collapse or turn over.
    auto shrink = [&](POINTFIX& p) {
      const double w = box.xRight - box.xLeft, h = box.yBottom - box.yTop;
      if (w > 16) p.x = box.xLeft + static_cast<FIX>(std::lround((p.x - box.xLeft) * (w - 16) / w));
      if (h > 16) p.y = box.yTop + static_cast<FIX>(std::lround((p.y - box.yTop) * (h - 16) / h));
    };
    for (const Subpath& s : figure) {
      widen(s.start);
      for (const PathRun& run : s.runs)
        for (const POINTFIX& p : run.points) widen(p);
    }
    // A second pass, because shrink needs the box of all points to be complete.
    for (Subpath& s : figure) {
      shrink(s.start);
      for (PathRun& run : s.runs)
        for (POINTFIX& p : run.points) shrink(p);
    }
  }
  bool ok = true;
  if (fill) {
    pixman_region32_t covered;
    // FillCoverage initialises the region, so it is passed in raw and released after painting.
    FillCoverage(figure, dc.state.poly_fill_mode, DrawArea(dc, bounds, 1), &covered);
    ok = PaintRegion(dc, covered, fill_brush, rop3);
    pixman_region32_fini(&covered);
  }
  if (stroke) {
    StrokeStyle style;
    style.line = line;
    style.xform = xform;
    style.style_unit = StyleUnit(dc);
    // The same area serves the patterned and the solid coverage below, so that their difference is
    // the gaps and nothing else.
    const RECTL area = DrawArea(dc, bounds, StrokeReach(style));
    pixman_region32_t covered;
    StrokeCoverage(figure, style, area, &covered);
    if (IsStyled(line) && dc.state.bk_mode == OPAQUE) {
      // The gaps of a styled line take the background colour.
      StrokeStyle solid = style;
      // The same stroke without its pattern covers dashes and gaps together; subtracting the
      // dashes leaves the gaps. Painting the two parts separately touches no pixel twice, which
      // matters for mix modes such as XOR that would undo themselves.
      solid.line.fl &= ~(LA_STYLED | LA_ALTERNATE | LA_STARTGAP);
      solid.line.cstyle = 0;
      solid.line.pstyle = nullptr;
      pixman_region32_t gaps;
      StrokeCoverage(figure, solid, area, &gaps);
      pixman_region32_subtract(&gaps, &gaps, &covered);
      SolidBrush background(dc, dc.state.bk_color);
      ok = PaintRegion(dc, gaps, background.bo(), rop3) && ok;
      pixman_region32_fini(&gaps);
    }
    SolidBrush ink(dc, pen->color);
    // PaintRegion stands before `&& ok` so that the ink is still painted when an earlier step
    // failed.
    ok = PaintRegion(dc, covered, ink.bo(), rop3) && ok;
    pixman_region32_fini(&covered);
  }
  return ok;
}

// Hands a shape to the driver (stroke, fill or both); what the target's
// hooks do not take is drawn by the engine.
bool Draw(Dc& dc, Shape shape, bool stroke, bool fill) {
  SURFOBJ* target = dc.Target();
  EngSurface* surface = SurfaceOf(target);
  if (surface == nullptr) return false;
  if (dc.kind == Dc::Kind::kInfo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // A missing or PS_NULL pen turns the stroke off rather than failing the call. The local shared
  // pointer keeps the pen alive while the driver runs.
  auto pen = std::dynamic_pointer_cast<Pen>(dc.state.pen);
  if (pen == nullptr || (pen->style & PS_STYLE_MASK) == PS_NULL) stroke = false;
  BRUSHOBJ* fill_brush = fill ? DcBrush(dc, nullptr) : nullptr;
  if (fill_brush == nullptr) fill = false;
  // Having nothing to paint counts as success.
  if ((!stroke && !fill) || shape.subpaths.empty()) return true;

  EngPath path;
  // Copied, not moved, because RasterShape may still need the shape's own subpaths below.
  path.subpaths = shape.subpaths;
  path.Finish();
  if (shape.ellipse) path.po.fl |= PO_ELLIPSE;
  RECTFX box;
  PATHOBJ_vGetBounds(&path.po, &box);
  const LONG grow = stroke ? std::max<LONG>(1, pen->width) : 0;
  // Rounds outwards to whole pixels, with one more on the right and bottom because those edges are
  // exclusive. For a fill, x from 24 to 40 (1.5 to 2.5 pixels) gives left 24 >> 4 = 1 and right
  // (55 >> 4) + 1 = 4.
  const RECTL bounds{(box.xLeft >> 4) - grow, (box.yTop >> 4) - grow,
                     ((box.xRight + 15) >> 4) + grow + 1, ((box.yBottom + 15) >> 4) + grow + 1};
  EngClip clip;
  const RECTL whole{0, 0, target->sizlBitmap.cx, target->sizlBitmap.cy};
  SetClip(clip, dc.state.clip != nullptr ? &dc.state.clip->region : nullptr, whole, bounds);
  // Clipped away completely, the shape is also a success.
  if (clip.co.iDComplexity != DC_TRIVIAL && clip.order.empty()) return true;

  // The pen may be null when only filling, so its colour is read only for a stroke.
  SolidBrush pen_brush(dc, stroke ? pen->color : 0);
  PenLine pen_line;
  if (stroke) MakeLine(*pen, dc.state.miter_limit, &pen_line);
  LINEATTRS& line = pen_line.line;
  EngXform xform;
  xform.m = DeviceMatrix(dc.state);
  POINTL origin{0, 0};
  // The low byte is the foreground mix and the next one the background mix, both set to the same
  // rop2: R2_COPYPEN, 13, gives 0x0D0D.
  const MIX mix = static_cast<MIX>(dc.state.rop2) | (static_cast<MIX>(dc.state.rop2) << 8);
  const FLONG mode = dc.state.poly_fill_mode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE;
  Device* device = surface->device;
  // Without a device the hooks are 0, and this is also what keeps the `device->Fn` calls below
  // from using a null pointer.
  const FLONG hooks = device != nullptr ? surface->hooks : 0;
  // The driver's answer is final here, with no second try by the engine. If the hook is set but
  // the function is absent, control falls through to the separate fill and stroke.
  if (stroke && fill && (hooks & HOOK_STROKEANDFILLPATH) != 0) {
    if (auto both = device->Fn<PFN_DrvStrokeAndFillPath>(INDEX_DrvStrokeAndFillPath))
      return both(target, &path.po, &clip.co, &xform.xo, pen_brush.bo(), &line, fill_brush, &origin,
                  mix, mode) != FALSE;
  }
  // The fill goes first, then the stroke; each by the driver when hooked,
  // else by the engine.
  bool ok = true;
  auto fill_path =
      (hooks & HOOK_FILLPATH) != 0 ? device->Fn<PFN_DrvFillPath>(INDEX_DrvFillPath) : nullptr;
  auto stroke_path =
      (hooks & HOOK_STROKEPATH) != 0 ? device->Fn<PFN_DrvStrokePath>(INDEX_DrvStrokePath) : nullptr;
  if (fill && fill_path != nullptr) {
    // Rewinds the path's enumeration, so that each driver call reads it from the first figure,
    // whatever an earlier reader consumed.
    path.enum_subpath = path.enum_run = 0;
    ok = fill_path(target, &path.po, &clip.co, fill_brush, &origin, mix, mode) != FALSE;
  } else if (fill) {
    ok = RasterShape(dc, shape, false, true, bounds, fill_brush, pen.get(), line, xform.m);
  }
  if (stroke && stroke_path != nullptr) {
    path.enum_subpath = path.enum_run = 0;
    // Called before `ok` is tested, so a failed fill does not suppress the stroke.
    ok = stroke_path(target, &path.po, &clip.co, &xform.xo, pen_brush.bo(), &origin, &line, mix) !=
             FALSE &&
         ok;
  } else if (stroke) {
    ok = RasterShape(dc, shape, true, false, bounds, fill_brush, pen.get(), line, xform.m) && ok;
  }
  return ok;
}

// A shape goes into the open path, or is drawn at once.
bool Emit(Dc& dc, Shape shape, bool stroke, bool fill) {
  // While a path is open only the geometry is kept: stroke, fill and the shape's flags are
  // dropped, and the call that later uses the path decides how it is painted.
  if (dc.state.path_open) {
    for (Subpath& s : shape.subpaths) dc.state.path.push_back(std::move(s));
    return true;
  }
  return Draw(dc, std::move(shape), stroke, fill);
}

// Needs at least one point. The closing edge comes from the `closed` flag, so the first point is
// not repeated: four corners give a start and a run of three.
Shape Closed(const DcState& s, const POINT* points, size_t count) {
  Shape shape;
  StartAt(shape.subpaths, ToDeviceFix(s, points[0].x, points[0].y));
  std::vector<POINTFIX> rest;
  for (size_t i = 1; i < count; ++i) rest.push_back(ToDeviceFix(s, points[i].x, points[i].y));
  Add(shape.subpaths, false, rest);
  shape.subpaths.back().closed = true;
  return shape;
}

// Lines or Béziers from the current position: added to the open path, or
// stroked at once. The last point becomes the current position.
bool Continue(Dc& dc, const POINT* points, DWORD count, bool bezier) {
  // Must come first, since `points[count - 1]` below would otherwise read before the array.
  if (count == 0) return true;
  std::vector<POINTFIX> fixed;
  for (DWORD i = 0; i < count; ++i)
    fixed.push_back(ToDeviceFix(dc.state, points[i].x, points[i].y));
  bool ok = true;
  if (dc.state.path_open) {
    // Called for its effect: Add needs an open figure at the end of the path.
    OpenFigure(dc);
    Add(dc.state.path, bezier, fixed);
  } else {
    Shape shape;
    StartAt(shape.subpaths, ToDeviceFix(dc.state, dc.state.current.x, dc.state.current.y));
    Add(shape.subpaths, bezier, fixed);
    ok = Draw(dc, std::move(shape), true, false);
  }
  // Moves even when drawing failed. The position is kept in logical units and converted at use, so
  // a later change of mapping applies to it.
  dc.state.current = points[count - 1];
  return ok;
}

}  // namespace
}  // namespace plat::gdi

using namespace plat::gdi;

extern "C" {

HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
  // User and alternate styles lie outside this range and are made through ExtCreatePen.
  if (style < PS_SOLID || style > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto pen = std::make_shared<Pen>();
  pen->style = static_cast<DWORD>(style);
  pen->width = std::max(width, 0);
  pen->color = color & 0xFFFFFF;
  return reinterpret_cast<HPEN>(AddHandle(pen));
}

HPEN WINAPI ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD style_count,
                         const DWORD* styles) {
  const bool user = (style & PS_STYLE_MASK) == PS_USERSTYLE;
  const bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
  // Stays false for a null array, for more than 16 entries and for lengths that are all zero, so
  // the single test below rejects all three.
  bool any_length = false;
  if (user && styles != nullptr && style_count <= 16)
    for (DWORD i = 0; i < style_count; ++i) any_length = any_length || styles[i] != 0;
  // Accepts solid brushes only. A cosmetic pen must have width 1, a style array goes with
  // PS_USERSTYLE and nothing else, and PS_ALTERNATE must be cosmetic.
  if (brush == nullptr || brush->lbStyle != BS_SOLID || (!geometric && width != 1) ||
      width > 0x7FFFFFF || (style & PS_STYLE_MASK) > PS_ALTERNATE ||
      (user ? (style_count == 0 || !any_length) : style_count != 0) ||
      ((style & PS_STYLE_MASK) == PS_ALTERNATE && geometric)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto pen = std::make_shared<Pen>();
  pen->style = style;
  pen->width = static_cast<LONG>(width);
  pen->color = brush->lbColor & 0xFFFFFF;
  // Copied into the pen, so the caller's array need not outlive the call.
  if (user) pen->user_style.assign(styles, styles + style_count);
  return reinterpret_cast<HPEN>(AddHandle(pen));
}

BOOL WINAPI SetMiterLimit(HDC hdc, FLOAT limit, FLOAT* old) {
  auto dc = DrawDc(hdc);
  if (dc == nullptr) return FALSE;
  // Written as a negation so that NaN, which fails every comparison, is refused as well; isfinite
  // then catches infinity.
  if (!(limit >= 1.0f) || !std::isfinite(limit)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (old != nullptr) *old = dc->state.miter_limit;
  dc->state.miter_limit = limit;
  return TRUE;
}

BOOL WINAPI GetMiterLimit(HDC hdc, FLOAT* limit) {
  auto dc = DrawDc(hdc);
  if (dc == nullptr || limit == nullptr) return FALSE;
  *limit = dc->state.miter_limit;
  return TRUE;
}

int WINAPI SetPolyFillMode(HDC hdc, int mode) {
  auto dc = DrawDc(hdc);
  // Both valid modes are nonzero, so 0 is free to signal failure.
  if (dc == nullptr || (mode != ALTERNATE && mode != WINDING)) return 0;
  return std::exchange(dc->state.poly_fill_mode, mode);
}
int WINAPI GetPolyFillMode(HDC hdc) {
  auto dc = DrawDc(hdc);
  return dc == nullptr ? 0 : dc->state.poly_fill_mode;
}

int WINAPI SetMapMode(HDC hdc, int mode) {
  auto dc = DrawDc(hdc);
  if (dc == nullptr || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  const int old = dc->state.map_mode;
  const LONG log_x = GetDeviceCaps(hdc, LOGPIXELSX), log_y = GetDeviceCaps(hdc, LOGPIXELSY);
  DcState& s = dc->state;
  // Maps one inch of logical units to one inch of pixels, with y negated so that it grows upwards.
  // MM_LOMETRIC at 96 dpi sends x = 254 to pixel 96 and y = 254 to -96.
  auto fixed = [&](LONG per_inch) {
    s.window_ext = {per_inch, per_inch};
    s.viewport_ext = {log_x, -log_y};
  };
  switch (mode) {
    case MM_TEXT:
      s.window_ext = {1, 1};
      s.viewport_ext = {1, 1};
      break;
    case MM_LOMETRIC:
      fixed(254);
      break;
    case MM_HIMETRIC:
      fixed(2540);
      break;
    case MM_LOENGLISH:
      fixed(100);
      break;
    case MM_HIENGLISH:
      fixed(1000);
      break;
    case MM_TWIPS:
      fixed(1440);
      break;
    default:
      break;  // the isotropic modes keep the extents in force
  }
  s.map_mode = mode;
  return old;
}
int WINAPI GetMapMode(HDC hdc) {
  auto dc = DrawDc(hdc);
  return dc == nullptr ? 0 : dc->state.map_mode;
}

BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  auto dc = DrawDc(hdc);
  if (dc == nullptr) return FALSE;
  if (old != nullptr) *old = dc->state.window_org;
  dc->state.window_org = {x, y};
  return TRUE;
}
BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  auto dc = DrawDc(hdc);
  if (dc == nullptr) return FALSE;
  if (old != nullptr) *old = dc->state.viewport_org;
  dc->state.viewport_org = {x, y};
  return TRUE;
}
BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE old) {
  auto dc = DrawDc(hdc);
  // A zero window extent would make DeviceMatrix divide by zero.
  if (dc == nullptr || x == 0 || y == 0) return FALSE;
  // Reported in all modes; the call also succeeds where the new extents are ignored.
  if (old != nullptr) *old = dc->state.window_ext;
  // Only the isotropic modes take extents; the others keep theirs.
  if (dc->state.map_mode == MM_ISOTROPIC || dc->state.map_mode == MM_ANISOTROPIC)
    dc->state.window_ext = {x, y};
  return TRUE;
}
BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE old) {
  auto dc = DrawDc(hdc);
  // A zero viewport extent would flatten an axis to a single coordinate.
  if (dc == nullptr || x == 0 || y == 0) return FALSE;
  if (old != nullptr) *old = dc->state.viewport_ext;
  if (dc->state.map_mode == MM_ISOTROPIC || dc->state.map_mode == MM_ANISOTROPIC)
    dc->state.viewport_ext = {x, y};
  return TRUE;
}

int WINAPI SetGraphicsMode(HDC hdc, int mode) {
  auto dc = DrawDc(hdc);
  if (dc == nullptr || (mode != GM_COMPATIBLE && mode != GM_ADVANCED)) return 0;
  // The world transform stays stored across the switch; DeviceMatrix ignores it until GM_ADVANCED
  // is set again.
  return std::exchange(dc->state.graphics_mode, mode);
}

BOOL WINAPI SetWorldTransform(HDC hdc, const XFORM* xform) {
  auto dc = DrawDc(hdc);
  // A determinant of 0 would squash the plane onto a line or point: {1, 2, 2, 4} gives 1 * 4 - 2 *
  // 2 = 0 and is refused.
  if (dc == nullptr || xform == nullptr || dc->state.graphics_mode != GM_ADVANCED ||
      xform->eM11 * xform->eM22 - xform->eM12 * xform->eM21 == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  dc->state.world = *xform;
  return TRUE;
}
BOOL WINAPI GetWorldTransform(HDC hdc, LPXFORM xform) {
  auto dc = DrawDc(hdc);
  if (dc == nullptr || xform == nullptr) return FALSE;
  *xform = dc->state.world;
  return TRUE;
}

BOOL WINAPI LPtoDP(HDC hdc, LPPOINT points, int count) {
  auto dc = DrawDc(hdc);
  if (dc == nullptr || points == nullptr || count < 0) return FALSE;
  for (int i = 0; i < count; ++i) {
    const POINTFIX p = ToDeviceFix(dc->state, points[i].x, points[i].y);
    points[i] = {static_cast<LONG>(std::lround(p.x / 16.0)),
                 static_cast<LONG>(std::lround(p.y / 16.0))};
  }
  return TRUE;
}

int WINAPI SaveDC(HDC hdc) {
  auto dc = DrawDc(hdc);
  if (dc == nullptr) return 0;
  // The copy duplicates the path's points but shares the clip through its pointer. The result is
  // the level counted from 1, as RestoreDC expects it.
  dc->saved.push_back(dc->state);
  return static_cast<int>(dc->saved.size());
}

BOOL WINAPI RestoreDC(HDC hdc, int saved) {
  auto dc = DrawDc(hdc);
  if (dc == nullptr) return FALSE;
  const int levels = static_cast<int>(dc->saved.size());
  // Negative values count back from the newest: with three levels -1 means 3 and -3 means 1. Zero
  // passes through and fails the range check.
  const int level = saved < 0 ? levels + 1 + saved : saved;
  if (level < 1 || level > levels) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  dc->state = dc->saved[static_cast<size_t>(level - 1)];
  // Drops the restored level and those above it, so after RestoreDC(2) with three levels one
  // remains. The state has to be copied out first.
  dc->saved.resize(static_cast<size_t>(level - 1));
  return TRUE;
}

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
  auto dc = DrawDc(hdc);
  if (dc == nullptr) return FALSE;
  if (old != nullptr) *old = dc->state.current;
  dc->state.current = {x, y};
  // Starts the new figure at once, so the next LineTo finds it open and extends it.
  if (dc->state.path_open) StartAt(dc->state.path, ToDeviceFix(dc->state, x, y));
  return TRUE;
}

BOOL WINAPI PolylineTo(HDC hdc, const POINT* points, DWORD count) {
  auto dc = DrawDc(hdc);
  if (dc == nullptr || (points == nullptr && count != 0)) return FALSE;
  return Continue(*dc, points, count, false) ? TRUE : FALSE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  const POINT p{x, y};
  return PolylineTo(hdc, &p, 1);
}

BOOL WINAPI PolyBezierTo(HDC hdc, const POINT* points, DWORD count) {
  auto dc = DrawDc(hdc);
  // Each curve takes two control points and an end point, and starts where the last one ended: six
  // points make two curves.
  if (dc == nullptr || points == nullptr || count % 3 != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Continue(*dc, points, count, true) ? TRUE : FALSE;
}

BOOL WINAPI Polyline(HDC hdc, const POINT* points, int count) {
  auto dc = DrawDc(hdc);
  if (dc == nullptr || points == nullptr || count < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Shape shape;
  // Starts at its own first point; the current position is neither used nor moved.
  StartAt(shape.subpaths, ToDeviceFix(dc->state, points[0].x, points[0].y));
  std::vector<POINTFIX> rest;
  for (int i = 1; i < count; ++i) rest.push_back(ToDeviceFix(dc->state, points[i].x, points[i].y));
  Add(shape.subpaths, false, rest);
  return Emit(*dc, std::move(shape), true, false) ? TRUE : FALSE;
}

BOOL WINAPI Polygon(HDC hdc, const POINT* points, int count) {
  auto dc = DrawDc(hdc);
  if (dc == nullptr || points == nullptr || count < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Emit(*dc, Closed(dc->state, points, static_cast<size_t>(count)), true, true) ? TRUE
                                                                                      : FALSE;
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = DrawDc(hdc);
  if (dc == nullptr) return FALSE;
  // Corners are converted one by one, so a rotating world transform gives a turned rectangle, not
  // its bounding box.
  const POINT corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  Shape shape = Closed(dc->state, corners, 4);
  shape.exclusive = true;
  return Emit(*dc, std::move(shape), true, true) ? TRUE : FALSE;
}

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = DrawDc(hdc);
  if (dc == nullptr) return FALSE;
  // Halved as doubles, so odd sizes keep their half unit: 0 to 5 has its centre at 2.5.
  const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
  const double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
  const double k = 0.5522847498307936;  // control distance of a quarter circle
  const DcState& s = dc->state;
  Shape shape;
  shape.ellipse = true;
  shape.exclusive = true;
  StartAt(shape.subpaths, ToDeviceFix(s, cx + rx, cy));
  // One Bézier per quarter, as two controls and an end, from the rightmost point by way of cy -
  // ry, cx - rx and cy + ry back to the start. For 0, 0, 100, 100 the first row is about (100,
  // 22.4), (77.6, 0), (50, 0).
  const double quarter[4][6] = {
      {cx + rx, cy - k * ry, cx + k * rx, cy - ry, cx, cy - ry},
      {cx - k * rx, cy - ry, cx - rx, cy - k * ry, cx - rx, cy},
      {cx - rx, cy + k * ry, cx - k * rx, cy + ry, cx, cy + ry},
      {cx + k * rx, cy + ry, cx + rx, cy + k * ry, cx + rx, cy},
  };
  std::vector<POINTFIX> controls;
  for (const auto& q : quarter)
    for (int i = 0; i < 6; i += 2) controls.push_back(ToDeviceFix(s, q[i], q[i + 1]));
  Add(shape.subpaths, true, controls);
  shape.subpaths.back().closed = true;
  return Emit(*dc, std::move(shape), true, true) ? TRUE : FALSE;
}

BOOL WINAPI BeginPath(HDC hdc) {
  auto dc = DrawDc(hdc);
  if (dc == nullptr) return FALSE;
  // Discards an earlier path, finished or not. From here Emit and Continue record instead of
  // drawing, until EndPath or AbortPath.
  dc->state.path.clear();
  dc->state.path_open = true;
  dc->state.path_done = false;
  return TRUE;
}

BOOL WINAPI EndPath(HDC hdc) {
  auto dc = DrawDc(hdc);
  if (dc == nullptr || !dc->state.path_open) {
    SetLastError(ERROR_CAN_NOT_COMPLETE);
    return FALSE;
  }
  dc->state.path_open = false;
  // Only a finished path can be painted or made a clip; path_open and path_done are not set
  // together.
  dc->state.path_done = true;
  return TRUE;
}

BOOL WINAPI AbortPath(HDC hdc) {
  auto dc = DrawDc(hdc);
  if (dc == nullptr) return FALSE;
  dc->state.path.clear();
  dc->state.path_open = dc->state.path_done = false;
  return TRUE;
}

BOOL WINAPI CloseFigure(HDC hdc) {
  auto dc = DrawDc(hdc);
  if (dc == nullptr || !dc->state.path_open || dc->state.path.empty()) {
    SetLastError(ERROR_CAN_NOT_COMPLETE);
    return FALSE;
  }
  // Marks the last figure only, and adds no point.
  dc->state.path.back().closed = true;
  return TRUE;
}

static BOOL UsePath(HDC hdc, bool stroke, bool fill) {
  auto dc = DrawDc(hdc);
  if (dc == nullptr || !dc->state.path_done) {
    SetLastError(ERROR_CAN_NOT_COMPLETE);
    return FALSE;
  }
  Shape shape;
  // The path is used up even if drawing then fails. The clear below is still needed, because a
  // moved-from vector has no promised content.
  shape.subpaths = std::move(dc->state.path);
  if (fill)
    for (Subpath& s : shape.subpaths) s.closed = true;  // a filled figure is closed
  dc->state.path.clear();
  dc->state.path_done = false;
  return Draw(*dc, std::move(shape), stroke, fill) ? TRUE : FALSE;
}

BOOL WINAPI FillPath(HDC hdc) { return UsePath(hdc, false, true); }
BOOL WINAPI StrokePath(HDC hdc) { return UsePath(hdc, true, false); }
BOOL WINAPI StrokeAndFillPath(HDC hdc) { return UsePath(hdc, true, true); }

BOOL WINAPI SelectClipPath(HDC hdc, int mode) {
  auto dc = DrawDc(hdc);
  if (dc == nullptr || !dc->state.path_done || mode < RGN_AND || mode > RGN_COPY) {
    SetLastError(ERROR_CAN_NOT_COMPLETE);
    return FALSE;
  }
  // Only the path's own box of the target is rasterised.
  SURFOBJ* target = dc->Target();
  // Stays empty when there is no target or the path has no figures.
  RECTL area{0, 0, 0, 0};
  if (target != nullptr && !dc->state.path.empty()) {
    EngPath bounds_of;
    bounds_of.subpaths = dc->state.path;
    bounds_of.Finish();
    RECTFX box;
    PATHOBJ_vGetBounds(&bounds_of.po, &box);
    // Clamped to the target. The +2 leaves room past the rounded-down edge: xRight = 40, or 2.5
    // pixels, gives 4 as the exclusive right side.
    area = {std::max<LONG>(0, box.xLeft >> 4), std::max<LONG>(0, box.yTop >> 4),
            std::min<LONG>(target->sizlBitmap.cx, (box.xRight >> 4) + 2),
            std::min<LONG>(target->sizlBitmap.cy, (box.yBottom >> 4) + 2)};
  }
  // The result is built in a new Region, because states kept by SaveDC may share the old one,
  // which must not change.
  auto region = std::make_shared<Region>();
  // FillCoverage initialises the region afresh, so the one made with the object is released first.
  pixman_region32_fini(&region->region);
  FillCoverage(dc->state.path, dc->state.poly_fill_mode, area, &region->region);
  dc->state.path.clear();
  dc->state.path_done = false;
  if (mode != RGN_COPY && dc->state.clip != nullptr) {
    pixman_region32_t& old = dc->state.clip->region;
    pixman_region32_t& add = region->region;
    switch (mode) {
      case RGN_AND:
        pixman_region32_intersect(&add, &old, &add);
        break;
      case RGN_OR:
        pixman_region32_union(&add, &old, &add);
        break;
      case RGN_DIFF:
        // Order matters: what remains is the old clip without the path.
        pixman_region32_subtract(&add, &old, &add);
        break;
      case RGN_XOR: {
        pixman_region32_t both;
        pixman_region32_init(&both);
        // The overlap must be taken before `add` is overwritten. For spans 0 to 10 and 5 to 15 it
        // is 5 to 10; the union 0 to 15 less that leaves 0 to 5 and 10 to 15.
        pixman_region32_intersect(&both, &old, &add);
        pixman_region32_union(&add, &old, &add);
        pixman_region32_subtract(&add, &add, &both);
        pixman_region32_fini(&both);
        break;
      }
      default:
        break;
    }
  }
  dc->state.clip = region;
  return TRUE;
}

}  // extern "C"
