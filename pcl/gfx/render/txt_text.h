// Text behind DrvTextOut: the opaque box, the glyph runs (each with a
// downloaded TrueType font, or its glyphs as a downloaded bitmap font) and
// the underline and strike-out rectangles; and the page's downloaded-font
// list (render/fnt_download.h).
#pragma once

#include <platform/win32.h>

#include "render/fnt_download.h"

struct Pdev;
struct FontSubstRecord;

// Body of DrvTextOut. TRUE when the text was sent; FALSE with
// ERROR_INVALID_PARAMETER for a missing surface, string, font or brush,
// FALSE too when a step failed (what was sent stays in the stream, and GDI
// then draws the glyphs itself).
BOOL txt_TextOut(SURFOBJ* surface, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                 RECTL* opaque, BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix);

// Kinds of font a run prints with.
inline constexpr int TXT_KIND_RESIDENT = 0, TXT_KIND_TRUETYPE = 1, TXT_KIND_BITMAP = 2;

// Which kind of font prints the run: 0 with `kind` set (and, for a
// resident font, `substitute` its place in the substitution list), -1 when
// none can (a device face the device does not know, or substitution
// failed). Glyph-index text never takes a resident font.
int txt_ChooseFontKind(Pdev* pdev, FONTOBJ* font, STROBJ* str, int* kind, LONG* substitute,
                       int* glyphIndex);
// Checks that the resident font `substitute` can print the run's
// characters and fits them to its character set (in place); a character
// it lacks turns `kind` into the download kind for the whole run. A device
// FONTOBJ is taken as it is. Answers 0.
int fnt_CanUseDeviceFont(Pdev* pdev, FONTOBJ* font, DWORD count, int* kind, WCHAR* chars,
                         LONG substitute);

// The character transform of a font's notional-to-device matrix: angle in
// whole degrees counter-clockwise (y up), x and y scale, x shear.
int txt_DecomposeXform(FLOATL a, FLOATL b, FLOATL c, FLOATL d, TextFontState* state);
// The PCL XL name of the run's font into `state` (its symbol set too):
// the face, ":OL" and the style and the face's unique number for a
// TrueType download; the face, size, angle and x scale, ":BM" and the
// simulations and unique number for a bitmap download; a resident font's
// own name and symbol set (-1 without `resident`).
int txt_MakeFontName(FONTOBJ* font, int kind, const IFIMETRICS* ifi,
                     const FontSubstRecord* resident, TextFontState* state);
// Spacing of a run as the Text operator takes it: entry i is glyph i + 1's
// position minus glyph i's, the last 0. `x` and `y` are emptied for an axis
// on which no glyph moves. False when a step does not fit 16 bits.
bool txt_RunSpacing(const STROBJ* str, const GLYPHPOS* glyphs, DWORD count, SHORT* x, SHORT* y,
                    bool* hasX, bool* hasY);
