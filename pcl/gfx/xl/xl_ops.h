// PCL XL operator emitters, one per operator the driver writes, named after
// the operator. Each writes its attributes in a fixed order, the operator,
// then any embedded data. Emitters that set graphics state consult the
// writer's XlStateCache (xl_cache.h) and write nothing when the printer
// already has the state asked for.
//
// Every emitter answers 0 on success (also when the cache made it write
// nothing) and -1 when a write failed or an argument is unusable. The cache
// is updated only after the whole operator was written, except that a
// colour-space change forgets the brush and pen, a page transform forgets
// the clip, and the font fields are held before they are written.
#pragma once

#include <platform/win32.h>

struct XlWriter;

// ---- Colour, brush and pen -------------------------------------------------

int xl_SetColorSpace(XlWriter* xw, BYTE colorSpace);
// The palette is written zero-padded to the next palette size of its space
// (eRGB: 6, 48 or 768 bytes; others 2, 16 or 256); a longer one is refused
// with -1 and nothing is written.
int xl_SetColorSpacePalette(XlWriter* xw, BYTE colorSpace, BYTE paletteDepth, DWORD paletteLength,
                            const BYTE* palette);

int xl_SetBrushSourceNull(XlWriter* xw);
int xl_SetBrushSourceGray(XlWriter* xw, BYTE gray);
int xl_SetBrushSourceRgb(XlWriter* xw, BYTE r, BYTE g, BYTE b);
// Selects a raster pattern already defined. PatternOrigin is written when
// either coordinate is non-zero, NewDestinationSize when both are non-zero.
int xl_SetBrushSourcePattern(XlWriter* xw, SHORT patternId, SHORT originX, SHORT originY,
                             WORD destWidth, WORD destHeight);
