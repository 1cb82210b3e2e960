// The attribute items of a description file: 40 items back to back from
// byte 224, each a sequence of elements whose count and size are fixed by
// the table below or stored in the file. Every read stays inside the area,
// whose length the first item holds.
#include "description/ddd_internal.h"
#include "ddmid.h"

namespace {

// Each row holds the item number, its fixed element count (0: a WORD count is stored ahead of the
// elements) and its element size in bytes (0: each element carries its own WORD length). A row's
// index must equal its item number and the rows must follow file order, because ddd_FindAttribute
// both indexes the table and steps through it.
constexpr AttributeRow kAttributeTable[] = {
    {0, 1, 4},  {1, 1, 2},  {2, 1, 4},  {3, 0, 2},  {4, 1, 2},  {5, 1, 1},  {6, 1, 4},
    {7, 1, 1},  {8, 1, 4},  {9, 1, 4},  {10, 1, 2}, {11, 1, 4}, {12, 1, 4}, {13, 1, 0},
    {14, 0, 1}, {15, 1, 4}, {16, 1, 2}, {17, 1, 0}, {18, 1, 0}, {19, 1, 0}, {20, 1, 0},
    {21, 1, 0}, {22, 1, 0}, {23, 1, 1}, {24, 1, 2}, {25, 1, 2}, {26, 1, 4}, {27, 0, 2},
    {28, 0, 0}, {29, 1, 0}, {30, 1, 0}, {31, 1, 0}, {32, 1, 0}, {33, 1, 0}, {34, 0, 2},
    {35, 0, 0}, {36, 0, 0}, {37, 1, 0}, {38, 1, 0}, {39, 0, 4}, {40, 0, 0},
};
// The last row, 40, has no item behind it: the lookups refuse numbers from kDddAttributeCount on.
static_assert(sizeof kAttributeTable / sizeof kAttributeTable[0] == kDddAttributeCount + 1);

constexpr WORD kFeatureItem = 12;

// The sum is taken in 64 bits, so a large cursor plus bytes cannot wrap round and pass. An areaEnd
// of 0, the answer of ddd_AttributeAreaEnd for an unusable area, makes every non-empty read fail.
bool Fits(const DescriptionFile* file, DWORD areaEnd, DWORD bytes) {
  return ULONGLONG(file->cursor) + bytes <= areaEnd;
}

WORD ReadBounded16(DescriptionFile* file, DWORD areaEnd, WORD* value) {
  return Fits(file, areaEnd, 2) ? ddd_ReadU16(file, value) : DDD_FAILED;
}

// The element count of the item at the cursor, stepping over a stored one.
WORD ItemCount(DescriptionFile* file, const AttributeRow* row, DWORD areaEnd, WORD* count) {
  if (row->count != 0) {
    *count = row->count;
    return DDD_OK;
  }
  return ReadBounded16(file, areaEnd, count);
}

// Text element n of a text item; plain reads never resolve resource
// references.
WORD ReadStringElement(DescriptionFile* file, WORD item, WORD n, LPWSTR* text, bool plain) {
  if (text == nullptr) return DDD_FAILED;
  *text = nullptr;
  const AttributeRow* row = ddd_FindAttribute(file, item);
  if (row == nullptr || row->elementSize != 0) return DDD_FAILED;
  DWORD areaEnd = ddd_AttributeAreaEnd(file);
  WORD count = 0;
  if (ItemCount(file, row, areaEnd, &count) != DDD_OK || n >= count) return DDD_FAILED;
  // Texts vary in length, so the earlier ones are stepped over one by one: for n = 2, two lengths
  // and two texts go by before the wanted length is read.
  for (WORD i = 0; i < n; ++i) {
    WORD length = 0;
    if (ReadBounded16(file, areaEnd, &length) != DDD_OK || !Fits(file, areaEnd, length) ||
        ddd_Skip(file, length) != DDD_OK) {
      return DDD_FAILED;
    }
  }
  WORD stored = 0;
  // A stored length of 0 counts as no text and fails, so success never stands for an empty
  // element.
  if (ReadBounded16(file, areaEnd, &stored) != DDD_OK || stored == 0 ||
      !Fits(file, areaEnd, stored)) {
    return DDD_FAILED;
  }
  DWORD length = stored;
  LPWSTR result = nullptr;
  WORD status =
      plain ? ddd_ReadPlainText(file, &result, &length) : ddd_ReadText(file, &result, &length);
  if (status == DDD_OK) *text = result;
  return status;
}

}  // namespace

