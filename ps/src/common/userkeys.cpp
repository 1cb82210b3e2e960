// Per-user printer keys and obscured values.
#include "userkeys.h"

#include "prnutil.h"
#include "ps_core.h"

#include <scr_bytes.h>

#include <cstring>

namespace {

// Ties each printer to a registry key under HKEY_CURRENT_USER, named by the id text that the
// printer itself carries as printer data. Reads and writes join the driver's root path with that
// id and open or create the key, or go to the printer's own data when the default is asked for.
// The first write for a printer also sweeps out keys whose id no listed local printer carries. The
// text functions at the end use no registry: they turn a short text into scrambled base64 and
// back. A printer without a stored id has no per-user path, so EnsurePrinterId has to come first.
constexpr DWORD kKeyPathChars = 522;
// Holds either form of a value: 64 clear bytes become 88 base64 characters, plus the terminator.
constexpr int kSecretWork = 128;

// Clears a work buffer that held a clear text before it goes out of scope.
template <size_t N>
struct ClearedBuffer {
  // Starts zeroed, which EncodeStoredSecret relies on: for an empty text it skips the conversion
  // and the buffer already reads as an empty string.
  BYTE bytes[N] = {};
  ~ClearedBuffer() { std::memset(bytes, 0, N); }
};

// The name with the suffix "Default", or false when it does not fit.
bool DefaultName(LPCWSTR name, WCHAR (&out)[kCoreMaxPath]) {
  const size_t length = wcslen(name);
  // 8 is the seven letters of the suffix plus the terminator.
  if (length + 8 > kCoreMaxPath) {
    return false;
  }
  std::memcpy(out, name, length * sizeof(WCHAR));
  // sizeof counts the terminator of the suffix, so this copy also ends the string.
  std::memcpy(out + length, kDefaultSuffix, sizeof(kDefaultSuffix));
  return true;
}

// Saves the printer's attribute bits in the unnamed value of its per-user key.
// DeleteUserPrinterKey tests them later, when the printer itself may be gone and can no longer be
// asked.
BOOL StorePrinterAttributes(HKEY key, HANDLE printer) {
  HeapPtr<BYTE> info(GetPrinterInfoBlock(printer, 4));
  if (!info) {
    return FALSE;
  }
  const DWORD attributes = reinterpret_cast<PRINTER_INFO_4W*>(info.get())->Attributes;
  return RegSetValueExW(key, nullptr, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&attributes),
                        sizeof(attributes)) == ERROR_SUCCESS;
}

}  // namespace

// Joins string 1 of the module and the fixed suffix without adding a separator, so the string has
// to end in its own backslash.
BOOL GetUserSettingsRootKey(LPWSTR buffer, DWORD capacity) {
  WCHAR driver_key[kCoreMaxPath] = {};
  if (buffer == nullptr || !LoadModuleString(1, driver_key, kCoreMaxPath)) {
    return FALSE;
  }
  const size_t length = wcslen(driver_key);
  // 19 is the 18 characters of the suffix, backslash included, plus the terminator: a driver key
  // of 20 characters needs a capacity of 39.
  if (capacity < length + 19) {
    return FALSE;
  }
  std::memcpy(buffer, driver_key, length * sizeof(WCHAR));
  std::memcpy(buffer + length, kUserRootSuffix, sizeof(kUserRootSuffix));
  return TRUE;
}

// The size is in bytes, not characters. Only a non-empty REG_SZ value counts as an id.
BOOL ReadPrinterId(HANDLE printer, LPWSTR buffer, DWORD size) {
  if (printer == nullptr || buffer == nullptr || size < sizeof(WCHAR)) {
    return FALSE;
  }
  DWORD type = 0, needed = 0;
  // Room for a terminator the stored value may lack.
  std::memset(buffer, 0, size);
  if (GetPrinterDataW(printer, kPrinterIdValue, &type, reinterpret_cast<LPBYTE>(buffer),
                      size - sizeof(WCHAR), &needed) != ERROR_SUCCESS ||
      type != REG_SZ || buffer[0] == 0) {
    // A read that failed or found another type may have left data behind, so the caller gets an
    // empty string with the FALSE.
    buffer[0] = 0;
    return FALSE;
  }
  return TRUE;
}

