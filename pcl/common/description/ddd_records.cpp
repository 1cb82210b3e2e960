// Records: one row per kind (size, parser, what it owns, its name), and
// getting a record by id, position or option. Parsers gate fields on
// the format number of the file that holds the record.
#include "description/ddd_internal.h"
#include "ddmid.h"

#include <cstring>

namespace {

// Taking the pointer by reference lets it be cleared after the free, so a second call on the same
// field does nothing.
void FreeText(LPWSTR& text) {
  if (text != nullptr) GlobalFree(text);
  text = nullptr;
}

// Null is accepted. The pointer comes by value, so the caller's copy keeps its old address and
// must not be used or freed again, unlike with FreeText.
void FreeBlock(void* block) {
  if (block != nullptr) GlobalFree(block);
}

// Releases both levels of an array made by Chain::TextTable: the texts first, then the array that
// holds them. Entries for empty texts are null, and FreeText passes over them.
void FreeTextArray(WORD count, LPWSTR* texts) {
  if (texts == nullptr) return;
  for (WORD i = 0; i < count; ++i) FreeText(texts[i]);
  GlobalFree(texts);
}

// Readers that chain: each runs only while the status is still 0.
struct Chain {
  // Each reader takes its bytes from this file's cursor, so the calls must follow the order of the
  // fields in the file; a call left out or moved shifts everything after it.
  DescriptionFile* file;
  // The first failure stays here and turns the later readers into no-ops, so a parser may read
  // many fields and check once. It must check before using a value that was just read.
  WORD status = DDD_OK;

