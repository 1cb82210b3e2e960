// The device context's life: DrvEnablePDEV builds a Pdev in a private heap
// of its own (description files, PrinterData block, settings, papers,
// capability records), DrvCompletePDEV and DrvEnableSurface finish it, and
// DrvDisableSurface and DrvDisablePDEV take it apart again.
#include <platform/win32.h>

#include "settings/cat.h"
#include "description/ddd.h"
#include "ddmid.h"
#include "description/ddd_db.h"
#include "description/dm.h"
#include "front/esc.h"
#include "job/job_access.h"
#include "job/job_life.h"
#include "xl/out_tempfile.h"
#include "stores/pds.h"
#include "front/pdev_api.h"
#include "render/fnt_devfonts.h"
#include "util/utl.h"

#include <limits>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>

static_assert(std::is_trivially_destructible_v<Pdev>, "a Pdev goes away with its heap");

namespace {

constexpr SIZE_T kInitialHeap = 8192;
// The private DEVMODE part of a caller that appended page margins.
constexpr WORD kMarginDriverExtra = SETTINGS_DEVMODE_PRIVATE_SIZE + sizeof(PageMarginInfo);
// The description attribute naming the registry base of the work files.
constexpr WORD kRegistryBaseAttribute = 30;
// Surface hooks: blits, text, paths and copies.
constexpr FLONG kSurfaceHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH |
                                HOOK_FILLPATH | HOOK_STROKEANDFILLPATH | HOOK_COPYBITS |
                                HOOK_STRETCHBLTROP;
static_assert(kSurfaceHooks == 0x24EB);

// Bytes a caller's DEVMODE says it holds.
DWORD DevmodeBytes(const DEVMODEW* devmode) {
  return DWORD{devmode->dmSize} + devmode->dmDriverExtra;
}

// Opens the printer's description file into the Pdev's two file objects,
// under the creation lock.
bool OpenDescription(Pdev* pdev) {
  pdev_EnterCreationLock();
  pdev->model = static_cast<DescriptionFile*>(
      HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, sizeof(DescriptionFile)));
  pdev->companion = static_cast<DescriptionFile*>(
      HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, sizeof(DescriptionFile)));
  bool opened = false;
  if (pdev->model != nullptr && pdev->companion != nullptr) {
    auto* info = static_cast<DRIVER_INFO_2W*>(utl_GetDriverInfo(pdev->printer, 2));
    if (info != nullptr) {
      opened = info->pDataFile != nullptr &&
               ddd_OpenDescription(info->pDataFile, pdev->model, pdev->companion) == DDD_OK;
      GlobalFree(info);
    }
  }
  pdev_LeaveCreationLock();
  return opened;
}

// An application that changes dmPaperSize in a DEVMODE of this driver's
// own often leaves the form name of the old paper behind. The job header
// names the paper by its code and the page is laid out on the form named
// first, so the two are brought to one paper here, as the user-interface
// library's merge does: a paper the description does not match stays as it
// was.
bool AgreePaperFields(Pdev* pdev, DescriptionDb* db, const DEVMODEW* devmode) {
  constexpr DWORD kPaperFields = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME;
  if ((devmode->dmFields & kPaperFields) == 0) return true;
  auto* source = static_cast<SettingsBuffer*>(GlobalAlloc(GPTR, sizeof(SettingsBuffer)));
  if (source == nullptr) return false;
  std::memcpy(source, devmode, SETTINGS_DEVMODE_SIZE);
  const BOOL agreed = cat_SyncFormAndPaper(db, &pdev->settings, source, pdev->printerBlock,
                                           pdev->printer, devmode->dmFields);
  GlobalFree(source);
  return agreed != FALSE;
}

// The document settings: the model's defaults with the caller's DEVMODE
// laid over them. A DEVMODE of this driver's own is taken as it is (its
// 1532 bytes); any other (a public one, another driver's, a short one) is
// merged field by field, never read beyond what it says it holds.
bool BuildSettings(Pdev* pdev, DescriptionDb* db, const DEVMODEW* devmode, LPCWSTR deviceName) {
  SettingsBuffer* settings = &pdev->settings;
  // The PrinterData block is loaded already: only the settings are filled.
  if (!cat_FillDefaults(db, settings, nullptr, deviceName)) return false;
  if (devmode == nullptr) return true;
  bool built = false;
  if (DevmodeBytes(devmode) >= SETTINGS_DEVMODE_SIZE && utl_CheckDevmodeHeader(devmode)) {
    std::memcpy(settings, devmode, SETTINGS_DEVMODE_SIZE);
    built = AgreePaperFields(pdev, db, devmode);
  } else {
    built = cat_MergeDevmode(db, settings, devmode, pdev->printerBlock, pdev->printer,
                             CAT_OP_CHECK) != FALSE;
  }
  // The private part comes whole from the caller; a colour mode the model
  // does not offer would fail the job's first sheet, after the document
  // had been accepted, so the device context is refused here instead.
  return built &&
         cat_CheckCurrentValue(db, DDMID_COLOR_MODE, settings, pdev->printerBlock, CAT_OP_CHECK);
}

