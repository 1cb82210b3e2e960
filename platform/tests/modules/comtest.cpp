// An in-process COM server for the COM tests: one class whose objects add
// numbers, a count of live objects and server locks, and a log of its
// detach so tests see when COM unloads it.
#include <platform/control.h>
#include <platform/win32.h>

#include <atomic>
#include <fstream>

// {5B2F0C31-8D7A-4E55-9F0B-2C6B1A7E4D10}
constexpr CLSID kClass = {0x5B2F0C31, 0x8D7A, 0x4E55, {0x9F, 0x0B, 0x2C, 0x6B, 0x1A, 0x7E, 0x4D, 0x10}};
// {5B2F0C32-8D7A-4E55-9F0B-2C6B1A7E4D10}
constexpr IID kAdder = {0x5B2F0C32, 0x8D7A, 0x4E55, {0x9F, 0x0B, 0x2C, 0x6B, 0x1A, 0x7E, 0x4D, 0x10}};

struct IAdder : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Add(int a, int b, int* sum) = 0;
};

namespace {

std::atomic<LONG> g_objects{0};
std::atomic<LONG> g_locks{0};

class Adder final : public IAdder {
 public:
  Adder() { ++g_objects; }
  ~Adder() { --g_objects; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == kAdder) {
      *object = static_cast<IAdder*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Add(int a, int b, int* sum) override {
    if (sum == nullptr) return E_POINTER;
    *sum = a + b;
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

class Factory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    auto* adder = new Adder();
    const HRESULT hr = adder->QueryInterface(riid, object);
    adder->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    lock ? ++g_locks : --g_locks;
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

[[maybe_unused]] BOOL WINAPI Entry(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH)
    std::ofstream(ctl::SystemRoot() + "/comtest.log", std::ios::app) << "detach\n";
  return TRUE;
}

}  // namespace

VORN_MODULE_ENTRY(Entry);

VORN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (clsid != kClass) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new Factory();
  const HRESULT hr = factory->QueryInterface(riid, object);
  factory->Release();
  return hr;
}

VORN_EXPORT HRESULT DllCanUnloadNow() {
  return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE;
}