  Chain& U8(BYTE& v) {
    if (status == DDD_OK) status = ddd_ReadU8(file, &v);
    return *this;
  }
  // For a field that is a WORD in memory but one byte in the file. The overload is picked by the
  // type of the field, and after an earlier failure the field becomes 0.
  Chain& U8(WORD& v) {
    BYTE b = 0;
    U8(b);
    v = b;
    return *this;
  }
  Chain& U16(WORD& v) {
    if (status == DDD_OK) status = ddd_ReadU16(file, &v);
    return *this;
  }
  Chain& U32(DWORD& v) {
    if (status == DDD_OK) status = ddd_ReadU32(file, &v);
    return *this;
  }
  Chain& Skip(DWORD n) {
    if (status == DDD_OK) status = ddd_Skip(file, n);
    return *this;
  }
  Chain& Text(LPWSTR& text) {
    if (status == DDD_OK) status = ddd_ReadCountedText(file, &text);
    return *this;
  }
  // Reads a list whose element layout is chosen by kind; T must be the element type of that kind,
  // since the cast from the untyped block checks nothing.
  template <typename T>
  Chain& List(WORD kind, WORD& count, T*& array) {
    if (status == DDD_OK) {
      void* block = nullptr;
      status = ddd_ReadElementList(kind, file, &count, &block);
      // Stored even when the read failed, so that whatever block came back belongs to the record
      // and is released with it.
      array = static_cast<T*>(block);
    }
    return *this;
  }
  Chain& SkipList() {
    if (status == DDD_OK) status = ddd_SkipElementList(file);
    return *this;
  }
  Chain& Value(TypedValue& value) {
    if (status == DDD_OK) status = ddd_ReadTypedValue(file, &value);
    return *this;
  }
  // The leading :: is needed because this method's name hides the type of the same name inside the
  // struct.
  Chain& Condition(::Condition& condition) {
    if (status == DDD_OK) status = ddd_ReadCondition(file, &condition);
    return *this;
  }
  // A block of n bytes copied from the file; n checked first.
  Chain& Bytes(DWORD n, BYTE*& block) {
    // A length of 0 is no error: the block pointer keeps its value, which is null in a new record.
    if (status != DDD_OK || n == 0) return *this;
    // The sum is made in 64 bits because cursor plus a large DWORD could wrap around in 32 and
    // pass the test.
    if (ULONGLONG(file->cursor) + n > file->size) {
      status = DDD_FAILED;
      return *this;
    }
    block = static_cast<BYTE*>(GlobalAlloc(GPTR, n));
    // The block is already in the record when the read starts, so a failed read leaves it to the
    // record's free function.
    status = block == nullptr ? DDD_NO_MEMORY : ddd_Read(file, block, n);
    return *this;
  }
  // u16 count, count u16 lengths, then the texts.
  Chain& TextTable(WORD& count, LPWSTR*& texts) {
    WORD n = 0;
    U16(n);
    if (status != DDD_OK || n == 0) return *this;
    // 8191 is the size of the lengths array below. The second test wants all lengths present in
    // the file: a count of 100 needs 200 bytes from the cursor on.
    if (n > 8191 || ULONGLONG(file->cursor) + ULONGLONG(n) * 2 > file->size) {
      status = DDD_FAILED;
      return *this;
    }
    WORD lengths[8191];
    for (WORD i = 0; i < n; ++i) U16(lengths[i]);
    if (status != DDD_OK) return *this;
    // Zeroed memory matters here: if a later text fails, the entries not yet reached are null and
    // FreeTextArray can walk the whole array.
    texts = static_cast<LPWSTR*>(GlobalAlloc(GPTR, sizeof(LPWSTR) * n));
    if (texts == nullptr) {
      status = DDD_NO_MEMORY;
      return *this;
    }
    // Set only once the array exists, so a count above 0 comes with an array of that many entries.
    count = n;
    for (WORD i = 0; i < n && status == DDD_OK; ++i) {
      // An empty text keeps its place as a null entry, so the other texts keep their index. With
      // lengths 3, 0, 5 the entries are text, null, text.
      if (lengths[i] == 0) continue;
      DWORD length = lengths[i];
      status = ddd_ReadText(file, &texts[i], &length);
    }
    return *this;
  }
};

// Whether a device-independent bitmap holds what its header claims: the
// header, its colour table and its rows. The height of an icon picture
// counts its colour rows and as many 1-bit mask rows.
bool DibHoldsItsRows(const BYTE* dib, DWORD size, bool withMask) {
  BITMAPINFOHEADER h;
  if (dib == nullptr || size < sizeof h) return false;
  std::memcpy(&h, dib, sizeof h);
  // Longer headers that start with the same fields are accepted, but a 12-byte BITMAPCOREHEADER is
  // refused. biSize must fit in the block because the colour table is counted from its end.
  if (h.biSize < sizeof h || h.biSize > size || h.biWidth < 0) return false;
  // A negative height marks a top-down bitmap, so -480 means 480 rows. It is widened before the
  // sign change because the smallest LONG has no positive counterpart in 32 bits.
  ULONGLONG rows = h.biHeight < 0 ? ULONGLONG(-LONGLONG(h.biHeight)) : ULONGLONG(h.biHeight);
  // With biClrUsed 0, a depth of up to 8 bits means a full table: 8 bits give 256 colours, or 1024
  // bytes. Deeper bitmaps then have no table.
  ULONGLONG colours = h.biClrUsed != 0 ? h.biClrUsed : h.biBitCount <= 8 ? 1ULL << h.biBitCount : 0;
  ULONGLONG need = h.biSize + colours * 4;
  // With the plain 40-byte header the three colour masks follow it as separate DWORDs; longer
  // headers hold the masks themselves.
  if (h.biCompression == BI_BITFIELDS && h.biSize == sizeof h) need += 3 * 4;
  if (h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS) {
    if (h.biBitCount == 0 || h.biBitCount > 32) return false;
    // Bytes in a row, rounded up to a multiple of 4. Five pixels of 24 bits are 120 bits; (120 +
    // 31) / 32 is 4, so the row takes 16 bytes.
    auto stride = [&](ULONGLONG bits) { return (ULONGLONG(h.biWidth) * bits + 31) / 32 * 4; };
    // A 32 by 32 icon of 4 bits has biHeight 64: 32 colour rows of 16 bytes and 32 mask rows of 4.
    // With 40 bytes of header and 64 of colours it needs 40 + 64 + 512 + 128 = 744 bytes.
    ULONGLONG colourRows = withMask ? rows / 2 : rows;
    need += stride(h.biBitCount) * colourRows + stride(1) * (rows - colourRows);
  } else {
    // Row sizes can't be worked out for compressed pixels, so the size stated in the header is
    // used.
    need += h.biSizeImage;
  }
  return need <= size;
}

WORD ParseSetting(Chain& c, SettingRecord* r) {
  c.Text(r->name).U8(r->listStyle).U16(r->defaultPosition).U16(r->reference);
  c.List(DDD_KIND_RECORD_REF, r->optionCount, r->options)
      .List(DDD_KIND_RECORD_REF, r->conditionRuleCount, r->conditionRules);
  c.List(DDD_KIND_RECORD_REF, r->transitionRuleCount, r->transitionRules).U16(r->pictureId);
  // Files below format 0x400 don't hold this text. Reading it anyway would consume the bytes of
  // whatever follows; the field stays null instead.
  if (c.file->formatNumber >= 0x400) c.Text(r->secondText);
  return c.status;
}

// With full 0 only the name, the link, the value and the picture id are filled in. That is enough
// for ddd_GetLinkedRecord, which needs just the linked kind and id.
WORD ParseOption(Chain& c, OptionRecord* r, WORD full) {
  c.Text(r->name).U16(r->linkedKind).U16(r->linkedId);
  if (full) {
    c.U16(r->pairId).List(DDD_KIND_RECORD_REF, r->conditionRuleCount, r->conditionRules);
    c.List(DDD_KIND_RECORD_REF, r->transitionRuleCount, r->transitionRules);
  } else {
    // The skipped parts must match the full branch exactly, 2 bytes for pairId and then two lists,
    // or the value after them is read from the wrong place.
    c.Skip(2).SkipList().SkipList();
  }
  return c.Value(r->value).U16(r->pictureId).status;
}

WORD ParsePaperTable(Chain& c, PaperTableRecord* r, DescriptionFile* model,
                     DescriptionFile* companion) {
  c.Text(r->name).U16(r->pairId).U16(r->code);
  c.List(DDD_KIND_RECORD_REF, r->keyCount, r->keys)
      .List(DDD_KIND_RECORD_REF, r->levelCount, r->levels);
  if (c.file->formatNumber >= 0x200) c.U8(r->flag);
  if (c.file->formatNumber >= 0x400) c.Text(r->text);
  if (c.status != DDD_OK) return c.status;
  // The pair lookup comes last because it parses another record and so moves the cursor of the
  // file that holds it, which may be this same file. No field can be read through the chain
  // afterwards.
  return ddd_GetPairs(model, companion, r->pairId, &r->first, &r->second);
}

WORD ParsePaper(Chain& c, PaperRecord* r, DescriptionFile* model, DescriptionFile* companion) {
  // These ids are needed only until the lookups below, which put copies of the pairs themselves
  // into the record.
  WORD sizeId = 0, printableId = 0, marginId = 0;
  c.Text(r->name)
      .U8(r->auxByte)
      .U16(sizeId)
      .U16(printableId)
      .U16(marginId)
      .U16(r->mediaSize)
      .U16(r->auxWord);
  // The gates add up: format 0x100 has neither group, 0x400 has fitMode and boundPairId, and 0x500
  // has extra as well. Below 0x200 boundPairId stays 0.
  if (c.file->formatNumber >= 0x200) c.U8(r->fitMode).U16(r->boundPairId);
  if (c.file->formatNumber >= 0x500) c.U16(r->extra);
  if (c.status != DDD_OK) return c.status;
  // All fields have to be read by now, since each ddd_GetPairs call moves a file cursor. The first
  // pair found goes to size, the second to maxSize, and so on for the others.
  WORD status = ddd_GetPairs(model, companion, sizeId, &r->size, &r->maxSize);
  if (status == DDD_OK)
    status = ddd_GetPairs(model, companion, printableId, &r->printable, &r->maxPrintable);
  if (status == DDD_OK)
    status = ddd_GetPairs(model, companion, marginId, &r->margins[0], &r->margins[1]);
  // An id of 0 means the paper has no bounds; they stay zero and the paper is still valid. The
  // three lookups above have no such exception, so their failure fails the paper.
  if (status == DDD_OK && r->boundPairId != 0) {
    status = ddd_GetPairs(model, companion, r->boundPairId, &r->bounds[0], &r->bounds[1]);
  }
  return status;
}

WORD ParseFont(Chain& c, DeviceFontRecord* r, WORD full) {
  WORD auxLength = 0;
  c.Text(r->name).Text(r->secondName).TextTable(r->substituteCount, r->substitutes);
  // Skip takes its length by value, yet sees the one just read: C++17 evaluates the call before
  // the dot ahead of the next call's arguments.
  c.TextTable(r->textCount, r->texts).U16(auxLength).Skip(auxLength).U32(r->metricSize);
  if (full) {
    c.Bytes(r->metricSize, r->metrics);
  } else {
    c.Skip(r->metricSize);
    // The size goes back to 0 so that the record doesn't announce metrics that were passed over
    // and whose pointer is null.
    r->metricSize = 0;
  }
  c.U16(r->extra);
  if (c.file->formatNumber >= 0x400) c.List(DDD_KIND_INLINE_VALUE, r->valueCount, r->values);
  return c.status;
}

WORD ParsePicture(Chain& c, PictureRecord* r, WORD full) {
  WORD auxLength = 0;
  c.U8(r->format).U16(r->width).U16(r->height).U16(auxLength).Skip(auxLength);
  // Without full the caller gets format, width and height only; dib stays null and dibSize 0.
  if (!full || c.status != DDD_OK) return c.status;
  DWORD length = 0;
  c.U32(length);
  if (c.status != DDD_OK) return c.status;
  // The length includes 14 bytes in front of the bitmap, which are skipped. A length of 1078
  // leaves a bitmap of 1064 bytes, and anything below 14 would make the subtraction wrap.
  if ((r->format != 1 && r->format != 2) || length < 14) return DDD_FAILED;
  c.Skip(14).Bytes(length - 14, r->dib);
  if (c.status != DDD_OK) return c.status;
  r->dibSize = length - 14;
  // Callers take the bitmap's size from its header alone.
  return DibHoldsItsRows(r->dib, r->dibSize, false) ? DDD_OK : DDD_FAILED;
}

WORD ParsePreset(Chain& c, PresetRecord* r) {
  WORD count = 0;
  c.Text(r->name).Skip(4).U16(count);
  if (c.status != DDD_OK || count == 0) return c.status;
  // Counts at least 5 bytes for an entry, 2 of them its ddmid, so 100 entries need 500 bytes left
  // in the file. This is checked before memory is taken for the count.
  if (ULONGLONG(c.file->cursor) + ULONGLONG(count) * 5 > c.file->size) return DDD_FAILED;
  r->entries = static_cast<PresetEntry*>(GlobalAlloc(GPTR, sizeof(PresetEntry) * count));
  if (r->entries == nullptr) return DDD_NO_MEMORY;
  // Set before the entries are read, because FreePreset walks this many. Entries not reached after
  // a failure are still zero from GPTR.
  r->count = count;
  for (WORD i = 0; i < count && c.status == DDD_OK; ++i) {
    PresetEntry& e = r->entries[i];
    // Kind and file are filled in by hand because ddd_ReadInlineValue is given only the type,
    // length, slot and owned fields.
    e.value.kind = DDD_KIND_INLINE_VALUE;
    e.value.file = c.file;
    c.U16(e.ddmid);
    if (c.status == DDD_OK) {
      c.status =
          ddd_ReadInlineValue(c.file, &e.value.type, &e.value.length, e.value.slot, &e.value.owned);
    }
  }
  return c.status;
}

WORD ParseArray(Chain& c, ArrayRecord* r) {
  c.U16(r->unused).U8(r->elementType).U16(r->elementSize).Skip(4).U16(r->count);
  if (c.status != DDD_OK) return c.status;
  // Even 65535 elements of 65535 bytes make 4294836225, which still fits the DWORD passed to
  // ddd_Skip.
  ULONGLONG bytes = ULONGLONG(r->count) * r->elementSize;
  // Elements of size 0 are refused unless the array is empty; an empty array is valid.
  if (ULONGLONG(c.file->cursor) + bytes > c.file->size || (r->count != 0 && r->elementSize == 0)) {
    return DDD_FAILED;
  }
  // Points into the file's own data, with no copy made, so the record must not be used once that
  // data is gone.
  r->elements = c.file->data + c.file->cursor;
  return ddd_Skip(c.file, static_cast<DWORD>(bytes));
}

// What a parser needs beyond the cursor: whether to read the whole record,
// and the pair to look up the pairs that records refer to.
struct ParseInput {
  WORD full;
  DescriptionFile* model;
  DescriptionFile* companion;
};

WORD ParseRule(Chain& c, ConstraintRule* r) {
  return c.Condition(r->condition)
      .U16(r->flags)
      .Text(r->text)
      .List(DDD_KIND_LINKED_CONDITION, r->conditionCount, r->conditions)
      .List(DDD_KIND_CONDITION, r->actionCount, r->actions)
      .status;
}

WORD ParsePlacement(Chain& c, PicturePlacement* r) {
  c.List(DDD_KIND_LINKED_CONDITION, r->conditionCount, r->conditions);
  // ddd_ReadPlacement is called outside the chain, so the status has to be tested here; otherwise
  // it would read on after a failed condition list.
  if (c.status == DDD_OK) c.status = ddd_ReadPlacement(c.file, &r->placement);
  return c.status;
}

WORD ParsePjl(Chain& c, PjlRecord* r) {
  c.U16(r->ddmid)
      .List(DDD_KIND_LINKED_CONDITION, r->conditionCount, r->conditions)
      .Text(r->command)
      .Text(r->valueText);
  if (c.file->formatNumber >= 0x500) c.U16(r->extra);
  return c.status;
}

WORD ParseByteString(Chain& c, ByteStringRecord* r) {
  c.List(DDD_KIND_LINKED_CONDITION, r->conditionCount, r->conditions)
      .U8(r->byte1)
      .U8(r->byte2)
      .U16(r->length);
  const DWORD length = r->length;
  return c.Bytes(length, r->bytes).status;
}

// Looks up no other record, so the pair lookups made while a paper or paper table is parsed end
// here and go one level deep.
WORD ParsePair(Chain& c, PairRecord* r) {
  if (c.status == DDD_OK) c.status = ddd_ReadNumberPair(c.file, &r->first);
  if (c.status == DDD_OK) c.status = ddd_ReadNumberPair(c.file, &r->second);
  return c.status;
}

WORD ParseOptionPicture(Chain& c, OptionPicture* r) {
  c.U16(r->picture.size).Bytes(r->picture.size, r->picture.bytes);
  // An option picture of size 0 is accepted and leaves bytes null; the bitmap check below would
  // refuse it.
  if (c.status != DDD_OK || r->picture.size == 0) return c.status;
  // These pictures are checked as icons, with half of the stated height taken as mask rows.
  return DibHoldsItsRows(r->picture.bytes, r->picture.size, true) ? DDD_OK : DDD_FAILED;
}

WORD ParseValueInfo(Chain& c, ValueInfoRecord* r) {
  c.Text(r->name).U8(r->flag);
  if (c.file->formatNumber >= 0x400) c.Text(r->text);
  return c.status;
}

WORD ParseDeviceQuery(Chain& c, DeviceQueryRecord* r) {
  c.U16(r->group).U16(r->item).U8(r->valueType).U16(r->valueSize).U8(r->queryKind).U16(r->flags);
  c.U16(r->number)
      .List(DDD_KIND_TEXT_ELEMENT, r->textCount, r->texts)
      .List(DDD_KIND_INLINE_VALUE, r->valueCount, r->values);
  // Type 1 is given 4 bytes whatever size the file states. The file's size is still read above, to
  // keep the cursor in step.
  if (r->valueType == 1) r->valueSize = 4;
  return c.status;
}

WORD ParseTripleList(Chain& c, TripleListRecord* r) {
  return c.List(DDD_KIND_LINKED_CONDITION, r->conditionCount, r->conditions)
      .List(DDD_KIND_NUMBER_TRIPLE, r->tripleCount, r->triples)
      .status;
}

// What each kind owns; the record block itself is freed by the caller.
void FreeHeader(HeaderRecord* r) {
  FreeText(r->text);
  FreeText(r->modelName);
  FreeText(r->companionName);
}

void FreeSetting(SettingRecord* r) {
  FreeText(r->name);
  FreeText(r->secondText);
  // Lists of record references are released as one plain block. Lists whose elements may own
  // memory go through ddd_FreeElementArray with their kind and count instead.
  FreeBlock(r->options);
  FreeBlock(r->conditionRules);
  FreeBlock(r->transitionRules);
}

void FreePaperTable(PaperTableRecord* r) {
  FreeText(r->name);
  FreeText(r->text);
  FreeBlock(r->keys);
  FreeBlock(r->levels);
}

void FreeRule(ConstraintRule* r) {
  // The condition is part of the rule's own block, so only what its value holds is released here.
  ddd_FreeTypedValue(&r->condition.value);
  FreeText(r->text);
  // The kind has to be the one the parser gave to Chain::List for this array, and the count the
  // one it stored.
  ddd_FreeElementArray(DDD_KIND_LINKED_CONDITION, r->conditionCount, r->conditions);
  ddd_FreeElementArray(DDD_KIND_CONDITION, r->actionCount, r->actions);
}

void FreePlacement(PicturePlacement* r) {
  ddd_FreeElementArray(DDD_KIND_LINKED_CONDITION, r->conditionCount, r->conditions);
}

void FreePaper(PaperRecord* r) { FreeText(r->name); }

void FreeFont(DeviceFontRecord* r) {
  FreeText(r->name);
  FreeText(r->secondName);
  FreeTextArray(r->substituteCount, r->substitutes);
  FreeTextArray(r->textCount, r->texts);
  FreeBlock(r->metrics);
  ddd_FreeElementArray(DDD_KIND_INLINE_VALUE, r->valueCount, r->values);
}

void FreePicture(PictureRecord* r) { FreeBlock(r->dib); }

void FreeOption(OptionRecord* r) {
  FreeText(r->name);
  FreeBlock(r->conditionRules);
  FreeBlock(r->transitionRules);
  ddd_FreeTypedValue(&r->value);
}

void FreePjl(PjlRecord* r) {
  ddd_FreeElementArray(DDD_KIND_LINKED_CONDITION, r->conditionCount, r->conditions);
  FreeText(r->command);
  FreeText(r->valueText);
}

void FreeByteString(ByteStringRecord* r) {
  ddd_FreeElementArray(DDD_KIND_LINKED_CONDITION, r->conditionCount, r->conditions);
  FreeBlock(r->bytes);
}

void FreeOptionPicture(OptionPicture* r) { FreeBlock(r->picture.bytes); }

void FreeValueInfo(ValueInfoRecord* r) {
  FreeText(r->name);
  FreeText(r->text);
}

void FreePreset(PresetRecord* r) {
  FreeText(r->name);
  if (r->entries == nullptr) return;
  // The values are released before the array because they lie inside it.
  for (WORD i = 0; i < r->count; ++i) ddd_FreeInlineValue(&r->entries[i].value);
  GlobalFree(r->entries);
}

void FreeDeviceQuery(DeviceQueryRecord* r) {
  ddd_FreeElementArray(DDD_KIND_TEXT_ELEMENT, r->textCount, r->texts);
  ddd_FreeElementArray(DDD_KIND_INLINE_VALUE, r->valueCount, r->values);
}

void FreeTripleList(TripleListRecord* r) {
  ddd_FreeElementArray(DDD_KIND_LINKED_CONDITION, r->conditionCount, r->conditions);
  ddd_FreeElementArray(DDD_KIND_NUMBER_TRIPLE, r->tripleCount, r->triples);
}

void FreePictureBlock(PictureBlockRecord* r) { FreeBlock(r->picture.bytes); }

void FreeOptionValue(OptionValueRecord* r) {
  FreeText(r->name);
  FreeBlock(r->value);
  // The picture is a separate block with a block of its own: its bytes go first, since the pointer
  // to them is lost with the picture.
  if (r->picture != nullptr) {
    FreeBlock(r->picture->picture.bytes);
    GlobalFree(r->picture);
  }
}

using ParseFn = WORD (*)(Chain&, DescriptionRecord*, const ParseInput&);
using FreeFn = void (*)(DescriptionRecord*);
using NameFn = LPCWSTR (*)(const DescriptionRecord*);

// One row per record kind: the size of its block, the first format that
// holds it, how it is read from a file (none: it is only made in memory),
// what it owns (none: the block alone) and where its name is (none: it has
// no name). A new kind is a new row.
struct KindRow {
  WORD kind;
  SIZE_T size;
  DWORD minFormat;
  ParseFn parse;
  FreeFn free;
  NameFn name;
};

// The adapters from the record types to the row's plain function types.
template <typename R, WORD (*F)(Chain&, R*)>
WORD Parse(Chain& c, DescriptionRecord* r, const ParseInput&) {
  // The cast isn't checked. A row of the table must therefore name the same record type in its
  // size, parser, free function and name, or fields are read and freed at the wrong places.
  return F(c, static_cast<R*>(r));
}
template <typename R, WORD (*F)(Chain&, R*, WORD)>
WORD ParseFull(Chain& c, DescriptionRecord* r, const ParseInput& in) {
  return F(c, static_cast<R*>(r), in.full);
}
template <typename R, WORD (*F)(Chain&, R*, DescriptionFile*, DescriptionFile*)>
WORD ParseWithPairs(Chain& c, DescriptionRecord* r, const ParseInput& in) {
  return F(c, static_cast<R*>(r), in.model, in.companion);
}
template <typename R, void (*F)(R*)>
void Free(DescriptionRecord* r) {
  F(static_cast<R*>(r));
}
template <typename R>
LPCWSTR Name(const DescriptionRecord* r) {
  return static_cast<const R*>(r)->name;
}

// FindKindRow takes the first match, so a kind may have only one row and the order of rows is
// free. A parser that stores allocated memory needs a free function that releases it.
constexpr KindRow kKindRows[] = {
    {DDD_KIND_HEADER, sizeof(HeaderRecord), 0, nullptr, Free<HeaderRecord, FreeHeader>, nullptr},
    // The description record carries 16 pointer slots after its head.
    {DDD_KIND_DESCRIPTION, sizeof(DescriptionRecord) + 16 * sizeof(void*), 0, nullptr, nullptr,
     nullptr},
    {DDD_KIND_PRINTER_SETTING, sizeof(SettingRecord), 0, Parse<SettingRecord, ParseSetting>,
     Free<SettingRecord, FreeSetting>, Name<SettingRecord>},
    {DDD_KIND_DOCUMENT_SETTING, sizeof(SettingRecord), 0, Parse<SettingRecord, ParseSetting>,
     Free<SettingRecord, FreeSetting>, Name<SettingRecord>},
    {DDD_KIND_SOURCE_TABLE, sizeof(PaperTableRecord), 0,
     ParseWithPairs<PaperTableRecord, ParsePaperTable>, Free<PaperTableRecord, FreePaperTable>,
     Name<PaperTableRecord>},
    {DDD_KIND_BIN_TABLE, sizeof(PaperTableRecord), 0,
     ParseWithPairs<PaperTableRecord, ParsePaperTable>, Free<PaperTableRecord, FreePaperTable>,
     Name<PaperTableRecord>},
    {DDD_KIND_CONDITION_RULE, sizeof(ConstraintRule), 0, Parse<ConstraintRule, ParseRule>,
     Free<ConstraintRule, FreeRule>, nullptr},
    {DDD_KIND_TRANSITION_RULE, sizeof(ConstraintRule), 0, Parse<ConstraintRule, ParseRule>,
     Free<ConstraintRule, FreeRule>, nullptr},
    {DDD_KIND_PLACEMENT, sizeof(PicturePlacement), 0, Parse<PicturePlacement, ParsePlacement>,
     Free<PicturePlacement, FreePlacement>, nullptr},
    {DDD_KIND_PAPER, sizeof(PaperRecord), 0, ParseWithPairs<PaperRecord, ParsePaper>,
     Free<PaperRecord, FreePaper>, Name<PaperRecord>},
    {DDD_KIND_DEVICE_FONT, sizeof(DeviceFontRecord), 0, ParseFull<DeviceFontRecord, ParseFont>,
     Free<DeviceFontRecord, FreeFont>, Name<DeviceFontRecord>},
    {DDD_KIND_PICTURE, sizeof(PictureRecord), 0, ParseFull<PictureRecord, ParsePicture>,
     Free<PictureRecord, FreePicture>, nullptr},
    {DDD_KIND_PRINTER_OPTION, sizeof(OptionRecord), 0, ParseFull<OptionRecord, ParseOption>,
     Free<OptionRecord, FreeOption>, Name<OptionRecord>},
    {DDD_KIND_DOCUMENT_OPTION, sizeof(OptionRecord), 0, ParseFull<OptionRecord, ParseOption>,
     Free<OptionRecord, FreeOption>, Name<OptionRecord>},
    {DDD_KIND_PJL, sizeof(PjlRecord), 0, Parse<PjlRecord, ParsePjl>, Free<PjlRecord, FreePjl>,
     nullptr},
    {DDD_KIND_BYTE_STRING, sizeof(ByteStringRecord), 0, Parse<ByteStringRecord, ParseByteString>,
     Free<ByteStringRecord, FreeByteString>, nullptr},
    {DDD_KIND_PAIR, sizeof(PairRecord), 0, Parse<PairRecord, ParsePair>, nullptr, nullptr},
    {DDD_KIND_OPTION_PICTURE, sizeof(OptionPicture), 0, Parse<OptionPicture, ParseOptionPicture>,
     Free<OptionPicture, FreeOptionPicture>, nullptr},
    {DDD_KIND_VALUE_INFO, sizeof(ValueInfoRecord), 0x200, Parse<ValueInfoRecord, ParseValueInfo>,
     Free<ValueInfoRecord, FreeValueInfo>, nullptr},
    // An array's elements point into the loaded file: nothing of its own.
    {DDD_KIND_ARRAY, sizeof(ArrayRecord), 0, Parse<ArrayRecord, ParseArray>, nullptr, nullptr},
    {DDD_KIND_PRESET, sizeof(PresetRecord), 0, Parse<PresetRecord, ParsePreset>,
     Free<PresetRecord, FreePreset>, nullptr},
    {DDD_KIND_DEVICE_QUERY, sizeof(DeviceQueryRecord), 0,
     Parse<DeviceQueryRecord, ParseDeviceQuery>, Free<DeviceQueryRecord, FreeDeviceQuery>, nullptr},
    {DDD_KIND_TRIPLE_LIST, sizeof(TripleListRecord), 0, Parse<TripleListRecord, ParseTripleList>,
     Free<TripleListRecord, FreeTripleList>, nullptr},
    {DDD_KIND_PICTURE_BLOCK, sizeof(PictureBlockRecord), 0, nullptr,
     Free<PictureBlockRecord, FreePictureBlock>, nullptr},
    {DDD_KIND_OPTION_VALUE, sizeof(OptionValueRecord), 0, nullptr,
     Free<OptionValueRecord, FreeOptionValue>, nullptr},
};

// The kind of the option records of a setting kind.
WORD OptionKindOf(WORD settingKind) {
  // Whatever isn't a printer setting is treated as a document setting, so a caller that passes an
  // option number has to pass a setting kind too.
  return settingKind == DDD_KIND_PRINTER_SETTING ? DDD_KIND_PRINTER_OPTION
                                                 : DDD_KIND_DOCUMENT_OPTION;
}

const KindRow* FindKindRow(int kind) {
  for (const KindRow& row : kKindRows) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}

}  // namespace

