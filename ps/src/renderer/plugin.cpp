// The plug-in object the core driver creates: its identity, its DEVMODE
// part, the driver hooks it hands the core, and the host services its
// rendering functions use.
#include "devmode.h"
#include "dmvalue.h"
#include "functions.h"
#include "oupm.h"
#include "ppd.h"
#include "pdvalue.h"
#include "policy.h"
#include "renderer.h"

#include <cstring>

namespace {

// The cast passes through void (*)(), which GCC accepts without a warning about mismatched
// signatures. The resulting pointer may only be called with the signature that its index in the
// hook table promises.
template <class F>
PFN Entry(F* fn) {
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(fn));
}

// The table needs static storage, because EnableDriver hands out its address and not a copy.
const DRVFN kHooks[] = {
    {INDEX_DrvSendPage, Entry(&HookDrvSendPage)},
    {INDEX_DrvEscape, Entry(&HookDrvEscape)},
    {INDEX_DrvStartDoc, Entry(&HookDrvStartDoc)},
    {INDEX_DrvEndDoc, Entry(&HookDrvEndDoc)},
};

// The private part's size as its header states it, or 0.
DWORD StatedPartSize(const void* part) {
  // Copying with memcpy asks no alignment of the part, but four bytes must be readable there. A
  // null part gives 0, which OEMDM_CONVERT refuses.
  DWORD size = 0;
  if (part != nullptr) std::memcpy(&size, part, sizeof size);
  return size;
}

}  // namespace

// --- IUnknown --------------------------------------------------------------------

void* PluginRenderingSystem::Answer(REFIID riid) {
  // Each cast names the exact base, since the result travels as void* and base subobjects may lie
  // at different addresses. No reference is added here.
  if (riid == IID_IPrintOemPS) return static_cast<IPrintOemPS2*>(this);
  if (riid == IID_IPrintOemPS2) {
    // Only a request for the second version sets the flag; a request for the first gets the same
    // pointer without it.
    asked_v2_ = true;
    return static_cast<IPrintOemPS2*>(this);
  }
  if (riid == IID_IRenderingHost) return static_cast<IRenderingHost*>(this);
  PSLOG(LOG_ERROR, "unsupported interface id.");
  return nullptr;
}

PluginRenderingSystem::~PluginRenderingSystem() {
  // DisableDriver clears both pointers after releasing them, so an object that was disabled first
  // does not release them a second time here.
  if (proxy_ != nullptr) proxy_->Release();
  if (core_ != nullptr) core_->Release();
}

// --- IPrintOemPS2: what does not concern the job ------------------------------------

HRESULT PluginRenderingSystem::GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) {
  if (needed == nullptr) return E_INVALIDARG;
  *needed = sizeof(DWORD);
  // The needed size is stored before this test, so a caller that passes no buffer gets E_FAIL and
  // still learns that 4 bytes are wanted.
  if (buffer == nullptr || size < sizeof(DWORD)) return E_FAIL;
  switch (mode) {
    case OEMGI_GETSIGNATURE:
      std::memcpy(buffer, "KWBZ", 4);
      return S_OK;
    case OEMGI_GETINTERFACEVERSION: {
      const DWORD version = PRINTER_OEMINTF_VERSION;
      std::memcpy(buffer, &version, sizeof version);
      return S_OK;
    }
    case OEMGI_GETVERSION:
      std::memcpy(buffer, "0140", 4);
      return S_OK;
    default:
      return E_NOTIMPL;
  }
}

HRESULT PluginRenderingSystem::DevMode(DWORD mode, POEMDMPARAM param) {
  if (param == nullptr) return E_INVALIDARG;
  auto* out = static_cast<OemPrivateDevmode*>(param->pOEMDMOut);
  const void* in = param->pOEMDMIn;
  switch (mode) {
    case OEMDM_SIZE:
      param->cbBufSize = kPrivateDevmodeSize;
      return S_OK;
    case OEMDM_DEFAULT:
      return InitPrinterPart(param->hPrinter, out) ? S_OK : E_FAIL;
    case OEMDM_CONVERT: {
      const DWORD stated = StatedPartSize(in);
      // The size comes from the input's own header and is capped: a stated 0x20000 is passed on as
      // 0x10000, while 0 counts as no usable part.
      if (out == nullptr || in == nullptr || stated == 0 ||
          !ConvertPrivateDevmode(out, in, stated < 0x10000 ? stated : 0x10000))
        return E_FAIL;
      return S_OK;
    }
    case OEMDM_MERGE: {
      if (out == nullptr || in == nullptr) return E_FAIL;
      const DWORD stated = StatedPartSize(in);
      if (!MergePrivateDevmode(out, static_cast<const OemPrivateDevmode*>(in), stated)) {
        return E_FAIL;
      }
      // The settings are read back only after the merge, because the job type that counts is the
      // one in the merged output.
      ConfigPolicy policy(param->hPrinter);
      PrinterDataValue* values = nullptr;
      CreatePrinterDataValue(&values, param->hPrinter);
      char type[64] = {};
      {
        // The inner block ends the life of dmvalue before values is destroyed, since dmvalue was
        // built with that pointer.
        DevmodeValue dmvalue(out, &policy, values);
        // A proof job forces collation in the public part. With another type, or when the type
        // can't be read, dmCollate keeps its value and the merge still succeeds.
        if (dmvalue.Get("$JobType", DMTYPE_KEYWORD, type, sizeof type, FALSE) &&
            std::strcmp(type, "Proof") == 0 && param->pPublicDMOut != nullptr) {
          param->pPublicDMOut->dmCollate = 1;
        }
      }
      DestroyPrinterDataValue(&values);
      return S_OK;
    }
    default:
      return E_FAIL;
  }
}

