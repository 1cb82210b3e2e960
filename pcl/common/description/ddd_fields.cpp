// Readers of the field encodings shared by the record kinds: counted
// texts, typed values, element lists and array references. Every count and
// length is checked against the bytes left in the file before anything is
// allocated or read.
#include "description/ddd_internal.h"

#include "ddmid.h"

#include <cstring>

namespace {

// Decodes fields at the file's cursor into memory structures, each reader leaving the cursor
// behind what it consumed. Lists are driven by a table that pairs every element kind with its
// reader and its release routine, so reading and freeing stay in step. A typed value either owns a
// heap block or points into the loaded file, and its owned flag decides what the free routines do.
// Array references are read as plain values first and resolved to their elements by a separate
// later call.
bool Remaining(const DescriptionFile* file, ULONGLONG bytes) {
  return ULONGLONG(file->cursor) + bytes <= file->size;
}

// GPTR memory comes zeroed. Cleaning up a half-read list relies on that: pointers and owned flags
// not yet read are null and FALSE.
void* Alloc(SIZE_T bytes) { return GlobalAlloc(GPTR, bytes); }

// This and the following adapters give the typed readers the one signature the element table calls
// through.
WORD ReadRef(DescriptionFile* file, BYTE* at) {
  return ddd_ReadRef(file, reinterpret_cast<RecordRef*>(at));
}
WORD ReadCondition(DescriptionFile* file, BYTE* at) {
  return ddd_ReadCondition(file, reinterpret_cast<Condition*>(at));
}
WORD ReadPlacement(DescriptionFile* file, BYTE* at) {
  return ddd_ReadPlacement(file, reinterpret_cast<Placement*>(at));
}
WORD ReadNumberPair(DescriptionFile* file, BYTE* at) {
  return ddd_ReadNumberPair(file, reinterpret_cast<NumberPair*>(at));
}
WORD ReadTextElement(DescriptionFile* file, BYTE* at) {
  return ddd_ReadCountedText(file, &reinterpret_cast<TextElement*>(at)->text);
}
WORD ReadLinkedCondition(DescriptionFile* file, BYTE* at) {
  auto* e = reinterpret_cast<LinkedCondition*>(at);
  WORD status = ddd_ReadCondition(file, &e->condition);
  if (status == DDD_OK) status = ddd_ReadU8(file, &e->link);
  return status;
}
WORD ReadNumberTriple(DescriptionFile* file, BYTE* at) {
  auto* e = reinterpret_cast<NumberTriple*>(at);
  WORD status = ddd_ReadU16(file, &e->a);
  if (status == DDD_OK) status = ddd_ReadU16(file, &e->b);
  if (status == DDD_OK) status = ddd_ReadU16(file, &e->c);
  return status;
}
WORD ReadInlineValue(DescriptionFile* file, BYTE* at) {
  auto* e = reinterpret_cast<InlineValue*>(at);
  return ddd_ReadInlineValue(file, &e->type, &e->length, e->slot, &e->owned);
}

void FreeCondition(BYTE* at) { ddd_FreeTypedValue(&reinterpret_cast<Condition*>(at)->value); }
void FreeLinkedCondition(BYTE* at) {
  ddd_FreeTypedValue(&reinterpret_cast<LinkedCondition*>(at)->condition.value);
}
void FreeTextElement(BYTE* at) {
  auto* e = reinterpret_cast<TextElement*>(at);
  if (e->text != nullptr) GlobalFree(e->text);
}
void FreeInlineValue(BYTE* at) { ddd_FreeInlineValue(reinterpret_cast<InlineValue*>(at)); }

// One row per element kind of the lists inside records: the smallest size
// an element takes in the file (to check a count before allocating), the
// size of its in-memory element, how it is read and what it owns (none:
// nothing but its place in the array).
struct ElementRow {
  WORD kind;
  // For example, a condition takes at least 8 bytes: number 2, op 1, ddmid 2, then a value's type
  // 1 and length 2 with no payload. A linked condition adds its link byte, making 9.
  DWORD storedMinimum;
  SIZE_T size;
  WORD (*read)(DescriptionFile*, BYTE*);
  void (*free)(BYTE*);
};

constexpr ElementRow kElementRows[] = {
    {DDD_KIND_RECORD_REF, 2, sizeof(RecordRef), ReadRef, nullptr},
    {DDD_KIND_CONDITION, 8, sizeof(Condition), ReadCondition, FreeCondition},
    {DDD_KIND_PLACEMENT_ELEMENT, 6, sizeof(Placement), ReadPlacement, nullptr},
    {DDD_KIND_NUMBER_PAIR, 4, sizeof(NumberPair), ReadNumberPair, nullptr},
    {DDD_KIND_TEXT_ELEMENT, 2, sizeof(TextElement), ReadTextElement, FreeTextElement},
    {DDD_KIND_LINKED_CONDITION, 9, sizeof(LinkedCondition), ReadLinkedCondition,
     FreeLinkedCondition},
    {DDD_KIND_NUMBER_TRIPLE, 6, sizeof(NumberTriple), ReadNumberTriple, nullptr},
    {DDD_KIND_INLINE_VALUE, 3, sizeof(InlineValue), ReadInlineValue, FreeInlineValue},
};

const ElementRow* FindElementRow(WORD kind) {
  for (const ElementRow& row : kElementRows) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}

// Fills the common head before the row's reader runs, because several readers, such as those for
// references, texts and triples, set only their own fields. The element types must therefore begin
// with ElementHead.
WORD ReadElement(WORD kind, DescriptionFile* file, BYTE* at) {
  auto* head = reinterpret_cast<ElementHead*>(at);
  head->kind = kind;
  head->file = file;
  const ElementRow* row = FindElementRow(kind);
  return row != nullptr ? row->read(file, at) : DDD_FAILED;
}

}  // namespace