DescriptionRecord* ddd_AllocRecord(DescriptionFile* file, WORD kind) {
  const KindRow* row = FindKindRow(kind);
  if (row == nullptr) return nullptr;
  // GPTR gives zeroed memory, and the parsers rely on it: fields missing in older formats read as
  // 0 or null, and a half-read record can be freed.
  auto* record = static_cast<DescriptionRecord*>(GlobalAlloc(GPTR, row->size));
  if (record == nullptr) return nullptr;
  record->kind = kind;
  record->file = file;
  return record;
}

// Takes the address of the caller's record pointer, not the record. The pointer is cleared first,
// so a second call with the same variable returns DDD_FAILED instead of freeing twice.
WORD ddd_FreeRecord(void* recordRef, int kind) {
  if (recordRef == nullptr) return DDD_FAILED;
  auto& slot = *static_cast<void**>(recordRef);
  if (slot == nullptr) return DDD_FAILED;
  void* block = slot;
  slot = nullptr;
  auto* record = static_cast<DescriptionRecord*>(block);
  // With -1 the kind comes from the block itself, so it may be used only for blocks that start
  // with a record head.
  if (kind == -1) kind = record->kind;
  // Plain blocks (kind 0, or a kind that owns nothing) go as they are.
  const KindRow* row = FindKindRow(kind);
  if (row == nullptr || row->free == nullptr) {
    GlobalFree(block);
    return DDD_OK;
  }
  if (record->kind != kind) return DDD_FAILED;
  row->free(record);
  GlobalFree(record);
  return DDD_OK;
}

