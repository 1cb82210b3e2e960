// The rendering functions the container holds: their base with the shared
// routines (feature options from the core driver or printer data, output
// through the host), and the four functions of a document.
#pragma once

#include "prefixcalls.h"

#include "docmon.h"
#include "renderer.h"

#include <platform/win32.h>

// Forward declarations are enough here, since this header uses these types only through pointers.
// Code that uses their members must include the defining headers itself.
class ConfigPolicy;
class DevmodeValue;
class PrinterDataValue;
struct OemPrivateDevmode;

// Base of everything a container can hold. The event methods default to returning 0, so a derived
// function overrides just the moments it cares about, while GetName and SaveState have to be
// supplied by each one.
class RenderingFunction {
 public:
  RenderingFunction() = default;
  virtual ~RenderingFunction();
  RenderingFunction(const RenderingFunction&) = delete;
  RenderingFunction& operator=(const RenderingFunction&) = delete;

  // An override calls this base version first and stops if it fails, as DocumentMonitor does,
  // because printer(), job() and the other accessors have only their null defaults before that.
  virtual HRESULT Init(IRenderingHost* host);
  virtual HRESULT Attach(IRenderingHost* host);
  virtual LPCSTR GetName() const = 0;
  virtual HRESULT OnProperty(LPCSTR name, const void* data, DWORD size);
  virtual HRESULT SaveState() = 0;
  virtual HRESULT LoadState(const void* /*data*/, DWORD /*size*/) { return 0; }
  virtual HRESULT OnStartDoc(LPCWSTR /*document*/, DWORD /*job_id*/) { return 0; }
  virtual HRESULT OnEndDoc() { return 0; }
  virtual HRESULT OnBeginStreamFirst() { return 0; }
  virtual HRESULT OnEndStreamLast() { return 0; }
  virtual HRESULT OnBeginStream() { return 0; }
  virtual HRESULT OnEndStream() { return 0; }
  // Both ReleaseHeldJob and Command send the after-begin event behind the begin event, so output
  // that must follow another function's OnBeginStream belongs here.
  virtual HRESULT OnAfterBeginStream() { return 0; }
  virtual HRESULT OnBeforeEndStream() { return 0; }
  virtual HRESULT OnPSInject(DWORD /*index*/) { return 0; }

  // Shared routines.
  OemPrivateDevmode* GetPrivateDevmode() const;
  bool Write(const void* text, DWORD length);
  bool WriteText(LPCSTR text);
  HRESULT WriteProperty(LPCSTR name, const void* data, DWORD size);
  // Saved state is an ordinary property under one reserved name. A function must not use that name
  // for a value of its own, or the two could not be told apart.
  HRESULT SaveStateProperty(const void* data, DWORD size) {
    return WriteProperty("__Serialize__", data, size);
  }
  // Pairs "feature\0option\0" for the asked keywords (a multi-string of
  // `length` bytes) into out, ended by a NUL.
  bool GetFeatureOptions(LPCSTR keywords, DWORD length, LPSTR out, DWORD out_size);
  bool GetFeatureOption(LPCSTR feature, LPSTR out, DWORD size);
  bool GetFeatureBool(LPCSTR feature, BOOL* out);
  bool GetFeatureInt(LPCSTR feature, int* out);

  // The accessors return the stored pointers unchecked. Null is possible, which is why
  // PropertyHandler::WriteProperty tests host() before using it.
  IRenderingHost* host() const { return host_; }
  DWORD mode() const { return mode_; }
  HANDLE printer() const { return printer_; }
  DEVMODEW* public_devmode() const { return devmode_; }
  JobInfo* job() const { return job_; }
  PDEVOBJ devobj() const { return devobj_; }
  IPrintCorePS2* core() const { return core_; }

 private:
  bool initialized_ = false;
  IRenderingHost* host_ = nullptr;
  DWORD mode_ = 0;
  HANDLE printer_ = nullptr;
  DEVMODEW* devmode_ = nullptr;
  JobInfo* job_ = nullptr;
  PDEVOBJ devobj_ = nullptr;
  IPrintCorePS2* core_ = nullptr;
  char scratch_[1024] = {};
};

