// Drawing with lines, shapes and paths on a device context, in the
// coordinates of its mapping mode and world transform; pens, saved states
// and clip paths. Hosts and drivers that draw include this header beside
// <platform/win32.h>.
#pragma once

#include <platform/win/gdi.h>

#ifndef ERROR_CAN_NOT_COMPLETE
#define ERROR_CAN_NOT_COMPLETE 1003L
#endif

// Mapping modes, graphics modes and fill modes.
#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8
#define GM_COMPATIBLE 1
#define GM_ADVANCED 2
#define ALTERNATE 1
#define WINDING 2

// Pen styles.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
#define PS_STYLE_MASK 0x0000000F
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

struct XFORM {
  FLOAT eM11;
  FLOAT eM12;
  FLOAT eM21;
  FLOAT eM22;
  FLOAT eDx;
  FLOAT eDy;
};
using LPXFORM = XFORM*;
static_assert(sizeof(XFORM) == 24);

extern "C" {

// Pens, coordinates and saved states -------------------------------------------

VORN_API HPEN WINAPI CreatePen(int style, int width, COLORREF color);
// A pen with join and end-cap styles; only solid-colour brushes are taken.
// PS_USERSTYLE takes 1 to 16 dash and gap lengths (logical units for a
// geometric pen, style units for a cosmetic one), not all zero;
// PS_ALTERNATE is for cosmetic pens only.
//
// The driver sees a pen's style in LINEATTRS: LA_STYLED with the style
// array (cosmetic: LONG style units; geometric: FLOAT logical units, as the
// width) for PS_DASH 6,2, PS_DOT 1,1, PS_DASHDOT 3,2,1,2, PS_DASHDOTDOT
// 3,1,1,1,1,1 (geometric pens: these times the width) and PS_USERSTYLE;
// LA_ALTERNATE for PS_ALTERNATE. A cosmetic style unit is
// GDIINFO.denStyleStep / xStyleStep device pixels (3 on memory bitmaps).
VORN_API HPEN WINAPI ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush,
                                  DWORD style_count, const DWORD* styles);
// The miter limit of geometric pens (LINEATTRS.eMiterLimit); 10 at first,
// at least 1.
VORN_API BOOL WINAPI SetMiterLimit(HDC hdc, FLOAT limit, FLOAT* old);
VORN_API BOOL WINAPI GetMiterLimit(HDC hdc, FLOAT* limit);
VORN_API int WINAPI SetPolyFillMode(HDC hdc, int mode);
VORN_API int WINAPI GetPolyFillMode(HDC hdc);
// MM_TEXT, the fixed modes (MM_LOMETRIC 0.1 mm, MM_HIMETRIC 0.01 mm,
// MM_LOENGLISH 0.01 in, MM_HIENGLISH 0.001 in, MM_TWIPS 1/1440 in, y up,
// scaled by the device's logical pixels per inch) and MM_ANISOTROPIC.
VORN_API int WINAPI SetMapMode(HDC hdc, int mode);
VORN_API int WINAPI GetMapMode(HDC hdc);
VORN_API BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old);
VORN_API BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old);
VORN_API BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE old);
VORN_API BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE old);
VORN_API int WINAPI SetGraphicsMode(HDC hdc, int mode);
// Only in GM_ADVANCED; FALSE otherwise.
VORN_API BOOL WINAPI SetWorldTransform(HDC hdc, const XFORM* xform);
VORN_API BOOL WINAPI GetWorldTransform(HDC hdc, LPXFORM xform);
// Converts logical points to device points in place.
VORN_API BOOL WINAPI LPtoDP(HDC hdc, LPPOINT points, int count);
// Saves the drawing state; answers its level. RestoreDC takes a level or a
// negative count back from the latest.
VORN_API int WINAPI SaveDC(HDC hdc);
VORN_API BOOL WINAPI RestoreDC(HDC hdc, int saved);

// Lines, shapes and paths -------------------------------------------------------
// Outside a path each shape reaches the driver at once: stroked with the
// pen (DrvStrokePath), filled with the brush (DrvFillPath), or both
// (DrvStrokeAndFillPath), the path in device space as 28.4 fixed point.
// Between BeginPath and EndPath the shapes are only recorded.
//
// What the target's driver does not hook (and everything on a memory
// bitmap) the engine draws itself: the figure's covered pixels, without
// antialiasing, painted with DrvBitBlt or EngBitBlt in the mix mode (all
// sixteen R2_ modes), inside the clip region. Fill first, then the pen.
// A point (x, y) names pixel (x, y); a fill covers the pixels whose centres
// lie inside the figure. Cosmetic pens are one pixel wide, leave out a
// line's last point; styled lines follow the LINEATTRS style above, the
// gaps in the background colour when the background mode is OPAQUE;
// geometric pens take their width, dashes, joins and end caps through the
// world transform and mapping. In GM_COMPATIBLE Rectangle and Ellipse leave out their
// right and bottom edges. In TRANSPARENT background mode a hatch brush
// leaves the pixels between its lines alone (PatBlt still fills them with
// the background colour). PS_INSIDEFRAME is drawn as PS_SOLID.