// Fills the Pdev from the printer, its description and the DEVMODE. 1, or
// 0 on any failure (what was made stays with the Pdev for pdev_FreePdev).
int InitContext(Pdev* pdev, const DEVMODEW* devmode, LPCWSTR deviceName) {
  pdev->documentFlags = 0;
  std::memcpy(pdev->leadingTag, kPdevTag, sizeof kPdevTag);
  std::memcpy(pdev->trailingTag, kPdevTag, sizeof kPdevTag);
  pdev->printerBlock =
      static_cast<PrinterData*>(HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, PRINTER_DATA_SIZE));
  if (pdev->printerBlock == nullptr) return 0;
  DescriptionDb* db = ddd_CloneDescriptionDb(pdev->model, pdev->companion);
  if (db == nullptr) return 0;
  int ok = pds_LoadPrinterData(pdev->printer, pdev->printerBlock, db) &&
           BuildSettings(pdev, db, devmode, deviceName) && pdev_ResolvePapers(pdev);
  if (ok) {
    pdev->copyCount = static_cast<SHORT>(job_GetSettingWord(pdev, DDMID_COPIES));
    pdev->fontSubTable = pds_LoadFontSubTable(pdev->printer);
    if (pdev->fontSubTable == nullptr) pdev->fontSubTable = pds_BuildDefaultFontSubTable(db);
    ok = pdev->fontSubTable != nullptr;
  }
  if (ok) {
    pdev->logicalDpi =
        job_GetSettingLong(pdev, DDMID_PRINT_QUALITY) * job_GetSettingLong(pdev, DDMID_SCALE) / 100;
    pdev->faxModel = ddd_GetFaxCapability(pdev->model) == 2 ? 1 : 0;
    pdev->docEventsActive = 0;
  }
  ddd_FreeDb(db);
  return ok;
}

// Gives up a Pdev that failed on its way and its reference to the store.
DHPDEV Unwind(Pdev* pdev) {
  pdev_FreePdev(pdev);
  dm_UnloadStore();
  return nullptr;
}

}  // namespace

// The caller's dmDriverExtra is set back to the driver's own so that GDI
// keeps a DEVMODE the settings model knows.
bool pdev_TakeAppendedMargins(DEVMODEW* devmode, PageMarginInfo* margins) {
  if (devmode == nullptr || margins == nullptr || devmode->dmSize != sizeof(DEVMODEW) ||
      devmode->dmDriverExtra != kMarginDriverExtra) {
    return false;
  }
  auto* copy = static_cast<SettingsBuffer*>(GlobalAlloc(GPTR, sizeof(SettingsBuffer)));
  if (copy == nullptr) return false;
  std::memcpy(copy, devmode, SETTINGS_DEVMODE_SIZE);
  const ULONGLONG asked = utl_GetEffectiveInt(copy, nullptr, DDMID_USER_MARGINS_ON, 0);
  GlobalFree(copy);
  if (asked != 1) return false;
  std::memcpy(margins, reinterpret_cast<const BYTE*>(devmode) + SETTINGS_DEVMODE_SIZE,
              sizeof(*margins));
  devmode->dmDriverExtra = SETTINGS_DEVMODE_PRIVATE_SIZE;
  return true;
}

bool pdev_IsValid(const Pdev* pdev) {
  return pdev != nullptr && std::memcmp(pdev->leadingTag, kPdevTag, sizeof kPdevTag) == 0 &&
         std::memcmp(pdev->trailingTag, kPdevTag, sizeof kPdevTag) == 0;
}