class JclHandler final : public RenderingFunction {
 public:
  HRESULT Init(IRenderingHost* host) override;
  LPCSTR GetName() const override { return "JclHandler"; }
  HRESULT SaveState() override;
  HRESULT LoadState(const void* data, DWORD size) override;
  HRESULT OnAfterBeginStream() override;
  HRESULT OnEndStreamLast() override;

  bool header_written() const { return header_written_; }

 private:
  bool ctrl_d_ = false;
  bool no_jcl_ = false;
  bool header_written_ = false;
};

class PropertyHandler final : public RenderingFunction {
 public:
  LPCSTR GetName() const override { return "PropertyHandler"; }
  HRESULT SaveState() override { return 0; }
  // The property line of a named value, written straight to the spooler.
  HRESULT WriteProperty(LPCSTR owner, LPCSTR name, DWORD type, DWORD size, const void* data);
};

class DocumentMonitor final : public RenderingFunction {
 public:
  // Returns 0 only if PS features are disabled, the printer has the capability and
  // $UseDocumentMonitor is set. Otherwise it returns 1, which still passes as success, so a caller
  // that needs to know whether the monitor is wanted must look at the value and not just at
  // FAILED.
  HRESULT Init(IRenderingHost* host) override;
  LPCSTR GetName() const override { return "DocumentMonitor"; }
  HRESULT SaveState() override { return 0; }
  HRESULT OnBeginStream() override;
  HRESULT OnEndStream() override;

 private:
  // Prepared and stamped in OnBeginStream, then committed and closed in OnEndStream, so one
  // instance has to see both ends of the stream.
  DocMonitorNotice notice_;
};

class PSProcServer final : public RenderingFunction {
 public:
  // Defined out of line because PageState and the value classes behind the pointers below are
  // incomplete here, and deleting an incomplete type would not run its destructor properly.
  ~PSProcServer() override;
  HRESULT Init(IRenderingHost* host) override;
  LPCSTR GetName() const override { return "PSProcServer"; }
  HRESULT SaveState() override { return 0; }
  HRESULT OnPSInject(DWORD index) override;

  struct PageState;
  // Counters, for the tests' eyes.
  int logical_pages() const;
  int physical_sheets() const;

 private:
  void HandlePageInjection(DWORD index);
  void RunInjectors(DWORD index);
  void CountPage();
  void PointValuesAtCurrentDevmode();
  void InsertText(LPCSTR text);
  void DefineResource(LPCSTR name, LPCSTR body);
  void InvokeFeature(LPCSTR feature, LPCSTR option);
  void InvokeNonPPDFeature(LPCSTR name, LPCSTR value, LPCSTR code);
  bool GetBoolValue(LPCSTR keyword);
  bool GetIntValue(LPCSTR keyword, LONG* out);
  bool GetStringValue(LPCSTR keyword, LPSTR out, DWORD size);
  bool PageOrigin(char* out, size_t size);

  void BackSideRotation();
  void InsertSheetSize();
  void ImageRotation(DWORD index);
  void FrameNup();
  void ImageShift();
  void SignatureShift();
  void PaperOrientation();
  void ColorBalance();
  void RgbCorrection();

  int resources_ = 0;
  // Room for ten names of up to 63 characters and a NUL. Code that adds one has to keep resources_
  // within ten.
  char resource_names_[10][64] = {};
  PageState* page_ = nullptr;
  ConfigPolicy* policy_ = nullptr;
  PrinterDataValue* values_ = nullptr;
  DevmodeValue* dmvalue_ = nullptr;
  bool insert_begun_ = false;
};

// The container of a document's functions.
class FunctionContainer final : public vorn::ComObject<IFunctionContainer> {
 public:
  static constexpr int kMaxRows = 64;
  FunctionContainer();

