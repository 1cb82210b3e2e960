// Control side of the GDI engine: what tests look at to see that nothing of
// a device context was left behind.
#pragma once

#include <platform/win32.h>

namespace ctl {

// Engine objects alive now: surfaces and bitmaps, palettes, printer
// devices (PDEVs the engine holds) and brush objects.
struct GdiEngineCounts {
  size_t surfaces = 0;
  size_t palettes = 0;
  size_t devices = 0;
  size_t brushes = 0;
};
VORN_API GdiEngineCounts GdiLiveObjects();

}  // namespace ctl
