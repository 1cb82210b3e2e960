// The per-user stamp store as the constraint checks see it before the
// driver keeps stamps: a store that cannot be opened, so that no check
// counts on a stamp it cannot find.
#include "stp.h"

WORD stp_CountStamps(HANDLE /*printer*/, DWORD* count, DescriptionDb* /*db*/) {
  if (count == nullptr) return 99;
  *count = 0;
  return 8;
}

WORD stp_StampExists(HANDLE /*printer*/, LPCWSTR name, DescriptionDb* /*db*/) {
  return name == nullptr ? 99 : 8;
}

WORD stp_CheckNewStampName(HANDLE /*printer*/, LPCWSTR /*name*/, DescriptionDb* /*db*/) {
  return 8;
}
