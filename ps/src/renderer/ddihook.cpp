// The job-time half of the plug-in: its PDEV, the hooked document calls,
// the job-information escape and the holding of the job's output. Every
// byte the core writes for a job is held until the first page is sent (or
// more than kHoldLimit bytes are held), so that the PJL header, written
// first, can carry the job information that arrives after the document
// has started.
#include "devmode.h"
#include "functions.h"
#include "pdvalue.h"
#include "policy.h"
#include "ppd.h"
#include "prnutil.h"
#include "renderer.h"

#include <cstdlib>
#include <cstring>

namespace {

// A surface created by the core carries its PDEV in dhpdev. A null surface gives null here and
// again in OemOf, so a hook needs only one check on the final result.
PDEVOBJ DevObjOf(SURFOBJ* surface) {
  return surface != nullptr ? reinterpret_cast<PDEVOBJ>(surface->dhpdev) : nullptr;
}

OemPdev* OemOf(PDEVOBJ devobj) {
  return devobj != nullptr ? static_cast<OemPdev*>(devobj->pdevOEM) : nullptr;
}

// Walks the core's function table for the entry with this index. A missing table or index gives
// nullptr, which EnablePDEV stores as it is, so every use of a stored core function has to test it
// first.
template <typename Fn>
Fn CoreFunction(const DRVENABLEDATA* core, ULONG index) {
  for (ULONG i = 0; core != nullptr && core->pdrvfn != nullptr && i < core->c; ++i) {
    if (core->pdrvfn[i].iFunc == index) {
      return reinterpret_cast<Fn>(reinterpret_cast<void*>(core->pdrvfn[i].pfn));
    }
  }
  return nullptr;
}

void DestroyDocument(DocumentInfo* document) { HeapDelete(document); }

// Only the container is released. The jcl and property pointers were set together with it in
// StartDoc and are cleared with it, so a null container also means that no handler is left to use.
void ReleaseContainer(OemPdev* pdev) {
  if (pdev->container != nullptr) pdev->container->Release();
  pdev->container = nullptr;
  pdev->jcl = nullptr;
  pdev->property = nullptr;
}

// True only when an enforced $JobType entry demands "Secure" and the printer cannot serve it,
// because the secure print user name is missing or empty or no hard disk is installed. Without
// such an entry nothing is forbidden.
bool PoliciesForbidSecureJob(PDEVOBJ devobj) {
  ConfigPolicy policy(devobj->hPrinter);
  const ConfigPolicyEntry* entry = policy.FindEntry("$JobType");
  if (entry == nullptr || !entry->enforced || std::strcmp(entry->value, "Secure") != 0) {
    return false;
  }
  PrinterDataValue values(devobj->hPrinter);
  WCHAR user[64] = {};
  // The size passed is in bytes and leaves out the last element, so the zero from the initializer
  // still ends the text when the name fills the buffer: at most 63 of the 64 characters are
  // written.
  const bool has_user = values.GetSecurePrintUserName(user, sizeof(user) - sizeof(WCHAR)) &&
                        user[0] != 0;
  OemPrivateDevmode* part = devobj->pOEMDM != nullptr
                                ? static_cast<OemPrivateDevmode*>(devobj->pOEMDM)
                                : FindPrivateDevmode(devobj->pPublicDM);
  return !has_user || !IsHardDiskInstalled(&values, part);
}

}  // namespace

// --- PDEV ----------------------------------------------------------------------------

