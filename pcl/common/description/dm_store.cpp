// Binding to setstore: loaded by name from the driver directory, its two
// exports bound on first use.
#include "description/dm.h"

#include "util/trc.h"

#include <atomic>

namespace {

using GetValueFn = PFN_dma_GetValue;
using SetValueFn = PFN_dma_SetValue;

// Calls setstore through pointers looked up at run time. dm_LoadStore and dm_UnloadStore count
// references and hold the module, Bind fills the two export slots on demand, and dm_GetValue and
// dm_SetValue call through them. dm_GetValueAs and dm_SetValueAs add size checks and masking on
// top of that pair. The store's directory comes from dm_GetDriverDirectory, so the module paths
// have to be recorded before the first load.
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
  // Once bound, the slot answers directly and GetProcAddress is not asked again until
  // dm_UnloadStore clears it.
  Fn fn = slot.load();
  if (fn != nullptr) {
    return fn;
  }
  const HMODULE module = g_store.module.load();
  if (module == nullptr) {
    return nullptr;
  }
  // Through void (*)(): the export is of another type than FARPROC says.
  fn = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
  if (fn != nullptr) {
    slot.store(fn);
  }
  return fn;
}

}  // namespace

BOOL dm_LoadStore(HINSTANCE instance) {
  // The count rises before any check, so a load that fails also holds a reference and needs its
  // own dm_UnloadStore.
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
  // The name is written straight behind the directory's backslash, and room includes the
  // terminator. A directory of 250 characters leaves room 10: a name of 8 is accepted, while 9 is
  // the most that can be copied and is refused as possibly cut.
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
  // The old count was 1 exactly when this call gives back the last reference.
  if (before != 1) {
    return;
  }
  // The module is taken out first, so Bind finds nothing new to bind, and the pointers are cleared
  // before FreeLibrary unmaps the code they point into.
  const HMODULE module = g_store.module.exchange(nullptr);
  if (module != nullptr) {
    g_store.getValue.store(nullptr);
    g_store.setValue.store(nullptr);
    FreeLibrary(module);
  }
}

WORD dm_GetValue(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData, WORD* type,
                 LONG* size, ULONGLONG* value) {
  if (type == nullptr || size == nullptr || value == nullptr) {
    return DM_STATUS_UNAVAILABLE;
  }
  const GetValueFn getValue = Bind(g_store.getValue, "dma_GetValue");
  if (getValue == nullptr) {
    return DM_STATUS_UNAVAILABLE;
  }
  WORD location = 0;
  WORD status = DM_STATUS_UNAVAILABLE;
  // An exception from the store becomes a status here. The type is set to BOOL as well, so that
  // the slot is not taken for the address of a text or font record.
  try {
    status = getValue(ddmid, settings, printerData, type, size, value, &location);
  } catch (...) {
    trc_Printf(u"An exception occurred in dma_GetValue. wFuncID[0x%04x]", ddmid);
    *type = VALTYPE_BOOL;
    return DM_STATUS_UNAVAILABLE;
  }
  // Failures and plain numbers go back as the store gave them; the two address types still need
  // rebasing.
  if (status != 0 || (*type != VALTYPE_STRING && *type != VALTYPE_LOGFONT)) {
    return status;
  }
  // Texts and font records come back as offsets into their location.
  BYTE* base = nullptr;
  // The location reported by the store picks the block the offset counts from. Offset 0x40 in
  // STORE_EXTENSION becomes the address of settings->extension plus 0x40, and a location that is
  // neither of the first two counts from printerData.
  if (location == STORE_DEVMODE) {
    base = reinterpret_cast<BYTE*>(settings);
  } else if (location == STORE_EXTENSION) {
    base = settings != nullptr ? reinterpret_cast<BYTE*>(&settings->extension) : nullptr;
  } else {
    base = reinterpret_cast<BYTE*>(printerData);
  }
  // Without a block, the bare offset would be handed out as if it were an address.
  if (base == nullptr) {
    return DM_STATUS_UNAVAILABLE;
  }
  *value = reinterpret_cast<ULONGLONG>(base + *value);
  return status;
}

