/*
 * Finds the files of a printer's driver and brings its plug-in DLLs to life as COM objects. The
 * driver's dependent files are searched for an INI list, whose entries become full paths of user
 * interface and rendering plug-ins; loading turns one such path into a module and an interface
 * pointer. Failures are told as text, and a failed load also leaves its code in the thread's last
 * error, which PluginsError must read before another call replaces it.
 */
#include "ps_plugins.h"

#include <platform/ascii.h>

#include <algorithm>
#include <cstdio>

namespace pscore {

// Works per UTF-16 unit, so a character outside the basic plane becomes two question marks.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

namespace {

bool EndsWithIni(const std::u16string& name) {
  if (name.size() < 4) return false;
  std::u16string tail = name.substr(name.size() - 4);
  for (char16_t& c : tail) c = plat::AsciiUpper(c);
  return tail == u".INI";
}

std::u16string Folder(const std::u16string& path) {
  const size_t slash = path.find_last_of(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

// The plug-in files of one kind in the list, OEM<kind>File1, 2, ... until
// the first missing key; bare names live beside the list.
std::vector<std::u16string> ListedFiles(const std::u16string& list, const char16_t* kind) {
  std::vector<std::u16string> files;
  for (int n = 1; n < 100; ++n) {
    std::u16string key = u"OEM" + std::u16string(kind) + u"File";
    for (char c : std::to_string(n)) key.push_back(static_cast<char16_t>(c));
    WCHAR value[MAX_PATH] = {};
    const DWORD length =
        GetPrivateProfileStringW(u"OEMFiles", key.c_str(), u"", value, MAX_PATH, list.c_str());
    // An empty value ends the list like a missing key: with File1 and File3 present, only File1 is
    // found.
    if (length == 0) break;
    std::u16string file(value, length);
    if (file.find(u'\\') == std::u16string::npos) file = Folder(list) + u"\\" + file;
    files.push_back(file);
  }
  return files;
}

}  // namespace

bool ReadDriverFiles(HANDLE printer, DriverFiles* files, std::string* error) {
  DWORD needed = 0;
  // This call is only for the size and is expected to fail; `needed` still being 0 marks a real
  // failure.
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  if (needed == 0) {
    *error = "the printer's driver cannot be read";
    return false;
  }
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 3, buffer.data(), needed, &needed)) {
    *error = "the printer's driver cannot be read";
    return false;
  }
  // The structure's strings lie in `buffer` as well, so they are copied into `files` before it is
  // freed.
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  files->ppd = info->pDataFile != nullptr ? info->pDataFile : u"";
  files->config = info->pConfigFile != nullptr ? info->pConfigFile : u"";
  if (files->ppd.empty()) {
    *error = "the printer's driver names no PPD";
    return false;
  }
  // Dependent files: a multi-string of full paths.
  for (const WCHAR* p = info->pDependentFiles; p != nullptr && *p != 0;
       p += std::u16string_view(p).size() + 1) {
    std::u16string file(p);
    if (EndsWithIni(file)) {
      files->plugin_list = file;
      break;
    }
  }
  // A driver without a list is no error; the call succeeds with no plug-ins added.
  if (!files->plugin_list.empty()) {
    files->ui = ListedFiles(files->plugin_list, u"Config");
    files->render = ListedFiles(files->plugin_list, u"Driver");
  }
  return true;
}

// On success the caller owns both the module and one reference in `*object`, and must release the
// object before freeing the module, whose code it runs. On failure `*module` is null.
bool LoadPlugin(const std::u16string& path, REFCLSID clsid, REFIID iid2, REFIID iid1,
                HMODULE* module, void** object, bool* version2, std::string* error) {
  const std::string name = Narrow(path);
  *module = LoadLibraryW(path.c_str());
  if (*module == nullptr) {
    // Saved first, since building the message may change the last error, then restored for
    // PluginsError.
    const DWORD refused = GetLastError();
    *error = "the plug-in " + name + " cannot be loaded (error " + std::to_string(refused) + ")";
    SetLastError(refused);
    return false;
  }
  auto get = reinterpret_cast<PFN_DllGetClassObject>(
      reinterpret_cast<void*>(GetProcAddress(*module, "DllGetClassObject")));
  IClassFactory* factory = nullptr;
  HRESULT hr = get == nullptr ? CO_E_ERRORINDLL
                              : get(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  IUnknown* unknown = nullptr;
  if (SUCCEEDED(hr) && factory != nullptr) {
    hr = factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&unknown));
    factory->Release();
  }
  if (SUCCEEDED(hr) && unknown != nullptr) {
    void* wanted = nullptr;
    *version2 = true;
    // The newer interface is tried first; `*version2` tells the caller which one `*object` points
    // to, as the pointer itself is untyped.
    hr = unknown->QueryInterface(iid2, &wanted);
    if (FAILED(hr) || wanted == nullptr) {
      *version2 = false;
      hr = unknown->QueryInterface(iid1, &wanted);
    }
    // `wanted` holds its own reference, so the object outlives this release.
    unknown->Release();
    if (SUCCEEDED(hr) && wanted != nullptr) {
      *object = wanted;
      return true;
    }
  }
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X",
                static_cast<unsigned>(FAILED(hr) ? hr : E_NOINTERFACE));
  *error = "the plug-in " + name + " refuses its class or interface (" + code + ")";
  FreeLibrary(*module);
  *module = nullptr;
  return false;
}

// Passes on shortages of memory or file handles and folds everything else into one code: access
// denied (5), for instance, comes out as ERROR_MOD_NOT_FOUND (126).
DWORD PluginsError() {
  const DWORD error = GetLastError();
  return error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY ||
                 error == ERROR_TOO_MANY_OPEN_FILES
             ? error
             : ERROR_MOD_NOT_FOUND;
}

}  // namespace pscore