// Leaves a value borrowed from the file's bytes alone. The reset makes a second call harmless;
// type and length are kept.
void ddd_FreeTypedValue(TypedValue* value) {
  if (value->owned && value->value != nullptr) GlobalFree(value->value);
  value->value = nullptr;
  value->owned = FALSE;
}

void ddd_FreeInlineValue(InlineValue* value) {
  if (value->owned) {
    LPWSTR text = nullptr;
    // When owned, the slot's bytes hold a text pointer rather than the value itself, as
    // ddd_ReadInlineValue stored it.
    std::memcpy(&text, value->slot, sizeof text);
    if (text != nullptr) GlobalFree(text);
  }
  std::memset(value->slot, 0, sizeof value->slot);
  value->owned = FALSE;
}

// The count must cover each element that may own memory, including one whose read failed. For a
// kind without a row only the array itself is freed.
void ddd_FreeElementArray(WORD kind, WORD count, void* array) {
  if (array == nullptr) return;
  auto* bytes = static_cast<BYTE*>(array);
  const ElementRow* row = FindElementRow(kind);
  if (row != nullptr && row->free != nullptr) {
    for (WORD i = 0; i < count; ++i) row->free(bytes + i * row->size);
  }
  GlobalFree(array);
}

WORD ddd_ReadCountedText(DescriptionFile* file, LPWSTR* text) {
  *text = nullptr;
  WORD stored = 0;
  WORD status = ddd_ReadU16(file, &stored);
  // An empty text is a success that leaves the pointer null, so callers must expect null even with
  // DDD_OK.
  if (status != DDD_OK || stored == 0) return status;
  DWORD length = stored;
  return ddd_ReadText(file, text, &length);
}

// The stored length counts bytes after the length word: with 12 stored, the cursor moves 14 bytes
// in all.
WORD ddd_SkipCountedText(DescriptionFile* file) {
  WORD stored = 0;
  WORD status = ddd_ReadU16(file, &stored);
  return status == DDD_OK ? ddd_Skip(file, stored) : status;
}

