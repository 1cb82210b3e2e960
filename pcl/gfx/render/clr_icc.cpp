/*
 * Builds colour transforms and runs pixels through them. A transform holds three 256-entry curves
 * that lift bytes to 16-bit levels, then either a 3x3 matrix or a 17-point grid that turns those
 * levels into linear sRGB, which a 4096-entry table encodes back to bytes. The curves and matrix
 * come from a fixed white and gamma or from a profile's tags, while the grid is sampled from a
 * scanner profile's table. Each builder marks the transform unusable first and sets its mode last,
 * and pixels sent through an unusable transform are copied unchanged. The grid belongs to the
 * transform and is released by clr_FreeIccLut, which parsing also calls first, so the grid pointer
 * must be null or valid beforehand.
 */
#include "render/clr_icc.h"

#include <cmath>
#include <cstring>

#include "util/utl_color.h"

namespace {

// ---- Constant tables ---------------------------------------------------------

// XYZ to linear sRGB.
constexpr double kXyzToSrgb[3][3] = {
    {3.241, -1.5374, -0.4986}, {-0.9692, 1.876, 0.0416}, {0.0556, -0.204, 1.057}};

// The space the profile's white is adapted to D65 in: its columns are the
// responses of three primaries in XYZ (the inverse of the Bradford cone
// matrix, the adaptation the connection space's D50 colorants were made
// with, so that undoing it gives the device's own colours back).
constexpr double kAdaptSpace[3][3] = {{0.9869929, -0.1470543, 0.1599627},
                                      {0.4323053, 0.5183603, 0.0492912},
                                      {-0.0085287, 0.0400428, 0.9684867}};

constexpr double kD65[3] = {0.9504, 1.0, 1.0889};
// The ICC connection white D50.
constexpr double kD50[3] = {0.9642, 1.0, 0.8249};

// One selectable white. The matrix takes linear RGB to XYZ and each row adds up to that white's X,
// Y or Z: the 5000 rows give 0.9643, 1.0 and 0.8294.
struct WhitePointTable {
  DWORD kelvin;
  double rgbToXyz[3][3];
  // Nonzero where the white does not come out neutral in sRGB, so the brightest colours have to be
  // blended towards pure white when pixels are converted.
  LONG nearWhite;
};
constexpr WhitePointTable kWhitePoints[] = {
    {5000, {{0.4333, 0.3961, 0.1349}, {0.2178, 0.7125, 0.0697}, {0.0147, 0.0911, 0.7236}}, 1},
    {6500, {{0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}}, 0},
    {9300, {{0.3918, 0.3208, 0.2368}, {0.2074, 0.7177, 0.0749}, {0.0249, 0.1534, 1.2275}}, 1},
};

// Gamma in tenths, so 22 means 2.2. Other codes are refused by clr_BuildWhitePointTransform.
constexpr DWORD kGammaCodes[] = {10, 14, 18, 22, 26};

// entry i = round(255 x srgb(i / 4095)).
struct EncodingTable {
  BYTE entries[4096];
  EncodingTable() {
    for (int i = 0; i < 4096; ++i) {
      const double v = i / 4095.0;
      const double f = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
      entries[i] = static_cast<BYTE>(std::lround(255 * f));
    }
  }
};
// The table is filled on the first call and stays for the life of the program, so callers may keep
// the pointer.
const BYTE* Encoding() {
  static const EncodingTable table;
  return table.entries;
}

// ---- Numbers ---------------------------------------------------------------------

// 16.16 of a coefficient; far out-of-range values (a profile's absurd
// colorants) are held at a size the pixel arithmetic still carries.
LONG Fixed(double v) {
  // 16384 x 65536 is 2^30, which fits a LONG. After the shift by 2 in clr_ApplyIccLut, three
  // products with 16-bit levels stay far inside 64 bits.
  constexpr double kLimit = 1 << 14;
  if (!(v == v)) return 0;
  if (v > kLimit) v = kLimit;
  if (v < -kLimit) v = -kLimit;
  return static_cast<LONG>(v * 65536.0);
}

WORD Word(double v) {
  if (!(v >= 0)) return 0;  // negative or not a number
  if (v >= 65535) return 65535;
  return static_cast<WORD>(v);
}

// The cast to LONG makes the top bit a sign: 0xFFFF0000 reads as -1.0, not 65535.0.
double S15Fixed16(const BYTE* p) { return static_cast<LONG>(utl_IccRead32(p)) / 65536.0; }

// Tetrahedral blend of the unit cube's corners (corner(r, g, b) with each
// index 0 or 1) by the fractions fr, fg, fb and the weight of a whole `one`.
// Ties go to the first matching order.
template <typename T, typename Corner>
T Tetrahedral(T fr, T fg, T fb, T one, Corner corner) {
  // The path runs from corner 000 to corner 111, raising the axis with the largest fraction first.
  // So c1 has one axis raised and c2 two, and each weight is the drop from one fraction to the
  // next.
  T c1, c2, w1, w2, w3, w0;
  if (fr >= fg && fg >= fb) {
    c1 = corner(1, 0, 0), c2 = corner(1, 1, 0);
    w0 = one - fr, w1 = fr - fg, w2 = fg - fb, w3 = fb;
  } else if (fr >= fb && fb >= fg) {
    c1 = corner(1, 0, 0), c2 = corner(1, 0, 1);
    w0 = one - fr, w1 = fr - fb, w2 = fb - fg, w3 = fg;
  } else if (fb >= fr && fr >= fg) {
    c1 = corner(0, 0, 1), c2 = corner(1, 0, 1);
    w0 = one - fb, w1 = fb - fr, w2 = fr - fg, w3 = fg;
  } else if (fg >= fr && fr >= fb) {
    c1 = corner(0, 1, 0), c2 = corner(1, 1, 0);
    w0 = one - fg, w1 = fg - fr, w2 = fr - fb, w3 = fb;
  } else if (fg >= fb && fb >= fr) {
    c1 = corner(0, 1, 0), c2 = corner(0, 1, 1);
    w0 = one - fg, w1 = fg - fb, w2 = fb - fr, w3 = fr;
  } else {
    c1 = corner(0, 0, 1), c2 = corner(0, 1, 1);
    w0 = one - fb, w1 = fb - fg, w2 = fg - fr, w3 = fr;
  }
  // The weights add up to `one`: fractions 0.75, 0.5 and 0.25 give 0.25 to each of the four
  // corners. With equal fractions w1 and w2 are 0, so greys depend on the two end corners alone.
  return w0 * corner(0, 0, 0) + w1 * c1 + w2 * c2 + w3 * corner(1, 1, 1);
}

// The two middle corners of a cell of the 17-point grid (as offsets from
// its first corner) and the four 12-bit weights, by the order of the
// fractions as Tetrahedral picks them.
constexpr int kGridStride[3] = {17 * 17 * 3, 17 * 3, 3};
constexpr int kFarCorner = kGridStride[0] + kGridStride[1] + kGridStride[2];
// Only the middle corners need offsets. weight[0] belongs to the cell's first corner and weight[3]
// to the one at kFarCorner.
struct Corners {
  int offset[2];
  int weight[4];
};
// The fractions are 0 to 4095 and the weights add up to 4096. For 3072, 2048 and 1024 the offsets
// are 867 and 918 and each weight is 1024.
void GridCorners(int fr, int fg, int fb, Corners* k) {
  const int r = kGridStride[0], g = kGridStride[1], b = kGridStride[2];
  if (fr >= fg && fg >= fb) {
    *k = {{r, r + g}, {4096 - fr, fr - fg, fg - fb, fb}};
  } else if (fr >= fb && fb >= fg) {
    *k = {{r, r + b}, {4096 - fr, fr - fb, fb - fg, fg}};
  } else if (fb >= fr && fr >= fg) {
    *k = {{b, r + b}, {4096 - fb, fb - fr, fr - fg, fg}};
  } else if (fg >= fr && fr >= fb) {
    *k = {{g, r + g}, {4096 - fg, fg - fr, fr - fb, fb}};
  } else if (fg >= fb && fb >= fr) {
    *k = {{g, g + b}, {4096 - fg, fg - fb, fb - fr, fr}};
  } else {
    *k = {{b, g + b}, {4096 - fb, fb - fg, fg - fr, fr}};
  }
}

// Blends one colour out of a cube of g points per axis, with the first coordinate varying slowest
// and three channels stored together. g must be at least 1, since g - 1 is unsigned; `scale`
// brings the entries to the 16-bit range.
template <typename Entry>
void InterpolateLut(const Entry* grid, DWORD g, double a, double b, double c, double scale,
                    double out[3]) {
  double pos[3] = {a, b, c};
  DWORD cell[3];
  DWORD step[3];
  double frac[3];
  const DWORD stride[3] = {g * g * 3, g * 3, 3};
  for (int k = 0; k < 3; ++k) {
    // Positions are held to 0 to 1, then spread over g - 1 cells: 3/16 in a 9-point grid gives
    // 1.5, which is cell 1 with fraction 0.5.
    const double p = pos[k] < 0 ? 0 : pos[k] > 1 ? 1 : pos[k];
    const double at = (g - 1) * p;
    cell[k] = static_cast<DWORD>(at);
    if (cell[k] > g - 1) cell[k] = g - 1;
    frac[k] = at - cell[k];
    // On the last point there is no next one to read. A step of 0 makes both ends of that axis the
    // same entry, which keeps the corner reads inside the grid.
    step[k] = cell[k] == g - 1 ? 0 : stride[k];
  }
  const size_t base = cell[0] * stride[0] + cell[1] * stride[1] + cell[2] * stride[2];
  for (int ch = 0; ch < 3; ++ch) {
    auto corner = [&](int r, int gg, int bb) {
      return grid[base + r * step[0] + gg * step[1] + bb * step[2] + ch] * scale;
    };
    // The added half makes the truncating cast in BuildGrid round to nearest.
    out[ch] = Tetrahedral<double>(frac[0], frac[1], frac[2], 1.0, corner) + 0.5;
  }
}

// Stretches or shrinks a table of n entries to m by linear interpolation. Both counts must be at
// least 2, which the two public wrappers check. The end entries are copied directly so that they
// stay exact.
template <typename Entry>
void Resample(const Entry* table, DWORD n, WORD* out, DWORD m, double scale) {
  out[0] = Word(table[0] * scale);
  out[m - 1] = Word(table[n - 1] * scale);
  for (DWORD k = 1; k + 1 < m; ++k) {
    // Going from 256 to 4096 entries, k = 2048 lands at 127.53, so entry 127 counts for 0.47 and
    // entry 128 for 0.53.
    const double p = static_cast<double>(k) * (n - 1) / (m - 1);
    const auto i = static_cast<DWORD>(p);
    const double t = p - i;
    const double next = i + 1 < n ? table[i + 1] * scale : table[i] * scale;
    out[k] = Word(std::trunc(((table[i] * scale / 256) * (1 - t) + (next / 256) * t) * 256));
  }
}

// ---- Profile tags ------------------------------------------------------------------

constexpr DWORD kCurveType = utl_IccCode("curv");
constexpr DWORD kParametricType = utl_IccCode("para");
constexpr DWORD kLut8Type = utl_IccCode("mft1");
constexpr DWORD kLut16Type = utl_IccCode("mft2");

// A profile's A2B0 table found in its bytes.
struct LutTag {
  DWORD type;  // mft1 or mft2
  DWORD points;
  DWORD inEntries, outEntries;  // mft2
  // These three pointers lead into the profile's own bytes, so they hold only as long as that
  // buffer. For mft2 the values behind them are big-endian.
  const BYTE* inTables;
  const BYTE* grid;
  const BYTE* outTables;
};

// Finds the table's parts inside the tag: 1 a table of three channels in
// and out; 0 one that is not read (another type or other channel counts);
// -1 a table whose parts reach past the tag or whose sizes are absurd.
int ReadLutTag(const BYTE* tag, size_t size, LutTag* lut) {
  if (size < 4) return -1;
  // Filled locally and copied out only on success, so a later tag that is not read leaves a table
  // found earlier intact.
  LutTag l{};
  l.type = utl_IccRead32(tag);
  if (l.type != kLut8Type && l.type != kLut16Type) return 0;
  if (size < 52) return -1;
  if (tag[8] != 3 || tag[9] != 3) return 0;
  l.points = tag[10];
  if (l.points < 2) return -1;
  // The point count is a single byte, so the cube has at most 255 x 255 x 255 x 3 = 49,744,125
  // values.
  const unsigned long long cube = 1ull * l.points * l.points * l.points * 3;
  unsigned long long need = 0;
  if (l.type == kLut8Type) {
    l.inEntries = l.outEntries = 256;
    // With 17 points this is 48 + 768 + 14739 + 768 = 16323 bytes. The pointers are set only after
    // the tag is known to hold them.
    need = 48 + 3 * 256 + cube + 3 * 256;
    if (need > size) return -1;
    l.inTables = tag + 48;
    l.grid = l.inTables + 3 * 256;
    l.outTables = l.grid + cube;
  } else {
    l.inEntries = utl_IccRead16(tag + 48);
    l.outEntries = utl_IccRead16(tag + 50);
    // The upper limit is the size of BuildGrid's `host` buffer, and the lower one is what
    // resampling needs. Raising the limit here means enlarging that buffer too.
    if (l.inEntries < 2 || l.inEntries > 4096 || l.outEntries < 2 || l.outEntries > 4096) {
      return -1;
    }
    // Two bytes a value and three tables make 6 bytes for each curve entry.
    need = 52 + 6ull * l.inEntries + 2 * cube + 6ull * l.outEntries;
    if (need > size) return -1;
    l.inTables = tag + 52;
    l.grid = l.inTables + 6 * l.inEntries;
    l.outTables = l.grid + 2 * cube;
  }
  *lut = l;
  return 1;
}

WORD Be16(const BYTE* p, size_t i) { return utl_IccRead16(p + 2 * i); }

// Samples the grid the way clr_InterpolateLut8/16 do, reading the big-endian
// 16-bit grid through a copy in host order.
bool BuildGrid(ColorTransform* t, const LutTag& lut, bool lab) {
  const size_t cube = static_cast<size_t>(lut.points) * lut.points * lut.points * 3;
  // Holds the three output curves, each stretched to 4096 entries so that a 12-bit value can index
  // it directly.
  auto* work = static_cast<WORD*>(clr_AllocLocked(3 * 4096 * sizeof(WORD)));
  WORD* grid16 = nullptr;
  if (lut.type == kLut16Type) grid16 = static_cast<WORD*>(clr_AllocLocked(cube * sizeof(WORD)));
  // Either allocation may have failed; clr_FreeLocked accepts null, so both are released alike.
  // t->grid is left to the caller, which drops it through Fail.
  if (!work || (lut.type == kLut16Type && !grid16)) {
    clr_FreeLocked(work);
    clr_FreeLocked(grid16);
    return false;
  }
  WORD host[4096];
  for (int ch = 0; ch < 3; ++ch) {
    if (lut.type == kLut8Type) {
      // The input curves go straight into the transform with 256 entries, one for each pixel byte.
      // They are therefore not applied again while the grid is sampled.
      clr_ResampleCurve8(lut.inTables + ch * 256, 256, t->curves[ch], 256);
      clr_ResampleCurve8(lut.outTables + ch * 256, 256, work + ch * 4096, 4096);
    } else {
      for (DWORD i = 0; i < lut.inEntries; ++i) host[i] = Be16(lut.inTables, ch * lut.inEntries + i);
      clr_ResampleCurve16(host, lut.inEntries, t->curves[ch], 256);
      for (DWORD i = 0; i < lut.outEntries; ++i) {
        host[i] = Be16(lut.outTables, ch * lut.outEntries + i);
      }
      clr_ResampleCurve16(host, lut.outEntries, work + ch * 4096, 4096);
    }
  }
  if (grid16) {
    for (size_t i = 0; i < cube; ++i) grid16[i] = Be16(lut.grid, i);
  }
  // The grid's colours are relative to the connection space's white, D50
  // (the profile's own white is mapped onto it): they are adapted from D50.
  double adapt[3][3];
  // This matrix also converts to linear sRGB, so the grid stores finished linear colours and only
  // the encoding is left for the pixel loop.
  clr_BuildAdaptationMatrix(kD50, adapt);
  WORD* out = t->grid;
  // The loop order fixes the grid's layout, first channel slowest and third fastest. It must agree
  // with kGridStride, by which clr_ApplyIccLut reads the grid.
  for (int i = 0; i < kClrGridPoints; ++i) {
    for (int j = 0; j < kClrGridPoints; ++j) {
      for (int k = 0; k < kClrGridPoints; ++k) {
        double v[3];
        if (grid16) {
          clr_InterpolateLut16(grid16, lut.points, i / 16.0, j / 16.0, k / 16.0, v);
        } else {
          clr_InterpolateLut8(lut.grid, lut.points, i / 16.0, j / 16.0, k / 16.0, v);
        }
        double pcs[3];
        for (int ch = 0; ch < 3; ++ch) {
          // Dividing by 16 reduces the 16-bit value to a 12-bit index: 65535 gives 4095, the last
          // entry.
          const DWORD at = static_cast<DWORD>(v[ch]) / 16;
          pcs[ch] = work[ch * 4096 + (at > 4095 ? 4095 : at)];
        }
        double xyz[3];
        if (lab) {
          // Undoes the 16-bit Lab coding: 65280 is L = 100, and 32768 is a or b = 0.
          clr_LabToXyz(pcs[0] / 652.8, pcs[1] / 256 - 128, pcs[2] / 256 - 128, kD50, xyz);
        } else {
          // In the XYZ coding 32768 stands for 1.0.
          for (int ch = 0; ch < 3; ++ch) xyz[ch] = pcs[ch] / 32768;
        }
        for (int r = 0; r < 3; ++r) {
          const double rgb = adapt[r][0] * xyz[0] + adapt[r][1] * xyz[1] + adapt[r][2] * xyz[2];
          // Colours outside sRGB are clipped here: a negative part becomes 0, and 1.2 gives 78642,
          // which Word holds at 65535.
          const double scaled = std::trunc(rgb * 65535);
          *out++ = scaled < 1 ? 0 : Word(scaled);
        }
      }
    }
  }
  clr_FreeLocked(work);
  clr_FreeLocked(grid16);
  return true;
}

// The white must be a colour: a white of no light cannot be adapted.
bool UsableWhite(const double w[3]) {
  // clr_BuildAdaptationMatrix divides by the sum and by the Y share, so both must be above zero.
  return w[0] >= 0 && w[1] > 0 && w[2] >= 0 && w[0] + w[1] + w[2] > 0;
}

void SetMatrix(ColorTransform* t, const double m[3][3]) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) t->matrix[r][c] = Fixed(m[r][c]);
  }
}

