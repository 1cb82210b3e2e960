// The rendering plug-in: the plug-in object the PostScript core driver
// loads, its per-device-context state with the held job output, the host
// interface it offers its rendering functions, and the container that hands
// them the job's events.
#pragma once

#include "bytebuffer.h"
#include "jobinfo.h"
#include "readers.h"
#include "ps_core.h"

#include <platform/com_object.h>
#include <platform/win32.h>
#include <platform/win/printoem.h>



// More than this many held bytes release the job before its first page.
inline constexpr DWORD kHoldLimit = 0x3FF000;

inline constexpr IID IID_IRenderingHost = {
    0x91B71B91, 0xF738, 0x4559, {0xA5, 0x85, 0xE2, 0xC3, 0xEE, 0x02, 0x8C, 0xB7}};
inline constexpr IID IID_IFunctionContainer = {
    0xFF01F86A, 0x4A88, 0x443E, {0x80, 0xB2, 0x75, 0xA3, 0xD2, 0x2F, 0x83, 0x69}};

enum RenderingFunctionEvent : int {
  RF_STARTDOC = 1,
  RF_ENDDOC = 2,
  RF_BEGINSTREAM = 3,
  RF_ENDSTREAM = 4,
  RF_AFTERBEGINSTREAM = 5,
  RF_BEFOREENDSTREAM = 6,
  RF_PSINJECT = 7,
  RF_RESERVED = 8,
};

// The data of RF_STARTDOC.
struct StartDocEvent {
  LPCWSTR document;
  DWORD job_id;
};

// The plug-in's services to its rendering functions.
struct IRenderingHost : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetMode(DWORD* mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDevObj(PDEVOBJ* out) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCoreDriver(IPrintCorePS2** out) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPrinterHandle(HANDLE* out) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPublicDevmode(PDEVMODEW* out) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetJobInfo(JobInfo** out) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteProperty(LPCSTR owner, LPCSTR name, DWORD type,
                                                  DWORD size, const void* data) = 0;
  virtual HRESULT STDMETHODCALLTYPE Write(const void* data, DWORD size) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved() = 0;
  virtual HRESULT STDMETHODCALLTYPE WritePrinterDirect(const void* data, DWORD size) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteSpoolBuf(const void* data, DWORD size) = 0;
};

class RenderingFunction;

struct IFunctionContainer : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Initialize(IRenderingHost* host) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddFunction(int priority, RenderingFunction* function) = 0;
  virtual HRESULT STDMETHODCALLTYPE SendEvent(int event, void* data) = 0;
  virtual HRESULT STDMETHODCALLTYPE DispatchProperty(LPCSTR owner, LPCSTR name, DWORD type,
                                                     DWORD size, const void* data) = 0;
};

class JclHandler;
class PropertyHandler;
class CorePS2Proxy;

// The job of one device context.
struct DocumentInfo {
  bool ended = false;
  bool released = false;
  JobInfo job;
  ByteBuffer held{0x10000};
};

// The plug-in's PDEV: the core's own document calls, the plug-in object,
// the container of the document's functions and the document.
struct OemPdev {
  PFN_DrvSendPage core_send_page = nullptr;
  PFN_DrvEscape core_escape = nullptr;
  PFN_DrvStartDoc core_start_doc = nullptr;
  PFN_DrvEndDoc core_end_doc = nullptr;
  class PluginRenderingSystem* system = nullptr;
  IFunctionContainer* container = nullptr;
  JclHandler* jcl = nullptr;
  PropertyHandler* property = nullptr;
  DocumentInfo* document = nullptr;
  RECTL margin{};
  bool features_off = false;
};

class PluginRenderingSystem final : public vorn::ComObject<IPrintOemPS2>, public IRenderingHost {
 public:
  PluginRenderingSystem() = default;

  // IUnknown, shared by both interfaces.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    return vorn::ComObject<IPrintOemPS2>::QueryInterface(riid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return vorn::ComObject<IPrintOemPS2>::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return vorn::ComObject<IPrintOemPS2>::Release(); }