VORN_API BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT old);
VORN_API BOOL WINAPI LineTo(HDC hdc, int x, int y);
VORN_API BOOL WINAPI PolylineTo(HDC hdc, const POINT* points, DWORD count);
VORN_API BOOL WINAPI PolyBezierTo(HDC hdc, const POINT* points, DWORD count);
VORN_API BOOL WINAPI Polyline(HDC hdc, const POINT* points, int count);
VORN_API BOOL WINAPI Polygon(HDC hdc, const POINT* points, int count);
VORN_API BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
// Four Bézier curves; the path handed on carries PO_ELLIPSE.
VORN_API BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom);
VORN_API BOOL WINAPI BeginPath(HDC hdc);
VORN_API BOOL WINAPI EndPath(HDC hdc);
VORN_API BOOL WINAPI AbortPath(HDC hdc);
VORN_API BOOL WINAPI CloseFigure(HDC hdc);
VORN_API BOOL WINAPI FillPath(HDC hdc);
VORN_API BOOL WINAPI StrokePath(HDC hdc);
VORN_API BOOL WINAPI StrokeAndFillPath(HDC hdc);
// The closed path, filled by the fill mode, becomes (or cuts) the clip
// region; the path is used up.
VORN_API BOOL WINAPI SelectClipPath(HDC hdc, int mode);

// Memory contexts and bitmaps. A memory context draws on the bitmap
// selected into it (a 1x1 monochrome one at first): blits, PatBlt, DIBs,
// lines, shapes and text reach its pixels. A compatible bitmap takes the format of the memory context's
// bitmap, else 32 bits per pixel. A DIB section's bits are the caller's to
// write (bottom-up unless biHeight is negative); sections of file mappings
// are not supported.
VORN_API HDC WINAPI CreateCompatibleDC(HDC hdc);
VORN_API HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height);
VORN_API HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits,
                                         HANDLE section, DWORD offset);
// The display: a memory context whose first bitmap is a 1x1 32-bit one, so
// that what is made compatible with it has 32 bits per pixel.
//   CreateDCW(L"DISPLAY", ...) gives one (any case of the name).
// Device-dependent bitmaps: CreateDIBitmap makes a bitmap compatible with
// the context (a DIB's colours, bottom-up or top-down, converted); its
// bits (GetBitmapBits) are top-down rows of bmWidthBytes, word-aligned.
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};
static_assert(sizeof(BITMAP) == 32);
#define CBM_INIT 0x04L
VORN_API HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init,
                                       const void* bits, const BITMAPINFO* info, UINT usage);
VORN_API LONG WINAPI GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits);
// DIB bits of a bitmap. GetDIBits with bits null and a biBitCount of 0
// fills the header with the bitmap's own format (bottom-up, BI_RGB, its
// image size); otherwise it reads `lines` rows from `start` (counted from
// the bottom for a bottom-up header) as 8, 24 or 32 bits per pixel and
// answers the rows read. An 8-bit read brings a colour table of the
// 6 x 6 x 6 colour cube (0 black, 215 white; the 40 entries after it black
// too) and each pixel as its nearest cube entry. SetDIBits draws DIB rows
// onto the bitmap (as SetDIBitsToDevice on a context holding it).
VORN_API int WINAPI GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits,
                              BITMAPINFO* info, UINT usage);
VORN_API int WINAPI SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
                              const BITMAPINFO* info, UINT usage);
// A pattern brush that repeats a copy of the bitmap's pixels.
VORN_API HBRUSH WINAPI CreatePatternBrush(HBITMAP bitmap);
// The context's layout; this system lays every context out left to right
// (0), GDI_ERROR for a bad context.
#define LAYOUT_RTL 0x00000001
VORN_API DWORD WINAPI GetLayout(HDC hdc);

// Logical palettes. A context of more than 8 bits per pixel maps no entry
// when it realises one (RealizePalette answers 0); GetObjectW of a palette
// gives its entry count as a WORD.
VORN_API HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette);
VORN_API HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE palette, BOOL background);
VORN_API UINT WINAPI RealizePalette(HDC hdc);
VORN_API UINT WINAPI GetPaletteEntries(HPALETTE palette, UINT start, UINT count,
                                       LPPALETTEENTRY entries);
// Blits from a context's pixels. A monochrome source takes the target's
// text colour for 0 and background colour for 1; a colour source drawn on
// a monochrome target gives 1 where it holds the source's background colour.
VORN_API BOOL WINAPI BitBlt(HDC target, int x, int y, int width, int height, HDC source,
                            int source_x, int source_y, DWORD rop);
VORN_API BOOL WINAPI StretchBlt(HDC target, int x, int y, int width, int height, HDC source,
                                int source_x, int source_y, int source_width, int source_height,
                                DWORD rop);
// A pixel of a memory context's bitmap; CLR_INVALID outside it or on other
// contexts.
VORN_API COLORREF WINAPI GetPixel(HDC hdc, int x, int y);

}  // extern "C"
