// Printer device contexts: creation with the user-interface and graphics
// libraries of the printer, reset, deletion and the capabilities.
#include "gdi/gdi_dc.h"
#include "gdi/gdi_font.h"

#include "system/loader.h"
#include "spooler/printers.h"
#include "system/state.h"

#include <platform/control/gdi.h>
#include <platform/win32.h>
#include <platform/win/printoem.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace plat::gdi {

// Builds, resets, queries and tears down printer device contexts. CreateContext opens the printer,
// loads its user-interface and graphics libraries, exchanges document events with the first and
// has OpenDevice build a PDEV and surface from the second; Dc::Close takes all of it down again.
// Contexts on the same graphics library share one enabled driver through a use count, while each
// has a Device of its own. Live devices are also kept in a set, so that an HDEV can be checked
// before it is used. The two collections have separate locks.
constinit const HandleKind kGdiObjectKind{"gdi object", false};
constinit const HandleKind kDcKind{"device context", false};

namespace {

// Guards g_devices alone. It is held only for the set operation itself, not while a driver runs.
std::mutex g_device_lock;
std::set<Device*> g_devices;

// A graphics library stays enabled while any context uses it: GDI calls
// DrvEnableDriver once per load and DrvDisableDriver before unloading.
struct LoadedDriver {
  // The devices using the library now. The first one enables the driver, and the entry is erased
  // when the count returns to 0.
  int users = 0;
  DriverTable table{};
};
// Held while DrvEnableDriver and DrvDisableDriver run. Being recursive, it lets the same thread
// come back in here from inside those calls without blocking itself.
std::recursive_mutex g_driver_lock;
std::map<HMODULE, LoadedDriver> g_drivers;

// Forgets the entries without calling DrvDisableDriver. A later ReleaseDriver for such a module
// finds no entry and returns.
ResetHook g_reset([] {
  std::lock_guard lock(g_driver_lock);
  g_drivers.clear();
});

// Only the first user of a module calls into the driver; later users get a copy of the table
// stored then. Each success must be paired with one ReleaseDriver, while a failure leaves no count
// behind.
bool EnableDriver(HMODULE module, DriverTable* table) {
  std::lock_guard lock(g_driver_lock);
  LoadedDriver& driver = g_drivers[module];
  if (driver.users == 0) {
    auto enable = ProcAs<PFN_DrvEnableDriver>(GetProcAddress(module, "DrvEnableDriver"));
    DRVENABLEDATA data{};
    if (enable == nullptr || !enable(DDI_DRIVER_VERSION_NT5_01, sizeof(data), &data) ||
        data.pdrvfn == nullptr) {
      // The lookup above created this entry, so it is removed again: the map keeps enabled
      // libraries only.
      g_drivers.erase(module);
      if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_BAD_DRIVER_LEVEL);
      return false;
    }
    // Functions the driver does not list stay null, which is how Device::Fn callers recognise an
    // optional entry that is absent.
    driver.table.fill(nullptr);
    for (ULONG i = 0; i < data.c; ++i) {
      // An index beyond the table is skipped instead of being written past its end.
      if (data.pdrvfn[i].iFunc < driver.table.size())
        driver.table[data.pdrvfn[i].iFunc] = data.pdrvfn[i].pfn;
    }
  }
  ++driver.users;
  *table = driver.table;
  return true;
}

void ReleaseDriver(HMODULE module) {
  std::lock_guard lock(g_driver_lock);
  auto it = g_drivers.find(module);
  if (it == g_drivers.end()) return;
  if (--it->second.users == 0) {
    // The exported function is preferred, with the table entry as the fallback. Both are looked up
    // before the erase, which destroys the table.
    auto disable = ProcAs<PFN_DrvDisableDriver>(GetProcAddress(module, "DrvDisableDriver"));
    if (disable == nullptr)
      disable = ProcAs<PFN_DrvDisableDriver>(it->second.table[INDEX_DrvDisableDriver]);
    // Erased before the driver is called, so a nested call on this thread does not find a library
    // that is being disabled.
    g_drivers.erase(it);
    if (disable != nullptr) disable();
  }
}

