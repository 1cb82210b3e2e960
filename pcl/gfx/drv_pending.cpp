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

PENDING BOOL img_BitBlt(SURFOBJ* target, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*,
                POINTL*, ROP4) {
  return NotDrawn(target);
}

PENDING BOOL img_StretchBlt(SURFOBJ* target, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                    RECTL*, POINTL*, ULONG) {
  return NotDrawn(target);
}

PENDING BOOL img_CopyBits(SURFOBJ* target, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) { return NotDrawn(target); }

PENDING BOOL img_BlitDispatch(SURFOBJ* target, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, const RECTL*,
                              POINTL*, POINTL*, BRUSHOBJ*, POINTL*, ROP4) {
  return NotDrawn(target);
}

// Without an image queue nothing is ever pending.
PENDING int img_FlushPageImages(Pdev*, int) { return 0; }