BOOL EnsurePrinterId(HANDLE printer, GUID* guid) {
  if (printer == nullptr) {
    return FALSE;
  }
  WCHAR stored[kPrinterIdBytes / sizeof(WCHAR)] = {};
  if (ReadPrinterId(printer, stored, sizeof(stored))) {
    if (guid == nullptr) {
      return TRUE;
    }
    // A stored id that does not parse as a GUID gives FALSE and is left in place, not replaced.
    return UuidFromStringW(stored, guid) == RPC_S_OK;
  }
  GUID chosen{};
  static const GUID kZero{};
  if (guid != nullptr && std::memcmp(guid, &kZero, sizeof(GUID)) != 0) {
    chosen = *guid;
  } else {
    const RPC_STATUS rc = UuidCreate(&chosen);
    // RPC_S_UUID_LOCAL_ONLY still delivers a GUID, one that is unique only on this computer, and
    // that is accepted.
    if (rc != RPC_S_OK && rc != RPC_S_UUID_LOCAL_ONLY) {
      return FALSE;
    }
  }
  RPC_WSTR text = nullptr;
  if (UuidToStringW(&chosen, &text) != RPC_S_OK || text == nullptr) {
    return FALSE;
  }
  // REG_SZ data includes its terminator: 36 characters of GUID text make 74 bytes, well inside the
  // 128 that ReadPrinterId is given.
  const DWORD bytes = static_cast<DWORD>((wcslen(text) + 1) * sizeof(WCHAR));
  const DWORD rc =
      SetPrinterDataW(printer, kPrinterIdValue, REG_SZ, reinterpret_cast<LPBYTE>(text), bytes);
  // Freed before the result is tested, so both ways out release the text.
  RpcStringFreeW(&text);
  if (rc != ERROR_SUCCESS) {
    return FALSE;
  }
  // Handed back only once it is stored, so the caller never holds a new id that the printer does
  // not carry.
  if (guid != nullptr) {
    *guid = chosen;
  }
  return TRUE;
}

BOOL GetUserPrinterKeyPath(HANDLE printer, LPWSTR out, DWORD capacity) {
  WCHAR root[kCoreMaxPath] = {};
  WCHAR id[kPrinterIdBytes / sizeof(WCHAR)] = {};
  if (out == nullptr || !GetUserSettingsRootKey(root, kCoreMaxPath) ||
      !ReadPrinterId(printer, id, sizeof(id))) {
    return FALSE;
  }
  const size_t a = wcslen(root), b = wcslen(id);
  // The sum leaves out the terminator, so a sum equal to the capacity is already too long.
  if (a + b >= capacity) {
    return FALSE;
  }
  std::memcpy(out, root, a * sizeof(WCHAR));
  std::memcpy(out + a, id, (b + 1) * sizeof(WCHAR));
  return TRUE;
}