WORD ddd_FreeMemory(void* block) {
  FreeBlock(block);
  // Returns 1 even for null. This is not a DDD_ status, where success is 0.
  return 1;
}

// Returns 1 after freeing and 0 when the count is 0 or the array null, in which case nothing is
// freed.
WORD ddd_FreeRecordArray(WORD count, void* array) {
  if (count == 0 || array == nullptr) return 0;
  auto* entries = static_cast<BYTE*>(array);
  for (WORD i = 0; i < count; ++i) {
    void* block = nullptr;
    // Entries are 16 bytes apart and begin with a pointer, so entry 2 has its pointer at byte 32.
    // Only the block pointed to is freed, not anything a record in it might own.
    std::memcpy(&block, entries + SIZE_T(i) * 16, sizeof block);
    FreeBlock(block);
  }
  GlobalFree(array);
  return 1;
}

// The file's cursor must stand at the start of the record, as the locating functions leave it. The
// head is read here, the rest by the kind's parser, and the caller owns the result and frees it
// with ddd_FreeRecord.
WORD ddd_ParseRecord(WORD full, DescriptionFile* file, DescriptionFile* model,
                     DescriptionFile* companion, WORD kind, DescriptionRecord** record) {
  if (record == nullptr) return DDD_FAILED;
  *record = nullptr;
  const KindRow* row = FindKindRow(kind);
  // Kinds that have no parser are made only in memory, so asking to read one from a file fails
  // before anything is allocated.
  if (file == nullptr || file->loaded == nullptr || row == nullptr || row->parse == nullptr)
    return DDD_FAILED;
  DescriptionRecord* made = ddd_AllocRecord(file, kind);
  if (made == nullptr) return DDD_NO_MEMORY;
  WORD status = ddd_Skip(file, 4);
  if (status == DDD_OK) status = ddd_ReadU16(file, &made->id);
  if (status == DDD_OK && file->formatNumber < row->minFormat) status = DDD_FAILED;
  if (status == DDD_OK) {
    Chain chain{file};
    status = row->parse(chain, made, ParseInput{full, model, companion});
  }
  if (status != DDD_OK) {
    // Releases whatever the parser had stored before it failed. The caller's pointer was cleared
    // at the start and stays null.
    ddd_FreeRecord(&made, kind);
    return status;
  }
  *record = made;
  return DDD_OK;
}

