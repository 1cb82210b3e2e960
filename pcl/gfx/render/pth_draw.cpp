// DrvStrokePath, DrvFillPath and DrvStrokeAndFillPath: a path goes out as
// a PCL XL ellipse, a rectangle, or a general path of lines and Béziers,
// with the pen and brush of the call, under the call's clip.
#include "render/pth_path.h"
#include "render/pth_records.h"

#include "render/brs_brush.h"
#include "job/job_life.h"
#include "job/job_store.h"
#include "front/pdev.h"
#include "front/pdev_api.h"
#include "render/vec_calls.h"
#include "xl/xl_matrix.h"
#include "xl/xl_ops.h"

#include <algorithm>

namespace {

// Classify tries these in order; the general path takes whatever the first two refuse.
enum class Shape { kEllipse = 1, kRectangle = 2, kGeneral = 3 };

bool Strokes(int kind) { return kind == PTH_STROKE || kind == PTH_STROKE_AND_FILL; }
bool Fills(int kind) { return kind == PTH_FILL || kind == PTH_STROKE_AND_FILL; }

// Given no matrix to fill, XFORMOBJ_iGetXform just returns the kind of transform. A pure
// translation is not GX_IDENTITY and so counts as a transform here.
bool IdentityTransform(XFORMOBJ* transform) {
  return XFORMOBJ_iGetXform(transform, nullptr) == GX_IDENTITY;
}

// Lines the printer's own figures can draw: no style, and a geometric pen
// only where no transform has to widen it (`mode` 2, rectangles).
bool LineIsSimple(const LINEATTRS* line, XFORMOBJ* transform, int mode) {
  if (!line) return true;
  if (line->cstyle && line->pstyle) return false;
  // Mode 1, used for ellipses, turns down every geometric pen; mode 2 accepts one under the
  // identity transform.
  if (line->fl & LA_GEOMETRIC) return mode == 2 && IdentityTransform(transform);
  return true;
}

// The corners of the path's only figure when it is one closed,
// axis-aligned rectangle without curves: its second and fourth points.
bool SingleRectangle(PATHOBJ* path, POINTFIX* second, POINTFIX* fourth, bool* degenerate) {
  // The outputs may already be written when a later record makes the answer false, so callers use
  // them only after true.
  pth::Records records(path);
  pth::Record r;
  if (!records.Next(&r)) return false;
  const FLONG need = PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE;
  // The first record must hold the whole figure with exactly four points. A rectangle that repeats
  // its start as a fifth point is sent as a general path.
  if ((r.flags & need) != need || (r.flags & PD_BEZIERS) || r.count != 4) return false;
  const POINTFIX* p = r.points;
  // Either direction round is accepted. For (0,0), (160,0), (160,80), (0,80) the first test holds,
  // and the second and fourth points, (160,0) and (0,80), are opposite corners that give the whole
  // box.
  const bool around =
      (p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x) ||
      (p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y);
  if (!around) return false;
  *second = p[1];
  *fourth = p[3];
  *degenerate = p[1].x == p[3].x && p[1].y == p[3].y;
  pth::Record more;
  while (records.Next(&more)) {
    // Trailing records without points draw nothing and are let through; any further point means a
    // second figure.
    if (more.count) return false;
  }
  return true;
}

Shape Classify(PATHOBJ* path, const LINEATTRS* line, XFORMOBJ* transform, int kind) {
  // An ellipse whose pen is too complex falls through to the tests below, so its outline goes out
  // as curves with the full line attributes. A pure fill never asks about the pen.
  if (path->fl & PO_ELLIPSE) {
    if (!Strokes(kind) || LineIsSimple(line, transform, 1)) return Shape::kEllipse;
  }
  POINTFIX second, fourth;
  bool degenerate;
  if (SingleRectangle(path, &second, &fourth, &degenerate) &&
      (!Strokes(kind) || LineIsSimple(line, transform, 2))) {
    return Shape::kRectangle;
  }
  return Shape::kGeneral;
}

RECTL BoundsInPixels(PATHOBJ* path) {
  RECTFX b{};
  PATHOBJ_vGetBounds(path, &b);
  // Path coordinates have 4 fraction bits, 16 units to a pixel. Left and top round down, while
  // right and bottom gain a whole pixel, so the box covers every pixel touched: x from 24 to 40
  // (1.5 to 2.5) gives 1 to 3.
  return RECTL{b.xLeft >> 4, b.yTop >> 4, (b.xRight + 16) >> 4, (b.yBottom + 16) >> 4};
}

bool ReachesOutside(const RECTL& r, const RECTL& clip) {
  return r.left < clip.left || r.top < clip.top || r.right > clip.right || r.bottom > clip.bottom;
}

// A filled rectangle that reaches outside a one-rectangle clip is cut to
// the clip by the driver, under the page clip.
bool CutsToClip(PATHOBJ* path, CLIPOBJ* clip, int kind) {
  // Only a pure fill may be cut, because a stroked outline would move to the clip's edge.
  // SetClipForPath and DrawRectangle both ask this question and must get the same answer: under
  // the page clip, an uncut rectangle would paint outside the caller's clip.
  if (kind != PTH_FILL || !clip || clip->iDComplexity != DC_RECT) return false;
  POINTFIX second, fourth;
  bool degenerate;
  if (!SingleRectangle(path, &second, &fourth, &degenerate)) return false;
  return ReachesOutside(BoundsInPixels(path), clip->rclBounds);
}

int SetClipForPath(Pdev* pdev, PATHOBJ* path, CLIPOBJ* clip, int kind) {
  // An overlay draws under the clip the page has.
  if (job_IsOverlayDrawing(pdev)) return 1;
  const RECTL bounds = BoundsInPixels(path);
  // A null clip makes pth_ApplyClip go back to the whole page; DrawRectangle then does the
  // cutting.
  if (CutsToClip(path, clip, kind)) return pth_ApplyClip(pdev, nullptr, &bounds);
  return pth_ApplyClip(pdev, clip, &bounds);
}

// Switches off the source that the call does not use, or a fill would also be outlined with the
// pen last selected. Returns 0 for success, unlike the functions around it, which return 1.
int SetPaintSources(Pdev* pdev, int kind) {
  if (kind == PTH_STROKE) return xl_SetBrushSourceNull(pdev_Xl(pdev));
  if (kind == PTH_FILL) return xl_SetPenSourceNull(pdev_Xl(pdev));
  return 0;
}

int SelectPenAndBrush(Pdev* pdev, BRUSHOBJ* strokeBrush, const LINEATTRS* line, BRUSHOBJ* fillBrush,
                      POINTL* origin, MIX mix, FLONG fillOptions, int kind, bool stampPass) {
  // A stroke without line attributes ends here, since pth_SetLineAttributes refuses null.
  if (Strokes(kind) && pth_SetLineAttributes(pdev, line) != 0) return 0;
  const ULONG rop4 = brs_NibbleMap16(mix);
  // The negated selector asks brs_SelectBrush for the variant used in the second pass of a
  // transparent stamp.
  if (Strokes(kind) &&
      !brs_SelectBrush(pdev, stampPass ? -BRS_PEN : BRS_PEN, origin, strokeBrush, rop4)) {
    return 0;
  }
  if (Fills(kind)) {
    if (!brs_SelectBrush(pdev, stampPass ? -BRS_BRUSH : BRS_BRUSH, origin, fillBrush, rop4))
      return 0;
    BYTE mode;
    if (fillOptions == FP_ALTERNATEMODE) {
      mode = 1;  // even-odd
    } else if (fillOptions == FP_WINDINGMODE) {
      mode = 0;  // non-zero winding
    } else {
      // Any fill option other than these two exact values fails the call, rather than filling by a
      // rule that was not asked for.
      return 0;
    }
    if (xl_SetFillMode(pdev_Xl(pdev), mode) != 0) return 0;
  }
  return 1;
}

int DrawEllipse(Pdev* pdev, PATHOBJ* path, int kind) {
  RECTFX b{};
  PATHOBJ_vGetBounds(path, &b);
  const RECTL box{b.xLeft >> 4, b.yTop >> 4, b.xRight >> 4, b.yBottom >> 4};
  return SetPaintSources(pdev, kind) == 0 && xl_NewPath(pdev_Xl(pdev)) == 0 &&
                 xl_Ellipse(pdev_Xl(pdev), &box) == 0
             ? 1
             : 0;
}

int DrawRectangle(Pdev* pdev, PATHOBJ* path, CLIPOBJ* clip, int kind) {
  POINTFIX second, fourth;
  bool degenerate;
  if (!SingleRectangle(path, &second, &fourth, &degenerate)) return 0;
  LONG left = std::min(second.x, fourth.x), right = std::max(second.x, fourth.x);
  LONG top = std::min(second.y, fourth.y), bottom = std::max(second.y, fourth.y);
  // A side that starts and ends in the same pixel would give an empty box, so it is widened to one
  // pixel: left 35 and right 40 both lie in pixel 2, right becomes 51, and the box runs from 2 to
  // 3.
  if ((right >> 4) == (left >> 4)) right = left + 16;
  if ((bottom >> 4) == (top >> 4)) bottom = top + 16;
  if (CutsToClip(path, clip, kind)) {
    const RECTL& c = clip->rclBounds;
    // The clip is in whole pixels and is brought to path units, 16 to a pixel, before comparing: a
    // clip edge at 100 becomes 1600.
    left = std::max(left, c.left * 16);
    top = std::max(top, c.top * 16);
    right = std::min(right, c.right * 16);
    bottom = std::min(bottom, c.bottom * 16);
    // Nothing of it lies inside the clip: nothing to draw.
    if (right <= left || bottom <= top) return 1;
  }
  const RECTL box{left >> 4, top >> 4, right >> 4, bottom >> 4};
  return SetPaintSources(pdev, kind) == 0 && xl_NewPath(pdev_Xl(pdev)) == 0 &&
                 xl_Rectangle(pdev_Xl(pdev), &box) == 0
             ? 1
             : 0;
}

// The page transform times the linear part of GDI's world transform, so
// that a geometric pen's width and dashes are widened as the path was.
PageMatrix Widened(const PageMatrix& page, XFORMOBJ* transform) {
  XFORML m{1, 0, 0, 1, 0, 0};
  const ULONG kind = XFORMOBJ_iGetXform(transform, &m);
  // A pure scale has no cross terms, so they are cleared whatever the call left in them.
  if (kind == GX_SCALE) m.eM12 = m.eM21 = 0;
  // Starting from a copy keeps the page's own offsets; GDI's translation is not used, as pen width
  // and dashes do not depend on position.
  PageMatrix r = page;
  // With a page scale of 2 both ways and a GDI scale of 3 across and 1 down, a becomes 6 and d
  // stays 2: the pen is widened three times as much across as down.
  r.a = page.a * m.eM11 + page.c * m.eM12;
  r.b = page.b * m.eM11 + page.d * m.eM12;
  r.c = page.a * m.eM21 + page.c * m.eM22;
  r.d = page.b * m.eM21 + page.d * m.eM22;
  return r;
}

int DrawGeneral(Pdev* pdev, PATHOBJ* path, const LINEATTRS* line, XFORMOBJ* transform, int kind) {
  // The path must go out before the page transform changes. Its points are already transformed by
  // GDI, and sending them under the widened matrix would apply the world transform twice; only the
  // painting happens under it.
  if (pth_SendPath(pdev, path, nullptr) != 0 || SetPaintSources(pdev, kind) != 0) return 0;
  const bool widen = Strokes(kind) && line && (line->fl & LA_GEOMETRIC) && transform &&
                     !IdentityTransform(transform);
  if (!widen) return xl_PaintPath(pdev_Xl(pdev)) == 0 ? 1 : 0;
  PageMatrix saved{};
  // Without the present matrix there would be nothing to restore afterwards, so the call fails
  // before changing anything.
  if (xl_GetPageCtm(pdev->writer, &saved) != 0) return 0;
  const PageMatrix widened = Widened(saved, transform);
  if (job_SetPageMatrixRecorded(pdev, &widened) != 0) return 0;
  const int painted = xl_PaintPath(pdev_Xl(pdev));
  // The page transform goes back even when painting failed.
  const int restored = job_SetPageMatrixRecorded(pdev, &saved);
  return painted == 0 && restored == 0 ? 1 : 0;
}

int DrawShape(Pdev* pdev, Shape shape, PATHOBJ* path, CLIPOBJ* clip, const LINEATTRS* line,
              XFORMOBJ* transform, int kind) {
  switch (shape) {
    case Shape::kEllipse:
      return DrawEllipse(pdev, path, kind);
    case Shape::kRectangle:
      return DrawRectangle(pdev, path, clip, kind);
    case Shape::kGeneral:
      return DrawGeneral(pdev, path, line, transform, kind);
  }
  return 0;
}

}  // namespace

