// Accessors of the parsed record kinds: papers and paper tables, pictures,
// device fonts, value lists, presets, PJL records and the format-gated
// extra words. Accessors never allocate, except the picture copies.
#include "description/ddd_internal.h"
#include "ddmid.h"

#include <cstring>

namespace {

// Gate for the paper accessors: the kind tag is tested before the cast, so a null record or one of
// another kind gives null instead of being read with the wrong layout.
const PaperRecord* Paper(const DescriptionRecord* r) {
  return r != nullptr && r->kind == DDD_KIND_PAPER ? static_cast<const PaperRecord*>(r) : nullptr;
}

// Two kinds share the PaperTableRecord layout, so the ddd_GetKind5 accessors below take a source
// table as well as a bin table.
const PaperTableRecord* Table(const DescriptionRecord* r) {
  return r != nullptr && (r->kind == DDD_KIND_SOURCE_TABLE || r->kind == DDD_KIND_BIN_TABLE)
             ? static_cast<const PaperTableRecord*>(r)
             : nullptr;
}

// Entry n (1-based) of a list: 2 past the count, 1 for n = 0.
WORD TableEntry(const RecordRef* list, WORD count, WORD n, WORD* out) {
  // Zero must be refused before the lookup, because the index is n - 1. With count 3, n = 3 reads
  // list[2] and n = 4 gives DDD_NOT_FOUND; out is written only on success.
  if (out == nullptr || n == 0) return DDD_FAILED;
  if (n > count) return DDD_NOT_FOUND;
  *out = list[n - 1].number;
  return DDD_OK;
}

// A new copy of the bitmap of picture id.
BYTE* CopyPicture(DescriptionFile* model, DescriptionFile* companion, WORD id, WORD* width,
                  WORD* height) {
  // The record lives only inside this function: it is loaded, its bitmap is duplicated, and it is
  // freed again. The copy comes from GlobalAlloc and belongs to the caller, who releases it with
  // GlobalFree.
  DescriptionRecord* record = nullptr;
  if (ddd_GetRecord(1, model, companion, DDD_KIND_PICTURE, id, 0, &record) != DDD_OK)
    return nullptr;
  auto* picture = static_cast<PictureRecord*>(record);
  BYTE* copy = nullptr;
  // A picture without a bitmap ends like a failed allocation: copy stays null and the record is
  // still freed below.
  if (picture->dib != nullptr) {
    copy = static_cast<BYTE*>(GlobalAlloc(GPTR, picture->dibSize));
    if (copy != nullptr) std::memcpy(copy, picture->dib, picture->dibSize);
  }
  // The dimensions are written only along with a copy, so a caller that wants defined values on
  // failure has to preset them. They must be read before the record is freed.
  if (copy != nullptr && width != nullptr) *width = picture->width;
  if (copy != nullptr && height != nullptr) *height = picture->height;
  ddd_FreeRecord(&record, DDD_KIND_PICTURE);
  return copy;
}

}  // namespace

// The four size accessors return a pointer into the record itself, so it is valid only until the
// record is freed.
const NumberPair* ddd_GetPaperSize(const DescriptionRecord* paper) {
  return Paper(paper) != nullptr ? &Paper(paper)->size : nullptr;
}
const NumberPair* ddd_GetPaperMaxSize(const DescriptionRecord* paper) {
  return Paper(paper) != nullptr ? &Paper(paper)->maxSize : nullptr;
}
const NumberPair* ddd_GetPaperPrintableSize(const DescriptionRecord* paper) {
  return Paper(paper) != nullptr ? &Paper(paper)->printable : nullptr;
}
const NumberPair* ddd_GetPaperMaxPrintableSize(const DescriptionRecord* paper) {
  return Paper(paper) != nullptr ? &Paper(paper)->maxPrintable : nullptr;
}

WORD ddd_GetPaperMargins(const DescriptionRecord* paper, NumberPair* first, NumberPair* second) {
  // Each output that was passed is cleared before the checks, so a wrong kind or a missing partner
  // leaves zeros rather than old values.
  if (first != nullptr) std::memset(first, 0, sizeof *first);
  if (second != nullptr) std::memset(second, 0, sizeof *second);
  if (Paper(paper) == nullptr || first == nullptr || second == nullptr) return DDD_FAILED;
  *first = Paper(paper)->margins[0];
  *second = Paper(paper)->margins[1];
  return DDD_OK;
}

const NumberPair* ddd_GetKind5PairA(const DescriptionRecord* record) {
  return Table(record) != nullptr ? &Table(record)->first : nullptr;
}
const NumberPair* ddd_GetKind5PairB(const DescriptionRecord* record) {
  return Table(record) != nullptr ? &Table(record)->second : nullptr;
}

WORD ddd_GetKind5Item(const DescriptionRecord* record, WORD n, WORD* key) {
  const PaperTableRecord* t = Table(record);
  return t == nullptr ? DDD_FAILED : TableEntry(t->keys, t->keyCount, n, key);
}

