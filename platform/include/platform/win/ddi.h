// The printer driver interface: the records GDI hands a graphics driver, the
// entry points it looks up in the driver's table, and the engine services a
// driver calls back. Records have the 64-bit Windows layout, pinned below.
//
// How this engine drives a graphics library (each rule has a test in
// platform/tests/gdi_*_test.cpp):
//
// * Blit routing. SetDIBitsToDevice, and StretchDIBits or BitBlt with
//   SRCCOPY and equal source and target sizes, reach DrvCopyBits when the
//   surface hooks HOOK_COPYBITS. Every other blit with a source (another ROP,
//   or a size change) reaches DrvStretchBltROP when hooked and the ROP is not
//   SRCCOPY, DrvStretchBlt for SRCCOPY with a size change, and DrvBitBlt
//   when the sizes are equal. PatBlt and the other blits without a source
//   reach DrvBitBlt. A hook the surface lacks falls back on the next one in
//   that list and finally on the engine's own EngBitBlt/EngCopyBits.
// * EngBitBlt on a device surface. The engine cannot read the device's
//   pixels, so a ROP4 that needs the target is split: the source or pattern
//   is first composed in an engine bitmap of the target's format, then the
//   result goes to the driver as DrvCopyBits (or DrvBitBlt with SRCCOPY when
//   COPYBITS is not hooked). A ROP4 whose foreground and background differ
//   (a mask is used) is split into two such calls, one per ROP3, the mask
//   choosing the pixels. On engine bitmaps EngBitBlt does all the work
//   itself with the full ROP4.
// * Brush colours. A solid brush carries its colour in iSolidColor, in the
//   target's format. A hatch brush has iSolidColor 0xFFFFFFFF; the XLATEOBJ
//   handed to DrvRealizeBrush maps index 0 to the hatch's colour (the brush
//   colour) and index 1 to the background colour of the DC. A monochrome
//   pattern brush likewise: index 0 is the text colour, index 1 the
//   background colour, as Windows maps 1-bit patterns.
// * DrvRealizeBrush is called only from BRUSHOBJ_pvGetRbrush, when the
//   driver asks for a realisation of a non-solid brush that has none yet. A
//   realisation lives as long as the brush object stays selected and
//   unchanged: the next drawing call with the same brush hands the driver
//   the same pvRbrush without calling DrvRealizeBrush again.
// * Shapes without the path hooks. A fill the surface does not hook
//   (HOOK_FILLPATH) or a stroke it does not hook (HOOK_STROKEPATH) is
//   rasterised by the engine and reaches the driver as DrvBitBlt (falling
//   back on EngBitBlt) with no source: the brush or the pen's solid colour
//   as the pattern, the mix mode as its ROP3 (R2_COPYPEN: 0xF0F0), and the
//   covered pixels as the CLIPOBJ, cut by the DC's clip region.
#pragma once

#include <platform/win/types.h>

// Scalar types of the interface.
using FLONG = ULONG;
using FIX = LONG;
using FLOATL = FLOAT;
using LDECI4 = LONG;
using FWORD = SHORT;
using PTRDIFF = LONG;
using HGLYPH = ULONG;
using ROP4 = ULONG;
using MIX = ULONG;
using IDENT = ULONG;
using PFN = LONG_PTR (*)();

VORN_DECLARE_HANDLE(HSURF);
VORN_DECLARE_HANDLE(DHSURF);
VORN_DECLARE_HANDLE(DHPDEV);
VORN_DECLARE_HANDLE(HDEV);
VORN_DECLARE_HANDLE(HDRVOBJ);
using HBM = HBITMAP;

// Versions of the interface.
#define DDI_DRIVER_VERSION_NT4 0x00020000
#define DDI_DRIVER_VERSION_SP3 0x00020003
#define DDI_DRIVER_VERSION_NT5 0x00030000
#define DDI_DRIVER_VERSION_NT5_01 0x00030100
#define GDI_DRIVER_VERSION 0x4000

// Indexes of the driver's entry points in its function table.
#define INDEX_DrvEnablePDEV 0L
#define INDEX_DrvCompletePDEV 1L
#define INDEX_DrvDisablePDEV 2L
#define INDEX_DrvEnableSurface 3L
#define INDEX_DrvDisableSurface 4L
#define INDEX_DrvAssertMode 5L
#define INDEX_DrvOffset 6L
#define INDEX_DrvResetPDEV 7L
#define INDEX_DrvDisableDriver 8L
#define INDEX_DrvCreateDeviceBitmap 10L
#define INDEX_DrvDeleteDeviceBitmap 11L
#define INDEX_DrvRealizeBrush 12L
#define INDEX_DrvDitherColor 13L
#define INDEX_DrvStrokePath 14L
#define INDEX_DrvFillPath 15L
#define INDEX_DrvStrokeAndFillPath 16L
#define INDEX_DrvPaint 17L
#define INDEX_DrvBitBlt 18L
#define INDEX_DrvCopyBits 19L
#define INDEX_DrvStretchBlt 20L
#define INDEX_DrvSetPalette 22L
#define INDEX_DrvTextOut 23L
#define INDEX_DrvEscape 24L
#define INDEX_DrvDrawEscape 25L
#define INDEX_DrvQueryFont 26L
#define INDEX_DrvQueryFontTree 27L
#define INDEX_DrvQueryFontData 28L
#define INDEX_DrvLineTo 31L
#define INDEX_DrvSendPage 32L
#define INDEX_DrvStartPage 33L
#define INDEX_DrvEndDoc 34L
#define INDEX_DrvStartDoc 35L
#define INDEX_DrvGetGlyphMode 37L
#define INDEX_DrvDestroyFont 43L
#define INDEX_DrvQueryAdvanceWidths 53L
#define INDEX_DrvStartBanding 57L
#define INDEX_DrvNextBand 58L
#define INDEX_DrvQuerySpoolType 62L
#define INDEX_DrvGradientFill 68L
#define INDEX_DrvStretchBltROP 69L
#define INDEX_DrvPlgBlt 70L
#define INDEX_DrvAlphaBlend 71L
#define INDEX_DrvTransparentBlt 74L
// One past the highest index this engine looks up.
#define VORN_INDEX_TABLE_SIZE 90

// Surface hooks (EngAssociateSurface).
#define HOOK_BITBLT 0x00000001
#define HOOK_STRETCHBLT 0x00000002
#define HOOK_PLGBLT 0x00000004
#define HOOK_TEXTOUT 0x00000008
#define HOOK_PAINT 0x00000010
#define HOOK_STROKEPATH 0x00000020
#define HOOK_FILLPATH 0x00000040
#define HOOK_STROKEANDFILLPATH 0x00000080
#define HOOK_LINETO 0x00000100
#define HOOK_COPYBITS 0x00000400
#define HOOK_MOVEPANNING 0x00000800
#define HOOK_SYNCHRONIZE 0x00001000
#define HOOK_STRETCHBLTROP 0x00002000
#define HOOK_SYNCHRONIZEACCESS 0x00004000
#define HOOK_TRANSPARENTBLT 0x00008000
#define HOOK_ALPHABLEND 0x00010000
#define HOOK_GRADIENTFILL 0x00020000
#define HOOK_FLAGS 0x0003B5FF