// Releases a grid that was only partly built, so that no later call can apply it.
void Fail(ColorTransform* t) {
  clr_FreeIccLut(t);
  t->mode = CLR_MODE_UNUSABLE;
}

}  // namespace

// ---- Memory and matrices -------------------------------------------------------------

void* clr_AllocLocked(size_t bytes) {
  // A movable block of zero bytes would be created discarded and could not be locked, hence at
  // least one byte.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes ? bytes : 1);
  if (!block) return nullptr;
  void* p = GlobalLock(block);
  if (!p) GlobalFree(block);
  return p;
}

// Takes the pointer from clr_AllocLocked, not a handle: the handle was never kept and is looked up
// again from the address. Null is accepted.
void clr_FreeLocked(void* block) {
  if (!block) return;
  HGLOBAL handle = GlobalHandle(block);
  if (!handle) return;
  GlobalUnlock(handle);
  GlobalFree(handle);
}

// Returns false for a matrix without a finite, nonzero determinant and then leaves `out` as it
// was. `out` may be the same array as `m`.
bool clr_InvertMatrix3(const double m[3][3], double out[3][3]) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  if (det == 0 || !std::isfinite(det)) return false;
  double r[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // Cyclic indices give each cofactor its sign without a separate factor, and taking rows from
      // j and columns from i does the transposing.
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      r[i][j] = (m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1]) / det;
    }
  }
  std::memcpy(out, r, sizeof r);
  return true;
}

