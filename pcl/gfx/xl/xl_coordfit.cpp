// The page transform of a coordinate fit around one operator.
#include "xl/xl_ops.h"
#include "xl/xl_points.h"

namespace {

// One step of an origin move: what a signed 16-bit PageOrigin can carry.
LONGLONG Step(LONGLONG remainder) {
  if (remainder > 32767) return 32767;
  if (remainder < -32767) return -32768;
  return remainder;
}

// SetPageOrigin steps adding up to (dx, dy); none for (0, 0) unless
// `atLeastOne`.
int OriginSteps(XlWriter* xw, LONGLONG dx, LONGLONG dy, bool atLeastOne) {
  if (!xw) return -1;
  do {
    const LONGLONG sx = Step(dx), sy = Step(dy);
    if (!atLeastOne && sx == 0 && sy == 0) break;
    if (xl_SetPageOrigin(xw, static_cast<SHORT>(sx), static_cast<SHORT>(sy)) != 0) return -1;
    dx -= sx;
    dy -= sy;
    atLeastOne = false;
  } while (dx != 0 || dy != 0);
  return 0;
}

bool Unscaled(const CoordFit& f) { return f.scaleX == 1.0f && f.scaleY == 1.0f; }

}  // namespace

int xl_PushCoordFit(XlWriter* xw, const CoordFit* fit) {
  if (!xw || !fit) return -1;
  if (OriginSteps(xw, fit->originX, fit->originY, false) != 0) return -1;
  if (Unscaled(*fit)) return 0;
  return xl_SetPageScale(xw, fit->scaleX, fit->scaleY);
}

int xl_PopCoordFit(XlWriter* xw, const CoordFit* fit) {
  if (!xw || !fit) return -1;
  if (!Unscaled(*fit) && xl_SetPageScale(xw, 1.0f / fit->scaleX, 1.0f / fit->scaleY) != 0) {
    return -1;
  }
  return OriginSteps(xw, -static_cast<LONGLONG>(fit->originX), -static_cast<LONGLONG>(fit->originY),
                     false);
}

int xl_SetPageOriginSteps(XlWriter* xw, LONG dx, LONG dy) { return OriginSteps(xw, dx, dy, true); }
