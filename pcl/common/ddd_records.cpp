// Records: allocation and freeing by kind, the parser of every stored kind,
// and getting a record by id, position or option. Parsers gate fields on
// the format number of the file that holds the record.
#include "ddd_internal.h"

#include <cstring>

namespace {

void FreeText(LPWSTR& text) {
  if (text != nullptr) GlobalFree(text);
  text = nullptr;
}

void FreeBlock(void* block) {
  if (block != nullptr) GlobalFree(block);
}

void FreeTextArray(WORD count, LPWSTR* texts) {
  if (texts == nullptr) return;
  for (WORD i = 0; i < count; ++i) FreeText(texts[i]);
  GlobalFree(texts);
}

SIZE_T RecordSize(WORD kind) {
  switch (kind) {
    case 1:
      return sizeof(HeaderRecord);
    case 2:
      return sizeof(DescriptionRecord) + 16 * sizeof(void*);
    case 3:
    case 4:
      return sizeof(SettingRecord);
    case 5:
    case 6:
      return sizeof(PaperTableRecord);
    case 7:
    case 8:
      return sizeof(ConstraintRule);
    case 9:
      return sizeof(PicturePlacement);
    case 10:
      return sizeof(PaperRecord);
    case 11:
      return sizeof(DeviceFontRecord);
    case 12:
      return sizeof(PictureRecord);
    case 13:
    case 14:
      return sizeof(OptionRecord);
    case 15:
      return sizeof(PjlRecord);
    case 16:
      return sizeof(ByteStringRecord);
    case 17:
      return sizeof(PairRecord);
    case 18:
      return sizeof(OptionPicture);
    case 19:
      return sizeof(ValueInfoRecord);
    case 20:
      return sizeof(ArrayRecord);
    case 21:
      return sizeof(PresetRecord);
    case 22:
      return sizeof(DeviceQueryRecord);
    case 23:
      return sizeof(TripleListRecord);
    case 522:
      return sizeof(PictureBlockRecord);
    case 523:
      return sizeof(OptionValueRecord);
    default:
      return 0;
  }
}

// What each kind owns; the record block itself is freed by the caller.
void FreeOwned(DescriptionRecord* record) {
  switch (record->kind) {
    case 1: {
      auto* r = static_cast<HeaderRecord*>(record);
      FreeText(r->text);
      FreeText(r->modelName);
      FreeText(r->companionName);
      break;
    }
    case 3:
    case 4: {
      auto* r = static_cast<SettingRecord*>(record);
      FreeText(r->name);
      FreeText(r->secondText);
      FreeBlock(r->options);
      FreeBlock(r->conditionRules);
      FreeBlock(r->transitionRules);
      break;
    }
    case 5:
    case 6: {
      auto* r = static_cast<PaperTableRecord*>(record);
      FreeText(r->name);
      FreeText(r->text);
      FreeBlock(r->keys);
      FreeBlock(r->levels);
      break;
    }
    case 7:
    case 8: {
      auto* r = static_cast<ConstraintRule*>(record);
      ddd_FreeTypedValue(&r->condition.value);
      FreeText(r->text);
      ddd_FreeElementArray(521, r->conditionCount, r->conditions);
      ddd_FreeElementArray(517, r->actionCount, r->actions);
      break;
    }
    case 9: {
      auto* r = static_cast<PicturePlacement*>(record);
      ddd_FreeElementArray(521, r->conditionCount, r->conditions);
      break;
    }
    case 10:
      FreeText(static_cast<PaperRecord*>(record)->name);
      break;
    case 11: {
      auto* r = static_cast<DeviceFontRecord*>(record);
      FreeText(r->name);
      FreeText(r->secondName);
      FreeTextArray(r->substituteCount, r->substitutes);
      FreeTextArray(r->textCount, r->texts);
      FreeBlock(r->metrics);
      ddd_FreeElementArray(527, r->valueCount, r->values);
      break;
    }
    case 12:
      FreeBlock(static_cast<PictureRecord*>(record)->dib);
      break;
    case 13:
    case 14: {
      auto* r = static_cast<OptionRecord*>(record);
      FreeText(r->name);
      FreeBlock(r->conditionRules);
      FreeBlock(r->transitionRules);
      ddd_FreeTypedValue(&r->value);
      break;
    }
    case 15: {
      auto* r = static_cast<PjlRecord*>(record);
      ddd_FreeElementArray(521, r->conditionCount, r->conditions);
      FreeText(r->command);
      FreeText(r->valueText);
      break;
    }
    case 16: {
      auto* r = static_cast<ByteStringRecord*>(record);
      ddd_FreeElementArray(521, r->conditionCount, r->conditions);
      FreeBlock(r->bytes);
      break;
    }
    case 18:
      FreeBlock(static_cast<OptionPicture*>(record)->picture.bytes);
      break;
    case 19: {
      auto* r = static_cast<ValueInfoRecord*>(record);
      FreeText(r->name);
      FreeText(r->text);
      break;
    }
    case 21: {
      auto* r = static_cast<PresetRecord*>(record);
      FreeText(r->name);
      if (r->entries != nullptr) {
        for (WORD i = 0; i < r->count; ++i) ddd_FreeInlineValue(&r->entries[i].value);
        GlobalFree(r->entries);
      }
      break;
    }
    case 22: {
      auto* r = static_cast<DeviceQueryRecord*>(record);
      ddd_FreeElementArray(520, r->textCount, r->texts);
      ddd_FreeElementArray(527, r->valueCount, r->values);
      break;
    }
    case 23: {
      auto* r = static_cast<TripleListRecord*>(record);
      ddd_FreeElementArray(521, r->conditionCount, r->conditions);
      ddd_FreeElementArray(526, r->tripleCount, r->triples);
      break;
    }
    case 517:
      ddd_FreeTypedValue(&static_cast<ConditionRecord*>(record)->condition.value);
      break;
    case 522:
      FreeBlock(static_cast<PictureBlockRecord*>(record)->picture.bytes);
      break;
    case 523: {
      auto* r = static_cast<OptionValueRecord*>(record);
      FreeText(r->name);
      FreeBlock(r->value);
      if (r->picture != nullptr) {
        FreeBlock(r->picture->picture.bytes);
        GlobalFree(r->picture);
      }
      break;
    }
    default:
      break;
  }
}

// Readers that chain: each runs only while the status is still 0.
struct Chain {
  DescriptionFile* file;
  WORD status = DDD_OK;

