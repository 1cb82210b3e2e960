// Fonts downloaded into the printer during a page, and the download itself:
// the page's list of fonts (most recently used first) with the glyphs each
// already holds, the PCL XL font headers and the character data of
// TrueType outlines and of glyph bitmaps. Every answer is 0 or -1.
#pragma once

#include <platform/win32.h>

#include "render/fnt_truetype.h"

struct Pdev;

// Kinds of a downloaded font.
inline constexpr BYTE TXT_FONT_TRUETYPE = 1, TXT_FONT_BITMAP = 2;
inline constexpr size_t kTxtFontNameBytes = 105;  // 104 and a terminator
// Characters of a font made with the built-in slot table.
inline constexpr WORD kTxtBuiltinSlots = 1024;

struct DownloadedFont {
  DownloadedFont* next;  // older
  char name[kTxtFontNameBytes];
  BYTE kind;
  WORD count;  // glyphs held, also the next free slot
  WORD builtin[kTxtBuiltinSlots];
  DWORD ownTable;
  DWORD ownSize;
  WORD* own;  // GlobalAlloc, ownSize entries
};

// What a text run needs of its font for the download: the PCL XL name, and
// for bitmaps whether GDI simulates bold and the em size in device pixels.
struct TextFontState {
  WORD angle;
  FLOAT xScale, yScale, xShear, yShear, bold;
  BYTE verticalSubstitution, verticalWriting;
  char name[kTxtFontNameBytes];
  LONG charSize;
  WORD symbolSet;
};

// ---- The list ---------------------------------------------------------------

// Starts a page's list without sending anything.
int txt_BeginPageFonts(Pdev* pdev);
// Removes every downloaded font from the printer, oldest first.
int txt_EndPageFonts(Pdev* pdev);
// Finds the font `name` (moving it first) or adds it at the front with an
// own slot table of `ownSize` when `ownTable`; `exists` says which.
int txt_FindOrAddDownloadedFont(Pdev* pdev, BYTE kind, DWORD ownTable, DWORD ownSize,
                                const char* name, int* exists);
// 1 when `n` more glyphs could take the font `name` past its table: 1023
// slots of the built-in one, the size of an own one; 0 otherwise and for a
// font not in the list.
int txt_FontTableFull(Pdev* pdev, const char* name, DWORD n);
// The character code of `glyph` in the font `name`, storing it in the next
// free slot when the font does not hold it yet (`found` 0). -1 with slot 0
// when the font is not in the list or its own table is full.
int txt_AssignCharSlot(Pdev* pdev, WORD glyph, WORD* slot, const char* name, int* found);
// Unlinks the font, sends RemoveFont and frees it.
int txt_RemoveDownloadedFont(Pdev* pdev, const char* name);
// Sends RemoveFont for the oldest font (all fonts) and frees it, also when
// the stream refuses the removal; -1 then (or with no font to evict).
int txt_EvictOldestFont(Pdev* pdev);
int txt_RemoveAllFonts(Pdev* pdev);

// ---- Download -------------------------------------------------------------

// Makes sure the font of the run is in the printer: restarts a font whose
// built-in table would overflow, sends the header of a new one. `kind`
// TXT_FONT_TRUETYPE needs `list`.
int txt_EnsureFontHeader(Pdev* pdev, FONTOBJ* font, DWORD count, BYTE kind,
                         const TextFontState* state, const TrueTypeTableList* list);
// Sends every glyph of the run the font does not hold yet and turns
// `codes` (glyph handles in) into the font's character codes (out).
int txt_DownloadGlyphs(Pdev* pdev, FONTOBJ* font, DWORD count, GLYPHPOS* glyphs, BYTE kind,
                       const TextFontState* state, const TrueTypeTableList* list, WORD* codes);

// Margins {left, top, right, bottom} a bold simulation adds around a glyph
// bitmap of em `charSize` device pixels at `xResolution`; false when none.
bool txt_EmboldenMargins(LONG charSize, LONG xResolution, LONG margins[4]);
// ORs the glyph (rows of (width + 7) / 8 bytes) into `out` (rows of
// (width + left + right + 7) / 8 bytes, height + top + bottom rows) at every
// offset of the margins' border and at its own place.
void txt_EmboldenBitmap(const BYTE* bits, LONG width, LONG height, const LONG margins[4],
                        BYTE* out);