DWORD ReadUserValue(HANDLE printer, LPCWSTR name, LPDWORD type, LPBYTE data, DWORD size,
                    LPDWORD needed, BOOL use_default) {
  if (printer == nullptr) {
    return ERROR_INVALID_HANDLE;
  }
  if (name == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  DWORD local_type = 0, local_needed = 0;
  // The outputs are optional for the caller, but the calls below need somewhere to write, so
  // locals stand in.
  if (type == nullptr) {
    type = &local_type;
  }
  if (needed == nullptr) {
    needed = &local_needed;
  }
  if (use_default) {
    WCHAR value[kCoreMaxPath] = {};
    if (!DefaultName(name, value)) {
      return ERROR_INVALID_PARAMETER;
    }
    return GetPrinterDataW(printer, value, type, data, size, needed);
  }
  WCHAR path[kKeyPathChars] = {};
  if (!GetUserPrinterKeyPath(printer, path, kKeyPathChars)) {
    // A printer with no stored id ends here too, so this code does not always mean a bad handle.
    return ERROR_INVALID_HANDLE;
  }
  HKEY key = nullptr;
  // Reading does not create the key: before the first write for this printer the open error is
  // returned.
  const LONG open = RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &key);
  if (open != ERROR_SUCCESS) {
    return static_cast<DWORD>(open);
  }
  // Goes in as the buffer size and comes back as the size of the value, which the caller gets even
  // when the buffer was too small.
  DWORD got = size;
  const LONG rc = RegQueryValueExW(key, name, nullptr, type, data, &got);
  *needed = got;
  RegCloseKey(key);
  return static_cast<DWORD>(rc);
}

DWORD WriteUserValue(HANDLE printer, LPCWSTR name, DWORD type, const BYTE* data, DWORD size,
                     BOOL use_default) {
  if (printer == nullptr) {
    return ERROR_INVALID_HANDLE;
  }
  if (name == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  if (use_default) {
    WCHAR value[kCoreMaxPath] = {};
    if (!DefaultName(name, value)) {
      return ERROR_INVALID_PARAMETER;
    }
    return SetPrinterDataW(printer, value, type, const_cast<LPBYTE>(data), size);
  }
  WCHAR path[kKeyPathChars] = {};
  if (!GetUserPrinterKeyPath(printer, path, kKeyPathChars)) {
    return ERROR_INVALID_HANDLE;
  }
  HKEY key = nullptr;
  DWORD disposition = 0;
  const LONG created = RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr,
                                       REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                                       &disposition);
  if (created != ERROR_SUCCESS) {
    return static_cast<DWORD>(created);
  }
  // Runs only on the first write for this printer and user. The attributes go in before the sweep,
  // because the sweep judges a key by them; neither result affects the write.
  if (disposition == REG_CREATED_NEW_KEY) {
    StorePrinterAttributes(key, printer);
    DeleteUserSettings(nullptr);
  }
  const LONG rc = RegSetValueExW(key, name, 0, type, data, size);
  RegCloseKey(key);
  return static_cast<DWORD>(rc);
}

PrinterIdList* CollectPrinterIds() {
  DWORD needed = 0, returned = 0;
  // Called with no buffer just to learn the size, so its failure is expected and not tested.
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &returned);
  if (needed == 0) {
    return nullptr;
  }
  HeapPtr<BYTE> buffer(allocZeroed<BYTE>(needed));
  if (!buffer ||
      !EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buffer.get(), needed, &needed, &returned) ||
      returned == 0) {
    return nullptr;
  }
  // One row for each printer and one spare: three printers take 4 + 3 * 128 + 128 = 516 bytes.
  const DWORD bytes = sizeof(DWORD) + returned * kPrinterIdBytes + kPrinterIdBytes;
  auto* list = static_cast<PrinterIdList*>(static_cast<void*>(allocZeroed<BYTE>(bytes)));
  if (list == nullptr) {
    return nullptr;
  }
  const auto* printers = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.get());
  for (DWORD i = 0; i < returned; ++i) {
    HANDLE printer = nullptr;
    if (printers[i].pPrinterName == nullptr ||
        !OpenPrinterW(printers[i].pPrinterName, &printer, nullptr)) {
      continue;
    }
    // The count moves on only after a successful read, so printers without an id leave no gap and
    // their row is used again. The list can therefore be valid with a count of 0.
    if (ReadPrinterId(printer, list->ids[list->count], kPrinterIdBytes)) {
      ++list->count;
    }
    ClosePrinter(printer);
  }
  return list;
}

void FreePrinterIds(PrinterIdList* list) { freeMem(list); }