// Graphics capabilities (DEVINFO.flGraphicsCaps, flGraphicsCaps2).
#define GCAPS_BEZIERS 0x00000001
#define GCAPS_GEOMETRICWIDE 0x00000002
#define GCAPS_ALTERNATEFILL 0x00000004
#define GCAPS_WINDINGFILL 0x00000008
#define GCAPS_HALFTONE 0x00000010
#define GCAPS_COLOR_DITHER 0x00000020
#define GCAPS_HORIZSTRIKE 0x00000040
#define GCAPS_VERTSTRIKE 0x00000080
#define GCAPS_OPAQUERECT 0x00000100
#define GCAPS_VECTORFONT 0x00000200
#define GCAPS_MONO_DITHER 0x00000400
#define GCAPS_ASYNCCHANGE 0x00000800
#define GCAPS_ASYNCMOVE 0x00001000
#define GCAPS_DONTJOURNAL 0x00002000
#define GCAPS_DIRECTDRAW 0x00004000
#define GCAPS_ARBRUSHOPAQUE 0x00008000
#define GCAPS_PANNING 0x00010000
#define GCAPS_HIGHRESTEXT 0x00040000
#define GCAPS_PALMANAGED 0x00080000
#define GCAPS_DITHERONREALIZE 0x00200000
#define GCAPS_NO64BITMEMACCESS 0x00400000
#define GCAPS_FORCEDITHER 0x00800000
#define GCAPS_GRAY16 0x01000000
#define GCAPS_ICM 0x02000000
#define GCAPS_CMYKCOLOR 0x04000000
#define GCAPS_LAYERED 0x08000000
#define GCAPS_ARBRUSHTEXT 0x10000000
#define GCAPS_SCREENPRECISION 0x20000000
#define GCAPS_FONT_RASTERIZER 0x40000000
#define GCAPS_NUP 0x80000000
#define GCAPS2_JPEGSRC 0x00000001
#define GCAPS2_PNGSRC 0x00000008

// Bitmap formats and flags.
#define BMF_1BPP 1L
#define BMF_4BPP 2L
#define BMF_8BPP 3L
#define BMF_16BPP 4L
#define BMF_24BPP 5L
#define BMF_32BPP 6L
#define BMF_4RLE 7L
#define BMF_8RLE 8L
#define BMF_JPEG 9L
#define BMF_PNG 10L
#define BMF_TOPDOWN 0x0001
#define BMF_NOZEROINIT 0x0002
#define BMF_DONTCACHE 0x0004
#define BMF_USERMEM 0x0008
#define BMF_KMSECTION 0x0010
#define BMF_NOTSYSMEM 0x0020
#define BMF_WINDOW_BLT 0x0040
#define BMF_UMPDMEM 0x0080

// Surface types (SURFOBJ.iType).
#define STYPE_BITMAP 0L
#define STYPE_DEVICE 1L
#define STYPE_DEVBITMAP 3L

// Clip complexity and enumeration.
#define DC_TRIVIAL 0
#define DC_RECT 1
#define DC_COMPLEX 3
#define FC_RECT 1
#define FC_RECT4 2
#define FC_COMPLEX 3
#define TC_RECTANGLES 0
#define TC_PATHOBJ 2
#define OC_BANK_CLIP 1
#define CT_RECTANGLES 0L
#define CD_RIGHTDOWN 0x00000000
#define CD_LEFTDOWN 0x00000001
#define CD_RIGHTUP 0x00000002
#define CD_LEFTUP 0x00000003
#define CD_ANY 0x00000004
#define CD_LEFTWARDS 0x00000001
#define CD_UPWARDS 0x00000002

// Path records and path objects.
#define PD_BEGINSUBPATH 0x00000001
#define PD_ENDSUBPATH 0x00000002
#define PD_RESETSTYLE 0x00000004
#define PD_CLOSEFIGURE 0x00000008
#define PD_BEZIERS 0x00000010
#define PD_ALL (PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_RESETSTYLE | PD_CLOSEFIGURE | PD_BEZIERS)
#define PO_BEZIERS 0x00000001
#define PO_ELLIPSE 0x00000002
#define PO_ALL_INTEGERS 0x00000004
#define PO_ENUM_AS_INTEGERS 0x00000008
#define PO_WIDENED 0x00000010

// Line attributes.
#define LA_GEOMETRIC 0x00000001
#define LA_ALTERNATE 0x00000002
#define LA_STARTGAP 0x00000004
#define LA_STYLED 0x00000008
#define JOIN_ROUND 0L
#define JOIN_BEVEL 1L
#define JOIN_MITER 2L
#define ENDCAP_ROUND 0L
#define ENDCAP_SQUARE 1L
#define ENDCAP_BUTT 2L

// Fill modes of DrvFillPath.
#define FP_ALTERNATEMODE 1L
#define FP_WINDINGMODE 2L

// Colour translation.
#define XO_TRIVIAL 0x00000001
#define XO_TABLE 0x00000002
#define XO_TO_MONO 0x00000004
#define XO_FROM_CMYK 0x00000008
#define XO_DEVICE_ICM 0x00000010
#define XO_HOST_ICM 0x00000020
#define XO_SRCPALETTE 1
#define XO_DESTPALETTE 2
#define XO_DESTDCPALETTE 3
#define XO_SRCBITFIELDS 4
#define XO_DESTBITFIELDS 5

// Transforms.
#define XF_LTOL 0L
#define XF_INV_LTOL 1L
#define XF_LTOFX 2L
#define XF_INV_FXTOL 3L
#define GX_IDENTITY 0L
#define GX_OFFSET 1L
#define GX_SCALE 2L
#define GX_GENERAL 3L

// Palettes.
#define PAL_INDEXED 0x00000001
#define PAL_BITFIELDS 0x00000002
#define PAL_RGB 0x00000004
#define PAL_BGR 0x00000008
#define PAL_CMYK 0x00000010

// Brushes.
#define BR_DEVICE_ICM 0x00000001
#define BR_HOST_ICM 0x00000002
#define BR_CMYKCOLOR 0x00000004
#define BR_ORIGCOLOR 0x00000008
#define RB_DITHERCOLOR 0x80000000L
#define HS_DDI_MAX 6

// DrvEndDoc flags and DrvStretchBlt modes.
#define ED_ABORTDOC 1
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4

// DrvQueryDriverInfo.
#define DRVQUERY_USERMODE 1

