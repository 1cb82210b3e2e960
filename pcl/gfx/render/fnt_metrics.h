// Metric blocks of printer-resident fonts (the data of the description's
// font records from byte 6 on): the font's names, symbol set and character
// widths. Every read is checked against the block's size; a read outside
// it answers 0 and clears the reader's validity flag.
#pragma once

#include <platform/win32.h>

// A cursor over a metric block; a limit of 0 leaves reads unchecked.
struct FontMetricCursor {
  const BYTE* base;
  DWORD position;
  DWORD limit;
  LONG valid;
};

struct FontMetrics {
  const BYTE* block;
  DWORD size;  // 0: unchecked
  FontMetricCursor cursor;
  BYTE flag;  // bit 0 of byte 24
  SHORT value25;
  BYTE firstCode;
  BYTE lastCode;
  SHORT value35;      // byte 35 minus the value of byte 53
  SHORT value53;      // 81 when the block says 0
  SHORT directTable;  // offset of the direct width table; 0 none
  const char* name;   // none when outside the block
  const char* secondName;
  SHORT symbolSet;  // -1 when the text is no hexadecimal number
  WORD extension;   // offset of the extension area; 0 none
  LONG extensionValue;
  DWORD rangeValueStart;
  WORD rangeValueCount;
  DWORD rangeArrayStart;
  WORD rangeArrayCount;
  DWORD pairStart;
  WORD pairCount;
};

// The 16-bit value at the cursor's position + offset; 0 and the cursor
// marked invalid outside its limit or without a base.
WORD fnt_ReadU16(FontMetricCursor* cursor, DWORD offset);
// Fills the reader; -1 for a missing argument, else 0 (`cursor.valid`
// tells whether every read stayed inside the block).
int fnt_OpenFontMetrics(const BYTE* block, FontMetrics* metrics, DWORD size);
// The width of a character code, or -1 when the font has none for it.
LONG fnt_GetCharWidth(FontMetrics* metrics, WORD code);
LONG fnt_RangeArrayWidth(FontMetrics* metrics, WORD code);