// With a mask of 0 the key is deleted unconditionally. Otherwise the attributes saved in it must
// share at least one bit with the mask.
BOOL DeleteUserPrinterKey(LPCWSTR subkey, DWORD mask) {
  WCHAR root_path[kCoreMaxPath] = {};
  // An empty name is refused because it would denote the root key itself, not one printer's key.
  if (subkey == nullptr || subkey[0] == 0 || !GetUserSettingsRootKey(root_path, kCoreMaxPath)) {
    return FALSE;
  }
  HKEY root = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, root_path, 0, KEY_ALL_ACCESS, &root) != ERROR_SUCCESS) {
    return FALSE;
  }
  bool remove = mask == 0;
  if (!remove) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      DWORD attributes = 0, type = 0, size = sizeof(attributes);
      // If the saved attributes are absent or not four bytes long, the key stays, since nothing
      // shows that it matches the mask.
      if (RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(&attributes),
                           &size) == ERROR_SUCCESS &&
          size == sizeof(attributes)) {
        remove = (attributes & mask) != 0;
      }
      RegCloseKey(key);
    }
  }
  // RegDeleteKeyW refuses a key that has subkeys, and that is reported as FALSE.
  const BOOL ok = remove && RegDeleteKeyW(root, subkey) == ERROR_SUCCESS;
  RegCloseKey(root);
  return ok;
}

int PurgeStaleUserKeys() {
  WCHAR root_path[kCoreMaxPath] = {};
  if (!GetUserSettingsRootKey(root_path, kCoreMaxPath)) {
    return 0;
  }
  PrinterIdList* ids = CollectPrinterIds();
  HKEY root = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, root_path, 0, KEY_READ, &root) != ERROR_SUCCESS) {
    FreePrinterIds(ids);
    return 0;
  }
  int deleted = 0;
  DWORD index = 0;
  for (;;) {
    // Room for 64 characters and the terminator; a longer name makes the enumeration call fail and
    // its key is passed over.
    WCHAR name[65] = {};
    DWORD chars = 65;
    const LONG rc = RegEnumKeyExW(root, index, name, &chars, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) {
      break;
    }
    // Advanced before the result is tested, so an entry that cannot be read is not asked for
    // again.
    ++index;
    if (rc != ERROR_SUCCESS) {
      continue;
    }
    bool known = false;
    for (DWORD i = 0; ids != nullptr && i < ids->count && !known; ++i) {
      known = wcscmp(ids->ids[i], name) == 0;
    }
    // A deleted key moves the later ones down by one: examine this index again.
    if (!known && DeleteUserPrinterKey(name, PRINTER_ATTRIBUTE_LOCAL)) {
      ++deleted;
      // If the key at index 1 of three is deleted, index is already 2 and goes back to 1, where
      // the former third key now is.
      --index;
    }
  }
  RegCloseKey(root);
  FreePrinterIds(ids);
  return deleted;
}

// Without a printer this is the sweep over all keys, and TRUE says nothing about how many went.
// With one, its key goes whatever attributes it holds.
BOOL DeleteUserSettings(HANDLE printer) {
  if (printer == nullptr) {
    PurgeStaleUserKeys();
    return TRUE;
  }
  WCHAR id[kPrinterIdBytes / sizeof(WCHAR)] = {};
  if (!ReadPrinterId(printer, id, sizeof(id))) {
    return FALSE;
  }
  return DeleteUserPrinterKey(id, 0);
}

BOOL ObscureStoredText(LPCSTR text, LPSTR out, DWORD capacity) {
  if (text == nullptr || out == nullptr || capacity == 0) {
    return FALSE;
  }
  const size_t length = std::strlen(text);
  if (length == 0) {
    out[0] = 0;
    return TRUE;
  }
  if (length > kObscuredClearMax) {
    return FALSE;
  }
  ClearedBuffer<kObscuredClearMax> work;
  INT produced = 0;
  // Scrambled bytes may include zeros, so from here on the length travels in produced and not as a
  // string length.
  if (scr_XorScramble(reinterpret_cast<const BYTE*>(text), static_cast<INT>(length), work.bytes,
                      &produced, kObscuredClearMax) != SCR_OK) {
    return FALSE;
  }
  INT encoded = 0;
  // The capacity is tested before it is narrowed to INT; one character is held back for the
  // terminator.
  if (capacity > 0x7FFFFFFF ||
      scr_Base64Encode(work.bytes, produced, out, &encoded, static_cast<INT>(capacity) - 1) !=
          SCR_OK) {
    return FALSE;
  }
  out[encoded] = 0;
  return TRUE;
}

