// Placing a rotated box on a page: the stamp's text frame at one of nine
// anchor positions or repeated over the whole page, and the mapping of a
// point of the box (in one tile) onto the page. The stamp drawing of the
// document events and the stamp preview share it.
#pragma once

#include <platform/win/types.h>

// How a box of a page mark sits on the page.
struct LayoutTransform {
  float m00, m01, m10, m11;  // x' = x m00 + y m01 + tx, y' = x m10 + y m11 + ty
  float tx, ty;              // offset of the box on the page
  float tileWidth, tileHeight;
  WORD columns, rows;  // tile grid; both 0 when the box is placed once
};

struct LayPoint {
  float x, y;
};

// Rotation about the box's centre; any other mode turns about its corner
// and keeps the rotated box at non-negative coordinates.
inline constexpr int LAY_ROTATE_CENTRE = 2;

// Position codes: bits 0-3 vertical, bits 8-11 horizontal; 0 repeats.
inline constexpr WORD LAY_POS_TOP = 0x1, LAY_POS_MIDDLE = 0x2, LAY_POS_BOTTOM = 0x3;
inline constexpr WORD LAY_POS_LEFT = 0x100, LAY_POS_CENTRE = 0x200, LAY_POS_RIGHT = 0x300;
inline constexpr WORD LAY_POS_REPEAT = 0;

// Most tiles one transform describes.
inline constexpr LONG LAY_MAX_TILES = 0x7FFFFFF;

// Fills out for a box of boxWidth x boxHeight turned by angle degrees on a
// page of pageWidth x pageHeight. Answers 1 after placing the box once by
// a non-zero position code, the number of tiles (at most LAY_MAX_TILES) for
// code 0, and -1 for a missing output, and when tiling a box whose turned
// extent is not positive or whose grid does not fit 16-bit counts (an
// empty box would tile without end).
LONG lay_BuildTransform(float pageWidth, float pageHeight, float boxWidth, float boxHeight,
                        SHORT angle, int rotationMode, WORD positionCode, LayoutTransform* out);

// Maps point of the box in tile index onto the page. 0, or -1 for a
// missing argument or (with a grid) an index outside it.
int lay_MapPoint(const LayoutTransform* transform, LayPoint point, LONG index, LayPoint* out);
