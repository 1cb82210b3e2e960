// PCL XL operator emitters, one per operator the driver writes, named after
// the operator. Each writes its attributes in a fixed order, the operator,
// then any embedded data. Emitters that set graphics state consult the
// Pdev's XlStateCache (xl_cache.h) and write nothing when the printer
// already has the state asked for.
//
// Every emitter answers 0 on success (also when the cache made it write
// nothing) and -1 when a write failed or an argument is unusable. The cache
// is updated only after the whole operator was written, except that a
// colour-space change forgets the brush and pen, a page transform forgets
// the clip, and the font fields are held before they are written.
#pragma once

#include <platform/win32.h>

struct Pdev;

// ---- Colour, brush and pen -------------------------------------------------

int xl_SetColorSpace(Pdev* pdev, BYTE colorSpace);
// The palette is written zero-padded to the next palette size of its space
// (eRGB: 6, 48 or 768 bytes; others 2, 16 or 256); a longer one is refused
// with -1 and nothing is written.
int xl_SetColorSpacePalette(Pdev* pdev, BYTE colorSpace, BYTE paletteDepth, DWORD paletteLength,
                            const BYTE* palette);

int xl_SetBrushSourceNull(Pdev* pdev);
int xl_SetBrushSourceGray(Pdev* pdev, BYTE gray);
int xl_SetBrushSourceRgb(Pdev* pdev, BYTE r, BYTE g, BYTE b);
// Selects a raster pattern already defined. PatternOrigin is written when
// either coordinate is non-zero, NewDestinationSize when both are non-zero.
int xl_SetBrushSourcePattern(Pdev* pdev, SHORT patternId, SHORT originX, SHORT originY,
                             WORD destWidth, WORD destHeight);
int xl_SetPenSourceNull(Pdev* pdev);
int xl_SetPenSourceGray(Pdev* pdev, BYTE gray);
int xl_SetPenSourceRgb(Pdev* pdev, BYTE r, BYTE g, BYTE b);
int xl_SetPenSourcePattern(Pdev* pdev, SHORT patternId, SHORT originX, SHORT originY,
                           WORD destWidth, WORD destHeight);

// A raster pattern made the brush or pen: colour space, pattern definition,
// its data in one block and the selection, left out when the printer holds
// the same pattern as the current source already.
struct XlRastPattern {
  BYTE colorSpace;
  BYTE paletteDepth;
  DWORD paletteLength;  // 0: no palette
  const BYTE* palette;
  BYTE colorMapping;
  BYTE colorDepth;
  WORD sourceWidth;
  WORD sourceHeight;
  WORD destWidth;
  WORD destHeight;
  SHORT patternId;  // PatternDefineID, then PatternSelectID
  BYTE persistence;
  BYTE compressMode;
  BYTE padBytes;  // PadBytesMultiple; 0 and 4 are not written
  DWORD dataLength;
  const BYTE* data;
  SHORT originX;  // PatternOrigin of the selection
  SHORT originY;
};
int xl_SetBrushRastPattern(Pdev* pdev, const XlRastPattern* pattern);
int xl_SetPenRastPattern(Pdev* pdev, const XlRastPattern* pattern);

// ---- Line and paint attributes ------------------------------------------------

int xl_SetFillMode(Pdev* pdev, BYTE fillMode);
// Written as a ubyte below 256, else as a uint16.
int xl_SetMiterLimit(Pdev* pdev, WORD miterLength);
// The printer takes whole limits only: the nearest whole number, at least 1
// and at most 65535, goes to xl_SetMiterLimit.
int xl_SetMiterLimitReal(Pdev* pdev, FLOAT miterLength);
int xl_SetLineCap(Pdev* pdev, BYTE lineCap);
int xl_SetLineJoin(Pdev* pdev, BYTE lineJoin);
int xl_SetLineDashSolid(Pdev* pdev);
// `count` dash entries, 1 to 20 (more: -1, nothing written); DashOffset is
// written when non-zero, as sint16 when negative.
int xl_SetLineDash(Pdev* pdev, WORD count, const WORD* dashes, SHORT offset);
int xl_SetPenWidth(Pdev* pdev, WORD penWidth);
int xl_SetPatternTxMode(Pdev* pdev, BYTE txMode);
int xl_SetSourceTxMode(Pdev* pdev, BYTE txMode);
int xl_SetROP(Pdev* pdev, BYTE rop3);

// ---- Clip ---------------------------------------------------------------------

int xl_SetClipReplace(Pdev* pdev, BYTE clipRegion);
// The rectangle in device units; written inside a coordinate fit of its
// corners.
int xl_SetClipRectangle(Pdev* pdev, BYTE clipRegion, const RECTL* rect);
int xl_SetClipToPage(Pdev* pdev);
int xl_SetClipMode(Pdev* pdev, BYTE clipMode);

// ---- Paths --------------------------------------------------------------------

// Device points, each written inside a coordinate fit.
int xl_SetCursor(Pdev* pdev, LONG x, LONG y);
int xl_LinePath(Pdev* pdev, LONG x, LONG y);
int xl_Ellipse(Pdev* pdev, const RECTL* box);
int xl_Rectangle(Pdev* pdev, const RECTL* box);
int xl_NewPath(Pdev* pdev);
int xl_CloseSubPath(Pdev* pdev);
int xl_PaintPath(Pdev* pdev);

// A packed point list (xl_points.h) as LinePath or LineRelPath, BezierPath
// or BezierRelPath: NumberOfPoints, PointType, then the points as embedded
// data of `length` bytes.
int xl_LinePathData(Pdev* pdev, WORD count, BYTE pointType, BOOL relative, DWORD length,
                    const BYTE* points);
int xl_BezierPathData(Pdev* pdev, WORD count, BYTE pointType, BOOL relative, DWORD length,
                      const BYTE* points);

