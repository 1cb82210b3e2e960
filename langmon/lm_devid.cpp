// Device ID fields and the status block: decoding, and the simple fields
// of the block applied to the status items and the port's device values.
#include "lm_devid.h"

#include "lm_port.h"
#include "lm_publish.h"
#include "lm_status.h"
#include "lm_stsblock.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// Bounds the scan of an ID: anything past 2047 characters is cut off, and a field cut there is
// still handed on as the last one.
constexpr size_t kMaxDeviceId = 2047;

// The fields of a device ID ("KEY:value;"), each handed over whole without
// its ';'; the last may end with the text.
template <typename Fn>
void ForEachField(std::string_view text, Fn fn) {
  size_t at = 0;
  // A ';' at the very end leaves `at` equal to the size, so no empty field follows it; ";;" in the
  // middle does yield an empty field, which matches no key.
  while (at < text.size()) {
    const size_t semicolon = text.find(';', at);
    const size_t end = semicolon == std::string_view::npos ? text.size() : semicolon;
    fn(text.substr(at, end - at));
    if (semicolon == std::string_view::npos) {
      break;
    }
    at = semicolon + 1;
  }
}

// The value after `key` when the field begins with it.
bool FieldValue(std::string_view field, std::string_view key, std::string_view* value) {
  // substr clamps to the field's length, so a field shorter than the key compares unequal instead
  // of being read past its end. Case and leading blanks count.
  if (field.substr(0, key.size()) != key) {
    return false;
  }
  *value = field.substr(key.size());
  return true;
}

// A null ID becomes an empty view and so yields no fields. The view borrows the caller's memory
// and is valid only as long as that is.
std::string_view DeviceIdText(const char* device_id) {
  return device_id == nullptr ? std::string_view()
                              : std::string_view(device_id, strnlen(device_id, kMaxDeviceId));
}

// A text item: at most `size` - 1 characters and zero bytes to its end, so
// that what the status manager reads always ends within the item.
bool SetText(LmPortContext* port, const char* name, std::string_view value, size_t size) {
  // LmSetItemBytes is given `size` bytes of this buffer, so `size` must not exceed 64. With size
  // 32, a 40-character value is stored as 31 characters and a zero.
  char block[64] = {};
  const size_t n = std::min(value.size(), std::min(size, sizeof block) - 1);
  std::memcpy(block, value.data(), n);
  LmEnterLock(port);
  const bool changed = LmSetItemBytes(port, name, block, static_cast<DWORD>(size));
  LmLeaveLock(port);
  return changed;
}

struct CommandSet {
  std::string_view name;
  DWORD code;
};
// Tried in this order at each position and the first match wins, so a name that begins another
// name has to stand after the longer one.
constexpr CommandSet kCommandSets[] = {{"NPDL", 0}, {"NMPS-C", 5}};
// More languages than any printer has: what lies beyond is dropped.
constexpr size_t kMaxLanguages = 32;

// The six bits of a base64 character, or -1 outside the alphabet. Padding '=' counts as zero bits,
// so it decodes to data and is not taken for a separator.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  if (c == '=') return 0;
  return -1;
}

// Guards g_cache, which all ports share: each fill replaces what another port left there.
std::mutex g_cache_lock;
LmValueCacheCopy g_cache{};

}  // namespace

bool LmSetPrinterManufacturer(LmPortContext* port, std::string_view value) {
  return SetText(port, "PrinterManufacturer", value, 32);
}

// The port's sys_name keeps the name as the printer gave it, while the PrinterModel item gets the
// replacement below; the copy must therefore come before the comparison.
bool LmSetPrinterModel(LmPortContext* port, std::string_view value) {
  value = value.substr(0, 63);
  char& first = port->device.sys_name[0];
  std::memset(&first, 0, sizeof port->device.sys_name);
  std::memcpy(&first, value.data(), std::min(value.size(), sizeof port->device.sys_name - 1));
  // The printer names itself shorter than its model is known by.
  if (value == "MFP Laser M472xe") {
    value = "MFP Color Laser Printer M472xe";
  }
  return SetText(port, "PrinterModel", value, 64);
}

