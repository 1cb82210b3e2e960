// Binding to the status manager library.
#include "lm_stwatch.h"

#include <platform/ascii.h>
#include <cstring>

namespace {

// The slot's own type decides the cast, so the compiler does not notice when a signature declared
// in the struct differs from the library's export. A name the library lacks leaves null in the
// slot.
template <class F>
bool Bind(HMODULE module, const char* name, F* slot) {
  *slot = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return *slot != nullptr;
}

// 4 bytes of count plus 2 slots of 128 characters at 2 bytes each: 4 + 2 * 128 * 2 = 516.
constexpr DWORD kPortValueSize = 516;
constexpr DWORD kPortSlotChars = 128;

}  // namespace

BOOL LmLoadStatusManager(LmStatusManager* manager, bool callbacks) {
  if (manager == nullptr) {
    return FALSE;
  }
  *manager = LmStatusManager{};
  HMODULE module = LoadLibraryW(u"stwatch.DLL");
  if (module == nullptr) {
    return FALSE;
  }
  // Starts all null, so the two callback slots stay null when `callbacks` is false. The results of
  // Bind are not looked at: a library without some entry point still counts as loaded.
  LmStatusManager bound{};
  bound.module = module;
  Bind(module, "OpenManagerExW", &bound.OpenManagerExW);
  Bind(module, "CloseManager", &bound.CloseManager);
  Bind(module, "GetPrinterStatusA", &bound.GetPrinterStatusA);
  Bind(module, "GetPrinterStatusW", &bound.GetPrinterStatusW);
  Bind(module, "SetReqPrinterStatusEventA", &bound.SetReqPrinterStatusEventA);
  Bind(module, "ResSetPrinterStatus", &bound.ResSetPrinterStatus);
  Bind(module, "UpdatePrinterStatusA", &bound.UpdatePrinterStatusA);
  Bind(module, "SetNotificationEventA", &bound.SetNotificationEventA);
  Bind(module, "SetNotificationEventExA", &bound.SetNotificationEventExA);
  Bind(module, "KillNotificationEvent", &bound.KillNotificationEvent);
  if (callbacks) {
    Bind(module, "SetNotificationCallbackExA", &bound.SetNotificationCallbackExA);
    Bind(module, "KillNotificationCallback", &bound.KillNotificationCallback);
  }
  *manager = bound;
  return TRUE;
}

// Clearing the struct makes a second call do nothing and lets the null tests of the functions
// below refuse it. Manager handles must be closed before this, since CloseManager lives in the
// library.
void LmUnloadStatusManager(LmStatusManager* manager) {
  if (manager != nullptr && manager->module != nullptr) {
    FreeLibrary(manager->module);
    *manager = LmStatusManager{};
  }
}

BOOL LmOpenManager(const LmStatusManager* manager, const WCHAR* printer, HANDLE* handle) {
  if (manager == nullptr || manager->OpenManagerExW == nullptr || printer == nullptr ||
      handle == nullptr) {
    return FALSE;
  }
  *handle = nullptr;
  HANDLE opened = nullptr;
  // Both tests are needed: an answer of 0 with a null handle also counts as failure, and *handle
  // then stays null.
  if (manager->OpenManagerExW(printer, kLmStwatchClient, 1, &opened) != 0 || opened == nullptr) {
    return FALSE;
  }
  *handle = opened;
  return TRUE;
}

LmPortListing LmReadPortListing(const LmStatusManager* manager, HANDLE handle,
                                const WCHAR* port_name) {
  if (manager == nullptr || manager->GetPrinterStatusW == nullptr || port_name == nullptr) {
    return LmPortListing::kReadFailed;
  }
  BYTE value[kPortValueSize] = {};
  DWORD needed = 0;
  if (manager->GetPrinterStatusW(handle, u"Port", value, sizeof value, &needed) != 0) {
    return LmPortListing::kReadFailed;
  }
  DWORD count = 0;
  std::memcpy(&count, value, sizeof count);
  if (count == 0) {
    return LmPortListing::kEmpty;
  }
  // Slots read as wide characters from their place in the fixed buffer; a
  // slot's text never runs past it.
  WCHAR first[kPortSlotChars + 1] = {};
  WCHAR second[kPortSlotChars + 1] = {};
  std::memcpy(first, value + 4, kPortSlotChars * sizeof(WCHAR));
  // Only the first character of the second slot, at byte 4 + 256 = 260, is copied; it is enough to
  // tell an empty slot from a used one.
  std::memcpy(second, value + 4 + kPortSlotChars * sizeof(WCHAR), sizeof(WCHAR) * 1);
  // A port name longer than 128 characters cannot be in a slot: index 128 ends the loop with
  // kOther before the slot's text is compared there.
  for (size_t i = 0; port_name[i] != 0; ++i) {
    if (i >= kPortSlotChars || plat::AsciiUpper(first[i]) != plat::AsciiUpper(port_name[i])) {
      return LmPortListing::kOther;
    }
  }
  return second[0] == 0 ? LmPortListing::kThisPort : LmPortListing::kOther;
}

BOOL LmManagerServesPort(const LmStatusManager* manager, HANDLE handle, const WCHAR* port_name) {
  // A failed read and an empty list both become FALSE here; a caller that must tell them apart
  // uses LmReadPortListing.
  return LmReadPortListing(manager, handle, port_name) == LmPortListing::kThisPort;
}

BOOL LmReadManagerDword(const LmStatusManager* manager, HANDLE handle, const char* name,
                        DWORD* value) {
  if (manager == nullptr || manager->GetPrinterStatusA == nullptr || value == nullptr) {
    return FALSE;
  }
  BYTE bytes[4] = {};
  DWORD needed = 0;
  // Read into a local buffer first, so a failed read leaves the caller's *value as it was.
  if (manager->GetPrinterStatusA(handle, name, bytes, sizeof bytes, &needed) != 0) {
    return FALSE;
  }
  std::memcpy(value, bytes, sizeof bytes);
  return TRUE;
}

BYTE* LmReadManagerValue(const LmStatusManager* manager, HANDLE handle, const char* name,
                         DWORD* size) {
  if (manager == nullptr || manager->GetPrinterStatusA == nullptr || name == nullptr ||
      size == nullptr) {
    return nullptr;
  }
  *size = 0;
  DWORD needed = 0;
  // The first call passes no buffer and only asks for the size. The two buffer errors are
  // therefore expected answers, as is 0; a size of 0 or above 0x100000 (1 MiB) is refused before
  // anything is allocated.
  LONG status = manager->GetPrinterStatusA(handle, name, nullptr, 0, &needed);
  if ((status != kLmStwatchNoBuffer && status != kLmStwatchSmallBuffer && status != 0) ||
      needed == 0 || needed > 0x100000) {
    return nullptr;
  }
  auto* block = static_cast<BYTE*>(LmAlloc(needed));
  if (block == nullptr) {
    return nullptr;
  }
  DWORD again = 0;
  // *size is still 0 if this second read fails, and the block is freed here, so the caller owns
  // memory only when the result is not null.
  if (manager->GetPrinterStatusA(handle, name, block, needed, &again) != 0) {
    LmFree(block);
    return nullptr;
  }
  *size = needed;
  return block;
}
