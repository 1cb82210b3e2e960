// Fonts and text on a device context. Fonts are measured with real
// TrueType outlines (the DejaVu families stand in for every face: serif
// faces get the serif family, fixed-pitch faces the monospaced one, the
// rest the sans family; weight 600 and above takes the bold file, an italic
// font the oblique one), so extents and DT_CALCRECT answer real sizes.
//
// Text output is recorded on the device context: the control side
// (<platform/control/gdi.h>, ctl::TextOutputs) hands the record out. The
// driver's DrvTextOut is not called. On a memory bitmap the text is also
// drawn, without antialiasing, from the outlines of the face that measured
// it, each glyph at its measured advance, so the ink lies in the box
// GetTextExtentPoint32W and DrawTextW answer: the text colour over, in
// OPAQUE background mode, the run's cell in the background colour;
// ETO_OPAQUE fills and ETO_CLIPPED cuts to the rectangle; DrawTextW clips
// to its rectangle unless DT_NOCLIP; underline and strike-out are drawn.
// Glyphs stay upright: rotation by the world transform and lfEscapement
// are not applied to them.
//
// Hosts and drivers that draw text include this header beside
// <platform/win32.h>.
#pragma once

#include <platform/win/gdi.h>

// Weights, pitches and families of LOGFONTW.
#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE (0 << 4)
#define FF_ROMAN (1 << 4)
#define FF_SWISS (2 << 4)
#define FF_MODERN (3 << 4)
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1

// Text alignment (SetTextAlign).
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define TA_MASK (TA_BASELINE + TA_CENTER + TA_UPDATECP)
#define GDI_ERROR 0xFFFFFFFFL

// ExtTextOutW options.
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define ETO_GLYPH_INDEX 0x0010

// DrawTextW formats.
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800

struct TEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
using LPTEXTMETRICW = TEXTMETRICW*;
static_assert(sizeof(TEXTMETRICW) == 60 && offsetof(TEXTMETRICW, tmFirstChar) == 44 &&
              offsetof(TEXTMETRICW, tmItalic) == 52);

extern "C" {

// A font from its logical description. Any height is taken: negative is
// the character (em) height, positive the cell height, 0 a 12-point font;
// lfWidth 0 keeps the face's own proportions. Null with
// ERROR_INVALID_PARAMETER for a null record.
VORN_API HFONT WINAPI CreateFontIndirectW(const LOGFONTW* font);

// The LOGFONTW of a font or the LOGBRUSH of a brush; the bytes copied, or
// the record's size when buffer is null; 0 for other objects.
VORN_API int WINAPI GetObjectW(HGDIOBJ object, int size, LPVOID buffer);

VORN_API UINT WINAPI SetTextAlign(HDC hdc, UINT align);
VORN_API UINT WINAPI GetTextAlign(HDC hdc);

// Metrics and extents of the selected font, in logical units.
VORN_API BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW metrics);
VORN_API BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size);

// Text output, recorded with its device origin (see the top of this file).
VORN_API BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count);
VORN_API BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect,
                                 LPCWSTR text, UINT count, const INT* dx);
// Lines break at line feeds (and at spaces with DT_WORDBREAK) unless
// DT_SINGLELINE; '&' marks a prefix unless DT_NOPREFIX. With DT_CALCRECT
// only the rectangle is set (right and bottom grow to hold the text).
// Answers the height of the text, 0 on failure. count -1: up to the NUL.
VORN_API int WINAPI DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format);
}