// The leading length does not count its own four bytes, so a list can be passed over without
// knowing its element kind.
WORD ddd_SkipElementList(DescriptionFile* file) {
  DWORD length = 0;
  WORD status = ddd_ReadU32(file, &length);
  return status == DDD_OK ? ddd_Skip(file, length) : status;
}

WORD ddd_ReadRef(DescriptionFile* file, RecordRef* ref) { return ddd_ReadU16(file, &ref->number); }

WORD ddd_ReadNumberPair(DescriptionFile* file, NumberPair* pair) {
  pair->kind = DDD_KIND_NUMBER_PAIR;
  pair->file = file;
  WORD status = ddd_ReadU16(file, &pair->a);
  return status == DDD_OK ? ddd_ReadU16(file, &pair->b) : status;
}

WORD ddd_ReadPlacement(DescriptionFile* file, Placement* placement) {
  placement->kind = DDD_KIND_PLACEMENT_ELEMENT;
  placement->file = file;
  WORD status = ddd_ReadU16(file, &placement->x);
  if (status == DDD_OK) status = ddd_ReadU16(file, &placement->y);
  if (status == DDD_OK) status = ddd_ReadU16(file, &placement->pictureId);
  return status;
}

// The order of the reads is the stored order, and each runs only if the one before succeeded.
WORD ddd_ReadCondition(DescriptionFile* file, Condition* condition) {
  condition->kind = DDD_KIND_CONDITION;
  condition->file = file;
  WORD status = ddd_ReadU16(file, &condition->number);
  if (status == DDD_OK) status = ddd_ReadU8(file, &condition->op);
  if (status == DDD_OK) status = ddd_ReadU16(file, &condition->ddmid);
  if (status == DDD_OK) status = ddd_ReadTypedValue(file, &condition->value);
  // A value stored with length 0 reads successfully but has no data, and this flag tells the two
  // cases apart.
  if (status == DDD_OK) condition->hasValue = condition->value.value != nullptr;
  return status;
}

// Reads a type byte, a length word and the payload. Types 1, 10 and 6 get a block of their own;
// the others point into the file's bytes and last only as long as those stay loaded. Release with
// ddd_FreeTypedValue in either case.
WORD ddd_ReadTypedValue(DescriptionFile* file, TypedValue* value) {
  if (file == nullptr || value == nullptr) return DDD_FAILED;
  // Cleared before anything can fail, so that after these checks a failed value can still be
  // passed to ddd_FreeTypedValue.
  std::memset(value, 0, sizeof *value);
  BYTE type = 0;
  WORD length = 0;
  WORD status = ddd_ReadU8(file, &type);
  if (status == DDD_OK) status = ddd_ReadU16(file, &length);
  if (status != DDD_OK) return status;
  value->type = type;
  if (length == 0) return DDD_OK;
  // Done once for all types; the cases below rely on the payload lying inside the file.
  if (!Remaining(file, length)) return DDD_FAILED;
  switch (type) {
    case 1:
    case 10: {
      // Type 1 is stored in one byte and type 10 in four, yet both end up in a four-byte block. A
      // type 1 byte of 5 becomes 1.
      if (length != (type == 1 ? 1 : 4)) return DDD_FAILED;
      auto* block = static_cast<DWORD*>(Alloc(4));
      if (block == nullptr) return DDD_NO_MEMORY;
      BYTE b[4] = {};
      // The length is nonzero and known to fit, so this read cannot fail and its status is not
      // looked at.
      ddd_Read(file, b, length);
      *block = type == 1 ? (b[0] != 0 ? 1 : 0)
                         : (ddd_LoadU32(b));
      value->value = block;
      value->length = 4;
      value->owned = TRUE;
      return DDD_OK;
    }
    case 6: {
      LPWSTR text = nullptr;
      DWORD bytes = length;
      status = ddd_ReadText(file, &text, &bytes);
      if (status != DDD_OK) return status;
      // The byte count reported by ddd_ReadText can differ from the stored length, and the value
      // keeps it in a WORD: 65536 would turn into 0.
      if (bytes > 0xFFFF) {
        GlobalFree(text);
        return DDD_FAILED;
      }
      value->value = text;
      value->length = static_cast<WORD>(bytes);
      value->owned = TRUE;
      return DDD_OK;
    }
    default: {
      // Fixed-size types must carry exactly their size: readers take the
      // value by its type.
      WORD fixed = type == 2 || type == 3 || type == 128 ? 2
                   : type == 4 || type == 5 || type == 7 ? 4
                   : type == 8                           ? 1
                                                         : 0;
      // A fixed size of 0 means that any length is accepted. Type 4 with a length of 2, for
      // instance, is refused.
      if (fixed != 0 && length != fixed) return DDD_FAILED;
      value->value = file->data + file->cursor;
      value->length = length;
      return ddd_Skip(file, length);
    }
  }
}