// Locating sets the cursor in one of the two files and tells which one; parsing then reads from
// that cursor, so no other read may come between the two steps.
WORD ddd_GetRecord(WORD full, DescriptionFile* model, DescriptionFile* companion, WORD kind,
                   WORD id, WORD option, DescriptionRecord** record) {
  if (record == nullptr) return DDD_FAILED;
  *record = nullptr;
  WORD selector = 0;
  WORD status =
      ddd_LocateRecordOrOption(model, companion, DDD_FILE_MODEL, kind, id, option, &selector);
  if (status != DDD_OK) return status;
  // With an option number, kind and id name the setting, but the record found is one of its
  // options and needs the option parser.
  WORD parsedKind = option == 0 ? kind : OptionKindOf(kind);
  DescriptionFile* holder = selector == DDD_FILE_MODEL ? model : companion;
  status = ddd_ParseRecord(full, holder, model, companion, parsedKind, record);
  if (status == DDD_OK) (*record)->selector = selector;
  return status;
}

WORD ddd_GetRecordById(WORD full, DescriptionFile* model, DescriptionFile* companion, WORD kind,
                       WORD id, WORD option, DescriptionRecord** record) {
  return ddd_GetRecord(full, model, companion, kind, id, option, record);
}

WORD ddd_GetRecordByIndex(WORD full, DescriptionFile* model, DescriptionFile* companion, WORD kind,
                          WORD position, DescriptionRecord** record) {
  if (record == nullptr) return DDD_FAILED;
  *record = nullptr;
  // Positions count from 1, so 0 is refused.
  if (position == 0) return DDD_FAILED;
  WORD selector = 0;
  WORD status = ddd_LocateRecord(DDD_BY_POSITION, model, companion, DDD_FILE_MODEL, kind, position,
                                 &selector);
  if (status != DDD_OK) return status;
  status = ddd_ParseRecord(full, selector == DDD_FILE_MODEL ? model : companion, model, companion,
                           kind, record);
  if (status == DDD_OK) (*record)->selector = selector;
  return status;
}

