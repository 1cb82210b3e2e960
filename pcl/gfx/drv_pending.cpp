// Table entries whose bodies are not built yet. A drawing call still does
// what every drawing entry point does first (check its Pdev, begin the
// page), so that a page is counted, then reports that it drew nothing with
// ERROR_NOT_SUPPORTED. Each stub goes away when its body is built; until
// then the stubs are weak, so a body built elsewhere takes precedence.
#include <platform/win32.h>

#include "drv_bodies.h"
#include "job_life.h"
#include "pdev_api.h"

#define PENDING [[gnu::weak]]

namespace {

// The page begun for a drawing call that the library cannot draw yet.
BOOL NotDrawn(SURFOBJ* surface) {
  Pdev* pdev = pdev_FromSurface(surface);
  if (pdev == nullptr) return FALSE;
  if ((pdev->documentFlags & PDEV_JOB_FAILED) != 0 || job_PreparePageForDrawing(pdev) != 0) return FALSE;
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

}  // namespace

PENDING BOOL brs_RealizeBrush(BRUSHOBJ*, SURFOBJ* target, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) {
  if (pdev_FromSurface(target) == nullptr) return FALSE;
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

PENDING BOOL pth_StrokePath(SURFOBJ* surface, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX) {
  return NotDrawn(surface);
}

PENDING BOOL pth_FillPath(SURFOBJ* surface, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG) { return NotDrawn(surface); }

PENDING BOOL pth_StrokeAndFillPath(SURFOBJ* surface, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*,
                           MIX, FLONG) {
  return NotDrawn(surface);
}

// No clip is ever sent, so there is nothing to forget.
PENDING void pth_ResetClipCache(Pdev*) {}