// Stores the value in the caller's 8-byte slot, or for type 6 the pointer to its text. The slot
// must go through ddd_FreeInlineValue when owned is set.
WORD ddd_ReadInlineValue(DescriptionFile* file, WORD* type, WORD* length, BYTE* slot, BOOL* owned) {
  TypedValue value;
  WORD status = ddd_ReadTypedValue(file, &value);
  if (status != DDD_OK) return status;
  *type = value.type;
  *length = value.length;
  // A value shorter than the slot leaves zeros behind it; a 2-byte one is followed by six.
  std::memset(slot, 0, 8);
  if (value.type == 6) {
    // Copies the pointer, not the text, and ownership moves with it, so the local value must not
    // be freed on this path.
    std::memcpy(slot, &value.value, sizeof value.value);
    *owned = value.owned;
    return DDD_OK;
  }
  // Anything else must fit the slot.
  if (value.length > 8) {
    ddd_FreeTypedValue(&value);
    return DDD_FAILED;
  }
  if (value.value != nullptr) std::memcpy(slot, value.value, value.length);
  // Types 1 and 10 came with a block of their own, which is no longer needed once its bytes are in
  // the slot.
  ddd_FreeTypedValue(&value);
  *owned = FALSE;
  return DDD_OK;
}

// Unlike ddd_ReadTypedValue, it gives the caller either null or a block to free, never a pointer
// into the file, so the copy outlives the loaded bytes.
WORD ddd_ReadTypedValueCopy(DescriptionFile* file, WORD* type, WORD* length, void** copy) {
  if (type == nullptr || length == nullptr || copy == nullptr) return DDD_FAILED;
  *copy = nullptr;
  TypedValue value;
  WORD status = ddd_ReadTypedValue(file, &value);
  if (status != DDD_OK) return status;
  *type = value.type;
  *length = value.length;
  // An owned block is passed on as it is; only borrowed bytes need copying.
  if (value.value == nullptr || value.owned) {
    *copy = value.value;
    return DDD_OK;
  }
  void* block = Alloc(value.length);
  if (block == nullptr) return DDD_NO_MEMORY;
  std::memcpy(block, value.value, value.length);
  *copy = block;
  return DDD_OK;
}

// Count and array are set only when every element was read; after a failure they stay 0 and null.
// An empty list gives the same with DDD_OK.
WORD ddd_ReadElementList(WORD kind, DescriptionFile* file, WORD* count, void** array) {
  if (count == nullptr || array == nullptr) return DDD_FAILED;
  *count = 0;
  *array = nullptr;
  const ElementRow* row = FindElementRow(kind);
  if (row == nullptr || file == nullptr || file->loaded == nullptr) return DDD_FAILED;
  WORD n = 0;
  // Steps over the byte length that ddd_SkipElementList uses; here the element count leads the
  // reading.
  WORD status = ddd_Skip(file, 4);
  if (status == DDD_OK) status = ddd_ReadU16(file, &n);
  if (status != DDD_OK) return status;
  if (n == 0) return DDD_OK;
  // A count of 1000 conditions, for example, needs at least 8000 more bytes, or it fails before
  // memory is taken for it.
  if (!Remaining(file, ULONGLONG(n) * row->storedMinimum)) return DDD_FAILED;
  auto* elements = static_cast<BYTE*>(Alloc(row->size * n));
  if (elements == nullptr) return DDD_NO_MEMORY;
  for (WORD i = 0; i < n; ++i) {
    status = ReadElement(kind, file, elements + i * row->size);
    if (status != DDD_OK) {
      // The failed element is included because it may already own something: a linked condition
      // can have read its text value and then fail at the link byte.
      ddd_FreeElementArray(kind, static_cast<WORD>(i + 1), elements);
      return status;
    }
  }
  *count = n;
  *array = elements;
  return DDD_OK;
}

