// Shared inside the description module only: the text cache, fixed offsets
// of the file layout and small readers over the cursor.
#pragma once

#include "description/ddd.h"
#include "description/dm.h"
#include "util/utl.h"

inline constexpr DWORD kDddHeaderSize = 224;
inline constexpr DWORD kDddHeaderTextSize = 64;
inline constexpr DWORD kDddVersionOffset = 64;
inline constexpr DWORD kDddVersionSize = 24;
inline constexpr DWORD kDddFormatOffset = 92;
inline constexpr DWORD kDddModelNameOffset = 96;
inline constexpr DWORD kDddCompanionNameOffset = 160;
inline constexpr DWORD kDddAttributeStart = 224;
inline constexpr DWORD kDddDirectoryLead = 6;
inline constexpr DWORD kDddDirectoryEntrySize = 7;
inline constexpr DWORD kDddIndexEntrySize = 7;
inline constexpr WORD kDddAttributeCount = 40;
inline constexpr int kDddScratchSlots = 4;
inline constexpr DWORD kDddScratchMinimum = 1024;

// The little-endian u32 at b (four bytes the caller has bounded).
inline DWORD ddd_LoadU32(const BYTE* b) {
  return b[0] | (b[1] << 8) | (b[2] << 16) | (DWORD(b[3]) << 24);
}

struct ScratchSlot {
  DWORD capacity;
  BYTE* buffer;
  BOOL inUse;
};

// Shared by a model file and its companion.
struct TextCache {
  ScratchSlot slots[kDddScratchSlots];
  BOOL resourceTexts;  // cleared for good once the own library failed to load
  HMODULE library;     // the description's own resource library
};

// Readers of little-endian numbers at the cursor.
WORD ddd_ReadU8(DescriptionFile* file, BYTE* value);
WORD ddd_ReadU16(DescriptionFile* file, WORD* value);
WORD ddd_ReadU32(DescriptionFile* file, DWORD* value);
// Steps the cursor over bytes, checked against the file.
WORD ddd_Skip(DescriptionFile* file, DWORD bytes);

// Text cache life, owned by the model file.
TextCache* ddd_CreateTextCache();
void ddd_FreeTextCache(TextCache* cache);

// The end of the attribute area (228 + its stored length), 0 when the
// area does not fit the file.
DWORD ddd_AttributeAreaEnd(DescriptionFile* file);

// The table row of an item below 40, else null.
const AttributeRow* ddd_AttributeRow(WORD item);
// Steps the cursor over one item, every read kept inside the area.
WORD ddd_StepOverAttribute(DescriptionFile* file, const AttributeRow* row, DWORD areaEnd);

// Reads a stored text of *length bytes as an inverted text only, never as
// a resource reference (the names of resource libraries are read so).
WORD ddd_ReadPlainText(DescriptionFile* file, LPWSTR* text, DWORD* length);
// Text element n of a text item, read as ddd_ReadPlainText does.
WORD ddd_ReadAttributePlainString(DescriptionFile* file, WORD item, WORD n, LPWSTR* text);

// From the start of a setting record (kinds 3, 4): the option number at
// the 1-based position of its option list, position 0 meaning the stored
// default position. 1 when that is 0, 2 when it is past the option count.
WORD ddd_ReadSettingOptionNumber(DescriptionFile* file, WORD position, WORD* number);

// Counted texts and element lists.
WORD ddd_ReadCountedText(DescriptionFile* file, LPWSTR* text);
WORD ddd_SkipCountedText(DescriptionFile* file);
WORD ddd_SkipElementList(DescriptionFile* file);
void ddd_FreeTypedValue(TypedValue* value);
void ddd_FreeInlineValue(InlineValue* value);
void ddd_FreeElementArray(WORD kind, WORD count, void* array);

// A plain file name: no folder separator, drive colon or "..".
bool ddd_IsPlainFileName(LPCWSTR name);