HRESULT PluginRenderingSystem::EnablePDEV(PDEVOBJ devobj, PWSTR, ULONG, HSURF*, ULONG, GDIINFO*,
                                          ULONG, DEVINFO*, DRVENABLEDATA* core, PDEVOEM* pdev) {
  if (devobj == nullptr || pdev == nullptr) return E_INVALIDARG;
  *pdev = nullptr;
  PrinterDataValue values(devobj->hPrinter);
  const bool features_off = values.ArePSFeaturesDisabled(0) != FALSE;
  if (features_off && PoliciesForbidSecureJob(devobj)) {
    PSLOG(LOG_WARN, "Force dis-printing by PreConfig.");
    return E_FAIL;
  }
  SetCurrentPdev(devobj);
  auto* oem = HeapNew<OemPdev>();
  if (oem == nullptr) {
    PSLOG(LOG_ERROR, "cannot allocate OEM PDEV.");
    return E_FAIL;
  }
  oem->core_send_page = CoreFunction<PFN_DrvSendPage>(core, INDEX_DrvSendPage);
  oem->core_escape = CoreFunction<PFN_DrvEscape>(core, INDEX_DrvEscape);
  oem->core_start_doc = CoreFunction<PFN_DrvStartDoc>(core, INDEX_DrvStartDoc);
  oem->core_end_doc = CoreFunction<PFN_DrvEndDoc>(core, INDEX_DrvEndDoc);
  // The hooks are plain functions that receive only a surface. This pointer is how they get back
  // to the rendering object and its methods.
  oem->system = this;
  oem->margin = margin_;
  // Read once and kept for the life of the PDEV. StartDoc, Command, ReleaseHeldJob and
  // HookDrvSendPage all branch on it, and they must agree on whether the job is held; reading the
  // setting again in the middle of a job could leave bytes held with nobody to release them.
  oem->features_off = features_off;
  *pdev = oem;
  return S_OK;
}

HRESULT PluginRenderingSystem::DisablePDEV(PDEVOBJ devobj) {
  if (devobj == nullptr) return E_INVALIDARG;
  OemPdev* oem = OemOf(devobj);
  if (oem == nullptr) return S_OK;
  ReleaseContainer(oem);
  // Held bytes of a document that was never released go with it.
  DestroyDocument(oem->document);
  HeapDelete(oem);
  devobj->pdevOEM = nullptr;
  // Another PDEV may have become the current one since, and that one must stay.
  if (devobj_ == devobj) devobj_ = nullptr;
  return S_OK;
}

// Moves the running document from the old PDEV to the new one. Pointers change hands without
// copying or extra references, and the old side is nulled each time, so a later DisablePDEV of the
// old PDEV finds nothing to free.
HRESULT PluginRenderingSystem::ResetPDEV(PDEVOBJ old_devobj, PDEVOBJ new_devobj) {
  if (old_devobj == nullptr || new_devobj == nullptr) return E_INVALIDARG;
  OemPdev* from = OemOf(old_devobj);
  OemPdev* to = OemOf(new_devobj);
  if (from == nullptr || to == nullptr) return E_FAIL;
  HeapDelete(to->document);
  to->document = from->document;
  from->document = nullptr;
  // No container means that StartDoc has not yet built the functions, so there is nothing to
  // initialize again and the next StartDoc will create them.
  if (from->container == nullptr) return S_OK;
  to->container = from->container;
  to->jcl = from->jcl;
  to->property = from->property;
  from->container = nullptr;
  from->jcl = nullptr;
  from->property = nullptr;
  // The document goes on under this object: its functions reach the core
  // through this object's proxy.
  SetCurrentPdev(new_devobj);
  // CreateCoreProxy reads devobj_, so the new PDEV has to be current before this call.
  // Initializing the container again then gives its functions the host as it stands for the new
  // PDEV.
  if (!CreateCoreProxy() || FAILED(to->container->Initialize(host()))) return E_FAIL;
  return S_OK;
}

// The proxy is made once and reused by later calls. It needs both the core interface and a current
// PDEV, whose printer handle it takes.
BOOL PluginRenderingSystem::CreateCoreProxy() {
  if (proxy_ != nullptr) return TRUE;
  if (core_ == nullptr || devobj_ == nullptr) return FALSE;
  IPrintCorePS2* core = nullptr;
  if (FAILED(core_->QueryInterface(IID_IPrintCorePS2, reinterpret_cast<void**>(&core))) ||
      core == nullptr) {
    return FALSE;
  }
  proxy_ = new (std::nothrow) CorePS2Proxy(core, devobj_->hPrinter);
  // Ends the reference that QueryInterface handed out, whether or not the proxy could be
  // allocated.
  core->Release();
  return proxy_ != nullptr;
}