// Copies the public part and the driver's private bytes behind it: dmSize 220 with dmDriverExtra
// 100 gives 320 bytes. The result is empty for null, or when dmSize is too small to cover the
// fields before dmFields, dmDriverExtra among them. Callers treat an empty vector as no DEVMODE.
std::vector<BYTE> CopyDevmode(const DEVMODEW* devmode) {
  if (devmode == nullptr || devmode->dmSize < offsetof(DEVMODEW, dmFields)) return {};
  const size_t size = static_cast<size_t>(devmode->dmSize) + devmode->dmDriverExtra;
  const auto* bytes = reinterpret_cast<const BYTE*>(devmode);
  return std::vector<BYTE>(bytes, bytes + size);
}

struct DriverPaths {
  std::u16string driver, config;
};

bool PrinterDriverPaths(HANDLE printer, DriverPaths* paths) {
  DWORD needed = 0;
  // This first call has no buffer and is made only to learn the size; its result is ignored and
  // `needed` decides.
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) return false;
  // The strings lie in `buffer`, which goes away on return, so the paths are copied into strings
  // of their own.
  const auto* info = reinterpret_cast<DRIVER_INFO_2W*>(buffer.data());
  paths->driver = info->pDriverPath != nullptr ? info->pDriverPath : u"";
  paths->config = info->pConfigFile != nullptr ? info->pConfigFile : u"";
  return true;
}

}  // namespace

// An HDEV is the address of its Device. Only the address is compared, so an unknown value is never
// dereferenced. The result is a plain pointer that does not keep the device alive.
Device* DeviceOf(HDEV hdev) {
  std::lock_guard lock(g_device_lock);
  auto* device = reinterpret_cast<Device*>(hdev);
  return g_devices.count(device) != 0 ? device : nullptr;
}
size_t LiveDevices() {
  std::lock_guard lock(g_device_lock);
  return g_devices.size();
}
void RegisterDevice(Device* device) {
  std::lock_guard lock(g_device_lock);
  g_devices.insert(device);
}
void UnregisterDevice(Device* device) {
  std::lock_guard lock(g_device_lock);
  g_devices.erase(device);
}

SURFOBJ* Device::Surface() const {
  EngSurface* s = SurfaceOf(surface);
  return s != nullptr ? &s->so : nullptr;
}

std::shared_ptr<Dc> DcOf(HDC hdc) { return GetHandle<Dc>(hdc, kDcKind); }

// Sends an event with the context's handle, except for the two that come before a handle exists. A
// library without DrvDocumentEvent, or one that filtered the event out, yields
// DOCUMENTEVENT_UNSUPPORTED; callers stop only on DOCUMENTEVENT_FAILURE, so that answer lets the
// work go on.
int Dc::SendEvent(int event, ULONG in_size, PVOID in, ULONG out_size, PVOID out) {
  const bool no_dc = event == DOCUMENTEVENT_CREATEDCPRE || event == DOCUMENTEVENT_QUERYFILTER;
  if (no_dc) return SendEventWithout(event, in_size, in, out_size, out);
  if (doc_event == nullptr) return DOCUMENTEVENT_UNSUPPORTED;
  if (filtered && std::find(event_filter.begin(), event_filter.end(), DWORD(event)) ==
                      event_filter.end())
    return DOCUMENTEVENT_UNSUPPORTED;
  return doc_event(printer, handle, event, in_size, in, out_size, out);
}

int Dc::SendEventWithout(int event, ULONG in_size, PVOID in, ULONG out_size, PVOID out) {
  if (doc_event == nullptr) return DOCUMENTEVENT_UNSUPPORTED;
  // An accepted but empty list blocks every event, whereas `filtered` being false lets every event
  // through.
  if (filtered && std::find(event_filter.begin(), event_filter.end(), DWORD(event)) ==
                      event_filter.end())
    return DOCUMENTEVENT_UNSUPPORTED;
  return doc_event(printer, nullptr, event, in_size, in, out_size, out);
}

