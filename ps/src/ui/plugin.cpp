// The plug-in object the core driver creates: its identity, the core's
// interface it keeps, and the hand-over of each method to its body.
#include "coreproxy.h"
#include "pdvalue.h"
#include "pg_dialog.h"
#include "uiplugin.h"

#include <cstring>

namespace {

HRESULT FromBool(BOOL ok) { return ok ? S_OK : E_FAIL; }

// The printer of a sheet, from the record the core hands with it.
HANDLE SheetPrinter(PPROPSHEETUI_INFO info) {
  const auto* param = reinterpret_cast<const OEMUIPSPARAM*>(info->lParamInit);
  return param != nullptr ? param->hPrinter : nullptr;
}

}  // namespace

CoreUIProxy::CoreUIProxy(HANDLE printer, IPrintCoreUI2* core) : core_(core) {
  calls_.Init(printer);
}

// Both interface ids get the same IPrintOemUI2 pointer, but asking for the second one also sets
// asked_v2_, without which CommonUIProp and both property sheet methods refuse to work.
void* UIPlugin::Answer(REFIID riid) {
  if (riid == IID_IPrintOemUI) return static_cast<IPrintOemUI2*>(this);
  if (riid == IID_IPrintOemUI2) {
    asked_v2_ = true;
    return static_cast<IPrintOemUI2*>(this);
  }
  return nullptr;
}

UIPlugin::~UIPlugin() {
  // The proxy goes first because it was built on core_, whose reference is given back next.
  HeapDelete(proxy_);
  proxy_ = nullptr;
  if (core_ != nullptr) core_->Release();
  core_ = nullptr;
  RunCleanupHandlers();
}

// Each supported mode answers one DWORD. The size is reported before the buffer is checked, so a
// caller can ask with a null buffer, fail with ERROR_INSUFFICIENT_BUFFER and find 4 in *needed. An
// unknown mode reports 0.
HRESULT UIPlugin::GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) {
  if (mode != OEMGI_GETSIGNATURE && mode != OEMGI_GETINTERFACEVERSION &&
      mode != OEMGI_GETVERSION) {
    if (needed != nullptr) *needed = 0;
    SetLastError(ERROR_INVALID_PARAMETER);
    return E_FAIL;
  }
  if (needed == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return E_FAIL;
  }
  *needed = sizeof(DWORD);
  if (buffer == nullptr || size < sizeof(DWORD)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return E_FAIL;
  }
  const DWORD version = PRINTER_OEMINTF_VERSION;
  const void* answer = mode == OEMGI_GETSIGNATURE      ? static_cast<const void*>(kPluginSignature)
                       : mode == OEMGI_GETVERSION      ? static_cast<const void*>(kPluginVersion)
                                                       : static_cast<const void*>(&version);
  std::memcpy(buffer, answer, sizeof(DWORD));
  return S_OK;
}

// Made on first use and kept until the destructor, so it holds the printer of the call that made
// it; a later call gets the same proxy whatever handle it passes. It stays null until a core
// interface has been published.
CoreUIProxy* UIPlugin::Proxy(HANDLE printer) {
  if (proxy_ == nullptr && core_ != nullptr) proxy_ = HeapNew<CoreUIProxy>(printer, core_);
  return proxy_;
}

HRESULT UIPlugin::DevMode(DWORD mode, POEMDMPARAM param) {
  // A proxy goes along only with a merge that has a driver object; other calls run PluginDevMode
  // with null.
  const bool settles = mode == OEMDM_MERGE && param != nullptr && param->pdriverobj != nullptr;
  return FromBool(PluginDevMode(mode, param, settles ? Proxy(param->hPrinter) : nullptr));
}

HRESULT UIPlugin::PublishDriverInterface(IUnknown* core) {
  // The first interface is kept, and later calls succeed without looking at theirs. QueryInterface
  // adds the reference that the destructor releases.
  if (core_ != nullptr) return S_OK;
  if (core == nullptr) return E_FAIL;
  void* held = nullptr;
  if (FAILED(core->QueryInterface(IID_IPrintCoreUI2, &held)) || held == nullptr) {
    core_ = nullptr;
    return E_FAIL;
  }
  core_ = static_cast<IPrintCoreUI2*>(held);
  return S_OK;
}

HRESULT UIPlugin::CommonUIProp(DWORD mode, POEMCUIPPARAM param) {
  if (!asked_v2_ || core_ == nullptr) {
    pg::ShowMessage(GetFunctionModule(), nullptr, MAKEINTRESOURCEW(kIdsDriverIncompatible),
                    MB_ICONWARNING);
    return E_NOTIMPL;
  }
  return FromBool(PluginCommonUIProp(mode, param, core_));
}

HRESULT UIPlugin::DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lparam) {
  if (!asked_v2_) return E_NOTIMPL;
  if (info == nullptr || Proxy(SheetPrinter(info)) == nullptr) return E_FAIL;
  return FromBool(PluginDocumentPropertySheets(info, lparam, proxy_));
}

HRESULT UIPlugin::DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lparam) {
  if (!asked_v2_) return E_NOTIMPL;
  // The device sheet works on the core's interface itself, not the proxy; a null info or core_ is
  // refused in PluginDevicePropertySheets.
  return FromBool(PluginDevicePropertySheets(info, lparam, core_));
}

HRESULT UIPlugin::DeviceCapabilities(POEMUIOBJ, HANDLE, PWSTR, WORD capability, PVOID,
                                     PDEVMODEW, PVOID, DWORD, DWORD*) {
  return capability == DC_MEDIAREADY ? E_NOTIMPL : S_OK;
}

HRESULT UIPlugin::UpgradePrinter(DWORD level, PBYTE info) {
  return FromBool(PluginUpgradePrinter(level, info));
}

HRESULT UIPlugin::PrinterEvent(PWSTR printer_name, INT event, DWORD flags, LPARAM lparam) {
  return FromBool(PluginPrinterEvent(printer_name, event, flags, lparam));
}

HRESULT UIPlugin::DriverEvent(DWORD event, DWORD level, LPBYTE info, LPARAM lparam) {
  // The record can be read as DRIVER_INFO_3W only at level 3. The outcome of the printer event is
  // dropped, so the answer is S_OK in every case.
  if (event == DRIVER_EVENT_INITIALIZE && level == 3 && info != nullptr) {
    const auto* driver = reinterpret_cast<const DRIVER_INFO_3W*>(info);
    if (driver->cVersion == 3) {
      PluginPrinterEvent(driver->pName, PRINTER_EVENT_INITIALIZE, 0, lparam);
    }
  }
  return S_OK;
}

HRESULT UIPlugin::HideStandardUI(DWORD mode) {
  // S_OK hides the core's own tree on the document sheet, where AddTreePage brings a page in its
  // place.
  return mode == OEMCUIP_DOCPROP ? S_OK : E_NOTIMPL;
}

HRESULT UIPlugin::DocumentEvent(HANDLE printer, HDC hdc, INT escape, ULONG in_size, PVOID in,
                                ULONG out_size, PVOID out, PINT result) {
  if (result == nullptr) return E_INVALIDARG;
  PrinterDataValue values(printer);
  // With the features disabled the event is not handled and *result is 0. Otherwise the body's
  // answer travels in *result, and the HRESULT is S_OK whatever that answer is.
  if (values.ArePSFeaturesDisabled(0)) {
    *result = 0;
    return E_NOTIMPL;
  }
  *result = PluginDocumentEvent(printer, hdc, escape, in_size, in, out_size, out);
  return S_OK;
}
