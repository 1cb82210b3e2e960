// The bodies behind the driver's table that live outside the front end:
// blits, brushes, paths, fonts and text (the escapes' body is in esc.h). The exports call them
// with GDI's arguments unchanged and pass their answers on.
#pragma once

#include <platform/win32.h>

struct Pdev;
struct GLYPHDATA;

// Blits.
BOOL img_BitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                RECTL* targetRect, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush,
                POINTL* brushOrigin, ROP4 rop4);
BOOL img_StretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                    COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin, RECTL* targetRect,
                    RECTL* sourceRect, POINTL* maskPoint, ULONG mode);
BOOL img_CopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                  RECTL* targetRect, POINTL* sourcePoint);
// The common blit engine: the source size is that of sourceSize.
BOOL img_BlitDispatch(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                      XLATEOBJ* xlate, RECTL* targetRect, const RECTL* sourceSize,
                      POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin,
                      ROP4 rop4);
// Sends the page's pending images; 0, or -1 when they could not be sent.
int img_FlushPageImages(Pdev* pdev, int engineAllowed);

// Brushes and paths.
BOOL brs_RealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                      XLATEOBJ* xlate, ULONG hatch);
BOOL pth_StrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                    BRUSHOBJ* brush, POINTL* brushOrigin, LINEATTRS* line, MIX mix);
BOOL pth_FillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                  POINTL* brushOrigin, MIX mix, FLONG options);
BOOL pth_StrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                           BRUSHOBJ* strokeBrush, LINEATTRS* line, BRUSHOBJ* fillBrush,
                           POINTL* brushOrigin, MIX fillMix, FLONG options);
// Forgets the clip last sent (a new page starts without one).
void pth_ResetClipCache(Pdev* pdev);

// Device fonts and text.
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
BOOL txt_TextOut(SURFOBJ* surface, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                 RECTL* opaque, BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix);
// The page's downloaded-font list: emptied at the first page of a job,
// its fonts removed when a page or the document ends. 0 or -1.
int txt_BeginPageFonts(Pdev* pdev);
int txt_EndPageFonts(Pdev* pdev);
