// The M640xe PostScript printer with the rendering plug-in in its plug-in
// list, psfuncs beside it, and the printer data the UI plug-in writes at
// printer set-up (support types and capability flags of the model).
#pragma once

#include "ps_fixture.h"

#include <platform/com_object.h>
#include <platform/control.h>
#include <platform/win/printoem.h>
#include <platform/win32.h>

#include <string>
#include <vector>

namespace psrnd::testing {

// Job information records as the UI plug-in sends them: the payload tag,
// the record tag, version, item count, body size, then {id, type, size,
// bytes} per item.
struct RecordItem {
  DWORD id;
  DWORD type;
  std::string bytes;
};
inline std::string Wide(const std::u16string& text) {
  return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * 2);
}
inline void Put32(std::string* out, DWORD v) { out->append(reinterpret_cast<const char*>(&v), 4); }
inline std::string EscapeInput(const std::vector<RecordItem>& items, DWORD version = 1,
                               DWORD record_tag = 0x51764A49, DWORD payload = 0x51565053) {
  std::string body;
  for (const RecordItem& item : items) {
    Put32(&body, item.id);
    Put32(&body, item.type);
    Put32(&body, static_cast<DWORD>(item.bytes.size()));
    body += item.bytes;
  }
  std::string in;
  Put32(&in, payload);
  Put32(&in, record_tag);
  Put32(&in, version);
  Put32(&in, static_cast<DWORD>(items.size()));
  Put32(&in, static_cast<DWORD>(body.size()));
  return in + body;
}

// A core driver's rendering interface that answers nothing; tests
// override what they need.
class CoreStub : public vorn::ComObject<IPrintCorePS2> {
 public:
  HRESULT STDMETHODCALLTYPE DrvWriteSpoolBuf(PDEVOBJ, PVOID, DWORD, PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetOptions(PDEVOBJ, DWORD, PCSTR, DWORD, PSTR, DWORD, PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetGlobalAttribute(PDEVOBJ, DWORD, PCSTR, PDWORD, PBYTE, DWORD,
                                               PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetFeatureAttribute(PDEVOBJ, DWORD, PCSTR, PCSTR, PDWORD, PBYTE,
                                                DWORD, PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetOptionAttribute(PDEVOBJ, DWORD, PCSTR, PCSTR, PCSTR, PDWORD,
                                               PBYTE, DWORD, PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE EnumFeatures(PDEVOBJ, DWORD, PSTR, DWORD, PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE EnumOptions(PDEVOBJ, DWORD, PCSTR, PSTR, DWORD, PDWORD) override {
    return E_NOTIMPL;
  }

 private:
  void* Answer(REFIID riid) override {
    return riid == IID_IPrintCorePS2 ? static_cast<IPrintCorePS2*>(this) : nullptr;
  }
};

// How often `what` stands in `text`.
inline int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class RendererPrinterTest : public pscore::testing::PsPrinterTest {
 protected:
  // `ppd_name`: the PPD's installed name, whose first two letters are the
  // prefix of the model's own keywords ("QV" in the PPD itself).
  void InstallWithPlugin(DWORD disable_features = 0, const std::u16string& ppd_name = {}) {
    Install("[OEMFiles]\nOEMDriverFile1=psextrnd.dll\n", "M640XE.PPD", {"psextrnd", "psfuncs"},
            ppd_name);
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(pscore::testing::kPrinter, &printer, &access));
    // What the UI plug-in copies from psfuncs at printer set-up.
    auto dword = [&](const char16_t* name, DWORD value) {
      ASSERT_EQ(SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<BYTE*>(&value),
                                sizeof value),
                static_cast<DWORD>(ERROR_SUCCESS));
    };
    dword(u"OEMSupportJCL", 3);
    dword(u"OEMSupportFilestead", 0);
    dword(u"OEMSupportSecurePrint", 4);
    dword(u"OEMDisablePSFeatures", disable_features);
    DWORD capability[4] = {0x93E7C, 0, 0, 0};
    ASSERT_EQ(SetPrinterDataW(printer, u"OEMSupportCapability", REG_BINARY,
                              reinterpret_cast<BYTE*>(capability), sizeof capability),
              static_cast<DWORD>(ERROR_SUCCESS));
    ClosePrinter(printer);
  }
};

// The universal exit language that frames a job.
inline constexpr char kUel[] = "\x1b%-12345X";

}  // namespace psrnd::testing