// The product is gathered in a local array, so `out` may be one of the inputs;
// clr_BuildAdaptationMatrix relies on this.
void clr_MultiplyMatrix3(const double a[3][3], const double b[3][3], double out[3][3]) {
  double r[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  }
  std::memcpy(out, r, sizeof r);
}

void clr_LabToXyz(double l, double a, double b, const double white[3], double xyz[3]) {
  double fy = (l + 16) / 116;
  double y;
  // Near black the curve is a straight line. Both branches meet at L = 8, where y is about
  // 0.00886; L = 50 takes the cube and gives about 0.184.
  if (l < 8) {
    y = l / 903.29;
    fy = 7.787 * (l / 903.29) + 16.0 / 116;
  } else {
    y = fy * fy * fy;
  }
  const double fx = fy + a / 500;
  const double fz = fy - b / 200;
  auto inverse = [](double f) { return f > 0.206893 ? f * f * f : (f - 16.0 / 116) / 7.787; };
  xyz[0] = inverse(fx) * white[0];
  xyz[1] = y * white[1];
  xyz[2] = inverse(fz) * white[2];
}

// Gives one matrix from XYZ under the given white to linear sRGB under D65. The white must have
// passed UsableWhite.
void clr_BuildAdaptationMatrix(const double whiteXyz[3], double out[3][3]) {
  double q[3][3];
  clr_InvertMatrix3(kAdaptSpace, q);
  const double sumW = whiteXyz[0] + whiteXyz[1] + whiteXyz[2];
  // Only the white's proportions matter, not its brightness: D50 gives x = 0.3457 and y = 0.3585
  // at whatever scale.
  const double xw = whiteXyz[0] / sumW, yw = whiteXyz[1] / sumW;
  const double sumD = kD65[0] + kD65[1] + kD65[2];
  const double xd = kD65[0] / sumD, yd = kD65[1] / sumD;
  double scale[3][3] = {};
  for (int r = 0; r < 3; ++r) {
    auto response = [&](double x, double y) { return q[r][0] * x + q[r][1] * y + q[r][2] * (1 - x - y); };
    // Each response is divided by y, so both whites are compared at equal luminance and adaptation
    // leaves the white's Y unchanged.
    scale[r][r] = (response(xd, yd) / yd) / (response(xw, yw) / yw);
  }
  double m[3][3];
  // Read from the right, the product goes into the adaptation space, scales each response, returns
  // to XYZ and converts to sRGB. Another order would give other colours.
  clr_MultiplyMatrix3(kXyzToSrgb, kAdaptSpace, m);
  clr_MultiplyMatrix3(m, scale, m);
  clr_MultiplyMatrix3(m, q, out);
}

