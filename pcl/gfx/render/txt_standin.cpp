// Text until it is built: the library cannot draw text (GDI then renders
// it as glyph bitmaps through the blits) and downloads no font.
#include <platform/win32.h>

#include "render/txt_standin.h"

#include "front/pdev.h"
#include "front/pdev_api.h"

BOOL txt_TextOut(SURFOBJ* surface, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*,
                 BRUSHOBJ*, POINTL*, MIX) {
  if (pdev_FromSurface(surface) == nullptr) return FALSE;
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

int txt_BeginPageFonts(Pdev* pdev) {
  if (pdev == nullptr) return -1;
  pdev->downloadedFontCount = 0;
  pdev->downloadedFonts = nullptr;
  return 0;
}

// Nothing is ever downloaded.
int txt_EndPageFonts(Pdev* pdev) { return pdev != nullptr ? 0 : -1; }
