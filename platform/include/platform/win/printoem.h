// The plug-in interfaces of the PostScript core driver: what the core hands
// its plug-ins (IPrintCoreUI2, IPrintCorePS2), what a plug-in answers
// (IPrintOemUI2, IPrintOemPS2), and the records that cross between them.
// Plug-ins are in-process COM servers the core finds in the driver's
// plug-in list and asks for the class identifiers below.
#pragma once
#include <platform/win/com.h>
#include <platform/win/compstui.h>
#include <platform/win/ddi.h>
#include <platform/win/types.h>

// Records of the property-sheet UI that only pass through here by pointer.
struct DEVQUERYPRINT_INFO;
using PDEVQUERYPRINT_INFO = DEVQUERYPRINT_INFO*;

// The core's callbacks for a plug-in's device object; the core gives none
// on this platform (plug-ins use IPrintCorePS2).
struct DRVPROCS;
using PDRVPROCS = DRVPROCS*;
using PDEVOEM = PVOID;

// What a rendering plug-in receives for each device context: the core's
// view of it with the plug-in's own PDEV (`pdevOEM`).
struct DEVOBJ {
  DWORD dwSize;
  PDEVOEM pdevOEM;
  HANDLE hEngine;
  HANDLE hPrinter;
  HANDLE hOEM;
  PDEVMODEW pPublicDM;
  PVOID pOEMDM;
  PDRVPROCS pDrvProcs;
};
using PDEVOBJ = DEVOBJ*;
static_assert(sizeof(DEVOBJ) == 64 && offsetof(DEVOBJ, hPrinter) == 24 &&
              offsetof(DEVOBJ, pPublicDM) == 40 && offsetof(DEVOBJ, pDrvProcs) == 56);

// The user-interface side's object a plug-in passes back to the core.
struct OEMUIPROCS;
struct OEMUIOBJ {
  DWORD cbSize;
  OEMUIPROCS* pOEMUIProcs;
};
using POEMUIOBJ = OEMUIOBJ*;
static_assert(sizeof(OEMUIOBJ) == 16);

// What a plug-in's DocumentPropertySheets and DevicePropertySheets find in
// PROPSHEETUI_INFO::lParamInit: the printer, the core's heap for the
// sheet's records, the DEVMODE (document sheets) and the plug-in's own
// pointer, handed back to its item callbacks.
struct OEMUIPSPARAM {
  DWORD cbSize;
  POEMUIOBJ poemuiobj;
  HANDLE hPrinter;
  PWSTR pPrinterName;
  HANDLE hModule;
  HANDLE hOEMHeap;
  PDEVMODEW pPublicDM;
  PVOID pOEMDM;
  PVOID pOEMUserData;
  DWORD dwFlags;
  PVOID pOemEntry;
};
using POEMUIPSPARAM = OEMUIPSPARAM*;
static_assert(sizeof(OEMUIPSPARAM) == 88 && offsetof(OEMUIPSPARAM, hOEMHeap) == 40 &&
              offsetof(OEMUIPSPARAM, dwFlags) == 72);

// What IPrintOemUI::CommonUIProp receives for the core's tree of items
// (OEMCUIP_DOCPROP or OEMCUIP_PRNPROP). The first call has no
// pOEMOptItems: the plug-in sets cOEMOptItems and its callback. The second
// hands it that many zeroed items to fill, placed after the core's
// (pDrvOptItems) in the sheet's tree. The callback is called for changes of
// any item of the tree, with this record.
struct OEMCUIPPARAM;
using POEMCUIPPARAM = OEMCUIPPARAM*;
using OEMCUIPCALLBACK = LONG(APIENTRY*)(PCPSUICBPARAM, POEMCUIPPARAM);
struct OEMCUIPPARAM {
  DWORD cbSize;
  POEMUIOBJ poemuiobj;
  HANDLE hPrinter;
  PWSTR pPrinterName;
  HANDLE hModule;
  HANDLE hOEMHeap;
  PDEVMODEW pPublicDM;
  PVOID pOEMDM;
  DWORD dwFlags;
  POPTITEM pDrvOptItems;
  DWORD cDrvOptItems;
  POPTITEM pOEMOptItems;
  DWORD cOEMOptItems;
  PVOID pOEMUserData;
  OEMCUIPCALLBACK OEMCUIPCallback;
};
static_assert(sizeof(OEMCUIPPARAM) == 120 && offsetof(OEMCUIPPARAM, dwFlags) == 64 &&
              offsetof(OEMCUIPPARAM, pDrvOptItems) == 72 &&
              offsetof(OEMCUIPPARAM, pOEMOptItems) == 88 &&
              offsetof(OEMCUIPPARAM, OEMCUIPCallback) == 112);