// Any number of device points as LinePath operators, in chunks that each
// fit one point list. With a current point (in/out) the chunks may be sent
// relative to it. xl_BezierPath takes whole curves: `count` must be a
// multiple of three.
int xl_LinePathPoints(Pdev* pdev, DWORD count, const POINTL* points, POINTL* current);
int xl_BezierPath(Pdev* pdev, DWORD count, const POINTL* points, POINTL* current);

// ---- Images and raster patterns -------------------------------------------

int xl_BeginImage(Pdev* pdev, BYTE colorMapping, BYTE colorDepth, WORD sourceWidth,
                  WORD sourceHeight, WORD destWidth, WORD destHeight);
// ReadImage and the length of the data that must follow (xl_WriteImageData).
// PadBytesMultiple is written unless it is 0 or 4.
int xl_ReadImage(Pdev* pdev, WORD startLine, WORD blockHeight, BYTE compressMode, BYTE padBytes,
                 DWORD dataLength);
int xl_WriteImageData(Pdev* pdev, DWORD length, const BYTE* data);
int xl_EndImage(Pdev* pdev);
int xl_BeginRastPattern(Pdev* pdev, BYTE colorMapping, BYTE colorDepth, WORD sourceWidth,
                        WORD sourceHeight, WORD destWidth, WORD destHeight, SHORT patternId,
                        BYTE persistence);
int xl_ReadRastPattern(Pdev* pdev, WORD startLine, WORD blockHeight, BYTE compressMode,
                       BYTE padBytes, DWORD dataLength);
int xl_ReadRastPatternData(Pdev* pdev, WORD startLine, WORD blockHeight, BYTE compressMode,
                           BYTE padBytes, DWORD dataLength, const BYTE* data);
int xl_EndRastPattern(Pdev* pdev);

// ---- Fonts and text -------------------------------------------------------------

// Font names are NUL-terminated byte strings, written without the NUL.
int xl_BeginFontHeader(Pdev* pdev, const char* fontName);
int xl_ReadFontHeader(Pdev* pdev, WORD length, const BYTE* data);
int xl_EndFontHeader(Pdev* pdev);
int xl_BeginChar(Pdev* pdev, const char* fontName);
// CharDataSize as uint16, as uint32 only when larger.
int xl_ReadChar(Pdev* pdev, WORD charCode, DWORD dataSize, const BYTE* data);
int xl_EndChar(Pdev* pdev);
int xl_RemoveFont(Pdev* pdev, const char* fontName);

int xl_SetFont(Pdev* pdev, const char* fontName, FLOAT charSize, WORD symbolSet);
// The angle is reduced by whole turns into -360..360 first; a negative one
// is written as sint16.
int xl_SetCharAngle(Pdev* pdev, SHORT angle);
int xl_SetCharScale(Pdev* pdev, FLOAT x, FLOAT y);
int xl_SetCharShear(Pdev* pdev, FLOAT x, FLOAT y);
// Taken into 0..1.
int xl_SetCharBoldValue(Pdev* pdev, FLOAT bold);
// Only the first mode is written: the printer takes one.
int xl_SetCharSubMode(Pdev* pdev, WORD count, const BYTE* modes);
int xl_SetCharAttributes(Pdev* pdev, BYTE writingMode);
// `count` characters; each spacing array, when given, has as many entries.
int xl_Text(Pdev* pdev, WORD count, const WORD* chars, const SHORT* xSpacing,
            const SHORT* ySpacing);

// ---- Page transforms and graphics states -----------------------------------

int xl_SetPageDefaultCTM(Pdev* pdev);
int xl_SetPageOrigin(Pdev* pdev, SHORT x, SHORT y);
// The angle is reduced by whole turns into -360..360 first.
int xl_SetPageRotation(Pdev* pdev, LONG angle);
int xl_SetPageScale(Pdev* pdev, FLOAT x, FLOAT y);
int xl_PushGS(Pdev* pdev);
int xl_PopGS(Pdev* pdev);

// ---- Session, data source, pages and comments ---------------------------------

int xl_BeginSession(Pdev* pdev, WORD unitsX, WORD unitsY, BYTE measure, BYTE errorReport);
int xl_EndSession(Pdev* pdev);
int xl_OpenDataSource(Pdev* pdev, BYTE sourceType, BYTE dataOrg);
int xl_CloseDataSource(Pdev* pdev);

// The attributes of BeginPage. A value with bit 15 set is left out; a
// MediaSize with bit 15 set selects the custom size instead.
inline constexpr WORD kXlOmit = 0x8000;
struct XlPageSetup {
  BYTE orientation;
  WORD mediaSource;
  WORD mediaSize;
  FLOAT customWidth;  // CustomMediaSize, when mediaSize has bit 15 set
  FLOAT customHeight;
  BYTE customUnits;       // CustomMediaSizeUnits
  const char* mediaType;  // NUL-terminated; none or empty: not written
  WORD mediaDestination;
  WORD simplexPageMode;
  WORD duplexPageMode;
  WORD duplexPageSide;  // considered only when duplexPageMode is written
};
int xl_BeginPage(Pdev* pdev, const XlPageSetup* setup);
// PageCopies is written when `copies` is not 0.
int xl_EndPage(Pdev* pdev, WORD copies);

// A Comment holding the bytes of a NUL-terminated text.
int xl_Comment(Pdev* pdev, const char* text);
// "QVPC=%02d" with the low byte of the number.
int xl_CommentQvpc(Pdev* pdev, int number);
// "QVSR=%02d" with (first | second << 2), each flag taken as 0 or 1.
int xl_CommentQvsr(Pdev* pdev, int first, int second);
// "QVCC=00".
int xl_CommentQvcc(Pdev* pdev);