// Fonts (FONTOBJ.flFontType, glyph modes, STROBJ.flAccel, font queries).
#define FO_TYPE_RASTER 0x00000001
#define FO_TYPE_DEVICE 0x00000002
#define FO_TYPE_TRUETYPE 0x00000004
#define FO_TYPE_OPENTYPE 0x00000008
#define FO_SIM_BOLD 0x00002000
#define FO_SIM_ITALIC 0x00004000
#define FO_EM_HEIGHT 0x00008000
#define FO_GRAY16 0x00010000
#define FO_NOGRAY16 0x00020000
#define FO_NOHINTS 0x00040000
#define FO_NO_CHOICE 0x00080000
#define FO_CFF 0x00100000
#define FO_POSTSCRIPT 0x00200000
#define FO_MULTIPLEMASTER 0x00400000
#define FO_VERT_FACE 0x00800000
#define FO_DBCS_FONT 0x01000000
#define FO_HGLYPHS 0L
#define FO_GLYPHBITS 1L
#define FO_PATHOBJ 2L
#define FO_DEVICE_FONT 1L
#define FO_OUTLINE_CAPABLE 2L
#define FO_ATTR_MODE_ROTATE 1
#define SO_FLAG_DEFAULT_PLACEMENT 0x00000001
#define SO_HORIZONTAL 0x00000002
#define SO_VERTICAL 0x00000004
#define SO_REVERSED 0x00000008
#define SO_ZERO_BEARINGS 0x00000010
#define SO_CHAR_INC_EQUAL_BM_BASE 0x00000020
#define SO_MAXEXT_EQUAL_BM_SIDE 0x00000040
#define SO_DO_NOT_SUBSTITUTE_DEVICE_FONT 0x00000080
#define SO_GLYPHINDEX_TEXTOUT 0x00000100
#define SO_ESC_NOT_ORIENT 0x00000200
#define SO_DXDY 0x00000400
#define SO_CHARACTER_EXTRA 0x00000800
#define SO_BREAK_EXTRA 0x00001000
#define QFD_GLYPHANDBITMAP 1L
#define QFD_GLYPHANDOUTLINE 2L
#define QFD_MAXEXTENTS 3L
#define QFD_TT_GLYPHANDBITMAP 4L
#define QFT_LIGATURES 1L
#define QFT_KERNPAIRS 2L
#define QFT_GLYPHSET 3L
#define QAW_GETWIDTHS 0
#define QAW_GETEASYWIDTHS 1
#define GS_UNICODE_HANDLES 0x00000001
#define GS_8BIT_HANDLES 0x00000002
#define GS_16BIT_HANDLES 0x00000004
#define HGLYPH_INVALID (static_cast<HGLYPH>(-1))

// IFIMETRICS flags.
#define FM_INFO_TECH_TRUETYPE 0x00000001
#define FM_INFO_TECH_BITMAP 0x00000002
#define FM_INFO_TECH_STROKE 0x00000004
#define FM_INFO_TECH_OUTLINE_NOT_TRUETYPE 0x00000008
#define FM_INFO_ARB_XFORMS 0x00000010
#define FM_INFO_1BPP 0x00000020
#define FM_INFO_4BPP 0x00000040
#define FM_INFO_8BPP 0x00000080
#define FM_INFO_16BPP 0x00000100
#define FM_INFO_24BPP 0x00000200
#define FM_INFO_32BPP 0x00000400
#define FM_INFO_INTEGER_WIDTH 0x00000800
#define FM_INFO_CONSTANT_WIDTH 0x00001000
#define FM_INFO_NOT_CONTIGUOUS 0x00002000
#define FM_INFO_TECH_MM 0x00004000
#define FM_INFO_RETURNS_OUTLINES 0x00008000
#define FM_INFO_RETURNS_STROKES 0x00010000
#define FM_INFO_RETURNS_BITMAPS 0x00020000
#define FM_INFO_DSIG 0x00040000
#define FM_INFO_RIGHT_HANDED 0x00080000
#define FM_INFO_INTEGRAL_SCALING 0x00100000
#define FM_INFO_90DEGREE_ROTATIONS 0x00200000
#define FM_INFO_OPTICALLY_FIXED_PITCH 0x00400000
#define FM_INFO_DO_NOT_ENUMERATE 0x00800000
#define FM_INFO_ISOTROPIC_SCALING_ONLY 0x01000000
#define FM_INFO_ANISOTROPIC_SCALING_ONLY 0x02000000
#define FM_INFO_TECH_CFF 0x04000000
#define FM_INFO_FAMILY_EQUIV 0x08000000
#define FM_INFO_DBCS_FIXED_PITCH 0x10000000
#define FM_INFO_NONNEGATIVE_AC 0x20000000
#define FM_INFO_IGNORE_TC_RA_ABLE 0x40000000
#define FM_INFO_TECH_TYPE1 0x80000000
#define FM_SEL_ITALIC 0x0001
#define FM_SEL_UNDERSCORE 0x0002
#define FM_SEL_NEGATIVE 0x0004
#define FM_SEL_OUTLINED 0x0008
#define FM_SEL_STRIKEOUT 0x0010
#define FM_SEL_BOLD 0x0020
#define FM_SEL_REGULAR 0x0040
#define FM_TYPE_LICENSED 0x0002
#define FM_READONLY_EMBED 0x0004
#define FM_EDITABLE_EMBED 0x0008
#define FM_NO_EMBEDDING FM_TYPE_LICENSED
#define FM_PANOSE_CULTURE_LATIN 0x0

// Technology of a device (GDIINFO.ulTechnology).
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define DT_RASCAMERA 3
#define DT_CHARSTREAM 4
#define DT_METAFILE 5
#define DT_DISPFILE 6

// Printer events of the user-interface library (DrvPrinterEvent).
#define PRINTER_EVENT_CONFIGURATION_CHANGE 0
#define PRINTER_EVENT_ADD_CONNECTION 1
#define PRINTER_EVENT_DELETE_CONNECTION 2
#define PRINTER_EVENT_INITIALIZE 3
#define PRINTER_EVENT_DELETE 4
#define PRINTER_EVENT_CACHE_REFRESH 5
#define PRINTER_EVENT_CACHE_DELETE 6
#define PRINTER_EVENT_ATTRIBUTES_CHANGED 7
#define PRINTER_EVENT_FLAG_NO_UI 0x00000001

// Document events (DrvDocumentEvent) and their answers.
#define DOCUMENTEVENT_FIRST 1
#define DOCUMENTEVENT_CREATEDCPRE 1
#define DOCUMENTEVENT_CREATEDCPOST 2
#define DOCUMENTEVENT_RESETDCPRE 3
#define DOCUMENTEVENT_RESETDCPOST 4
#define DOCUMENTEVENT_STARTDOC 5
#define DOCUMENTEVENT_STARTDOCPRE 5
#define DOCUMENTEVENT_STARTPAGE 6
#define DOCUMENTEVENT_ENDPAGE 7
#define DOCUMENTEVENT_ENDDOC 8
#define DOCUMENTEVENT_ENDDOCPRE 8
#define DOCUMENTEVENT_ABORTDOC 9
#define DOCUMENTEVENT_DELETEDC 10
#define DOCUMENTEVENT_ESCAPE 11
#define DOCUMENTEVENT_ENDDOCPOST 12
#define DOCUMENTEVENT_STARTDOCPOST 13
#define DOCUMENTEVENT_QUERYFILTER 14
#define DOCUMENTEVENT_LAST 15
#define DOCUMENTEVENT_SUCCESS 1
#define DOCUMENTEVENT_UNSUPPORTED 0
#define DOCUMENTEVENT_FAILURE (-1)

// Records ------------------------------------------------------------------

