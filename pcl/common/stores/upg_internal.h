// What the conversion steps share: bounded reads of an old buffer by byte
// offset, and writes of a number, text or font record into a current
// buffer in whatever type the setting is kept.
#pragma once

#include <platform/win32.h>

#include "setstore.h"
#include "util/utl_owned.h"

#include <cstring>
#include <memory>

namespace upg {

// The bytes of an old DEVMODE or PrinterData block that its own size words
// say it has, never more than the buffer holding it. Every read outside
// them fails.
class OldBytes {
 public:
  OldBytes(const void* data, DWORD size) : data_(static_cast<const BYTE*>(data)), size_(size) {}

  bool Has(DWORD offset, DWORD bytes) const {
    return data_ != nullptr && offset <= size_ && bytes <= size_ - offset;
  }
  bool U8(DWORD offset, BYTE* value) const {
    if (!Has(offset, 1)) return false;
    *value = data_[offset];
    return true;
  }
  bool U16(DWORD offset, WORD* value) const {
    if (!Has(offset, 2)) return false;
    *value = WORD(data_[offset] | data_[offset + 1] << 8);
    return true;
  }
  bool U32(DWORD offset, DWORD* value) const {
    if (!Has(offset, 4)) return false;
    std::memcpy(value, data_ + offset, 4);
    return true;
  }
  const BYTE* At(DWORD offset, DWORD bytes) const {
    return Has(offset, bytes) ? data_ + offset : nullptr;
  }
  DWORD Size() const { return size_; }

 private:
  const BYTE* data_;
  DWORD size_;
};

// Writes number into ddmid in the type and size the setting is read in
// (its low bytes). false when the setting cannot be read or written, or is
// a text or font record.
bool PutNumber(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData, ULONGLONG number);
// Reads ddmid as an unsigned number. false when it cannot be read.
bool GetNumber(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData, ULONGLONG* number);
// Writes the text of at most maxBytes bytes (UTF-16, cut at its first NUL
// or so that its NUL fits) into ddmid.
bool PutText(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData, const BYTE* text,
             DWORD maxBytes);
// Writes a 92-byte LOGFONTW record into ddmid.
bool PutFont(WORD ddmid, SettingsBuffer* settings, const BYTE* record);

template <typename T>
using Owned = OwnedGlobal<T>;
// A zero-filled block of T, or null.
template <typename T>
Owned<T> Allocate() {
  return utl_AllocateOwned<T>();
}

struct PrinterCloser {
  void operator()(HANDLE printer) const { ClosePrinter(printer); }
};
using OwnedPrinter = std::unique_ptr<std::remove_pointer_t<HANDLE>, PrinterCloser>;
// The printer of that name opened with every right, as the conversion
// writes its printer data; null when it cannot be.
OwnedPrinter OpenForAdministration(LPCWSTR printerName);

}  // namespace upg
