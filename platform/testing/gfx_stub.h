// What every stand-in graphics driver of the tests does alike: it describes
// itself to GDI as a 24-bit raster printer, makes its device surface, and
// hands GDI its table of entry points. Header only: the stand-ins are
// modules that link the platform layer alone.
#pragma once

#include <platform/win32.h>

#include <cstddef>

namespace vorn::testing::gfx {

// The page a stand-in tells GDI about.
struct RasterDevice {
  SIZEL pixels;       // ulHorzRes, ulVertRes
  SIZEL millimetres;  // ulHorzSize, ulVertSize
  ULONG dpi;          // both directions
  SIZEL physSize;     // szlPhysSize
  POINTL physOffset;  // ptlPhysOffset
  FLONG graphicsCaps = GCAPS_BEZIERS | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL;
};

// Fills the GDIINFO behind gdiCaps and the DEVINFO for that device, and
// answers the palette it names, which the stand-in's DrvDisablePDEV deletes.
inline HPALETTE DescribeRasterDevice(const RasterDevice& device, ULONG* gdiCaps, DEVINFO* devinfo) {
  auto* gdi = reinterpret_cast<GDIINFO*>(gdiCaps);
  *gdi = GDIINFO{};
  gdi->ulVersion = 0x400;
  gdi->ulTechnology = DT_RASPRINTER;
  gdi->ulHorzSize = static_cast<ULONG>(device.millimetres.cx);
  gdi->ulVertSize = static_cast<ULONG>(device.millimetres.cy);
  gdi->ulHorzRes = static_cast<ULONG>(device.pixels.cx);
  gdi->ulVertRes = static_cast<ULONG>(device.pixels.cy);
  gdi->cBitsPixel = 24;
  gdi->cPlanes = 1;
  gdi->ulLogPixelsX = gdi->ulLogPixelsY = device.dpi;
  gdi->ptlPhysOffset = device.physOffset;
  gdi->szlPhysSize = device.physSize;
  *devinfo = DEVINFO{};
  devinfo->flGraphicsCaps = device.graphicsCaps;
  HPALETTE palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  devinfo->hpalDefault = palette;
  devinfo->iDitherFormat = BMF_24BPP;
  return palette;
}

// A 24-bit device surface of that size for dhpdev, associated with hdev
// with the calls the stand-in hooks.
inline HSURF CreateDeviceSurface(DHPDEV dhpdev, HDEV hdev, SIZEL size, FLONG hooks) {
  HSURF surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(dhpdev), size, BMF_24BPP);
  EngAssociateSurface(surface, hdev, hooks);
  return surface;
}

// An entry of the table of entry points.
template <class F>
PFN Entry(F* fn) {
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(fn));
}

// DrvEnableDriver's answer: the table when GDI's record is large enough.
template <std::size_t N>
BOOL EnableDriver(ULONG size, DRVENABLEDATA* data, const DRVFN (&table)[N]) {
  if (size < sizeof(DRVENABLEDATA)) return FALSE;
  data->iDriverVersion = DDI_DRIVER_VERSION_NT4;
  data->c = static_cast<ULONG>(N);
  data->pdrvfn = const_cast<DRVFN*>(table);
  return TRUE;
}

}  // namespace vorn::testing::gfx