HRESULT PluginRenderingSystem::EnableDriver(DWORD, DWORD, PDRVENABLEDATA data) {
  if (data == nullptr) return E_INVALIDARG;
  data->iDriverVersion = PRINTER_OEMINTF_VERSION;
  data->c = sizeof(kHooks) / sizeof(kHooks[0]);
  // DRVENABLEDATA wants a non-const pointer, but the table itself is constant, so writing through
  // it would be undefined.
  data->pdrvfn = const_cast<DRVFN*>(kHooks);
  return S_OK;
}

HRESULT PluginRenderingSystem::DisableDriver() {
  // Clearing the pointers makes a second call harmless and turns later GetCoreDriver and
  // WriteSpoolBuf calls into E_FAIL.
  if (core_ != nullptr) core_->Release();
  core_ = nullptr;
  if (proxy_ != nullptr) proxy_->Release();
  proxy_ = nullptr;
  return S_OK;
}

HRESULT PluginRenderingSystem::PublishDriverInterface(IUnknown* core) {
  if (core == nullptr) return E_INVALIDARG;
  // The new reference is taken before the old one is dropped, so publishing the same object again
  // can't release its last reference in between.
  core->AddRef();
  if (core_ != nullptr) core_->Release();
  core_ = core;
  return S_OK;
}

HRESULT PluginRenderingSystem::GetPDEVAdjustment(PDEVOBJ, DWORD type, PVOID data, DWORD size,
                                                 BOOL*) {
  // The rectangle is only recorded. Other adjustment types and short buffers are ignored and still
  // answered with S_OK.
  if (type == PDEV_ADJUST_PAPER_MARGIN_TYPE && data != nullptr && size >= sizeof(RECTL)) {
    std::memcpy(&margin_, data, sizeof(RECTL));
  }
  return S_OK;
}

// --- IRenderingHost ----------------------------------------------------------------------

OemPdev* PluginRenderingSystem::CurrentOemPdev() const {
  return devobj_ != nullptr ? static_cast<OemPdev*>(devobj_->pdevOEM) : nullptr;
}

HRESULT PluginRenderingSystem::GetMode(DWORD* mode) {
  if (mode == nullptr) return E_INVALIDARG;
  *mode = 2;
  return S_OK;
}

HRESULT PluginRenderingSystem::GetDevObj(PDEVOBJ* out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = devobj_;
  // The output is written on failure too, so the caller sees null and not an old pointer. The
  // getters below do the same.
  return devobj_ != nullptr ? S_OK : E_FAIL;
}

HRESULT PluginRenderingSystem::GetCoreDriver(IPrintCorePS2** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = proxy_;
  if (proxy_ == nullptr) return E_FAIL;
  // The caller receives its own reference and must release it, unlike the pointers from GetDevObj
  // and GetJobInfo, which are only borrowed.
  proxy_->AddRef();
  return S_OK;
}

HRESULT PluginRenderingSystem::GetPrinterHandle(HANDLE* out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = devobj_ != nullptr ? devobj_->hPrinter : nullptr;
  return *out != nullptr ? S_OK : E_FAIL;
}

HRESULT PluginRenderingSystem::GetPublicDevmode(PDEVMODEW* out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = devobj_ != nullptr ? devobj_->pPublicDM : nullptr;
  return *out != nullptr ? S_OK : E_FAIL;
}

HRESULT PluginRenderingSystem::GetJobInfo(JobInfo** out) {
  if (out == nullptr) return E_INVALIDARG;
  // The job lives inside the document of the current device, so the pointer is good only as long
  // as that document.
  OemPdev* pdev = CurrentOemPdev();
  *out = pdev != nullptr && pdev->document != nullptr ? &pdev->document->job : nullptr;
  return *out != nullptr ? S_OK : E_FAIL;
}

HRESULT PluginRenderingSystem::WriteProperty(LPCSTR owner, LPCSTR name, DWORD type, DWORD size,
                                             const void* data) {
  if (owner == nullptr || name == nullptr || data == nullptr) return E_INVALIDARG;
  OemPdev* pdev = CurrentOemPdev();
  if (pdev == nullptr || pdev->property == nullptr) return E_FAIL;
  return pdev->property->WriteProperty(owner, name, type, size, data);
}

HRESULT PluginRenderingSystem::Write(const void* data, DWORD size) {
  return WriteSpoolBuf(data, size);
}

HRESULT PluginRenderingSystem::WritePrinterDirect(const void* data, DWORD size) {
  if (data == nullptr) return E_INVALIDARG;
  if (devobj_ == nullptr || devobj_->hPrinter == nullptr) return E_FAIL;
  DWORD written = 0;
  // This goes to the spooler without passing through the core driver. A partial write counts as
  // failure: 100 bytes asked and 60 written gives E_FAIL.
  return ::WritePrinter(devobj_->hPrinter, const_cast<void*>(data), size, &written) &&
                 written == size
             ? S_OK
             : E_FAIL;
}

HRESULT PluginRenderingSystem::WriteSpoolBuf(const void* data, DWORD size) {
  if (data == nullptr) return E_INVALIDARG;
  if (proxy_ == nullptr || devobj_ == nullptr) return E_FAIL;
  DWORD result = 0;
  // These bytes go through the core driver, unlike those of WritePrinterDirect, so both proxy_ and
  // devobj_ must be set.
  return proxy_->DrvWriteSpoolBuf(devobj_, const_cast<void*>(data), size, &result);
}
