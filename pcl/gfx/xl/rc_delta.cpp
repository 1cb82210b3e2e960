// Delta-row rows: per row a 2-byte count of command bytes, then commands.
// A command byte holds (replacement count - 1) in its top 3 bits and the
// offset from the end of the previous replacement in its low 5 bits; an
// offset of 31 or more continues in further bytes (255 each while they
// are 0xFF, then the rest).
#include "xl/rc_rows.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr DWORD kMaxReplace = 8;
constexpr DWORD kShortOffset = 31;
constexpr DWORD kMaxCommandBytes = 0xFFFF;

DWORD CommandSize(DWORD offset, DWORD count) {
  DWORD extra = offset < kShortOffset ? 0 : (offset - kShortOffset) / 255 + 1;
  return 1 + extra + count;
}

}  // namespace

DWORD rc_DeltaRowBound(DWORD rowLength) {
  // Every command byte comes with at least one replacement byte, and every
  // further offset byte stands for at least 31 unchanged bytes.
  return 2 + 2 * rowLength + 2;
}

DWORD rc_DeltaRowCommand(BYTE* out, const BYTE* replacement, DWORD offset, DWORD count) {
  if (!out || !replacement || count < 1 || count > kMaxReplace) return 0;
  DWORD k = 0;
  BYTE command = static_cast<BYTE>((count - 1) << 5);
  if (offset < kShortOffset) {
    out[k++] = static_cast<BYTE>(command | offset);
  } else {
    out[k++] = static_cast<BYTE>(command | kShortOffset);
    DWORD rest = offset - kShortOffset;
    for (DWORD i = 0; i < rest / 255; ++i) out[k++] = 0xFF;
    out[k++] = static_cast<BYTE>(rest % 255);
  }
  std::memcpy(out + k, replacement, count);
  return k + count;
}

DWORD rc_DeltaRowEncode(BYTE* out, const BYTE* row, const BYTE* seed, DWORD rowLength) {
  if (!out || (rowLength && (!row || !seed))) return 0;
  DWORD size = 2;  // behind the count
  DWORD i = 0, previousEnd = 0;
  while (i < rowLength) {
    // Unchanged bytes, most of a row on a page of text, are passed over
    // eight at a time.
    while (rowLength - i >= 8) {
      std::uint64_t now = 0, before = 0;
      std::memcpy(&now, row + i, sizeof now);
      std::memcpy(&before, seed + i, sizeof before);
      if (now != before) break;
      i += 8;
    }
    if (i == rowLength) break;
    if (row[i] == seed[i]) {
      ++i;
      continue;
    }
    DWORD start = i, n = 0;
    while (i < rowLength && n < kMaxReplace && row[i] != seed[i]) {
      ++i;
      ++n;
    }
    DWORD offset = start - previousEnd;
    if (size - 2 + CommandSize(offset, n) > kMaxCommandBytes) return 0;
    size += rc_DeltaRowCommand(out + size, row + start, offset, n);
    previousEnd = i;
  }
  out[0] = static_cast<BYTE>((size - 2) & 0xFF);
  out[1] = static_cast<BYTE>((size - 2) >> 8);
  return size;
}

BYTE* rc_AppendDeltaRow(BYTE* out, const BYTE* row, BYTE* seed, DWORD rowLength, DWORD* total) {
  if (!out || !total || (rowLength && (!row || !seed))) return nullptr;
  DWORD size = rc_DeltaRowEncode(out, row, seed, rowLength);
  if (size == 0) return nullptr;
  *total += size;
  if (rowLength) std::memcpy(seed, row, rowLength);
  return out + size;
}
