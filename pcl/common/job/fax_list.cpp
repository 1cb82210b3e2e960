// The direct-fax send list: the DFaxList block read from printer data or
// handed in, checked before any entry is read, and packed from or unpacked
// into the document sheet's list of destinations.
#include "job/fax.h"

#include "stores/blob.h"
#include "util/ui_services.h"

#include <cstring>

namespace {

// Eight units with the terminator, 16 bytes. Checking and packing both use sizeof kTag, so the
// closing 0 belongs to the format and the count starts at byte 16.
constexpr WCHAR kTag[] = u"DFAX001";
constexpr WCHAR kSendList[] = u"FaxSendList";
constexpr WCHAR kSendListSize[] = u"FaxSendListSize";

// Put together from two bytes, low byte first, so the block needs no alignment. It reads bytes 16
// and 17, so the caller must know that the header is there.
WORD CountOf(const BYTE* block) { return static_cast<WORD>(block[16] | block[17] << 8); }

// The header size is tested before the tag and the count are read. The total must then match
// exactly: a count of 2 needs 1442 + 2 x 742 = 2926 bytes, and both 2925 and 2927 are refused.
// Later entry reads rest on this.
bool Checked(const BYTE* block, DWORD size) {
  if (block == nullptr || size < FAX_LIST_HEADER_BYTES) return false;
  if (std::memcmp(block, kTag, sizeof kTag) != 0) return false;
  return size == FAX_LIST_HEADER_BYTES + DWORD(CountOf(block)) * FAX_ENTRY_BYTES;
}

// Ends every text of a record within its field.
template <size_t N>
void EndText(WCHAR (&field)[N]) {
  field[N - 1] = 0;
}

}  // namespace

BOOL fax_ReadSendList(HANDLE printer, void** block, DWORD* size) {
  if (block == nullptr || size == nullptr) return FALSE;
  *block = nullptr;
  *size = 0;
  void* read = nullptr;
  DWORD length = 0;
  // A length of 0 counts as a failure, and a buffer handed back with it is freed here because the
  // caller gets nothing to free.
  if (!blob_ReadChunked(printer, &read, &length, kSendList, kSendListSize) || length == 0) {
    if (read != nullptr) GlobalFree(read);
    return FALSE;
  }
  *block = read;
  *size = length;
  return TRUE;
}

// The result is a copy whichever source was used, so the caller frees it the same way in both
// cases. givenSize counts only when given is not null; otherwise the size read from the printer
// replaces it.
BYTE* fax_LoadSendList(HANDLE printer, const void* given, DWORD givenSize, WORD* count) {
  if (count != nullptr) *count = 0;
  void* source = const_cast<void*>(given);
  DWORD size = givenSize;
  void* read = nullptr;
  if (source == nullptr) {
    if (!fax_ReadSendList(printer, &read, &size)) return nullptr;
    source = read;
  }
  BYTE* copy = nullptr;
  if (Checked(static_cast<const BYTE*>(source), size)) {
    copy = static_cast<BYTE*>(GlobalAlloc(GPTR, size));
    if (copy != nullptr) std::memcpy(copy, source, size);
  }
  // Frees only what was read here; a given block stays with the caller.
  if (read != nullptr) GlobalFree(read);
  if (copy != nullptr && count != nullptr) *count = CountOf(copy);
  return copy;
}

BOOL fax_GetListHeader(const void* list, DFaxListHeader* header) {
  if (list == nullptr || header == nullptr) return FALSE;
  std::memcpy(header, list, sizeof *header);
  EndText(header->headerA);
  EndText(header->headerB);
  return TRUE;
}

BOOL fax_GetListEntry(const void* list, WORD index, DFaxEntry* entry) {
  if (list == nullptr || entry == nullptr) return FALSE;
  const auto* block = static_cast<const BYTE*>(list);
  // The block's size is not known here, so the index can be held only against the block's own
  // count. That is enough once the size was checked to match the count: entry 1 starts at 1442 +
  // 742 = 2184.
  if (index >= CountOf(block)) return FALSE;
  std::memcpy(entry, block + FAX_LIST_HEADER_BYTES + DWORD(index) * FAX_ENTRY_BYTES, sizeof *entry);
  // The ends are set in the caller's copy and the list stays unchanged. A number that fills all
  // 129 units loses its last one and keeps 128 characters.
  EndText(entry->number);
  EndText(entry->name);
  EndText(entry->item4Text);
  EndText(entry->item1List);
  EndText(entry->item5);
  EndText(entry->item6);
  return TRUE;
}

