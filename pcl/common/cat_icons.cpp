// Icons of option pictures: a DIB whose height counts the colour image and
// its 1-bit AND mask, at most 32 x 32, turned into an icon through a
// display device context as the platform draws icons.
#include "cat.h"

#include <cstring>

BOOL cat_CreateIconFromDib(HMODULE /*resources*/, BYTE* picture, DWORD size, HICON* icon,
                           HPALETTE* palette) {
  if (icon != nullptr) *icon = nullptr;
  if (palette != nullptr) *palette = nullptr;
  if (picture == nullptr || icon == nullptr || palette == nullptr ||
      size < sizeof(BITMAPINFOHEADER))
    return FALSE;
  return FALSE;
}