WORD ddd_GetKind5Value(const DescriptionRecord* record, WORD n, WORD* level) {
  const PaperTableRecord* t = Table(record);
  return t == nullptr ? DDD_FAILED : TableEntry(t->levels, t->levelCount, n, level);
}

WORD ddd_GetPictureLayout(DescriptionFile* model, DescriptionFile* companion,
                          const DescriptionRecord* placement, WORD* x, WORD* y, BYTE** bitmap) {
  // Outputs are cleared first and filled only once the copy exists, so on failure the caller sees
  // 0, 0 and null, never a position without a bitmap.
  if (x != nullptr) *x = 0;
  if (y != nullptr) *y = 0;
  if (bitmap != nullptr) *bitmap = nullptr;
  if (placement == nullptr || placement->kind != DDD_KIND_PLACEMENT || x == nullptr ||
      y == nullptr || bitmap == nullptr) {
    return DDD_FAILED;
  }
  const Placement& p = static_cast<const PicturePlacement*>(placement)->placement;
  // The caller's placement record is only read. The bitmap is a separate allocation that the
  // caller must free, and its dimensions are not reported here.
  BYTE* copy = CopyPicture(model, companion, p.pictureId, nullptr, nullptr);
  if (copy == nullptr) return DDD_FAILED;
  *x = p.x;
  *y = p.y;
  *bitmap = copy;
  return DDD_OK;
}

BYTE* ddd_GetDefaultPicture(DescriptionFile* model, DescriptionFile* companion, WORD* width,
                            WORD* height) {
  // CopyPicture leaves the sizes alone when it fails, so they are zeroed here.
  if (width != nullptr) *width = 0;
  if (height != nullptr) *height = 0;
  if (model == nullptr || companion == nullptr) return nullptr;
  // The default picture's id is itself an attribute of the model file; the cast keeps its low 16
  // bits.
  WORD id = static_cast<WORD>(ddd_GetAttributeValue(model, 1, 2, 0));
  return CopyPicture(model, companion, id, width, height);
}

// Expects packed pixels with no row padding: rgb holds 3 bytes and gray 1 byte for each of width *
// rows pixels.
void ddd_ConvertRgbToGray(const BYTE* rgb, BYTE* gray, WORD width, WORD rows) {
  if (rgb == nullptr || gray == nullptr) return;
  // Widened first, since two WORDs would multiply as signed int: 50000 x 50000 is 2,500,000,000,
  // more than an int holds.
  DWORD pixels = DWORD(width) * rows;
  for (DWORD i = 0; i < pixels; ++i) {
    const BYTE* p = rgb + i * 3;
    // The weights 85 + 86 + 85 add up to 256, so the shift by 8 divides by their sum. Pure first
    // channel 255, 0, 0 gives 21675 >> 8 = 84. Equal channels skip the arithmetic, which would
    // return the same value.
    gray[i] = p[0] == p[1] && p[1] == p[2]
                  ? p[0]
                  : static_cast<BYTE>(((p[0] + p[2]) * 85 + p[1] * 86) >> 8);
  }
}

// Serves device font records only and lends the substitute text: the pointer belongs to the
// record, so the caller must not free it.
WORD ddd_GetListEntry(const DescriptionRecord* record, WORD n, LPCWSTR* text) {
  if (record == nullptr || record->kind != DDD_KIND_DEVICE_FONT || text == nullptr || n == 0)
    return DDD_FAILED;
  auto* font = static_cast<const DeviceFontRecord*>(record);
  if (n > font->substituteCount) return DDD_NOT_FOUND;
  *text = font->substitutes[n - 1];
  return DDD_OK;
}

const BYTE* ddd_GetKind11Data(const DescriptionRecord* record) {
  return record != nullptr && record->kind == DDD_KIND_DEVICE_FONT
             ? static_cast<const DeviceFontRecord*>(record)->metrics
             : nullptr;
}

namespace {
// The two kinds that carry inline values are brought to one count and array here, so
// ddd_GetItemCount and ddd_GetItemValue need no cases of their own. Both outputs must be non-null
// and stay untouched on false.
bool Values(const DescriptionRecord* record, WORD* count, const InlineValue** values) {
  if (record == nullptr) return false;
  if (record->kind == DDD_KIND_DEVICE_FONT) {
    *count = static_cast<const DeviceFontRecord*>(record)->valueCount;
    *values = static_cast<const DeviceFontRecord*>(record)->values;
    return true;
  }
  if (record->kind == DDD_KIND_DEVICE_QUERY) {
    *count = static_cast<const DeviceQueryRecord*>(record)->valueCount;
    *values = static_cast<const DeviceQueryRecord*>(record)->values;
    return true;
  }
  return false;
}
}  // namespace

WORD ddd_GetItemCount(const DescriptionRecord* record, WORD* count) {
  const InlineValue* values = nullptr;
  WORD n = 0;
  if (count == nullptr || !Values(record, &n, &values)) return DDD_FAILED;
  *count = n;
  return DDD_OK;
}