void Dc::QueryEventFilter() {
  filtered = false;
  event_filter.clear();
  if (doc_event == nullptr) return;
  // Room for every event there is; a library that needs more, answers
  // anything but success, or returns more than it had room for gets every
  // event.
  constexpr UINT kRoom = 32;
  // The structure already holds one array element, so 31 more make room for 32.
  std::vector<BYTE> block(sizeof(DOCEVENT_FILTER) + (kRoom - 1) * sizeof(DWORD), 0);
  auto* filter = reinterpret_cast<DOCEVENT_FILTER*>(block.data());
  filter->cbSize = static_cast<UINT>(block.size());
  filter->cElementsAllocated = kRoom;
  const int answer = doc_event(printer, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr,
                               static_cast<ULONG>(block.size()), filter);
  if (answer != DOCUMENTEVENT_SUCCESS || filter->cElementsReturned > kRoom ||
      filter->cElementsNeeded > kRoom)
    return;
  event_filter.assign(filter->aDocEventCall, filter->aDocEventCall + filter->cElementsReturned);
  filtered = true;
}

// A device takes precedence over a bitmap. The result is null when there is neither, or when the
// surface is gone, so callers have to check it.
SURFOBJ* Dc::Target() const {
  if (device != nullptr) return device->Surface();
  if (bitmap != nullptr) {
    EngSurface* s = SurfaceOf(reinterpret_cast<HSURF>(bitmap->surface));
    return s != nullptr ? &s->so : nullptr;
  }
  return nullptr;
}

namespace {

// Makes the PDEV and its surface for a context; on failure nothing of the
// device is left.
std::unique_ptr<Device> OpenDevice(HMODULE graphics, Dc& dc, std::vector<BYTE>& devmode,
                                   bool with_surface) {
  // The steps below are library reference, driver use, registration, PDEV, surface. Each failure
  // undoes just the steps already taken.
  auto device = std::make_unique<Device>();
  device->graphics = graphics;
  // The device needs a reference of its own, because CreateContext frees its reference afterwards
  // and ResetDCW passes the module of a device it is about to close.
  if (!plat::ReferenceModule(graphics, false)) return nullptr;
  if (!EnableDriver(graphics, &device->fn)) {
    FreeLibrary(graphics);
    return nullptr;
  }
  // Registered before the driver sees the HDEV, so that DeviceOf already knows it if the driver
  // calls back during DrvEnablePDEV.
  RegisterDevice(device.get());
  // Undoes everything up to the registration but not the PDEV, which a caller must disable first.
  // Error 0 means that the last error is not overwritten.
  auto fail = [&](DWORD error) -> std::unique_ptr<Device> {
    UnregisterDevice(device.get());
    ReleaseDriver(graphics);
    FreeLibrary(graphics);
    if (error != ERROR_SUCCESS) SetLastError(error);
    return nullptr;
  };
  auto enable_pdev = device->Fn<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV);
  auto complete = device->Fn<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV);
  auto enable_surface = device->Fn<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface);
  auto disable_pdev = device->Fn<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV);
  // These four are required and are checked before any of them is called. Later code relies on
  // this and calls DrvEnableSurface without another check.
  if (enable_pdev == nullptr || complete == nullptr || enable_surface == nullptr ||
      disable_pdev == nullptr)
    return fail(ERROR_PROC_NOT_FOUND);
  HSURF patterns[HS_DDI_MAX] = {};
  // The driver gets a copy of the name, so anything it writes there leaves the context's own name
  // alone.
  std::u16string name = dc.printer_name;
  auto* dm = devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devmode.data());
  // Cleared first, so that a value found after the call is the driver's own reason; if it gives
  // none, ERROR_INVALID_PARAMETER is reported.
  SetLastError(ERROR_SUCCESS);
  device->dhpdev = enable_pdev(dm, nullptr, HS_DDI_MAX, patterns, sizeof(GDIINFO),
                               reinterpret_cast<ULONG*>(&device->gdiinfo), sizeof(DEVINFO),
                               &device->devinfo, device->hdev(), name.data(), dc.printer);
  if (device->dhpdev == nullptr)
    return fail(GetLastError() == ERROR_SUCCESS ? ERROR_INVALID_PARAMETER : 0);
  complete(device->dhpdev, device->hdev());
  // ResetDCW asks for no surface, since DrvResetPDEV has to run between making the new PDEV and
  // giving it one.
  if (with_surface) {
    device->surface = enable_surface(device->dhpdev);
    // A handle the engine does not know counts as a failure too, just like null.
    if (device->surface == nullptr || SurfaceOf(device->surface) == nullptr) {
      disable_pdev(device->dhpdev);
      return fail(GetLastError() == ERROR_SUCCESS ? ERROR_INVALID_PARAMETER : 0);
    }
  }
  return device;
}

