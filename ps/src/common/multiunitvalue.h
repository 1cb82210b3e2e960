// A length held in micrometres and in hundred-thousandths of an inch at
// once, so that a value typed in one unit and shown in another keeps its
// exact stored form.
#pragma once

#include <platform/win32.h>

enum LengthUnit : int {
  UNIT_MICROMETRE = 0,
  UNIT_MILLIMETRE = 1,
  UNIT_INCH = 2,
  UNIT_POINT = 3,
};

class MultiUnitValue {
 public:
  MultiUnitValue() = default;
  void Set(DWORD value, int unit);
  void ParseText(LPCWSTR text, int unit);
  DWORD Get(int decimals, int unit) const;
  DWORD GetScaled(int decimals, int unit) const { return Get(decimals, unit); }
  static DWORD GetIntegerPart(DWORD value, int unit);
  static DWORD GetFraction(DWORD value, int decimals, int unit);
  // "%d" or "%d.%0Nd" into out (64 bytes).
  void Format(LPSTR out, int decimals, int unit) const;
  static DWORD PowerOfTen(int n);

  void set_rounding(bool on) { rounding_ = on ? 1 : 0; }
  DWORD micrometres() const { return micrometres_; }
  DWORD inch_scale() const { return inch_scale_; }

 private:
  DWORD micrometres_ = 0;
  DWORD inch_scale_ = 0;  // hundred-thousandths of an inch
  BYTE rounding_ = 0;
};
