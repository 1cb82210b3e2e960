// Colour transforms of 24-bit pixels: the white-point and gamma correction
// built from fixed tables, and the corrections read from an ICC profile of
// an RGB device. Both end in linear RGB of the sRGB primaries, encoded with
// the sRGB transfer function.
//
// A transform works in one of two modes: three tone curves, a 3x3 matrix and
// the encoding table (matrix mode), or three input curves and a 17x17x17 grid
// interpolated tetrahedrally (grid mode). Pixels are three bytes in the order
// blue, green, red. Applying a transform uses integers only; floating point is
// used while it is built.
#pragma once

#include <platform/win32.h>

#include <cstddef>

inline constexpr int kClrGridPoints = 17;
inline constexpr size_t kClrGridValues = 17 * 17 * 17 * 3;

// Modes of ColorTransform::mode.
inline constexpr LONG CLR_MODE_UNUSABLE = -1;
inline constexpr LONG CLR_MODE_MATRIX = 0;
inline constexpr LONG CLR_MODE_GRID = 1;

struct ColorTransform {
  WORD curves[3][256];  // red, green, blue: tone curves or the grid's input curves
  LONG matrix[3][3];    // 16.16; rows red, green, blue of the output, columns of the input
  WORD* grid;           // grid mode: 17^3 points of red, green, blue; red index slowest
  LONG mode;
  LONG nearWhite[24];  // matrix mode: the top cell's corners, [corner * 3 + row]
  LONG nearWhiteFlag;  // 1 for the white points 5000 K and 9300 K
};

// Builds the white-point and gamma transform: white point 5000, 6500 or 9300
// kelvin, gamma code 10, 14, 18, 22 or 26 (gamma 1.0 to 2.6). 0, or -1 for
// other values or no transform (its mode is then -1).
int clr_BuildWhitePointTransform(ColorTransform* transform, DWORD kelvin, DWORD gammaCode);

// Reads the profile file (ANSI path) into the transform. 0; -2 the file does
// not open; -3 it cannot be read, or its bytes do not hold what its header and
// tags claim; -5 no "acsp" signature; -6 not an RGB profile, or a class and
// connection space that are refused; -7 a connection space other than XYZ and
// Lab, or neither the matrix tags nor a grid that can be used; -8 no memory;
// -4 it was read but could not be closed. The mode is -1 after any failure.
int clr_LoadIccProfile(ColorTransform* transform, LPCSTR path);
// The same from the profile's bytes; the answers of clr_LoadIccProfile.
int clr_ParseIccProfile(ColorTransform* transform, const BYTE* bytes, size_t size);

// Converts `count` pixels by the transform's mode (src and dst may be the
// same place). A transform that is none or unusable copies; missing buffers
// do nothing.
void clr_ApplyIccLut(const ColorTransform* transform, const BYTE* src, BYTE* dst, DWORD count);
// Frees the grid and leaves the transform unusable. 0, or -1 for none.
int clr_FreeIccLut(ColorTransform* transform);

// ---- Pieces of the builders ---------------------------------------------------

// Zero-filled movable memory kept locked; none when memory is short.
void* clr_AllocLocked(size_t bytes);
void clr_FreeLocked(void* block);

// out = inverse of m; false for a zero determinant.
bool clr_InvertMatrix3(const double m[3][3], double out[3][3]);
// out = a x b (out may be a or b).
void clr_MultiplyMatrix3(const double a[3][3], const double b[3][3], double out[3][3]);
// CIE Lab to XYZ relative to `white`.
void clr_LabToXyz(double l, double a, double b, const double white[3], double xyz[3]);
// XYZ to linear sRGB with the adaptation of the profile's white to D65.
void clr_BuildAdaptationMatrix(const double whiteXyz[3], double out[3][3]);

// A curve tag ("curv", or the parametric "para") as 256 16-bit entries:
// true, or false when the tag is not a curve or its entries reach past
// `size` bytes.
bool clr_ReadTrcCurve(const BYTE* tag, size_t size, WORD out[256]);
// A table of n entries resampled to m 16-bit entries (8-bit entries count
// as their value times 256). n and m at least 2.
void clr_ResampleCurve8(const BYTE* table, DWORD n, WORD* out, DWORD m);
void clr_ResampleCurve16(const WORD* table, DWORD n, WORD* out, DWORD m);

// A profile grid of g points per axis (three values a point, red index
// slowest), sampled at a, b, c in 0..1 by tetrahedral interpolation; the
// 8-bit grid's values count as their value times 256.
void clr_InterpolateLut8(const BYTE* grid, DWORD g, double a, double b, double c, double out[3]);
void clr_InterpolateLut16(const WORD* grid, DWORD g, double a, double b, double c, double out[3]);
