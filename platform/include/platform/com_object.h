// The IUnknown every COM object of the project's modules shares: reference
// counting, QueryInterface over the interfaces the object names, a count
// of the module's live objects for DllCanUnloadNow, and the class factory
// that makes an object of one class.
#pragma once

#include <platform/win32.h>

#include <atomic>

namespace vorn {

// Objects of this module alive now (each module has its own count).
inline std::atomic<long>& LiveComObjects() {
  static std::atomic<long> live{0};
  return live;
}

// An object answering `Interface` (and IUnknown through it) with one
// reference at its making; the last Release deletes it.
template <typename Interface>
class ComObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = riid == IID_IUnknown ? static_cast<Interface*>(this) : Answer(riid);
    if (*object == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ComObject() { ++LiveComObjects(); }
  virtual ~ComObject() { --LiveComObjects(); }
  // This object as the interface `riid` names (IUnknown aside); null for
  // one it does not answer.
  virtual void* Answer(REFIID riid) = 0;

 private:
  std::atomic<ULONG> refs_{1};
};

// The class factory of `Object` (default-constructible, a ComObject):
// CreateInstance makes one and asks it for the interface wanted; no
// aggregation.
template <typename Object>
class ComFactory final : public ComObject<IClassFactory> {
 public:
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    auto* made = new Object();
    const HRESULT hr = made->QueryInterface(riid, object);
    made->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    lock ? ++LiveComObjects() : --LiveComObjects();
    return S_OK;
  }

 private:
  void* Answer(REFIID riid) override {
    return riid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
  }
};

// DllGetClassObject's answer for a module serving `Object` as `clsid`.
template <typename Object>
HRESULT GetClassObject(REFCLSID wanted, REFCLSID clsid, REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (wanted != clsid) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new ComFactory<Object>();
  const HRESULT hr = factory->QueryInterface(riid, object);
  factory->Release();
  return hr;
}

// DllCanUnloadNow's answer: S_OK once no object of the module lives.
inline HRESULT CanUnloadNow() { return LiveComObjects() == 0 ? S_OK : S_FALSE; }

}  // namespace vorn
