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

WORD stp_ListStampNames(HANDLE /*printer*/, LPWSTR target, DWORD* count, DWORD* size,
                        DescriptionDb* /*db*/) {
  // An empty list: only its final empty string.
  if (size == nullptr) return 99;
  const DWORD needed = sizeof(WCHAR);
  if (count != nullptr) *count = 0;
  const bool fits = target != nullptr && *size >= needed;
  if (fits) target[0] = 0;
  *size = needed;
  return fits ? 1 : 12;
}