// Checks the call, readies the page, sends the clip, classifies the path and then selects pen and
// brush before drawing. The order matters because each step writes state that the next one relies
// on. A failure at any step returns FALSE and leaves what was already sent in place.
BOOL pth_DrawPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                  BRUSHOBJ* strokeBrush, LINEATTRS* line, BRUSHOBJ* fillBrush, POINTL* brushOrigin,
                  MIX mix, FLONG fillOptions, int kind) {
  Pdev* pdev = surface ? reinterpret_cast<Pdev*>(surface->dhpdev) : nullptr;
  if (!path || !pdev_IsValid(pdev) || kind < PTH_STROKE || kind > PTH_STROKE_AND_FILL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (pdev->documentFlags & PDEV_RESET) return FALSE;
  // Pending images and the page itself come before the clip, so that the clip sent next is the one
  // in force when the path is drawn.
  if (vec_FlushPageImages(pdev, 1) != 0) return FALSE;
  if (job_PreparePageForDrawing(pdev) != 0) return FALSE;
  if (!SetClipForPath(pdev, path, clip, kind)) return FALSE;

  const Shape shape = Classify(path, line, transform, kind);
  // A rectangle drawn as a line (its corners meet) gets round joins.
  LINEATTRS rounded{};
  if (shape == Shape::kRectangle && Strokes(kind) && line) {
    POINTFIX second, fourth;
    bool degenerate = false;
    SingleRectangle(path, &second, &fourth, &degenerate);
    // For an axis-aligned rectangle, the second and fourth points meet only when width and height
    // are both zero, so all four points coincide.
    if (degenerate) {
      // The change is made in a copy because the attributes belong to the caller. The copy is
      // declared at function level since line still points to it in the second pass below.
      rounded = *line;
      rounded.iJoin = JOIN_ROUND;
      line = &rounded;
    }
  }
  // The shape is drawn only after pen and brush are selected, as the drawing functions do no more
  // than switch off the unused one.
  if (!SelectPenAndBrush(pdev, strokeBrush, line, fillBrush, brushOrigin, mix, fillOptions, kind,
                         false) ||
      !DrawShape(pdev, shape, path, clip, line, transform, kind)) {
    return FALSE;
  }
  if (job_IsStampDrawing(pdev) && job_IsStampTransparent(pdev)) {
    // The see-through stamp's second pass over the same figure.
    if (!SelectPenAndBrush(pdev, strokeBrush, line, fillBrush, brushOrigin, mix, fillOptions, kind,
                           true) ||
        !DrawShape(pdev, shape, path, clip, line, transform, kind)) {
      return FALSE;
    }
  }
  return TRUE;
}

// A geometric pen needs the transform: Classify and DrawGeneral use it to decide whether the width
// has to be widened. The fill options are passed as 0 and never read, as nothing is filled.
BOOL pth_StrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                    BRUSHOBJ* brush, POINTL* brushOrigin, LINEATTRS* line, MIX mix) {
  if (!surface || !path || !line || ((line->fl & LA_GEOMETRIC) && !transform)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return pth_DrawPath(surface, path, clip, transform, brush, line, nullptr, brushOrigin, mix, 0,
                      PTH_STROKE);
}

// Passes neither line nor transform, which is enough because the pen tests in Classify and
// DrawGeneral are skipped for a pure fill.
BOOL pth_FillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                  POINTL* brushOrigin, MIX mix, FLONG fillOptions) {
  if (!surface || !path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return pth_DrawPath(surface, path, clip, nullptr, nullptr, nullptr, brush, brushOrigin, mix,
                      fillOptions, PTH_FILL);
}

// Pen and brush share the one mix, and the figure is painted once with both sources active, not as
// a fill followed by a stroke.
BOOL pth_StrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                           BRUSHOBJ* strokeBrush, LINEATTRS* line, BRUSHOBJ* fillBrush,
                           POINTL* brushOrigin, MIX mix, FLONG fillOptions) {
  if (!surface || !path || !line || ((line->fl & LA_GEOMETRIC) && !transform)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return pth_DrawPath(surface, path, clip, transform, strokeBrush, line, fillBrush, brushOrigin,
                      mix, fillOptions, PTH_STROKE_AND_FILL);
}