// Copies both pairs out and frees the record, so the caller has nothing to release. Either output
// may be null if it isn't wanted, and on failure both keep their old values.
WORD ddd_GetPairs(DescriptionFile* model, DescriptionFile* companion, WORD id, NumberPair* first,
                  NumberPair* second) {
  DescriptionRecord* record = nullptr;
  WORD status = ddd_GetRecord(0, model, companion, DDD_KIND_PAIR, id, 0, &record);
  if (status != DDD_OK) return status;
  auto* pair = static_cast<PairRecord*>(record);
  if (first != nullptr) *first = pair->first;
  if (second != nullptr) *second = pair->second;
  ddd_FreeRecord(&record, DDD_KIND_PAIR);
  return DDD_OK;
}

// The text still belongs to the record and must not be freed or used after ddd_FreeRecord. Null
// comes back for a kind without a name in its row.
LPCWSTR ddd_GetRecordName(const DescriptionRecord* record) {
  if (record == nullptr) return nullptr;
  const KindRow* row = FindKindRow(record->kind);
  return row == nullptr || row->name == nullptr ? nullptr : row->name(record);
}

WORD ddd_ReadRecordName(DescriptionFile* file, WORD kind, LPWSTR* text) {
  if (text == nullptr) return DDD_FAILED;
  *text = nullptr;
  const KindRow* row = FindKindRow(kind);
  if (row == nullptr || row->name == nullptr) return DDD_FAILED;
  WORD length = 0;
  // Passes the 4 bytes and the 2-byte id that ddd_ParseRecord also reads first. This works only
  // while every kind with a name in its row stores that name as its first field.
  WORD status = ddd_Skip(file, 6);
  if (status == DDD_OK) status = ddd_ReadU16(file, &length);
  if (status != DDD_OK) return status;
  // An empty name is reported as DDD_NOT_FOUND and the text stays null.
  if (length == 0) return DDD_NOT_FOUND;
  DWORD bytes = length;
  return ddd_ReadText(file, text, &bytes);
}

