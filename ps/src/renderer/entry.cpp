// The module's entry and its class object: the core driver finds the
// plug-in by class identifier and asks its factory for the object.
#include "renderer.h"

namespace {

BOOL WINAPI RendererDllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  return ModuleDllMain(instance, reason);
}

}  // namespace

VORN_MODULE_ENTRY(RendererDllMain);

VORN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (clsid != CLSID_OEMRENDER) {
    PSLOG(LOG_ERROR, "unsupported class id.");
    if (object != nullptr) *object = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  return vorn::GetClassObject<PluginRenderingSystem>(clsid, CLSID_OEMRENDER, riid, object);
}

VORN_EXPORT HRESULT DllCanUnloadNow() { return vorn::CanUnloadNow(); }

