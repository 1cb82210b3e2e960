// Fonts and text on a device context.
//
// Fonts. The font table holds the faces installed on the machine (read
// through fontconfig: TrueType and OpenType files, the Debian packages of
// scripts/install-deps among them) and the faces an application added from
// memory (AddFontMemResourceEx), which only this process sees and which are
// not enumerated. A logical font takes the face whose family equals its
// face name (case ignored); a face name the table lacks takes the first
// installed family fontconfig names as its metric-compatible stand-in
// ("Arial" becomes the Liberation family), and any other name one of the
// DejaVu families (serif faces the serif family, fixed-pitch faces the
// monospaced one, the rest the sans family). Weight and italic pick the
// face of the family nearest to them; what the family lacks is simulated
// (FO_SIM_BOLD, FO_SIM_ITALIC). GetTextFaceW answers the family used.
//
// Device fonts. On a printer (or information) context whose driver reports
// fonts of its own (DEVINFO cFonts), GDI asks the driver for each face
// (DrvQueryFont 1..cFonts) and its glyph set (DrvQueryFontTree
// QFT_GLYPHSET). The enumerations list them first, as DEVICE_FONTTYPE, by
// family (by face name where installed faces answer the family name: a
// printer font of family "Arial" leaves "Arial" to TrueType); a logical
// font naming a device font so (case ignored; the nearest in weight and
// slant among a family's faces), or by its face name, takes it unless
// lfOutPrecision is OUT_TT_ONLY_PRECIS. Its metrics are
// the driver's IFIMETRICS, its widths the driver's answers
// (DrvQueryAdvanceWidths, else DrvQueryFontData's glyph data), its glyphs
// the driver's handles; DrvTextOut gets a FONTOBJ with FO_TYPE_DEVICE and
// iFace, no font file and no glyph images. When the driver refuses the
// text the engine draws the characters in the installed face standing in
// for it.
//
// Text. Every output is recorded on the device context: the control side
// (<platform/control/gdi.h>, ctl::TextOutputs) hands the record out.
// The baseline turns by lfEscapement (tenths of degrees, counterclockwise)
// and, in GM_ADVANCED, the glyphs follow the world transform too; in
// GM_COMPATIBLE they stay upright whatever the mapping's signs.
//
// On a printer context the text reaches the graphics driver as Windows
// hands it: when the surface hooks HOOK_TEXTOUT, DrvTextOut gets a STROBJ
// (glyph handles and device positions, the string, SO_ flags, the
// background box), a FONTOBJ of the realised font (FONTOBJ_* services),
// the clip, the text colour as the foreground brush and, for ETO_OPAQUE or
// OPAQUE background mode, the opaque rectangle with the background brush
// (prclExtra is always null). When the surface does not hook it, or
// DrvTextOut answers FALSE, the engine draws the glyphs itself: as one
// filled path through DrvFillPath when the surface hooks HOOK_FILLPATH and
// the driver's DrvGetGlyphMode answers FO_PATHOBJ, otherwise as the pixels
// the glyphs cover, painted with the text colour through the blit road
// (DrvBitBlt, see <platform/win/ddi.h>); the opaque rectangle goes first the
// same way. Underline and strike-out are drawn by the engine after the
// glyphs as filled rectangles in the text colour, on either road.
//
// On a memory bitmap the engine draws without antialiasing: the
// background (ETO_OPAQUE rectangle, or the run's cell in OPAQUE mode),
// then the glyph outlines at their advances, cut by ETO_CLIPPED's
// rectangle and the clip region.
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
#define FF_SCRIPT (4 << 4)
#define FF_DECORATIVE (5 << 4)
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_MEDIUM 500
#define FW_EXTRABOLD 800
#define FW_HEAVY 900
// Output precision of LOGFONTW: only TrueType faces, never a device font.
#define OUT_TT_ONLY_PRECIS 7