  // IPrintOemPS2.
  HRESULT STDMETHODCALLTYPE GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) override;
  HRESULT STDMETHODCALLTYPE DevMode(DWORD mode, POEMDMPARAM param) override;
  HRESULT STDMETHODCALLTYPE EnableDriver(DWORD version, DWORD size, PDRVENABLEDATA data) override;
  HRESULT STDMETHODCALLTYPE DisableDriver() override;
  HRESULT STDMETHODCALLTYPE EnablePDEV(PDEVOBJ devobj, PWSTR printer_name, ULONG patterns,
                                       HSURF* pattern_surfaces, ULONG gdiinfo_size,
                                       GDIINFO* gdiinfo, ULONG devinfo_size, DEVINFO* devinfo,
                                       DRVENABLEDATA* core, PDEVOEM* pdev) override;
  HRESULT STDMETHODCALLTYPE DisablePDEV(PDEVOBJ devobj) override;
  HRESULT STDMETHODCALLTYPE ResetPDEV(PDEVOBJ old_devobj, PDEVOBJ new_devobj) override;
  HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* core) override;
  HRESULT STDMETHODCALLTYPE Command(PDEVOBJ devobj, DWORD index, PVOID data, DWORD size,
                                    PDWORD result) override;
  HRESULT STDMETHODCALLTYPE WritePrinter(PDEVOBJ devobj, PVOID data, DWORD size,
                                         PDWORD written) override;
  HRESULT STDMETHODCALLTYPE GetPDEVAdjustment(PDEVOBJ devobj, DWORD type, PVOID data, DWORD size,
                                              BOOL* done) override;

  // IRenderingHost.
  HRESULT STDMETHODCALLTYPE GetMode(DWORD* mode) override;
  HRESULT STDMETHODCALLTYPE GetDevObj(PDEVOBJ* out) override;
  HRESULT STDMETHODCALLTYPE GetCoreDriver(IPrintCorePS2** out) override;
  HRESULT STDMETHODCALLTYPE GetPrinterHandle(HANDLE* out) override;
  HRESULT STDMETHODCALLTYPE GetPublicDevmode(PDEVMODEW* out) override;
  HRESULT STDMETHODCALLTYPE GetJobInfo(JobInfo** out) override;
  HRESULT STDMETHODCALLTYPE WriteProperty(LPCSTR owner, LPCSTR name, DWORD type, DWORD size,
                                          const void* data) override;
  HRESULT STDMETHODCALLTYPE Write(const void* data, DWORD size) override;
  HRESULT STDMETHODCALLTYPE Reserved() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE WritePrinterDirect(const void* data, DWORD size) override;
  HRESULT STDMETHODCALLTYPE WriteSpoolBuf(const void* data, DWORD size) override;

  // Job-time work of the hooks (ddihook.cpp).
  void SetCurrentPdev(PDEVOBJ devobj) { devobj_ = devobj; }
  PDEVOBJ current() const { return devobj_; }
  BOOL CreateCoreProxy();
  BOOL StartDoc(PDEVOBJ devobj, LPCWSTR document, DWORD job_id);
  void ReleaseHeldJob(OemPdev* pdev);
  IRenderingHost* host() { return this; }

 private:
  ~PluginRenderingSystem() override;
  void* Answer(REFIID riid) override;
  OemPdev* CurrentOemPdev() const;
  void WriteHeldOutput(DocumentInfo* document);

  CorePS2Proxy* proxy_ = nullptr;
  PDEVOBJ devobj_ = nullptr;
  IUnknown* core_ = nullptr;
  bool asked_v2_ = false;
  RECTL margin_{};
};

// The core's own document calls and the plug-in's hooks of them.
BOOL HookDrvStartDoc(SURFOBJ* surface, LPWSTR document, DWORD job_id);
BOOL HookDrvEndDoc(SURFOBJ* surface, FLONG flags);
BOOL HookDrvSendPage(SURFOBJ* surface);
ULONG HookDrvEscape(SURFOBJ* surface, ULONG escape, ULONG in_size, PVOID in, ULONG out_size,
                    PVOID out);

// The container and the functions it creates (container.cpp).
HRESULT CreateJobFunctions(IRenderingHost* host, JclHandler** jcl, PropertyHandler** property);
HRESULT CreateFunctionContainer(IRenderingHost* host, JclHandler* jcl, PropertyHandler* property,
                                IFunctionContainer** out);
// A container from another module: its class object for the plug-in class
// makes it, and it is initialised with `host`.
HRESULT CreateFunctionContainerFrom(HMODULE module, IFunctionContainer** out,
                                    IRenderingHost* host);
