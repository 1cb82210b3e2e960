// The engine objects a driver reads through services: CLIPOBJ (regions kept
// with pixman), XLATEOBJ, PATHOBJ, XFORMOBJ and BRUSHOBJ.
#include "gdi/gdi_dc.h"
#include "gdi/gdi_engine.h"

#include <platform/win/errors.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

namespace plat::gdi {
namespace {

constexpr ULONG kClipTag = 0x434C4950;  // stored in the record behind CLIPOBJ
// Guards g_brushes, the set of live brush addresses. It is not recursive, so nothing that can lead
// back into BrushOf may run while it is held.
std::mutex g_brush_lock;
std::set<EngBrush*> g_brushes;

// Converts whole pixels to 28.4 fixed point, so 3 becomes 48 and -1 becomes -16. The shift is done
// on an unsigned value because left-shifting a negative signed one is not portable.
LONG ToFix(LONG v) { return static_cast<LONG>(static_cast<ULONG>(v) << 4); }

}  // namespace

// Clip ---------------------------------------------------------------------

EngClip::EngClip() { pixman_region32_init(&region); }
// The region must stay initialised for the object's whole life, which is why SetClip pairs its own
// release with an immediate re-initialisation.
EngClip::~EngClip() { pixman_region32_fini(&region); }

EngClip* ClipOf(CLIPOBJ* co) {
  // Every CLIPOBJ this engine hands out is the head of an EngClip.
  return co == nullptr ? nullptr : reinterpret_cast<EngClip*>(co);
}

// Rebuilds the clip for one drawing call: the surface rectangle cut by region, where a null region
// means no further clipping. It also fills order and rewinds next, so CLIPOBJ_bEnum works even if
// the driver never calls CLIPOBJ_cEnumStart.
void SetClip(EngClip& clip, const pixman_region32_t* region, const RECTL& surface,
             const RECTL& bounds) {
  // The old region is released before region is read, so the caller must not pass clip.region
  // itself as region.
  pixman_region32_fini(&clip.region);
  pixman_region32_init_rect(&clip.region, surface.left, surface.top, surface.right - surface.left,
                            surface.bottom - surface.top);
  if (region != nullptr) pixman_region32_intersect(&clip.region, &clip.region, region);
  clip.co.iUniq = kClipTag;
  clip.co.iMode = TC_RECTANGLES;
  clip.co.fjOptions = 0;
  // Complexity and bounds describe the part of the region the drawing
  // touches; bEnum with bAll still sees the whole region.
  pixman_region32_t touched;
  pixman_region32_init_rect(&touched, bounds.left, bounds.top,
                            static_cast<unsigned>(bounds.right - bounds.left),
                            static_cast<unsigned>(bounds.bottom - bounds.top));
  pixman_box32_t box{bounds.left, bounds.top, bounds.right, bounds.bottom};
  // Tested against the full clip region before touched is cut down. PIXMAN_REGION_IN means that
  // the bounds lie wholly inside, so the driver need not clip at all.
  const auto inside = pixman_region32_contains_rectangle(&clip.region, &box);
  pixman_region32_intersect(&touched, &touched, &clip.region);
  int count = 0;
  pixman_box32_t* rects = pixman_region32_rectangles(&touched, &count);
  if (region == nullptr || inside == PIXMAN_REGION_IN) {
    clip.co.iDComplexity = DC_TRIVIAL;
    clip.co.iFComplexity = FC_RECT;
    clip.co.rclBounds = bounds;
  } else {
    const pixman_box32_t* extents = pixman_region32_extents(&touched);
    // The bounds shrink to what is really visible. If nothing is, count is 0, the extents are
    // empty and the clip is still reported as DC_RECT.
    clip.co.rclBounds = {extents->x1, extents->y1, extents->x2, extents->y2};
    clip.co.iDComplexity = count <= 1 ? DC_RECT : DC_COMPLEX;
    // A single rectangle gives FC_RECT, two to four give FC_RECT4 and five or more give
    // FC_COMPLEX.
    clip.co.iFComplexity = count <= 1 ? FC_RECT : (count <= 4 ? FC_RECT4 : FC_COMPLEX);
  }
  clip.order.clear();
  for (int i = 0; i < count; ++i)
    clip.order.push_back({rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2});
  // Must come after the loop above, since rects points into storage owned by touched.
  pixman_region32_fini(&touched);
  clip.next = 0;
}

// Translation ----------------------------------------------------------------

EngXlate* XlateOf(XLATEOBJ* xo) { return reinterpret_cast<EngXlate*>(xo); }

// Turns a COLORREF, which has red in its low byte, into a pixel value of the target format. A null
// target counts as PAL_BGR, so 0x00332211 becomes 0x00112233.
ULONG RgbToTarget(COLORREF rgb, const EngPalette* target) {
  const ULONG r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  if (target == nullptr || target->mode == PAL_BGR) return (r << 16) | (g << 8) | b;
  switch (target->mode) {
    case PAL_RGB:
      return rgb & 0xFFFFFF;
    case PAL_INDEXED: {
      // Nearest colour by squared distance over the three components, with palette entries also
      // read red-low. The strict comparison keeps the lowest index on a tie, and an empty palette
      // gives 0. The largest possible distance, 3 * 255 * 255 = 195075, fits easily in a LONG.
      ULONG best = 0;
      LONG best_distance = 0x7FFFFFFF;
      for (ULONG i = 0; i < target->colors.size(); ++i) {
        const ULONG c = target->colors[i];
        const LONG dr = static_cast<LONG>(c & 0xFF) - static_cast<LONG>(r);
        const LONG dg = static_cast<LONG>((c >> 8) & 0xFF) - static_cast<LONG>(g);
        const LONG db = static_cast<LONG>((c >> 16) & 0xFF) - static_cast<LONG>(b);
        const LONG distance = dr * dr + dg * dg + db * db;
        if (distance < best_distance) {
          best_distance = distance;
          best = i;
        }
      }
      return best;
    }
    case PAL_BITFIELDS: {
      // Scales an 8-bit component to the width of its mask and moves it into position. For mask
      // 0xF800 the shift is 11 and the width 5, so 0xFF becomes 0x1F and then 0xF800. A zero mask
      // must return early, as the search for its lowest set bit would never end.
      auto place = [](ULONG value, FLONG mask) -> ULONG {
        if (mask == 0) return 0;
        int shift = 0, bits = 0;
        while (((mask >> shift) & 1) == 0) ++shift;
        while (((mask >> (shift + bits)) & 1) != 0 && shift + bits < 32) ++bits;
        const ULONG scaled = bits >= 8 ? value << (bits - 8) : value >> (8 - bits);
        return (scaled << shift) & mask;
      };
      return place(r, target->masks[0]) | place(g, target->masks[1]) | place(b, target->masks[2]);
    }
    default:
      return rgb & 0xFFFFFF;
  }
}

// Picks the conversion kind that XLATEOBJ_iXlate later switches on, and fills the public fields
// that a driver reads directly. The order of the tests matters: bitfields with differing masks
// come first, so equal masks fall through to the identity case, and indexed sources are caught
// before the modes are compared, because two indexed palettes may hold different colours.
void BuildXlate(EngXlate& xlate, const EngPalette* source, const EngPalette* target) {
  const ULONG source_mode = source == nullptr ? PAL_BGR : source->mode;
  const ULONG target_mode = target == nullptr ? PAL_BGR : target->mode;
  xlate.xo.iSrcType = static_cast<USHORT>(source_mode);
  xlate.xo.iDstType = static_cast<USHORT>(target_mode);
  xlate.table.clear();
  xlate.source_palette.clear();
  // Copied rather than referenced, so the translation does not depend on the target palette
  // staying alive or unchanged.
  xlate.target_palette = target != nullptr ? target->colors : std::vector<ULONG>{};
  if (source_mode == PAL_BITFIELDS &&
      !(target_mode == PAL_BITFIELDS && source->masks[0] == target->masks[0] &&
        source->masks[1] == target->masks[1] && source->masks[2] == target->masks[2])) {
    // Each component is taken out by its mask and placed in the target.
    xlate.kind = EngXlate::Kind::kBitfields;
    std::copy(source->masks, source->masks + 3, xlate.source_masks);
    // With a null target the masks keep their old contents. That does no harm, because the target
    // mode is then PAL_BGR and RgbToTarget does not read them.
    if (target != nullptr) std::copy(target->masks, target->masks + 3, xlate.target_masks);
    xlate.xo.flXlate = 0;
  } else if (source_mode == PAL_INDEXED) {
    xlate.kind = EngXlate::Kind::kTable;
    xlate.source_palette = source->colors;
    // Each source index is translated once here, so a later pixel lookup is a plain array access.
    for (ULONG c : source->colors) xlate.table.push_back(RgbToTarget(c, target));
    xlate.xo.flXlate = XO_TABLE;
  } else if (source_mode == target_mode) {
    xlate.kind = EngXlate::Kind::kIdentity;
    xlate.xo.flXlate = XO_TRIVIAL;
  } else if (source_mode == PAL_BGR && target_mode == PAL_RGB) {
    xlate.kind = EngXlate::Kind::kBgrToRgb;
    xlate.xo.flXlate = 0;
  } else if (source_mode == PAL_RGB && target_mode == PAL_BGR) {
    xlate.kind = EngXlate::Kind::kRgbToBgr;
    xlate.xo.flXlate = 0;
  } else {
    xlate.kind = EngXlate::Kind::kRgbToIndex;  // through the target palette
    xlate.xo.flXlate = target_mode == PAL_INDEXED && target->colors.size() == 2 ? XO_TO_MONO : 0;
  }
  xlate.xo.cEntries = static_cast<ULONG>(xlate.table.size());
  // Points into the vector's own storage, so it must be set after the table is complete and again
  // whenever the table changes.
  xlate.xo.pulXlate = xlate.table.empty() ? nullptr : xlate.table.data();
  xlate.xo.iUniq = 0;
}

// Paths ----------------------------------------------------------------------

EngPath* PathOf(PATHOBJ* po) { return reinterpret_cast<EngPath*>(po); }

// Recomputes the public summary from the subpaths and rewinds the enumeration. Call it after the
// last change to the subpaths, or the driver sees stale flags and counts.
void EngPath::Finish() {
  po.fl = 0;
  po.cCurves = 0;
  for (const Subpath& s : subpaths) {
    for (const PathRun& run : s.runs) {
      if (run.bezier) {
        po.fl |= PO_BEZIERS;
        // A Bezier segment takes three points, two controls and an end, because its start is the
        // previous point. A line takes one, so a run of six points counts as two curves or six
        // lines.
        po.cCurves += static_cast<ULONG>(run.points.size() / 3);
      } else {
        po.cCurves += static_cast<ULONG>(run.points.size());
      }
    }
  }
  enum_subpath = enum_run = 0;
}

// Transforms -------------------------------------------------------------------

EngXform* XformOf(XFORMOBJ* xo) { return reinterpret_cast<EngXform*>(xo); }

// Brushes ----------------------------------------------------------------------

EngBrush* BrushOf(BRUSHOBJ* bo) {
  std::lock_guard lock(g_brush_lock);
  auto* brush = reinterpret_cast<EngBrush*>(bo);
  return g_brushes.count(brush) != 0 ? brush : nullptr;
}
size_t LiveBrushes() {
  std::lock_guard lock(g_brush_lock);
  return g_brushes.size();
}
void RegisterBrush(EngBrush* brush) {
  std::lock_guard lock(g_brush_lock);
  g_brushes.insert(brush);
}
// Erasing a brush that is not in the set does nothing, so a repeated call is harmless.
void UnregisterBrush(EngBrush* brush) {
  std::lock_guard lock(g_brush_lock);
  g_brushes.erase(brush);
}

EngBrush::~EngBrush() {
  // Taken out of the set first, so that BrushOf stops returning this brush before its pattern
  // surface is deleted.
  UnregisterBrush(this);
  if (pattern != nullptr) EngDeleteSurface(reinterpret_cast<HSURF>(pattern));
}

// Gives the device colour of a brush at one pixel, repeating the pattern in both directions from
// origin. An iSolidColor of 0xFFFFFFFF marks a brush that is not solid; without a pattern that
// same value is returned.
ULONG PatternAt(EngBrush& brush, LONG x, LONG y, POINTL origin) {
  if (brush.bo.iSolidColor != 0xFFFFFFFF || brush.pattern == nullptr) return brush.bo.iSolidColor;
  EngSurface* pattern = SurfaceOf(reinterpret_cast<HSURF>(brush.pattern));
  if (pattern == nullptr) return 0;
  const LONG w = pattern->so.sizlBitmap.cx, h = pattern->so.sizlBitmap.cy;
  // The remainder of a negative number is negative in C++, so the width is added and the remainder
  // taken again. With w = 8 and x - origin.x = -1, the steps give -1, 7 and 7.
  const LONG px = ((x - origin.x) % w + w) % w, py = ((y - origin.y) % h + h) % h;
  const ULONG value = GetPixel(pattern->so, px, py);
  // Without a translation the null pointer makes XLATEOBJ_iXlate return the pixel value unchanged.
  return XLATEOBJ_iXlate(brush.pattern_xlate ? &brush.pattern_xlate->xo : nullptr, value);
}

}  // namespace plat::gdi