// Character sets (LOGFONTW.lfCharSet).
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define HANGUL_CHARSET 129
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define OEM_CHARSET 255
#define GREEK_CHARSET 161
#define TURKISH_CHARSET 162
#define VIETNAMESE_CHARSET 163
#define HEBREW_CHARSET 177
#define ARABIC_CHARSET 178
#define BALTIC_CHARSET 186
#define RUSSIAN_CHARSET 204
#define THAI_CHARSET 222
#define EASTEUROPE_CHARSET 238

// Font types of the enumeration callbacks, and TEXTMETRICW.tmPitchAndFamily.
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define TMPF_DEVICE 0x08
#define NTM_ITALIC 0x00000001
#define NTM_BOLD 0x00000020
#define NTM_REGULAR 0x00000040
#define NTM_PS_OPENTYPE 0x00020000
#define NTM_TT_OPENTYPE 0x00040000
#define LF_FULLFACESIZE 64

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
#define ETO_PDY 0x2000
#define GGI_MARK_NONEXISTING_GLYPHS 0x0001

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

struct NEWTEXTMETRICW {
  TEXTMETRICW tm;  // the members of TEXTMETRICW, in its order
  DWORD ntmFlags;
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
};
static_assert(sizeof(NEWTEXTMETRICW) == 76 && offsetof(NEWTEXTMETRICW, ntmFlags) == 60);

struct FONTSIGNATURE {
  DWORD fsUsb[4];
  DWORD fsCsb[2];
};
struct NEWTEXTMETRICEXW {
  NEWTEXTMETRICW ntmTm;
  FONTSIGNATURE ntmFontSig;
};
static_assert(sizeof(NEWTEXTMETRICEXW) == 100);

struct ENUMLOGFONTW {
  LOGFONTW elfLogFont;
  WCHAR elfFullName[LF_FULLFACESIZE];
  WCHAR elfStyle[LF_FACESIZE];
};
static_assert(sizeof(ENUMLOGFONTW) == 284 && offsetof(ENUMLOGFONTW, elfStyle) == 220);

struct ENUMLOGFONTEXW {
  LOGFONTW elfLogFont;
  WCHAR elfFullName[LF_FULLFACESIZE];
  WCHAR elfStyle[LF_FACESIZE];
  WCHAR elfScript[LF_FACESIZE];
};
static_assert(sizeof(ENUMLOGFONTEXW) == 348 && offsetof(ENUMLOGFONTEXW, elfScript) == 284);

// The callback of the enumerations: the LOGFONTW is the start of an
// ENUMLOGFONTEXW and the metrics the start of a NEWTEXTMETRICEXW. A zero
// answer ends the enumeration, whose answer it becomes.
using FONTENUMPROCW = int(CALLBACK*)(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type,
                                     LPARAM lparam);

struct ABC {
  int abcA;
  UINT abcB;
  int abcC;
};
using LPABC = ABC*;
static_assert(sizeof(ABC) == 12);

struct KERNINGPAIR {
  WORD wFirst;
  WORD wSecond;
  int iKernAmount;
};
using LPKERNINGPAIR = KERNINGPAIR*;
static_assert(sizeof(KERNINGPAIR) == 8);

struct POLYTEXTW {
  int x;
  int y;
  UINT n;
  LPCWSTR lpstr;
  UINT uiFlags;
  RECT rcl;
  const int* pdx;
};
static_assert(sizeof(POLYTEXTW) == 56 && offsetof(POLYTEXTW, lpstr) == 16 &&
              offsetof(POLYTEXTW, rcl) == 28 && offsetof(POLYTEXTW, pdx) == 48);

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

// The family of the selected font (see the top of this file): the
// characters copied with the NUL (at most size - 1 of the name), or with a
// null buffer the length + 1; 0 on failure.
VORN_API int WINAPI GetTextFaceW(HDC hdc, int size, LPWSTR name);