// --- Commands and output ------------------------------------------------------------

HRESULT PluginRenderingSystem::Command(PDEVOBJ devobj, DWORD index, PVOID, DWORD, PDWORD result) {
  if (devobj == nullptr || result == nullptr) return E_INVALIDARG;
  SetCurrentPdev(devobj);
  if (!asked_v2_) return S_OK;
  OemPdev* oem = OemOf(devobj);
  if (oem == nullptr || oem->container == nullptr) return E_FAIL;
  IFunctionContainer* container = oem->container;
  auto inject = [&](DWORD i) {
    // The index travels as the pointer's value, not as an address, so a receiver of RF_PSINJECT
    // must cast it back and never dereference it.
    return container->SendEvent(RF_PSINJECT, reinterpret_cast<void*>(static_cast<uintptr_t>(i)));
  };
  switch (index) {
    case PSINJECT_BEGINSTREAM: {
      if (oem->document == nullptr) return E_FAIL;
      if (!oem->features_off) return inject(index);
      // The functions open the stream before the injection is offered, so what they write at the
      // start comes ahead of what the injection adds. The end of the stream runs the other way
      // round: injection first, then closing. A failing step stops the rest.
      HRESULT hr = container->SendEvent(RF_BEGINSTREAM, nullptr);
      if (SUCCEEDED(hr)) hr = container->SendEvent(RF_AFTERBEGINSTREAM, nullptr);
      if (SUCCEEDED(hr)) hr = inject(index);
      return hr;
    }
    case PSINJECT_ENDSTREAM: {
      HRESULT hr = inject(index);
      if (SUCCEEDED(hr)) hr = container->SendEvent(RF_BEFOREENDSTREAM, nullptr);
      if (SUCCEEDED(hr)) hr = container->SendEvent(RF_ENDSTREAM, nullptr);
      return hr;
    }
    default:
      return inject(index);
  }
}

HRESULT PluginRenderingSystem::WritePrinter(PDEVOBJ devobj, PVOID data, DWORD size,
                                            PDWORD written) {
  if (devobj == nullptr || data == nullptr || size == 0) return S_OK;
  OemPdev* oem = OemOf(devobj);
  DocumentInfo* document = oem != nullptr ? oem->document : nullptr;
  // Before any document there is nothing to hold the bytes for.
  if (document == nullptr || document->released) {
    DWORD done = 0;
    if (!::WritePrinter(devobj->hPrinter, data, size, &done)) {
      return HRESULT_FROM_WIN32(GetLastError());
    }
    if (written != nullptr) *written = done;
    return S_OK;
  }
  if (!document->held.Append(data, size)) {
    PSLOG(LOG_ERROR, "cannot hold %u bytes of the job.", static_cast<unsigned>(size));
    return E_OUTOFMEMORY;
  }
  if (written != nullptr) *written = size;
  // The block that crosses the limit is already in the buffer, so the release below writes it too,
  // in its place. The PDEV is made current first because WriteHeldOutput takes the printer handle
  // from devobj_.
  if (document->held.size() > kHoldLimit) {
    SetCurrentPdev(devobj);
    ReleaseHeldJob(oem);
  }
  return S_OK;
}

void PluginRenderingSystem::ReleaseHeldJob(OemPdev* oem) {
  DocumentInfo* document = oem != nullptr ? oem->document : nullptr;
  if (document == nullptr || document->released) return;
  // Set before the events are sent. Whatever a function writes through WritePrinter during them
  // then reaches the printer ahead of the held bytes instead of being appended behind them. It
  // also makes a second call return at once.
  document->released = true;
  if (oem->container != nullptr && !oem->features_off) {
    WCHAR name[260] = {};
    GetItemWideText(document->job, JOBINFO_DOCUMENT, name, sizeof name);
    // The event points into the local name buffer, so it is valid only while SendEvent runs.
    StartDocEvent start{name, document->job.GetItemDWord(JOBINFO_JOB_ID)};
    oem->container->SendEvent(RF_STARTDOC, &start);
    oem->container->SendEvent(RF_BEGINSTREAM, nullptr);
    oem->container->SendEvent(RF_AFTERBEGINSTREAM, nullptr);
  }
  // Has to follow the events: the held bytes are the core's own output, and the header must stand
  // before them.
  WriteHeldOutput(document);
}