// ---- Curves and grids ----------------------------------------------------------------------

bool clr_ReadTrcCurve(const BYTE* tag, size_t size, WORD out[256]) {
  if (!tag || size < 12) return false;
  const DWORD type = utl_IccRead32(tag);
  if (type == kCurveType) {
    const DWORD n = utl_IccRead32(tag + 8);
    // Worked out in 64 bits, so a huge entry count cannot wrap round and pass as fitting.
    if (12 + 2ull * n > size) return false;
    if (n == 0) {
      // An empty curve is the identity: 255 x 257 = 65535.
      for (int i = 0; i < 256; ++i) out[i] = static_cast<WORD>(i * 257);
    } else if (n == 1) {
      // A single entry is a gamma in 8.8 fixed point, so 0x0200 means 2.0.
      const double gamma = utl_IccRead16(tag + 12) / 256.0;
      for (int i = 0; i < 256; ++i) out[i] = Word(std::trunc(65535 * std::pow(i / 255.0, gamma)));
    } else if (n == 256) {
      for (int i = 0; i < 256; ++i) out[i] = Be16(tag + 12, i);
    } else {
      out[0] = Be16(tag + 12, 0);
      out[255] = Be16(tag + 12, n - 1);
      for (int i = 1; i < 255; ++i) {
        // i stops at 254, so k + 1 is at most n - 1 and stays in the table. With 1024 entries, i =
        // 1 lands at 4.01, between entries 4 and 5.
        const double p = static_cast<double>(i) * (n - 1) / 255;
        const auto k = static_cast<DWORD>(p);
        const double t = p - k;
        out[i] = Word(std::trunc(
            (Be16(tag + 12, k) / 256.0 * (1 - t) + Be16(tag + 12, k + 1) / 256.0 * t) * 256));
      }
    }
    return true;
  }
  if (type == kParametricType) {
    // Functions 0 to 4 of the parametric curve, with 1, 3, 4, 5 or 7
    // parameters.
    constexpr int kParams[5] = {1, 3, 4, 5, 7};
    const WORD function = utl_IccRead16(tag + 8);
    // The function number is tested first because it indexes kParams.
    if (function > 4 || 12 + 4ull * kParams[function] > size) return false;
    double p[7] = {0, 1, 0, 0, 0, 0, 0};
    for (int i = 0; i < kParams[function]; ++i) p[i] = S15Fixed16(tag + 12 + 4 * i);
    const double g = p[0], a = p[1], b = p[2], c = p[3], d = p[4], e = p[5], f = p[6];
    auto power = [&](double x) {
      const double base = a * x + b;
      // A negative base with a fractional exponent would give not-a-number, so such inputs yield
      // 0.
      return base > 0 ? std::pow(base, g) : 0.0;
    };
    for (int i = 0; i < 256; ++i) {
      const double x = i / 255.0;
      double y = 0;
      switch (function) {
        case 0:
          y = std::pow(x, g);
          break;
        case 1:
          // The test for a comes first, as the break point -b / a divides by it.
          y = a != 0 && x >= -b / a ? power(x) : 0;
          break;
        case 2:
          y = a != 0 && x >= -b / a ? power(x) + c : c;
          break;
        case 3:
          y = x >= d ? power(x) : c * x;
          break;
        default:
          y = x >= d ? power(x) + e : c * x + f;
          break;
      }
      out[i] = Word(std::trunc(65535 * y));
    }
    return true;
  }
  return false;
}

