// What the settings-store tests share: the caller's buffers in blocks of
// exactly their size (so the address sanitizer sees any access past them),
// the exports bound the way the drivers bind them, and the bytes each row of
// the value table occupies.
#pragma once

#include "setstore.h"
#include "sst_table.h"

#include <platform/win32.h>
#include <platform_test.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace setstore_test {

// A run of bytes in one location.
struct Field {
  WORD location = STORE_DEVMODE;
  std::size_t offset = 0;
  std::size_t size = 0;
};

inline std::size_t LocationSize(WORD location) {
  switch (location) {
    case STORE_DEVMODE:
      return SETTINGS_DEVMODE_SIZE;
    case STORE_EXTENSION:
      return SETTINGS_EXTENSION_SIZE;
    default:
      return PRINTER_DATA_SIZE;
  }
}

struct Buffers {
  std::unique_ptr<SettingsBuffer> settings = std::make_unique<SettingsBuffer>();
  std::unique_ptr<PrinterData> printer = std::make_unique<PrinterData>();

  BYTE* Base(WORD location) {
    switch (location) {
      case STORE_DEVMODE:
        return reinterpret_cast<BYTE*>(settings.get());
      case STORE_EXTENSION:
        return settings->extension.bytes;
      default:
        return printer->bytes;
    }
  }
  BYTE* At(const Field& f) { return Base(f.location) + f.offset; }

  // A non-zero pattern that differs from byte to byte, so that a write of
  // the wrong bytes shows.
  void Fill() {
    auto* s = reinterpret_cast<BYTE*>(settings.get());
    for (std::size_t i = 0; i < sizeof(SettingsBuffer); ++i) s[i] = static_cast<BYTE>(0x11 + i * 7);
    for (std::size_t i = 0; i < sizeof(PrinterData); ++i)
      printer->bytes[i] = static_cast<BYTE>(0x23 + i * 5);
  }

  std::vector<BYTE> Snapshot() const {
    std::vector<BYTE> all(sizeof(SettingsBuffer) + sizeof(PrinterData));
    std::memcpy(all.data(), settings.get(), sizeof(SettingsBuffer));
    std::memcpy(all.data() + sizeof(SettingsBuffer), printer.get(), sizeof(PrinterData));
    return all;
  }

  template <typename T>
  T Peek(WORD location, std::size_t offset) {
    T v;
    std::memcpy(&v, Base(location) + offset, sizeof v);
    return v;
  }
  template <typename T>
  void Poke(WORD location, std::size_t offset, T v) {
    std::memcpy(Base(location) + offset, &v, sizeof v);
  }
};

// Index of a byte of a location inside a Snapshot.
inline std::size_t SnapshotIndex(WORD location, std::size_t offset) {
  switch (location) {
    case STORE_DEVMODE:
      return offset;
    case STORE_EXTENSION:
      return SETTINGS_DEVMODE_SIZE + offset;
    default:
      return sizeof(SettingsBuffer) + offset;
  }
}

// Where the drivers and their settings store are installed.
inline constexpr char16_t kDriverDirectory[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";

// An export bound by name, called through its real type.
template <typename Fn>
Fn BindExport(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The exports as the drivers see them.
struct Store {
  PFN_dma_GetValue get = nullptr;
  PFN_dma_SetValue set = nullptr;
};

// One read: the call's status and what it handed out.
struct Read {
  WORD status = 0xFFFF;
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  WORD location = 0xFFFF;
};

// Each test installs setstore into the driver directory of its own system
// root and loads it, as the drivers do.
class StoreTest : public vorn::testing::PlatformTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  Read Get(WORD id) { return Get(id, buffers_.settings.get(), buffers_.printer.get()); }
  Read Get(WORD id, SettingsBuffer* settings, PrinterData* printer) {
    Read r;
    r.status = store_.get(id, settings, printer, &r.type, &r.size, &r.value, &r.location);
    return r;
  }
  template <typename T>
  WORD Set(WORD id, WORD type, T value, LONG size = sizeof(T)) {
    return store_.set(id, buffers_.settings.get(), buffers_.printer.get(), type, size, &value);
  }
  WORD SetText(WORD id, const char16_t* text, LONG size) {
    return store_.set(id, buffers_.settings.get(), buffers_.printer.get(), VALTYPE_STRING, size,
                      &text);
  }

  HMODULE module_ = nullptr;
  Store store_;
  Buffers buffers_;
};

// Where a row of the value table sits and the setting's location.
WORD LocationOf(WORD id);
const ValueEntry* RowOf(WORD id);

// The bytes a row occupies: the field of a text or font record, the stored
// word of a flag or packed byte, both halves of a rotation pair, the two
// fields of the resolution pair, else its type's size.
std::vector<Field> Footprint(const ValueEntry& row, WORD location);

}  // namespace setstore_test