// IPrintOemUI::DriverEvent's event when a driver is installed.
#define DRIVER_EVENT_INITIALIZE 1

// A plug-in's part of the DEVMODE begins with this header.
struct OEM_DMEXTRAHEADER {
  DWORD dwSize;
  DWORD dwSignature;
  DWORD dwVersion;
};
using POEM_DMEXTRAHEADER = OEM_DMEXTRAHEADER*;
static_assert(sizeof(OEM_DMEXTRAHEADER) == 12);

// IPrintOemUI::DevMode and IPrintOemPS::DevMode.
struct OEMDMPARAM {
  DWORD cbSize;
  PVOID pdriverobj;
  HANDLE hPrinter;
  HANDLE hModule;
  PDEVMODEW pPublicDMIn;
  PDEVMODEW pPublicDMOut;
  PVOID pOEMDMIn;
  PVOID pOEMDMOut;
  DWORD cbBufSize;
};
using POEMDMPARAM = OEMDMPARAM*;
static_assert(sizeof(OEMDMPARAM) == 72 && offsetof(OEMDMPARAM, pPublicDMIn) == 32 &&
              offsetof(OEMDMPARAM, pOEMDMOut) == 56 && offsetof(OEMDMPARAM, cbBufSize) == 64);

#define OEMGI_GETSIGNATURE 1
#define OEMGI_GETINTERFACEVERSION 2
#define OEMGI_GETVERSION 3
#define OEMGI_GETPUBLISHERINFO 4
#define PRINTER_OEMINTF_VERSION 0x00010000

#define OEMDM_SIZE 1
#define OEMDM_DEFAULT 2
#define OEMDM_CONVERT 3
#define OEMDM_MERGE 4

#define OEMCUIP_DOCPROP 1
#define OEMCUIP_PRNPROP 2

#define PDEV_ADJUST_PAPER_MARGIN_TYPE 1
#define PDEV_HOSTFONT_ENABLED_TYPE 2
#define PDEV_USE_TRUE_COLOR_TYPE 3

// Where IPrintOemPS::Command is called in the PostScript the core writes.
#define PSINJECT_BEGINSTREAM 1
#define PSINJECT_PSADOBE 2
#define PSINJECT_PAGESATEND 3
#define PSINJECT_PAGES 4
#define PSINJECT_DOCNEEDEDRES 5
#define PSINJECT_DOCSUPPLIEDRES 6
#define PSINJECT_PAGEORDER 7
#define PSINJECT_ORIENTATION 8
#define PSINJECT_BOUNDINGBOX 9
#define PSINJECT_DOCUMENTPROCESSCOLORS 10
#define PSINJECT_COMMENTS 11
#define PSINJECT_BEGINDEFAULTS 12
#define PSINJECT_ENDDEFAULTS 13
#define PSINJECT_BEGINPROLOG 14
#define PSINJECT_ENDPROLOG 15
#define PSINJECT_BEGINSETUP 16
#define PSINJECT_ENDSETUP 17
#define PSINJECT_TRAILER 18
#define PSINJECT_EOF 19
#define PSINJECT_ENDSTREAM 20
#define PSINJECT_DOCUMENTPROCESSCOLORSATEND 21
#define PSINJECT_PAGENUMBER 100
#define PSINJECT_BEGINPAGESETUP 101
#define PSINJECT_ENDPAGESETUP 102
#define PSINJECT_PAGETRAILER 103
#define PSINJECT_PLATECOLOR 104
#define PSINJECT_SHOWPAGE 105
#define PSINJECT_PAGEBBOX 106
#define PSINJECT_ENDPAGECOMMENTS 107
#define PSINJECT_VMSAVE 200
#define PSINJECT_VMRESTORE 201