void clr_ResampleCurve8(const BYTE* table, DWORD n, WORD* out, DWORD m) {
  if (!table || !out || n < 2 || m < 2) return;
  Resample(table, n, out, m, 256.0);
}

void clr_ResampleCurve16(const WORD* table, DWORD n, WORD* out, DWORD m) {
  if (!table || !out || n < 2 || m < 2) return;
  Resample(table, n, out, m, 1.0);
}

void clr_InterpolateLut8(const BYTE* grid, DWORD g, double a, double b, double c, double out[3]) {
  InterpolateLut(grid, g, a, b, c, 256.0, out);
}

void clr_InterpolateLut16(const WORD* grid, DWORD g, double a, double b, double c, double out[3]) {
  InterpolateLut(grid, g, a, b, c, 1.0, out);
}

// ---- Building -----------------------------------------------------------------------------------

int clr_BuildWhitePointTransform(ColorTransform* t, DWORD kelvin, DWORD gammaCode) {
  if (!t) return -1;
  // Set before the codes are checked, so a refused white or gamma cannot leave the former
  // transform in use.
  t->mode = CLR_MODE_UNUSABLE;
  const WhitePointTable* white = nullptr;
  for (const auto& w : kWhitePoints) {
    if (w.kelvin == kelvin) white = &w;
  }
  bool gammaKnown = false;
  for (DWORD code : kGammaCodes) gammaKnown |= code == gammaCode;
  if (!white || !gammaKnown) return -1;
  const double gamma = gammaCode / 10.0;
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<WORD>(std::lround(65535 * std::pow(i / 255.0, gamma)));
    t->curves[0][i] = t->curves[1][i] = t->curves[2][i] = v;
  }
  double m[3][3];
  // No adaptation takes place here, so a white other than 6500 keeps its tint: full white at 5000
  // gives about 1.17, 0.98 and 0.73.
  clr_MultiplyMatrix3(kXyzToSrgb, white->rgbToXyz, m);
  SetMatrix(t, m);
  t->nearWhiteFlag = white->nearWhite;
  std::memset(t->nearWhite, 0, sizeof t->nearWhite);
  if (t->nearWhiteFlag) {
    // The eight corners of the brightest cell, with levels 0xEFFF and 0xFFFF. Each holds the plain
    // matrix result on a 16-bit scale, except the last, which is forced to pure white so that the
    // tint fades out towards it.
    for (int corner = 0; corner < 8; ++corner) {
      for (int r = 0; r < 3; ++r) {
        if (corner == 7) {
          t->nearWhite[corner * 3 + r] = 0xFFFF;
          continue;
        }
        long long sum = 0;
        for (int j = 0; j < 3; ++j) {
          // Bit 2 of the corner is red, bit 1 green and bit 0 blue: corner 5 has red and blue at
          // 0xFFFF and green at 0xEFFF. clr_ApplyIccLut builds its index the same way.
          const long long level = (corner >> (2 - j)) & 1 ? 0xFFFF : 0xEFFF;
          sum += level * (t->matrix[r][j] >> 2);
        }
        t->nearWhite[corner * 3 + r] = static_cast<LONG>(sum >> 14);
      }
    }
  }
  t->mode = CLR_MODE_MATRIX;
  return 0;
}