struct DRVFN {
  ULONG iFunc;
  PFN pfn;
};
using PDRVFN = DRVFN*;
static_assert(sizeof(DRVFN) == 16 && offsetof(DRVFN, pfn) == 8);

struct DRVENABLEDATA {
  ULONG iDriverVersion;
  ULONG c;
  DRVFN* pdrvfn;
};
using PDRVENABLEDATA = DRVENABLEDATA*;
static_assert(sizeof(DRVENABLEDATA) == 16 && offsetof(DRVENABLEDATA, pdrvfn) == 8);

struct CIECHROMA {
  LDECI4 x;
  LDECI4 y;
  LDECI4 Y;
};
static_assert(sizeof(CIECHROMA) == 12);

struct COLORINFO {
  CIECHROMA Red;
  CIECHROMA Green;
  CIECHROMA Blue;
  CIECHROMA Cyan;
  CIECHROMA Magenta;
  CIECHROMA Yellow;
  CIECHROMA AlignmentWhite;
  LDECI4 RedGamma;
  LDECI4 GreenGamma;
  LDECI4 BlueGamma;
  LDECI4 MagentaInCyanDye;
  LDECI4 YellowInCyanDye;
  LDECI4 CyanInMagentaDye;
  LDECI4 YellowInMagentaDye;
  LDECI4 CyanInYellowDye;
  LDECI4 MagentaInYellowDye;
};
using PCOLORINFO = COLORINFO*;
static_assert(sizeof(COLORINFO) == 120 && offsetof(COLORINFO, RedGamma) == 84);

struct GDIINFO {
  ULONG ulVersion;
  ULONG ulTechnology;
  ULONG ulHorzSize;
  ULONG ulVertSize;
  ULONG ulHorzRes;
  ULONG ulVertRes;
  ULONG cBitsPixel;
  ULONG cPlanes;
  ULONG ulNumColors;
  ULONG flRaster;
  ULONG ulLogPixelsX;
  ULONG ulLogPixelsY;
  ULONG flTextCaps;
  ULONG ulDACRed;
  ULONG ulDACGreen;
  ULONG ulDACBlue;
  ULONG ulAspectX;
  ULONG ulAspectY;
  ULONG ulAspectXY;
  LONG xStyleStep;
  LONG yStyleStep;
  LONG denStyleStep;
  POINTL ptlPhysOffset;
  SIZEL szlPhysSize;
  ULONG ulNumPalReg;
  COLORINFO ciDevice;
  ULONG ulDevicePelsDPI;
  ULONG ulPrimaryOrder;
  ULONG ulHTPatternSize;
  ULONG ulHTOutputFormat;
  ULONG flHTFlags;
  ULONG ulVRefresh;
  ULONG ulBltAlignment;
  ULONG ulPanningHorzRes;
  ULONG ulPanningVertRes;
  ULONG xPanningAlignment;
  ULONG yPanningAlignment;
  ULONG cxHTPat;
  ULONG cyHTPat;
  LPBYTE pHTPatA;
  LPBYTE pHTPatB;
  LPBYTE pHTPatC;
  ULONG flShadeBlend;
  ULONG ulPhysicalPixelCharacteristics;
  ULONG ulPhysicalPixelGamma;
};
using PGDIINFO = GDIINFO*;
static_assert(sizeof(GDIINFO) == 320);
static_assert(offsetof(GDIINFO, ptlPhysOffset) == 88 && offsetof(GDIINFO, szlPhysSize) == 96);
static_assert(offsetof(GDIINFO, ciDevice) == 108 && offsetof(GDIINFO, ulHTPatternSize) == 236);
static_assert(offsetof(GDIINFO, pHTPatA) == 280 && offsetof(GDIINFO, flShadeBlend) == 304);

struct DEVINFO {
  FLONG flGraphicsCaps;
  LOGFONTW lfDefaultFont;
  LOGFONTW lfAnsiVarFont;
  LOGFONTW lfAnsiFixFont;
  ULONG cFonts;
  ULONG iDitherFormat;
  USHORT cxDither;
  USHORT cyDither;
  HPALETTE hpalDefault;
  FLONG flGraphicsCaps2;
};
using PDEVINFO = DEVINFO*;
static_assert(sizeof(DEVINFO) == 312 && offsetof(DEVINFO, cFonts) == 280 &&
              offsetof(DEVINFO, hpalDefault) == 296 && offsetof(DEVINFO, flGraphicsCaps2) == 304);

struct SURFOBJ {
  DHSURF dhsurf;
  HSURF hsurf;
  DHPDEV dhpdev;
  HDEV hdev;
  SIZEL sizlBitmap;
  ULONG cjBits;
  PVOID pvBits;
  PVOID pvScan0;
  LONG lDelta;
  ULONG iUniq;
  ULONG iBitmapFormat;
  USHORT iType;
  USHORT fjBitmap;
};
static_assert(sizeof(SURFOBJ) == 80 && offsetof(SURFOBJ, sizlBitmap) == 32 &&
              offsetof(SURFOBJ, pvScan0) == 56 && offsetof(SURFOBJ, lDelta) == 64 &&
              offsetof(SURFOBJ, iBitmapFormat) == 72 && offsetof(SURFOBJ, iType) == 76);

struct CLIPOBJ {
  ULONG iUniq;
  RECTL rclBounds;
  BYTE iDComplexity;
  BYTE iFComplexity;
  BYTE iMode;
  BYTE fjOptions;
};
static_assert(sizeof(CLIPOBJ) == 24 && offsetof(CLIPOBJ, rclBounds) == 4 &&
              offsetof(CLIPOBJ, iDComplexity) == 20);

// What CLIPOBJ_bEnum fills: a count and that many rectangles.
struct ENUMRECTS {
  ULONG c;
  RECTL arcl[1];
};
static_assert(sizeof(ENUMRECTS) == 20);

struct POINTFIX {
  FIX x;
  FIX y;
};
using PPOINTFIX = POINTFIX*;
static_assert(sizeof(POINTFIX) == 8);

struct RECTFX {
  FIX xLeft;
  FIX yTop;
  FIX xRight;
  FIX yBottom;
};
using PRECTFX = RECTFX*;
static_assert(sizeof(RECTFX) == 16);

struct POINTE {
  FLOATL x;
  FLOATL y;
};
static_assert(sizeof(POINTE) == 8);

struct PATHOBJ {
  FLONG fl;
  ULONG cCurves;
};
static_assert(sizeof(PATHOBJ) == 8);

struct PATHDATA {
  FLONG flags;
  ULONG count;
  POINTFIX* pptfx;
};
using PPATHDATA = PATHDATA*;
static_assert(sizeof(PATHDATA) == 16 && offsetof(PATHDATA, pptfx) == 8);

union FLOAT_LONG {
  FLOATL e;
  LONG l;
};
using PFLOAT_LONG = FLOAT_LONG*;
static_assert(sizeof(FLOAT_LONG) == 4);

struct LINEATTRS {
  FLONG fl;
  ULONG iJoin;
  ULONG iEndCap;
  FLOAT_LONG elWidth;
  FLOATL eMiterLimit;
  ULONG cstyle;
  PFLOAT_LONG pstyle;
  FLOAT_LONG elStyleState;
};
using PLINEATTRS = LINEATTRS*;
static_assert(sizeof(LINEATTRS) == 40 && offsetof(LINEATTRS, elWidth) == 12 &&
              offsetof(LINEATTRS, pstyle) == 24 && offsetof(LINEATTRS, elStyleState) == 32);