Pdev* pdev_FromSurface(SURFOBJ* surface) {
  Pdev* pdev = surface != nullptr ? reinterpret_cast<Pdev*>(surface->dhpdev) : nullptr;
  if (!pdev_IsValid(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return pdev;
}

namespace {

// A length as a LONG, held at the ends of its range: sizes come from
// DEVMODEs and forms that any application may fill, and a value past the
// range must not be converted as though it fitted.
LONG ToLong(float value) {
  if (!(value == value)) return 0;  // NaN
  if (value >= 2147483648.0f) return std::numeric_limits<LONG>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<LONG>::min();
  return static_cast<LONG>(value);
}

}  // namespace

LONG pdev_UnitsToPixels(DWORD units, LONG dpi) {
  return ToLong(static_cast<float>(units) * static_cast<float>(dpi) / 18432.0f);
}

LONG pdev_MicronsToUnits(LONG microns) {
  return ToLong(static_cast<float>(microns) * 18432.0f / 25400.0f);
}

LONG pdev_UnitsToMicrons(DWORD units) {
  return ToLong(static_cast<float>(units) * 25400.0f / 18432.0f);
}

LONG pdev_TenthMmToUnits(LONG tenthMm) {
  return ToLong(static_cast<float>(static_cast<LONGLONG>(tenthMm) * 100) * 18432.0f / 25400.0f);
}

DHPDEV pdev_EnablePdev(DEVMODEW* devmode, LPWSTR /*logicalAddress*/, ULONG patternCount,
                       HSURF* patterns, ULONG gdiInfoSize, ULONG* gdiInfo, ULONG devInfoSize,
                       DEVINFO* devInfo, HDEV engineDevice, LPWSTR deviceName, HANDLE printer) {
  if (gdiInfo == nullptr || devInfo == nullptr || engineDevice == nullptr || printer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HANDLE heap = HeapCreate(0, kInitialHeap, 0);
  if (heap == nullptr) return nullptr;
  void* block = HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(Pdev));
  if (block == nullptr) {
    HeapDestroy(heap);
    return nullptr;
  }
  auto* pdev = new (block) Pdev();
  pdev->heap = heap;
  pdev->printer = printer;
  pdev->engineDevice = engineDevice;

  if (!dm_LoadStore(dm_GetModuleInstance())) return Unwind(pdev);
  PageMarginInfo margins{};
  const bool haveMargins = pdev_TakeAppendedMargins(devmode, &margins);
  if (!OpenDescription(pdev)) return Unwind(pdev);
  fnt_BuildDeviceFontLists(pdev);
  if (!InitContext(pdev, devmode, deviceName)) return Unwind(pdev);
  pdev->markItems = nullptr;
  pdev->rotateBuffer = nullptr;
  if (!pdev_FillGdiInfo(pdev, haveMargins ? &margins : nullptr, gdiInfoSize,
                        reinterpret_cast<GDIINFO*>(gdiInfo)) ||
      !pdev_FillDevInfo(pdev, devInfoSize, devInfo)) {
    return Unwind(pdev);
  }
  // The library offers no standard patterns.
  if (patterns != nullptr) std::memset(patterns, 0, sizeof(HSURF) * patternCount);
  LPWSTR base = nullptr;
  if (ddd_ReadAttributeString(pdev->model, kRegistryBaseAttribute, 0, &base) == DDD_OK &&
      base != nullptr) {
    out_SetRegistryBase(base);
  }
  if (base != nullptr) ddd_FreeMemory(base);
  return reinterpret_cast<DHPDEV>(pdev);
}

void pdev_CompletePdev(DHPDEV handle, HDEV engineDevice) {
  auto* pdev = reinterpret_cast<Pdev*>(handle);
  if (!pdev_IsValid(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  pdev->engineDevice = engineDevice;
}

HSURF pdev_EnableSurface(DHPDEV handle) {
  auto* pdev = reinterpret_cast<Pdev*>(handle);
  if (!pdev_IsValid(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const LONG dpi = static_cast<WORD>(job_GetSettingWord(pdev, DDMID_PRINT_QUALITY));
  const RECTL& r = pdev->paper.printable;
  const SIZEL size{pdev_UnitsToPixels(static_cast<DWORD>(r.right - r.left), dpi),
                   pdev_UnitsToPixels(static_cast<DWORD>(r.bottom - r.top), dpi)};
  HSURF surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), size, BMF_24BPP);
  if (surface == nullptr) return nullptr;
  if (!EngAssociateSurface(surface, pdev->engineDevice, kSurfaceHooks)) {
    EngDeleteSurface(surface);
    return nullptr;
  }
  pdev->surface = surface;
  return surface;
}

void pdev_DisableSurface(DHPDEV handle) {
  auto* pdev = reinterpret_cast<Pdev*>(handle);
  if (!pdev_IsValid(pdev)) return;
  if (pdev->surface != nullptr) EngDeleteSurface(pdev->surface);
  pdev->surface = nullptr;
}

void pdev_DisablePdev(DHPDEV handle) {
  auto* pdev = reinterpret_cast<Pdev*>(handle);
  if (!pdev_IsValid(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  pdev_FreePdev(pdev);
  dm_UnloadStore();
}

void pdev_FreePdev(Pdev* pdev) {
  if (pdev == nullptr) return;
  // A device context that goes away with a job still in it (GDI gave up the
  // document without ending it) takes the job's objects along.
  job_DiscardDoc(pdev);
  esc_ReleaseState(pdev);
  if (pdev->palette != nullptr) EngDeletePalette(pdev->palette);
  pdev->palette = nullptr;
  fnt_FreeDeviceFontLists(pdev);
  if (pdev->fontSubTable != nullptr) GlobalFree(pdev->fontSubTable);
  pdev->fontSubTable = nullptr;
  for (PdevPaper* paper : {&pdev->paper, &pdev->outputPaper}) {
    if (paper->record != nullptr) ddd_FreeRecord(&paper->record, -1);
  }
  if (pdev->model != nullptr && pdev->companion != nullptr && pdev->model->loaded != nullptr) {
    ddd_ClosePair(pdev->model, pdev->companion);
  }
  std::memset(pdev->leadingTag, 0, sizeof pdev->leadingTag);
  std::memset(pdev->trailingTag, 0, sizeof pdev->trailingTag);
  HeapDestroy(pdev->heap);
}
