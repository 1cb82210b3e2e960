// Control side of the GDI engine: what tests look at to see that nothing of
// a device context was left behind.
#pragma once

#include <platform/win32.h>
#include <platform/win/gdi_text.h>

#include <string>
#include <vector>

namespace ctl {

// Engine objects alive now: surfaces and bitmaps, palettes, printer
// devices (PDEVs the engine holds) and brush objects.
struct GdiEngineCounts {
  size_t surfaces = 0;
  size_t palettes = 0;
  size_t devices = 0;
  size_t brushes = 0;
};
VORN_API GdiEngineCounts GdiLiveObjects();

// One text output of TextOutW, ExtTextOutW or DrawTextW, as the device
// context held it: the text (glyph indices as characters with
// ETO_GLYPH_INDEX), its reference point in device pixels (the alignment
// not yet applied), the font, colours and modes, and the advance widths
// given to ExtTextOutW (device pixels; empty when none were given).
struct TextOutput {
  HDC dc;
  std::u16string text;
  POINT origin;
  LOGFONTW font;
  COLORREF color;
  COLORREF background;
  int background_mode;
  UINT align;
  UINT options;
  std::vector<INT> advances;
};
// Every text output since the last reset or clear, oldest first.
VORN_API std::vector<TextOutput> TextOutputs();
VORN_API void ClearTextOutputs();

// A FONTOBJ as GDI hands it to a driver, made without a device: the
// services answer the IFIMETRICS given (copied, `size` bytes), an identity
// transform, no glyphs and no font file; flFontType and iFace are as
// given. For tests of what a driver reads of a font. Freed by
// DeleteFontObject or the reset.
VORN_API FONTOBJ* NewFontObject(const IFIMETRICS* ifi, ULONG size, FLONG type, ULONG face);
VORN_API void DeleteFontObject(FONTOBJ* font);

}  // namespace ctl
