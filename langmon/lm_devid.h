// The IEEE 1284 device ID of a printer and the binary status block that a
// printer of the own model sends in its "STS:" field: decoding both, and
// applying the block's simple fields (memory, cover, jam, supply levels)
// to the status items and the port's device values. The interpretation of
// trays, options, supplies and the status code is in lm_stsblock.
#pragma once
#include "lm_module.h"

#include <string_view>

struct LmPortContext;

// The status block as the device sent it (72 bytes used, big-endian
// fields, read through the accessors), and the state number that the
// interpretation steps lower as they go.
constexpr size_t kLmStatusBlockBytes = 82;
constexpr size_t kLmStatusBlockUsed = 72;
struct LmStatusBlock {
  BYTE bytes[kLmStatusBlockBytes];
  DWORD state;

  BYTE U8(size_t at) const { return at < kLmStatusBlockUsed ? bytes[at] : 0; }
  WORD U16(size_t at) const {
    return at + 1 < kLmStatusBlockUsed ? static_cast<WORD>((bytes[at] << 8) | bytes[at + 1]) : 0;
  }
  DWORD U32(size_t at) const {
    return at + 3 < kLmStatusBlockUsed
               ? (static_cast<DWORD>(bytes[at]) << 24) | (static_cast<DWORD>(bytes[at + 1]) << 16) |
                     (static_cast<DWORD>(bytes[at + 2]) << 8) | bytes[at + 3]
               : 0;
  }
};

// Decodes a device ID of the own model into the status items; flushes and
// publishes the port status when the status block changed anything.
void LmDecodeDeviceId(LmPortContext* port, const char* device_id);
// A device of another model: only manufacturer and model.
void LmDecodeForeignDeviceId(LmPortContext* port, const char* device_id);

// Each stores its field (the value text up to its ';') and answers whether
// the item changed.
bool LmSetPrinterManufacturer(LmPortContext* port, std::string_view value);
bool LmSetPrinterModel(LmPortContext* port, std::string_view value);
bool LmDecodeCommandSet(LmPortContext* port, std::string_view value);

// The "STS:" value (up to its ';') as a status block: exactly 98
// characters of base64 with two characters outside the alphabet at group
// boundaries. False, and *block untouched, when it does not decode.
bool LmDecodeStatusBlock(std::string_view value, LmStatusBlock* block);
// Applies a decoded block to the port (taking the port lock for all its
// steps); true when an item changed.
bool LmApplyStatusBlock(LmStatusBlock* block, LmPortContext* port);
bool LmSetTonerRemain(const LmStatusBlock& block, LmPortContext* port);
bool LmSetCruRemain(const LmStatusBlock& block, LmPortContext* port);

// The values the "LM_" queries answer, copied from the port whose block was
// decoded last (copies, not pointers: the port may go away).
struct LmValueCacheCopy {
  bool filled;
  DWORD fill_tick;
  char sys_name[32];
  DWORD memory_kb;
  DWORD memory_mb;
  WORD hard_disk;
  WORD ram_disk;
  WORD duplex_module;
  DWORD input_trays[41];
};
void LmFillValueCache(const LmPortContext* port);
LmValueCacheCopy LmReadValueCache();
void LmClearValueCache();