// Builds the item as a count followed by that many codes: "NMPS-C,NPDL" finds 5, then 0, and
// stores {2, 0, 5} in 12 bytes. A value with no known name stores just a zero count.
bool LmDecodeCommandSet(LmPortContext* port, std::string_view value) {
  DWORD codes[1 + kMaxLanguages] = {};
  DWORD& count = codes[0];
  size_t at = 0;
  while (at < value.size()) {
    if (value[at] == ',') {
      ++at;
      continue;
    }
    const CommandSet* found = nullptr;
    for (const CommandSet& set : kCommandSets) {
      if (value.substr(at, set.name.size()) == set.name) {
        found = &set;
        break;
      }
    }
    // Unknown text is skipped one character at a time, so a known name is also found inside a
    // longer word.
    if (found == nullptr) {
      ++at;
      continue;
    }
    at += found->name.size();
    if (count < kMaxLanguages) {
      // In ascending order; equal codes stay in the order found.
      DWORD* list = codes + 1;
      // upper_bound gives the place after equal codes; the tail then moves up by one, which the
      // count check above keeps within the array.
      DWORD* slot = std::upper_bound(list, list + count, found->code);
      std::move_backward(slot, list + count, list + count + 1);
      *slot = found->code;
      ++count;
    }
  }
  LmEnterLock(port);
  const bool changed =
      LmSetItemBytes(port, "EmulationInfo", codes, static_cast<DWORD>(4 + 4 * count));
  LmLeaveLock(port);
  return changed;
}

bool LmDecodeStatusBlock(std::string_view value, LmStatusBlock* block) {
  const size_t semicolon = value.find(';');
  if (semicolon != std::string_view::npos) {
    value = value.substr(0, semicolon);
  }
  // Two separators leave 96 characters, which are 24 groups of four and decode to 72 bytes.
  if (value.size() != 98 || block == nullptr) {
    return false;
  }
  // Decoding goes into a local block so that a failure halfway leaves the caller's untouched;
  // success also resets the caller's state to 0.
  LmStatusBlock decoded{};
  size_t out = 0;
  size_t pos = 0;
  while (pos < value.size()) {
    // Only at the start of a group is a foreign character skipped; inside a group it makes the
    // whole block fail.
    if (Base64Value(value[pos]) < 0) {
      ++pos;  // a separator between groups
      continue;
    }
    if (pos + 3 >= value.size()) {
      return false;  // the group would reach past the value
    }
    DWORD group = 0;
    for (size_t i = 0; i < 4; ++i) {
      const int v = Base64Value(value[pos + i]);
      if (v < 0) {
        return false;
      }
      // Four times six bits make 24, split into three bytes below: "TWFu" gives 19, 22, 5, 46,
      // hence 0x4D616E and the bytes 4D 61 6E.
      group = (group << 6) | static_cast<DWORD>(v);
    }
    if (out + 3 > sizeof decoded.bytes) {
      return false;
    }
    decoded.bytes[out++] = static_cast<BYTE>(group >> 16);
    decoded.bytes[out++] = static_cast<BYTE>(group >> 8);
    decoded.bytes[out++] = static_cast<BYTE>(group);
    pos += 4;
  }
  *block = decoded;
  return true;
}

// Reads four words from offset 12 on; the level is the low seven bits of the high byte, so 0x3200
// gives 50. The word 0x7F03 gives 254 instead of 127. Takes no lock itself: LmApplyStatusBlock
// already holds it.
bool LmSetTonerRemain(const LmStatusBlock& block, LmPortContext* port) {
  BYTE levels[4];
  for (size_t k = 0; k < 4; ++k) {
    const WORD word = block.U16(12 + 2 * k);
    levels[k] = word == 0x7F03 ? 254 : static_cast<BYTE>((word >> 8) & 0x7F);
  }
  return LmSetItemBytes(port, "TonerRemain", levels, 4);
}

// Only the first level comes from a word and knows the 0x7F03 case; the other two are single bytes
// with the top bit masked off, and the fourth is always 0.
bool LmSetCruRemain(const LmStatusBlock& block, LmPortContext* port) {
  const WORD word = block.U16(20);
  const BYTE levels[4] = {word == 0x7F03 ? BYTE{254} : static_cast<BYTE>((word >> 8) & 0x7F),
                          static_cast<BYTE>(block.U8(22) & 0x7F),
                          static_cast<BYTE>(block.U8(69) & 0x7F), 0};
  return LmSetItemBytes(port, "CRURemain", levels, 4);
}