struct XFORMOBJ {
  ULONG ulReserved;
};
static_assert(sizeof(XFORMOBJ) == 4);

struct XFORML {
  FLOATL eM11;
  FLOATL eM12;
  FLOATL eM21;
  FLOATL eM22;
  FLOATL eDx;
  FLOATL eDy;
};
using PXFORML = XFORML*;
static_assert(sizeof(XFORML) == 24);

struct BRUSHOBJ {
  ULONG iSolidColor;
  PVOID pvRbrush;
  FLONG flColorType;
};
static_assert(sizeof(BRUSHOBJ) == 24 && offsetof(BRUSHOBJ, pvRbrush) == 8 &&
              offsetof(BRUSHOBJ, flColorType) == 16);

struct XLATEOBJ {
  ULONG iUniq;
  FLONG flXlate;
  USHORT iSrcType;
  USHORT iDstType;
  ULONG cEntries;
  ULONG* pulXlate;
};
static_assert(sizeof(XLATEOBJ) == 24 && offsetof(XLATEOBJ, cEntries) == 12 &&
              offsetof(XLATEOBJ, pulXlate) == 16);

struct COLORADJUSTMENT {
  WORD caSize;
  WORD caFlags;
  WORD caIlluminantIndex;
  WORD caRedGamma;
  WORD caGreenGamma;
  WORD caBlueGamma;
  WORD caReferenceBlack;
  WORD caReferenceWhite;
  SHORT caContrast;
  SHORT caBrightness;
  SHORT caColorfulness;
  SHORT caRedGreenTint;
};
using PCOLORADJUSTMENT = COLORADJUSTMENT*;
static_assert(sizeof(COLORADJUSTMENT) == 24 && offsetof(COLORADJUSTMENT, caContrast) == 16);

// Fonts: the records the text services hand a driver.
struct FONTOBJ {
  ULONG iUniq;
  ULONG iFace;
  ULONG cxMax;
  FLONG flFontType;
  ULONG_PTR iTTUniq;
  ULONG_PTR iFile;
  SIZE sizLogResPpi;
  ULONG ulStyleSize;
  PVOID pvConsumer;
  PVOID pvProducer;
};
static_assert(sizeof(FONTOBJ) == 64 && offsetof(FONTOBJ, iTTUniq) == 16 &&
              offsetof(FONTOBJ, sizLogResPpi) == 32 && offsetof(FONTOBJ, ulStyleSize) == 40 &&
              offsetof(FONTOBJ, pvConsumer) == 48);

struct GLYPHBITS {
  POINTL ptlOrigin;
  SIZEL sizlBitmap;
  BYTE aj[1];
};

union GLYPHDEF {
  GLYPHBITS* pgb;
  PATHOBJ* ppo;
};

struct GLYPHPOS {
  HGLYPH hg;
  GLYPHDEF* pgdf;
  POINTL ptl;
};
using PGLYPHPOS = GLYPHPOS*;
static_assert(sizeof(GLYPHPOS) == 24 && offsetof(GLYPHPOS, pgdf) == 8 &&
              offsetof(GLYPHPOS, ptl) == 16);

struct STROBJ {
  ULONG cGlyphs;
  FLONG flAccel;
  ULONG ulCharInc;
  RECTL rclBkGround;
  GLYPHPOS* pgp;
  LPWSTR pwszOrg;
};
static_assert(sizeof(STROBJ) == 48 && offsetof(STROBJ, rclBkGround) == 12 &&
              offsetof(STROBJ, pgp) == 32 && offsetof(STROBJ, pwszOrg) == 40);

struct PANOSE {
  BYTE bFamilyType;
  BYTE bSerifStyle;
  BYTE bWeight;
  BYTE bProportion;
  BYTE bContrast;
  BYTE bStrokeVariation;
  BYTE bArmStyle;
  BYTE bLetterform;
  BYTE bMidline;
  BYTE bXHeight;
};
static_assert(sizeof(PANOSE) == 10);

struct IFIMETRICS {
  ULONG cjThis;
  ULONG cjIfiExtra;
  PTRDIFF dpwszFamilyName;
  PTRDIFF dpwszStyleName;
  PTRDIFF dpwszFaceName;
  PTRDIFF dpwszUniqueName;
  PTRDIFF dpFontSim;
  LONG lEmbedId;
  LONG lItalicAngle;
  LONG lCharBias;
  PTRDIFF dpCharSets;
  BYTE jWinCharSet;
  BYTE jWinPitchAndFamily;
  USHORT usWinWeight;
  ULONG flInfo;
  USHORT fsSelection;
  USHORT fsType;
  FWORD fwdUnitsPerEm;
  FWORD fwdLowestPPEm;
  FWORD fwdWinAscender;
  FWORD fwdWinDescender;
  FWORD fwdMacAscender;
  FWORD fwdMacDescender;
  FWORD fwdMacLineGap;
  FWORD fwdTypoAscender;
  FWORD fwdTypoDescender;
  FWORD fwdTypoLineGap;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  FWORD fwdCapHeight;
  FWORD fwdXHeight;
  FWORD fwdSubscriptXSize;
  FWORD fwdSubscriptYSize;
  FWORD fwdSubscriptXOffset;
  FWORD fwdSubscriptYOffset;
  FWORD fwdSuperscriptXSize;
  FWORD fwdSuperscriptYSize;
  FWORD fwdSuperscriptXOffset;
  FWORD fwdSuperscriptYOffset;
  FWORD fwdUnderscoreSize;
  FWORD fwdUnderscorePosition;
  FWORD fwdStrikeoutSize;
  FWORD fwdStrikeoutPosition;
  BYTE chFirstChar;
  BYTE chLastChar;
  BYTE chDefaultChar;
  BYTE chBreakChar;
  WCHAR wcFirstChar;
  WCHAR wcLastChar;
  WCHAR wcDefaultChar;
  WCHAR wcBreakChar;
  POINTL ptlBaseline;
  POINTL ptlAspect;
  POINTL ptlCaret;
  RECTL rclFontBox;
  BYTE achVendId[4];
  ULONG cKerningPairs;
  ULONG ulPanoseCulture;
  PANOSE panose;
  PVOID Align;  // the 64-bit record ends on a pointer boundary
};
using PIFIMETRICS = IFIMETRICS*;
static_assert(sizeof(IFIMETRICS) == 192 && offsetof(IFIMETRICS, jWinCharSet) == 44 &&
              offsetof(IFIMETRICS, fwdUnitsPerEm) == 56 &&
              offsetof(IFIMETRICS, chFirstChar) == 108 &&
              offsetof(IFIMETRICS, ptlBaseline) == 120 && offsetof(IFIMETRICS, rclFontBox) == 144 &&
              offsetof(IFIMETRICS, panose) == 172);