void PluginRenderingSystem::WriteHeldOutput(DocumentInfo* document) {
  if (devobj_ == nullptr || devobj_->hPrinter == nullptr) return;
  if (document->held.size() != 0) {
    DWORD written = 0;
    ::WritePrinter(devobj_->hPrinter, const_cast<BYTE*>(document->held.data()),
                   document->held.size(), &written);
  }
  document->held.Clear();
}

// --- StartDoc --------------------------------------------------------------------------

BOOL PluginRenderingSystem::StartDoc(PDEVOBJ devobj, LPCWSTR document_name, DWORD job_id) {
  SetCurrentPdev(devobj);
  OemPdev* oem = OemOf(devobj);
  if (oem == nullptr) return FALSE;
  const bool named = document_name != nullptr && job_id != 0;
  if (named) {
    if (oem->document == nullptr) {
      oem->document = HeapNew<DocumentInfo>();
      if (oem->document == nullptr || !oem->document->job.valid()) {
        HeapDelete(oem->document);
        oem->document = nullptr;
        PSLOG(LOG_ERROR, "Cannot create the DocumentInfo.");
        return FALSE;
      }
      oem->document->job.InitDefaults(false);
      // With features off the document counts as released from the start, so WritePrinter never
      // holds its bytes.
      oem->document->released = oem->features_off;
    }
    JobInfo& job = oem->document->job;
    // Pages per sheet as the core lays them out.
    char answer[256] = {};
    DWORD needed = 0;
    // The written NUL and the implicit one together end the keyword list: 13 characters and two
    // NULs make the 15 bytes passed as the size.
    static const char kPagePerSheet[] = "%PagePerSheet\0";
    if (proxy_ != nullptr &&
        SUCCEEDED(proxy_->GetOptions(devobj, 0, kPagePerSheet, sizeof kPagePerSheet, answer,
                                     sizeof(answer) - 2, &needed)) &&
        std::strcmp(answer, "%PagePerSheet") == 0) {
      // The answer is a pair of strings, the keyword and then its option. For "%PagePerSheet\0"
      // followed by "4\0" the option starts at offset 14 and gives 4 pages; "Booklet" gives 2, or
      // 1 on a raw-only printer. The last two bytes of the buffer are not offered to the core, so
      // they stay zero and end both strings.
      LPCSTR option = answer + std::strlen(answer) + 1;
      const int pages = std::strcmp(option, "Booklet") == 0
                            ? (IsRawOnlyPrinter(devobj->hPrinter) ? 1 : 2)
                            : std::atoi(option);
      job.SetItemWord(JOBINFO_PAGES_PER_SHEET, static_cast<WORD>(pages));
    }
    // A name already in the record is kept; the one from the core only fills a gap.
    if (job.GetItemWideString(JOBINFO_DOCUMENT) == nullptr ||
        job.GetItemWideString(JOBINFO_DOCUMENT)[0] == 0) {
      job.SetItemText(JOBINFO_DOCUMENT, document_name);
    }
    job.FillFromPrinterAndJob(devobj->hPrinter, job_id);
    if (oem->features_off) {
      PrinterDataValue values(devobj->hPrinter);
      job.FillUserSettings(&values, DATASOURCE_PRINTERDATA);
      job.FillJclStrings(&values, devobj->pPublicDM);
    }
  }
  // The same PDEV can carry several documents in turn. After an ended one the old functions go, so
  // that the block below builds fresh ones, and without features off holding starts again. This
  // must come before the container test, or the old container would be kept.
  if (oem->document != nullptr && oem->document->ended) {
    ReleaseContainer(oem);
    oem->document->ended = false;
    if (!oem->features_off) {
      oem->document->released = false;
      // Bytes of a document that ended unreleased are not the new one's.
      oem->document->held.Clear();
    }
  }
  if (oem->container == nullptr) {
    JclHandler* jcl = nullptr;
    PropertyHandler* property = nullptr;
    IFunctionContainer* container = nullptr;
    if (FAILED(CreateJobFunctions(host(), &jcl, &property)) ||
        FAILED(CreateFunctionContainer(host(), jcl, property, &container))) {
      PSLOG(LOG_ERROR, "cannot create the Function, StartDoc failed.");
      return FALSE;
    }
    oem->container = container;
    oem->jcl = jcl;
    oem->property = property;
  }
  // A document still being held gets this event later from ReleaseHeldJob, with the name and id
  // found in its record by then.
  if (named && oem->document != nullptr && oem->document->released) {
    StartDocEvent start{document_name, job_id};
    if (FAILED(oem->container->SendEvent(RF_STARTDOC, &start))) {
      PSLOG(LOG_ERROR, "RF_STARTDOC event failed.");
      return FALSE;
    }
  }
  return TRUE;
}

