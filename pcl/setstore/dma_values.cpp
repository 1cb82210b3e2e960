// Typed reading and writing of settings inside the caller's buffers. Most
// settings are plain copies; the few whose stored form differs from what a
// caller sees are composed here: the resolution pair, packed bytes, bit
// flags, the font rotation pairs, and texts and font records, which are
// handed out by their offset rather than copied.
#include "ddmid.h"
#include "dma_internal.h"
#include "sst_table.h"

#include <bit>
#include <cstddef>
#include <cstring>

namespace {

static_assert(std::endian::native == std::endian::little,
              "values are stored little-endian and copied as they lie in memory");

// Where dmYResolution lies from dmPrintQuality, the stored half of the pair.
constexpr std::size_t kYResolutionFromPrintQuality =
    offsetof(DEVMODEW, dmYResolution) - offsetof(DEVMODEW, dmPrintQuality);
// Where lfOrientation lies from lfEscapement, the companion of a rotation.
constexpr std::size_t kOrientationFromEscapement =
    offsetof(LOGFONTW, lfOrientation) - offsetof(LOGFONTW, lfEscapement);

// A setting as the value table places it in the caller's buffers.
struct Setting {
  WORD storageType = 0;
  WORD presentationType = 0;
  DWORD storageSize = 0;
  DWORD maxSize = 0;
  BYTE* address = nullptr;
  ULONGLONG offset = 0;
  DWORD flagMask = 0;  // the bit of a flag setting in its word; 0 for the rest

