// Colour adjustment of 24-bit pixels: brightness, saturation and contrast
// turned into a fixed-point colour matrix with offsets, and that matrix
// applied to rows of pixels. The graphics library adjusts text, graphics
// and images with it; the colour page uses it for its preview.
#pragma once

#include <platform/win32.h>

// 16.16 fixed point: the 3 x 3 matrix in row order (rows red, green, blue;
// columns red, green, blue), then the offsets of red, green and blue.
struct ColorAdjustTable {
  LONG matrix[3][3];
  LONG offset[3];
};
static_assert(sizeof(ColorAdjustTable) == 48);

// Builds the table from the three controls, each clamped to -100..100.
// 0, or -1 without a table.
INT utl_BuildColorAdjust(ColorAdjustTable* table, SHORT brightness, SHORT saturation,
                         SHORT contrast);

// Adjusts `count` pixels of three bytes (blue, green, red) from `in` to
// `out` (which may be the same place). Without a table the pixels are
// copied; without input or output nothing happens.
void utl_ApplyColorAdjust(const ColorAdjustTable* table, const BYTE* in, BYTE* out, DWORD count);
