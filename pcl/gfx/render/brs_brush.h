// Brushes and colour selection: GDI's brushes realised in the driver's own
// form (DrvRealizeBrush) and selected as the PCL XL brush or pen, with the
// raster operation, for every fill, stroke and text call. Solid colours go
// through the colour pipeline and become gray or RGB sources; hatches and
// patterns become raster patterns; patterns of one colour collapse to
// solid colours; the see-through stamp draws with a dot pattern.
//
// Colours are three bytes in the order blue, green, red (the layout of a
// 24-bit surface pixel and of GDI's colour values for it).
#pragma once

#include <platform/win32.h>

struct ColorContext;
struct Pdev;

// The realisation of a brush, in memory GDI gives (BRUSHOBJ_pvAllocRbrush)
// and frees with the brush: this header, the pattern rows (each padded to
// a multiple of 4 bytes), then the colour table (4 bytes an entry, the
// translated colour in its low three bytes).
struct RealizedBrush {
  LONG width;  // pattern size in pixels
  LONG height;
  DWORD format;  // BMF_1BPP, BMF_4BPP, BMF_8BPP unchanged; BMF_24BPP for 16, 24 and 32 bits
  WORD flags;    // the pattern's bitmap flags with BMF_TOPDOWN set
  WORD reserved0;
  DWORD tableCount;     // colour-table entries
  DWORD tablePosition;  // offset of the colour table from the record's start
  DWORD hatch;          // HS_* 0-5 for a hatch; above 5 a pattern
  DWORD reserved[3];
};
static_assert(sizeof(RealizedBrush) == 40);

// Uses of a brush; the negative of a use asks for the stamp pass (the
// see-through stamp is drawn in two passes, the second with this flag).
inline constexpr int BRS_PEN = 1, BRS_BRUSH = 2, BRS_BOTH = 3;
// Pattern modes: transparent leaves the destination under the pattern's
// background.
inline constexpr int BRS_OPAQUE = 1, BRS_TRANSPARENT = 2;
// "No ROP4": the raster operation is left as it is.
inline constexpr ULONG BRS_NO_ROP = 0xFFFFFFFF;
// Object kinds of the colour pipeline.
inline constexpr int BRS_TEXT = 0, BRS_GRAPHICS = 1;
// Answers of brs_ConvertSolid.
inline constexpr int BRS_COLOR = 1, BRS_GRAY = 2;

// Body of DrvRealizeBrush: copies a hatch or pattern brush into a
// RealizedBrush GDI keeps with the brush. TRUE, or FALSE when an argument
// is missing (last error ERROR_INVALID_PARAMETER), the pattern's format or
// size cannot be read, or GDI gives no memory.
BOOL brs_RealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                      XLATEOBJ* xlate, ULONG hatch);

// Selects `brush` (none: only the raster operation) as pen, brush or both
// (`use`, negative for the stamp pass), with the ROP4 `rop4` (BRS_NO_ROP:
// none) and the brush origin (none: 0, 0). Answers 1, or 0 when the brush
// has no realisation, a write failed or a colour could not be converted.
int brs_SelectBrush(Pdev* pdev, int use, const POINTL* origin, BRUSHOBJ* brush, ULONG rop4);
// A solid colour (blue, green, red) through the colour pipeline as pen,
// brush or both, for an object of `objectKind`. 1, or 0 on failure.
int brs_SetSolidColor(Pdev* pdev, const BYTE* bgr, int use, int objectKind);
// Classifies and converts `width` x `height` pixels (blue, green, red) for
// an object of `objectKind`: BRS_COLOR (three bytes a pixel into `out`,
// blue, green, red), BRS_GRAY (one byte a pixel), 0 on failure.
int brs_ConvertSolid(Pdev* pdev, LONG* grayCache, ColorContext* colorContext, const BYTE* pixels,
                     DWORD width, DWORD height, BYTE* out, int objectKind);

// The ROP4 of a GDI mix: its low byte holds the foreground ROP2 (1-16),
// the next byte the background ROP2, each read by its low four bits.
ULONG brs_NibbleMap16(ULONG mix);
// The ROP2 codes of the two bytes of a ROP4 (foreground in the low byte
// of the answer, background in the next); 13 (copy pen) for a byte that
// is no ROP2.
ULONG brs_RopToRop2(ULONG rop4);

// Raster patterns (use 3: the pen, then the brush). Bit 0 of a 1-bit
// pattern takes the first colour, bit 1 the second; `bits` are rows of
// ((width + 31) / 32) x 4 bytes. `scaleKind` 1 sizes the pattern like a
// hatch, other kinds by the full pattern-pixel size. Each answers 1 or 0.
int brs_SendMonoPattern(Pdev* pdev, int use, int mode, const BYTE* first, const BYTE* second,
                        const POINTL* origin, LONG width, LONG height, const BYTE* bits,
                        int scaleKind);
int brs_SendHatch(Pdev* pdev, int use, int mode, const BYTE* first, const BYTE* second,
                  ULONG hatch);
int brs_SendColorPattern(Pdev* pdev, int use, const POINTL* origin, const RealizedBrush* brush);
// The see-through stamp's dot pattern in `bgr` (stamp pass) or in black
// and white (first pass), with its raster operation.
int brs_SetTransparentStamp(Pdev* pdev, int use, const BYTE* bgr, int stampPass);

// The 16 x 16 pattern of hatch 0-5 (rows of 4 bytes) into `rows` (64
// bytes); 0, or -1 for another hatch.
int brs_HatchBits(ULONG hatch, BYTE* rows);
