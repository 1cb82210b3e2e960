// The model's default font-substitution table: for every device font of
// the description, the TrueType faces it replaces, as a pair list
// {TrueType face, device font}.
#include "stores/pds.h"

#include "description/ddd_db.h"
#include "ddmid.h"

#include <cstring>

namespace {

constexpr DWORD kFirstBlockBytes = 1279;
constexpr DWORD kGrowBytes = 1280;

// A pair list being built in a GlobalAlloc block that grows as needed.
class PairListBuilder {
 public:
  ~PairListBuilder() {
    if (block_ != nullptr) GlobalFree(block_);
  }
  bool Start() {
    block_ = static_cast<BYTE*>(GlobalAlloc(GPTR, kFirstBlockBytes));
    capacity_ = kFirstBlockBytes;
    return block_ != nullptr;
  }
  bool Append(LPCWSTR key, LPCWSTR value) {
    const DWORD keyBytes = Bytes(key);
    const DWORD valueBytes = Bytes(value);
    // Room for the pair and the closing empty string.
    while (capacity_ - used_ < keyBytes + valueBytes + 2) {
      if (!Grow()) return false;
    }
    std::memcpy(block_ + used_, key, keyBytes);
    used_ += keyBytes;
    std::memcpy(block_ + used_, value, valueBytes);
    used_ += valueBytes;
    return true;
  }
  // The finished list; the block is the caller's now.
  LPWSTR Release() {
    BYTE* block = block_;
    block_ = nullptr;
    return reinterpret_cast<LPWSTR>(block);  // the block was zeroed: the end is there
  }

 private:
  static DWORD Bytes(LPCWSTR text) {
    DWORD chars = 0;
    while (text[chars] != 0) ++chars;
    return (chars + 1) * sizeof(WCHAR);
  }
  bool Grow() {
    auto* bigger = static_cast<BYTE*>(GlobalAlloc(GPTR, capacity_ + kGrowBytes));
    if (bigger == nullptr) return false;
    std::memcpy(bigger, block_, used_);
    GlobalFree(block_);
    block_ = bigger;
    capacity_ += kGrowBytes;
    return true;
  }

  BYTE* block_ = nullptr;
  DWORD capacity_ = 0;
  DWORD used_ = 0;
};

}  // namespace

LPWSTR pds_BuildDefaultFontSubTable(DescriptionDb* db) {
  if (db == nullptr) return nullptr;
  PairListBuilder list;
  if (!list.Start()) return nullptr;
  for (WORD position = 1;; ++position) {
    DescriptionRecord* font = nullptr;
    const WORD status =
        ddd_GetRecordByIndex(1, db->model, db->companion, DDD_KIND_DEVICE_FONT, position, &font);
    if (status == DDD_NOT_FOUND) break;
    if (status != DDD_OK || font == nullptr) return nullptr;
    LPCWSTR deviceFont = ddd_GetRecordName(font);
    bool ok = deviceFont != nullptr;
    LPCWSTR face = nullptr;
    for (WORD n = 1; ok && ddd_GetListEntry(font, n, &face) == DDD_OK; ++n) {
      ok = face != nullptr && list.Append(face, deviceFont);
    }
    ddd_ReleaseRecord(font);
    if (!ok) return nullptr;
  }
  return list.Release();
}

LPWSTR pds_LoadFontSubTable(HANDLE printer) {
  if (printer == nullptr) return nullptr;
  if (LPWSTR stored = pds_ReadFontSubTable(printer)) return stored;
  DescriptionDb* db = ddd_OpenForPrinter(printer);
  if (db == nullptr) return nullptr;
  LPWSTR built = pds_BuildDefaultFontSubTable(db);
  ddd_CloseDb(db);
  return built;
}

BOOL pds_EnsureFontSubTable(HANDLE printer, DescriptionDb* db) {
  if (printer == nullptr) return FALSE;
  if (LPWSTR stored = pds_ReadFontSubTable(printer)) {
    GlobalFree(stored);
    return TRUE;
  }
  LPWSTR built = pds_BuildDefaultFontSubTable(db);
  if (built == nullptr) return FALSE;
  const BOOL written = pds_WriteFontSubTable(printer, built);
  GlobalFree(built);
  return written;
}
