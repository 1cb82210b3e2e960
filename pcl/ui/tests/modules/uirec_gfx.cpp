// Recording graphics library of the pxlui tests (see uirec.h).
#include "uirec.h"

#include "gfx_stub.h"

#include <cstring>

namespace {

using vorn::testing::gfx::Entry;

// Stands in for a printer graphics driver that renders nothing: the document, page and drawing
// entry points add a line of text to g_state.calls and answer success. Control enters through
// DrvEnableDriver, which hands over kTable; GDI then enables a PDEV and its surface, sends pages
// and drawing calls, and disables the surface before the PDEV. Escape answers through Respond,
// from values kept per device in Pdev or preset in g_state, and logs the input and answer. g_state
// is shared by every device of the module and by whoever calls uirec_State, so access to it goes
// under its lock.
UiRecState g_state;

struct Pdev {
  HDEV hdev = nullptr;
  HSURF surface = nullptr;
  HPALETTE palette = nullptr;
  HANDLE printer = nullptr;
  SettingsBuffer settings{};
  JobInfoMarkBlock jobInfo{};
  // Stays false until DRVESC_SET_JOB_INFO succeeds; until then DRVESC_GET_JOB_INFO answers with
  // enabled forced to 0.
  bool haveJobInfo = false;
};

void Record(const std::string& line) {
  std::lock_guard guard(g_state.lock);
  g_state.calls.push_back(line);
}

DHPDEV WINAPI EnablePDEV(DEVMODEW* devmode, LPWSTR, ULONG, HSURF*, ULONG, ULONG* gdiCaps, ULONG,
                         DEVINFO* devinfo, HDEV hdev, LPWSTR, HANDLE printer) {
  auto* pdev = new Pdev;
  pdev->hdev = hdev;
  pdev->printer = printer;
  if (devmode != nullptr) {
    // The DEVMODE with the margins appended: the settings part only.
    const size_t size =
        std::min<size_t>(static_cast<size_t>(devmode->dmSize) + devmode->dmDriverExtra, 1532);
    // A DEVMODE shorter than 1532 bytes leaves the rest of the settings zero, as they were
    // value-initialised.
    std::memcpy(&pdev->settings, devmode, size);
    const size_t whole = static_cast<size_t>(devmode->dmSize) + devmode->dmDriverExtra;
    // The line shows the uncapped size, so a test can tell whether margins were appended: exactly
    // 1532 bytes gives "size=1532" and no margins part.
    std::string line = "DrvEnablePDEV size=" + std::to_string(whole);
    // What follows the settings: the page margins, as five 16-bit numbers.
    if (whole >= 1532 + sizeof(PageMarginInfo)) {
      PageMarginInfo margins{};
      std::memcpy(&margins, reinterpret_cast<const BYTE*>(devmode) + 1532, sizeof margins);
      line += " margins=" + std::to_string(margins.paperCode);
      for (WORD m : margins.margin) line += "," + std::to_string(m);
    }
    Record(line);
  }
  // An A4 page at 600 dpi, printable to its edges.
  const vorn::testing::gfx::RasterDevice device{.pixels = {4960, 7016},
                                                .millimetres = {210, 297},
                                                .dpi = 600,
                                                .physSize = {4960, 7016},
                                                .physOffset = {0, 0}};
  pdev->palette = vorn::testing::gfx::DescribeRasterDevice(device, gdiCaps, devinfo);
  return reinterpret_cast<DHPDEV>(pdev);
}

void WINAPI CompletePDEV(DHPDEV, HDEV) {}
// Nothing is carried from the old device to the new one, so job info set before a reset has to be
// set again.
BOOL WINAPI ResetPDEV(DHPDEV, DHPDEV) { return TRUE; }

void WINAPI DisablePDEV(DHPDEV dhpdev) {
  auto* pdev = reinterpret_cast<Pdev*>(dhpdev);
  EngDeletePalette(pdev->palette);
  delete pdev;
}

HSURF WINAPI EnableSurface(DHPDEV dhpdev) {
  auto* pdev = reinterpret_cast<Pdev*>(dhpdev);
  // The size must match the pixel size described in EnablePDEV.
  pdev->surface = vorn::testing::gfx::CreateDeviceSurface(
      dhpdev, pdev->hdev, SIZEL{4960, 7016},
      HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_COPYBITS | HOOK_STROKEPATH | HOOK_FILLPATH |
          HOOK_STROKEANDFILLPATH);
  return pdev->surface;
}

void WINAPI DisableSurface(DHPDEV dhpdev) {
  auto* pdev = reinterpret_cast<Pdev*>(dhpdev);
  EngDeleteSurface(pdev->surface);
  pdev->surface = nullptr;
}

BOOL WINAPI StartDoc(SURFOBJ*, LPWSTR, DWORD) {
  Record("DrvStartDoc");
  return TRUE;
}
BOOL WINAPI EndDoc(SURFOBJ*, FLONG) {
  Record("DrvEndDoc");
  return TRUE;
}
BOOL WINAPI StartPage(SURFOBJ*) {
  Record("DrvStartPage");
  return TRUE;
}
BOOL WINAPI SendPage(SURFOBJ*) {
  Record("DrvSendPage");
  return TRUE;
}

// Copies the answer block when the output size is exactly its size.
template <class T>
int Answer(const T& value, ULONG outSize, PVOID out) {
  // A larger buffer is refused as well as a smaller one, so a caller whose structure differs in
  // size from this one gets no data.
  if (out == nullptr || outSize != sizeof(T)) return ESC_REFUSED;
  std::memcpy(out, &value, sizeof(T));
  return ESC_DONE;
}

int Respond(Pdev* pdev, ULONG code, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  std::lock_guard guard(g_state.lock);
  switch (code) {
    case DRVESC_GET_SETTINGS:
      return Answer(pdev->settings, outSize, out);
    case DRVESC_SET_SETTINGS:
      if (inSize != sizeof(SettingsBuffer)) return ESC_REFUSED;
      std::memcpy(&pdev->settings, in, sizeof(SettingsBuffer));
      return ESC_DONE;
    case DRVESC_QUERY_FAX_MODEL:
      // Unlike the other queries, a buffer that is too small or null answers 0, and a larger one
      // is accepted: with outSize 8, the first 4 bytes are written.
      return outSize < 4 || out == nullptr ? 0 : Answer(g_state.faxModel, 4, out);
    case DRVESC_QUERY_JOB_MODE:
      return Answer(g_state.jobMode, outSize, out);
    case DRVESC_GET_JOB_OVERRIDES:
      return Answer(g_state.overrides, outSize, out);
    case DRVESC_QUERY_PAGE_MARKS: {
      PageMarkRequest request{};
      // Each query uses up one queued request, even if its size is then refused; once the queue is
      // empty, the answer is an all-zero request.
      if (!g_state.marks.empty()) {
        request = g_state.marks.front();
        g_state.marks.pop_front();
      }
      return Answer(request, outSize, out);
    }
    case DRVESC_SET_JOB_INFO:
      if (inSize != sizeof(JobInfoMarkBlock)) return ESC_REFUSED;
      std::memcpy(&pdev->jobInfo, in, sizeof(JobInfoMarkBlock));
      pdev->haveJobInfo = true;
      return ESC_DONE;
    case DRVESC_GET_JOB_INFO: {
      // Works on a copy, so the positions and page number taken from g_state never alter the block
      // the driver stored.
      JobInfoMarkBlock block = pdev->jobInfo;
      if (!pdev->haveJobInfo) block.enabled = 0;
      std::memcpy(block.position, g_state.jobInfoPositions, sizeof block.position);
      block.pageNumber = g_state.pageNumber;
      return Answer(block, outSize, out);
    }
    default:
      // Codes in this range without a case of their own are accepted, leaving the output buffer
      // untouched.
      return code >= DRVESC_QUERY_PAGE_MARKS && code <= DRVESC_SET_PAPER_REGION ? ESC_DONE
                                                                                : ESC_NOT_HANDLED;
  }
}

ULONG WINAPI Escape(SURFOBJ* so, ULONG code, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  auto* pdev = reinterpret_cast<Pdev*>(so->dhpdev);
  // Answered before any logging, so support queries do not appear among the recorded escapes.
  if (code == QUERYESCSUPPORT) return 1;
  int answer = 0;
  {
    // The inner scope releases the lock before Respond takes it again. Each injected failure uses
    // up one count: with failCount 2, the first two escapes of failCode are refused and the third
    // reaches Respond.
    std::lock_guard guard(g_state.lock);
    if (g_state.failCode == code && g_state.failCount > 0) {
      --g_state.failCount;
      answer = ESC_REFUSED;
    }
  }
  if (answer == 0) answer = Respond(pdev, code, inSize, in, outSize, out);
  std::lock_guard guard(g_state.lock);
  const auto* bytes = static_cast<const BYTE*>(in);
  // Refused escapes are logged too. The pdev only identifies the context; it must not be
  // dereferenced after DisablePDEV.
  g_state.escapes.push_back(
      {pdev, code,
       bytes != nullptr ? std::vector<BYTE>(bytes, bytes + inSize) : std::vector<BYTE>(), outSize,
       answer});
  return static_cast<ULONG>(answer);
}

std::string PathText(PATHOBJ* po) {
  std::string text;
  PATHOBJ_vEnumStart(po);
  PATHDATA data;
  BOOL more;
  do {
    // PATHOBJ_bEnum fills data on the call that returns FALSE too, so the text is built before the
    // result is tested.
    more = PATHOBJ_bEnum(po, &data);
    text += " [";
    for (ULONG i = 0; i < data.count; ++i) {
      // Coordinates are 28.4 fixed point, and dividing by 16 drops the fraction: 1608 (100.5
      // pixels) prints as 100. Curve control points print like ordinary points, since the flags
      // are not looked at.
      text += (i != 0 ? " " : "") + std::to_string(data.pptfx[i].x / 16) + "," +
              std::to_string(data.pptfx[i].y / 16);
    }
    text += "]";
  } while (more);
  return text;
}

BOOL WINAPI StrokePath(SURFOBJ*, PATHOBJ* path, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ* brush, POINTL*,
                       LINEATTRS*, MIX) {
  char colour[16];
  // A brush that is not solid has iSolidColor 0xFFFFFFFF and prints eight digits; a null brush
  // prints 000000.
  std::snprintf(colour, sizeof colour, "%06X",
                static_cast<unsigned>(brush != nullptr ? brush->iSolidColor : 0));
  Record("DrvStrokePath colour=" + std::string(colour) + PathText(path));
  return TRUE;
}
BOOL WINAPI FillPath(SURFOBJ*, PATHOBJ* path, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG) {
  Record("DrvFillPath" + PathText(path));
  return TRUE;
}
BOOL WINAPI StrokeAndFillPath(SURFOBJ*, PATHOBJ* path, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*,
                              BRUSHOBJ*, POINTL*, MIX, FLONG) {
  Record("DrvStrokeAndFillPath" + PathText(path));
  return TRUE;
}
BOOL WINAPI BitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*,
                   BRUSHOBJ*, POINTL*, ROP4) {
  Record("DrvBitBlt");
  return TRUE;
}

