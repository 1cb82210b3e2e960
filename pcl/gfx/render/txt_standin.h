// Text behind DrvTextOut, and the page's downloaded-font list. Until text
// is built the library draws none (GDI renders it as glyph bitmaps) and
// downloads no font.
#pragma once

#include <platform/win32.h>

struct Pdev;

BOOL txt_TextOut(SURFOBJ* surface, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                 RECTL* opaque, BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix);
// The page's downloaded-font list: emptied at the first page of a job,
// its fonts removed when a page or the document ends. 0 or -1.
int txt_BeginPageFonts(Pdev* pdev);
int txt_EndPageFonts(Pdev* pdev);
