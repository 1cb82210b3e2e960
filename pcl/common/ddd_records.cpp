// Allocating and freeing in-memory records by kind.
#include "ddd_internal.h"

namespace {

void FreeText(LPWSTR& text) {
  if (text != nullptr) GlobalFree(text);
  text = nullptr;
}

// Each routine frees what its kind owns, then the record; a record of
// another kind is left alone.
bool FreeHeader(DescriptionRecord* record) {
  if (record->kind != 1) return false;
  auto* header = static_cast<HeaderRecord*>(record);
  FreeText(header->text);
  FreeText(header->modelName);
  FreeText(header->companionName);
  GlobalFree(header);
  return true;
}

SIZE_T RecordSize(WORD kind) {
  switch (kind) {
    case 1: return sizeof(HeaderRecord);
    default: return 0;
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
  if (kind == 0) {
    GlobalFree(block);
    return DDD_OK;
  }
  auto* record = static_cast<DescriptionRecord*>(block);
  if (kind == -1) kind = record->kind;
  bool freed;
  switch (kind) {
    case 1: freed = FreeHeader(record); break;
    default:
      GlobalFree(record);
      freed = true;
      break;
  }
  return freed ? DDD_OK : DDD_FAILED;
}

WORD ddd_FreeMemory(void* block) {
  if (block != nullptr) GlobalFree(block);
  return 1;
}
