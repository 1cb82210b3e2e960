// The status table: its rows, lookups under the model masks, the size and
// store rules, and the setters of whole groups of items.
#include "lm_status.h"

#include "lm_port.h"
#include "lm_publish.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

namespace {

// Holds the template of the status items and the functions that look up, replace, reset and
// publish the values in a port's copy of it. LmCopyStatusTable makes the copy, and lookups walk it
// up to the row whose name is null, passing over rows the model mask excludes. A row's size is
// fixed, -1 for a count followed by that many elements, or 0 where no value is stored. The setters
// that take the port lock leave it before they flush or publish; the table functions and
// LmSetItemBytes take no lock themselves. LmMatchPrinterDriverModel fills in the node mask that a
// lookup for a node uses.
constexpr LmModelMask kAll = kLmAllModels;
// Clears the low four bits of the second word, so models with no other bit do not see the row.
// kLmOwnModel has 0x20 there and still matches.
constexpr LmModelMask kNotOldModels{0xFFFFFFFF, 0xFFFFFFF0};

// One template row, the constant part of an LmStatusItem. The value pointer and the dirty mark
// belong to the copies, and a row that names no mask applies to all models.
struct Row {
  const char* name;
  LONG size;
  DWORD element_size;
  DWORD publish_kind;
  DWORD refresh_group;
  DWORD flags;
  LmModelMask mask = kAll;
};

// The template every port context copies.
// clang-format off
constexpr Row kTemplate[kLmStatusRows] = {
    {.name = "ErrPeriodicChange", .size = 4, .element_size = 0, .publish_kind = 1, .refresh_group = 0, .flags = 3},
    {.name = "TonerRemain", .size = 4, .element_size = 0, .publish_kind = 1, .refresh_group = 0x1, .flags = 3},
    {.name = "CRURemain", .size = 4, .element_size = 0, .publish_kind = 1, .refresh_group = 0x1, .flags = 3},
    {.name = "ErrBinError", .size = 4, .element_size = 0, .publish_kind = 1, .refresh_group = 0, .flags = 3},
    {.name = "ErrHWError", .size = 4, .element_size = 0, .publish_kind = 1, .refresh_group = 0x2, .flags = 3},
    {.name = "ErrSupplies", .size = 4, .element_size = 0, .publish_kind = 1, .refresh_group = 0, .flags = 3},
    {.name = "ErrPaperJam", .size = 4, .element_size = 0, .publish_kind = 1, .refresh_group = 0, .flags = 3},
    {.name = "ErrPaperSizeError", .size = 4, .element_size = 0, .publish_kind = 1, .refresh_group = 0, .flags = 3},
    {.name = "ErrNoPaper2", .size = 8, .element_size = 0, .publish_kind = 1, .refresh_group = 0, .flags = 3},
    {.name = "ErrCoverOpen", .size = 4, .element_size = 0, .publish_kind = 1, .refresh_group = 0x1, .flags = 3},
    {.name = "PowerSaveEnd", .size = 4, .element_size = 0, .publish_kind = 1, .refresh_group = 0x2, .flags = 3},
    {.name = "CurrentFeeder", .size = 4, .element_size = 0, .publish_kind = 1, .refresh_group = 0x2, .flags = 3},
    {.name = "PrinterBinConfig", .size = -1, .element_size = 12, .publish_kind = 1, .refresh_group = 0x2, .flags = 3},
    {.name = "PrinterExtConfig", .size = 4, .element_size = 0, .publish_kind = 1, .refresh_group = 0x1, .flags = 3},
    {.name = "PrinterStatus", .size = 12, .element_size = 0, .publish_kind = 8, .refresh_group = 0x1, .flags = 3},
    {.name = "PrinterDisplay2", .size = 260, .element_size = 0, .publish_kind = 1, .refresh_group = 0x8, .flags = 3},
    {.name = "PrinterDisplay", .size = 132, .element_size = 0, .publish_kind = 1, .refresh_group = 0x8, .flags = 3},
    {.name = "ServiceTag", .size = 32, .element_size = 0, .publish_kind = 9, .refresh_group = 0x10, .flags = 3},
    {.name = "DisplayLang", .size = 4, .element_size = 0, .publish_kind = 9, .refresh_group = 0x20, .flags = 3},
    {.name = "PrinterExtStatus", .size = 4, .element_size = 0, .publish_kind = 1, .refresh_group = 0x1, .flags = 3},
    {.name = "PrinterManufacturer", .size = 32, .element_size = 0, .publish_kind = 1, .refresh_group = 0x2, .flags = 3},
    {.name = "PrinterModel", .size = 64, .element_size = 0, .publish_kind = 1, .refresh_group = 0x2, .flags = 3},
    {.name = "JobStatus", .size = 4, .element_size = 0, .publish_kind = 6, .refresh_group = 0, .flags = 3},
    {.name = "SendingJobInfo", .size = 292, .element_size = 0, .publish_kind = 2, .refresh_group = 0, .flags = 0},
    {.name = "PrintingJobInfo2", .size = 320, .element_size = 0, .publish_kind = 2, .refresh_group = 0, .flags = 0},
    {.name = "PrinterQueue", .size = 4, .element_size = 0, .publish_kind = 5, .refresh_group = 0, .flags = 0},
    {.name = "PrinterOptConfig", .size = -1, .element_size = 8, .publish_kind = 9, .refresh_group = 0x2, .flags = 3},
    {.name = "PrinterMemory", .size = 4, .element_size = 0, .publish_kind = 9, .refresh_group = 0x2, .flags = 3},
    {.name = "EmulationInfo", .size = -1, .element_size = 4, .publish_kind = 9, .refresh_group = 0x2, .flags = 3},
    {.name = "PageCount", .size = 4, .element_size = 0, .publish_kind = 9, .refresh_group = 0, .flags = 3},
    {.name = "PrinterName", .size = 0, .element_size = 0, .publish_kind = 0, .refresh_group = 0, .flags = 0},
    {.name = "Port", .size = 0, .element_size = 0, .publish_kind = 0, .refresh_group = 0, .flags = 0},
    {.name = "OppPowerSaveTime", .size = 4, .element_size = 0, .publish_kind = 9, .refresh_group = 0x4, .flags = 3},
    {.name = "OppPowerSaveTime2", .size = 4, .element_size = 0, .publish_kind = 9, .refresh_group = 0x4, .flags = 3,
     .mask = kNotOldModels},
    {.name = "OppPaperType", .size = 4, .element_size = 0, .publish_kind = 9, .refresh_group = 0x4, .flags = 3},
    {.name = "OppPaperType1", .size = 4, .element_size = 0, .publish_kind = 9, .refresh_group = 0x4, .flags = 3},
    {.name = "OppPaperType2", .size = 4, .element_size = 0, .publish_kind = 9, .refresh_group = 0x4, .flags = 3},
    {.name = "OppPaperType3", .size = 4, .element_size = 0, .publish_kind = 9, .refresh_group = 0x4, .flags = 3},
    {.name = "OppPaperType4", .size = 4, .element_size = 0, .publish_kind = 9, .refresh_group = 0x4, .flags = 3},
    {.name = "OppPaperType5", .size = 4, .element_size = 0, .publish_kind = 9, .refresh_group = 0x4, .flags = 3,
     .mask = kNotOldModels},
    {.name = "OppIntrayMTDir", .size = 4, .element_size = 0, .publish_kind = 9, .refresh_group = 0x4, .flags = 3},
    {.name = "OppPaperSort", .size = 4, .element_size = 0, .publish_kind = 9, .refresh_group = 0x4, .flags = 3},
    {.name = "OppOuttray", .size = 4, .element_size = 0, .publish_kind = 9, .refresh_group = 0x4, .flags = 3},
    {.name = "SpooledFileInfo", .size = 300, .element_size = 0, .publish_kind = 6, .refresh_group = 0, .flags = 3},
    {.name = "CurrentStatus", .size = 0, .element_size = 0, .publish_kind = 0, .refresh_group = 0x1, .flags = 0},
    {.name = "PrinterStatusEx", .size = 0, .element_size = 0, .publish_kind = 0, .refresh_group = 0x1, .flags = 0},
    {.name = "PortEx", .size = 0, .element_size = 0, .publish_kind = 0, .refresh_group = 0x1, .flags = 0},
    {.name = "IconState", .size = 4, .element_size = 0, .publish_kind = 1, .refresh_group = 0x2, .flags = 3},
};
// clang-format on

// The error-reset table: masks for status words 0, 1 and 2 per item; the
// default value is all 0xFF bytes of the item's size.
struct ErrResetRow {
  // An item counts as active while one of its mask bits is set in the status word of the same
  // index. ErrPaperJam, for instance, is active with 0x8 in word 1 or 0x10000 in word 2.
  DWORD masks[3];
  const char* name;
};
// clang-format off
constexpr ErrResetRow kErrReset[] = {
    {{0, 0x8, 0x10000}, "ErrPaperJam"},
    {{0, 0, 0x40000}, "ErrPaperSizeError"},
    {{0, 0, 0x4840000}, "ErrNoPaper2"},
    {{0, 0, 0x8000}, "ErrCoverOpen"},
    {{0, 0x80, 0}, "ErrHWError"},
    {{0, 0x80000000, 0x26002}, "ErrSupplies"},
    {{0, 0x40004010, 0}, "ErrBinError"},
    {{0, 0, 0x80800}, "ErrPeriodicChange"},
};
// clang-format on

bool Matches(const LmStatusItem& row, const LmModelMask& mask) {
  // A row for all models is accepted before the masks are intersected, so it is found even with
  // the zero mask that a lookup without node and port uses. Other rows need a bit in common with
  // the mask.
  return !LmMaskDiffers(row.model_mask, kLmAllModels) || LmMaskIntersects(row.model_mask, mask);
}

bool SameName(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// Replaces a row's value by a copy of `bytes` (size bytes), marking it dirty.
bool Replace(LmStatusItem* row, const void* bytes, DWORD size) {
  auto* copy = static_cast<BYTE*>(LmAlloc(size));
  // The new block is obtained before the old one is touched, so a failed allocation leaves the
  // value and its dirty mark as they were.
  if (copy == nullptr) {
    return false;
  }
  std::memcpy(copy, bytes, size);
  // Freed after the copy, so the source bytes may lie in the old block. A pointer to row->data
  // taken before this call is no longer valid afterwards.
  LmFree(row->data);
  row->data = copy;
  row->dirty = 1;
  return true;
}

void ReadStatusWords(LmStatusItem* status, DWORD words[3]) {
  // Zeros stand for a missing row or a row without a value. The fixed 12 bytes match the size the
  // template gives PrinterStatus, the row the callers pass.
  words[0] = words[1] = words[2] = 0;
  if (status != nullptr && status->data != nullptr) {
    std::memcpy(words, status->data, 12);
  }
}

// Whether the device on the port can be read: it answers, is online and is
// of the own model.
bool DeviceReadable(LmPortContext* port, const DWORD words[3]) {
  // When no status was stored the words are zero, so the offline test passes and the no-answer
  // flag and the model mask decide alone.
  return !LmHasFlags(port, kLmNoAnswer) && (words[1] & kLmStatusOffline) == 0 &&
         LmMaskIntersects(LmDeviceMask(port), kLmOwnModel);
}

}  // namespace

// The null model_text ends the walk in LmMatchPrinterDriverModel, so new rows go before it. The
// three drivers share one mask, and whichever of them is installed gives a node the same set of
// items.
const LmModelRow kLmModelTable[] = {
    {"Color Laser M640xe", u"Vorn Color Laser M640xe PS", kLmOwnModel},
    {"Color Laser M640xe", u"Vorn Color Laser M640xe mono PS", kLmOwnModel},
    {"Color Laser M640xe", u"Vorn Color Laser M640xe PCL6", kLmOwnModel},
    {nullptr, nullptr, {0, 0}},
};

LmStatusItem* LmCopyStatusTable() {
  // One row more than the template for the terminator. The loop sets neither data nor dirty, so
  // the code counts on LmAlloc handing out zeroed memory for these as well as for the last row.
  auto* table = static_cast<LmStatusItem*>(LmAlloc(sizeof(LmStatusItem) * (kLmStatusRows + 1)));
  if (table == nullptr) {
    return nullptr;
  }
  for (DWORD i = 0; i < kLmStatusRows; ++i) {
    const Row& row = kTemplate[i];
    // The name is shared with the template, not copied, which is why LmFreeStatusTable frees the
    // values and the table but no names.
    table[i].name = row.name;
    table[i].model_mask = row.mask;
    table[i].size = row.size;
    table[i].element_size = row.element_size;
    table[i].publish_kind = row.publish_kind;
    table[i].refresh_group = row.refresh_group;
    table[i].flags = row.flags;
  }
  return table;  // the last row stays zero: its name is null
}

void LmFreeStatusTable(LmStatusItem* table) {
  if (table == nullptr) {
    return;
  }
  // The walk needs the names intact up to the null one. Values go first because their pointers are
  // in the table that is freed last.
  for (LmStatusItem* row = table; row->name != nullptr; ++row) {
    LmFree(row->data);
  }
  LmFree(table);
}

LmStatusItem* LmLookupStatusItemForNode(const char* name, LmStatusItem* table, LmPrinterNode* node,
                                        LmPortContext* port) {
  if (name == nullptr || table == nullptr) {
    return nullptr;
  }
  // The node's mask wins over the device's, so a printer node sees the items of its own driver's
  // model. With neither node nor port the mask is zero and just the rows for all models can match.
  LmModelMask mask = node != nullptr ? node->model_mask
                                     : (port != nullptr ? LmDeviceMask(port) : LmModelMask{0, 0});
  for (LmStatusItem* row = table; row->name != nullptr; ++row) {
    if (SameName(row->name, name) && Matches(*row, mask)) {
      return row;
    }
  }
  return nullptr;
}

LmStatusItem* LmLookupStatusItem(const char* name, LmStatusItem* table, LmPortContext* port) {
  // Without a node the mask of the device on the port decides; with a null port, the zero mask.
  return LmLookupStatusItemForNode(name, table, nullptr, port);
}

LmStatusItem* LmFindStatusItem(const char* name, LmStatusItem* table, LmPortContext* port,
                               bool allocate) {
  // Allocation happens on request and only for a row without a value. A new block does not mark
  // the row dirty, so a caller that wants the item published must do that itself. Null can mean an
  // unknown name, a row without a fixed size or a failed allocation.
  LmStatusItem* row = LmLookupStatusItem(name, table, port);
  if (row == nullptr || !allocate || row->data != nullptr) {
    return row;
  }
  // Counted values have no size before their first value: they are never
  // allocated here.
  if (row->size <= 0) {
    // Rows of size 0, such as PrinterName, end here too. A counted row that already has a value
    // was returned above.
    return nullptr;
  }
  row->data = static_cast<BYTE*>(LmAlloc(static_cast<size_t>(row->size)));
  return row->data == nullptr ? nullptr : row;
}

DWORD LmStatusItemSize(const LmStatusItem* row) {
  if (row == nullptr) {
    return 0;
  }
  if (row->size >= 0) {
    return static_cast<DWORD>(row->size);
  }
  if (row->data == nullptr) {
    // A counted row without a value has no count to read, so this marks the size as unknown. The
    // same number is returned when the computed size does not fit in 32 bits.
    return 0xFFFFFFFF;
  }
  DWORD count = 0;
  std::memcpy(&count, row->data, sizeof count);
  // The 4 is the count itself. PrinterBinConfig with 5 elements of 12 bytes gives 5 * 12 + 4 = 64.
  // The product is taken in 64 bits so that a large count cannot wrap round to a small size.
  ULONGLONG bytes = static_cast<ULONGLONG>(count) * row->element_size + 4;
  return bytes > 0xFFFFFFFFull ? 0xFFFFFFFF : static_cast<DWORD>(bytes);
}

// Stores a value without marking the row dirty. The value must have the row's fixed size, or begin
// with a 4-byte count and hold the elements it announces, since no length is passed in to check
// against.
DWORD LmStoreStatusItemValue(LmStatusItem* row, const void* value, bool force) {
  if (row == nullptr || value == nullptr || row->size == 0) {
    return 0;
  }
  DWORD size = 0;
  if (row->size > 0) {
    size = static_cast<DWORD>(row->size);
  } else {
    // A counted value: the size comes from the new value's own count.
    DWORD count = 0;
    std::memcpy(&count, value, sizeof count);
    ULONGLONG bytes = static_cast<ULONGLONG>(count) * row->element_size + 4;
    // Limits a counted value to 1 MiB, the count included. With 12-byte elements 87381 rows come
    // to exactly 0x100000 bytes and are accepted; one row more is refused.
    if (bytes > 0x100000) {
      return 0;
    }
    size = static_cast<DWORD>(bytes);
  }
  // The sizes are compared first so that memcmp stays inside both blocks. With force, equal bytes
  // are stored again and reported as a change.
  if (row->data != nullptr && !force && LmStatusItemSize(row) == size &&
      std::memcmp(row->data, value, size) == 0) {
    return 0;
  }
  // A fixed value is overwritten in its block, so pointers to it stay valid. A counted value may
  // change its length and gets a new block below, as does a first value.
  if (row->data != nullptr && row->size > 0) {
    std::memcpy(row->data, value, size);
    return 1;
  }
  auto* copy = static_cast<BYTE*>(LmAlloc(size));
  if (copy == nullptr) {
    return 0;
  }
  std::memcpy(copy, value, size);
  LmFree(row->data);
  row->data = copy;
  return 1;
}

bool LmSetItemBytes(LmPortContext* port, const char* name, const void* value, DWORD size) {
  // False covers a refused value and a failed allocation as well as an unchanged one, so it does
  // not tell that the item holds these bytes.
  if (port == nullptr || value == nullptr) {
    return false;
  }
  LmStatusItem* row = LmLookupStatusItem(name, port->status_items, port);
  if (row == nullptr || row->size == 0) {
    return false;
  }
  DWORD compared = size;
  if (row->size > 0) {
    // A fixed item is refused on a length mismatch rather than padded or cut, since readers copy
    // the row's whole size.
    if (size != static_cast<DWORD>(row->size)) {
      return false;
    }
  } else {
    DWORD count = 0;
    if (size < sizeof count) {
      return false;
    }
    std::memcpy(&count, value, sizeof count);
    const ULONGLONG bytes = static_cast<ULONGLONG>(count) * row->element_size + 4;
    if (bytes > size) {
      return false;
    }
    // Bytes after the counted elements are kept but not compared. A 64-byte bin block with count 3
    // compares 3 * 12 + 4 = 40 bytes, so a difference in the unused rows alone is no change.
    compared = static_cast<DWORD>(bytes);
  }
  if (row->data != nullptr && LmStatusItemSize(row) == compared &&
      std::memcmp(row->data, value, compared) == 0) {
    return false;
  }
  // The whole buffer is stored, with any tail, in a new block. Its length is not kept:
  // LmStatusItemSize works it out again from the count.
  return Replace(row, value, size);
}

void LmMarkDeviceItemsDirty(LmStatusItem* table) {
  if (table == nullptr) {
    return;
  }
  for (LmStatusItem* row = table; row->name != nullptr; ++row) {
    // Kinds with bit 0x1 or 0x8 qualify, that is 1, 5, 8 and 9 in the template. Kinds 2 and 6,
    // such as JobStatus and SendingJobInfo, are passed over, and so are rows that have no value
    // yet.
    if (row->data != nullptr && (row->publish_kind & 0x9) != 0) {
      row->dirty = 1;
    }
  }
}

bool LmReadPrinterStatus(LmPortContext* port, DWORD words[3]) {
  LmEnterLock(port);
  LmStatusItem* status = LmLookupStatusItem("PrinterStatus", port->status_items, port);
  // Tells stored zeros from a missing value, which the words alone cannot show.
  const bool known = status != nullptr && status->data != nullptr;
  ReadStatusWords(status, words);
  LmLeaveLock(port);
  return known;
}

BOOL LmSetPrinterStatus(LmPortContext* port, DWORD word0, DWORD word1, DWORD word2, bool publish) {
  LmEnterLock(port);
  LmStatusItem* row = LmFindStatusItem("PrinterStatus", port->status_items, port, true);
  if (row == nullptr) {
    LmLeaveLock(port);
    return FALSE;
  }
  const DWORD words[3] = {word0, word1, word2};
  // Writes in place, which works because the lookup above has allocated the 12-byte block. The
  // previous words are lost, so a caller that wants to keep some bits must read them first.
  std::memcpy(row->data, words, sizeof words);
  // Without publish the words change silently: this call neither marks the row nor flushes. A mark
  // set earlier stays.
  if (publish) row->dirty = 1;
  LmLeaveLock(port);
  if (publish) {
    // Runs after the lock is left, with the row already marked, because the flush works from the
    // dirty marks.
    LmFlushStatusItems(port);
    LmPublishPortStatusAll(port);
  }
  return TRUE;
}

BOOL LmSetPrinterStatusOpen(LmPortContext* port, bool publish) {
  // Word 1 is replaced as a whole and words 0 and 2 become zero, so opening the port also drops
  // the offline and printing bits and the error bits of the last status.
  DWORD word1 = (port->port_kind & kLmPortBidi) != 0 ? kLmStatusPortBidi : kLmStatusPortOneWay;
  return LmSetPrinterStatus(port, 0, word1, 0, publish);
}

BOOL LmResetErrorItems(LmPortContext* port, bool publish) {
  LmEnterLock(port);
  LmStatusItem* status = LmLookupStatusItem("PrinterStatus", port->status_items, port);
  if (status == nullptr) {
    LmLeaveLock(port);
    return FALSE;
  }
  DWORD words[3];
  ReadStatusWords(status, words);
  // Decided once, before the loop, so the eight items are judged by the same words.
  const bool readable = DeviceReadable(port, words);
  for (const ErrResetRow& reset : kErrReset) {
    LmStatusItem* row = LmFindStatusItem(reset.name, port->status_items, port, true);
    if (row == nullptr) {
      continue;
    }
    const bool kept_by_status_block = SameName(reset.name, "ErrSupplies") ||
                                      SameName(reset.name, "ErrPeriodicChange") ||
                                      SameName(reset.name, "ErrHWError");
    // LmApplySupplyState writes these three from the device's status block. While the device can
    // be read its values are left standing, whatever the status words say.
    if (readable && kept_by_status_block) {
      continue;
    }
    const DWORD size = static_cast<DWORD>(row->size);
    bool active = false;
    for (int w = 0; w < 3; ++w) {
      // With 0x10000 in word 2 and nothing else set, ErrPaperJam is active and keeps its value,
      // while ErrPaperSizeError goes back to its default.
      active = active || (reset.masks[w] & words[w]) != 0;
    }
    // ErrCoverOpen is left alone here even when its bit is clear; in this function it is reset
    // only by the branch for an unreadable device.
    if (!active && !SameName(reset.name, "ErrCoverOpen")) {
      // Eight bytes suffice for the largest item in the table, ErrNoPaper2; the others have four.
      // A larger item in kErrReset needs a larger buffer.
      BYTE defaults[8];
      std::memset(defaults, 0xFF, sizeof defaults);
      if (std::memcmp(row->data, defaults, size) != 0) {
        std::memcpy(row->data, defaults, size);
        if (publish) {
          row->dirty = 1;
        }
      }
    }
    if (!readable &&
        (SameName(reset.name, "ErrCoverOpen") || SameName(reset.name, "ErrSupplies"))) {
      // With an unreadable device these two lose their values even while active, since the stored
      // state can no longer be confirmed.
      std::memset(row->data, 0xFF, size);
      row->dirty = 1;
      // Makes the flush after the loop run even if the caller asked for none. Rows later in
      // kErrReset that are reset are then marked dirty too, so the order of that table matters.
      publish = true;
    }
  }
  LmLeaveLock(port);
  if (publish) {
    LmFlushStatusItems(port);
  }
  return TRUE;
}

BOOL LmClearJobStatus(LmPortContext* port) {
  LmEnterLock(port);
  LmStatusItem* row = LmFindStatusItem("JobStatus", port->status_items, port, true);
  if (row != nullptr) {
    // The row is not marked dirty and nothing is flushed, so clearing does not by itself publish
    // the zero.
    std::memset(row->data, 0, 4);
  }
  LmLeaveLock(port);
  return row != nullptr ? TRUE : FALSE;
}

BOOL LmResetDisplayItems(LmPortContext* port, bool publish) {
  LmEnterLock(port);
  LmStatusItem* status = LmLookupStatusItem("PrinterStatus", port->status_items, port);
  if (status == nullptr) {
    LmLeaveLock(port);
    return FALSE;
  }
  DWORD words[3];
  ReadStatusWords(status, words);
  bool reset = false;
  // A readable device keeps its display values, and the call then does no more than flush when
  // publish is set.
  if (!DeviceReadable(port, words)) {
    // Four 0xFF bytes; for TonerRemain that is one per toner level, the same mark
    // LmApplySupplyState writes into single bytes.
    const DWORD unknown = 0xFFFFFFFF;
    for (const char* name : {"IconState", "TonerRemain", "CRURemain"}) {
      if (LmStatusItem* row = LmFindStatusItem(name, port->status_items, port, true)) {
        std::memcpy(row->data, &unknown, 4);
        row->dirty = 1;
      }
    }
    static const BYTE kBlank[260] = {};
    // A plain lookup is enough here because Replace brings its own block. The lengths 260 and 132
    // are the fixed sizes of the two rows in the template.
    if (LmStatusItem* row = LmLookupStatusItem("PrinterDisplay2", port->status_items, port)) {
      Replace(row, kBlank, 260);
    }
    if (LmStatusItem* row = LmLookupStatusItem("PrinterDisplay", port->status_items, port)) {
      Replace(row, kBlank, 132);
    }
    if (LmStatusItem* row = LmLookupStatusItem("PrinterBinConfig", port->status_items, port)) {
      // Count 5: the output bin and trays 1 to 4, 12-byte rows {id, type,
      // paper (16 bits), level, media}.
      BYTE bins[64] = {};
      auto put16 = [&](size_t at, WORD v) { std::memcpy(bins + at, &v, 2); };
      DWORD count = 5;
      std::memcpy(bins, &count, 4);
      for (int i = 0; i < 5; ++i) {
        // Rows follow the 4-byte count, so row 4 starts at 4 + 12 * 4 = 52 and ends at 64, the end
        // of the buffer. Bytes not set in a row stay zero.
        size_t at = 4 + 12 * static_cast<size_t>(i);
        WORD id = i == 0 ? 2001 : static_cast<WORD>(i);
        put16(at, id);
        put16(at + 2, i == 0 ? 2001 : 3);
        put16(at + 4, i == 0 ? 0xFFFF : 9);
        bins[at + 6] = i == 0 ? 0xFF : 0xF9;
      }
      Replace(row, bins, sizeof bins);
    }
    reset = true;
  }
  LmLeaveLock(port);
  // With publish set, items that were already dirty are flushed even though nothing was reset.
  if (reset || publish) {
    LmFlushStatusItems(port);
  }
  return TRUE;
}

BOOL LmSetPrinterBusy(LmPortContext* port, bool busy) {
  // The polling thread sets the same row from what the printer says.
  LmEnterLock(port);
  LmStatusItem* row = LmFindStatusItem("PrinterStatus", port->status_items, port, true);
  if (row == nullptr) {
    LmLeaveLock(port);
    return FALSE;
  }
  DWORD words[3];
  std::memcpy(words, row->data, sizeof words);
  DWORD before = words[2];
  // Touches the printing bit alone: 0x1 becomes 0x9 when busy and goes back to 0x1 afterwards.
  words[2] = busy ? (words[2] | kLmStatusPrinting) : (words[2] & ~kLmStatusPrinting);
  // An unchanged bit skips the replacement, so repeated calls publish nothing. FALSE therefore
  // also means that the printer already was in the wanted state.
  const bool changed = words[2] != before && Replace(row, words, sizeof words);
  LmLeaveLock(port);
  if (!changed) {
    return FALSE;
  }
  LmFlushStatusItems(port);
  LmPublishPortStatusAll(port);
  return TRUE;
}

BOOL LmUpdatePrinterExtStatus(LmPortContext* port) {
  LmEnterLock(port);
  LmStatusItem* row = LmFindStatusItem("PrinterExtStatus", port->status_items, port, true);
  if (row == nullptr || row->data == nullptr) {
    LmLeaveLock(port);
    return FALSE;
  }
  DWORD value = 0;
  std::memcpy(&value, row->data, 4);
  if ((port->port_kind & kLmPortOpen) != 0) {
    // An open port starts again from 1, dropping the higher bits as well.
    value = 1;
  } else {
    // Clearing the kind first makes the bidirectional test below fail for a closed port. Of the
    // old value only the bits above the low three remain: 0xF becomes 0x8.
    port->port_kind = 0;
    value &= ~0x7u;
  }
  if ((port->port_kind & kLmPortBidi) != 0) {
    // An open bidirectional port ends up with 1 | 6 = 7, an open one-way port with 1.
    value |= 0x6;
  }
  std::memcpy(row->data, &value, 4);
  // Read while the lock is held and used again after it. Without printer nodes the value is stored
  // but neither marked nor published.
  const bool has_nodes = port->printer_nodes != nullptr;
  if (has_nodes) row->dirty = 1;
  LmLeaveLock(port);
  if (has_nodes) {
    LmFlushStatusItems(port);
    LmPublishPortStatusAll(port);
  }
  return TRUE;
}

BOOL LmMatchPrinterDriverModel(const WCHAR* printer_name, LmPrinterNode* node) {
  if (printer_name == nullptr || node == nullptr) {
    return FALSE;
  }
  std::u16string key_name(printer_name);
  for (WCHAR& c : key_name) {
    // A backslash separates keys in a registry path, so the printer's key is spelled with commas:
    // \\host\laser is looked up as ,,host,laser.
    if (c == u'\\') {
      c = u',';
    }
  }
  HKEY printers = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"System\\CurrentControlSet\\control\\Print\\Printers", 0,
                    KEY_READ, &printers) != ERROR_SUCCESS) {
    return FALSE;
  }
  HKEY printer = nullptr;
  LONG status = RegOpenKeyExW(printers, key_name.c_str(), 0, KEY_READ, &printer);
  RegCloseKey(printers);
  if (status != ERROR_SUCCESS) {
    return FALSE;
  }
  WCHAR driver[256 + 1] = {};
  // In bytes: 512 bytes are 256 characters, which leaves the last element of the array free for a
  // terminator. A longer value makes the query fail and the function return FALSE.
  DWORD size = 512;
  DWORD type = 0;
  status = RegQueryValueExW(printer, u"Printer Driver", nullptr, &type,
                            reinterpret_cast<BYTE*>(driver), &size);
  RegCloseKey(printer);
  if (status != ERROR_SUCCESS || type != REG_SZ) {
    return FALSE;
  }
  driver[256] = 0;  // a value that filled the buffer without its terminator
  for (const LmModelRow* row = kLmModelTable; row->model_text != nullptr; ++row) {
    // The whole name must match, case included. The view ends at the first null character, so
    // leftover buffer does not count.
    if (std::u16string_view(driver) == row->driver_name) {
      // Written on a match only; after any FALSE the node keeps the mask it had.
      node->model_mask = row->mask;
      return TRUE;
    }
  }
  return FALSE;
}