struct FD_XFORM {
  FLOATL eXX;
  FLOATL eXY;
  FLOATL eYX;
  FLOATL eYY;
};
static_assert(sizeof(FD_XFORM) == 16);

struct FD_DEVICEMETRICS {
  FLONG flRealizedType;
  POINTE pteBase;
  POINTE pteSide;
  LONG lD;
  FIX fxMaxAscender;
  FIX fxMaxDescender;
  POINTL ptlUnderline1;
  POINTL ptlStrikeOut;
  POINTL ptlULThickness;
  POINTL ptlSOThickness;
  ULONG cxMax;
  ULONG cyMax;
  ULONG cjGlyphMax;
  FD_XFORM fdxQuantized;
  LONG lNonLinearExtLeading;
  LONG lNonLinearIntLeading;
  LONG lNonLinearMaxCharWidth;
  LONG lNonLinearAvgCharWidth;
  LONG lMinA;
  LONG lMinC;
  LONG lMinD;
  LONG alReserved[1];
};
static_assert(sizeof(FD_DEVICEMETRICS) == 124 && offsetof(FD_DEVICEMETRICS, lD) == 20 &&
              offsetof(FD_DEVICEMETRICS, cxMax) == 64 &&
              offsetof(FD_DEVICEMETRICS, fdxQuantized) == 76);

// The 64-bit pair of FIX-like values GLYPHDATA carries (28.36 fixed point).
struct POINTQF {
  LARGE_INTEGER x;
  LARGE_INTEGER y;
};
static_assert(sizeof(POINTQF) == 16);

// One glyph as FONTOBJ_cGetGlyphs hands it out: its bits or outline, the
// advance (fxD, 28.4 along the baseline), ink extents and the advance as a
// device vector (ptqD, 28.36).
struct GLYPHDATA {
  GLYPHDEF gdf;
  HGLYPH hg;
  FIX fxD;
  FIX fxA;
  FIX fxAB;
  FIX fxInkTop;
  FIX fxInkBottom;
  RECTL rclInk;
  POINTQF ptqD;
};
static_assert(sizeof(GLYPHDATA) == 64 && offsetof(GLYPHDATA, hg) == 8 &&
              offsetof(GLYPHDATA, fxD) == 12 && offsetof(GLYPHDATA, rclInk) == 32 &&
              offsetof(GLYPHDATA, ptqD) == 48);

// A run of consecutive characters and their glyph handles.
struct WCRUN {
  WCHAR wcLow;
  USHORT cGlyphs;
  HGLYPH* phg;  // null: the handles are the characters themselves
};
static_assert(sizeof(WCRUN) == 16 && offsetof(WCRUN, phg) == 8);

struct FD_GLYPHSET {
  ULONG cjThis;
  FLONG flAccel;  // GS_*
  ULONG cGlyphsSupported;
  ULONG cRuns;
  WCRUN awcrun[1];
};
using PFD_GLYPHSET = FD_GLYPHSET*;
static_assert(sizeof(FD_GLYPHSET) == 32 && offsetof(FD_GLYPHSET, awcrun) == 16);

struct FD_KERNINGPAIR {
  WCHAR wcFirst;
  WCHAR wcSecond;
  FWORD fwdKern;
};
static_assert(sizeof(FD_KERNINGPAIR) == 6);

struct FD_GLYPHATTR {
  ULONG cjThis;
  ULONG cGlyphs;
  ULONG iMode;
  BYTE aGlyphAttr[1];  // one bit a glyph: set when the glyph is turned
};
using PFD_GLYPHATTR = FD_GLYPHATTR*;
static_assert(sizeof(FD_GLYPHATTR) == 16 && offsetof(FD_GLYPHATTR, aGlyphAttr) == 12);

// What the simulations of a face change (IFIMETRICS.dpFontSim points at a
// FONTSIM whose offsets, from the FONTSIM, name three of these).
struct FONTDIFF {
  BYTE jReserved1;
  BYTE jReserved2;
  BYTE jReserved3;
  BYTE bWeight;
  USHORT usWinWeight;
  USHORT fsSelection;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  POINTL ptlCaret;
};
static_assert(sizeof(FONTDIFF) == 20 && offsetof(FONTDIFF, ptlCaret) == 12);

struct FONTSIM {
  PTRDIFF dpBold;
  PTRDIFF dpItalic;
  PTRDIFF dpBoldItalic;
};
static_assert(sizeof(FONTSIM) == 12);

struct FONTINFO {
  ULONG cjThis;
  FLONG flCaps;  // FO_DEVICE_FONT, FO_OUTLINE_CAPABLE
  ULONG cGlyphsSupported;
  ULONG cjMaxGlyph1;
  ULONG cjMaxGlyph4;
  ULONG cjMaxGlyph8;
  ULONG cjMaxGlyph32;
};
using PFONTINFO = FONTINFO*;
static_assert(sizeof(FONTINFO) == 28);

// The header DocumentPropertiesW hands DrvDocumentPropertySheets when no
// property sheet is shown.
struct DOCUMENTPROPERTYHEADER {
  WORD cbSize;
  WORD Reserved;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
  PDEVMODEW pdmIn;
  PDEVMODEW pdmOut;
  DWORD cbOut;
  DWORD fMode;
};
using PDOCUMENTPROPERTYHEADER = DOCUMENTPROPERTYHEADER*;
static_assert(sizeof(DOCUMENTPROPERTYHEADER) == 48 &&
              offsetof(DOCUMENTPROPERTYHEADER, hPrinter) == 8 &&
              offsetof(DOCUMENTPROPERTYHEADER, cbOut) == 40 &&
              offsetof(DOCUMENTPROPERTYHEADER, fMode) == 44);

// What the spooler hands DevQueryPrintEx: the job's DEVMODE and a buffer
// for the reason a job cannot print.
struct DEVQUERYPRINT_INFO {
  WORD cbSize;
  WORD Level;
  HANDLE hPrinter;
  DEVMODEW* pDevMode;
  LPWSTR pszErrorStr;
  DWORD cchErrorStr;
  DWORD cchNeeded;
};
using PDEVQUERYPRINT_INFO = DEVQUERYPRINT_INFO*;
static_assert(sizeof(DEVQUERYPRINT_INFO) == 40 && offsetof(DEVQUERYPRINT_INFO, hPrinter) == 8 &&
              offsetof(DEVQUERYPRINT_INFO, pszErrorStr) == 24 &&
              offsetof(DEVQUERYPRINT_INFO, cchNeeded) == 36);

// What the spooler hands DrvUpgradePrinter at level 1.
struct DRIVER_UPGRADE_INFO_1 {
  LPWSTR pPrinterName;
  LPWSTR pOldDriverDirectory;
};
static_assert(sizeof(DRIVER_UPGRADE_INFO_1) == 16);

// The property-sheet record of the common property-sheet UI; only its
// pointer passes through here.
struct PROPSHEETUI_INFO;
using PPROPSHEETUI_INFO = PROPSHEETUI_INFO*;

// Entry points a graphics library offers through its table --------------