// Replaces a type 128 value, which holds the position of an array record, with that array's
// elements. Values of other types, and empty ones, pass unchanged with DDD_OK.
WORD ddd_ExpandArrayValue(DescriptionFile* file, TypedValue* value) {
  if (file == nullptr || value == nullptr) return DDD_FAILED;
  if (value->value == nullptr || value->type != 128) return DDD_OK;
  if (value->length < 2) return DDD_FAILED;
  WORD position = 0;
  // The value usually points into the file's bytes at any alignment, hence the copy instead of a
  // direct load.
  std::memcpy(&position, value->value, 2);
  // The array lies in the file that holds the value, found through that
  // file's own index; a copy of the file object keeps the caller's cursor.
  DescriptionFile holder = *file;
  // Only a companion has an owner, its model. For a model the other side is an empty file object,
  // so an index entry that names the companion fails to locate.
  DescriptionFile owner = file->owner != nullptr ? *file->owner : DescriptionFile{};
  DescriptionFile* model = file->owner != nullptr ? &owner : &holder;
  DescriptionFile* companion = file->owner != nullptr ? &holder : &owner;
  WORD selector = 0;
  // Positions count from 1, so a stored 0 fails. On success the cursor of the file named by the
  // selector stands at the record, where ddd_ParseRecord starts reading.
  WORD status = ddd_LocateRecord(DDD_BY_POSITION, model, companion,
                                 holder.fileKind == DDD_FILE_COMPANION ? 1 : 2, DDD_KIND_ARRAY,
                                 position, &selector);
  if (status != DDD_OK) return status;
  DescriptionFile* target = selector == DDD_FILE_MODEL ? model : companion;
  DescriptionRecord* record = nullptr;
  status = ddd_ParseRecord(0, target, model, companion, DDD_KIND_ARRAY, &record);
  if (status != DDD_OK) return status;
  auto* array = static_cast<ArrayRecord*>(record);
  // The old value is let go only after the array was found and parsed, so the failures above leave
  // it as it was.
  ddd_FreeTypedValue(value);
  value->type = array->elementType;
  value->length = array->elementSize;
  value->elementCount = array->count;
  value->value = const_cast<BYTE*>(array->elements);
  value->owned = FALSE;
  // Widens each element to four bytes, as ddd_ReadTypedValue does for single values of these
  // types. Type 1 elements 0, 7, 1 become 0, 1, 1 with a length of 4.
  if ((array->elementType == 1 || array->elementType == 10) && array->count != 0) {
    auto* converted = static_cast<DWORD*>(Alloc(SIZE_T(array->count) * 4));
    value->length = 4;
    if (converted == nullptr) {
      value->value = nullptr;
      value->elementCount = 0;
    } else {
      for (WORD i = 0; i < array->count; ++i) {
        const BYTE* e = array->elements + SIZE_T(i) * array->elementSize;
        if (array->elementType == 1) {
          converted[i] = e[0] != 0 ? 1 : 0;
        } else {
          BYTE b[4] = {};
          // Elements shorter than four bytes are filled up with zeros from the cleared buffer; of
          // longer ones only the first four bytes count.
          std::memcpy(b, e, array->elementSize < 4 ? array->elementSize : 4);
          converted[i] = ddd_LoadU32(b);
        }
      }
      value->value = converted;
      value->owned = TRUE;
    }
  }
  // Comes after the conversion, which still reads the elements through the record.
  ddd_FreeRecord(&record, DDD_KIND_ARRAY);
  return DDD_OK;
}