int clr_ParseIccProfile(ColorTransform* t, const BYTE* bytes, size_t size) {
  if (!t) return -8;
  clr_FreeIccLut(t);
  // 128 bytes of header and 4 of tag count.
  if (!bytes || size < 132) return -3;
  IccLayout layout{};
  const int fits = utl_ReadIccLayout(bytes, size, &layout);
  const bool lab = layout.connectionSpace == utl_IccCode("Lab ");
  const bool scanner = layout.deviceClass == utl_IccCode("scnr");
  if (layout.signature != utl_IccCode("acsp")) return -5;
  if (layout.colorSpace != utl_IccCode("RGB ")) return -6;
  if (!lab && layout.connectionSpace != utl_IccCode("XYZ ")) return -7;
  // Scanner profiles may use Lab or XYZ, monitor profiles only XYZ; other classes are refused.
  if (!scanner && (layout.deviceClass != utl_IccCode("mntr") || lab)) return -6;
  // Tested after the header fields, so that a wrong signature or colour space gets its own code.
  // The tag loop adds offsets without checking them itself and must stay behind this return.
  if (fits != 0) return -3;

  enum { kRed, kGreen, kBlue, kWhite };
  double xyz[4][3] = {};
  bool haveXyz[4] = {};
  bool haveCurve[3] = {};
  LutTag lut{};
  bool haveLut = false;
  for (DWORD i = 0; i < layout.tagCount; ++i) {
    const IccTagEntry entry = utl_IccTag(bytes, i);
    const BYTE* tag = bytes + entry.offset;
    int xyzSlot = -1;
    int curveSlot = -1;
    switch (entry.signature) {
      case utl_IccCode("A2B0"): {
        const int read = ReadLutTag(tag, entry.size, &lut);
        if (read < 0) return -3;
        haveLut = haveLut || read == 1;
        break;
      }
      case utl_IccCode("rTRC"):
        curveSlot = 0;
        break;
      case utl_IccCode("gTRC"):
        curveSlot = 1;
        break;
      case utl_IccCode("bTRC"):
        curveSlot = 2;
        break;
      case utl_IccCode("rXYZ"):
        xyzSlot = kRed;
        break;
      case utl_IccCode("gXYZ"):
        xyzSlot = kGreen;
        break;
      case utl_IccCode("bXYZ"):
        xyzSlot = kBlue;
        break;
      case utl_IccCode("wtpt"):
        xyzSlot = kWhite;
        break;
      default:
        break;
    }
    if (curveSlot >= 0) {
      // The curve is written directly into the transform. A failure further on may leave some
      // curves replaced, but the mode is still unusable by then.
      if (!clr_ReadTrcCurve(tag, entry.size, t->curves[curveSlot])) return -3;
      haveCurve[curveSlot] = true;
    }
    if (xyzSlot >= 0) {
      if (entry.size < 20) return -3;
      // Signed 15.16 numbers: a colorant adapted to D50 may have a small
      // negative part, which read unsigned would be 65536 too large.
      for (int k = 0; k < 3; ++k) xyz[xyzSlot][k] = S15Fixed16(tag + 8 + 4 * k);
      haveXyz[xyzSlot] = true;
    }
  }

  // Only scanners use the table; a monitor profile that carries one goes on to its matrix and
  // curves.
  if (haveLut && haveXyz[kWhite] && scanner) {
    if (!UsableWhite(xyz[kWhite])) return -7;
    t->grid = static_cast<WORD*>(clr_AllocLocked(kClrGridValues * sizeof(WORD)));
    if (!t->grid || !BuildGrid(t, lut, lab)) {
      Fail(t);
      return -8;
    }
    t->mode = CLR_MODE_GRID;
    return 0;
  }
  const bool matrixTags = haveXyz[kRed] && haveXyz[kGreen] && haveXyz[kBlue] && haveXyz[kWhite] &&
                          haveCurve[0] && haveCurve[1] && haveCurve[2];
  if (!matrixTags || !UsableWhite(xyz[kWhite])) return -7;
  // The colorants are the columns. Full red, green and blue together give
  // the white the colorants are relative to: the connection space's D50 in
  // today's profiles, the media white in older ones that left the colorants
  // unadapted. That white is adapted to D65.
  double n[3][3];
  double own[3];
  for (int r = 0; r < 3; ++r) {
    own[r] = xyz[kRed][r] + xyz[kGreen][r] + xyz[kBlue][r];
    // xyz keeps one colorant per row, so the indices are swapped to make them columns.
    for (int c = 0; c < 3; ++c) n[r][c] = xyz[c][r];
  }
  if (!UsableWhite(own)) return -7;
  double adapt[3][3];
  clr_BuildAdaptationMatrix(own, adapt);
  double m[3][3];
  // The combined matrix takes linear device RGB straight to linear sRGB. If the colorants' Y
  // values add up to 1, full device white comes out close to 1 in all three channels.
  clr_MultiplyMatrix3(adapt, n, m);
  SetMatrix(t, m);
  t->nearWhiteFlag = 0;
  t->mode = CLR_MODE_MATRIX;
  return 0;
}

