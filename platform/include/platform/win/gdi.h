// The GDI client: device contexts on printers and in memory, their drawing
// objects and the document calls, and the spooler calls that go through a
// printer's user-interface library (DocumentPropertiesW,
// DeviceCapabilitiesW). A printer device context drives the printer's
// graphics library as described at the top of <platform/win/ddi.h>.
//
// The document events reach the user-interface library's DrvDocumentEvent
// in this order, with these inputs:
//   CreateDCW  CREATEDCPRE (in: DOCEVENT_CREATEDCPRE, out: the DEVMODEW*
//              the library wants used, or null), then after the PDEV is
//              complete CREATEDCPOST (in: the address of that DEVMODEW*,
//              sent only when the library returned one).
//   ResetDCW   RESETDCPRE and RESETDCPOST, the same way.
//   StartDocW  STARTDOCPRE (in: the DOCINFOW*), StartDocPrinterW,
//              DrvStartDoc, STARTDOCPOST (in: the job id, a LONG).
//   StartPage  STARTPAGE, DrvStartPage.   EndPage  ENDPAGE, DrvSendPage.
//   EndDoc     ENDDOCPRE, DrvEndDoc, EndDocPrinter, ENDDOCPOST.
//   AbortDoc   ABORTDOC, DrvEndDoc(ED_ABORTDOC), AbortPrinter.
//   DeleteDC   DELETEDC, DrvDisableSurface, DrvDisablePDEV.
//   ExtEscape  ESCAPE (in: DOCEVENT_ESCAPE), then DrvEscape.
// An event answering DOCUMENTEVENT_FAILURE fails the call before the
// driver is reached (the POST events and DELETEDC cannot fail a call).
#pragma once

#include <platform/win/ddi.h>
#include <platform/win/types.h>

// GetDeviceCaps indexes.
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMMARKERS 20
#define NUMFONTS 22
#define NUMCOLORS 24
#define PDEVICESIZE 26
#define CURVECAPS 28
#define LINECAPS 30
#define POLYGONALCAPS 32
#define TEXTCAPS 34
#define CLIPCAPS 36
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define SCALINGFACTORX 114
#define SCALINGFACTORY 115
#define SHADEBLENDCAPS 120
#define COLORMGMTCAPS 121
#define RC_BITBLT 1
#define RC_BANDING 2
#define RC_SCALING 4
#define RC_BITMAP64 8
#define RC_DI_BITMAP 0x0080
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define RC_STRETCHDIB 0x2000

// Escapes every printer driver is asked through ExtEscape/Escape.
#define NEWFRAME 1
#define ABORTDOC_ESCAPE 2
#define QUERYESCSUPPORT 8
#define SETCOPYCOUNT 17
#define PASSTHROUGH 19
#define GETTECHNOLOGY 20
#define GETPHYSPAGESIZE 12
#define GETPRINTINGOFFSET 13
#define POSTSCRIPT_PASSTHROUGH 4115

// Raster operations (ROP3 in the high word with its operation code below).
#define SRCCOPY 0x00CC0020
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define SRCERASE 0x00440328
#define NOTSRCCOPY 0x00330008
#define NOTSRCERASE 0x001100A6
#define MERGECOPY 0x00C000CA
#define MERGEPAINT 0x00BB0226
#define PATCOPY 0x00F00021
#define PATPAINT 0x00FB0A09
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062
#define MAKEROP4(fore, back) static_cast<DWORD>((((back) << 8) & 0xFF000000) | (fore))

// Mix modes (SetROP2).
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// DIB colour tables.
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_PALETTE 15
#define DC_BRUSH 18
#define DC_PEN 19

// Object types (GetObjectType).
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11

// Brush styles and hatches.
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_DIBPATTERN 5
#define BS_DIBPATTERNPT 6
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

// Background modes, colours and errors.
#define TRANSPARENT 1
#define OPAQUE 2
#define CLR_INVALID 0xFFFFFFFF
#define GDI_ERROR 0xFFFFFFFFL
#define HGDI_ERROR (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))

// Region answers and combine modes.
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

// DOCINFOW.fwType.
#define DI_APPBANDING 0x00000001
#define DI_ROPS_READ_DESTINATION 0x00000002

#ifndef ERROR_BAD_DRIVER_LEVEL
#define ERROR_BAD_DRIVER_LEVEL 119L
#endif

// The values StartDocW and friends answer on failure.
#define SP_ERROR (-1)

struct DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;
  LPCWSTR lpszDatatype;
  DWORD fwType;
};
using LPDOCINFOW = DOCINFOW*;
static_assert(sizeof(DOCINFOW) == 40 && offsetof(DOCINFOW, lpszDocName) == 8 &&
              offsetof(DOCINFOW, fwType) == 32);

// Inputs of two document events.
struct DOCEVENT_CREATEDCPRE {
  PWSTR pszDriver;
  PWSTR pszDevice;
  PDEVMODEW pdm;
  BOOL bIC;
};
static_assert(sizeof(DOCEVENT_CREATEDCPRE) == 32 && offsetof(DOCEVENT_CREATEDCPRE, bIC) == 24);
struct DOCEVENT_ESCAPE {
  int iEscape;
  int cjInput;
  PVOID pvInData;
};
static_assert(sizeof(DOCEVENT_ESCAPE) == 16);

struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
};
static_assert(sizeof(LOGBRUSH) == 16);

