// The user-interface half of the PostScript core driver: the spooler and
// GDI load it for a PostScript printer. It builds and merges the job's
// DEVMODE (the public part, the core's part and one part per plug-in),
// hands the document events to the user-interface plug-ins, initialises the
// printer's installed options, and answers IPrintCoreUI2 to the plug-ins.
// The plug-ins are loaded for each call, as the spooler may unload this
// module between calls.
#include "ps_ui.h"

#include <platform/control.h>
#include <platform/control/pscore.h>
#include <platform/win32.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace pscore {
namespace {

std::mutex g_lock;
std::set<UiContext*> g_contexts;

UiContext* ContextOf(POEMUIOBJ obj) {
  std::lock_guard lock(g_lock);
  for (UiContext* c : g_contexts)
    if (&c->obj == obj) return c;
  return nullptr;
}

FeatureModel* UiModelOf(POEMUIOBJ obj) {
  UiContext* c = ContextOf(obj);
  return c == nullptr ? nullptr : c->model.get();
}

class CoreUI2 final
    : public FeatureCalls<IPrintCoreUI2, IID_IPrintCoreUI2, POEMUIOBJ, &UiModelOf> {
 public:
  // A feature's current option by its keyword; the predefined settings
  // (small integers in place of the keyword) are not kept by this core.
  HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID obj, PCSTR feature, PVOID out,
                                                DWORD size, PDWORD needed,
                                                PDWORD options) override {
    FeatureModel* m = UiModelOf(static_cast<POEMUIOBJ>(obj));
    if (reinterpret_cast<ULONG_PTR>(feature) < 0x10000) return E_NOTIMPL;
    if (m == nullptr || needed == nullptr) return E_INVALIDARG;
    const std::string option = m->Option(feature);
    if (option.empty()) return E_INVALIDARG;
    *needed = static_cast<DWORD>(option.size() + 1);
    if (options != nullptr) *options = 1;
    if (out == nullptr || size < *needed) return E_OUTOFMEMORY;
    std::memcpy(out, option.c_str(), option.size() + 1);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DrvUpgradeRegistrySetting(HANDLE, PCSTR, PCSTR) override {
    return E_NOTIMPL;
  }
  // A plug-in changed the selection of one of the core's tree items: the
  // feature behind the item (its keyword at byte 16 of the record its
  // UserData points to) takes the option at the item's selection.
  HRESULT STDMETHODCALLTYPE DrvUpdateUISetting(PVOID obj, PVOID changed, DWORD, DWORD) override {
    UiContext* c = ContextOf(static_cast<POEMUIOBJ>(obj));
    const auto* item = static_cast<const OPTITEM*>(changed);
    if (c == nullptr || c->model == nullptr || c->ppd == nullptr || item == nullptr ||
        item->UserData == 0)
      return E_INVALIDARG;
    const char* keyword = nullptr;
    std::memcpy(&keyword, reinterpret_cast<const BYTE*>(item->UserData) + 16, sizeof keyword);
    if (keyword == nullptr) return E_INVALIDARG;
    for (const PpdFeature& feature : c->ppd->features) {
      if (feature.keyword != keyword) continue;
      if (item->Sel < 0 || static_cast<size_t>(item->Sel) >= feature.options.size())
        return E_INVALIDARG;
      return c->model->Set(feature.keyword, feature.options[static_cast<size_t>(item->Sel)].keyword)
                 ? S_OK
                 : E_FAIL;
    }
    return E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE SetOptions(POEMUIOBJ obj, DWORD, PCSTR pairs, DWORD in_size,
                                       PDWORD result) override {
    FeatureModel* m = UiModelOf(obj);
    return m == nullptr ? E_INVALIDARG : m->SetOptions(pairs, in_size, result);
  }
  HRESULT STDMETHODCALLTYPE EnumConstrainedOptions(POEMUIOBJ obj, DWORD, PCSTR feature, PSTR out,
                                                   DWORD out_size, PDWORD needed) override {
    FeatureModel* m = UiModelOf(obj);
    return m == nullptr ? E_INVALIDARG : m->EnumConstrainedOptions(feature, out, out_size, needed);
  }
  HRESULT STDMETHODCALLTYPE WhyConstrained(POEMUIOBJ obj, DWORD, PCSTR feature, PCSTR option,
                                           PSTR out, DWORD out_size, PDWORD needed) override {
    FeatureModel* m = UiModelOf(obj);
    return m == nullptr ? E_INVALIDARG : m->WhyConstrained(feature, option, out, out_size, needed);
  }
  HRESULT STDMETHODCALLTYPE QuerySimulationSupport(HANDLE, DWORD, PBYTE, DWORD, PDWORD) override {
    return E_NOTIMPL;
  }
};

}  // namespace

bool Open(UiContext& c, HANDLE printer) {
  c.printer = printer;
  DriverFiles files;
  if (!ReadDriverFiles(printer, &files, &c.error)) return false;
  c.ppd = SharedPpd(ctl::HostPath(files.ppd).string(), &c.error);
  if (c.ppd == nullptr) {
    c.error = "the PPD cannot be read: " + c.error;
    return false;
  }
  c.model = std::make_unique<FeatureModel>(*c.ppd);
  c.model->FromPrinterData(printer);
  if (!LoadPlugins(files.ui, CLSID_OEMUI, IID_IPrintOemUI2, IID_IPrintOemUI, &c.plugins,
                   &c.error)) {
    c.refused = PluginsError();
    return false;
  }
  {
    std::lock_guard lock(g_lock);
    g_contexts.insert(&c);
  }
  auto* core = new CoreUI2();
  for (UiPlugin& plugin : c.plugins) {
    if (FAILED(plugin.object->PublishDriverInterface(core))) {
      c.error = "the plug-in " + Narrow(plugin.path) + " refuses the core's interface";
      core->Release();
      return false;
    }
    DWORD value = 0, needed = 0;
    plugin.object->GetInfo(OEMGI_GETSIGNATURE, &value, sizeof value, &needed);
  }
  core->Release();  // each plug-in that kept the interface holds its own reference
  return true;
}

ContextHolder::~ContextHolder() {
  ReleasePlugins(&c.plugins);
  std::lock_guard lock(g_lock);
  g_contexts.erase(&c);
}

namespace {

OEMDMPARAM DmParam(UiContext& c, size_t i) {
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.pdriverobj = &c.obj;
  param.hPrinter = c.printer;
  param.hModule = c.plugins[i].module;
  return param;
}

// The size of the whole DEVMODE: the public part, the core's and each
// plug-in's; 0 when a plug-in gives no size.
size_t DevmodeSize(UiContext& c, std::vector<DWORD>* parts) {
  size_t size = sizeof(DEVMODEW) + sizeof(CoreDevmode);
  for (size_t i = 0; i < c.plugins.size(); ++i) {
    OEMDMPARAM param = DmParam(c, i);
    if (FAILED(c.plugins[i].object->DevMode(OEMDM_SIZE, &param)) || param.cbBufSize > 0x10000)
      return 0;
    parts->push_back(param.cbBufSize);
    size += param.cbBufSize;
  }
  return size <= 0xFFFF ? size : 0;
}

}  // namespace

namespace {

// The printer's default DEVMODE (the user's own when he keeps one, as
// GetPrinterW answers it) when the core made it: a document given no
// DEVMODE of its own starts from it. The plain DEVMODE a spooler keeps
// for a printer no driver has set holds none of the core's choices: the
// PPD's defaults stand then.
std::vector<BYTE> PrinterDefault(HANDLE printer) {
  std::vector<BYTE> devmode = ctl::PrinterDevmode(printer);
  if (devmode.size() < sizeof(DEVMODEW) + sizeof(CoreDevmode)) return {};
  DEVMODEW head{};
  std::memcpy(&head, devmode.data(), sizeof head);
  if (head.dmSize != sizeof(DEVMODEW) ||
      !HasCorePart(head, devmode.data() + head.dmSize, head.dmDriverExtra))
    return {};
  return devmode;
}

}  // namespace

bool BuildDevmode(UiContext& c, const std::u16string& name, const DEVMODEW* in, bool settle,
                  std::vector<BYTE>* out) {
  std::vector<BYTE> printer_default;
  if (in == nullptr) {
    printer_default = PrinterDefault(c.printer);
    if (!printer_default.empty()) in = reinterpret_cast<const DEVMODEW*>(printer_default.data());
  }
  std::vector<DWORD> parts;
  const size_t size = DevmodeSize(c, &parts);
  if (size == 0) return false;
  out->assign(size, 0);
  auto* dm = reinterpret_cast<DEVMODEW*>(out->data());
  std::memcpy(dm->dmDeviceName, name.c_str(), std::min<size_t>(name.size(), 31) * sizeof(WCHAR));
  dm->dmSpecVersion = 0x0401;
  dm->dmDriverVersion = 0x0100;
  dm->dmSize = sizeof(DEVMODEW);
  dm->dmDriverExtra = static_cast<WORD>(size - sizeof(DEVMODEW));
  dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLLATE | DM_DUPLEX | DM_COLOR |
                 DM_PRINTQUALITY | DM_YRESOLUTION | DM_SCALE;
  dm->dmCopies = 1;
  dm->dmScale = 100;
  std::memcpy(dm->dmFormName, u"Letter", 7 * sizeof(WCHAR));
  if (in != nullptr && in->dmSize >= offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) {
    // Public fields the caller set.
    const size_t public_size = std::min<size_t>(in->dmSize, sizeof(DEVMODEW));
    DEVMODEW given{};
    std::memcpy(&given, in, public_size);
    if (given.dmFields & DM_COPIES) dm->dmCopies = given.dmCopies;
    if (given.dmFields & DM_SCALE) dm->dmScale = given.dmScale;
    c.model->FromDevmode(in->dmSize == sizeof(DEVMODEW) ? in : &given);
  }
  if (settle) c.model->Settle();
  c.model->ToDevmode(dm);
  const BYTE* in_part = nullptr;
  size_t in_left = 0;
  if (in != nullptr && in->dmSize == sizeof(DEVMODEW) && in->dmDriverExtra > sizeof(CoreDevmode)) {
    in_part = reinterpret_cast<const BYTE*>(in) + sizeof(DEVMODEW) + sizeof(CoreDevmode);
    in_left = in->dmDriverExtra - sizeof(CoreDevmode);
  }
  size_t offset = sizeof(DEVMODEW) + sizeof(CoreDevmode);
  for (size_t i = 0; i < c.plugins.size(); ++i) {
    OEMDMPARAM param = DmParam(c, i);
    param.pPublicDMOut = dm;
    param.pOEMDMOut = out->data() + offset;
    param.cbBufSize = parts[i];
    if (FAILED(c.plugins[i].object->DevMode(OEMDM_DEFAULT, &param))) return false;
    DWORD given = 0;
    if (in_part != nullptr && in_left >= sizeof given) std::memcpy(&given, in_part, sizeof given);
    if (in_part != nullptr && given == parts[i] && given <= in_left) {
      param.pPublicDMIn = const_cast<DEVMODEW*>(in);
      param.pOEMDMIn = const_cast<BYTE*>(in_part);
      // The core's object comes with a merge it settles: through it the
      // plug-in settles what its own rules forbid. A sheet's plug-ins
      // settle that with the user instead.
      if (!settle) param.pdriverobj = nullptr;
      if (FAILED(c.plugins[i].object->DevMode(OEMDM_MERGE, &param))) return false;
      in_part += given;
      in_left -= given;
    } else {
      in_part = nullptr;
    }
    offset += parts[i];
  }
  if (settle) c.model->ToDevmode(dm);  // with what the plug-ins settled
  return true;
}

std::u16string PrinterName(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  if (needed == 0 || !GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return {};
  const auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
  return info->pPrinterName != nullptr ? info->pPrinterName : u"";
}

}  // namespace pscore

using namespace pscore;

VORN_EXPORT LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lparam) {
  if (info != nullptr) return DocumentTreeSheet(info, lparam);
  auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lparam);
  if (header == nullptr || header->hPrinter == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  ContextHolder holder;
  if (!Open(holder.c, header->hPrinter)) {
    ctl::PsCoreReport(holder.c.error);
    SetLastError(holder.c.refused);
    return -1;
  }
  std::vector<DWORD> parts;
  const size_t size = DevmodeSize(holder.c, &parts);
  if (size == 0) {
    ctl::PsCoreReport("a plug-in gives no size for its part of the DEVMODE");
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (header->fMode == 0 || header->pdmOut == nullptr) return static_cast<LONG>(size);
  if (header->cbOut < size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return -1;
  }
  std::vector<BYTE> devmode;
  const std::u16string name =
      header->pszPrinterName != nullptr ? header->pszPrinterName : PrinterName(header->hPrinter);
  if (!BuildDevmode(holder.c, name, (header->fMode & DM_IN_BUFFER) ? header->pdmIn : nullptr, true,
                    &devmode)) {
    ctl::PsCoreReport("a plug-in refused to build its part of the DEVMODE");
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  std::memcpy(header->pdmOut, devmode.data(), devmode.size());
  return IDOK;
}

VORN_EXPORT LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lparam) {
  if (info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  return DeviceTreeSheet(info, lparam);
}

// The paper sources (DC_BINS: their codes, DC_BINNAMES: their names in
// 24 characters each, cut and ended by a NUL when longer): the count, or
// GDI_ERROR for a capability the core does not answer or a printer whose
// PPD cannot be read. A null output asks for the count only.
VORN_EXPORT DWORD WINAPI DrvDeviceCapabilities(HANDLE printer, PWSTR, WORD capability,
                                               PVOID output, PDEVMODEW) {
  if (capability != DC_BINS && capability != DC_BINNAMES) return GDI_ERROR;
  DriverFiles files;
  std::string error;
  std::shared_ptr<const Ppd> ppd;
  if (ReadDriverFiles(printer, &files, &error))
    ppd = SharedPpd(ctl::HostPath(files.ppd).string(), &error);
  if (ppd == nullptr) {
    ctl::PsCoreReport(error);
    return GDI_ERROR;
  }
  const std::vector<PaperBin> bins = PaperBins(*ppd);
  if (output != nullptr) {
    for (size_t i = 0; i < bins.size(); ++i) {
      if (capability == DC_BINS) {
        const WORD code = bins[i].code;
        std::memcpy(static_cast<BYTE*>(output) + i * sizeof code, &code, sizeof code);
        continue;
      }
      char16_t name[24] = {};
      for (size_t k = 0; k < bins[i].name.size() && k < 23; ++k)
        name[k] = static_cast<unsigned char>(bins[i].name[k]);
      std::memcpy(static_cast<BYTE*>(output) + i * sizeof name, name, sizeof name);
    }
  }
  return static_cast<DWORD>(bins.size());
}

namespace {

// The DEVMODE a device context is made or reset with, validated as one
// handed over without a sheet (what the PPD's constraints and the
// plug-ins' own rules forbid settled), in a block GDI uses instead of the
// given one and that is freed at the POST event; null when none was given
// or it cannot be built.
PDEVMODEW SettledForContext(UiContext& c, const DEVMODEW* given) {
  std::vector<BYTE> devmode;
  if (given == nullptr || !BuildDevmode(c, PrinterName(c.printer), given, true, &devmode))
    return nullptr;
  auto* block = static_cast<PDEVMODEW>(GlobalAlloc(GMEM_FIXED, devmode.size()));
  if (block != nullptr) std::memcpy(block, devmode.data(), devmode.size());
  return block;
}

}  // namespace

VORN_EXPORT int WINAPI DrvDocumentEvent(HANDLE printer, HDC hdc, int event, ULONG in_size,
                                        PVOID in, ULONG out_size, PVOID out) {
  ContextHolder holder;
  if (!Open(holder.c, printer)) {
    ctl::PsCoreReport(holder.c.error);
    SetLastError(holder.c.refused);
    return DOCUMENTEVENT_FAILURE;  // a printer whose plug-ins cannot run prints nothing
  }
  // A job's DEVMODE is settled before the plug-ins see it; they are handed
  // the settled one, as GDI is.
  const bool pre = event == DOCUMENTEVENT_CREATEDCPRE || event == DOCUMENTEVENT_RESETDCPRE;
  auto* handed = pre && out != nullptr && out_size >= sizeof(PDEVMODEW)
                     ? static_cast<PDEVMODEW*>(out)
                     : nullptr;
  DOCEVENT_CREATEDCPRE create{};
  PDEVMODEW settled = nullptr;
  if (handed != nullptr && event == DOCUMENTEVENT_CREATEDCPRE && in != nullptr &&
      in_size >= sizeof create) {
    std::memcpy(&create, in, sizeof create);
    if ((settled = SettledForContext(holder.c, create.pdm)) != nullptr) {
      create.pdm = settled;
      in = &create;
    }
  } else if (handed != nullptr && event == DOCUMENTEVENT_RESETDCPRE && in != nullptr &&
             in_size >= sizeof(PDEVMODEW)) {
    if ((settled = SettledForContext(holder.c, *static_cast<PDEVMODEW*>(in))) != nullptr)
      in = &settled;
  }
  if (settled != nullptr) *handed = settled;
  int answer = event == DOCUMENTEVENT_QUERYFILTER ? DOCUMENTEVENT_UNSUPPORTED
                                                   : DOCUMENTEVENT_SUCCESS;
  for (UiPlugin& plugin : holder.c.plugins) {
    IPrintOemUI2* v2 = plugin.V2();
    if (v2 == nullptr || event == DOCUMENTEVENT_QUERYFILTER) continue;
    INT result = DOCUMENTEVENT_SUCCESS;
    const HRESULT hr = v2->DocumentEvent(printer, hdc, event, in_size, in, out_size, out, &result);
    if (SUCCEEDED(hr) && result == DOCUMENTEVENT_FAILURE) {
      ctl::PsCoreReport("the plug-in " + Narrow(plugin.path) + " cancelled the job");
      answer = DOCUMENTEVENT_FAILURE;
      break;
    }
  }
  // A refused context gets no POST event; the POST events free what a PRE
  // event handed GDI, once the plug-ins have seen it.
  if (settled != nullptr && answer == DOCUMENTEVENT_FAILURE) {
    *handed = nullptr;
    GlobalFree(settled);
  }
  if ((event == DOCUMENTEVENT_CREATEDCPOST || event == DOCUMENTEVENT_RESETDCPOST) &&
      in != nullptr && in_size >= sizeof(PDEVMODEW) && *static_cast<PDEVMODEW*>(in) != nullptr)
    GlobalFree(*static_cast<PDEVMODEW*>(in));
  return answer;
}

VORN_EXPORT BOOL WINAPI DrvPrinterEvent(LPWSTR printer_name, int event, DWORD flags,
                                        LPARAM lparam) {
  HANDLE printer = nullptr;
  if (printer_name == nullptr || !OpenPrinterW(printer_name, &printer, nullptr)) return FALSE;
  ContextHolder holder;
  BOOL ok = Open(holder.c, printer) ? TRUE : FALSE;
  if (ok && event == PRINTER_EVENT_INITIALIZE) {
    // The installed options start as the PPD says, unless already stored.
    DWORD type = 0, size = 0, needed = 0;
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"FeatureKeywordSize"), &type,
                        reinterpret_cast<BYTE*>(&size), sizeof size, &needed) != ERROR_SUCCESS)
      holder.c.model->SaveInstalledOptions(printer);
  }
  for (UiPlugin& plugin : holder.c.plugins)
    if (FAILED(plugin.object->PrinterEvent(printer_name, event, flags, lparam)) &&
        event == PRINTER_EVENT_INITIALIZE)
      ok = FALSE;
  if (!ok && !holder.c.error.empty()) ctl::PsCoreReport(holder.c.error);
  ClosePrinter(printer);
  return ok;
}