WORD ddd_GetItemValue(const DescriptionRecord* record, WORD n, WORD* length, WORD* type,
                      const void** value) {
  const InlineValue* values = nullptr;
  WORD count = 0;
  if (!Values(record, &count, &values)) return DDD_FAILED;
  // Outputs are written only for n from 1 to the count, so take the range from ddd_GetItemCount
  // first.
  if (n == 0 || n > count || length == nullptr || type == nullptr || value == nullptr)
    return DDD_OK;
  const InlineValue& v = values[n - 1];
  *length = v.length;
  *type = v.type;
  // For type 6 the slot bytes hold a text pointer, which is copied out so the caller gets the text
  // itself. For other types the caller gets the address of the slot inside the record.
  if (v.type == 6) {
    LPCWSTR text = nullptr;
    std::memcpy(&text, v.slot, sizeof text);
    *value = text;
  } else {
    *value = v.slot;
  }
  return DDD_OK;
}

WORD ddd_GetListString(const DescriptionRecord* record, WORD n, LPCWSTR* text) {
  if (record == nullptr || record->kind != DDD_KIND_DEVICE_QUERY || text == nullptr || n == 0)
    return DDD_FAILED;
  auto* query = static_cast<const DeviceQueryRecord*>(record);
  // A position past the end is DDD_FAILED here, where ddd_GetListEntry reports DDD_NOT_FOUND.
  if (n > query->textCount) return DDD_FAILED;
  *text = query->texts[n - 1].text;
  return DDD_OK;
}

WORD ddd_GetKind19Flag(const DescriptionRecord* record, BYTE* flag) {
  // The format number is not taken from the record, so a record of the right kind is still refused
  // while the number is below 0x200.
  if (record == nullptr || record->kind != DDD_KIND_VALUE_INFO || flag == nullptr ||
      ddd_GetFormatNumber() < 0x200)
    return DDD_FAILED;
  *flag = static_cast<const ValueInfoRecord*>(record)->flag;
  return DDD_OK;
}

WORD ddd_GetPresetValueCount(const DescriptionRecord* record, WORD* count) {
  if (record == nullptr || record->kind != DDD_KIND_PRESET || count == nullptr ||
      ddd_GetFormatNumber() < 0x300)
    return DDD_FAILED;
  *count = static_cast<const PresetRecord*>(record)->count;
  return DDD_OK;
}

WORD ddd_GetPresetValue(const DescriptionRecord* record, WORD n, WORD* ddmid, WORD* length,
                        WORD* type, const void** value) {
  if (record == nullptr || record->kind != DDD_KIND_PRESET || n == 0 || ddmid == nullptr ||
      length == nullptr || type == nullptr || value == nullptr || ddd_GetFormatNumber() < 0x300) {
    return DDD_FAILED;
  }
  auto* preset = static_cast<const PresetRecord*>(record);
  if (n > preset->count) return DDD_NOT_FOUND;
  // The value handed out is the address of the slot in the record, whatever its type, so it must
  // not outlive the record.
  const PresetEntry& e = preset->entries[n - 1];
  *ddmid = e.ddmid;
  *length = e.value.length;
  *type = e.value.type;
  *value = e.value.slot;
  return DDD_OK;
}

WORD ddd_GetRecordExtra(const DescriptionRecord* record, WORD* word) {
  if (record == nullptr || word == nullptr) return DDD_FAILED;
  // Each kind has its own threshold. At format 0x300 a device font yields its word, while paper
  // and PJL records (0x500) and device queries (0x1000) fail and leave the output untouched.
  DWORD format = ddd_GetFormatNumber();
  switch (record->kind) {
    case DDD_KIND_PAPER:
      if (format < 0x500) return DDD_FAILED;
      *word = static_cast<const PaperRecord*>(record)->extra;
      return DDD_OK;
    case DDD_KIND_DEVICE_FONT:
      if (format < 0x100) return DDD_FAILED;
      *word = static_cast<const DeviceFontRecord*>(record)->extra;
      return DDD_OK;
    case DDD_KIND_PJL:
      if (format < 0x500) return DDD_FAILED;
      *word = static_cast<const PjlRecord*>(record)->extra;
      return DDD_OK;
    case DDD_KIND_DEVICE_QUERY:
      if (format < 0x1000) return DDD_FAILED;
      *word = static_cast<const DeviceQueryRecord*>(record)->flags;
      return DDD_OK;
    default:
      return DDD_FAILED;
  }
}

// This and ddd_GetPjlText lend pointers owned by the record; null is also the answer for any other
// kind.
LPCWSTR ddd_GetPjlCommand(const DescriptionRecord* record) {
  return record != nullptr && record->kind == DDD_KIND_PJL
             ? static_cast<const PjlRecord*>(record)->command
             : nullptr;
}

LPCWSTR ddd_GetPjlText(const DescriptionRecord* record) {
  return record != nullptr && record->kind == DDD_KIND_PJL
             ? static_cast<const PjlRecord*>(record)->valueText
             : nullptr;
}
