// An in-process COM server for the COM tests: one class whose objects add
// numbers (live objects and server locks keep it loaded), and a log of its
// detach so tests see when COM unloads it.
#include <platform/com_object.h>
#include <platform/control.h>
#include <platform/win32.h>

#include <fstream>

// {5B2F0C31-8D7A-4E55-9F0B-2C6B1A7E4D10}
constexpr CLSID kClass = {0x5B2F0C31, 0x8D7A, 0x4E55, {0x9F, 0x0B, 0x2C, 0x6B, 0x1A, 0x7E, 0x4D, 0x10}};
// {5B2F0C32-8D7A-4E55-9F0B-2C6B1A7E4D10}
constexpr IID kAdder = {0x5B2F0C32, 0x8D7A, 0x4E55, {0x9F, 0x0B, 0x2C, 0x6B, 0x1A, 0x7E, 0x4D, 0x10}};

struct IAdder : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Add(int a, int b, int* sum) = 0;
};

namespace {

class Adder final : public vorn::ComObject<IAdder> {
 public:
  HRESULT STDMETHODCALLTYPE Add(int a, int b, int* sum) override {
    if (sum == nullptr) return E_POINTER;
    *sum = a + b;
    return S_OK;
  }

 private:
  void* Answer(REFIID riid) override { return riid == kAdder ? static_cast<IAdder*>(this) : nullptr; }
};

[[maybe_unused]] BOOL WINAPI Entry(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH)
    std::ofstream(ctl::SystemRoot() + "/comtest.log", std::ios::app) << "detach\n";
  return TRUE;
}

}  // namespace

VORN_MODULE_ENTRY(Entry);

VORN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  return vorn::GetClassObject<Adder>(clsid, kClass, riid, object);
}

VORN_EXPORT HRESULT DllCanUnloadNow() { return vorn::CanUnloadNow(); }
