/*
 * Reads a little-endian font metric block and looks up character widths in it. Opening the block
 * records where its width tables sit; a lookup uses the direct table for the codes that covers and
 * otherwise tries the pair map, then the ranges. Numbers are read through the cursor inside
 * FontMetrics, whose validity flag drops on a read outside the block and stays down until the next
 * lookup resets it. Two lookups must therefore not share one FontMetrics at the same time, and the
 * block, which is not copied, must outlive it.
 */
#include "render/fnt_metrics.h"

namespace {

// Comparing limit - at with bytes avoids the wrap that at + bytes could have. With limit 100, a
// 4-byte read passes at 96 and fails at 97.
bool Inside(const FontMetricCursor* c, DWORD at, DWORD bytes) {
  return c->base && (c->limit == 0 || (at < c->limit && c->limit - at >= bytes));
}

BYTE ReadU8(FontMetricCursor* c, DWORD offset) {
  const DWORD at = c->position + offset;
  if (!Inside(c, at, 1)) {
    c->valid = 0;
    return 0;
  }
  return c->base[at];
}

DWORD ReadU32(FontMetricCursor* c, DWORD offset) {
  const DWORD at = c->position + offset;
  if (!Inside(c, at, 4)) {
    c->valid = 0;
    return 0;
  }
  return c->base[at] | c->base[at + 1] << 8 | c->base[at + 2] << 16 |
         static_cast<DWORD>(c->base[at + 3]) << 24;
}

// A NUL-terminated text starting at `at`, when it starts inside the block.
const char* TextAt(const FontMetrics* m, DWORD at) {
  if (m->size != 0 && at >= m->size) return nullptr;
  // The text must also end inside the block.
  if (m->size != 0) {
    DWORD end = at;
    while (end < m->size && m->block[end] != 0) ++end;
    if (end >= m->size) return nullptr;
  }
  return reinterpret_cast<const char*>(m->block + at);
}

// The value is kept in 16 bits, so only the last four digits count: "0115" gives 277, and "FFFF"
// comes out as -1, just like bad text.
SHORT HexValue(const char* text) {
  if (!text || !text[0]) return -1;
  WORD value = 0;
  for (const char* p = text; *p; ++p) {
    int digit = 0;
    if (*p >= '0' && *p <= '9')
      digit = *p - '0';
    else if (*p >= 'a' && *p <= 'f')
      digit = *p - 'a' + 10;
    else if (*p >= 'A' && *p <= 'F')
      digit = *p - 'A' + 10;
    else
      return -1;
    value = static_cast<WORD>(value * 16 + digit);
  }
  return static_cast<SHORT>(value);
}

}  // namespace

WORD fnt_ReadU16(FontMetricCursor* cursor, DWORD offset) {
  if (!cursor) return 0;
  const DWORD at = cursor->position + offset;
  if (!Inside(cursor, at, 2)) {
    cursor->valid = 0;
    return 0;
  }
  return static_cast<WORD>(cursor->base[at] | cursor->base[at + 1] << 8);
}

