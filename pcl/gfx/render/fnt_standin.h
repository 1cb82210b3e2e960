// Device fonts behind the driver's font entry points. Until device fonts
// are built there are none: the queries answer none and GDI renders text
// itself.
#pragma once

#include <platform/win32.h>

struct Pdev;
struct GLYPHDATA;

BOOL fnt_InitGlyphSets();
void fnt_FreeGlyphSets();
int fnt_BuildDeviceFontLists(Pdev* pdev);
void fnt_FreeDeviceFontLists(Pdev* pdev);
LONG fnt_FindDeviceFontById(Pdev* pdev, LPCWSTR id);
PIFIMETRICS fnt_QueryFont(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG_PTR* id);
PVOID fnt_QueryFontTree(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG mode, ULONG_PTR* id);
LONG fnt_QueryFontData(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data,
                       PVOID buffer, ULONG size);
BOOL fnt_QueryAdvanceWidths(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs, PVOID widths,
                            ULONG count);