BOOL fax_PackSendList(WORD count, const DFaxSheetList* sheet, BYTE** block, DWORD* size) {
  if (sheet == nullptr || block == nullptr || size == nullptr || count > FAX_MAX_DESTINATIONS)
    return FALSE;
  *block = nullptr;
  *size = 0;
  // At the limit of 86 this gives 1442 + 63812 = 65254 bytes, which still fits 16 bits; 87 would
  // give 65996.
  const DWORD bytes = FAX_LIST_HEADER_BYTES + DWORD(count) * FAX_ENTRY_BYTES;
  auto* packed = static_cast<BYTE*>(GlobalAlloc(GPTR, bytes));
  if (packed == nullptr) return FALSE;
  DFaxListHeader header{};
  std::memcpy(header.tag, kTag, sizeof kTag);
  header.count = count;
  std::memcpy(header.headerA, sheet->headerA, sizeof header.headerA);
  std::memcpy(header.headerB, sheet->headerB, sizeof header.headerB);
  EndText(header.headerA);
  EndText(header.headerB);
  std::memcpy(packed, &header, sizeof header);
  // The list runs from the last destination added to the first: the node
  // walked last is entry 0.
  UiKeyedListNode* cursor = nullptr;
  WORD walked = 0;
  for (void* data = ui_KeyedListFirst(sheet->entries, &cursor); data != nullptr && walked < count;
       data = ui_KeyedListNext(cursor, &cursor)) {
    ++walked;
    // walked is already raised, so with a count of 3 the nodes go to entries 2, 1 and 0. A list
    // longer than count gives its most recently added entries, because the walk starts at the
    // newest.
    std::memcpy(packed + FAX_LIST_HEADER_BYTES + DWORD(count - walked) * FAX_ENTRY_BYTES, data,
                FAX_ENTRY_BYTES);
  }
  if (walked < count) {
    GlobalFree(packed);
    return FALSE;
  }
  *block = packed;
  *size = bytes;
  return TRUE;
}

// Entries are pushed from index 0 up, so the last one ends at the front, the order
// fax_PackSendList reverses again. Entries already in the sheet are kept. After a failure the new
// header texts and the entries pushed so far remain, and fax_FreeSheetList releases them.
BOOL fax_UnpackSendList(const void* list, DFaxSheetList* sheet) {
  DFaxListHeader header{};
  if (sheet == nullptr || !fax_GetListHeader(list, &header)) return FALSE;
  std::memcpy(sheet->headerA, header.headerA, sizeof sheet->headerA);
  std::memcpy(sheet->headerB, header.headerB, sizeof sheet->headerB);
  if (sheet->entries == nullptr && (sheet->entries = ui_KeyedListCreate()) == nullptr)
    return FALSE;
  for (WORD i = 0; i < header.count; ++i) {
    auto* copy = static_cast<DFaxEntry*>(GlobalAlloc(GPTR, sizeof(DFaxEntry)));
    if (copy == nullptr || !fax_GetListEntry(list, i, copy) ||
        !ui_KeyedListPush(sheet->entries, 0, 0xFFFF, copy)) {
      // A copy belongs to the list only once it is pushed; until then it must be freed here.
      if (copy != nullptr) GlobalFree(copy);
      return FALSE;
    }
  }
  return TRUE;
}

void fax_FreeSheetList(DFaxSheetList* sheet) {
  if (sheet == nullptr || sheet->entries == nullptr) return;
  UiKeyedListNode* cursor = nullptr;
  for (void* data = ui_KeyedListFirst(sheet->entries, &cursor); data != nullptr;
       data = ui_KeyedListNext(cursor, &cursor)) {
    // Each entry is a GlobalAlloc block of its own, so it is released while the nodes leading to
    // it still exist.
    GlobalFree(data);
  }
  ui_KeyedListDestroy(&sheet->entries);
}

BOOL fax_SaveDocumentBlobs(HANDLE printer, LPCWSTR path, INT store, const DFaxSheetList* sheet,
                           const BYTE* extension, const void* tmb, DWORD tmbLength) {
  if ((printer == nullptr && path == nullptr) || extension == nullptr) return FALSE;
  BYTE* block = nullptr;
  DWORD size = 0;
  if (sheet != nullptr) {
    const INT nodes = sheet->entries != nullptr ? ui_KeyedListCount(sheet->entries) : 0;
    // Tested before the cast to WORD, which would otherwise turn 65537 nodes into a count of 1.
    if (nodes < 0 || nodes > FAX_MAX_DESTINATIONS ||
        !fax_PackSendList(static_cast<WORD>(nodes), sheet, &block, &size)) {
      return FALSE;
    }
  }
  const BOOL saved =
      blob_SaveSettingsBlobs(printer, path, store, block, size, extension, tmb, tmbLength);
  if (block != nullptr) GlobalFree(block);
  return saved;
}

BOOL fax_LoadDocumentBlobs(HANDLE printer, LPCWSTR path, INT store, DFaxSheetList* sheet,
                           BYTE* extension, void** tmb, DWORD* tmbLength) {
  if ((printer == nullptr && path == nullptr) || extension == nullptr) return FALSE;
  void* list = nullptr;
  // Without a sheet no list is asked for, so list stays null and the call ends in the plain TRUE
  // below.
  if (!blob_LoadSettingsBlobs(printer, path, store, sheet != nullptr ? &list : nullptr, extension,
                              tmb, tmbLength)) {
    return FALSE;
  }
  // Settings without a stored list are still a success, and the sheet keeps what it held.
  if (list == nullptr) return TRUE;
  const BOOL unpacked = fax_UnpackSendList(list, sheet);
  GlobalFree(list);
  return unpacked;
}
