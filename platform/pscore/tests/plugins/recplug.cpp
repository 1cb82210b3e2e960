// A user-interface and a rendering plug-in that record every call the core
// makes, in order, with the records they are handed, to
// <system root>/recplug.log. A method named in <system root>/recplug.fail
// answers E_FAIL. The pair hands a private escape from the document events
// to the rendering side, as real plug-ins hand over a job's information.
#include <platform/com_object.h>
#include <platform/control.h>
#include <platform/win32.h>
#include <platform/win/printoem.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Links three places: GetInfo answers it when asked for the signature, a default part of the
// DEVMODE carries it in its header, and a merge takes over only an incoming part that bears it.
// All three have to change together.
constexpr DWORD kSignature = 0x50434552;  // "RECP" in memory
constexpr DWORD kHandOver = 0x5150;       // the pair's private escape
constexpr DWORD kJobInformation = 0x51565056;  // a UI plug-in's job information

// The header has to stay first, because whoever walks the private parts of a DEVMODE reads size
// and signature from the start of each. The marker is 0 for "Off" and 7 for "On".
struct Part {
  OEM_DMEXTRAHEADER header;
  DWORD marker;
};

// The stream is a temporary, opened for appending and closed again within the statement, so each
// line is in the file before the call goes on and lines from both plug-ins keep the order of the
// calls.
void Log(const std::string& line) {
  std::ofstream(ctl::SystemRoot() + "/recplug.log", std::ios::app) << line << '\n';
}

// The list is read afresh at each call, so a test can change it between two calls. Names are
// separated by white space and must match in full. Without the file the first read fails and
// nothing is made to fail.
bool Fails(const char* method) {
  std::ifstream in(ctl::SystemRoot() + "/recplug.fail");
  std::string name;
  while (in >> name)
    if (name == method) return true;
  return false;
}

HRESULT Info(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) {
  // The size needed is stored before the buffer is looked at, so a caller can ask with no buffer,
  // get E_FAIL together with the size, and call again.
  if (needed == nullptr) return E_INVALIDARG;
  *needed = sizeof(DWORD);
  if (buffer == nullptr || size < sizeof(DWORD)) return E_FAIL;
  // A mode other than signature or interface version gets 1, whatever was asked.
  const DWORD value = mode == OEMGI_GETSIGNATURE          ? kSignature
                      : mode == OEMGI_GETINTERFACEVERSION ? PRINTER_OEMINTF_VERSION
                                                          : 1;
  std::memcpy(buffer, &value, sizeof value);
  return S_OK;
}

// Both sides keep the same part of the DEVMODE.
HRESULT DevModeOf(const char* side, DWORD mode, POEMDMPARAM p) {
  if (p == nullptr || p->cbSize != sizeof(OEMDMPARAM)) return E_INVALIDARG;
  // Logged before the failure list is consulted, so a call that is made to fail still leaves its
  // line.
  Log(std::string(side) + " DevMode " + std::to_string(mode) + (p->hPrinter ? " printer" : "") +
      (p->pPublicDMOut ? " out" : "") + (p->pOEMDMIn ? " in" : ""));
  if (Fails("DevMode")) return E_FAIL;
  auto* out = static_cast<Part*>(p->pOEMDMOut);
  switch (mode) {
    case OEMDM_SIZE:
      p->cbBufSize = sizeof(Part);
      return S_OK;
    // The marker starts at 0, so a DEVMODE the user never touched shows "Off".
    case OEMDM_DEFAULT:
      if (out == nullptr || p->cbBufSize < sizeof(Part)) return E_FAIL;
      *out = Part{{sizeof(Part), kSignature, 1}, 0};
      return S_OK;
    // A part with a foreign signature is not an error: the output keeps the marker it already had.
    // With 0 in the output and 7 in a part of our own, the log says "merged marker 7"; with a
    // foreign part it says "merged marker 0".
    case OEMDM_MERGE: {
      const auto* in = static_cast<const Part*>(p->pOEMDMIn);
      if (out == nullptr || in == nullptr) return E_FAIL;
      if (in->header.dwSignature == kSignature) out->marker = in->marker;
      Log(std::string(side) + " merged marker " + std::to_string(out->marker));
      return S_OK;
    }
    default:
      return E_NOTIMPL;
  }
}

