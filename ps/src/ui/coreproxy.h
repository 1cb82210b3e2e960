// The core driver's IPrintCoreUI2 as the plug-in's pages and feature model
// use it: every call goes to the core, with the model's keywords renamed to
// the printer's own prefix and back.
#pragma once

#include "prefixcalls.h"

#include <platform/win32.h>
#include <platform/win/printoem.h>

// Stands in for the core's interface and sends each call down one of two routes. Calls that name
// features or options for the model go through calls_, which is given the core pointer each time;
// the remaining ones go straight to core_ with their arguments unchanged. The proxy has no
// reference count of its own, so its owner decides how long it lives, and the core must outlive
// it.
class CoreUIProxy final : public IPrintCoreUI2 {
 public:
  // Takes no reference on `core`: the plug-in object holds one.
  CoreUIProxy(HANDLE printer, IPrintCoreUI2* core);
  // Releases nothing, which matches the constructor.
  ~CoreUIProxy() = default;
  CoreUIProxy(const CoreUIProxy&) = delete;
  CoreUIProxy& operator=(const CoreUIProxy&) = delete;

  bool translates() const { return calls_.translate(); }

  // IUnknown: the core's own object.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    // The pointer handed out is the core's, so calls made through it bypass calls_ and its
    // renaming.
    return core_->QueryInterface(riid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return core_->AddRef(); }
  // This lowers the core's count and never deletes the proxy. Each Release here must pair with an
  // AddRef, or the reference held by the plug-in object is used up.
  ULONG STDMETHODCALLTYPE Release() override { return core_->Release(); }

  HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID pci, PCSTR feature, PVOID output,
                                                DWORD size, PDWORD needed,
                                                PDWORD options_returned) override {
    // The feature name reaches the core as the caller wrote it, unlike in GetOptions below.
    return core_->DrvGetDriverSetting(pci, feature, output, size, needed, options_returned);
  }
  HRESULT STDMETHODCALLTYPE DrvUpgradeRegistrySetting(HANDLE printer, PCSTR feature,
                                                      PCSTR option) override {
    return core_->DrvUpgradeRegistrySetting(printer, feature, option);
  }
  HRESULT STDMETHODCALLTYPE DrvUpdateUISetting(PVOID pci, PVOID item, DWORD previous,
                                               DWORD mode) override {
    // The item is an untyped pointer with no keyword argument beside it, so there is nothing to
    // rename.
    return core_->DrvUpdateUISetting(pci, item, previous, mode);
  }
  HRESULT STDMETHODCALLTYPE GetOptions(POEMUIOBJ obj, DWORD flags, PCSTR features, DWORD in_size,
                                       PSTR out, DWORD out_size, PDWORD needed) override {
    return calls_.GetOptions(core_, obj, flags, features, in_size, out, out_size, needed);
  }
  HRESULT STDMETHODCALLTYPE SetOptions(POEMUIOBJ obj, DWORD flags, PCSTR pairs, DWORD in_size,
                                       PDWORD result) override {
    // The pairs carry both feature and option names, so they take the renaming route.
    return calls_.SetOptions(core_, obj, flags, pairs, in_size, result);
  }
  HRESULT STDMETHODCALLTYPE EnumConstrainedOptions(POEMUIOBJ obj, DWORD flags, PCSTR feature,
                                                   PSTR out, DWORD out_size,
                                                   PDWORD needed) override {
    return calls_.EnumConstrainedOptions(core_, obj, flags, feature, out, out_size, needed);
  }
  HRESULT STDMETHODCALLTYPE WhyConstrained(POEMUIOBJ obj, DWORD flags, PCSTR feature,
                                           PCSTR option, PSTR out, DWORD out_size,
                                           PDWORD needed) override {
    return calls_.WhyConstrained(core_, obj, flags, feature, option, out, out_size, needed);
  }
  HRESULT STDMETHODCALLTYPE GetGlobalAttribute(POEMUIOBJ obj, DWORD flags, PCSTR attribute,
                                               PDWORD type, PBYTE data, DWORD size,
                                               PDWORD needed) override {
    // A global attribute belongs to no feature, so this call needs no renaming, while the feature
    // and option attributes below do.
    return core_->GetGlobalAttribute(obj, flags, attribute, type, data, size, needed);
  }
  HRESULT STDMETHODCALLTYPE GetFeatureAttribute(POEMUIOBJ obj, DWORD flags, PCSTR feature,
                                                PCSTR attribute, PDWORD type, PBYTE data,
                                                DWORD size, PDWORD needed) override {
    return calls_.GetFeatureAttribute(core_, obj, flags, feature, attribute, type, data, size,
                                      needed);
  }
  HRESULT STDMETHODCALLTYPE GetOptionAttribute(POEMUIOBJ obj, DWORD flags, PCSTR feature,
                                               PCSTR option, PCSTR attribute, PDWORD type,
                                               PBYTE data, DWORD size, PDWORD needed) override {
    return calls_.GetOptionAttribute(core_, obj, flags, feature, option, attribute, type, data,
                                     size, needed);
  }
  HRESULT STDMETHODCALLTYPE EnumFeatures(POEMUIOBJ obj, DWORD flags, PSTR out, DWORD out_size,
                                         PDWORD needed) override {
    // Here the names travel outwards: the feature model compares what lands in `out` with its
    // catalogue and its fixed keywords.
    return calls_.EnumFeatures(core_, obj, flags, out, out_size, needed);
  }
  HRESULT STDMETHODCALLTYPE EnumOptions(POEMUIOBJ obj, DWORD flags, PCSTR feature, PSTR out,
                                        DWORD out_size, PDWORD needed) override {
    return calls_.EnumOptions(core_, obj, flags, feature, out, out_size, needed);
  }
  HRESULT STDMETHODCALLTYPE QuerySimulationSupport(HANDLE printer, DWORD level, PBYTE caps,
                                                   DWORD size, PDWORD needed) override {
    // Takes a level and a buffer but no keywords, so it goes direct.
    return core_->QuerySimulationSupport(printer, level, caps, size, needed);
  }

 private:
  // Borrowed and used without a null test, so it must be valid before the first call.
  IPrintCoreUI2* core_;
  // Holds the renaming choice that translates() reports.
  PrefixCalls calls_;
};