  HRESULT STDMETHODCALLTYPE Initialize(IRenderingHost* host) override;
  HRESULT STDMETHODCALLTYPE AddFunction(int priority, RenderingFunction* function) override;
  // What data means depends on the event: RF_STARTDOC passes a StartDocEvent that lives only
  // during the call, RF_PSINJECT passes the index itself in the pointer, and the stream and end
  // events pass null.
  HRESULT STDMETHODCALLTYPE SendEvent(int event, void* data) override;
  HRESULT STDMETHODCALLTYPE DispatchProperty(LPCSTR owner, LPCSTR name, DWORD type, DWORD size,
                                             const void* data) override;
  int rows() const { return count_; }

 private:
  // Private, so that nobody can delete a container or put one on the stack; its life ends through
  // Release, as in ReleaseContainer.
  ~FunctionContainer() override;
  void* Answer(REFIID riid) override {
    // The cast selects the interface's own subobject. Converting this straight to void* could hand
    // out a different address, which a caller would then misuse as the interface.
    return riid == IID_IFunctionContainer ? static_cast<IFunctionContainer*>(this) : nullptr;
  }
  template <typename Call>
  void Each(int priority, Call call);
  HRESULT Serialize(int event, void* data);

  struct Row {
    int priority;
    RenderingFunction* function;
    LPCSTR name;
    HRESULT last;
  };
  // A fixed table, so a container never holds more than kMaxRows functions, and count_ tells how
  // many rows are in use.
  Row rows_[kMaxRows] = {};
  int count_ = 0;
  bool initialized_ = false;
  IRenderingHost* host_ = nullptr;
};

// The core driver's rendering interface with keywords in the maker prefix.
class CorePS2Proxy final : public vorn::ComObject<IPrintCorePS2> {
 public:
  CorePS2Proxy(IPrintCorePS2* core, HANDLE printer);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  HRESULT STDMETHODCALLTYPE DrvWriteSpoolBuf(PDEVOBJ devobj, PVOID data, DWORD size,
                                             PDWORD result) override;
  // StartDoc asks for "%PagePerSheet" and compares the answer with that same spelling. A change to
  // how keywords come back from here would make it silently skip the pages per sheet.
  HRESULT STDMETHODCALLTYPE GetOptions(PDEVOBJ devobj, DWORD flags, PCSTR features,
                                       DWORD in_size, PSTR out, DWORD out_size,
                                       PDWORD needed) override;
  HRESULT STDMETHODCALLTYPE GetGlobalAttribute(PDEVOBJ devobj, DWORD flags, PCSTR attribute,
                                               PDWORD type, PBYTE data, DWORD size,
                                               PDWORD needed) override;
  HRESULT STDMETHODCALLTYPE GetFeatureAttribute(PDEVOBJ devobj, DWORD flags, PCSTR feature,
                                                PCSTR attribute, PDWORD type, PBYTE data,
                                                DWORD size, PDWORD needed) override;
  HRESULT STDMETHODCALLTYPE GetOptionAttribute(PDEVOBJ devobj, DWORD flags, PCSTR feature,
                                               PCSTR option, PCSTR attribute, PDWORD type,
                                               PBYTE data, DWORD size, PDWORD needed) override;
  HRESULT STDMETHODCALLTYPE EnumFeatures(PDEVOBJ devobj, DWORD flags, PSTR out, DWORD out_size,
                                         PDWORD needed) override;
  HRESULT STDMETHODCALLTYPE EnumOptions(PDEVOBJ devobj, DWORD flags, PCSTR feature, PSTR out,
                                        DWORD out_size, PDWORD needed) override;

  bool translates() const { return calls_.translate(); }

 private:
  ~CorePS2Proxy() override;
  void* Answer(REFIID riid) override {
    return riid == IID_IPrintCorePS2 ? static_cast<IPrintCorePS2*>(this) : nullptr;
  }
  // CreateCoreProxy releases its own reference as soon as the proxy is built, so this pointer
  // cannot lean on that one.
  IPrintCorePS2* core_;
  PrefixCalls calls_;
};
