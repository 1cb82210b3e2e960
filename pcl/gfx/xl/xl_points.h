// Coordinate fitting and point packing. GDI's device points are 32-bit, the
// writer's point attributes 16-bit: a CoordFit shifts a set of points to
// the centre of their bounds and divides them by a whole factor, and the
// printer undoes both by moving the page origin and scaling the page around
// the operator. Point lists for LinePath and BezierPath are packed into the
// smallest point type, absolute or relative, in chunks of at most 65535.
#pragma once

#include <platform/win32.h>

struct XlWriter;

// A point (x, y) of device space is written as ((x - originX) / scaleX,
// (y - originY) / scaleY), each quotient truncated toward zero.
struct CoordFit {
  LONG originX;
  LONG originY;
  FLOAT scaleX;
  FLOAT scaleY;
};
static_assert(sizeof(CoordFit) == 16);

inline constexpr CoordFit kIdentityFit = {0, 0, 1.0f, 1.0f};

// Bits of a range mask: the point types a coordinate value fits.
inline constexpr BYTE kFitsUByte = 1, kFitsSByte = 2, kFitsUInt16 = 4, kFitsSInt16 = 8;

// The most points one point list holds.
inline constexpr DWORD kMaxPackedPoints = 65535;

// Makes `count` points fit 16-bit coordinates: changes them in place and
// fills *fit with the shift and factor to undo. Points that already fit
// are left as they are with the identity fit. Answers 0, or -1 for a
// missing argument.
int xl_FitPoints(XlWriter* xw, DWORD count, POINTL* points, CoordFit* fit);

// The point in fitted space; coordinates beyond 32 bits are held at the
// 32-bit limits (no point type fits them).
POINTL xl_MapPoint(const CoordFit* fit, POINTL point);

// The step from `previous` to `point` in fitted space (the origin cancels).
POINTL xl_MapRelPoint(const CoordFit* fit, POINTL point, POINTL previous);

// The point types (kFits* bits) that can hold the value.
BYTE xl_PointRangeMask(LONG value);

// Picks the point type of a range mask: eSByte before eUByte, eSInt16
// before eUInt16. Answers the bytes per point (2 or 4), 0 when no type fits.
int xl_PickPointType(BYTE mask, BYTE* type);

// Packs as many of the points (at most 65535) as one point type can hold,
// mapped through the fit. With both `current` and `relative` given, points
// relative to the previous one are chosen when their type is no larger than
// the absolute type; with `bezier`, the three points of each curve are
// relative to the point where the curve starts. *current (when given) is
// advanced to the raw device point the next list is relative to.
// Answers the list (zero-filled GlobalAlloc memory the caller frees with
// GlobalFree) with *type and *packedCount; none with *packedCount 0 and
// *type 0xFF when not even the first point fits, none with *packedCount -1
// when memory is short or an argument is missing.
BYTE* xl_PackPoints(XlWriter* xw, DWORD count, const POINTL* points, const CoordFit* fit,
                    BYTE* type, LONG* packedCount, POINTL* current, BOOL* relative, BOOL bezier);

// Write the page transform of a fit before an operator (SetPageOrigin steps
// to its origin, then SetPageScale unless both scales are 1) and undo it
// after (the inverse scale, then the steps back). Answer 0, or -1 when a
// write failed.
int xl_PushCoordFit(XlWriter* xw, const CoordFit* fit);
int xl_PopCoordFit(XlWriter* xw, const CoordFit* fit);

// Moves the page origin by a 32-bit offset in SetPageOrigin steps of at most
// 16 bits each; at least one step is written, even for (0, 0). Answers 0 or
// -1.
int xl_SetPageOriginSteps(XlWriter* xw, LONG dx, LONG dy);
