// Device fonts until they are built: the library offers no device font
// (empty glyph sets, every font query answers none), so GDI keeps rendering
// text as glyph bitmaps through the blits.
#include <platform/win32.h>

#include "render/fnt_standin.h"

#include "front/pdev.h"

BOOL fnt_InitGlyphSets() { return TRUE; }

void fnt_FreeGlyphSets() {}

// No device fonts: the Pdev reports none and substitutes none.
int fnt_BuildDeviceFontLists(Pdev* pdev) {
  if (pdev == nullptr) return 0;
  pdev->reportedFonts = nullptr;
  pdev->substFonts = nullptr;
  pdev->deviceFontCount = 0;
  pdev->reportedFontCount = 0;
  return 0;
}

void fnt_FreeDeviceFontLists(Pdev*) {}

LONG fnt_FindDeviceFontById(Pdev*, LPCWSTR) { return -1; }

PIFIMETRICS fnt_QueryFont(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR* id) {
  if (id != nullptr) *id = 0;
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

PVOID fnt_QueryFontTree(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR* id) {
  if (id != nullptr) *id = 0;
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

LONG fnt_QueryFontData(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return -1;
}

BOOL fnt_QueryAdvanceWidths(DHPDEV, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
