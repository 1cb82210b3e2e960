// Binding to setstore: loaded by name from the driver directory, its two
// exports bound on first use.
#include "dm.h"

#include "trc.h"

#include <algorithm>
#include <atomic>

namespace {

using GetValueFn = WORD (*)(WORD ddmid, void* settings, void* printerData, WORD* type,
                            LONG* size, void* value, WORD* location);
using SetValueFn = WORD (*)(WORD ddmid, void* settings, void* printerData, WORD type,
                            LONG size, const void* value);

constexpr WORD kTypeBool = 1;
constexpr WORD kTypeShort = 2;
constexpr WORD kTypeWord = 3;
constexpr WORD kTypeLong = 4;
constexpr WORD kTypeDword = 5;
constexpr WORD kTypeString = 6;
constexpr WORD kTypeByte = 8;
constexpr WORD kTypeLogFont = 9;

constexpr WORD kLocationDevmode = 0;
constexpr WORD kLocationExtension = 1;

struct StoreBinding {
  SHORT loads = 0;
  std::atomic<HMODULE> module{nullptr};
  std::atomic<GetValueFn> getValue{nullptr};
  std::atomic<SetValueFn> setValue{nullptr};
};

StoreBinding g_store;

// Binds an export of the loaded store; null while the store or the export
// is missing, so that the next call tries again.
template <typename Fn>
Fn Bind(std::atomic<Fn>& slot, const char* name) {
  Fn fn = slot.load();
  if (fn != nullptr) {
    return fn;
  }
  const HMODULE module = g_store.module.load();
  if (module == nullptr) {
    return nullptr;
  }
  fn = reinterpret_cast<Fn>(GetProcAddress(module, name));
  if (fn != nullptr) {
    slot.store(fn);
  }
  return fn;
}

}  // namespace

BOOL dm_LoadStore(HINSTANCE instance) {
  const SHORT before = g_store.loads++;
  if (before != 0) {
    return TRUE;
  }
  if (instance == nullptr) {
    return FALSE;
  }
  WCHAR path[MAX_PATH] = {};
  if (!dm_GetDriverDirectory(path, sizeof(path))) {
    return FALSE;
  }
  size_t dirLength = 0;
  while (dirLength < MAX_PATH && path[dirLength] != 0) {
    ++dirLength;
  }
  const int room = static_cast<int>(MAX_PATH - dirLength);
  if (room <= 1) {
    return FALSE;
  }
  const int nameLength = LoadStringW(instance, DM_IDS_STORE_FILE, path + dirLength, room);
  // A name that filled the room may have been cut: load nothing rather
  // than a file of another name.
  if (nameLength <= 0 || nameLength >= room - 1) {
    return FALSE;
  }
  const HMODULE module = LoadLibraryW(path);
  g_store.module.store(module);
  return module != nullptr ? TRUE : FALSE;
}

void dm_UnloadStore() {
  // An unbalanced unload would otherwise make the next load believe the
  // store is already there.
  if (g_store.loads <= 0) {
    return;
  }
  const SHORT before = g_store.loads--;
  if (before != 1) {
    return;
  }
  const HMODULE module = g_store.module.exchange(nullptr);
  if (module != nullptr) {
    g_store.getValue.store(nullptr);
    g_store.setValue.store(nullptr);
    FreeLibrary(module);
  }
}

WORD dm_GetValue(WORD ddmid, void* settings, void* printerData, WORD* type, LONG* size,
                 ULONGLONG* value) {
  if (type == nullptr || size == nullptr || value == nullptr) {
    return DM_STATUS_UNAVAILABLE;
  }
  const GetValueFn getValue = Bind(g_store.getValue, "dma_GetValue");
  if (getValue == nullptr) {
    return DM_STATUS_UNAVAILABLE;
  }
  WORD location = 0;
  WORD status = DM_STATUS_UNAVAILABLE;
  try {
    status = getValue(ddmid, settings, printerData, type, size, value, &location);
  } catch (...) {
    trc_Printf(u"An exception occurred in dma_GetValue. wFuncID[0x%04x]", ddmid);
    *type = kTypeBool;
    return DM_STATUS_UNAVAILABLE;
  }
  if (status != 0 || (*type != kTypeString && *type != kTypeLogFont)) {
    return status;
  }
  // Texts and font records come back as offsets into their location.
  BYTE* base = nullptr;
  if (location == kLocationDevmode) {
    base = static_cast<BYTE*>(settings);
  } else if (location == kLocationExtension) {
    base = settings != nullptr ? static_cast<BYTE*>(settings) + DM_DEVMODE_BYTES : nullptr;
  } else {
    base = static_cast<BYTE*>(printerData);
  }
  if (base == nullptr) {
    return DM_STATUS_UNAVAILABLE;
  }
  *value = reinterpret_cast<ULONGLONG>(base + *value);
  return status;
}

WORD dm_SetValue(WORD ddmid, void* settings, void* printerData, WORD type, LONG size,
                 const ULONGLONG* value) {
  if (value == nullptr) {
    return DM_STATUS_UNAVAILABLE;
  }
  const SetValueFn setValue = Bind(g_store.setValue, "dma_SetValue");
  if (setValue == nullptr) {
    return DM_STATUS_UNAVAILABLE;
  }
  return setValue(ddmid, settings, printerData, type, size, value);
}

ULONGLONG dm_GetValueAs(void* settings, void* printerData, WORD ddmid, WORD expectedType) {
  if (settings == nullptr) {
    return 0;
  }
  LONG expectedSize = 0;
  switch (expectedType) {
    case kTypeBool:
    case kTypeLong:
    case kTypeDword: expectedSize = 4; break;
    case kTypeShort:
    case kTypeWord: expectedSize = 2; break;
    case kTypeByte: expectedSize = 1; break;
    case kTypeString: expectedSize = -1; break;
    default: return 0;
  }
  WORD type = 0;
  LONG size = 0;
  ULONGLONG slot = 0;
  if (dm_GetValue(ddmid, settings, printerData, &type, &size, &slot) != 0) {
    return 0;
  }
  if (expectedSize >= 0 && size != expectedSize) {
    return 0;
  }
  return slot;
}

INT dm_SetValueAs(void* settings, void* printerData, WORD ddmid, WORD type, ULONGLONG value) {
  if (settings == nullptr) {
    return -1;
  }
  LONG size = 0;
  switch (type) {
    case kTypeShort:
    case kTypeWord: size = 2; value &= 0xFFFF; break;
    case kTypeLong:
    case kTypeDword: size = 4; value &= 0xFFFFFFFF; break;
    case kTypeByte: size = 1; value &= 0xFF; break;
    default: return 0;
  }
  dm_SetValue(ddmid, settings, printerData, type, size, &value);
  return 0;
}