const AttributeRow* ddd_AttributeRow(WORD item) {
  return item < kDddAttributeCount ? &kAttributeTable[item] : nullptr;
}

// Computes the end offset of the area from the length in item 0, which counts the bytes after
// itself: with the start at 224, a length of 100 gives 224 + 4 + 100 = 328. The result is 0 when
// nothing is loaded, the file is too short to hold the length, or the end lies past the file.
DWORD ddd_AttributeAreaEnd(DescriptionFile* file) {
  if (file == nullptr || file->loaded == nullptr || file->size < kDddAttributeStart + 4) return 0;
  const BYTE* b = file->data + kDddAttributeStart;
  DWORD length = ddd_LoadU32(b);
  ULONGLONG end = ULONGLONG(kDddAttributeStart) + 4 + length;
  return end <= file->size ? static_cast<DWORD>(end) : 0;
}

// Expects the cursor on the first byte of the row's item and leaves it on the next item. For item
// 3 (stored count, 2-byte elements) a count of 5 moves it 2 + 10 = 12 bytes.
WORD ddd_StepOverAttribute(DescriptionFile* file, const AttributeRow* row, DWORD areaEnd) {
  if (row == nullptr) return DDD_FAILED;
  WORD count = 0;
  if (ItemCount(file, row, areaEnd, &count) != DDD_OK) return DDD_FAILED;
  for (WORD i = 0; i < count; ++i) {
    WORD size = row->elementSize;
    if (size == 0 && ReadBounded16(file, areaEnd, &size) != DDD_OK) return DDD_FAILED;
    if (!Fits(file, areaEnd, size) || ddd_Skip(file, size) != DDD_OK) return DDD_FAILED;
  }
  return DDD_OK;
}

// Each lookup starts again at item 0 and steps over the items before the wanted one, since their
// sizes depend on the file. On success the cursor stands on the item, at its count if that is
// stored. The readers below continue from there on the same cursor, so nothing may move it between
// the lookup and the read.
const AttributeRow* ddd_FindAttribute(DescriptionFile* file, WORD item) {
  if (item >= kDddAttributeCount) return nullptr;
  DWORD areaEnd = ddd_AttributeAreaEnd(file);
  if (areaEnd == 0 || ddd_SeekAttributes(file, 0) != DDD_OK) return nullptr;
  for (WORD i = 0; i < item; ++i) {
    if (ddd_StepOverAttribute(file, &kAttributeTable[i], areaEnd) != DDD_OK) return nullptr;
  }
  // An item written by no file of this format number ends the area early.
  if (file->cursor >= areaEnd) return nullptr;
  return &kAttributeTable[item];
}

// Gives 0 both for an item that cannot be found and for one whose stored count is 0.
WORD ddd_GetAttributeCount(DescriptionFile* file, WORD item) {
  const AttributeRow* row = ddd_FindAttribute(file, item);
  WORD count = 0;
  if (row == nullptr || ItemCount(file, row, ddd_AttributeAreaEnd(file), &count) != DDD_OK)
    return 0;
  return count;
}

WORD ddd_ReadAttribute(DescriptionFile* file, WORD item, WORD elementSize, WORD n,
                       void* destination) {
  if (destination == nullptr || elementSize == 0) return DDD_FAILED;
  const AttributeRow* row = ddd_FindAttribute(file, item);
  if (row == nullptr || row->elementSize == 0) return DDD_FAILED;
  DWORD areaEnd = ddd_AttributeAreaEnd(file);
  WORD count = 0;
  if (ItemCount(file, row, areaEnd, &count) != DDD_OK || count == 0) return DDD_FAILED;
  // An index past the end falls back to element 0 instead of failing; a caller that needs to know
  // the difference asks ddd_GetAttributeCount.
  if (n >= count) n = 0;
  // The offset uses the caller's elementSize, so for n above 0 it has to equal the size in the
  // item's row.
  DWORD offset = DWORD(n) * elementSize;
  if (!Fits(file, areaEnd, offset + elementSize) || ddd_Skip(file, offset) != DDD_OK)
    return DDD_FAILED;
  return ddd_Read(file, destination, elementSize);
}

// The value starts at 0, so a 1- or 2-byte element comes back with its upper bytes clear. A failed
// read also gives 0; callers that must tell it from a stored 0 use ddd_ReadAttribute.
DWORD ddd_GetAttributeValue(DescriptionFile* file, WORD item, WORD elementSize, WORD n) {
  DWORD value = 0;
  if (elementSize > sizeof value || ddd_ReadAttribute(file, item, elementSize, n, &value) != DDD_OK)
    return 0;
  return value;
}

