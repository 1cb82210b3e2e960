// What the printer's PCL XL graphics state was last set to, so that an
// emitter can leave out an operator the printer already obeys. One record
// per writer (xl_writer.h); it is reset at every page start and travels
// with the writer when GDI resets the device context during a job. A value that means
// "unknown" never equals a real request, so the next request is written.
#pragma once

#include <platform/win32.h>

struct XlWriter;

inline constexpr DWORD kXlPaletteBytes = 768;      // largest palette held
inline constexpr DWORD kXlPatternDataBytes = 192;  // pattern data compared
inline constexpr DWORD kXlDashEntries = 20;        // dash entries held
inline constexpr DWORD kXlFontNameBytes = 106;     // font name with its NUL

// Kinds of the brush and pen source, and of the clip.
inline constexpr LONG kXlSourceNull = 0, kXlSourceGray = 1, kXlSourceRgb = 2, kXlSourcePattern = 3,
                      kXlSourceUnknown = 4;
inline constexpr LONG kXlClipPage = 0, kXlClipRectangle = 1, kXlClipPath = 2, kXlClipUnknown = 4;

// The source of the brush or of the pen.
struct XlPaintState {
  LONG kind;               // kXlSource*
  BYTE patternColorSpace;  // colour space of the last raster pattern
  BYTE patternPaletteDepth;
  WORD patternPaletteLength;  // 0xFFFF: not held
  BYTE patternPalette[kXlPaletteBytes];
  BYTE gray;                              // last GrayLevel
  BYTE rgb[3];                            // last RGBColor
  WORD patternDataLength;                 // 0: not held
  BYTE patternData[kXlPatternDataBytes];  // its first bytes
};

struct XlStateCache {
  BYTE colorSpace;  // 0xFF unknown
  BYTE paletteDepth;
  WORD paletteLength;             // 0: SetColorSpace without palette; 0xFFFF: not held
  BYTE palette[kXlPaletteBytes];  // as the caller gave it, before padding
  XlPaintState brush;
  XlPaintState pen;
  LONG clipKind;  // kXlClip*
  BYTE clipMode;
  BYTE clipRegion;
  RECTL clipRect;  // device units, before fitting
  BYTE fillMode;
  LONG miterWhole;  // -1 unknown
  FLOAT miterReal;  // -1.0 unknown
  BYTE lineCap;
  BYTE lineJoin;
  LONG dashCount;  // 0 solid, -1 unknown
  WORD dash[kXlDashEntries];
  SHORT dashOffset;
  LONG penWidth;  // -1 unknown
  BYTE patternTxMode;
  BYTE sourceTxMode;
  SHORT rop3;             // -1 unknown
  LONG fontStateUnknown;  // non-zero: the font fields are not trusted
  SHORT charAngle;
  FLOAT charScale[2];
  FLOAT charShear[2];
  FLOAT charBold;
  BYTE charSubMode;  // first byte of the last CharSubModeArray
  BYTE writingMode;
  char fontName[kXlFontNameBytes];
  FLOAT charSize;
  WORD symbolSet;
};

// The writer's cache; none without a writer.
XlStateCache* xl_StateCache(XlWriter* xw);

// Sets every field to its page-start value, the font fields included.
void xl_ResetStateCache(XlWriter* xw);

// Forgets the font state (called when fonts are downloaded or removed):
// the next font request of each kind is written.
void xl_InvalidateFontState(XlWriter* xw);