WORD dm_SetValue(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData, WORD type,
                 LONG size, const ULONGLONG* value) {
  if (value == nullptr) {
    return DM_STATUS_UNAVAILABLE;
  }
  const SetValueFn setValue = Bind(g_store.setValue, "dma_SetValue");
  if (setValue == nullptr) {
    return DM_STATUS_UNAVAILABLE;
  }
  return setValue(ddmid, settings, printerData, type, size, value);
}

// Masks to the width of the type and lets the cast decide the sign: slot 0xFFFF gives -1 as SHORT
// and 65535 as WORD. The result is zeroed before the type is looked at, so value must not be null.
bool dm_SlotToNumber(WORD type, ULONGLONG slot, LONGLONG* value) {
  *value = 0;
  switch (type) {
    case VALTYPE_SHORT:
      *value = static_cast<SHORT>(slot & 0xFFFF);
      return true;
    case VALTYPE_WORD:
      *value = static_cast<WORD>(slot & 0xFFFF);
      return true;
    case VALTYPE_BYTE:
      *value = static_cast<BYTE>(slot & 0xFF);
      return true;
    case VALTYPE_LONG:
    case VALTYPE_FONTLONG:
      *value = static_cast<LONG>(slot & 0xFFFFFFFF);
      return true;
    case VALTYPE_BOOL:
    case VALTYPE_DWORD:
      *value = static_cast<DWORD>(slot & 0xFFFFFFFF);
      return true;
    default:
      return false;
  }
}

ULONGLONG dm_GetValueAs(SettingsBuffer* settings, PrinterData* printerData, WORD ddmid,
                        WORD expectedType) {
  if (settings == nullptr) {
    return 0;
  }
  LONG expectedSize = 0;
  switch (expectedType) {
    case VALTYPE_BOOL:
    case VALTYPE_LONG:
    case VALTYPE_DWORD:
      expectedSize = 4;
      break;
    case VALTYPE_SHORT:
    case VALTYPE_WORD:
      expectedSize = 2;
      break;
    case VALTYPE_BYTE:
      expectedSize = 1;
      break;
    case VALTYPE_STRING:
      // A negative size switches the size check off, since the length of a text varies.
      expectedSize = -1;
      break;
    default:
      return 0;
  }
  WORD type = 0;
  LONG size = 0;
  ULONGLONG slot = 0;
  // The 0 answered here looks the same as a stored zero; a caller that must tell them apart needs
  // dm_GetValue and its status.
  if (dm_GetValue(ddmid, settings, printerData, &type, &size, &slot) != 0) {
    return 0;
  }
  // Sizes are compared, not types: a 4-byte BOOL passes when DWORD is expected, while a 2-byte
  // value gives 0.
  if (expectedSize >= 0 && size != expectedSize) {
    return 0;
  }
  return slot;
}

INT dm_SetValueAs(SettingsBuffer* settings, PrinterData* printerData, WORD ddmid, WORD type,
                  ULONGLONG value) {
  if (settings == nullptr) {
    return -1;
  }
  LONG size = 0;
  switch (type) {
    case VALTYPE_SHORT:
    case VALTYPE_WORD:
      size = 2;
      // Higher bits are dropped without an error: 0x12345 is written as 0x2345.
      value &= 0xFFFF;
      break;
    case VALTYPE_LONG:
    case VALTYPE_DWORD:
      size = 4;
      value &= 0xFFFFFFFF;
      break;
    case VALTYPE_BYTE:
      size = 1;
      value &= 0xFF;
      break;
    // BOOL, text and font types end here, before the store is called.
    default:
      return 0;
  }
  dm_SetValue(ddmid, settings, printerData, type, size, &value);
  return 0;
}
