// The user-interface plug-in the PostScript core driver loads: the plug-in
// object it creates, and the bodies of its methods that other files of the
// module carry (pages, dialogs, print-time prompts, document events).
#pragma once

#include "devmode.h"
#include "ps_core.h"

#include <platform/com_object.h>
#include <platform/win32.h>
#include <platform/win/printoem.h>

class CoreUIProxy;

// What the core driver holds: IPrintOemUI2, and IPrintOemUI for a core
// that never asks for the second version (it then gets no sheets).
class UIPlugin final : public vorn::ComObject<IPrintOemUI2> {
 public:
  UIPlugin() = default;

  HRESULT STDMETHODCALLTYPE GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) override;
  HRESULT STDMETHODCALLTYPE DevMode(DWORD mode, POEMDMPARAM param) override;
  HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* core) override;
  HRESULT STDMETHODCALLTYPE CommonUIProp(DWORD mode, POEMCUIPPARAM param) override;
  HRESULT STDMETHODCALLTYPE DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lparam) override;
  HRESULT STDMETHODCALLTYPE DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lparam) override;
  HRESULT STDMETHODCALLTYPE DevQueryPrintEx(POEMUIOBJ, PDEVQUERYPRINT_INFO, PDEVMODEW,
                                            PVOID) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DeviceCapabilities(POEMUIOBJ obj, HANDLE printer, PWSTR device_name,
                                               WORD capability, PVOID output,
                                               PDEVMODEW public_dm, PVOID oem_dm, DWORD old,
                                               DWORD* result) override;
  HRESULT STDMETHODCALLTYPE UpgradePrinter(DWORD level, PBYTE info) override;
  HRESULT STDMETHODCALLTYPE PrinterEvent(PWSTR printer_name, INT event, DWORD flags,
                                         LPARAM lparam) override;
  HRESULT STDMETHODCALLTYPE DriverEvent(DWORD event, DWORD level, LPBYTE info,
                                        LPARAM lparam) override;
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
  HRESULT STDMETHODCALLTYPE HideStandardUI(DWORD mode) override;
  HRESULT STDMETHODCALLTYPE DocumentEvent(HANDLE printer, HDC hdc, INT escape, ULONG in_size,
                                          PVOID in, ULONG out_size, PVOID out,
                                          PINT result) override;

  bool asked_v2() const { return asked_v2_; }
  IPrintCoreUI2* core() const { return core_; }

 private:
  ~UIPlugin() override;
  void* Answer(REFIID riid) override;

  // The proxy over the core's interface for the printer, made on first use.
  CoreUIProxy* Proxy(HANDLE printer);

  IPrintCoreUI2* core_ = nullptr;
  CoreUIProxy* proxy_ = nullptr;
  bool asked_v2_ = false;
};

// The signature and version the plug-in answers, as they stand in memory.
inline constexpr char kPluginSignature[4] = {'K', 'W', 'B', 'Z'};
inline constexpr char kPluginVersion[4] = {'0', '1', '4', '0'};

// String of the resource module shown when the core driver is too old for
// the plug-in.
inline constexpr UINT kIdsDriverIncompatible = 23130;

// --- Bodies of the plug-in's methods (answer TRUE for success) -------------
// The pages, dialogs and printer set-up (pg_*.cpp and the page files).
// `core` (the keyword-translating proxy, may be null): a merge the core
// hands its object with (a DEVMODE it settles without a sheet) is
// settled against the plug-in's own rules through it.
BOOL PluginDevMode(DWORD mode, POEMDMPARAM param, IPrintCoreUI2* core = nullptr);
// A new document's private part for the printer: its printer type (FALSE
// when the PPD's product is not known to psfuncs) and GUID (FALSE when it
// cannot be made), no user size, tray code 0 when the Filestead support
// type is known, and the document-name default.
BOOL InitPrinterIdentity(HANDLE printer, OemPrivateDevmode* part);
BOOL PluginDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lparam, IPrintCoreUI2* proxy);
BOOL PluginDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lparam, IPrintCoreUI2* core);
BOOL PluginCommonUIProp(DWORD mode, POEMCUIPPARAM param, IPrintCoreUI2* core);
BOOL PluginUpgradePrinter(DWORD level, PBYTE info);
BOOL PluginPrinterEvent(PWSTR printer_name, INT event, DWORD flags, LPARAM lparam);
// The callback of the tree sheet's items and of the model's push buttons.
LONG CALLBACK ItemCallback(PCPSUICBPARAM param);
// The product version text of the core driver's user-interface module.
BOOL GetCoreDriverVersion(HANDLE printer, LPWSTR out, DWORD capacity);

// The document events (docevent.cpp): the event's result.
int PluginDocumentEvent(HANDLE printer, HDC hdc, INT escape, ULONG in_size, PVOID in,
                        ULONG out_size, PVOID out);