// Data types of the attributes the core answers.
enum EATTRIBUTE_DATATYPE {
  kADT_UNKNOWN,
  kADT_BOOL,
  kADT_INT,
  kADT_LONG,
  kADT_DWORD,
  kADT_ASCII,
  kADT_UNICODE,
  kADT_BINARY,
  kADT_SIZE,
  kADT_RECT,
  kADT_CUSTOMSIZEPARAMS
};

// SetOptions flags and results.
#define SETOPTIONS_FLAG_RESOLVE_CONFLICT 0x00000001
#define SETOPTIONS_FLAG_KEEP_CONFLICT 0x00000002
#define SETOPTIONS_RESULT_NO_CONFLICT 0
#define SETOPTIONS_RESULT_CONFLICT_RESOLVED 1
#define SETOPTIONS_RESULT_CONFLICT_REMAINED 2

// The user-interface side of the core.
struct IPrintCoreUI2 : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID pci, PCSTR feature, PVOID output,
                                                        DWORD size, PDWORD needed,
                                                        PDWORD options_returned) = 0;
  virtual HRESULT STDMETHODCALLTYPE DrvUpgradeRegistrySetting(HANDLE printer, PCSTR feature,
                                                              PCSTR option) = 0;
  virtual HRESULT STDMETHODCALLTYPE DrvUpdateUISetting(PVOID pci, PVOID item,
                                                       DWORD previous_selection, DWORD mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetOptions(POEMUIOBJ obj, DWORD flags, PCSTR features,
                                               DWORD in_size, PSTR out, DWORD out_size,
                                               PDWORD needed) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetOptions(POEMUIOBJ obj, DWORD flags, PCSTR pairs,
                                               DWORD in_size, PDWORD result) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumConstrainedOptions(POEMUIOBJ obj, DWORD flags,
                                                           PCSTR feature, PSTR out,
                                                           DWORD out_size, PDWORD needed) = 0;
  virtual HRESULT STDMETHODCALLTYPE WhyConstrained(POEMUIOBJ obj, DWORD flags, PCSTR feature,
                                                   PCSTR option, PSTR out, DWORD out_size,
                                                   PDWORD needed) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetGlobalAttribute(POEMUIOBJ obj, DWORD flags,
                                                       PCSTR attribute, PDWORD type, PBYTE data,
                                                       DWORD size, PDWORD needed) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFeatureAttribute(POEMUIOBJ obj, DWORD flags, PCSTR feature,
                                                        PCSTR attribute, PDWORD type, PBYTE data,
                                                        DWORD size, PDWORD needed) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetOptionAttribute(POEMUIOBJ obj, DWORD flags, PCSTR feature,
                                                       PCSTR option, PCSTR attribute, PDWORD type,
                                                       PBYTE data, DWORD size, PDWORD needed) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumFeatures(POEMUIOBJ obj, DWORD flags, PSTR out,
                                                 DWORD out_size, PDWORD needed) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumOptions(POEMUIOBJ obj, DWORD flags, PCSTR feature,
                                                PSTR out, DWORD out_size, PDWORD needed) = 0;
  virtual HRESULT STDMETHODCALLTYPE QuerySimulationSupport(HANDLE printer, DWORD level,
                                                           PBYTE caps, DWORD size,
                                                           PDWORD needed) = 0;
};

