/*
 * Stores a row uncompressed with its padding, returning where the next row can go.
 */
#include "xl/rc_rows.h"

#include <cstring>

BYTE* rc_AppendRawRow(BYTE* out, const BYTE* row, DWORD rowLength, const BYTE* pad,
                      DWORD padLength) {
  if (!out || (rowLength && !row) || (padLength && !pad)) return nullptr;
  // A null `row` is accepted with length 0, and memcpy must not receive null even then.
  if (rowLength) std::memcpy(out, row, rowLength);
  if (padLength) std::memcpy(out + rowLength, pad, padLength);
  return out + rowLength + padLength;
}
