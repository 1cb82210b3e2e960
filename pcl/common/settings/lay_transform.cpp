// Placement of a rotated mark box on the page and mapping of its points.
#include "settings/lay_transform.h"

#include <cmath>

namespace {

constexpr float kPi = 3.1415926536f;

// Moves an offset by the anchor of one axis: 1 keeps it, 2 centres the
// extent, 3 puts it at the far edge; other parts keep it too.
float Anchor(unsigned part, float offset, float page, float extent) {
  switch (part) {
    case 2:
      return offset + (page / 2 - extent / 2);
    case 3:
      return offset + (page - extent);
    default:
      return offset;
  }
}

// Tiles along one axis: how many extents fit, one more for a remainder.
// False when the extent is not positive or the count leaves 16 bits.
bool TileCount(float page, float extent, WORD* count) {
  if (!(extent > 0) || !std::isfinite(extent) || !std::isfinite(page)) return false;
  const float whole = page / extent;
  if (!(whole < 65536.0f)) return false;
  WORD n = whole > 0 ? static_cast<WORD>(whole) : 0;
  if (page > static_cast<float>(n) * extent) {
    if (n == 0xFFFF) return false;
    ++n;
  }
  *count = n;
  return true;
}

}  // namespace

LONG lay_BuildTransform(float pageWidth, float pageHeight, float boxWidth, float boxHeight,
                        SHORT angle, int rotationMode, WORD positionCode, LayoutTransform* out) {
  if (out == nullptr) return -1;
  *out = LayoutTransform{};
  const float radians = static_cast<float>(angle) * kPi / 180.0f;
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  float width = boxWidth;
  float height = boxHeight;
  if (rotationMode == LAY_ROTATE_CENTRE) {
    out->tx = -(boxWidth / 2 * c + boxHeight / 2 * s - boxWidth / 2);
    out->ty = -(-boxWidth / 2 * s + boxHeight / 2 * c - boxHeight / 2);
  } else {
    // About the corner: the turned box is pushed back to non-negative
    // coordinates with the sine and cosine of the positive angle.
    const float pc = angle < 0 ? std::cos(-radians) : c;
    const float ps = angle < 0 ? std::sin(-radians) : s;
    if (angle >= 0) {
      out->tx = 0;
      out->ty = ps * boxWidth;
    } else {
      out->tx = ps * boxHeight;
      out->ty = 0;
    }
    width = boxWidth * pc + boxHeight * ps;
    height = boxWidth * ps + boxHeight * pc;
  }
  out->m00 = c;
  out->m01 = s;
  out->m10 = -s;
  out->m11 = c;
  if (positionCode != LAY_POS_REPEAT) {
    out->tx = Anchor((positionCode & 0xF00u) >> 8, out->tx, pageWidth, width);
    out->ty = Anchor(positionCode & 0xFu, out->ty, pageHeight, height);
    return 1;
  }
  WORD columns = 0;
  WORD rows = 0;
  if (!TileCount(pageWidth, width, &columns) || !TileCount(pageHeight, height, &rows)) {
    *out = LayoutTransform{};
    return -1;
  }
  out->tileWidth = width;
  out->tileHeight = height;
  out->columns = columns;
  out->rows = rows;
  const LONGLONG tiles = static_cast<LONGLONG>(columns) * rows;
  return static_cast<LONG>(tiles < LAY_MAX_TILES ? tiles : LAY_MAX_TILES);
}

int lay_MapPoint(const LayoutTransform* transform, LayPoint point, LONG index, LayPoint* out) {
  if (transform == nullptr || out == nullptr) return -1;
  float x = point.x * transform->m00 + point.y * transform->m01 + transform->tx;
  float y = point.x * transform->m10 + point.y * transform->m11 + transform->ty;
  const LONGLONG tiles = static_cast<LONGLONG>(transform->columns) * transform->rows;
  if (tiles != 0) {
    if (index < 0 || index >= tiles) return -1;
    x += transform->tileWidth * static_cast<float>(index % transform->columns);
    y += transform->tileHeight * static_cast<float>(index / transform->columns);
  }
  out->x = x;
  out->y = y;
  return 0;
}