// A, B and C spaces of characters first..last in logical units.
VORN_API BOOL WINAPI GetCharABCWidthsW(HDC hdc, UINT first, UINT last, LPABC widths);
// Advance widths of characters first..last in logical units.
VORN_API BOOL WINAPI GetCharWidth32W(HDC hdc, UINT first, UINT last, LPINT widths);
VORN_API BOOL WINAPI GetCharWidthW(HDC hdc, UINT first, UINT last, LPINT widths);
// Kerning pairs of the selected font (its 'kern' table) in logical units:
// with a null array or a count of 0 the number of pairs, else the pairs
// copied (at most count); 0 on failure.
VORN_API DWORD WINAPI GetKerningPairsW(HDC hdc, DWORD count, LPKERNINGPAIR pairs);
// Bytes of the selected font's file: table 0 the whole file (a collection
// member: the member's own file is not separable, the collection is
// answered with tag 'ttcf'), else the table of that tag (four characters,
// the first in the low byte). With a null buffer or size 0 the bytes
// there are from offset; else the bytes copied. GDI_ERROR when the table
// or the font is missing or the offset lies beyond the table.
VORN_API DWORD WINAPI GetFontData(HDC hdc, DWORD table, DWORD offset, PVOID buffer, DWORD size);
// Glyph indices of the characters; with GGI_MARK_NONEXISTING_GLYPHS a
// missing character gets 0xFFFF, else the font's default glyph 0.
VORN_API DWORD WINAPI GetGlyphIndicesW(HDC hdc, LPCWSTR text, int count, LPWORD indices,
                                       DWORD flags);

// Enumeration of the installed faces (see the top of this file). With an
// empty face name one call per family and character set (DEFAULT_CHARSET:
// every set; another: that set); with a name, one call per face of that
// family. The callback's answer 0 stops it; the last answer is returned
// (1 when nothing was enumerated).
VORN_API int WINAPI EnumFontFamiliesExW(HDC hdc, LPLOGFONTW font, FONTENUMPROCW callback,
                                        LPARAM lparam, DWORD flags);
// One call per family (family null), or per face of the named family.
VORN_API int WINAPI EnumFontFamiliesW(HDC hdc, LPCWSTR family, FONTENUMPROCW callback,
                                      LPARAM lparam);
VORN_API int WINAPI EnumFontsW(HDC hdc, LPCWSTR face, FONTENUMPROCW callback, LPARAM lparam);

// Fonts from memory: the faces of a TrueType or OpenType file, a
// collection or a bare CFF font are copied and added to this process's
// font table. Answers a handle for RemoveFontMemResourceEx and the number
// of faces in *count; null with ERROR_INVALID_PARAMETER for bytes no face
// can be read from. Fonts selected while the handle lives keep working
// after the removal; new logical fonts no longer find them.
VORN_API HANDLE WINAPI AddFontMemResourceEx(PVOID data, DWORD size, PVOID reserved, DWORD* count);
VORN_API BOOL WINAPI RemoveFontMemResourceEx(HANDLE font);

// Text output, recorded with its device origin (see the top of this file).
VORN_API BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count);
// lpDx gives the advance of each character in logical units (with
// ETO_PDY pairs of x and y advances); ETO_GLYPH_INDEX takes the text as
// glyph indices. Characters of an unpaired surrogate become the font's
// missing glyph.
VORN_API BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect,
                                 LPCWSTR text, UINT count, const INT* dx);
// Several ExtTextOutW calls; FALSE at the first that fails.
VORN_API BOOL WINAPI PolyTextOutW(HDC hdc, const POLYTEXTW* texts, int count);
// Lines break at line feeds (and at spaces with DT_WORDBREAK) unless
// DT_SINGLELINE; '&' marks a prefix unless DT_NOPREFIX. With DT_CALCRECT
// only the rectangle is set (right and bottom grow to hold the text).
// Answers the height of the text, 0 on failure. count -1: up to the NUL.
VORN_API int WINAPI DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format);
}
