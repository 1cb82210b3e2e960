// Fitting of device points into 16-bit coordinates and packing of point
// lists. Nothing here writes to the stream.
#include "xl/xl_points.h"
#include "xl/xl_types.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr LONGLONG kMinShort = -32768, kMaxShort = 32767;
constexpr LONGLONG kMaxRange = 65535;

LONG Clamp32(LONGLONG v) {
  return static_cast<LONG>(
      std::clamp<LONGLONG>(v, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

// One coordinate difference divided by a scale, truncated toward zero.
LONG Scaled(LONGLONG difference, FLOAT scale) {
  if (scale == 1.0f) return Clamp32(difference);
  double q = static_cast<double>(difference) / static_cast<double>(scale);
  if (!std::isfinite(q))
    return q < 0 ? std::numeric_limits<LONG>::min() : std::numeric_limits<LONG>::max();
  return Clamp32(static_cast<LONGLONG>(std::clamp(std::trunc(q), -9.0e18, 9.0e18)));
}

// The centre of one axis: half the range above the minimum, truncated. With
// an odd range the upper half is one unit longer, which after the division
// could reach 32768; the centre then moves up one unit so that both halves
// stay within 16 signed bits.
LONGLONG Centre(LONGLONG lo, LONGLONG hi, LONGLONG factor) {
  LONGLONG centre = lo + (hi - lo) / 2;
  if ((hi - centre) / factor > kMaxShort) ++centre;
  return centre;
}

}  // namespace

int xl_FitPoints(XlWriter*, DWORD count, POINTL* points, CoordFit* fit) {
  if (!fit || (count && !points)) return -1;
  *fit = kIdentityFit;
  auto fits = [](const POINTL& p) {
    return p.x >= kMinShort && p.x <= kMaxShort && p.y >= kMinShort && p.y <= kMaxShort;
  };
  if (std::all_of(points, points + count, fits)) return 0;

  LONGLONG minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
  for (DWORD i = 1; i < count; ++i) {
    minX = std::min<LONGLONG>(minX, points[i].x);
    maxX = std::max<LONGLONG>(maxX, points[i].x);
    minY = std::min<LONGLONG>(minY, points[i].y);
    maxY = std::max<LONGLONG>(maxY, points[i].y);
  }
  const LONGLONG rangeX = maxX - minX, rangeY = maxY - minY;
  LONGLONG factor = 1;
  if (rangeX > kMaxRange || rangeY > kMaxRange) {
    factor = std::max(rangeX / 65536 + 1, rangeY / 65536 + 1);
  }
  const LONGLONG cx = Centre(minX, maxX, factor), cy = Centre(minY, maxY, factor);
  for (DWORD i = 0; i < count; ++i) {
    points[i].x = static_cast<LONG>((points[i].x - cx) / factor);
    points[i].y = static_cast<LONG>((points[i].y - cy) / factor);
  }
  *fit = {static_cast<LONG>(cx), static_cast<LONG>(cy), static_cast<FLOAT>(factor),
          static_cast<FLOAT>(factor)};
  return 0;
}

POINTL xl_MapPoint(const CoordFit* fit, POINTL point) {
  const CoordFit& f = fit ? *fit : kIdentityFit;
  return {Scaled(static_cast<LONGLONG>(point.x) - f.originX, f.scaleX),
          Scaled(static_cast<LONGLONG>(point.y) - f.originY, f.scaleY)};
}

POINTL xl_MapRelPoint(const CoordFit* fit, POINTL point, POINTL previous) {
  const CoordFit& f = fit ? *fit : kIdentityFit;
  return {Scaled(static_cast<LONGLONG>(point.x) - previous.x, f.scaleX),
          Scaled(static_cast<LONGLONG>(point.y) - previous.y, f.scaleY)};
}

BYTE xl_PointRangeMask(LONG v) {
  if (v < -32768) return 0;
  if (v < -128) return kFitsSInt16;
  if (v < 0) return kFitsSInt16 | kFitsSByte;
  if (v < 128) return kFitsSInt16 | kFitsUInt16 | kFitsSByte | kFitsUByte;
  if (v < 256) return kFitsSInt16 | kFitsUInt16 | kFitsUByte;
  if (v < 32768) return kFitsSInt16 | kFitsUInt16;
  if (v < 65536) return kFitsUInt16;
  return 0;
}

int xl_PickPointType(BYTE mask, BYTE* type) {
  if (!type) return 0;
  if (mask & (kFitsSByte | kFitsUByte)) {
    *type = (mask & kFitsSByte) ? xl::eSByte : xl::eUByte;
    return 2;
  }
  if (mask & (kFitsSInt16 | kFitsUInt16)) {
    *type = (mask & kFitsSInt16) ? xl::eSInt16 : xl::eUInt16;
    return 4;
  }
  return 0;
}

namespace {

BYTE PointMask(POINTL p) { return xl_PointRangeMask(p.x) & xl_PointRangeMask(p.y); }

// The point after which the next one is measured: every point, or with
// Bezier curves only the last of each group of three.
bool AdvancesPrevious(DWORD index, BOOL bezier) { return !bezier || index % 3 == 2; }

BYTE* PutCoordinate(BYTE* out, LONG v, int bytesPerPoint) {
  *out++ = static_cast<BYTE>(v);
  if (bytesPerPoint == 4) *out++ = static_cast<BYTE>(v >> 8);
  return out;
}

}  // namespace

BYTE* xl_PackPoints(XlWriter*, DWORD count, const POINTL* points, const CoordFit* fit, BYTE* type,
                    LONG* packedCount, POINTL* current, BOOL* relative, BOOL bezier) {
  if (!type || !packedCount || (count && !points)) {
    if (packedCount) *packedCount = -1;
    return nullptr;
  }
  const bool considerRelative = current && relative;
  if (relative) *relative = FALSE;
  const DWORD n = std::min(count, kMaxPackedPoints);

  BYTE absMask = 0x0F, relMask = considerRelative ? 0x0F : 0;
  POINTL previous = current ? *current : POINTL{0, 0};
  DWORD taken = 0;
  for (; taken < n; ++taken) {
    const POINTL& p = points[taken];
    BYTE a = absMask & PointMask(xl_MapPoint(fit, p));
    BYTE r = considerRelative ? relMask & PointMask(xl_MapRelPoint(fit, p, previous)) : 0;
    if (a == 0 && r == 0) break;
    absMask = a;
    relMask = r;
    if (AdvancesPrevious(taken, bezier)) previous = p;
  }
  if (taken == 0) {
    *type = 0xFF;
    *packedCount = 0;
    return nullptr;
  }

  BYTE absType = 0, relType = 0;
  const int absSize = xl_PickPointType(absMask, &absType);
  const int relSize = considerRelative ? xl_PickPointType(relMask, &relType) : 0;
  const bool useRelative = relSize != 0 && (absSize == 0 || relSize <= absSize);
  const int size = useRelative ? relSize : absSize;
  if (size == 0) {
    *packedCount = -1;
    return nullptr;
  }
  auto* list = static_cast<BYTE*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(size) * taken));
  if (!list) {
    *packedCount = -1;
    return nullptr;
  }

  previous = current ? *current : POINTL{0, 0};
  BYTE* out = list;
  for (DWORD i = 0; i < taken; ++i) {
    POINTL q = useRelative ? xl_MapRelPoint(fit, points[i], previous) : xl_MapPoint(fit, points[i]);
    out = PutCoordinate(out, q.x, size);
    out = PutCoordinate(out, q.y, size);
    if (AdvancesPrevious(i, bezier)) previous = points[i];
  }
  if (current) *current = previous;
  if (relative) *relative = useRelative ? TRUE : FALSE;
  *type = useRelative ? relType : absType;
  *packedCount = static_cast<LONG>(taken);
  return list;
}