using namespace plat::gdi;

extern "C" {

// Rebuilds the list that CLIPOBJ_bEnum hands out and rewinds it, so calling this again restarts
// the enumeration.
ULONG WINAPI CLIPOBJ_cEnumStart(CLIPOBJ* co, BOOL all, ULONG type, ULONG direction, ULONG limit) {
  EngClip* clip = ClipOf(co);
  if (clip == nullptr || type != CT_RECTANGLES) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  clip->order.clear();
  clip->next = 0;
  clip->limit = limit;
  if (co->iDComplexity == DC_TRIVIAL) {
    clip->order.push_back(co->rclBounds);
  } else {
    int count = 0;
    const pixman_box32_t* rects = pixman_region32_rectangles(&clip->region, &count);
    for (int i = 0; i < count; ++i) {
      RECTL r{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2};
      if (!all) {
        // Without all, each rectangle is cut to rclBounds and dropped if nothing remains. Right
        // and bottom are exclusive, so equal edges mean empty.
        r.left = std::max(r.left, co->rclBounds.left);
        r.top = std::max(r.top, co->rclBounds.top);
        r.right = std::min(r.right, co->rclBounds.right);
        r.bottom = std::min(r.bottom, co->rclBounds.bottom);
        if (r.left >= r.right || r.top >= r.bottom) continue;
      }
      clip->order.push_back(r);
    }
    // pixman keeps bands top-down and left to right; other directions
    // reverse the bands and/or the rectangles within a band.
    const bool upwards = direction == CD_RIGHTUP || direction == CD_LEFTUP;
    const bool leftwards = direction == CD_LEFTDOWN || direction == CD_LEFTUP;
    if (direction != CD_ANY && (upwards || leftwards)) {
      // Rectangles of one band share the same top, so top orders the bands and left orders within
      // a band. For CD_LEFTDOWN the bands still run downwards, but each is walked from right to
      // left.
      std::stable_sort(clip->order.begin(), clip->order.end(), [&](const RECTL& a, const RECTL& b) {
        if (a.top != b.top) return upwards ? a.top > b.top : a.top < b.top;
        return leftwards ? a.left > b.left : a.left < b.left;
      });
    }
  }
  const ULONG count = static_cast<ULONG>(clip->order.size());
  // A limit of 0 means no limit. With a limit of 4 and five rectangles the result is 0xFFFFFFFF,
  // yet all five stay in the list and CLIPOBJ_bEnum still delivers them.
  return limit != 0 && count > limit ? 0xFFFFFFFF : count;
}

// Copies the next batch and returns TRUE while more remain. The last batch comes with FALSE, so
// the caller must process the rectangles before testing the result.
BOOL WINAPI CLIPOBJ_bEnum(CLIPOBJ* co, ULONG size, ULONG* out) {
  EngClip* clip = ClipOf(co);
  if (clip == nullptr || out == nullptr || size < sizeof(ENUMRECTS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* rects = reinterpret_cast<ENUMRECTS*>(out);
  // The buffer holds a ULONG count followed by 16-byte rectangles, so 36 bytes have room for (36 -
  // 4) / 16 = 2. The size check above guarantees room for at least one, without which a caller
  // looping on TRUE would never advance.
  const size_t room = (size - sizeof(ULONG)) / sizeof(RECTL);
  size_t n = 0;
  while (n < room && clip->next < clip->order.size()) rects->arcl[n++] = clip->order[clip->next++];
  rects->c = static_cast<ULONG>(n);
  return clip->next < clip->order.size();
}

// Builds a new path with one closed subpath per rectangle. The caller owns the result and gives it
// back through EngDeletePath.
PATHOBJ* WINAPI CLIPOBJ_ppoGetPath(CLIPOBJ* co) {
  EngClip* clip = ClipOf(co);
  if (clip == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* path = new EngPath;
  // EngDeletePath frees only paths that carry this mark.
  path->engine_owned = true;
  auto add = [&](const RECTL& r) {
    Subpath s;
    s.start = {ToFix(r.left), ToFix(r.top)};
    PathRun run;
    // The start is the top left corner and three lines lead round to the bottom left. The closed
    // flag supplies the fourth edge, so cCurves counts three for each rectangle.
    run.points = {{ToFix(r.right), ToFix(r.top)},
                  {ToFix(r.right), ToFix(r.bottom)},
                  {ToFix(r.left), ToFix(r.bottom)}};
    s.runs.push_back(std::move(run));
    s.closed = true;
    path->subpaths.push_back(std::move(s));
  };
  if (co->iDComplexity == DC_TRIVIAL) {
    add(co->rclBounds);
  } else {
    int count = 0;
    const pixman_box32_t* rects = pixman_region32_rectangles(&clip->region, &count);
    for (int i = 0; i < count; ++i) add({rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2});
  }
  path->Finish();
  return &path->po;
}

void WINAPI EngDeletePath(PATHOBJ* po) {
  EngPath* path = PathOf(po);
  if (path != nullptr && path->engine_owned) delete path;
}

void WINAPI PATHOBJ_vEnumStart(PATHOBJ* po) {
  EngPath* path = PathOf(po);
  if (path == nullptr) return;
  path->enum_subpath = 0;
  path->enum_run = 0;
}

// Delivers one run per call and returns TRUE while subpaths remain. The final record comes with
// FALSE and still holds points; only a call past the end gives a count of 0.
BOOL WINAPI PATHOBJ_bEnum(PATHOBJ* po, PATHDATA* data) {
  EngPath* path = PathOf(po);
  if (path == nullptr || data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Skip subpaths without segments: a lone start point still makes one
  // record so the driver sees the move.
  if (path->enum_subpath >= path->subpaths.size()) {
    data->flags = 0;
    data->count = 0;
    data->pptfx = nullptr;
    return FALSE;
  }
  const Subpath& s = path->subpaths[path->enum_subpath];
  const bool first = path->enum_run == 0;
  // A subpath without runs is first and last at once, so its single record carries both the begin
  // and the end flag.
  const bool last = s.runs.empty() || path->enum_run + 1 >= s.runs.size();
  path->enum_points.clear();
  FLONG flags = 0;
  if (first) {
    flags |= PD_BEGINSUBPATH | PD_RESETSTYLE;
    // Only the first record includes the start point; later ones continue from the last point
    // already delivered. A subpath of three lines and then one Bezier gives records of four and
    // three points.
    path->enum_points.push_back(s.start);
  }
  if (!s.runs.empty()) {
    const PathRun& run = s.runs[path->enum_run];
    if (run.bezier) flags |= PD_BEZIERS;
    path->enum_points.insert(path->enum_points.end(), run.points.begin(), run.points.end());
  }
  if (last) {
    flags |= PD_ENDSUBPATH;
    if (s.closed) flags |= PD_CLOSEFIGURE;
    // The cursor moves on before the return value is worked out, so the result tells whether
    // another record follows this one.
    ++path->enum_subpath;
    path->enum_run = 0;
  } else {
    ++path->enum_run;
  }
  data->flags = flags;
  data->count = static_cast<ULONG>(path->enum_points.size());
  // The points belong to the path and are overwritten by the next call, so the driver must use or
  // copy them first.
  data->pptfx = path->enum_points.data();
  return path->enum_subpath < path->subpaths.size();
}

// Takes the box around all points, Bezier control points included, so it can be larger than the
// curve itself. A path without subpaths gives an all-zero rectangle.
void WINAPI PATHOBJ_vGetBounds(PATHOBJ* po, PRECTFX bounds) {
  EngPath* path = PathOf(po);
  if (path == nullptr || bounds == nullptr) return;
  bool any = false;
  RECTFX r{};
  auto take = [&](const POINTFIX& p) {
    if (!any) {
      // The first point seeds the box; starting from zeros would wrongly pull the origin into it.
      r = {p.x, p.y, p.x, p.y};
      any = true;
      return;
    }
    r.xLeft = std::min(r.xLeft, p.x);
    r.yTop = std::min(r.yTop, p.y);
    r.xRight = std::max(r.xRight, p.x);
    r.yBottom = std::max(r.yBottom, p.y);
  };
  for (const Subpath& s : path->subpaths) {
    take(s.start);
    for (const PathRun& run : s.runs)
      for (const POINTFIX& p : run.points) take(p);
  }
  *bounds = r;
}

ULONG WINAPI XFORMOBJ_iGetXform(XFORMOBJ* xo, XFORML* matrix) {
  EngXform* xform = XformOf(xo);
  if (xform == nullptr) return GX_IDENTITY;
  const XFORML& m = xform->m;
  if (matrix != nullptr) *matrix = m;
  // Tested from the most general class down, so each result may include the simpler ones: a scale
  // of 2 with an offset of 5 reports GX_SCALE. A null object is the identity and leaves matrix
  // unwritten.
  if (m.eM12 != 0 || m.eM21 != 0) return GX_GENERAL;
  if (m.eM11 != 1 || m.eM22 != 1) return GX_SCALE;
  if (m.eDx != 0 || m.eDy != 0) return GX_OFFSET;
  return GX_IDENTITY;
}

BOOL WINAPI XFORMOBJ_bApplyXform(XFORMOBJ* xo, ULONG mode, ULONG count, PVOID in, PVOID out) {
  EngXform* xform = XformOf(xo);
  if (in == nullptr || out == nullptr || mode > XF_INV_FXTOL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  XFORML m = xform != nullptr ? xform->m : XFORML{1, 0, 0, 1, 0, 0};
  if (mode == XF_INV_LTOL || mode == XF_INV_FXTOL) {
    // Worked out in double to limit the loss when the two products nearly cancel. A zero
    // determinant means that the matrix has no inverse, and the call fails before any point is
    // written.
    const double det = static_cast<double>(m.eM11) * m.eM22 - static_cast<double>(m.eM12) * m.eM21;
    if (det == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // Inverse of the 2x2 part, with the offset carried through it. For scale 2 and eDx = 10, det
    // is 4, the inverse scale 0.5 and the inverse offset -5, so 30 maps back to 10.
    const XFORML inv{static_cast<FLOAT>(m.eM22 / det),
                     static_cast<FLOAT>(-m.eM12 / det),
                     static_cast<FLOAT>(-m.eM21 / det),
                     static_cast<FLOAT>(m.eM11 / det),
                     static_cast<FLOAT>((m.eM21 * m.eDy - m.eM22 * m.eDx) / det),
                     static_cast<FLOAT>((m.eM12 * m.eDx - m.eM11 * m.eDy) / det)};
    m = inv;
  }
  auto* pin = static_cast<LONG*>(in);
  auto* pout = static_cast<LONG*>(out);
  for (ULONG i = 0; i < count; ++i) {
    // Both coordinates are read before either is written, so in and out may be the same array.
    double x = pin[2 * i], y = pin[2 * i + 1];
    if (mode == XF_INV_FXTOL) {
      x /= 16.0;
      y /= 16.0;
    }
    double tx = x * m.eM11 + y * m.eM21 + m.eDx;
    double ty = x * m.eM12 + y * m.eM22 + m.eDy;
    if (mode == XF_LTOFX) {
      tx *= 16.0;
      ty *= 16.0;
    }
    // lround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
    pout[2 * i] = static_cast<LONG>(std::lround(tx));
    pout[2 * i + 1] = static_cast<LONG>(std::lround(ty));
  }
  return TRUE;
}

// Translates one pixel by the kind that BuildXlate chose. A null object means no translation, and
// an index beyond the table gives 0.
ULONG WINAPI XLATEOBJ_iXlate(XLATEOBJ* xo, ULONG color) {
  EngXlate* xlate = XlateOf(xo);
  if (xlate == nullptr) return color;
  switch (xlate->kind) {
    case EngXlate::Kind::kIdentity:
      return color;
    case EngXlate::Kind::kTable:
      return color < xlate->table.size() ? xlate->table[color] : 0;
    case EngXlate::Kind::kRgbToBgr:
    case EngXlate::Kind::kBgrToRgb:
      // Swapping the outer bytes is its own inverse, so both directions share this line: 0x112233
      // becomes 0x332211 and back.
      return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
    case EngXlate::Kind::kRgbToIndex: {
      EngPalette target;
      target.mode = PAL_INDEXED;
      target.colors = xlate->target_palette;
      // Source pixels are 0x00RRGGBB (or RGB when the source says so).
      const COLORREF rgb =
          xlate->xo.iSrcType == PAL_RGB
              ? color
              : (((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF));
      return target.colors.empty() ? color : RgbToTarget(rgb, &target);
    }
    case EngXlate::Kind::kRgbToMono:
      return (color & 0xFFFFFF) == xlate->mono_background ? 1 : 0;
    case EngXlate::Kind::kBitfields: {
      // A component of n bits widened to 8 by repeating its top bits.
      auto take = [color](FLONG mask) -> ULONG {
        if (mask == 0) return 0;
        int shift = 0, bits = 0;
        while (((mask >> shift) & 1) == 0) ++shift;
        while (shift + bits < 32 && ((mask >> (shift + bits)) & 1) != 0) ++bits;
        ULONG v = (color & mask) >> shift;
        if (bits >= 8) return v >> (bits - 8);
        ULONG wide = 0;
        // Repeats the bits until at least eight are filled, then drops the surplus. With five bits
        // and v = 0x10, two rounds give 0x210 in ten bits, and shifting right by 2 leaves 0x84.
        // Full scale 0x1F thus becomes 0xFF, which a plain shift would miss.
        for (int filled = 0; filled < 8; filled += bits) wide = (wide << bits) | v;
        const int total = ((8 + bits - 1) / bits) * bits;
        return (wide >> (total - 8)) & 0xFF;
      };
      const COLORREF rgb = take(xlate->source_masks[0]) | (take(xlate->source_masks[1]) << 8) |
                           (take(xlate->source_masks[2]) << 16);
      EngPalette target;
      target.mode = xlate->xo.iDstType;
      target.colors = xlate->target_palette;
      std::copy(xlate->target_masks, xlate->target_masks + 3, target.masks);
      return RgbToTarget(rgb, &target);
    }
  }
  return color;
}

ULONG WINAPI XLATEOBJ_cGetPalette(XLATEOBJ* xo, ULONG which, ULONG count, ULONG* colors) {
  EngXlate* xlate = XlateOf(xo);
  if (xlate == nullptr) return 0;
  const std::vector<ULONG>& palette =
      which == XO_SRCPALETTE ? xlate->source_palette : xlate->target_palette;
  // A null colors pointer asks for the size only, so a caller can allocate before fetching. The
  // source palette is empty unless the source was indexed.
  if (colors == nullptr) return static_cast<ULONG>(palette.size());
  const ULONG n = std::min<ULONG>(count, static_cast<ULONG>(palette.size()));
  std::copy(palette.begin(), palette.begin() + n, colors);
  return n;
}

// A driver calls this while realizing a brush, to get zeroed memory that the brush owns. A second
// call may move the buffer, so pointers from an earlier call must not be kept.
PVOID WINAPI BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* bo, ULONG size) {
  EngBrush* brush = BrushOf(bo);
  if (brush == nullptr || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  brush->realization.assign(size, 0);
  return brush->realization.data();
}

// Realizes the brush on first use and returns the cached pointer afterwards. Solid brushes, and
// those without a pattern or a target device, have nothing to realize and give null.
PVOID WINAPI BRUSHOBJ_pvGetRbrush(BRUSHOBJ* bo) {
  if (bo == nullptr) return nullptr;
  if (bo->pvRbrush != nullptr) return bo->pvRbrush;
  EngBrush* brush = BrushOf(bo);
  if (brush == nullptr || bo->iSolidColor != 0xFFFFFFFF || brush->realize_failed ||
      brush->pattern == nullptr || brush->target == nullptr || brush->target->device == nullptr) {
    return nullptr;
  }
  auto realize = brush->target->device->Fn<PFN_DrvRealizeBrush>(INDEX_DrvRealizeBrush);
  EngSurface* pattern = SurfaceOf(reinterpret_cast<HSURF>(brush->pattern));
  if (realize == nullptr || pattern == nullptr) return nullptr;
  const ULONG hatch = brush->hatch < HS_DDI_MAX ? brush->hatch : HS_DDI_MAX;
  // The driver is expected to call BRUSHOBJ_pvAllocRbrush from inside this call, which takes the
  // brush lock, so the lock must not be held here. Success without an allocation counts as
  // failure.
  if (!realize(bo, &brush->target->so, &pattern->so, nullptr,
               brush->pattern_xlate ? &brush->pattern_xlate->xo : nullptr, hatch) ||
      brush->realization.empty()) {
    // Remembered so that later calls return null at once instead of asking the driver again.
    brush->realize_failed = true;
    return nullptr;
  }
  brush->realized = true;
  bo->pvRbrush = brush->realization.data();
  return bo->pvRbrush;
}

// For a solid brush this returns the stored rgb, not the device value in iSolidColor. A pattern
// brush or a null pointer gives 0xFFFFFFFF, and an unregistered one falls back to its iSolidColor.
ULONG WINAPI BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* bo) {
  EngBrush* brush = BrushOf(bo);
  if (brush == nullptr) return bo != nullptr ? bo->iSolidColor : 0xFFFFFFFF;
  return bo->iSolidColor == 0xFFFFFFFF ? 0xFFFFFFFF : brush->rgb;
}

}  // extern "C"