using PFN_DrvEnableDriver = BOOL (*)(ULONG engine_version, ULONG size, DRVENABLEDATA* data);
using PFN_DrvDisableDriver = void (*)();
using PFN_DrvEnablePDEV = DHPDEV (*)(DEVMODEW* devmode, LPWSTR log_address, ULONG pattern_count,
                                     HSURF* patterns, ULONG gdiinfo_size, ULONG* gdiinfo,
                                     ULONG devinfo_size, DEVINFO* devinfo, HDEV hdev,
                                     LPWSTR device_name, HANDLE printer);
using PFN_DrvCompletePDEV = void (*)(DHPDEV pdev, HDEV hdev);
using PFN_DrvResetPDEV = BOOL (*)(DHPDEV old_pdev, DHPDEV new_pdev);
using PFN_DrvDisablePDEV = void (*)(DHPDEV pdev);
using PFN_DrvEnableSurface = HSURF (*)(DHPDEV pdev);
using PFN_DrvDisableSurface = void (*)(DHPDEV pdev);
using PFN_DrvStartDoc = BOOL (*)(SURFOBJ* surface, LPWSTR doc_name, DWORD job_id);
using PFN_DrvEndDoc = BOOL (*)(SURFOBJ* surface, FLONG flags);
using PFN_DrvStartPage = BOOL (*)(SURFOBJ* surface);
using PFN_DrvSendPage = BOOL (*)(SURFOBJ* surface);
using PFN_DrvEscape = ULONG (*)(SURFOBJ* surface, ULONG escape, ULONG in_size, PVOID in,
                                ULONG out_size, PVOID out);
using PFN_DrvBitBlt = BOOL (*)(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                               XLATEOBJ* xlate, RECTL* target_rect, POINTL* source_point,
                               POINTL* mask_point, BRUSHOBJ* brush, POINTL* brush_origin,
                               ROP4 rop4);
using PFN_DrvCopyBits = BOOL (*)(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                                 RECTL* target_rect, POINTL* source_point);
using PFN_DrvStretchBlt = BOOL (*)(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                                   XLATEOBJ* xlate, COLORADJUSTMENT* adjustment,
                                   POINTL* halftone_origin, RECTL* target_rect, RECTL* source_rect,
                                   POINTL* mask_point, ULONG mode);
using PFN_DrvStretchBltROP = BOOL (*)(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask,
                                      CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT* adjustment,
                                      POINTL* halftone_origin, RECTL* target_rect,
                                      RECTL* source_rect, POINTL* mask_point, ULONG mode,
                                      BRUSHOBJ* brush, ROP4 rop4);
using PFN_DrvStrokePath = BOOL (*)(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                                   BRUSHOBJ* brush, POINTL* brush_origin, LINEATTRS* line, MIX mix);
using PFN_DrvFillPath = BOOL (*)(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                                 POINTL* brush_origin, MIX mix, FLONG options);
using PFN_DrvStrokeAndFillPath = BOOL (*)(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip,
                                          XFORMOBJ* xform, BRUSHOBJ* stroke_brush, LINEATTRS* line,
                                          BRUSHOBJ* fill_brush, POINTL* brush_origin, MIX fill_mix,
                                          FLONG options);
using PFN_DrvRealizeBrush = BOOL (*)(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern,
                                     SURFOBJ* mask, XLATEOBJ* xlate, ULONG hatch);
using PFN_DrvTextOut = BOOL (*)(SURFOBJ* surface, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip,
                                RECTL* extra, RECTL* opaque, BRUSHOBJ* fore, BRUSHOBJ* opaque_brush,
                                POINTL* origin, MIX mix);
using PFN_DrvGetGlyphMode = ULONG (*)(DHPDEV pdev, FONTOBJ* font);

using PFN_DrvQueryFont = PIFIMETRICS (*)(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG_PTR* id);
using PFN_DrvQueryFontTree = PVOID (*)(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG mode,
                                       ULONG_PTR* id);
using PFN_DrvQueryFontData = LONG (*)(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH glyph,
                                      GLYPHDATA* data, PVOID buffer, ULONG size);
using PFN_DrvQueryAdvanceWidths = BOOL (*)(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs,
                                           PVOID widths, ULONG count);
using PFN_DrvDestroyFont = void (*)(FONTOBJ* font);

// Entry points of a printer's user-interface library.
using PFN_DrvDocumentEvent = int (*)(HANDLE printer, HDC hdc, int event, ULONG in_size, PVOID in,
                                     ULONG out_size, PVOID out);
using PFN_DrvDocumentPropertySheets = LONG (*)(PPROPSHEETUI_INFO info, LPARAM lparam);
using PFN_DrvDeviceCapabilities = DWORD (*)(HANDLE printer, PWSTR device_name, WORD capability,
                                            PVOID output, PDEVMODEW devmode);
using PFN_DrvPrinterEvent = BOOL (*)(LPWSTR printer_name, int event, DWORD flags, LPARAM lparam);

// Engine services ----------------------------------------------------------
// Called by a graphics library on the objects GDI handed it. Each answers
// as documented; a bad argument answers FALSE/null/0 and sets
// ERROR_INVALID_PARAMETER.

extern "C" {

// A surface the driver draws itself (STYPE_DEVICE), of the given size and
// compatible format; null on a bad format or size.
VORN_API HSURF WINAPI EngCreateDeviceSurface(DHSURF dhsurf, SIZEL size, ULONG format);

// Ties a surface to the device of a PDEV with the drawing calls the driver
// hooks. The surface then reports the PDEV in dhpdev and hdev.
VORN_API BOOL WINAPI EngAssociateSurface(HSURF surface, HDEV hdev, FLONG hooks);

// Removes a surface or bitmap (and the pixels the engine owns for it).
VORN_API BOOL WINAPI EngDeleteSurface(HSURF surface);

// An engine bitmap (STYPE_BITMAP). `width` is the bytes of one row (0 lets
// the engine choose, rows aligned to 4 bytes); with `bits` the caller's
// memory is used and must outlive the bitmap. BMF_TOPDOWN makes the first
// row the top one; otherwise pvScan0 is the last row and lDelta negative.
VORN_API HBITMAP WINAPI EngCreateBitmap(SIZEL size, LONG width, ULONG format, FLONG flags,
                                        PVOID bits);

// The SURFOBJ of a surface or bitmap handle; EngUnlockSurface releases it.
VORN_API SURFOBJ* WINAPI EngLockSurface(HSURF surface);
VORN_API void WINAPI EngUnlockSurface(SURFOBJ* surface);

// A palette: PAL_INDEXED with `count` colours (0x00BBGGRR entries),
// PAL_BITFIELDS with the three masks, PAL_RGB or PAL_BGR.
VORN_API HPALETTE WINAPI EngCreatePalette(ULONG mode, ULONG count, ULONG* colors, FLONG red,
                                          FLONG green, FLONG blue);
VORN_API BOOL WINAPI EngDeletePalette(HPALETTE palette);

// Fills a rectangle of an engine bitmap with a colour of its format. On a
// device surface the driver is asked to do it (DrvBitBlt with a solid
// brush), when it hooks blits.
VORN_API BOOL WINAPI EngEraseSurface(SURFOBJ* surface, RECTL* rect, ULONG color);

// The engine's own blit: the full ROP4 on engine bitmaps, split into
// calls the driver can take on a device surface (see the top of this file).
VORN_API BOOL WINAPI EngBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                               XLATEOBJ* xlate, RECTL* target_rect, POINTL* source_point,
                               POINTL* mask_point, BRUSHOBJ* brush, POINTL* brush_origin,
                               ROP4 rop4);