WORD ddd_GetRecordString(DescriptionFile* model, DescriptionFile* companion, WORD kind, WORD id,
                         WORD option, LPWSTR* text) {
  if (id == 0 || text == nullptr) return DDD_FAILED;
  *text = nullptr;
  WORD selector = 0;
  WORD status =
      ddd_LocateRecordOrOption(model, companion, DDD_FILE_MODEL, kind, id, option, &selector);
  if (status != DDD_OK) return status;
  WORD nameKind = option == 0 ? kind : OptionKindOf(kind);
  // Reads just the name at the cursor set by the lookup above, without building the record. The
  // caller owns the text.
  return ddd_ReadRecordName(selector == DDD_FILE_MODEL ? model : companion, nameKind, text);
}

WORD ddd_GetLinkedRecord(WORD full, DescriptionFile* model, DescriptionFile* companion,
                         const DescriptionRecord* option, WORD* kind, DescriptionRecord** record) {
  if (record == nullptr) return DDD_FAILED;
  *record = nullptr;
  // The kind is tested because the cast below is unchecked, and only the two option kinds are
  // OptionRecord blocks with a link.
  if (option == nullptr || kind == nullptr ||
      (option->kind != DDD_KIND_PRINTER_OPTION && option->kind != DDD_KIND_DOCUMENT_OPTION))
    return DDD_FAILED;
  auto* o = static_cast<const OptionRecord*>(option);
  *kind = o->linkedKind;
  return ddd_GetRecord(full, model, companion, o->linkedKind, o->linkedId, 0, record);
}