  Chain& U8(BYTE& v) {
    if (status == DDD_OK) status = ddd_ReadU8(file, &v);
    return *this;
  }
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
  template <typename T>
  Chain& List(WORD kind, WORD& count, T*& array) {
    if (status == DDD_OK) {
      void* block = nullptr;
      status = ddd_ReadElementList(kind, file, &count, &block);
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
  Chain& Condition(::Condition& condition) {
    if (status == DDD_OK) status = ddd_ReadCondition(file, &condition);
    return *this;
  }
  // A block of n bytes copied from the file; n checked first.
  Chain& Bytes(DWORD n, BYTE*& block) {
    if (status != DDD_OK || n == 0) return *this;
    if (ULONGLONG(file->cursor) + n > file->size) {
      status = DDD_FAILED;
      return *this;
    }
    block = static_cast<BYTE*>(GlobalAlloc(GPTR, n));
    status = block == nullptr ? DDD_NO_MEMORY : ddd_Read(file, block, n);
    return *this;
  }
  // u16 count, count u16 lengths, then the texts.
  Chain& TextTable(WORD& count, LPWSTR*& texts) {
    WORD n = 0;
    U16(n);
    if (status != DDD_OK || n == 0) return *this;
    if (n > 8191 || ULONGLONG(file->cursor) + ULONGLONG(n) * 2 > file->size) {
      status = DDD_FAILED;
      return *this;
    }
    WORD lengths[8191];
    for (WORD i = 0; i < n; ++i) U16(lengths[i]);
    if (status != DDD_OK) return *this;
    texts = static_cast<LPWSTR*>(GlobalAlloc(GPTR, sizeof(LPWSTR) * n));
    if (texts == nullptr) {
      status = DDD_NO_MEMORY;
      return *this;
    }
    count = n;
    for (WORD i = 0; i < n && status == DDD_OK; ++i) {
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
  if (h.biSize < sizeof h || h.biSize > size || h.biWidth < 0) return false;
  ULONGLONG rows = h.biHeight < 0 ? ULONGLONG(-LONGLONG(h.biHeight)) : ULONGLONG(h.biHeight);
  ULONGLONG colours = h.biClrUsed != 0 ? h.biClrUsed : h.biBitCount <= 8 ? 1ULL << h.biBitCount : 0;
  ULONGLONG need = h.biSize + colours * 4;
  if (h.biCompression == BI_BITFIELDS && h.biSize == sizeof h) need += 3 * 4;
  if (h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS) {
    if (h.biBitCount == 0 || h.biBitCount > 32) return false;
    auto stride = [&](ULONGLONG bits) { return (ULONGLONG(h.biWidth) * bits + 31) / 32 * 4; };
    ULONGLONG colourRows = withMask ? rows / 2 : rows;
    need += stride(h.biBitCount) * colourRows + stride(1) * (rows - colourRows);
  } else {
    need += h.biSizeImage;
  }
  return need <= size;
}

WORD ParseSetting(Chain& c, SettingRecord* r) {
  c.Text(r->name).U8(r->listStyle).U16(r->defaultPosition).U16(r->reference);
  c.List(515, r->optionCount, r->options).List(515, r->conditionRuleCount, r->conditionRules);
  c.List(515, r->transitionRuleCount, r->transitionRules).U16(r->pictureId);
  if (c.file->formatNumber >= 0x400) c.Text(r->secondText);
  return c.status;
}

WORD ParseOption(Chain& c, OptionRecord* r, WORD full) {
  c.Text(r->name).U16(r->linkedKind).U16(r->linkedId);
  if (full) {
    c.U16(r->pairId).List(515, r->conditionRuleCount, r->conditionRules);
    c.List(515, r->transitionRuleCount, r->transitionRules);
  } else {
    c.Skip(2).SkipList().SkipList();
  }
  return c.Value(r->value).U16(r->pictureId).status;
}

WORD ParsePaperTable(Chain& c, PaperTableRecord* r, DescriptionFile* model,
                     DescriptionFile* companion) {
  c.Text(r->name).U16(r->pairId).U16(r->code);
  c.List(515, r->keyCount, r->keys).List(515, r->levelCount, r->levels);
  if (c.file->formatNumber >= 0x200) c.U8(r->flag);
  if (c.file->formatNumber >= 0x400) c.Text(r->text);
  if (c.status != DDD_OK) return c.status;
  return ddd_GetPairs(model, companion, r->pairId, &r->first, &r->second);
}

WORD ParsePaper(Chain& c, PaperRecord* r, DescriptionFile* model, DescriptionFile* companion) {
  WORD sizeId = 0, printableId = 0, marginId = 0;
  c.Text(r->name)
      .U8(r->auxByte)
      .U16(sizeId)
      .U16(printableId)
      .U16(marginId)
      .U16(r->mediaSize)
      .U16(r->auxWord);
  if (c.file->formatNumber >= 0x200) c.U8(r->fitMode).U16(r->boundPairId);
  if (c.file->formatNumber >= 0x500) c.U16(r->extra);
  if (c.status != DDD_OK) return c.status;
  WORD status = ddd_GetPairs(model, companion, sizeId, &r->size, &r->maxSize);
  if (status == DDD_OK)
    status = ddd_GetPairs(model, companion, printableId, &r->printable, &r->maxPrintable);
  if (status == DDD_OK)
    status = ddd_GetPairs(model, companion, marginId, &r->margins[0], &r->margins[1]);
  if (status == DDD_OK && r->boundPairId != 0) {
    status = ddd_GetPairs(model, companion, r->boundPairId, &r->bounds[0], &r->bounds[1]);
  }
  return status;
}

WORD ParseFont(Chain& c, DeviceFontRecord* r, WORD full) {
  WORD auxLength = 0;
  c.Text(r->name).Text(r->secondName).TextTable(r->substituteCount, r->substitutes);
  c.TextTable(r->textCount, r->texts).U16(auxLength).Skip(auxLength).U32(r->metricSize);
  if (full) {
    c.Bytes(r->metricSize, r->metrics);
  } else {
    c.Skip(r->metricSize);
    r->metricSize = 0;
  }
  c.U16(r->extra);
  if (c.file->formatNumber >= 0x400) c.List(527, r->valueCount, r->values);
  return c.status;
}

WORD ParsePicture(Chain& c, PictureRecord* r, WORD full) {
  WORD auxLength = 0;
  c.U8(r->format).U16(r->width).U16(r->height).U16(auxLength).Skip(auxLength);
  if (!full || c.status != DDD_OK) return c.status;
  DWORD length = 0;
  c.U32(length);
  if (c.status != DDD_OK) return c.status;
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
  if (ULONGLONG(c.file->cursor) + ULONGLONG(count) * 5 > c.file->size) return DDD_FAILED;
  r->entries = static_cast<PresetEntry*>(GlobalAlloc(GPTR, sizeof(PresetEntry) * count));
  if (r->entries == nullptr) return DDD_NO_MEMORY;
  r->count = count;
  for (WORD i = 0; i < count && c.status == DDD_OK; ++i) {
    PresetEntry& e = r->entries[i];
    e.value.kind = 527;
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
  ULONGLONG bytes = ULONGLONG(r->count) * r->elementSize;
  if (ULONGLONG(c.file->cursor) + bytes > c.file->size || (r->count != 0 && r->elementSize == 0)) {
    return DDD_FAILED;
  }
  r->elements = c.file->data + c.file->cursor;
  return ddd_Skip(c.file, static_cast<DWORD>(bytes));
}

WORD ParseFields(WORD full, DescriptionRecord* record, DescriptionFile* model,
                 DescriptionFile* companion) {
  Chain c{record->file};
  switch (record->kind) {
    case 3:
    case 4:
      return ParseSetting(c, static_cast<SettingRecord*>(record));
    case 5:
    case 6:
      return ParsePaperTable(c, static_cast<PaperTableRecord*>(record), model, companion);
    case 7:
    case 8: {
      auto* r = static_cast<ConstraintRule*>(record);
      return c.Condition(r->condition)
          .U16(r->flags)
          .Text(r->text)
          .List(521, r->conditionCount, r->conditions)
          .List(517, r->actionCount, r->actions)
          .status;
    }
    case 9: {
      auto* r = static_cast<PicturePlacement*>(record);
      c.List(521, r->conditionCount, r->conditions);
      if (c.status == DDD_OK) c.status = ddd_ReadPlacement(c.file, &r->placement);
      return c.status;
    }
    case 10:
      return ParsePaper(c, static_cast<PaperRecord*>(record), model, companion);
    case 11:
      return ParseFont(c, static_cast<DeviceFontRecord*>(record), full);
    case 12:
      return ParsePicture(c, static_cast<PictureRecord*>(record), full);
    case 13:
    case 14:
      return ParseOption(c, static_cast<OptionRecord*>(record), full);
    case 15: {
      auto* r = static_cast<PjlRecord*>(record);
      c.U16(r->ddmid)
          .List(521, r->conditionCount, r->conditions)
          .Text(r->command)
          .Text(r->valueText);
      if (c.file->formatNumber >= 0x500) c.U16(r->extra);
      return c.status;
    }
    case 16: {
      auto* r = static_cast<ByteStringRecord*>(record);
      DWORD length = 0;
      c.List(521, r->conditionCount, r->conditions).U8(r->byte1).U8(r->byte2).U16(r->length);
      length = r->length;
      return c.Bytes(length, r->bytes).status;
    }
    case 17: {
      auto* r = static_cast<PairRecord*>(record);
      if (c.status == DDD_OK) c.status = ddd_ReadNumberPair(c.file, &r->first);
      if (c.status == DDD_OK) c.status = ddd_ReadNumberPair(c.file, &r->second);
      return c.status;
    }
    case 18: {
      auto* r = static_cast<OptionPicture*>(record);
      c.U16(r->picture.size).Bytes(r->picture.size, r->picture.bytes);
      if (c.status != DDD_OK || r->picture.size == 0) return c.status;
      return DibHoldsItsRows(r->picture.bytes, r->picture.size, true) ? DDD_OK : DDD_FAILED;
    }
    case 19: {
      if (c.file->formatNumber < 0x200) return DDD_FAILED;
      auto* r = static_cast<ValueInfoRecord*>(record);
      c.Text(r->name).U8(r->flag);
      if (c.file->formatNumber >= 0x400) c.Text(r->text);
      return c.status;
    }
    case 20:
      return ParseArray(c, static_cast<ArrayRecord*>(record));
    case 21:
      return ParsePreset(c, static_cast<PresetRecord*>(record));
    case 22: {
      auto* r = static_cast<DeviceQueryRecord*>(record);
      c.U16(r->group)
          .U16(r->item)
          .U8(r->valueType)
          .U16(r->valueSize)
          .U8(r->queryKind)
          .U16(r->flags);
      c.U16(r->number).List(520, r->textCount, r->texts).List(527, r->valueCount, r->values);
      if (r->valueType == 1) r->valueSize = 4;
      return c.status;
    }
    case 23: {
      auto* r = static_cast<TripleListRecord*>(record);
      return c.List(521, r->conditionCount, r->conditions)
          .List(526, r->tripleCount, r->triples)
          .status;
    }
    default:
      return DDD_FAILED;
  }
}

}  // namespace

DescriptionRecord* ddd_AllocRecord(DescriptionFile* file, WORD kind) {
  SIZE_T size = RecordSize(kind);
  if (size == 0) return nullptr;
  auto* record = static_cast<DescriptionRecord*>(GlobalAlloc(GPTR, size));
  if (record == nullptr) return nullptr;
  record->kind = kind;
  record->file = file;
  return record;
}

WORD ddd_FreeRecord(void* recordRef, int kind) {
  if (recordRef == nullptr) return DDD_FAILED;
  auto& slot = *static_cast<void**>(recordRef);
  if (slot == nullptr) return DDD_FAILED;
  void* block = slot;
  slot = nullptr;
  auto* record = static_cast<DescriptionRecord*>(block);
  if (kind == -1) kind = record->kind;
  // Plain blocks, kinds without a routine of their own and kind 17.
  if (kind == 0 || kind == 17 || RecordSize(static_cast<WORD>(kind)) == 0 || kind == 2 ||
      kind == 20) {
    GlobalFree(block);
    return DDD_OK;
  }
  if (record->kind != kind) return DDD_FAILED;
  FreeOwned(record);
  GlobalFree(record);
  return DDD_OK;
}

WORD ddd_FreeMemory(void* block) {
  FreeBlock(block);
  return 1;
}

WORD ddd_FreeRecordArray(WORD count, void* array) {
  if (count == 0 || array == nullptr) return 0;
  auto* entries = static_cast<BYTE*>(array);
  for (WORD i = 0; i < count; ++i) {
    void* block = nullptr;
    std::memcpy(&block, entries + SIZE_T(i) * 16, sizeof block);
    FreeBlock(block);
  }
  GlobalFree(array);
  return 1;
}

WORD ddd_ParseRecord(WORD full, DescriptionFile* file, DescriptionFile* model,
                     DescriptionFile* companion, WORD kind, DescriptionRecord** record) {
  if (record == nullptr) return DDD_FAILED;
  *record = nullptr;
  if (file == nullptr || file->loaded == nullptr || kind < 3 || kind > 23) return DDD_FAILED;
  DescriptionRecord* made = ddd_AllocRecord(file, kind);
  if (made == nullptr) return DDD_NO_MEMORY;
  WORD status = ddd_Skip(file, 4);
  if (status == DDD_OK) status = ddd_ReadU16(file, &made->id);
  if (status == DDD_OK) status = ParseFields(full, made, model, companion);
  if (status != DDD_OK) {
    ddd_FreeRecord(&made, kind);
    return status;
  }
  *record = made;
  return DDD_OK;
}

WORD ddd_GetRecord(WORD full, DescriptionFile* model, DescriptionFile* companion, WORD kind,
                   WORD id, WORD option, DescriptionRecord** record) {
  if (record == nullptr) return DDD_FAILED;
  *record = nullptr;
  WORD selector = 0;
  WORD status =
      ddd_LocateRecordOrOption(model, companion, DDD_FILE_MODEL, kind, id, option, &selector);
  if (status != DDD_OK) return status;
  WORD parsedKind = option == 0 ? kind : (kind == 3 ? 13 : 14);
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

WORD ddd_GetPairs(DescriptionFile* model, DescriptionFile* companion, WORD id, NumberPair* first,
                  NumberPair* second) {
  DescriptionRecord* record = nullptr;
  WORD status = ddd_GetRecord(0, model, companion, 17, id, 0, &record);
  if (status != DDD_OK) return status;
  auto* pair = static_cast<PairRecord*>(record);
  if (first != nullptr) *first = pair->first;
  if (second != nullptr) *second = pair->second;
  ddd_FreeRecord(&record, 17);
  return DDD_OK;
}

LPCWSTR ddd_GetRecordName(const DescriptionRecord* record) {
  if (record == nullptr) return nullptr;
  switch (record->kind) {
    case 3:
    case 4:
      return static_cast<const SettingRecord*>(record)->name;
    case 5:
    case 6:
      return static_cast<const PaperTableRecord*>(record)->name;
    case 10:
      return static_cast<const PaperRecord*>(record)->name;
    case 11:
      return static_cast<const DeviceFontRecord*>(record)->name;
    case 13:
    case 14:
      return static_cast<const OptionRecord*>(record)->name;
    default:
      return nullptr;
  }
}

WORD ddd_ReadRecordName(DescriptionFile* file, WORD kind, LPWSTR* text) {
  if (text == nullptr) return DDD_FAILED;
  *text = nullptr;
  bool named = (kind >= 3 && kind <= 6) || kind == 10 || kind == 11 || kind == 13 || kind == 14;
  if (!named) return DDD_FAILED;
  WORD length = 0;
  WORD status = ddd_Skip(file, 6);
  if (status == DDD_OK) status = ddd_ReadU16(file, &length);
  if (status != DDD_OK) return status;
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
  WORD nameKind = option == 0 ? kind : (kind == 3 ? 13 : 14);
  return ddd_ReadRecordName(selector == DDD_FILE_MODEL ? model : companion, nameKind, text);
}

WORD ddd_GetLinkedRecord(WORD full, DescriptionFile* model, DescriptionFile* companion,
                         const DescriptionRecord* option, WORD* kind, DescriptionRecord** record) {
  if (record == nullptr) return DDD_FAILED;
  *record = nullptr;
  if (option == nullptr || kind == nullptr || (option->kind != 13 && option->kind != 14))
    return DDD_FAILED;
  auto* o = static_cast<const OptionRecord*>(option);
  *kind = o->linkedKind;
  return ddd_GetRecord(full, model, companion, o->linkedKind, o->linkedId, 0, record);
}