bool LmApplyStatusBlock(LmStatusBlock* block, LmPortContext* port) {
  if (block == nullptr || port == nullptr) {
    return false;
  }
  LmMapDeviceStatusCode(block, port);
  LmEnterLock(port);
  bool changed = false;
  // Memory: units of 32 MB.
  const DWORD mb = static_cast<DWORD>(block->U8(9)) * 32;
  // A byte of 8 gives 256 MB, or 262144 KB. A zero byte clears the device values but leaves the
  // PrinterMemory item as it was.
  port->device.memory_mb = mb;
  port->device.memory_kb = mb * 1024;
  if (mb != 0) {
    const DWORD kb = mb * 1024;
    changed |= LmSetItemBytes(port, "PrinterMemory", &kb, 4);
  }
  // Cover: bit 0 of the cover word is clear while a cover is open.
  const DWORD jams = block->U32(64);
  // The XOR flips bit 0, so the item has it set while a cover is open; the other bits of the word
  // pass through, and bit 28 is added from the jam word.
  const DWORD cover = (block->U16(10) ^ 1u) | (jams & 0x10000000);
  changed |= LmSetItemBytes(port, "ErrCoverOpen", &cover, 4);
  // Bit 28 is tested first, so with both bits set the state is capped at 28, not 10. These caps
  // only lower the state: an open cover's 10 survives the jam cap of 18 below.
  if ((cover & 0x10000000) != 0) {
    block->state = std::min<DWORD>(block->state, 28);
  } else if ((cover & 1) != 0) {
    block->state = std::min<DWORD>(block->state, 10);
  }
  changed |= LmSetTonerRemain(*block, port);
  changed |= LmSetCruRemain(*block, port);
  // Jam and error bits.
  changed |= LmSetItemBytes(port, "ErrPaperJam", &jams, 4);
  // Bit 28 was already handled with the cover, so a jam word containing it skips this cap, though
  // bit 4 can still lower the state to 17.
  if (jams != 0 && (jams & 0x10000000) == 0) {
    block->state = std::min<DWORD>(block->state, 18);
  }
  if ((jams & 0x10) != 0) {
    block->state = std::min<DWORD>(block->state, 17);
  }
  // `|=` does not short-circuit, so every step runs even after an earlier one reported a change.
  changed |= LmApplyTrayState(block, port);
  changed |= LmApplyOptionBits(block, port);
  changed |= LmApplySupplyState(block, port);
  changed |= LmApplyPrinterState(block, port);
  LmLeaveLock(port);
  return changed;
}

// Fields are applied in the order the ID lists them. Only a changed status block leads to a flush
// here; the results of the name and command set setters are not used.
void LmDecodeDeviceId(LmPortContext* port, const char* device_id) {
  if (port == nullptr) {
    return;
  }
  bool block_changed = false;
  ForEachField(DeviceIdText(device_id), [&](std::string_view field) {
    std::string_view value;
    if (FieldValue(field, "MANUFACTURER:", &value) || FieldValue(field, "MFG:", &value)) {
      LmSetPrinterManufacturer(port, value);
    } else if (FieldValue(field, "MDL:", &value)) {
      LmSetPrinterModel(port, value);
    } else if (FieldValue(field, "CMD:", &value)) {
      LmDecodeCommandSet(port, value);
    } else if (FieldValue(field, "STS:", &value)) {
      LmStatusBlock block{};
      if (LmDecodeStatusBlock(value, &block)) {
        block_changed |= LmApplyStatusBlock(&block, port);
      }
    }
  });
  if (block_changed) {
    LmFlushStatusItems(port);
    LmPublishPortStatusAll(port);
  }
}

// Unlike the own model's path, a changed name alone causes the flush, and no port status is
// published.
void LmDecodeForeignDeviceId(LmPortContext* port, const char* device_id) {
  if (port == nullptr) {
    return;
  }
  bool changed = false;
  ForEachField(DeviceIdText(device_id), [&](std::string_view field) {
    std::string_view value;
    if (FieldValue(field, "MFG:", &value) || FieldValue(field, "MANUFACTURER:", &value)) {
      changed |= LmSetPrinterManufacturer(port, value);
    } else if (FieldValue(field, "MDL:", &value) || FieldValue(field, "MODEL:", &value)) {
      changed |= LmSetPrinterModel(port, value);
    }
  });
  if (changed) {
    LmFlushStatusItems(port);
  }
}

void LmFillValueCache(const LmPortContext* port) {
  if (port == nullptr) {
    return;
  }
  std::lock_guard<std::mutex> guard(g_cache_lock);
  g_cache.filled = true;
  g_cache.fill_tick = GetTickCount();
  std::memcpy(g_cache.sys_name, port->device.sys_name, sizeof g_cache.sys_name);
  g_cache.memory_kb = port->device.memory_kb;
  g_cache.memory_mb = port->device.memory_mb;
  g_cache.hard_disk = port->device.hard_disk;
  g_cache.ram_disk = port->device.ram_disk;
  g_cache.duplex_module = port->device.duplex_module;
  // The copy below takes its length from the cache's array, so a size that differs from the port's
  // must stop the build.
  static_assert(sizeof g_cache.input_trays == sizeof port->device.input_trays);
  std::memcpy(g_cache.input_trays, port->device.input_trays, sizeof g_cache.input_trays);
}

// The copy is made before the guard releases the lock, so a caller never sees a half-filled cache.
LmValueCacheCopy LmReadValueCache() {
  std::lock_guard<std::mutex> guard(g_cache_lock);
  return g_cache;
}

// Resets `filled` along with the values, which is how a reader can tell an empty cache from a port
// whose values are zero.
void LmClearValueCache() {
  std::lock_guard<std::mutex> guard(g_cache_lock);
  g_cache = LmValueCacheCopy{};
}