// clang-format off
const DRVFN kTable[] = {
    {INDEX_DrvEnablePDEV, Entry(&EnablePDEV)},     {INDEX_DrvCompletePDEV, Entry(&CompletePDEV)},
    {INDEX_DrvResetPDEV, Entry(&ResetPDEV)},       {INDEX_DrvDisablePDEV, Entry(&DisablePDEV)},
    {INDEX_DrvEnableSurface, Entry(&EnableSurface)}, {INDEX_DrvDisableSurface, Entry(&DisableSurface)},
    {INDEX_DrvStartDoc, Entry(&StartDoc)},         {INDEX_DrvEndDoc, Entry(&EndDoc)},
    {INDEX_DrvStartPage, Entry(&StartPage)},       {INDEX_DrvSendPage, Entry(&SendPage)},
    {INDEX_DrvEscape, Entry(&Escape)},             {INDEX_DrvBitBlt, Entry(&BitBlt)},
    {INDEX_DrvStrokePath, Entry(&StrokePath)},     {INDEX_DrvFillPath, Entry(&FillPath)},
    {INDEX_DrvStrokeAndFillPath, Entry(&StrokeAndFillPath)},
};
// clang-format on

}  // namespace

VORN_EXPORT BOOL WINAPI DrvEnableDriver(ULONG, ULONG size, DRVENABLEDATA* data) {
  return vorn::testing::gfx::EnableDriver(size, data, kTable);
}

// Recorded calls and preset answers stay in place while the module is loaded, until a test clears
// them.
VORN_EXPORT void WINAPI DrvDisableDriver() {}

// The pointer is valid only while this library is loaded, so the caller must hold a module
// reference, and take the lock when reading or changing the lists.
VORN_EXPORT UiRecState* uirec_State() { return &g_state; }