int clr_LoadIccProfile(ColorTransform* t, LPCSTR path) {
  if (!t) return -8;
  clr_FreeIccLut(t);
  BYTE* bytes = nullptr;
  size_t size = 0;
  const int read = utl_ReadIccFile(path, &bytes, &size);
  if (read != 0) return read;
  const int result = clr_ParseIccProfile(t, bytes, size);
  // The curves, matrix and grid are all copies, so the profile's bytes are no longer needed.
  GlobalFree(bytes);
  if (result != 0) t->mode = CLR_MODE_UNUSABLE;
  return result;
}

int clr_FreeIccLut(ColorTransform* t) {
  if (!t) return -1;
  clr_FreeLocked(t->grid);
  t->grid = nullptr;
  t->mode = CLR_MODE_UNUSABLE;
  t->nearWhiteFlag = 0;
  return 0;
}

// ---- Applying ----------------------------------------------------------------------------------------

void clr_ApplyIccLut(const ColorTransform* t, const BYTE* src, BYTE* dst, DWORD count) {
  if (!src || !dst) return;
  const bool grid = t && t->mode == CLR_MODE_GRID && t->grid;
  const bool matrix = t && t->mode == CLR_MODE_MATRIX;
  if (!grid && !matrix) {
    // memmove because the two ranges may overlap.
    if (src != dst) std::memmove(dst, src, static_cast<size_t>(count) * 3);
    return;
  }
  const BYTE* encode = Encoding();
  constexpr const int* kStride = kGridStride;
  LONG m[3][3];
  for (int r = 0; r < 3; ++r) {
    // Leaves 14 fraction bits. A 16-bit level times such a coefficient, shifted right by 18, is a
    // 12-bit value: 65535 x 16384 gives 4095.
    for (int c = 0; c < 3; ++c) m[r][c] = t->matrix[r][c] >> 2;
  }
  for (DWORD n = 0; n < count; ++n) {
    const BYTE* p = src + static_cast<size_t>(n) * 3;
    // Pixels are stored blue, green, red, while the curves are in red, green, blue order.
    const int c[3] = {t->curves[0][p[2]], t->curves[1][p[1]], t->curves[2][p[0]]};
    int out[3];
    if (grid) {
      // The tetrahedron and its weights are the same for the three outputs.
      const WORD* cell =
          t->grid + (c[0] >> 12) * kStride[0] + (c[1] >> 12) * kStride[1] + (c[2] >> 12) * 3;
      Corners k{};
      // The top four bits pick the cell and the low twelve the fraction: 0xA800 is cell 10,
      // fraction 2048. The highest cell is 15, so its far corner is the grid's last point.
      GridCorners(c[0] & 0xFFF, c[1] & 0xFFF, c[2] & 0xFFF, &k);
      for (int ch = 0; ch < 3; ++ch) {
        // The weights add up to 4096, so the sum is at most 4096 x 65535 and fits an int.
        const int v = (k.weight[0] * cell[ch] + k.weight[1] * cell[k.offset[0] + ch] +
                       k.weight[2] * cell[k.offset[1] + ch] + k.weight[3] * cell[kFarCorner + ch]) >>
                      16;
        out[ch] = v > 4095 ? 4095 : v;
      }
    } else if (t->nearWhiteFlag && c[0] > 0xEFFF && c[1] > 0xEFFF && c[2] > 0xEFFF) {
      for (int ch = 0; ch < 3; ++ch) {
        auto corner = [&](int r, int g, int b) {
          return static_cast<long long>(t->nearWhite[(r << 2 | g << 1 | b) * 3 + ch]);
        };
        const long long v =
            Tetrahedral<long long>(c[0] & 0xFFF, c[1] & 0xFFF, c[2] & 0xFFF, 4096, corner) >> 16;
        out[ch] = v < 0 ? 0 : v > 4095 ? 4095 : static_cast<int>(v);
      }
    } else {
      for (int r = 0; r < 3; ++r) {
        const long long v = (static_cast<long long>(c[0]) * m[r][0] +
                             static_cast<long long>(c[1]) * m[r][1] +
                             static_cast<long long>(c[2]) * m[r][2]) >>
                            18;
        // The clamp keeps the result a valid index into the encoding table, since the matrix can
        // give negative or too large values.
        out[r] = v < 0 ? 0 : v > 4095 ? 4095 : static_cast<int>(v);
      }
    }
    BYTE* q = dst + static_cast<size_t>(n) * 3;
    // The pixel was read in full before this write, so src and dst may be the same buffer.
    q[0] = encode[out[2]];
    q[1] = encode[out[1]];
    q[2] = encode[out[0]];
  }
}
