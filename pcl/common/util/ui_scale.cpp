// Scaling between the stored and the shown value of the settings that the
// pages show in other units.
#include "util/ui_services.h"

#include "ddmid.h"
#include "util/utl.h"

#include <cstring>

namespace {

// Base of a colour-balance exponent: the byte it packs sits at bit 0, 8 or
// 16 of the stored word.
DWORD ExponentBase(WORD ddmid) {
  static constexpr DWORD kBases[3] = {1, 256, 65536};
  return kBases[(ddmid - DDMID_FIRST_PACKED_BYTE) % 3];
}

bool IsExponent(WORD ddmid) {
  return ddmid >= DDMID_FIRST_PACKED_BYTE && ddmid <= DDMID_LAST_PACKED_BYTE;
}

bool IsTenths(WORD ddmid) {
  return ddmid == DDMID_BINDING_MARGIN || ddmid == DDMID_BINDING_MARGIN_2 ||
         ddmid == DDMID_STAMP_FONT_ROTATION || ddmid == DDMID_BOOKLET_GUTTER;
}

LONG ExponentToStored(DWORD base, LONG shown) {
  if (shown < -3) {
    return static_cast<LONG>(base / 2);
  }
  // Exponents beyond the word drop their high bits, as a 32-bit shift would.
  const int shift = shown + 3 > 40 ? 40 : shown + 3;
  return static_cast<LONG>(static_cast<DWORD>(ULONGLONG{base} << shift));
}

LONG ExponentToShown(DWORD base, DWORD stored) {
  if (stored < base) {
    return -4;
  }
  LONG k = -3;
  while ((ULONGLONG{base} << (k + 3)) < stored) {
    ++k;
  }
  return k;
}

}  // namespace

INT ui_ScaleControlValue(INT direction, WORD ddmid, WORD /*valueType*/, const void* value,
                         void* receiver) {
  if (value == nullptr || receiver == nullptr) {
    return 0;
  }
  if (IsExponent(ddmid)) {
    LONG in = 0;
    std::memcpy(&in, value, sizeof(in));
    const DWORD base = ExponentBase(ddmid);
    const LONG out = direction == UI_SCALE_TO_STORED
                         ? ExponentToStored(base, in)
                         : ExponentToShown(base, static_cast<DWORD>(in));
    std::memcpy(receiver, &out, sizeof(out));
    return 1;
  }
  SHORT in = 0;
  std::memcpy(&in, value, sizeof(in));
  if (!IsTenths(ddmid)) {
    std::memcpy(receiver, &in, sizeof(in));
    return 0;
  }
  const SHORT out =
      direction == UI_SCALE_TO_STORED ? static_cast<SHORT>(in * 10) : static_cast<SHORT>(in / 10);
  std::memcpy(receiver, &out, sizeof(out));
  return 1;
}

INT ui_TenthMmToInchClamped(INT value, WORD ddmid) {
  INT inches = utl_TenthMmToHundredthInch(value);
  if (ddmid == DDMID_BINDING_MARGIN || ddmid == DDMID_BINDING_MARGIN_2 ||
      ddmid == DDMID_BOOKLET_GUTTER) {
    inches = inches < -19 ? -19 : (inches > 19 ? 19 : inches);
  }
  return inches;
}