// --- Hooks -------------------------------------------------------------------------------

BOOL HookDrvStartDoc(SURFOBJ* surface, LPWSTR document, DWORD job_id) {
  PDEVOBJ devobj = DevObjOf(surface);
  OemPdev* oem = OemOf(devobj);
  if (oem == nullptr || oem->system == nullptr) return FALSE;
  PluginRenderingSystem* system = oem->system;
  system->SetCurrentPdev(devobj);
  // The proxy comes first because StartDoc asks it for the pages per sheet. The core's own start
  // comes last: bytes it writes before a document record exists would go straight to the spooler
  // instead of being held.
  if (!system->CreateCoreProxy() || !system->StartDoc(devobj, document, job_id) ||
      oem->core_start_doc == nullptr) {
    return FALSE;
  }
  return oem->core_start_doc(surface, document, job_id);
}

BOOL HookDrvEndDoc(SURFOBJ* surface, FLONG flags) {
  PDEVOBJ devobj = DevObjOf(surface);
  OemPdev* oem = OemOf(devobj);
  if (oem == nullptr) return FALSE;
  oem->system->SetCurrentPdev(devobj);
  if (oem->container != nullptr && SUCCEEDED(oem->container->SendEvent(RF_ENDDOC, nullptr)) &&
      oem->document != nullptr) {
    // Marked only when the functions accepted the end. The next StartDoc reads the flag to replace
    // them.
    oem->document->ended = true;
  }
  return oem->core_end_doc != nullptr ? oem->core_end_doc(surface, flags) : FALSE;
}

BOOL HookDrvSendPage(SURFOBJ* surface) {
  PDEVOBJ devobj = DevObjOf(surface);
  OemPdev* oem = OemOf(devobj);
  if (oem == nullptr) return FALSE;
  if (!oem->features_off) {
    // Only a PDEV with a document releases.
    oem->system->SetCurrentPdev(devobj);
    // Runs for every page, but only the first call finds an unreleased document. It comes before
    // the core's call so that the header and held bytes precede what the core sends for the page.
    oem->system->ReleaseHeldJob(oem);
  }
  return oem->core_send_page != nullptr ? oem->core_send_page(surface) : FALSE;
}

ULONG HookDrvEscape(SURFOBJ* surface, ULONG escape, ULONG in_size, PVOID in, ULONG out_size,
                    PVOID out) {
  PDEVOBJ devobj = DevObjOf(surface);
  OemPdev* oem = OemOf(devobj);
  if (oem == nullptr) return 0;
  // Claims support for the job-information escape only. A question about another escape falls
  // through to the core.
  if (escape == QUERYESCSUPPORT) {
    if (in == nullptr) return 0;
    if (in_size >= sizeof(DWORD)) {
      DWORD asked = 0;
      std::memcpy(&asked, in, sizeof asked);
      if (asked == kEscapeJobInfo) return 1;
    }
  } else if (escape == kEscapeJobInfo) {
    // Answered here in every case: the core never sees this escape.
    if (oem->document != nullptr) ImportJobInfoEscape(&oem->document->job, in, in_size);
    return 1;
  }
  return oem->core_escape != nullptr ? oem->core_escape(surface, escape, in_size, in, out_size, out)
                                     : 0;
}