// Takes the device down in the reverse order of its making. It stays registered while the driver's
// disable functions run, so they can still use the HDEV, and the library is freed last because
// those functions live in it.
void CloseDevice(std::unique_ptr<Device> device) {
  if (device == nullptr) return;
  ReleaseDeviceFonts(*device);
  if (device->surface != nullptr) {
    if (auto disable = device->Fn<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface))
      disable(device->dhpdev);
  }
  if (auto disable = device->Fn<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)) disable(device->dhpdev);
  UnregisterDevice(device.get());
  ReleaseDriver(device->graphics);
  FreeLibrary(device->graphics);
}

HDC CreateContext(LPCWSTR device_name, const DEVMODEW* devmode, bool info_only) {
  if (device_name == nullptr || *device_name == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto dc = std::make_shared<Dc>();
  dc->kind = info_only ? Dc::Kind::kInfo : Dc::Kind::kPrinter;
  dc->printer_name = device_name;
  InitDcState(dc->state);
  if (!OpenPrinterW(device_name, &dc->printer, nullptr)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  // From here on `dc` undoes itself when dropped (Dc::~Dc).
  DriverPaths paths;
  if (!PrinterDriverPaths(dc->printer, &paths)) return nullptr;
  // Without a DEVMODE from the caller the printer's own settings are used.
  dc->devmode = devmode != nullptr ? CopyDevmode(devmode) : plat::PrinterDevMode(dc->printer);

  if (!paths.config.empty()) {
    dc->ui = LoadLibraryW(paths.config.c_str());
    if (dc->ui == nullptr) return nullptr;
    dc->doc_event = ProcAs<PFN_DrvDocumentEvent>(GetProcAddress(dc->ui, "DrvDocumentEvent"));
  }
  // This reference belongs to the function and not to `dc`, so every exit below has to free it by
  // hand.
  HMODULE graphics = LoadLibraryW(paths.driver.c_str());
  if (graphics == nullptr) return nullptr;

  dc->QueryEventFilter();
  // The UI library may hand back the DEVMODE to use; it frees it at
  // CREATEDCPOST, so it is copied at once.
  DOCEVENT_CREATEDCPRE pre{
      nullptr, dc->printer_name.data(),
      dc->devmode.empty() ? nullptr : reinterpret_cast<PDEVMODEW>(dc->devmode.data()),
      info_only ? TRUE : FALSE};
  PDEVMODEW returned = nullptr;
  // A driver that refuses the context says why in the last error (what the
  // system refused it); one that says nothing refused the parameters.
  SetLastError(ERROR_SUCCESS);
  if (dc->SendEvent(DOCUMENTEVENT_CREATEDCPRE, sizeof(pre), &pre, sizeof(returned), &returned) ==
      DOCUMENTEVENT_FAILURE) {
    // Saved first, because FreeLibrary may change the last error.
    const DWORD why = GetLastError();
    FreeLibrary(graphics);
    SetLastError(why != ERROR_SUCCESS ? why : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (returned != nullptr) dc->devmode = CopyDevmode(returned);

  // The handle exists before the device does, so a failure to open the device has to close it
  // again.
  dc->handle = reinterpret_cast<HDC>(AddHandle(dc));
  dc->device = OpenDevice(graphics, *dc, dc->devmode, true);
  if (dc->device == nullptr) {
    const DWORD error = GetLastError();
    // CREATEDCPOST answers CREATEDCPRE whatever came of it; a context that
    // was never made is never deleted, so it gets no DELETEDC: the UI
    // library learns of the failure from the missing handle.
    dc->SendEventWithout(DOCUMENTEVENT_CREATEDCPOST, sizeof(returned), &returned, 0, nullptr);
    // With no event function left, closing the half-made context sends nothing more to the UI
    // library.
    dc->doc_event = nullptr;
    FreeLibrary(graphics);
    CloseHandleOf(dc->handle, &kDcKind);
    SetLastError(error);
    return nullptr;
  }
  FreeLibrary(graphics);  // the device holds its own reference
  dc->SendEvent(DOCUMENTEVENT_CREATEDCPOST, sizeof(returned), &returned, 0, nullptr);
  return dc->handle;
}

}  // namespace

Dc::~Dc() { Close(); }

// Each step clears the field it has dealt with, so the destructor can run this again after the
// handle was closed and find nothing left to do.
DWORD Dc::Close() {
  // Runs once: when DeleteDC closes the handle or a reset drops it.
  if (device != nullptr) {
    // An open document is aborted first, while the device, the UI library and the printer handle
    // are all still there to be told.
    if (in_doc) {
      SendEvent(DOCUMENTEVENT_ABORTDOC, 0, nullptr, 0, nullptr);
      if (auto end = device->Fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc))
        end(device->Surface(), ED_ABORTDOC);
      AbortPrinter(printer);
      in_doc = in_page = false;
    }
    SendEvent(DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr);
    CloseDevice(std::move(device));
  }
  realized_brush.reset();
  // The function lies in the UI library, so the pointer is dropped before the library is freed.
  doc_event = nullptr;
  if (ui != nullptr) {
    FreeLibrary(ui);
    ui = nullptr;
  }
  if (printer != nullptr) {
    ClosePrinter(printer);
    printer = nullptr;
  }
  return ERROR_SUCCESS;
}

}  // namespace plat::gdi

using namespace plat::gdi;

namespace ctl {
GdiEngineCounts GdiLiveObjects() {
  return {LiveSurfaces(), LivePalettes(), LiveDevices(), LiveBrushes()};
}
}  // namespace ctl

extern "C" {

HDC WINAPI CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR, const DEVMODEW* devmode) {
  // The comparison ignores case, so "display" works as well. A null driver name leads to a printer
  // context.
  if (driver != nullptr && lstrcmpiW(driver, u"DISPLAY") == 0) return CreateDisplayContext();
  return CreateContext(device, devmode, false);
}

HDC WINAPI CreateICW(LPCWSTR, LPCWSTR device, LPCWSTR, const DEVMODEW* devmode) {
  // An information context gets a full device with a surface too; the flag changes its kind and
  // what CREATEDCPRE tells the UI library.
  return CreateContext(device, devmode, true);
}

BOOL WINAPI DeleteDC(HDC hdc) {
  if (DcOf(hdc) == nullptr) return FALSE;
  return plat::CloseHandleOf(hdc, &kDcKind);
}

// Replaces the device behind an unchanged handle. The new PDEV is made beside the old one, which
// is given up only after DrvResetPDEV has accepted the change, so a refusal before that leaves the
// context as it was.
HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW* devmode) {
  auto dc = DcOf(hdc);
  if (dc == nullptr || dc->device == nullptr) return nullptr;
  // Refused inside a page only; between the pages of an open document a reset is allowed.
  if (dc->in_page) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<BYTE> wanted =
      devmode != nullptr ? std::vector<BYTE>(CopyDevmode(devmode)) : dc->devmode;
  // The UI library gets the address of the DEVMODE pointer ResetDC was
  // given, and may hand back one of its own, which it frees at RESETDCPOST.
  PDEVMODEW asked = wanted.empty() ? nullptr : reinterpret_cast<PDEVMODEW>(wanted.data());
  PDEVMODEW returned = nullptr;
  if (dc->SendEvent(DOCUMENTEVENT_RESETDCPRE, sizeof(asked), &asked, sizeof(returned), &returned) ==
      DOCUMENTEVENT_FAILURE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Copied before RESETDCPOST, at which the library frees its DEVMODE.
  if (returned != nullptr) wanted = CopyDevmode(returned);
  // RESETDCPOST answers every RESETDCPRE, a DEVMODE handed back or not.
  auto post = [&] {
    dc->SendEvent(DOCUMENTEVENT_RESETDCPOST, sizeof(returned), &returned, 0, nullptr);
  };
  auto fresh = OpenDevice(dc->device->graphics, *dc, wanted, false);
  if (fresh == nullptr) {
    post();
    return nullptr;
  }
  auto reset = fresh->Fn<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV);
  if (reset != nullptr && !reset(dc->device->dhpdev, fresh->dhpdev)) {
    // The new device has no surface yet, so CloseDevice skips DrvDisableSurface and only disables
    // the PDEV.
    CloseDevice(std::move(fresh));
    post();
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The old surface and PDEV go; the new PDEV gets its surface.
  CloseDevice(std::move(dc->device));
  // The realised brush was made for the old device, so it is dropped with it and made again at the
  // next use.
  dc->realized_brush.reset();
  dc->realized_from.reset();
  dc->device = std::move(fresh);
  dc->device->surface =
      dc->device->Fn<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(dc->device->dhpdev);
  dc->devmode = std::move(wanted);
  post();
  return dc->device->surface != nullptr ? hdc : nullptr;
}

int WINAPI GetDeviceCaps(HDC hdc, int index) {
  auto dc = DcOf(hdc);
  if (dc == nullptr) return 0;
  // Without a device the answers describe the selected bitmap, or a 1 x 1 surface of 1 bit if
  // there is none. Indexes not listed answer 0.
  if (dc->device == nullptr) {
    // A memory context: the selected bitmap.
    SURFOBJ* so = dc->Target();
    switch (index) {
      case TECHNOLOGY:
        return DT_RASDISPLAY;
      case HORZRES:
        return so != nullptr ? so->sizlBitmap.cx : 1;
      case VERTRES:
        return so != nullptr ? so->sizlBitmap.cy : 1;
      case BITSPIXEL:
        return so != nullptr ? static_cast<int>(plat::BitmapFormatBits(so->iBitmapFormat)) : 1;
      case PLANES:
        return 1;
      case LOGPIXELSX:
      case LOGPIXELSY:
        return 96;
      case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
      default:
        return 0;
    }
  }
  const GDIINFO& g = dc->device->gdiinfo;
  switch (index) {
    case DRIVERVERSION:
      return static_cast<int>(g.ulVersion);
    case TECHNOLOGY:
      return static_cast<int>(g.ulTechnology);
    case HORZSIZE:
      return static_cast<int>(g.ulHorzSize);
    case VERTSIZE:
      return static_cast<int>(g.ulVertSize);
    case HORZRES:
      return static_cast<int>(g.ulHorzRes);
    case VERTRES:
      return static_cast<int>(g.ulVertRes);
    case BITSPIXEL:
      return static_cast<int>(g.cBitsPixel);
    case PLANES:
      return static_cast<int>(g.cPlanes);
    case NUMCOLORS:
      return static_cast<int>(g.ulNumColors);
    case NUMFONTS:
      return static_cast<int>(dc->device->devinfo.cFonts);
    case TEXTCAPS:
      return static_cast<int>(g.flTextCaps);
    case RASTERCAPS:
      // A fixed set that is not read from GDIINFO; it is the memory context's set with RC_BANDING
      // added.
      return RC_BITBLT | RC_BANDING | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT |
             RC_STRETCHDIB;
    case ASPECTX:
      return static_cast<int>(g.ulAspectX);
    case ASPECTY:
      return static_cast<int>(g.ulAspectY);
    case ASPECTXY:
      return static_cast<int>(g.ulAspectXY);
    case LOGPIXELSX:
      return static_cast<int>(g.ulLogPixelsX);
    case LOGPIXELSY:
      return static_cast<int>(g.ulLogPixelsY);
    case SIZEPALETTE:
      return static_cast<int>(g.ulNumPalReg);
    case PHYSICALWIDTH:
      return g.szlPhysSize.cx;
    case PHYSICALHEIGHT:
      return g.szlPhysSize.cy;
    case PHYSICALOFFSETX:
      return g.ptlPhysOffset.x;
    case PHYSICALOFFSETY:
      return g.ptlPhysOffset.y;
    default:
      return 0;
  }
}

}  // extern "C"
