// The module's entry and its class object: the core driver finds the
// plug-in by class identifier and asks its factory for the object.
#include "uiplugin.h"

namespace {

BOOL WINAPI UiDllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  return ModuleDllMain(instance, reason);
}

}  // namespace

VORN_MODULE_ENTRY(UiDllMain);

VORN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (clsid != CLSID_OEMUI) return CLASS_E_CLASSNOTAVAILABLE;
  return vorn::GetClassObject<UIPlugin>(clsid, CLSID_OEMUI, riid, object);
}

// The module stays while any of its objects lives, not only while a
// caller holds it locked: unloading it under a live object would leave
// the core calling code that is gone.
VORN_EXPORT HRESULT DllCanUnloadNow() { return vorn::CanUnloadNow(); }
