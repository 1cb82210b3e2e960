// COM on this platform: per-thread initialisation, in-process servers found
// by class identifier under HKEY_CLASSES_ROOT and kept loaded while COM runs,
// and task memory.
#include "system/state.h"
#include "platform_shared/utf.h"

#include <platform/control.h>
#include <platform/win32.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace {

struct ThreadCom {
  int count = 0;
  DWORD model = 0;
};
thread_local ThreadCom t_com;

// Servers loaded for class objects, by module handle; each holds one
// reference of the loader.
std::mutex g_lock;
std::map<HMODULE, int> g_servers;
int g_threads = 0;  // threads with COM started

const plat::ResetHook g_reset([] {
  std::lock_guard lock(g_lock);
  g_servers.clear();  // the loader forgets its modules at a reset too
  g_threads = 0;
});

std::u16string ClassKey(REFCLSID clsid) {
  WCHAR text[40];
  StringFromGUID2(clsid, text, 40);
  return u"CLSID\\" + std::u16string(text) + u"\\InprocServer32";
}

// The module path of the class's in-process server, or empty.
std::u16string ServerPath(REFCLSID clsid) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, ClassKey(clsid).c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return {};
  DWORD type = 0, size = 0;
  std::u16string path;
  if (RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && size >= sizeof(WCHAR)) {
    path.resize(size / sizeof(WCHAR));
    if (RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path.data()),
                         &size) != ERROR_SUCCESS)
      path.clear();
    while (!path.empty() && path.back() == u'\0') path.pop_back();
  }
  RegCloseKey(key);
  return path;
}

void FreeUnused(bool everything) {
  std::lock_guard lock(g_lock);
  for (auto it = g_servers.begin(); it != g_servers.end();) {
    auto can_unload =
        reinterpret_cast<PFN_DllCanUnloadNow>(
        reinterpret_cast<void*>(GetProcAddress(it->first, "DllCanUnloadNow")));
    // A server with live objects stays, even when COM stops: unloading it
    // would leave its callers with code that is gone.
    const bool idle = can_unload != nullptr && can_unload() == S_OK;
    if (idle || (everything && can_unload == nullptr)) {
      FreeLibrary(it->first);
      it = g_servers.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

extern "C" {

HRESULT WINAPI CoInitializeEx(LPVOID, DWORD model) {
  if (t_com.count > 0) {
    if (t_com.model != model) return RPC_E_CHANGED_MODE;
    ++t_com.count;
    return S_FALSE;
  }
  t_com.count = 1;
  t_com.model = model;
  std::lock_guard lock(g_lock);
  ++g_threads;
  return S_OK;
}

HRESULT WINAPI CoInitialize(LPVOID reserved) {
  return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

void WINAPI CoUninitialize() {
  if (t_com.count == 0) return;
  if (--t_com.count > 0) return;
  bool last = false;
  {
    std::lock_guard lock(g_lock);
    last = --g_threads == 0;
  }
  if (last) FreeUnused(true);
}

HRESULT WINAPI CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID, REFIID riid,
                                LPVOID* object) {
  if (object == nullptr) return E_INVALIDARG;
  *object = nullptr;
  if (t_com.count == 0) return CO_E_NOTINITIALIZED;
  if ((context & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  const std::u16string path = ServerPath(clsid);
  if (path.empty()) return REGDB_E_CLASSNOTREG;
  HMODULE module = LoadLibraryW(path.c_str());
  if (module == nullptr) return CO_E_DLLNOTFOUND;
  auto get = reinterpret_cast<PFN_DllGetClassObject>(
      reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
  if (get == nullptr) {
    FreeLibrary(module);
    return CO_E_ERRORINDLL;
  }
  {
    std::lock_guard lock(g_lock);
    if (++g_servers[module] > 1) FreeLibrary(module);  // one loader reference per server
  }
  return get(clsid, riid, object);
}

HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid,
                                LPVOID* object) {
  if (object == nullptr) return E_INVALIDARG;
  *object = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory,
                                reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  if (factory == nullptr) return E_UNEXPECTED;
  hr = factory->CreateInstance(outer, riid, object);
  factory->Release();
  if (FAILED(hr)) *object = nullptr;
  return hr;
}

void WINAPI CoFreeUnusedLibraries() { FreeUnused(false); }

LPVOID WINAPI CoTaskMemAlloc(SIZE_T size) { return std::malloc(size == 0 ? 1 : size); }

LPVOID WINAPI CoTaskMemRealloc(LPVOID block, SIZE_T size) {
  return std::realloc(block, size == 0 ? 1 : size);
}

void WINAPI CoTaskMemFree(LPVOID block) { std::free(block); }

}  // extern "C"

namespace ctl {

DWORD RegisterInprocServer(REFCLSID clsid, const std::u16string& module_path) {
  HKEY key = nullptr;
  DWORD error = RegCreateKeyExW(HKEY_CLASSES_ROOT, ClassKey(clsid).c_str(), 0, nullptr, 0,
                                KEY_WRITE, nullptr, &key, nullptr);
  if (error != ERROR_SUCCESS) return error;
  error = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(module_path.c_str()),
                         static_cast<DWORD>((module_path.size() + 1) * sizeof(WCHAR)));
  static const std::u16string kModel = u"Apartment";
  if (error == ERROR_SUCCESS)
    error = RegSetValueExW(key, u"ThreadingModel", 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(kModel.c_str()),
                           static_cast<DWORD>((kModel.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
  return error;
}

size_t LoadedComServers() {
  std::lock_guard lock(g_lock);
  return g_servers.size();
}

}  // namespace ctl
