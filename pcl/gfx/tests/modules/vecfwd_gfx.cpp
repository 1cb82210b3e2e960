// Forwarding graphics library of the drawing tests (see vec_fwd.h).
#include "../vec_fwd.h"

#include <platform/win32.h>

namespace {

FwdHooks g_hooks{};

struct Device {
  HDEV hdev = nullptr;
  HSURF surface = nullptr;
  HPALETTE palette = nullptr;
};
Device g_device;

DHPDEV WINAPI EnablePDEV(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG* gdiCaps, ULONG,
                         DEVINFO* devinfo, HDEV hdev, LPWSTR, HANDLE) {
  if (!g_hooks.pdev) return nullptr;
  g_device.hdev = hdev;
  auto* gdi = reinterpret_cast<GDIINFO*>(gdiCaps);
  *gdi = GDIINFO{};
  gdi->ulVersion = 0x400;
  gdi->ulTechnology = DT_RASPRINTER;
  gdi->ulHorzRes = static_cast<ULONG>(g_hooks.surfaceSize.cx);
  gdi->ulVertRes = static_cast<ULONG>(g_hooks.surfaceSize.cy);
  gdi->ulHorzSize = gdi->ulHorzRes * 254 / (10 * g_hooks.dpi);
  gdi->ulVertSize = gdi->ulVertRes * 254 / (10 * g_hooks.dpi);
  gdi->cBitsPixel = 24;
  gdi->cPlanes = 1;
  gdi->ulLogPixelsX = gdi->ulLogPixelsY = g_hooks.dpi;
  gdi->szlPhysSize = g_hooks.surfaceSize;
  *devinfo = DEVINFO{};
  devinfo->flGraphicsCaps =
      GCAPS_BEZIERS | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL | GCAPS_GEOMETRICWIDE;
  g_device.palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  devinfo->hpalDefault = g_device.palette;
  devinfo->iDitherFormat = BMF_24BPP;
  return reinterpret_cast<DHPDEV>(g_hooks.pdev);
}

void WINAPI CompletePDEV(DHPDEV, HDEV) {}

void WINAPI DisablePDEV(DHPDEV) {
  EngDeletePalette(g_device.palette);
  g_device.palette = nullptr;
}

HSURF WINAPI EnableSurface(DHPDEV dhpdev) {
  g_device.surface =
      EngCreateDeviceSurface(reinterpret_cast<DHSURF>(dhpdev), g_hooks.surfaceSize, BMF_24BPP);
  EngAssociateSurface(g_device.surface, g_device.hdev,
                      HOOK_BITBLT | HOOK_STROKEPATH | HOOK_FILLPATH | HOOK_STROKEANDFILLPATH);
  return g_device.surface;
}

void WINAPI DisableSurface(DHPDEV) {
  EngDeleteSurface(g_device.surface);
  g_device.surface = nullptr;
}

BOOL WINAPI Yes(SURFOBJ*) { return TRUE; }
BOOL WINAPI StartDoc(SURFOBJ*, LPWSTR, DWORD) { return TRUE; }
BOOL WINAPI EndDoc(SURFOBJ*, FLONG) { return TRUE; }

BOOL WINAPI RealizeBrush(BRUSHOBJ* bo, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                         XLATEOBJ* xlate, ULONG hatch) {
  return g_hooks.realizeBrush ? g_hooks.realizeBrush(bo, target, pattern, mask, xlate, hatch)
                              : FALSE;
}

BOOL WINAPI StrokePath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                       POINTL* origin, LINEATTRS* line, MIX mix) {
  return g_hooks.strokePath ? g_hooks.strokePath(so, path, clip, xform, brush, origin, line, mix)
                            : TRUE;
}

BOOL WINAPI FillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* origin,
                     MIX mix, FLONG options) {
  return g_hooks.fillPath ? g_hooks.fillPath(so, path, clip, brush, origin, mix, options) : TRUE;
}

BOOL WINAPI StrokeAndFillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                              BRUSHOBJ* stroke, LINEATTRS* line, BRUSHOBJ* fill, POINTL* origin,
                              MIX mix, FLONG options) {
  return g_hooks.strokeAndFillPath ? g_hooks.strokeAndFillPath(so, path, clip, xform, stroke, line,
                                                               fill, origin, mix, options)
                                   : TRUE;
}

BOOL WINAPI BitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                   RECTL* rect, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush,
                   POINTL* origin, ROP4 rop4) {
  return g_hooks.bitBlt ? g_hooks.bitBlt(target, source, mask, clip, xlate, rect, sourcePoint,
                                         maskPoint, brush, origin, rop4)
                        : TRUE;
}

template <class F>
PFN Entry(F* fn) {
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(fn));
}

const DRVFN kTable[] = {
    {INDEX_DrvEnablePDEV, Entry(&EnablePDEV)},
    {INDEX_DrvCompletePDEV, Entry(&CompletePDEV)},
    {INDEX_DrvDisablePDEV, Entry(&DisablePDEV)},
    {INDEX_DrvEnableSurface, Entry(&EnableSurface)},
    {INDEX_DrvDisableSurface, Entry(&DisableSurface)},
    {INDEX_DrvStartDoc, Entry(&StartDoc)},
    {INDEX_DrvEndDoc, Entry(&EndDoc)},
    {INDEX_DrvStartPage, Entry(&Yes)},
    {INDEX_DrvSendPage, Entry(&Yes)},
    {INDEX_DrvBitBlt, Entry(&BitBlt)},
    {INDEX_DrvRealizeBrush, Entry(&RealizeBrush)},
    {INDEX_DrvStrokePath, Entry(&StrokePath)},
    {INDEX_DrvFillPath, Entry(&FillPath)},
    {INDEX_DrvStrokeAndFillPath, Entry(&StrokeAndFillPath)},
};

}  // namespace

VORN_EXPORT BOOL WINAPI DrvEnableDriver(ULONG, ULONG size, DRVENABLEDATA* data) {
  if (size < sizeof(DRVENABLEDATA)) return FALSE;
  data->iDriverVersion = DDI_DRIVER_VERSION_NT4;
  data->c = sizeof(kTable) / sizeof(kTable[0]);
  data->pdrvfn = const_cast<DRVFN*>(kTable);
  return TRUE;
}

VORN_EXPORT void WINAPI DrvDisableDriver() {}

VORN_EXPORT void FwdSetHooks(const FwdHooks* hooks) { g_hooks = hooks ? *hooks : FwdHooks{}; }