extern "C" {

// Device contexts ------------------------------------------------------------

// A device context on the printer `device` (driver and port are ignored, as
// on Windows), with `devmode` or the printer's own settings. Null with the
// last error when the printer is unknown (ERROR_INVALID_PRINTER_NAME), a
// library cannot be loaded or a driver step refuses; every step already
// taken is then undone.
VORN_API HDC WINAPI CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR port,
                              const DEVMODEW* devmode);

// An information context: the same driver set-up, refused drawing.
VORN_API HDC WINAPI CreateICW(LPCWSTR driver, LPCWSTR device, LPCWSTR port,
                              const DEVMODEW* devmode);

// Replaces the settings of a printer context between pages (a new PDEV
// continues the document of the old one). Answers the same context, null
// on failure (the old settings then stay).
VORN_API HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW* devmode);

// Ends a context: a document still open is aborted first.
VORN_API BOOL WINAPI DeleteDC(HDC hdc);

// A capability from the driver's GDIINFO (printer) or the memory context.
VORN_API int WINAPI GetDeviceCaps(HDC hdc, int index);

// Documents and pages -------------------------------------------------------

// Starts a document; answers the job id (> 0) or SP_ERROR.
VORN_API int WINAPI StartDocW(HDC hdc, const DOCINFOW* info);
VORN_API int WINAPI EndDoc(HDC hdc);
VORN_API int WINAPI AbortDoc(HDC hdc);
VORN_API int WINAPI StartPage(HDC hdc);
VORN_API int WINAPI EndPage(HDC hdc);

// Escapes to the driver: every code goes to DrvEscape (after the ESCAPE
// document event) with the input and output sizes given, unchanged; a
// driver without DrvEscape answers 0, negative sizes answer -1.
VORN_API int WINAPI ExtEscape(HDC hdc, int escape, int in_size, LPCSTR in, int out_size, LPSTR out);
// The old form, whose output size is unknown: NEWFRAME is EndPage then
// StartPage, ABORTDOC is AbortDoc, SETCOPYCOUNT passes an output of 4 bytes
// (an int), every other code an output size of 0.
VORN_API int WINAPI Escape(HDC hdc, int escape, int in_size, LPCSTR in, LPVOID out);

// Drawing objects -------------------------------------------------------------

VORN_API HGDIOBJ WINAPI GetStockObject(int object);
VORN_API HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ object);
VORN_API BOOL WINAPI DeleteObject(HGDIOBJ object);
VORN_API DWORD WINAPI GetObjectType(HGDIOBJ object);
VORN_API HBRUSH WINAPI CreateSolidBrush(COLORREF color);
VORN_API HBRUSH WINAPI CreateHatchBrush(int hatch, COLORREF color);
// A pattern brush from a packed DIB (BITMAPINFO, colours, bits).
VORN_API HBRUSH WINAPI CreateDIBPatternBrushPt(const void* packed_dib, UINT usage);
VORN_API HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* brush);

VORN_API int WINAPI SetROP2(HDC hdc, int rop2);
VORN_API int WINAPI GetROP2(HDC hdc);
VORN_API int WINAPI SetBkMode(HDC hdc, int mode);
VORN_API int WINAPI GetBkMode(HDC hdc);
VORN_API COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
VORN_API COLORREF WINAPI GetBkColor(HDC hdc);
VORN_API COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
VORN_API COLORREF WINAPI GetTextColor(HDC hdc);

// Regions and clipping --------------------------------------------------------

VORN_API HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom);
VORN_API HRGN WINAPI CreateRectRgnIndirect(const RECT* rect);
VORN_API int WINAPI CombineRgn(HRGN target, HRGN first, HRGN second, int mode);
VORN_API int WINAPI GetRgnBox(HRGN region, LPRECT box);
// A copy of the region (device units) becomes the clip; null removes it.
VORN_API int WINAPI SelectClipRgn(HDC hdc, HRGN region);
VORN_API int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
VORN_API int WINAPI GetClipBox(HDC hdc, LPRECT box);

// Blits ---------------------------------------------------------------------

// Draws a DIB (bottom-up with a positive height, top-down with a negative
// one) scaled into the target rectangle; answers the scan lines drawn, 0 on
// failure (GDI_ERROR for a bad header).
VORN_API int WINAPI StretchDIBits(HDC hdc, int x, int y, int width, int height, int src_x,
                                  int src_y, int src_width, int src_height, const void* bits,
                                  const BITMAPINFO* info, UINT usage, DWORD rop);
VORN_API int WINAPI SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int src_x,
                                      int src_y, UINT start_scan, UINT scan_count, const void* bits,
                                      const BITMAPINFO* info, UINT usage);
VORN_API BOOL WINAPI PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);

// Spooler calls through the printer's user-interface library -----------------

// The DEVMODE of a printer through DrvDocumentPropertySheets without a
// property sheet: mode 0 answers the size of the driver's DEVMODE; with
// DM_OUT_BUFFER the DEVMODE (merged with `in` under DM_IN_BUFFER) is written
// to `out`, which must hold that size. There is no window system, so
// DM_PROMPT is answered as if the sheet were accepted unchanged. Answers
// what the library answers (IDOK = 1), or -1.
VORN_API LONG WINAPI DocumentPropertiesW(HWND owner, HANDLE printer, LPWSTR device_name,
                                         PDEVMODEW out, PDEVMODEW in, DWORD mode);

// A capability of the printer through its library's DrvDeviceCapabilities;
// -1 when the printer or the library is missing.
VORN_API int WINAPI DeviceCapabilitiesW(LPCWSTR device, LPCWSTR port, WORD capability,
                                        LPWSTR output, const DEVMODEW* devmode);

}  // extern "C"
