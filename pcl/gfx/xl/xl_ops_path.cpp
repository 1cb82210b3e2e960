// Cursor, paths and the closed figures, from device points.
#include "xl/xl_emit.h"
#include "xl/xl_ops.h"

using namespace xl;

namespace {

// Works on a copy held in p, which the lambda captures by reference: the casts to SHORT are made
// when WithFit calls it, on the coordinates p holds at that moment.
int PointOp(XlWriter* xw, LONG x, LONG y, WORD id, BYTE opTag) {
  POINTL p{x, y};
  return WithFit(xw, 1, &p, [&] {
    return Op(xw).Xy(id, static_cast<SHORT>(p.x), static_cast<SHORT>(p.y)).End(opTag);
  });
}

int BoxOp(XlWriter* xw, const RECTL* box, BYTE opTag) {
  if (!box) return -1;
  POINTL corners[2] = {{box->left, box->top}, {box->right, box->bottom}};
  return WithFit(xw, 2, corners, [&] {
    return Op(xw)
        .Box(attr::BoundingBox, static_cast<SHORT>(corners[0].x), static_cast<SHORT>(corners[0].y),
             static_cast<SHORT>(corners[1].x), static_cast<SHORT>(corners[1].y))
        .End(opTag);
  });
}

int PathData(XlWriter* xw, BYTE opTag, WORD count, BYTE pointType, DWORD length,
             const BYTE* points) {
  return Op(xw)
      .UInt16(attr::NumberOfPoints, count)
      .UByte(attr::PointType, pointType)
      .EndWithData(opTag, length, points);
}

// A point is two coordinates of one byte or of two bytes: 10 points take 20 bytes as ubyte and 40
// as a 16-bit type.
DWORD BytesPerPoint(BYTE pointType) { return pointType == eUByte || pointType == eSByte ? 2 : 4; }

// One packed chunk inside the page transform of its fit; frees the list.
int WriteChunk(XlWriter* xw, const CoordFit& fit, BYTE* list, WORD count, BYTE type, BOOL relative,
               bool bezier) {
  const DWORD length = count * BytesPerPoint(type);
  // The path operator must sit between the push and the pop of the same fit. The first failure
  // skips the remaining steps, but the list is freed either way, so a caller must not touch it
  // afterwards.
  int r = xl_PushCoordFit(xw, &fit);
  if (r == 0) {
    r = bezier ? xl_BezierPathData(xw, count, type, relative, length, list)
               : xl_LinePathData(xw, count, type, relative, length, list);
  }
  if (r == 0) r = xl_PopCoordFit(xw, &fit);
  GlobalFree(list);
  return r;
}

}  // namespace

int xl_SetCursor(XlWriter* xw, LONG x, LONG y) {
  return PointOp(xw, x, y, attr::Point, op::SetCursor);
}
int xl_LinePath(XlWriter* xw, LONG x, LONG y) {
  return PointOp(xw, x, y, attr::EndPoint, op::LinePath);
}
int xl_Ellipse(XlWriter* xw, const RECTL* box) { return BoxOp(xw, box, op::Ellipse); }
int xl_Rectangle(XlWriter* xw, const RECTL* box) { return BoxOp(xw, box, op::Rectangle); }
int xl_NewPath(XlWriter* xw) { return Op(xw).End(op::NewPath); }
int xl_CloseSubPath(XlWriter* xw) { return Op(xw).End(op::CloseSubPath); }
int xl_PaintPath(XlWriter* xw) { return Op(xw).End(op::PaintPath); }

int xl_LinePathData(XlWriter* xw, WORD count, BYTE pointType, BOOL relative, DWORD length,
                    const BYTE* points) {
  return PathData(xw, relative ? op::LineRelPath : op::LinePath, count, pointType, length, points);
}

int xl_BezierPathData(XlWriter* xw, WORD count, BYTE pointType, BOOL relative, DWORD length,
                      const BYTE* points) {
  return PathData(xw, relative ? op::BezierRelPath : op::BezierPath, count, pointType, length,
                  points);
}

int xl_LinePathPoints(XlWriter* xw, DWORD count, const POINTL* points, POINTL* current) {
  if (!xw || (count && !points)) return -1;
  // The fit lives outside the loop, so once moved it also serves the following chunks.
  CoordFit fit = kIdentityFit;
  bool originMoved = false;
  for (DWORD done = 0; done < count;) {
    BYTE type = 0;
    LONG packed = 0;
    // Stays FALSE when there is no current point, and the chunk is then written with absolute
    // coordinates.
    BOOL relative = FALSE;
    BYTE* list = xl_PackPoints(xw, count - done, points + done, &fit, &type, &packed, current,
                               current ? &relative : nullptr, FALSE);
    if (packed < 0) return -1;
    if (packed == 0) {
      // The next point is out of reach of this fit: bring the origin to it.
      if (originMoved) return -1;
      fit.originX = points[done].x;
      fit.originY = points[done].y;
      // Set until a chunk is written, so a second empty pack in a row ends in an error instead of
      // looping forever. With 10 points, packs of 6, 0 and 4 move the origin to points[6] once.
      originMoved = true;
      continue;
    }
    originMoved = false;
    if (WriteChunk(xw, fit, list, static_cast<WORD>(packed), type, relative, false) != 0) return -1;
    done += static_cast<DWORD>(packed);
  }
  return 0;
}

int xl_BezierPath(XlWriter* xw, DWORD count, const POINTL* points, POINTL* current) {
  // Curves take three points each. As count is a multiple of 3 and done grows by whole curves,
  // points[done + 2] below is always inside the list.
  if (!xw || (count && !points) || count % 3 != 0) return -1;
  CoordFit fit = kIdentityFit;
  bool refitted = false;
  for (DWORD done = 0; done < count;) {
    BYTE type = 0;
    LONG packed = 0;
    BOOL relative = FALSE;
    // The packer moves the current point only at the end of each whole
    // curve, so it stays right when a partial curve is left for later.
    BYTE* list = xl_PackPoints(xw, count - done, points + done, &fit, &type, &packed, current,
                               current ? &relative : nullptr, TRUE);
    if (packed < 0) return -1;
    // One or two points make no whole curve, so the list is dropped and the fit is redone for the
    // next curve's three points; if that does not help either, the call fails.
    if (packed < 3) {
      GlobalFree(list);
      if (refitted) return -1;
      POINTL next[3] = {points[done], points[done + 1], points[done + 2]};
      xl_FitPoints(xw, 3, next, &fit);
      refitted = true;
      continue;
    }
    refitted = false;
    // Rounded down to whole curves: of 8 packed points 6 are written, and the last 2 are packed
    // again in the next round.
    const WORD whole = static_cast<WORD>(packed / 3 * 3);
    if (WriteChunk(xw, fit, list, whole, type, relative, true) != 0) return -1;
    done += whole;
  }
  return 0;
}