// The rendering side of the core.
struct IPrintCorePS2 : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE DrvWriteSpoolBuf(PDEVOBJ devobj, PVOID data, DWORD size,
                                                     PDWORD result) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetOptions(PDEVOBJ devobj, DWORD flags, PCSTR features,
                                               DWORD in_size, PSTR out, DWORD out_size,
                                               PDWORD needed) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetGlobalAttribute(PDEVOBJ devobj, DWORD flags,
                                                       PCSTR attribute, PDWORD type, PBYTE data,
                                                       DWORD size, PDWORD needed) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFeatureAttribute(PDEVOBJ devobj, DWORD flags,
                                                        PCSTR feature, PCSTR attribute,
                                                        PDWORD type, PBYTE data, DWORD size,
                                                        PDWORD needed) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetOptionAttribute(PDEVOBJ devobj, DWORD flags, PCSTR feature,
                                                       PCSTR option, PCSTR attribute, PDWORD type,
                                                       PBYTE data, DWORD size, PDWORD needed) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumFeatures(PDEVOBJ devobj, DWORD flags, PSTR out,
                                                 DWORD out_size, PDWORD needed) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumOptions(PDEVOBJ devobj, DWORD flags, PCSTR feature,
                                                PSTR out, DWORD out_size, PDWORD needed) = 0;
};

// A user-interface plug-in.
struct IPrintOemUI : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetInfo(DWORD mode, PVOID buffer, DWORD size,
                                            PDWORD needed) = 0;
  virtual HRESULT STDMETHODCALLTYPE DevMode(DWORD mode, POEMDMPARAM param) = 0;
  virtual HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* core) = 0;
  virtual HRESULT STDMETHODCALLTYPE CommonUIProp(DWORD mode, POEMCUIPPARAM param) = 0;
  virtual HRESULT STDMETHODCALLTYPE DocumentPropertySheets(PPROPSHEETUI_INFO info,
                                                           LPARAM lparam) = 0;
  virtual HRESULT STDMETHODCALLTYPE DevicePropertySheets(PPROPSHEETUI_INFO info,
                                                         LPARAM lparam) = 0;
  virtual HRESULT STDMETHODCALLTYPE DevQueryPrintEx(POEMUIOBJ obj, PDEVQUERYPRINT_INFO info,
                                                    PDEVMODEW public_dm, PVOID oem_dm) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeviceCapabilities(POEMUIOBJ obj, HANDLE printer,
                                                       PWSTR device_name, WORD capability,
                                                       PVOID output, PDEVMODEW public_dm,
                                                       PVOID oem_dm, DWORD old,
                                                       DWORD* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE UpgradePrinter(DWORD level, PBYTE info) = 0;
  virtual HRESULT STDMETHODCALLTYPE PrinterEvent(PWSTR printer_name, INT event, DWORD flags,
                                                 LPARAM lparam) = 0;
  virtual HRESULT STDMETHODCALLTYPE DriverEvent(DWORD event, DWORD level, LPBYTE info,
                                                LPARAM lparam) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryColorProfile(HANDLE printer, POEMUIOBJ obj,
                                                      PDEVMODEW public_dm, PVOID oem_dm,
                                                      ULONG query_mode, void* profile,
                                                      ULONG* profile_size, FLONG* flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE FontInstallerDlgProc(HWND window, UINT message, WPARAM wparam,
                                                         LPARAM lparam) = 0;
  virtual HRESULT STDMETHODCALLTYPE UpdateExternalFonts(HANDLE printer, HANDLE heap,
                                                        PWSTR cartridges) = 0;
};

struct IPrintOemUI2 : IPrintOemUI {
  virtual HRESULT STDMETHODCALLTYPE QueryJobAttributes(HANDLE printer, PDEVMODEW devmode,
                                                       DWORD level, LPBYTE info) = 0;
  virtual HRESULT STDMETHODCALLTYPE HideStandardUI(DWORD mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE DocumentEvent(HANDLE printer, HDC hdc, INT escape,
                                                  ULONG in_size, PVOID in, ULONG out_size,
                                                  PVOID out, PINT result) = 0;
};

// A rendering plug-in.
struct IPrintOemPS : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetInfo(DWORD mode, PVOID buffer, DWORD size,
                                            PDWORD needed) = 0;
  virtual HRESULT STDMETHODCALLTYPE DevMode(DWORD mode, POEMDMPARAM param) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnableDriver(DWORD driver_version, DWORD size,
                                                 PDRVENABLEDATA data) = 0;
  virtual HRESULT STDMETHODCALLTYPE DisableDriver() = 0;
  virtual HRESULT STDMETHODCALLTYPE EnablePDEV(PDEVOBJ devobj, PWSTR printer_name,
                                               ULONG patterns, HSURF* pattern_surfaces,
                                               ULONG gdiinfo_size, GDIINFO* gdiinfo,
                                               ULONG devinfo_size, DEVINFO* devinfo,
                                               DRVENABLEDATA* core, PDEVOEM* pdev) = 0;
  virtual HRESULT STDMETHODCALLTYPE DisablePDEV(PDEVOBJ devobj) = 0;
  virtual HRESULT STDMETHODCALLTYPE ResetPDEV(PDEVOBJ old_devobj, PDEVOBJ new_devobj) = 0;
  virtual HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* core) = 0;
  virtual HRESULT STDMETHODCALLTYPE Command(PDEVOBJ devobj, DWORD index, PVOID data, DWORD size,
                                            PDWORD result) = 0;
};