WORD ddd_ReadAttributeArray(DescriptionFile* file, WORD item, WORD elementSize, WORD* count,
                            void** array) {
  if (count == nullptr || array == nullptr || elementSize == 0) return DDD_FAILED;
  *count = 0;
  *array = nullptr;
  const AttributeRow* row = ddd_FindAttribute(file, item);
  if (row == nullptr || row->elementSize == 0) return DDD_FAILED;
  DWORD areaEnd = ddd_AttributeAreaEnd(file);
  WORD elements = 0;
  if (ItemCount(file, row, areaEnd, &elements) != DDD_OK) return DDD_FAILED;
  DWORD bytes = DWORD(elements) * elementSize;
  // One array may take up to 65535 bytes: 16383 elements of 4 bytes (65532) pass, 16384 (65536)
  // fail.
  if (bytes > 0xFFFF || !Fits(file, areaEnd, bytes)) return DDD_FAILED;
  // An item without elements is a success with a null block, so callers go by the count.
  if (bytes == 0) return DDD_OK;
  void* block = GlobalAlloc(GPTR, bytes);
  if (block == nullptr) return DDD_OK;  // no block and count 0
  if (ddd_Read(file, block, bytes) != DDD_OK) {
    GlobalFree(block);
    return DDD_FAILED;
  }
  *count = elements;
  *array = block;
  return DDD_OK;
}

WORD ddd_ReadAttributeString(DescriptionFile* file, WORD item, WORD n, LPWSTR* text) {
  return ReadStringElement(file, item, n, text, false);
}

WORD ddd_ReadAttributePlainString(DescriptionFile* file, WORD item, WORD n, LPWSTR* text) {
  return ReadStringElement(file, item, n, text, true);
}

LPWSTR ddd_GetAttributeString(DescriptionFile* file, WORD item, WORD n) {
  LPWSTR text = nullptr;
  ddd_ReadAttributeString(file, item, n, &text);
  return text;
}

// Kinds 0-5 are the single texts of items 17-22, kinds 6-13 the elements 0-7 of item 36; kind 8,
// for example, reads element 2 there.
WORD ddd_GetNamedString(DescriptionFile* file, WORD kind, LPWSTR* text) {
  if (text == nullptr) return DDD_FAILED;
  *text = nullptr;
  if (kind <= 5) return ddd_ReadAttributeString(file, static_cast<WORD>(17 + kind), 0, text);
  if (kind <= 13) return ddd_ReadAttributeString(file, 36, static_cast<WORD>(kind - 6), text);
  return DDD_FAILED;
}

WORD ddd_GetRegistryPath(DescriptionFile* file, WORD which, LPWSTR* text) {
  if (text == nullptr) return DDD_FAILED;
  *text = nullptr;
  if (which == 0) return ddd_ReadAttributeString(file, 30, 0, text);
  if (which == 1) return ddd_ReadAttributeString(file, 33, 0, text);
  return DDD_FAILED;
}

// Flag ids map to bits in order, the first one to bit 0, so the id three above it gives 8. An id
// outside the flag range gives 0, which matches no bit.
DWORD ddd_GetFeatureBit(WORD ddmid) {
  if (ddmid < DDMID_FIRST_PRINTER_FLAG || ddmid > DDMID_LAST_PRINTER_FLAG) return 0;
  return DWORD(1) << (ddmid - DDMID_FIRST_PRINTER_FLAG);
}

// Answers 0 only when the model's feature bits were read and hold the flag's bit; bad arguments,
// unreadable bits and the option ids above the last flag all count as unsupported. The companion
// must be present, but the bits come from the model alone.
WORD ddd_IsFeatureUnsupported(DescriptionFile* model, DescriptionFile* companion, WORD ddmid) {
  if (model == nullptr || companion == nullptr) return 1;
  if (ddmid < DDMID_FIRST_PRINTER_FLAG || ddmid > DDMID_LAST_PRINTER_OPTION) return 1;
  DWORD bits = 0;
  if (ddd_ReadAttribute(model, kFeatureItem, 4, 0, &bits) != DDD_OK) return 1;
  if (ddmid > DDMID_LAST_PRINTER_FLAG) return 1;
  return (bits & ddd_GetFeatureBit(ddmid)) != 0 ? 0 : 1;
}
