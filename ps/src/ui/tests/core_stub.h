// A core driver's user-interface interface that answers E_NOTIMPL to every
// call; tests and fuzz targets override the calls they answer.
#pragma once

#include <platform/com_object.h>
#include <platform/win32.h>
#include <platform/win/printoem.h>

// Gives tests a concrete IPrintCoreUI2 whose methods ignore their arguments and fail with
// E_NOTIMPL, so a derived class overrides just the calls its test needs. No output parameter is
// written on the way out: a caller that reads a size or result after such a call finds whatever it
// stored there beforehand. The class keeps no state of its own; object handling comes from
// vorn::ComObject, and Answer maps an interface id to this object.
class CoreUIStub : public vorn::ComObject<IPrintCoreUI2> {
 public:
  HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID, PCSTR, PVOID, DWORD, PDWORD,
                                                PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DrvUpgradeRegistrySetting(HANDLE, PCSTR, PCSTR) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DrvUpdateUISetting(PVOID, PVOID, DWORD, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetOptions(POEMUIOBJ, DWORD, PCSTR, DWORD, PSTR, DWORD,
                                       PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetOptions(POEMUIOBJ, DWORD, PCSTR, DWORD, PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE EnumConstrainedOptions(POEMUIOBJ, DWORD, PCSTR, PSTR, DWORD,
                                                   PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE WhyConstrained(POEMUIOBJ, DWORD, PCSTR, PCSTR, PSTR, DWORD,
                                           PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetGlobalAttribute(POEMUIOBJ, DWORD, PCSTR, PDWORD, PBYTE, DWORD,
                                               PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetFeatureAttribute(POEMUIOBJ, DWORD, PCSTR, PCSTR, PDWORD, PBYTE,
                                                DWORD, PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetOptionAttribute(POEMUIOBJ, DWORD, PCSTR, PCSTR, PCSTR, PDWORD,
                                               PBYTE, DWORD, PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE EnumFeatures(POEMUIOBJ, DWORD, PSTR, DWORD, PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE EnumOptions(POEMUIOBJ, DWORD, PCSTR, PSTR, DWORD, PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE QuerySimulationSupport(HANDLE, DWORD, PBYTE, DWORD,
                                                   PDWORD) override {
    return E_NOTIMPL;
  }

 private:
  // Matches IID_IPrintCoreUI2 and gives nullptr for other ids, so a derived stub that answers a
  // further interface must override this again; being private does not prevent that. The cast
  // comes before the conversion to void*, so the pointer handed out is the interface's own
  // address.
  void* Answer(REFIID riid) override {
    return riid == IID_IPrintCoreUI2 ? static_cast<IPrintCoreUI2*>(this) : nullptr;
  }
};