  bool IsFlag() const { return flagMask != 0; }
  bool IsText() const { return storageType == VALTYPE_STRING; }
  bool IsFontRecord() const { return storageType == VALTYPE_LOGFONT; }
  WORD OutType() const { return presentationType ? presentationType : storageType; }
};

WORD Find(WORD id, SettingsBuffer* settings, PrinterData* printerData, WORD* location,
          Setting& setting) {
  WORD unused = 0;
  const WORD status = sst_LookupValue(
      id, &setting.storageType, &setting.presentationType, &setting.storageSize, &setting.maxSize,
      settings, printerData, &setting.address, &setting.offset, location ? location : &unused);
  if (status == DMA_STATUS_OK && !sst_GetBitMask(id, &setting.flagMask)) setting.flagMask = 0;
  return status;
}

DWORD TypeSize(WORD type) {
  DWORD size = 0;
  sst_GetTypeSize(0, type, &size);
  return size;
}

// Stored values may lie at any offset, odd ones included: every access
// copies bytes.
DWORD Load32(const BYTE* p) {
  DWORD v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void Store32(BYTE* p, DWORD v) { std::memcpy(p, &v, sizeof v); }
SHORT LoadShort(const BYTE* p) {
  SHORT v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void StoreWord(BYTE* p, WORD v) { std::memcpy(p, &v, sizeof v); }

// The bytes a text takes with its NUL: its UTF-16 units before the first
// NUL, counting at most maxUnits of them, times two, plus two. Nothing past
// maxUnits units is read.
DWORD MeasureText(const BYTE* text, DWORD maxUnits) {
  DWORD units = 0;
  while (units < maxUnits && (text[2 * units] | text[2 * units + 1]) != 0) ++units;
  return units * 2 + 2;
}

// Settings 392-403 hold bytes 0, 1 and 2 of four 32-bit words, three
// settings per word; each is read and written with its byte left in place.
bool PackedByteMask(WORD id, DWORD& mask) {
  if (id < DDMID_FIRST_PACKED_BYTE || id > DDMID_LAST_PACKED_BYTE) return false;
  mask = DWORD{0xFF} << (8 * ((id - DDMID_FIRST_PACKED_BYTE) % 3));
  return true;
}

bool IsRotationPair(WORD id) {
  return id == DDMID_STAMP_FONT_ROTATION || id == DDMID_JOB_INFO_FONT_ROTATION;
}

// The text or record a write argument points to: the value argument holds
// a pointer to it.
const BYTE* PointedTo(const void* value) {
  const BYTE* p;
  std::memcpy(&p, value, sizeof p);
  return p;
}

// The value a read hands out, before it is widened to the out type.
ULONGLONG ComposeValue(WORD id, const Setting& setting) {
  const BYTE* p = setting.address;
  DWORD mask = 0;
  if (setting.IsFlag()) {
    const bool set = (Load32(p) & setting.flagMask) != 0;
    return id == DDMID_INVERTED_FLAG ? !set : set;
  }
  if (id == DDMID_RESOLUTION_PAIR) {
    // Both halves are signed; their sum is taken as it falls into 32 bits.
    const LONGLONG pair =
        LONGLONG{LoadShort(p)} * 65536 + LoadShort(p + kYResolutionFromPrintQuality);
    return static_cast<DWORD>(pair);
  }
  if (PackedByteMask(id, mask)) return Load32(p) & mask;
  if (setting.IsText() || setting.IsFontRecord()) return setting.offset;
  ULONGLONG v = 0;
  std::memcpy(&v, p, setting.storageSize);
  return v;
}

// Stores a write whose checks all passed; `source` is the caller's value, or
// its text or record, of which `bytes` are taken for a plain copy.
void StoreValue(WORD id, const Setting& setting, const BYTE* source, DWORD bytes) {
  BYTE* p = setting.address;
  DWORD mask = 0;
  if (setting.IsFlag()) {
    // Only the value's first byte counts, whatever width the caller gave.
    const bool on = id == DDMID_INVERTED_FLAG ? (source[0] & 1) == 0 : source[0] != 0;
    const DWORD word = Load32(p);
    Store32(p, on ? word | setting.flagMask : word & ~setting.flagMask);
  } else if (id == DDMID_RESOLUTION_PAIR) {
    const DWORD pair = Load32(source);
    StoreWord(p, HIWORD(pair));
    StoreWord(p + kYResolutionFromPrintQuality, LOWORD(pair));
  } else if (PackedByteMask(id, mask)) {
    Store32(p, (Load32(p) & ~mask) | (Load32(source) & mask));
  } else if (setting.IsText() || setting.IsFontRecord()) {
    // A slot read from this very buffer may be written back: the text can
    // be its own source.
    std::memmove(p, source, bytes);
  } else {
    std::memcpy(p, source, bytes);
    if (IsRotationPair(id)) std::memcpy(p + kOrientationFromEscapement, source, bytes);
  }
}

}  // namespace

VORN_EXPORT WORD dma_GetValue(WORD wFuncID, SettingsBuffer* settings, PrinterData* printerData,
                              WORD* type, LONG* size, void* value, WORD* location) {
  if (!type || !size || !value) return DMA_STATUS_FAILED;
  Setting setting;
  if (const WORD status = Find(wFuncID, settings, printerData, location, setting);
      status != DMA_STATUS_OK) {
    return status;
  }
  // The first font's rotation is one value stored twice; two different
  // halves mean the record was written behind the store's back.
  if (wFuncID == DDMID_STAMP_FONT_ROTATION &&
      Load32(setting.address) != Load32(setting.address + kOrientationFromEscapement)) {
    return DMA_STATUS_FAILED;
  }

  const ULONGLONG v = ComposeValue(wFuncID, setting);
  const DWORD outSize = TypeSize(setting.OutType());
  // A flag always fills a 32-bit word, even when it is shown as a byte.
  const DWORD copied = setting.IsFlag() ? sizeof(DWORD) : setting.storageSize;
  std::memset(value, 0, outSize);
  std::memcpy(value, &v, copied);

  *type = setting.OutType();
  if (setting.IsText()) {
    *size = static_cast<LONG>(MeasureText(setting.address, setting.maxSize / 2));
  } else if (setting.IsFontRecord()) {
    *size = sizeof(LOGFONTW);
  } else {
    *size = static_cast<LONG>(outSize);
  }
  return DMA_STATUS_OK;
}

VORN_EXPORT WORD dma_SetValue(WORD wFuncID, SettingsBuffer* settings, PrinterData* printerData,
                              WORD type, LONG size, const void* value) {
  if (!value) return DMA_STATUS_FAILED;
  Setting setting;
  if (const WORD status = Find(wFuncID, settings, printerData, nullptr, setting);
      status != DMA_STATUS_OK) {
    return status;
  }
  // A flag without a presentation type is written from its first byte,
  // whatever size the caller names.
  if (setting.IsFlag() && setting.presentationType == 0) size = sizeof(DWORD);

  DWORD expected = 0;
  if (type == setting.storageType) {
    expected = setting.storageSize;
  } else if (type != 0 && type == setting.presentationType) {
    expected = TypeSize(type);
  } else {
    return type == 0 && setting.presentationType == 0 ? DMA_STATUS_FAILED : DMA_STATUS_BAD_TYPE;
  }

  const BYTE* source = static_cast<const BYTE*>(value);
  DWORD bytes = setting.storageSize;
  if (type == VALTYPE_STRING) {
    source = PointedTo(value);
    if (!source) return DMA_STATUS_FAILED;
    if (size < 0 || static_cast<DWORD>(size) > setting.maxSize) return DMA_STATUS_TOO_LONG;
    // The text must end inside the size the caller gave, which lies within
    // the field: measuring never reads past either.
    bytes = MeasureText(source, static_cast<DWORD>(size) / 2);
    if (bytes > static_cast<DWORD>(size)) return DMA_STATUS_TOO_LONG;
  } else if (type == VALTYPE_LOGFONT) {
    source = PointedTo(value);
    if (!source) return DMA_STATUS_FAILED;
    if (size > static_cast<LONG>(setting.maxSize)) return DMA_STATUS_TOO_LONG;
    bytes = sizeof(LOGFONTW);
  } else if (size < 0 || static_cast<DWORD>(size) != expected) {
    return DMA_STATUS_BAD_SIZE;
  }

  StoreValue(wFuncID, setting, source, bytes);
  return dma_WriteDependent(wFuncID, settings, printerData, source, expected);
}
