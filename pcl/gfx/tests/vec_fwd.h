// The forwarding graphics library of the drawing tests (modules/vecfwd_gfx):
// a printer driver whose drawing entry points call the functions a test
// installs, with the engine objects GDI made for the call, and whose
// device context is the test's own Pdev. Hooks left empty answer TRUE.
#pragma once

#include <platform/win32.h>

struct FwdHooks {
  void* pdev;         // handed back to GDI as the device context
  SIZEL surfaceSize;  // device pixels
  ULONG dpi;
  PFN_DrvRealizeBrush realizeBrush;
  PFN_DrvStrokePath strokePath;
  PFN_DrvFillPath fillPath;
  PFN_DrvStrokeAndFillPath strokeAndFillPath;
  PFN_DrvBitBlt bitBlt;
};

// Exported by the module; the hooks are copied.
using PFN_FwdSetHooks = void (*)(const FwdHooks* hooks);
inline constexpr char kFwdSetHooks[] = "FwdSetHooks";