BOOL RevealStoredText(LPCSTR obscured, LPSTR out, DWORD capacity) {
  if (obscured == nullptr || out == nullptr || capacity == 0) {
    return FALSE;
  }
  const size_t length = std::strlen(obscured);
  if (length == 0) {
    out[0] = 0;
    return TRUE;
  }
  // The work area holds at most the decoded form of a 64-byte clear text.
  if (length > 0x7FFFFFFF || (length + 3) / 4 * 3 > kObscuredClearMax + 2) {
    // The 88 characters that encode 64 bytes give 22 * 3 = 66 and pass; 89 characters give 69 and
    // are refused.
    return FALSE;
  }
  ClearedBuffer<kObscuredClearMax + 2> work;
  INT produced = 0;
  if (scr_Base64Decode(obscured, static_cast<INT>(length), work.bytes, &produced,
                       kObscuredClearMax + 2) != SCR_OK ||
      produced <= 0 || static_cast<DWORD>(produced) >= capacity) {
    return FALSE;
  }
  INT clear = 0;
  // Scrambling is its own inverse, so the call that obscured the text also restores it.
  if (scr_XorScramble(work.bytes, produced, reinterpret_cast<BYTE*>(out), &clear,
                      static_cast<INT>(capacity) - 1) != SCR_OK) {
    return FALSE;
  }
  out[clear] = 0;
  return TRUE;
}

BOOL EncodeStoredSecret(LPCWSTR text, LPWSTR out) {
  if (text == nullptr || out == nullptr) {
    return FALSE;
  }
  ClearedBuffer<kSecretWork> clear;
  ClearedBuffer<kSecretWork> stored;
  auto* clear_text = reinterpret_cast<LPSTR>(clear.bytes);
  auto* stored_text = reinterpret_cast<LPSTR>(stored.bytes);
  // An empty text skips the conversion, whose result of 0 would otherwise be taken for a failure.
  if (text[0] != 0 && WideToMultiByte(clear_text, text, kSecretWork, CP_ACP) <= 0) {
    return FALSE;
  }
  // The 64-byte limit applies here, after conversion: a text of 100 single-byte characters fits
  // the work buffer but is refused.
  if (!ObscureStoredText(clear_text, stored_text, kSecretWork)) {
    return FALSE;
  }
  if (stored_text[0] == 0) {
    out[0] = 0;
    return TRUE;
  }
  return MultiByteToWide(out, stored_text, kSecretWork, CP_ACP) > 0;
}

BOOL DecodeStoredSecret(LPCWSTR text, LPWSTR out) {
  if (text == nullptr || out == nullptr) {
    return FALSE;
  }
  // Answered before any conversion, for the same reason as in EncodeStoredSecret: a result of 0
  // would read as a failure.
  if (text[0] == 0) {
    out[0] = 0;
    return TRUE;
  }
  ClearedBuffer<kSecretWork> stored;
  ClearedBuffer<kSecretWork> clear;
  auto* stored_text = reinterpret_cast<LPSTR>(stored.bytes);
  auto* clear_text = reinterpret_cast<LPSTR>(clear.bytes);
  if (WideToMultiByte(stored_text, text, kSecretWork, CP_ACP) <= 0 ||
      !RevealStoredText(stored_text, clear_text, kSecretWork)) {
    return FALSE;
  }
  return MultiByteToWide(out, clear_text, kSecretWork, CP_ACP) > 0;
}