struct IPrintOemPS2 : IPrintOemPS {
  virtual HRESULT STDMETHODCALLTYPE WritePrinter(PDEVOBJ devobj, PVOID data, DWORD size,
                                                 PDWORD written) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPDEVAdjustment(PDEVOBJ devobj, DWORD type, PVOID data,
                                                      DWORD size, BOOL* done) = 0;
};

// The classes the core asks a plug-in module for, and the interfaces.
inline constexpr CLSID CLSID_OEMRENDER = {
    0x6D6ABF26, 0x9F38, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};
inline constexpr CLSID CLSID_OEMUI = {
    0xABCE80D7, 0x9F46, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};
inline constexpr IID IID_IPrintOemUI = {
    0xC6A7A9D0, 0x774C, 0x11D1, {0x94, 0x7F, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8}};
inline constexpr IID IID_IPrintOemUI2 = {
    0x292515F9, 0xB54B, 0x489B, {0x92, 0x75, 0xBA, 0xB5, 0x68, 0x21, 0x39, 0x5E}};
inline constexpr IID IID_IPrintCoreUI2 = {
    0x085CCFCA, 0x3ADF, 0x4C9E, {0xB4, 0x91, 0xD8, 0x51, 0xA6, 0xED, 0xC9, 0x97}};
inline constexpr IID IID_IPrintOemPS = {
    0x688342B5, 0x8E1A, 0x11D1, {0x88, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};
inline constexpr IID IID_IPrintOemPS2 = {
    0xBECF7F34, 0x51B3, 0x46C9, {0x8A, 0x1C, 0x18, 0x67, 0x9B, 0xD2, 0x1F, 0x36}};
inline constexpr IID IID_IPrintCorePS2 = {
    0xCDBB0B0B, 0xA917, 0x40D7, {0x9F, 0xBF, 0x48, 0x3B, 0x3B, 0xE7, 0xEF, 0x22}};

// DOCUMENTEVENT_QUERYFILTER's output: the events a user-interface library
// wants to receive.
struct DOCEVENT_FILTER {
  UINT cbSize;
  UINT cElementsAllocated;
  UINT cElementsNeeded;
  UINT cElementsReturned;
  DWORD aDocEventCall[1];
};
static_assert(sizeof(DOCEVENT_FILTER) == 20);