VORN_API BOOL WINAPI EngCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                                 RECTL* target_rect, POINTL* source_point);

// Frees a path the engine gave out (CLIPOBJ_ppoGetPath).
VORN_API void WINAPI EngDeletePath(PATHOBJ* path);

// Clip enumeration: starts it and answers the rectangle count (0xFFFFFFFF
// when more than `limit`); each bEnum fills one ENUMRECTS of at most
// (size - 4) / 16 rectangles and answers TRUE while more remain.
VORN_API ULONG WINAPI CLIPOBJ_cEnumStart(CLIPOBJ* clip, BOOL all, ULONG type, ULONG direction,
                                         ULONG limit);
VORN_API BOOL WINAPI CLIPOBJ_bEnum(CLIPOBJ* clip, ULONG size, ULONG* rects);
// The clip region as a path in device space (28.4); free with EngDeletePath.
VORN_API PATHOBJ* WINAPI CLIPOBJ_ppoGetPath(CLIPOBJ* clip);

// Path enumeration: one subpath per call, bEnum answers TRUE while more remain.
VORN_API void WINAPI PATHOBJ_vEnumStart(PATHOBJ* path);
VORN_API BOOL WINAPI PATHOBJ_bEnum(PATHOBJ* path, PATHDATA* data);
VORN_API void WINAPI PATHOBJ_vGetBounds(PATHOBJ* path, PRECTFX bounds);

// World-to-device transform of a stroke: the matrix (answering GX_*) and
// applying it to points (XF_LTOL on POINTL, XF_LTOFX from POINTL to
// POINTFIX, the inverses back).
VORN_API ULONG WINAPI XFORMOBJ_iGetXform(XFORMOBJ* xform, XFORML* matrix);
VORN_API BOOL WINAPI XFORMOBJ_bApplyXform(XFORMOBJ* xform, ULONG mode, ULONG count, PVOID in,
                                          PVOID out);

// A source colour (index or RGB value) in the target's format.
VORN_API ULONG WINAPI XLATEOBJ_iXlate(XLATEOBJ* xlate, ULONG color);
// Copies the source (XO_SRCPALETTE) or target palette; answers the count.
VORN_API ULONG WINAPI XLATEOBJ_cGetPalette(XLATEOBJ* xlate, ULONG which, ULONG count,
                                           ULONG* colors);

// The driver's realisation of a brush: room for it (owned by the engine,
// freed with the brush), and the realisation, made on demand through
// DrvRealizeBrush; null for a solid brush or when realising failed.
VORN_API PVOID WINAPI BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* brush, ULONG size);
VORN_API PVOID WINAPI BRUSHOBJ_pvGetRbrush(BRUSHOBJ* brush);
// The brush's colour as the application gave it (0x00BBGGRR); 0xFFFFFFFF
// for a pattern brush.
VORN_API ULONG WINAPI BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* brush);

// Fonts and strings (see the top of <platform/win/gdi_text.h> for how text
// reaches a driver). A FONTOBJ and what its services answer live as long
// as the device context's realisation of the font; a STROBJ for one
// DrvTextOut call.

// Glyph data of one handle (cGlyph is taken as 1): FO_GLYPHBITS gives the
// glyph's 1-bit bitmap (rows of whole bytes, top row first, origin relative
// to the glyph's position), FO_PATHOBJ its outline in device space 28.4
// relative to the glyph's position. *glyph points at data valid until the
// next call on the same font. Answers 1, or 0 for a bad handle or mode.
VORN_API ULONG WINAPI FONTOBJ_cGetGlyphs(FONTOBJ* font, ULONG mode, ULONG count, HGLYPH* handles,
                                         PVOID* glyph);
// The notional-to-device transform of the font (notional y pointing down:
// upright text has positive eM11 and eM22).
VORN_API XFORMOBJ* WINAPI FONTOBJ_pxoGetXform(FONTOBJ* font);
VORN_API PIFIMETRICS WINAPI FONTOBJ_pifi(FONTOBJ* font);
VORN_API PFD_GLYPHSET WINAPI FONTOBJ_pfdg(FONTOBJ* font);
VORN_API PFD_GLYPHATTR WINAPI FONTOBJ_pQueryGlyphAttrs(FONTOBJ* font, ULONG mode);
// The bytes of the font file (a collection whole); null for fonts without
// a file (device fonts). *size gets the byte count.
VORN_API PVOID WINAPI FONTOBJ_pvTrueTypeFontFile(FONTOBJ* font, ULONG* size);
// Every glyph handle of the font; with a null array only the count.
VORN_API ULONG WINAPI FONTOBJ_cGetAllGlyphHandles(FONTOBJ* font, HGLYPH* handles);
VORN_API void WINAPI FONTOBJ_vGetInfo(FONTOBJ* font, ULONG size, FONTINFO* info);

// Glyph positions of a string: vEnumStart rewinds; bEnum hands out the
// next batch (count and GLYPHPOS array, with pgdf filled as the font's glyph
// mode says) and answers TRUE while more batches follow. When pgp of the
// STROBJ is set, the whole string is one batch.
VORN_API void WINAPI STROBJ_vEnumStart(STROBJ* str);
VORN_API BOOL WINAPI STROBJ_bEnum(STROBJ* str, ULONG* count, PGLYPHPOS* positions);
VORN_API BOOL WINAPI STROBJ_bEnumPositionsOnly(STROBJ* str, ULONG* count, PGLYPHPOS* positions);
VORN_API DWORD WINAPI STROBJ_dwGetCodePage(STROBJ* str);

// A glyph set whose handles are the codes first..first+count-1 of a code
// page (0: the ANSI code page), keyed by the Unicode character of each
// code; codes without a character are left out. Free with EngFreeMem.
VORN_API FD_GLYPHSET* WINAPI EngComputeGlyphSet(INT code_page, INT first, INT count);

// Memory of the engine for drivers (FL_ZERO_MEMORY zero-fills).
#define FL_ZERO_MEMORY 0x00000001
VORN_API PVOID WINAPI EngAllocMem(ULONG flags, ULONG size, ULONG tag);
VORN_API void WINAPI EngFreeMem(PVOID block);

// A resource of a module mapped as data (or loaded): its bytes and size;
// null with *size 0 when missing. The bytes live as long as the module.
VORN_API PVOID WINAPI EngFindResource(HANDLE module, int name, int type, PULONG size);

// Conversions in the ANSI code page. Sizes are in bytes on both sides; the
// output is not terminated; *written gets the bytes written.
VORN_API void WINAPI EngUnicodeToMultiByteN(LPSTR out, ULONG out_size, PULONG written,
                                            PWSTR text, ULONG text_size);
VORN_API void WINAPI EngMultiByteToUnicodeN(LPWSTR out, ULONG out_size, PULONG written,
                                            LPSTR text, ULONG text_size);

}  // extern "C"