int fnt_OpenFontMetrics(const BYTE* block, FontMetrics* m, DWORD size) {
  if (!block || !m) return -1;
  *m = FontMetrics{};
  m->block = block;
  m->size = size;
  m->cursor = FontMetricCursor{block, 0, size, 1};
  FontMetricCursor* c = &m->cursor;
  m->flag = ReadU8(c, 24) & 1;
  m->value25 = static_cast<SHORT>(fnt_ReadU16(c, 25));
  m->firstCode = ReadU8(c, 29);
  m->lastCode = ReadU8(c, 30);
  SHORT v53 = static_cast<SHORT>(fnt_ReadU16(c, 53));
  if (v53 == 0) v53 = 81;
  m->value53 = v53;
  // Uses v53 after its default: 600 here with 0 at byte 53 gives 600 - 81 = 519.
  m->value35 = static_cast<SHORT>(static_cast<SHORT>(fnt_ReadU16(c, 35)) - v53);
  m->directTable = static_cast<SHORT>(fnt_ReadU16(c, 57));
  const WORD nameAt = fnt_ReadU16(c, 39);
  m->name = TextAt(m, nameAt);
  if (m->name) {
    DWORD second = nameAt;
    while (m->block[second] != 0) ++second;
    m->secondName = TextAt(m, second + 1);
  }
  m->symbolSet = HexValue(TextAt(m, fnt_ReadU16(c, 73)));
  m->extension = fnt_ReadU16(c, 77);
  if (m->extension != 0) {
    const DWORD e = m->extension;
    m->extensionValue = static_cast<LONG>(ReadU32(c, e));
    // Only the low 16 bits of these offsets are kept, so the tables must start in the first 64 KB.
    // A count that cannot be read becomes 0, and lookups then skip that table.
    const WORD a = static_cast<WORD>(ReadU32(c, e + 6));
    const WORD b = static_cast<WORD>(ReadU32(c, e + 10));
    const WORD p = static_cast<WORD>(ReadU32(c, e + 14));
    m->rangeValueCount = fnt_ReadU16(c, a);
    m->rangeValueStart = static_cast<DWORD>(a) + 2;
    m->rangeArrayCount = fnt_ReadU16(c, static_cast<DWORD>(b) + 4);
    m->rangeArrayStart = static_cast<DWORD>(b) + 6;
    m->pairCount = fnt_ReadU16(c, p);
    m->pairStart = static_cast<DWORD>(p) + 2;
  }
  return 0;
}

// Relies on the caller for cursor position 0 and a set validity flag. With first code 256 and a
// width array at 400, code 261 is read at 400 + 5 * 2 = 410.
LONG fnt_RangeArrayWidth(FontMetrics* m, WORD code) {
  if (!m) return -1;
  FontMetricCursor* c = &m->cursor;
  for (WORD i = 0; i < m->rangeArrayCount; ++i) {
    const DWORD entry = m->rangeArrayStart + static_cast<DWORD>(i) * 8;
    const WORD first = fnt_ReadU16(c, entry), last = fnt_ReadU16(c, entry + 2);
    if (!c->valid) return -1;
    if (code >= first && code <= last) {
      const DWORD array = ReadU32(c, entry + 4);
      const WORD value = fnt_ReadU16(c, array + static_cast<DWORD>(code - first) * 2);
      return c->valid ? value : -1;
    }
  }
  return -1;
}

LONG fnt_GetCharWidth(FontMetrics* m, WORD code) {
  if (!m) return -1;
  FontMetricCursor* c = &m->cursor;
  c->position = 0;
  c->valid = 1;
  if (code >= m->firstCode && code <= m->lastCode) {
    // Codes in the direct range are settled here; on failure the extension is not tried.
    if (m->directTable == 0) return -1;
    // The WORD cast keeps offsets from 32768 up from being sign-extended.
    const WORD w = fnt_ReadU16(
        c, static_cast<DWORD>(static_cast<WORD>(m->directTable)) + (code - m->firstCode) * 2u);
    return c->valid ? w : -1;
  }
  if (m->extension == 0) return -1;
  // The pair map is sorted by code.
  LONG low = 0, high = static_cast<LONG>(m->pairCount) - 1;
  while (low <= high) {
    const LONG mid = (low + high) / 2;
    const DWORD entry = m->pairStart + static_cast<DWORD>(mid) * 4;
    const WORD key = fnt_ReadU16(c, entry);
    if (!c->valid) break;
    if (key == code) {
      const SHORT value = static_cast<SHORT>(fnt_ReadU16(c, entry + 2));
      // A negative width is no answer; the range tables are tried instead.
      if (c->valid && value >= 0) return value;
      break;
    }
    if (key < code) {
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  // A bad read in the pair map must not stop the range loops, which give up once the flag is down.
  c->valid = 1;
  for (WORD i = 0; i < m->rangeValueCount; ++i) {
    const DWORD entry = m->rangeValueStart + static_cast<DWORD>(i) * 6;
    const WORD first = fnt_ReadU16(c, entry), last = fnt_ReadU16(c, entry + 2);
    if (!c->valid) break;
    if (code >= first && code <= last) {
      const WORD value = fnt_ReadU16(c, entry + 4);
      if (c->valid) return value;
      break;
    }
  }
  c->valid = 1;
  return fnt_RangeArrayWidth(m, code);
}
