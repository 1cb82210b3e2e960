// The per-user DEVMODE of a printer: the document settings a user keeps as
// the printer's default for himself (what "Printing Preferences" stores),
// in that user's registry, one binary value per printer named after it.
// GetPrinterW answers it at level 9 and, when there is one, in place of the
// printer's own DEVMODE at level 2; SetPrinterW sets it at levels 2 and 9
// and takes it away at level 8.
#include "spooler/printers.h"

#include <platform/win32.h>

#include <string>

namespace plat {
namespace {

constexpr const char16_t* kPerUserKey = u"Printers\\DevModePerUser";

// The value's name: the printer's name (registry names ignore case, as
// printer names do).
std::u16string ValueName(std::u16string_view printer_name) { return std::u16string(printer_name); }

}  // namespace

std::vector<BYTE> UserDevMode(std::u16string_view printer_name) {
  const DWORD saved = GetLastError();
  std::vector<BYTE> devmode;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kPerUserKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    const std::u16string name = ValueName(printer_name);
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == REG_BINARY && size > 0) {
      devmode.resize(size);
      if (RegQueryValueExW(key, name.c_str(), nullptr, &type, devmode.data(), &size) !=
          ERROR_SUCCESS)
        devmode.clear();
      devmode.resize(devmode.empty() ? 0 : size);
    }
    RegCloseKey(key);
  }
  // A value that does not hold the DEVMODE its header states is none: the
  // printer's own then stands.
  const auto whole = DevModeSize(devmode.data(), devmode.size());
  if (!whole) {
    devmode.clear();
  } else {
    devmode.resize(*whole);
  }
  SetLastError(saved);
  return devmode;
}

DWORD SetUserDevMode(std::u16string_view printer_name, const std::vector<BYTE>& devmode) {
  const std::u16string name = ValueName(printer_name);
  HKEY key = nullptr;
  if (devmode.empty()) {
    const LONG opened = RegOpenKeyExW(HKEY_CURRENT_USER, kPerUserKey, 0, KEY_ALL_ACCESS, &key);
    if (opened == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (opened != ERROR_SUCCESS) return static_cast<DWORD>(opened);
    const LONG removed = RegDeleteValueW(key, name.c_str());
    RegCloseKey(key);
    return removed == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : static_cast<DWORD>(removed);
  }
  const LONG made = RegCreateKeyExW(HKEY_CURRENT_USER, kPerUserKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                    nullptr, &key, nullptr);
  if (made != ERROR_SUCCESS) return static_cast<DWORD>(made);
  const LONG written = RegSetValueExW(key, name.c_str(), 0, REG_BINARY, devmode.data(),
                                      static_cast<DWORD>(devmode.size()));
  RegCloseKey(key);
  return static_cast<DWORD>(written);
}

std::vector<BYTE> PrinterDevMode(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return {};
  const auto* at =
      reinterpret_cast<const BYTE*>(reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->pDevMode);
  if (at < buffer.data() || at >= buffer.data() + buffer.size()) return {};
  const size_t available = static_cast<size_t>(buffer.data() + buffer.size() - at);
  const std::optional<size_t> size = DevModeSize(at, available);
  if (!size) return {};
  return std::vector<BYTE>(at, at + *size);
}

void ForgetUserDevModes(std::u16string_view printer_name) {
  const DWORD saved = GetLastError();
  const std::u16string name = ValueName(printer_name);
  for (DWORD i = 0;; ++i) {
    WCHAR user[256] = {};
    DWORD chars = 256;
    if (RegEnumKeyExW(HKEY_USERS, i, user, &chars, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    HKEY key = nullptr;
    const std::u16string path = std::u16string(user, chars) + u"\\" + kPerUserKey;
    if (RegOpenKeyExW(HKEY_USERS, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) continue;
    RegDeleteValueW(key, name.c_str());
    RegCloseKey(key);
  }
  SetLastError(saved);
}

}  // namespace plat
