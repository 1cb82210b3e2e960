/*
 * Turns brightness, saturation and contrast into one matrix with offsets, then runs pixels through
 * it in integer arithmetic. utl_BuildColorAdjust must fill the table before utl_ApplyColorAdjust
 * reads it; the table is the only thing they share. One table serves any number of calls while the
 * controls stay the same.
 */
#include "utl_color.h"

#include <cstring>

namespace {

constexpr double kWeights[3] = {0.3, 0.59, 0.11};

double Clamp100(SHORT v) { return v < -100 ? -100.0 : v > 100 ? 100.0 : static_cast<double>(v); }

LONG Fixed(double v) { return static_cast<LONG>(v * 65536.0); }

BYTE ClampByte(LONGLONG v) { return v <= 0 ? 0 : v >= 255 ? 255 : static_cast<BYTE>(v); }

}  // namespace

INT utl_BuildColorAdjust(ColorAdjustTable* table, SHORT brightness, SHORT saturation,
                         SHORT contrast) {
  if (!table) return -1;
  const double b = Clamp100(brightness);
  const double s = Clamp100(saturation);
  const double c = Clamp100(contrast);
  const double lum = 1 + 0.003 * c;
  const double sat = s < 0 ? 1 + 0.005 * s : 1 + 0.01 * s;
  const double off = 0.5 * b + (1 - lum) * 255;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // The weights add up to 1, so each row adds up to about lum whatever the saturation, and
      // grays stay gray.
      table->matrix[i][j] = Fixed(lum * kWeights[j] + sat * ((i == j ? 1.0 : 0.0) - kWeights[j]));
    }
    table->offset[i] = Fixed(off);
  }
  return 0;
}

void utl_ApplyColorAdjust(const ColorAdjustTable* table, const BYTE* in, BYTE* out, DWORD count) {
  if (!in || !out) return;
  if (!table) {
    if (in != out) std::memmove(out, in, static_cast<size_t>(count) * 3);
    return;
  }
  for (DWORD n = 0; n < count; ++n) {
    const BYTE* p = in + static_cast<size_t>(n) * 3;
    // Pixels are blue, green, red; the matrix rows and columns red, green, blue.
    const LONGLONG rgb[3] = {p[2] * 257LL, p[1] * 257LL, p[0] * 257LL};
    BYTE result[3];
    for (int i = 0; i < 3; ++i) {
      const LONGLONG sum = (table->matrix[i][0] >> 2) * rgb[0] +
                           (table->matrix[i][1] >> 2) * rgb[1] +
                           (table->matrix[i][2] >> 2) * rgb[2];
      // The shifted matrix has 14 fraction bits and v * 257 is v scaled by about 256, hence 22:
      // with a factor of 1.0, 16384 * 65535 >> 22 = 255.
      result[i] = ClampByte((sum >> 22) + (table->offset[i] >> 16));
    }
    BYTE* q = out + static_cast<size_t>(n) * 3;
    // Written only after all three sums, so in and out may be the same.
    q[0] = result[2];
    q[1] = result[1];
    q[2] = result[0];
  }
}