// ------------------------------------------------------------- UI plug-in

// The core's interface as the last UI plug-in object was given it.
IPrintCoreUI2* g_core = nullptr;

// Sits on the user-interface side: it adds the Marker item to the core's tree, writes the choice
// into the Part of the DEVMODE, and from the document events sends the escape that HookEscape
// picks up.
class UiPlugin final : public vorn::ComObject<IPrintOemUI2> {
 public:
  // Gives back the reference that QueryInterface added in PublishDriverInterface; core_ is still
  // null if that call never succeeded.
  ~UiPlugin() override {
    if (core_ != nullptr) core_->Release();
  }
  HRESULT STDMETHODCALLTYPE GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) override {
    Log("ui GetInfo " + std::to_string(mode));
    return Info(mode, buffer, size, needed);
  }
  HRESULT STDMETHODCALLTYPE DevMode(DWORD mode, POEMDMPARAM param) override {
    return DevModeOf("ui", mode, param);
  }
  HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* core) override {
    const bool ok = core != nullptr &&
                    SUCCEEDED(core->QueryInterface(IID_IPrintCoreUI2, reinterpret_cast<void**>(&core_)));
    if (ok) g_core = core_;
    Log(std::string("ui PublishDriverInterface") + (ok ? " IPrintCoreUI2" : ""));
    return ok && !Fails("PublishDriverInterface") ? S_OK : E_FAIL;
  }
  // One list item, "Marker" ("Off"/"On"), after the core's; in a document
  // tree its choice goes into the plug-in's part of the DEVMODE.
  HRESULT STDMETHODCALLTYPE CommonUIProp(DWORD mode, POEMCUIPPARAM p) override {
    if (p == nullptr || p->cbSize != sizeof(OEMCUIPPARAM)) return E_INVALIDARG;
    Log("ui CommonUIProp " + std::to_string(mode) + (p->pOEMOptItems ? " fill " : " size ") +
        std::to_string(p->cDrvOptItems) + (p->pOEMDM ? " part" : "") + (p->hOEMHeap ? " heap" : ""));
    if (Fails("CommonUIProp")) return E_FAIL;
    // The core calls twice. The first time there is no item array, and the answer is how many
    // items to make room for and which callback to use; the second time the array is there to be
    // filled.
    if (p->pOEMOptItems == nullptr) {
      p->cOEMOptItems = 1;
      p->OEMCUIPCallback = ItemChanged;
      return S_OK;
    }
    // Static because the item only points at its type and parameters, and the tree goes on using
    // them after this call has returned.
    static OPTPARAM params[2] = {{sizeof(OPTPARAM), 0, 0, const_cast<LPWSTR>(u"Off"), 0, 0, {}},
                                {sizeof(OPTPARAM), 0, 0, const_cast<LPWSTR>(u"On"), 0, 0, {}}};
    static OPTTYPE type{sizeof(OPTTYPE), TVOT_LISTBOX, 0, 2, 0, params, 0, {}, {}};
    OPTITEM& item = p->pOEMOptItems[0];
    item.cbSize = sizeof(OPTITEM);
    item.Level = 1;
    // Without this flag the common UI would not report a change of this item to the callback.
    item.Flags = OPTIF_CALLBACK;
    item.pName = const_cast<LPWSTR>(u"Marker");
    item.pOptType = &type;
    // Turns the stored marker back into a list index: 7 selects entry 1, "On", and 0 selects entry
    // 0, "Off". A tree without a DEVMODE part starts at "Off".
    item.Sel = p->pOEMDM != nullptr && static_cast<const Part*>(p->pOEMDM)->marker != 0 ? 1 : 0;
    return S_OK;
  }
  // Hears of changes to the core's items as well as the Marker, so it first works out whose item
  // changed. Only the Marker has effects; changes to other items are just logged.
  static LONG APIENTRY ItemChanged(PCPSUICBPARAM cb, POEMCUIPPARAM p) {
    const POPTITEM mine = p->pOEMOptItems;
    if (cb->Reason == CPSUICB_REASON_SEL_CHANGED && cb->pCurItem != nullptr) {
      // The plug-in has a single item, so comparing the address with the start of its array is
      // enough to recognise it.
      const bool own = cb->pCurItem == mine;
      // The core's items keep the address of a record in UserData, and the pointer to the keyword
      // lies 16 bytes into it. The Marker's UserData is not such a record, so it is never
      // followed.
      const auto* record = own ? nullptr : reinterpret_cast<const BYTE*>(cb->pCurItem->UserData);
      const char* keyword = nullptr;
      if (record != nullptr) std::memcpy(&keyword, record + 16, sizeof keyword);
      Log(std::string("ui item changed ") + (own ? "Marker" : keyword != nullptr ? keyword : "?"));
      // The inverse of the choice made in CommonUIProp: index 1 stores 7, anything else stores 0.
      // A later merge carries the value into the final DEVMODE.
      if (own && p->pOEMDM != nullptr) static_cast<Part*>(p->pOEMDM)->marker = mine->Sel == 1 ? 7 : 0;
      // In the device tree the Marker's "On" installs the third paper feed
      // unit through the core, as a plug-in that asked the printer would.
      if (own && p->pOEMDM == nullptr && mine->Sel == 1 && g_core != nullptr)
        for (DWORD i = 0; i < p->cDrvOptItems; ++i) {
          OPTITEM& item = p->pDrvOptItems[i];
          const char* feature = nullptr;
          if (item.UserData != 0)
            std::memcpy(&feature, reinterpret_cast<const BYTE*>(item.UserData) + 16, sizeof feature);
          // The core's items are found by keyword rather than by position, as their order depends
          // on the printer. Items without a record or keyword are passed over.
          if (feature == nullptr || std::strcmp(feature, "Option1") != 0) continue;
          // The selection and the changed flag are set in the core's own item first, because
          // DrvUpdateUISetting is handed the item and not a separate value.
          item.Sel = 3;
          item.Flags |= OPTIF_CHANGED;
          const HRESULT hr = g_core->DrvUpdateUISetting(p->poemuiobj, &item, 0, OEMCUIP_PRNPROP);
          Log(std::string("ui core item Option1 ") + (SUCCEEDED(hr) ? "taken" : "refused"));
        }
    }
    if (cb->Reason == CPSUICB_REASON_APPLYNOW) Log("ui apply");
    return CPSUICB_ACTION_NONE;
  }
  // No pages of its own; INIT fails when asked to.
  HRESULT STDMETHODCALLTYPE DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM) override {
    return Sheet("DocumentPropertySheets", info);
  }
  HRESULT STDMETHODCALLTYPE DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM) override {
    return Sheet("DevicePropertySheets", info);
  }
  static HRESULT Sheet(const char* name, PPROPSHEETUI_INFO info) {
    if (info == nullptr) return E_INVALIDARG;
    const auto* p = reinterpret_cast<const OEMUIPSPARAM*>(info->lParamInit);
    Log(std::string("ui ") + name + " " + std::to_string(info->Reason) +
        (p != nullptr && p->cbSize == sizeof(OEMUIPSPARAM) && p->hOEMHeap != nullptr ? " heap" : "") +
        (p != nullptr && p->pOEMDM != nullptr ? " part" : ""));
    // E_NOTIMPL is the normal answer and means no pages are added. Only INIT can turn into E_FAIL,
    // so listing the name does not disturb the later reasons for the same sheet.
    return info->Reason == PROPSHEETUI_REASON_INIT && Fails(name) ? E_FAIL : E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DevQueryPrintEx(POEMUIOBJ, PDEVQUERYPRINT_INFO, PDEVMODEW,
                                            PVOID) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DeviceCapabilities(POEMUIOBJ, HANDLE, PWSTR, WORD, PVOID, PDEVMODEW,
                                               PVOID, DWORD, DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE UpgradePrinter(DWORD, PBYTE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE PrinterEvent(PWSTR, INT event, DWORD, LPARAM) override {
    Log("ui PrinterEvent " + std::to_string(event));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DriverEvent(DWORD, DWORD, LPBYTE, LPARAM) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE QueryColorProfile(HANDLE, POEMUIOBJ, PDEVMODEW, PVOID, ULONG, void*,
                                              ULONG*, FLONG*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE FontInstallerDlgProc(HWND, UINT, WPARAM, LPARAM) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE UpdateExternalFonts(HANDLE, HANDLE, PWSTR) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE QueryJobAttributes(HANDLE, PDEVMODEW, DWORD, LPBYTE) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE HideStandardUI(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DocumentEvent(HANDLE, HDC hdc, INT escape, ULONG, PVOID, ULONG,
                                          PVOID, PINT result) override {
    Log("ui DocumentEvent " + std::to_string(escape));
    *result = DOCUMENTEVENT_SUCCESS;
    // The failure travels in *result while the method itself still returns S_OK: the event was
    // handled, and its outcome is that the document should not start.
    if (escape == DOCUMENTEVENT_STARTDOCPRE && Fails("STARTDOCPRE")) *result = DOCUMENTEVENT_FAILURE;
    if (escape == DOCUMENTEVENT_STARTDOCPOST) {
      const char payload[] = "hand-over";
      // Sent after StartDoc, when the rendering side has its device context and document. The size
      // counts the closing null, 9 letters and 1 byte, so HookEscape receives 10.
      ExtEscape(hdc, static_cast<int>(kHandOver), sizeof payload, payload, 0, nullptr);
    }
    return S_OK;
  }

 private:
  void* Answer(REFIID riid) override {
    // One pointer serves both identifiers, since the second interface extends the first and begins
    // with the same methods.
    return riid == IID_IPrintOemUI || riid == IID_IPrintOemUI2 ? static_cast<IPrintOemUI2*>(this) : nullptr;
  }
  IPrintCoreUI2* core_ = nullptr;
};

// ------------------------------------------------------- rendering plug-in

struct OemPdev {
  // The core's own entry points, which the hooks have replaced. EnablePDEV fills them in for each
  // device context, and the hooks call on through them.
  PFN core_start_doc = nullptr, core_end_doc = nullptr, core_send_page = nullptr,
      core_escape = nullptr;
};


// The surface's dhpdev leads to the core's DEVOBJ, whose pdevOEM is the object EnablePDEV handed
// out. The hooks are plain functions and have no other way to their state.
OemPdev* OemOf(SURFOBJ* so) {
  auto* devobj = reinterpret_cast<DEVOBJ*>(so->dhpdev);
  return static_cast<OemPdev*>(devobj->pdevOEM);
}

// PFN is only a general function pointer, so a call has to go through the entry's real type. Fn
// must match the signature of the entry that was saved.
template <typename Fn>
Fn As(PFN pfn) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(pfn));
}

// Like the other two document hooks, it logs and then passes the call on. Dropping the second step
// would leave the core's own work for the call undone.
BOOL WINAPI HookStartDoc(SURFOBJ* so, LPWSTR name, DWORD job) {
  Log("ps HookDrvStartDoc " + std::to_string(job));
  return As<PFN_DrvStartDoc>(OemOf(so)->core_start_doc)(so, name, job);
}
BOOL WINAPI HookEndDoc(SURFOBJ* so, FLONG flags) {
  Log("ps HookDrvEndDoc " + std::to_string(flags));
  return As<PFN_DrvEndDoc>(OemOf(so)->core_end_doc)(so, flags);
}
BOOL WINAPI HookSendPage(SURFOBJ* so) {
  Log("ps HookDrvSendPage");
  return As<PFN_DrvSendPage>(OemOf(so)->core_send_page)(so);
}
// The two private codes end here with 1, for success, and never reach the core. Any other escape
// goes on unchanged, which includes the core's own, such as the one that draws a PDF page.
ULONG WINAPI HookEscape(SURFOBJ* so, ULONG escape, ULONG in_size, PVOID in, ULONG out_size,
                        PVOID out) {
  if (escape == kJobInformation) {
    Log("ps HookDrvEscape job information " + std::to_string(in_size));
    return 1;
  }
  if (escape == kHandOver) {
    // The closing null is left out of the text: 10 bytes in give the 9 letters of "hand-over". An
    // empty input gives an empty string instead of wrapping below zero.
    Log("ps HookDrvEscape hand-over " +
        std::string(static_cast<const char*>(in), in_size > 0 ? in_size - 1 : 0));
    return 1;
  }
  return As<PFN_DrvEscape>(OemOf(so)->core_escape)(so, escape, in_size, in, out_size, out);
}

PFN Entry(void* fn) { return reinterpret_cast<PFN>(fn); }

// Sits on the rendering side. EnableDriver offers the hooks, EnablePDEV saves the entries they
// replace, and Command writes through the interface that PublishDriverInterface stored, so that
// has to come first.
class RenderPlugin final : public vorn::ComObject<IPrintOemPS2> {
 public:
  HRESULT STDMETHODCALLTYPE GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) override {
    Log("ps GetInfo " + std::to_string(mode));
    return Info(mode, buffer, size, needed);
  }
  HRESULT STDMETHODCALLTYPE DevMode(DWORD mode, POEMDMPARAM param) override {
    return DevModeOf("ps", mode, param);
  }
  HRESULT STDMETHODCALLTYPE EnableDriver(DWORD, DWORD, PDRVENABLEDATA data) override {
    Log("ps EnableDriver");
    // Static because only its address is handed over, and the core reads the table after this
    // call. The count below must match the number of entries.
    static DRVFN hooks[] = {{INDEX_DrvStartDoc, Entry(reinterpret_cast<void*>(&HookStartDoc))},
                            {INDEX_DrvEndDoc, Entry(reinterpret_cast<void*>(&HookEndDoc))},
                            {INDEX_DrvSendPage, Entry(reinterpret_cast<void*>(&HookSendPage))},
                            {INDEX_DrvEscape, Entry(reinterpret_cast<void*>(&HookEscape))}};
    data->iDriverVersion = PRINTER_OEMINTF_VERSION;
    data->c = 4;
    data->pdrvfn = hooks;
    return Fails("EnableDriver") ? E_FAIL : S_OK;
  }
  HRESULT STDMETHODCALLTYPE DisableDriver() override {
    Log("ps DisableDriver");
    // This class gives its reference back here and not in a destructor. Clearing the pointer keeps
    // a second call from releasing twice.
    if (core_ != nullptr) core_->Release();
    core_ = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnablePDEV(PDEVOBJ devobj, PWSTR, ULONG, HSURF*, ULONG, GDIINFO*,
                                       ULONG, DEVINFO*, DRVENABLEDATA* core,
                                       PDEVOEM* pdev) override {
    Log(std::string("ps EnablePDEV") + (devobj->pPublicDM ? " devmode" : "") +
        (devobj->pOEMDM ? " part" : "") + (devobj->hPrinter ? " printer" : ""));
    // Checked before anything is allocated, so a forced failure leaves nothing to free.
    if (Fails("EnablePDEV")) return E_FAIL;
    auto* oem = new OemPdev;
    // Entries are picked by their index number, not by their place in the table, whose order is up
    // to the core.
    for (ULONG i = 0; i < core->c; ++i) {
      const DRVFN& f = core->pdrvfn[i];
      if (f.iFunc == INDEX_DrvStartDoc) oem->core_start_doc = f.pfn;
      if (f.iFunc == INDEX_DrvEndDoc) oem->core_end_doc = f.pfn;
      if (f.iFunc == INDEX_DrvSendPage) oem->core_send_page = f.pfn;
      if (f.iFunc == INDEX_DrvEscape) oem->core_escape = f.pfn;
    }
    *pdev = oem;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DisablePDEV(PDEVOBJ devobj) override {
    Log("ps DisablePDEV");
    // Frees what EnablePDEV allocated; the object belongs to this one device context.
    delete static_cast<OemPdev*>(devobj->pdevOEM);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ResetPDEV(PDEVOBJ, PDEVOBJ) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* core) override {
    const bool ok = core != nullptr &&
                    SUCCEEDED(core->QueryInterface(IID_IPrintCorePS2, reinterpret_cast<void**>(&core_)));
    Log(std::string("ps PublishDriverInterface") + (ok ? " IPrintCorePS2" : ""));
    return ok ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE Command(PDEVOBJ devobj, DWORD index, PVOID, DWORD,
                                    PDWORD) override {
    Log("ps Command " + std::to_string(index));
    if (index == PSINJECT_BEGINSETUP || index == PSINJECT_BEGINPAGESETUP) {
      // What a plug-in writes at an injection point lands there, through the core.
      char option[128] = {};
      DWORD needed = 0;
      // The request is a list of null-terminated names closed by an empty one. The written null
      // and the one the compiler adds make 10 bytes for the 8 letters, and sizeof counts both.
      const char request[] = "PageSize\0";
      core_->GetOptions(devobj, 0, request, sizeof request, option, sizeof option, &needed);
      // The answer holds the keyword and its value as two strings in a row. With "PageSize" and
      // "A4", the value starts at 8 + 1 = 9. The buffer begins zeroed, so both read as empty if
      // nothing was filled in. The leading percent sign makes the line a PostScript comment, which
      // does not change the page.
      std::string text = "%RecPlug " + std::to_string(index) + " " + option + " " +
                         (option + std::strlen(option) + 1) + "\n";
      DWORD written = 0;
      core_->DrvWriteSpoolBuf(devobj, text.data(), static_cast<DWORD>(text.size()), &written);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE WritePrinter(PDEVOBJ devobj, PVOID data, DWORD size,
                                         PDWORD written) override {
    total_ += size;
    if (Fails("WritePrinter")) return E_FAIL;
    // The leading colons pick the spooler's function; without them the name would find this
    // method. Since the plug-in takes over the output, the job's bytes reach the spooler only
    // through this call.
    return ::WritePrinter(devobj->hPrinter, data, size, written) ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE GetPDEVAdjustment(PDEVOBJ, DWORD type, PVOID data, DWORD size,
                                              BOOL*) override {
    RECTL area{};
    // Only the first rectangle is read, and only if the data is large enough to hold one;
    // otherwise the log shows 0 for the left edge.
    if (size >= sizeof area) std::memcpy(&area, data, sizeof area);
    Log("ps GetPDEVAdjustment " + std::to_string(type) + " " + std::to_string(area.left));
    return S_OK;
  }

 private:
  void* Answer(REFIID riid) override {
    return riid == IID_IPrintOemPS || riid == IID_IPrintOemPS2 ? static_cast<IPrintOemPS2*>(this) : nullptr;
  }
  DWORD total_ = 0;
  // Each device context's object has its own: a ResetDC disables the old one
  // after the new one is made.
  IPrintCorePS2* core_ = nullptr;
};

}  // namespace

// One module serves both classes. The request is logged before it is judged, so refused classes
// show up too, and "ui-class" or "ps-class" in the failure list makes a known class look as if it
// were not there.
VORN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  const bool ui = clsid == CLSID_OEMUI;
  Log(std::string("DllGetClassObject ") + (ui ? "ui" : clsid == CLSID_OEMRENDER ? "ps" : "other"));
  if (!ui && clsid != CLSID_OEMRENDER) return CLASS_E_CLASSNOTAVAILABLE;
  if (Fails(ui ? "ui-class" : "ps-class")) return CLASS_E_CLASSNOTAVAILABLE;
  return ui ? vorn::GetClassObject<UiPlugin>(clsid, CLSID_OEMUI, riid, object)
            : vorn::GetClassObject<RenderPlugin>(clsid, CLSID_OEMRENDER, riid, object);
}

// Keeps the module loaded, as the core may still hold addresses of the hooks and of the static
// tables in it.
VORN_EXPORT HRESULT DllCanUnloadNow() { return S_FALSE; }