int xl_SetPenSourceNull(XlWriter* xw);
int xl_SetPenSourceGray(XlWriter* xw, BYTE gray);
int xl_SetPenSourceRgb(XlWriter* xw, BYTE r, BYTE g, BYTE b);
int xl_SetPenSourcePattern(XlWriter* xw, SHORT patternId, SHORT originX, SHORT originY,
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
int xl_SetBrushRastPattern(XlWriter* xw, const XlRastPattern* pattern);
int xl_SetPenRastPattern(XlWriter* xw, const XlRastPattern* pattern);

// ---- Line and paint attributes ------------------------------------------------

int xl_SetFillMode(XlWriter* xw, BYTE fillMode);
// Written as a ubyte below 256, else as a uint16.
int xl_SetMiterLimit(XlWriter* xw, WORD miterLength);
// The printer takes whole limits only: the nearest whole number, at least 1
// and at most 65535, goes to xl_SetMiterLimit.
int xl_SetMiterLimitReal(XlWriter* xw, FLOAT miterLength);
int xl_SetLineCap(XlWriter* xw, BYTE lineCap);
int xl_SetLineJoin(XlWriter* xw, BYTE lineJoin);
int xl_SetLineDashSolid(XlWriter* xw);
// `count` dash entries, 1 to 20 (more: -1, nothing written); DashOffset is
// written when non-zero, as sint16 when negative.
int xl_SetLineDash(XlWriter* xw, WORD count, const WORD* dashes, SHORT offset);
int xl_SetPenWidth(XlWriter* xw, WORD penWidth);
int xl_SetPatternTxMode(XlWriter* xw, BYTE txMode);
int xl_SetSourceTxMode(XlWriter* xw, BYTE txMode);
int xl_SetROP(XlWriter* xw, BYTE rop3);

// ---- Clip ---------------------------------------------------------------------

int xl_SetClipReplace(XlWriter* xw, BYTE clipRegion);
// The rectangle in device units; written inside a coordinate fit of its
// corners.
int xl_SetClipRectangle(XlWriter* xw, BYTE clipRegion, const RECTL* rect);
int xl_SetClipToPage(XlWriter* xw);
int xl_SetClipMode(XlWriter* xw, BYTE clipMode);

// ---- Paths --------------------------------------------------------------------

// Device points, each written inside a coordinate fit.
int xl_SetCursor(XlWriter* xw, LONG x, LONG y);
int xl_LinePath(XlWriter* xw, LONG x, LONG y);
int xl_Ellipse(XlWriter* xw, const RECTL* box);
int xl_Rectangle(XlWriter* xw, const RECTL* box);
int xl_NewPath(XlWriter* xw);
int xl_CloseSubPath(XlWriter* xw);
int xl_PaintPath(XlWriter* xw);

// A packed point list (xl_points.h) as LinePath or LineRelPath, BezierPath
// or BezierRelPath: NumberOfPoints, PointType, then the points as embedded
// data of `length` bytes.
int xl_LinePathData(XlWriter* xw, WORD count, BYTE pointType, BOOL relative, DWORD length,
                    const BYTE* points);
int xl_BezierPathData(XlWriter* xw, WORD count, BYTE pointType, BOOL relative, DWORD length,
                      const BYTE* points);

// Any number of device points as LinePath operators, in chunks that each
// fit one point list. With a current point (in/out) the chunks may be sent
// relative to it. xl_BezierPath takes whole curves: `count` must be a
// multiple of three.
int xl_LinePathPoints(XlWriter* xw, DWORD count, const POINTL* points, POINTL* current);
int xl_BezierPath(XlWriter* xw, DWORD count, const POINTL* points, POINTL* current);

// ---- Images and raster patterns -------------------------------------------

int xl_BeginImage(XlWriter* xw, BYTE colorMapping, BYTE colorDepth, WORD sourceWidth,
                  WORD sourceHeight, WORD destWidth, WORD destHeight);
// ReadImage and the length of the data that must follow (xl_WriteImageData).
// PadBytesMultiple is written unless it is 0 or 4.
int xl_ReadImage(XlWriter* xw, WORD startLine, WORD blockHeight, BYTE compressMode, BYTE padBytes,
                 DWORD dataLength);
int xl_WriteImageData(XlWriter* xw, DWORD length, const BYTE* data);
int xl_EndImage(XlWriter* xw);
int xl_BeginRastPattern(XlWriter* xw, BYTE colorMapping, BYTE colorDepth, WORD sourceWidth,
                        WORD sourceHeight, WORD destWidth, WORD destHeight, SHORT patternId,
                        BYTE persistence);
int xl_ReadRastPattern(XlWriter* xw, WORD startLine, WORD blockHeight, BYTE compressMode,
                       BYTE padBytes, DWORD dataLength);
int xl_ReadRastPatternData(XlWriter* xw, WORD startLine, WORD blockHeight, BYTE compressMode,
                           BYTE padBytes, DWORD dataLength, const BYTE* data);
int xl_EndRastPattern(XlWriter* xw);

// ---- Fonts and text -------------------------------------------------------------

// Font names are NUL-terminated byte strings, written without the NUL.
int xl_BeginFontHeader(XlWriter* xw, const char* fontName);
int xl_ReadFontHeader(XlWriter* xw, WORD length, const BYTE* data);
int xl_EndFontHeader(XlWriter* xw);
int xl_BeginChar(XlWriter* xw, const char* fontName);
// CharDataSize as uint16, as uint32 only when larger.
int xl_ReadChar(XlWriter* xw, WORD charCode, DWORD dataSize, const BYTE* data);
int xl_EndChar(XlWriter* xw);
int xl_RemoveFont(XlWriter* xw, const char* fontName);

int xl_SetFont(XlWriter* xw, const char* fontName, FLOAT charSize, WORD symbolSet);
// The angle is reduced by whole turns into -360..360 first; a negative one
// is written as sint16.
int xl_SetCharAngle(XlWriter* xw, SHORT angle);
int xl_SetCharScale(XlWriter* xw, FLOAT x, FLOAT y);
int xl_SetCharShear(XlWriter* xw, FLOAT x, FLOAT y);
// Taken into 0..1.
int xl_SetCharBoldValue(XlWriter* xw, FLOAT bold);
// Only the first mode is written: the printer takes one.
int xl_SetCharSubMode(XlWriter* xw, WORD count, const BYTE* modes);
int xl_SetCharAttributes(XlWriter* xw, BYTE writingMode);
// `count` characters; each spacing array, when given, has as many entries.
int xl_Text(XlWriter* xw, WORD count, const WORD* chars, const SHORT* xSpacing,
            const SHORT* ySpacing);

// ---- Page transforms and graphics states -----------------------------------

int xl_SetPageDefaultCTM(XlWriter* xw);
int xl_SetPageOrigin(XlWriter* xw, SHORT x, SHORT y);
// The angle is reduced by whole turns into -360..360 first.
int xl_SetPageRotation(XlWriter* xw, LONG angle);
int xl_SetPageScale(XlWriter* xw, FLOAT x, FLOAT y);
int xl_PushGS(XlWriter* xw);
int xl_PopGS(XlWriter* xw);

// ---- Session, data source, pages and comments ---------------------------------

int xl_BeginSession(XlWriter* xw, WORD unitsX, WORD unitsY, BYTE measure, BYTE errorReport);
int xl_EndSession(XlWriter* xw);
int xl_OpenDataSource(XlWriter* xw, BYTE sourceType, BYTE dataOrg);
int xl_CloseDataSource(XlWriter* xw);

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
int xl_BeginPage(XlWriter* xw, const XlPageSetup* setup);
// PageCopies is written when `copies` is not 0.
int xl_EndPage(XlWriter* xw, WORD copies);

// A Comment holding the bytes of a NUL-terminated text.
int xl_Comment(XlWriter* xw, const char* text);
// "QVPC=%02d" with the low byte of the number.
int xl_CommentQvpc(XlWriter* xw, int number);
// "QVSR=%02d" with (first | second << 2), each flag taken as 0 or 1.
int xl_CommentQvsr(XlWriter* xw, int first, int second);
// "QVCC=00".
int xl_CommentQvcc(XlWriter* xw);
