// Numbers and unit conversions.
#include "util/utl.h"

#include <climits>
#include <cstdlib>

namespace {

// Rounds |value| * num / den to the nearest integer, halves away from zero.
INT ScaleRounded(INT value, LONGLONG num, LONGLONG den) {
  // Widened before negating, since the smallest INT has no positive counterpart.
  const LONGLONG magnitude = value < 0 ? -LONGLONG{value} : LONGLONG{value};
  // The ratio passed in is ten times the real one; the extra digit does the rounding. 254 tenths
  // of a millimetre give 254 * 1000 / 254 = 1000, then 1005 / 10 = 100 hundredths of an inch.
  const LONGLONG scaled = (magnitude * num / den + 5) / 10;
  return static_cast<INT>(value < 0 ? -scaled : scaled);
}

}  // namespace

INT utl_ParseInt(LPCWSTR text) {
  if (text == nullptr) {
    return 0;
  }
  while (*text == u' ' || (*text >= u'\t' && *text <= u'\r')) {
    ++text;
  }
  bool negative = false;
  if (*text == u'+' || *text == u'-') {
    negative = *text == u'-';
    ++text;
  }
  LONGLONG value = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) {
    value = value * 10 + (*text - u'0');
    if (value > LONGLONG{INT_MAX} + 1) {
      // One above INT_MAX, so that a minus sign can still reach INT_MIN.
      value = LONGLONG{INT_MAX} + 1;  // saturate like the C runtime does
    }
  }
  if (negative) {
    value = -value;
  }
  if (value > INT_MAX) {
    return INT_MAX;
  }
  return static_cast<INT>(value);
}

INT utl_TenthMmToHundredthInch(INT value) { return ScaleRounded(value, 1000, 254); }

INT utl_HundredthInchToTenthMm(INT value) { return ScaleRounded(value, 254, 10); }

// 1234 splits into 12 and 34, or with oneDigit into 12 and 3, the last digit being dropped.
BOOL utl_SplitHundredths(BOOL oneDigit, WORD value, WORD* whole, WORD* fraction) {
  if (whole == nullptr || fraction == nullptr) {
    return FALSE;
  }
  *whole = static_cast<WORD>(value / 100);
  *fraction = static_cast<WORD>(oneDigit ? (value % 100) / 10 : value % 100);
  return TRUE;
}

BOOL utl_IsAtLeast(DWORD a, DWORD b) { return a >= b ? TRUE : FALSE; }
