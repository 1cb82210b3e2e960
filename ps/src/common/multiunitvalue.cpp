// Lengths in several units.
#include "multiunitvalue.h"

#include "ps_core.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Keeps one length as micrometres and as hundred-thousandths of an inch, and turns it into text.
// Set fills both fields from one input, ParseText scales typed text and passes it to Set, and Get
// picks the field that suits the unit asked for. Format takes one value from Get and splits it
// into whole part and fraction.
DWORD ToInchScale(ULONGLONG micrometres) {
  return static_cast<DWORD>(micrometres * 1000000ull / 254000ull);
}
// Both conversions truncate, so a round trip can lose length: 1 micrometre becomes 3 and comes
// back as 0.
DWORD ToMicrometres(ULONGLONG inch_scale) {
  return static_cast<DWORD>(inch_scale * 254000ull / 1000000ull);
}

}  // namespace

DWORD MultiUnitValue::PowerOfTen(int n) {
  DWORD value = 1;
  for (int i = 0; i < n; ++i) {
    value *= 10;
  }
  return value;
}

void MultiUnitValue::Set(DWORD value, int unit) {
  switch (unit) {
    case UNIT_MICROMETRE:
      micrometres_ = value;
      inch_scale_ = ToInchScale(value);
      break;
    case UNIT_MILLIMETRE:
      micrometres_ = static_cast<DWORD>(ULONGLONG{value} * 1000);
      inch_scale_ = ToInchScale(ULONGLONG{value} * 1000);
      break;
    case UNIT_INCH:
      inch_scale_ = value;
      micrometres_ = ToMicrometres(value);
      break;
    case UNIT_POINT:
      // value is in hundred-thousandths of a point: 7200000 is 72 points and gives 100000, one
      // inch.
      inch_scale_ = value / 72;
      micrometres_ = ToMicrometres(inch_scale_);
      break;
    default:
      PSLOG(LOG_ERROR, "Unknown aUnit(%d).\n", unit);
      break;
  }
}

void MultiUnitValue::ParseText(LPCWSTR text, int unit) {
  char narrow[64] = {};
  if (text != nullptr) {
    WCHAR cut[64] = {};
    lstrcpynW(cut, text, 64);
    WideToMultiByte(narrow, cut, sizeof(narrow), CP_ACP);
  }
  float number = 0;
  // The negated test also refuses NaN. The limit keeps 40000 * 100000 = 4000000000 within a DWORD.
  if (std::sscanf(narrow, "%f", &number) != 1 || !(number >= 0) || number > 4.0e4f) {
    number = 0;
  }
  switch (unit) {
    case UNIT_MILLIMETRE:
      // Going through micrometres keeps three decimals: "12.5" is set as 12500.
      Set(static_cast<DWORD>(number * 1000), UNIT_MICROMETRE);
      break;
    case UNIT_INCH:
    case UNIT_POINT:
      Set(static_cast<DWORD>(number * 100000), unit);
      break;
    default:
      PSLOG(LOG_ERROR, "Unknown aUnit(%d).\n", unit);
      Set(0, UNIT_MICROMETRE);
      break;
  }
}

DWORD MultiUnitValue::Get(int decimals, int unit) const {
  DWORD value = 0;
  int position = 0;
  switch (unit) {
    case UNIT_MICROMETRE:
      return micrometres_;
    case UNIT_MILLIMETRE:
      value = micrometres_;
      position = 3 - decimals;
      break;
    case UNIT_INCH:
      value = inch_scale_;
      position = 5 - decimals;
      break;
    case UNIT_POINT:
      value = inch_scale_ * 72;
      position = 5 - decimals;
      break;
    default:
      PSLOG(LOG_ERROR, "Unknown aUnit(%d).\n", unit);
      return 0;
  }
  if (rounding_ && position > 0) {
    // Adds half of the last shown digit: 12350 in millimetres with one decimal has position 2 and
    // becomes 12400, which prints as 12.4.
    value = (5 * PowerOfTen(position) + 10 * value) / 10;
  }
  return value;
}

DWORD MultiUnitValue::GetIntegerPart(DWORD value, int unit) {
  switch (unit) {
    case UNIT_MILLIMETRE:
      return value / 1000;
    case UNIT_INCH:
    case UNIT_POINT:
      return value / 100000;
    default:
      return value;
  }
}

DWORD MultiUnitValue::GetFraction(DWORD value, int decimals, int unit) {
  if (decimals < 0) {
    decimals = 0;
  }
  switch (unit) {
    case UNIT_MILLIMETRE:
      return decimals > 3 ? value % 1000 : (value % 1000) / PowerOfTen(3 - decimals);
    case UNIT_INCH:
    case UNIT_POINT:
      return decimals > 5 ? value % 100000 : (value % 100000) / PowerOfTen(5 - decimals);
    default:
      return 0;
  }
}

void MultiUnitValue::Format(LPSTR out, int decimals, int unit) const {
  if (out == nullptr) {
    return;
  }
  const DWORD value = Get(decimals, unit);
  const DWORD whole = GetIntegerPart(value, unit);
  if (decimals <= 0 || decimals > 5) {
    std::snprintf(out, 64, "%d", static_cast<int>(whole));
    return;
  }
  // The padding keeps leading zeros: 12050 in millimetres with two decimals gives a fraction of 5
  // and prints 12.05.
  std::snprintf(out, 64, "%d.%0*d", static_cast<int>(whole), decimals,
                static_cast<int>(GetFraction(value, decimals, unit)));
}
