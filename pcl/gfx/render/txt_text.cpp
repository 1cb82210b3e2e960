// Text output. A run prints with one of the printer's resident fonts when
// GDI chose a device font or the settings substitute one for its TrueType
// font; otherwise with its TrueType font downloaded as a PCL XL TrueType
// font where the font file can be read, or with the glyphs GDI rasterised
// downloaded as a bitmap font.
#include "render/txt_text.h"

#include "front/pdev.h"
#include "front/pdev_api.h"
#include "job/job_access.h"
#include "job/job_life.h"
#include "render/brs_brush.h"
#include "render/fnt_devfonts.h"
#include "render/fnt_metrics.h"
#include "render/fnt_subst.h"
#include "render/pth_path.h"
#include "render/vec_calls.h"
#include "xl/xl_ops.h"

#include <ddmid.h>
#include <platform/win/gdi_text.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Radians in one degree: dividing by it turns atan2 results into degrees, and multiplying turns
// degrees back into radians for cos and sin.
constexpr double kDegree = 3.14159265358979323846 / 180.0;
// x shear of a simulated italic (tan 17.5 degrees).
constexpr FLOAT kItalicShear = 0.3162f;
// Bold value sent with a run when GDI asks for simulated bold. Bitmap runs send 0 instead.
constexpr FLOAT kSimulatedBold = 0.015f;
// Symbol sets for downloaded fonts. The number is part of the SetFont operator, so it has to
// belong to the same kind of font as the name it is sent with.
constexpr WORD kTrueTypeSymbolSet = 590, kBitmapSymbolSet = 309;
// PCL numbers a symbol set as 32 times its number plus the position of its letter in the alphabet:
// 18N gives 18 * 32 + 14 = 590.
constexpr WORD kUnicodeSymbolSet = 590;  // 18N

// dpwszFaceName is an offset in bytes from the start of the structure, so the address is worked
// out on a BYTE pointer before the cast to WCHAR.
const WCHAR* FaceName(const IFIMETRICS* ifi) {
  return reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFaceName);
}

// Windows marks the vertical-writing variant of a face with a leading "@".
bool Vertical(const IFIMETRICS* ifi) { return FaceName(ifi)[0] == u'@'; }

// Whole degrees of a vector, counter-clockwise from x with y up.
int VectorAngle(double x, double y) {
  // A zero vector has no direction; it counts as 0 degrees.
  if (x == 0 && y == 0) return 0;
  // Rounds to the nearest degree, then folds into 0 to 359. Straight down, (0, -1), gives -90 from
  // atan2 and comes back as 270.
  int a = static_cast<int>(std::floor(std::atan2(y, x) / kDegree + 0.5));
  a %= 360;
  return a < 0 ? a + 360 : a;
}

// Puts the corners in order, so that a box given right to left or bottom to top still has left <=
// right and top <= bottom.
void OrderedBox(const RECTL& r, RECTL* out) {
  out->left = std::min(r.left, r.right);
  out->right = std::max(r.left, r.right);
  out->top = std::min(r.top, r.bottom);
  out->bottom = std::max(r.top, r.bottom);
}

// Fills boxes with one brush, selected once before the loop. Returns 0 or -1; a failure part way
// leaves the earlier boxes written. txt_TextOut uses it for the opaque background and for the
// extra rectangles.
int FillRectangles(Pdev* pdev, BRUSHOBJ* brush, POINTL* origin, MIX mix, const RECTL* boxes,
                   size_t count) {
  XlWriter* xw = pdev_Xl(pdev);
  // The null pen keeps rectangles to their filled area; with a pen set they would also get an
  // outline. brs_SelectBrush answers true on success, the xl_ calls 0, hence the mixed tests.
  if (!brs_SelectBrush(pdev, BRS_BRUSH, origin, brush, brs_NibbleMap16(mix)) ||
      xl_SetPenSourceNull(xw) != 0 || xl_SetFillMode(xw, 1) != 0) {
    return -1;
  }
  for (size_t i = 0; i < count; ++i) {
    RECTL box;
    OrderedBox(boxes[i], &box);
    if (xl_Rectangle(xw, &box) != 0) return -1;
  }
  return 0;
}

// Sets the colour and raster operation for the glyphs; 0 or -1. Ordinary text takes a solid
// colour. Transparent stamps go through brs_SelectBrush instead, with the brush selector negated
// when stampPass is 1, the second time txt_TextOut sends the string.
int SetTextBrush(Pdev* pdev, BRUSHOBJ* fore, MIX mix, int stampPass) {
  const ULONG rop4 = brs_NibbleMap16(mix);
  if (job_IsStampDrawing(pdev) && job_IsStampTransparent(pdev)) {
    return brs_SelectBrush(pdev, stampPass ? -BRS_BRUSH : BRS_BRUSH, nullptr, fore, rop4) ? 0 : -1;
  }
  XlWriter* xw = pdev_Xl(pdev);
  if (xl_SetROP(xw, static_cast<BYTE>(rop4)) != 0) return -1;
  // iSolidColor is 0xFFFFFFFF when the brush is not a solid colour; such text is drawn with colour
  // 0.
  const ULONG color = fore->iSolidColor == 0xFFFFFFFF ? 0 : fore->iSolidColor;
  // Splits the colour with its low byte first: 0x00FF8000 becomes 00, 80, FF.
  const BYTE bgr[3] = {static_cast<BYTE>(color), static_cast<BYTE>(color >> 8),
                       static_cast<BYTE>(color >> 16)};
  if (xl_SetPatternTxMode(xw, 0) != 0 || xl_SetSourceTxMode(xw, 0) != 0 ||
      !brs_SetSolidColor(pdev, bgr, BRS_BRUSH, BRS_TEXT)) {
    return -1;
  }
  return xl_SetFillMode(xw, 1);
}

// Whether the run prints as TrueType outlines rather than bitmaps when it
// cannot take a resident font.
int DownloadKind(Pdev* pdev, const FONTOBJ* font) {
  // A nonzero setting forces bitmaps even for TrueType fonts. Fonts of other types take bitmaps
  // whatever the setting says.
  const bool outlines = job_GetSettingWord(pdev, DDMID_TRUETYPE_AS_BITMAPS) == 0;
  return (font->flFontType & FO_TYPE_TRUETYPE) && outlines ? TXT_KIND_TRUETYPE : TXT_KIND_BITMAP;
}

// The widths of a resident font's metric record, read for the run's check.
class ResidentWidths {
 public:
  ResidentWidths(Pdev* pdev, DWORD index) : pdev_(pdev), index_(index) {}
  // The object owns the loaded record. Open can fail after the record was loaded, so freeing
  // happens here and not on each failing return.
  ~ResidentWidths() {
    if (copy_ != nullptr) fnt_FreeFontRecord(copy_);
  }
  // Not copyable: two objects holding one copy_ would both free it.
  ResidentWidths(const ResidentWidths&) = delete;
  ResidentWidths& operator=(const ResidentWidths&) = delete;

  // Must return true before Width is called. It goes from the font's index to its record number,
  // loads that record and opens the metrics block inside it. False means the widths are not
  // available, and fnt_CanUseDeviceFont then downloads the font.
  bool Open() {
    if (pdev_->fontRecordNumbers == nullptr || index_ >= pdev_->deviceFontCount) return false;
    const DWORD number = pdev_->fontRecordNumbers[index_];
    char name[kResidentNameBytes + 1] = {};
    WORD symbolSet = kDefaultSymbolSet;
    DWORD length = 0;
    // Record number 0 counts as no record. The length must exceed kBlockStart, or the unsigned
    // subtraction below would give an empty or wrapped block size.
    if (number == 0 || !fnt_LoadFontRecord(pdev_, &copy_, &length, number, name, &symbolSet) ||
        copy_ == nullptr || length <= fnt_record::kBlockStart) {
      return false;
    }
    return fnt_OpenFontMetrics(copy_ + fnt_record::kBlockStart, &metrics_,
                               length - fnt_record::kBlockStart) == 0;
  }
  LONG Width(WORD code) { return fnt_GetCharWidth(&metrics_, code); }

 private:
  Pdev* pdev_;
  DWORD index_;
  BYTE* copy_ = nullptr;
  FontMetrics metrics_{};
};

// A character's code in the system code page: its byte, or lead and trail
// byte of a double-byte character; "?" when the page lacks it.
WORD AnsiCode(WCHAR c) {
  char bytes[4] = {};
  const int n = WideCharToMultiByte(GetACP(), 0, &c, 1, bytes, sizeof bytes, nullptr, nullptr);
  // The cast to BYTE prevents sign extension: where char is signed, byte 0x80 would otherwise
  // become 0xFF80.
  if (n == 1) return static_cast<BYTE>(bytes[0]);
  // The lead byte goes in the high half: bytes 82 A0 become 0x82A0.
  if (n == 2) return static_cast<WORD>((static_cast<BYTE>(bytes[0]) << 8) | static_cast<BYTE>(bytes[1]));
  return '?';
}

// Returns the substitution record at an index, or null when there is none. Callers pass -1 for "no
// substitute", so the sign is tested before the cast to DWORD.
const FontSubstRecord* Resident(Pdev* pdev, LONG index) {
  if (index < 0 || static_cast<DWORD>(index) >= pdev->deviceFontCount || !pdev->substFonts)
    return nullptr;
  return pdev->substFonts[index];
}

// The run's font: transform, kind, name; for a TrueType download the
// font file's tables.
int PrepareRunFont(Pdev* pdev, FONTOBJ* font, int* kind, LONG substitute, TextFontState* state,
                   TrueTypeTableList* list) {
  // Fills the state in a fixed order: transform, then size, then the final kind, then the name.
  // The bitmap name is built from charSize, angle and xScale, so these must be settled before
  // txt_MakeFontName runs. The kind may drop from TrueType to bitmap here, and the caller must go
  // on with the updated value.
  const IFIMETRICS* ifi = FONTOBJ_pifi(font);
  XFORMOBJ* xo = FONTOBJ_pxoGetXform(font);
  XFORML m{};
  if (!ifi || !xo || XFORMOBJ_iGetXform(xo, &m) == 0xFFFFFFFF) return -1;
  std::memset(state, 0, sizeof *state);
  txt_DecomposeXform(m.eM11, m.eM12, m.eM21, m.eM22, state);
  // Fonts that report no positive em size are taken as 2048 units per em.
  const double units = ifi->fwdUnitsPerEm > 0 ? ifi->fwdUnitsPerEm : 2048;
  double size = units;
  // Moves the vertical scale into the character size, leaving yScale as 1 or -1 and xScale
  // relative to it. With 2048 units, yScale 0.05 and xScale 0.1, the size is 102.4, cut to 102,
  // yScale becomes 1 and xScale 2.
  if (state->yScale != 0) {
    const double s = std::fabs(state->yScale);
    size = units * s;
    state->yScale = state->yScale / static_cast<FLOAT>(s);
    state->xScale = static_cast<FLOAT>(state->xScale / s);
  }
  // Clamped first, because converting a double beyond the range of LONG is undefined. Truncation
  // turns sizes under one pixel into 0, which OutputRun treats as nothing to print.
  state->charSize = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(size);
  // An outline download needs the font file's tables. Vertical faces, and files that cannot be
  // mapped or parsed, fall back to bitmaps instead of failing the run.
  if (*kind == TXT_KIND_TRUETYPE) {
    ULONG fileSize = 0;
    const auto* file = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(font, &fileSize));
    if (Vertical(ifi) || !file ||
        txt_ParseTrueTypeFile(file, fileSize, FaceName(ifi), list) != 0) {
      *kind = TXT_KIND_BITMAP;
    }
  }
  const FontSubstRecord* resident = Resident(pdev, substitute);
  if (*kind == TXT_KIND_RESIDENT && resident == nullptr) return -1;
  txt_MakeFontName(font, *kind, ifi, resident, state);
  state->verticalSubstitution = state->verticalWriting = Vertical(ifi) ? 1 : 0;
  // The glyph bitmaps come from GDI with slant and weight already in them; applying shear or bold
  // again would distort them.
  if (*kind == TXT_KIND_BITMAP) {
    state->xShear = state->yShear = state->bold = 0;
  } else {
    // Added to the shear found in the transform, so a slanted transform and a simulated italic
    // combine.
    if (font->flFontType & FO_SIM_ITALIC) state->xShear += kItalicShear;
    state->bold = (font->flFontType & FO_SIM_BOLD) ? kSimulatedBold : 0;
  }
  return 0;
}

// Writes the character attributes, the font, the cursor and then the text; 0 or -1. There must be
// at least one glyph, since glyphs[0] gives the start position. A null x or y means that the run
// does not advance along that axis.
int EmitText(Pdev* pdev, STROBJ* str, DWORD count, const GLYPHPOS* glyphs, const WORD* codes,
             const TextFontState* state, const SHORT* x, const SHORT* y) {
  XlWriter* xw = pdev_Xl(pdev);
  const BYTE subMode = state->verticalSubstitution;
  (void)str;
  // Zero bold and shear are set explicitly too, because these attributes persist in the graphics
  // state and an earlier run's values would carry over.
  if (xl_SetCharBoldValue(xw, state->bold) != 0 ||
      xl_SetCharShear(xw, state->xShear, state->yShear) != 0 ||
      xl_SetCharScale(xw, state->xScale, state->yScale) != 0 ||
      xl_SetCharSubMode(xw, 1, &subMode) != 0 ||
      xl_SetCharAttributes(xw, state->verticalWriting) != 0 ||
      xl_SetFont(xw, state->name, static_cast<FLOAT>(state->charSize), state->symbolSet) != 0 ||
      xl_SetCursor(xw, glyphs[0].ptl.x, glyphs[0].ptl.y) != 0 ||
      xl_SetCharAngle(xw, static_cast<SHORT>(state->angle)) != 0) {
    return -1;
  }
  return xl_Text(xw, static_cast<WORD>(count), codes, x, y);
}

// Prints one batch of glyphs: chooses the kind, checks a resident font against the characters,
// prepares name and transform, then downloads what is needed and emits the text. Returns 1 on
// success and 0 on failure, unlike the 0 or -1 of the helpers it calls.
int OutputRun(Pdev* pdev, BRUSHOBJ* fore, DWORD count, GLYPHPOS* glyphs, FONTOBJ* font,
              STROBJ* str, const WCHAR* chars, MIX mix, int stampPass) {
  if (count == 0) return 1;
  // The text operator takes its count as a WORD, so a longer run is refused before the cast in
  // EmitText could cut it.
  if (!glyphs || !chars || count > 0xFFFF) return 0;
  // A copy, because fnt_CanUseDeviceFont rewrites some characters in place and the string belongs
  // to GDI.
  std::vector<WCHAR> characters(chars, chars + count);
  int kind = TXT_KIND_TRUETYPE;
  LONG substitute = -1;
  int glyphIndex = 0;
  if (txt_ChooseFontKind(pdev, font, str, &kind, &substitute, &glyphIndex) != 0) return 0;
  // A return of 0 does not mean that the resident font will do: the check may have changed kind to
  // a download, and the code below follows kind.
  if (kind == TXT_KIND_RESIDENT &&
      fnt_CanUseDeviceFont(pdev, font, count, &kind, characters.data(), substitute) != 0) {
    return 0;
  }
  TextFontState state;
  TrueTypeTableList list;
  if (PrepareRunFont(pdev, font, &kind, substitute, &state, &list) != 0) return 0;
  // Smaller than a device pixel: nothing to print.
  if (state.charSize < 1) return 1;
  std::vector<SHORT> x(count), y(count);
  bool hasX = false, hasY = false;
  // Worked out before SetTextBrush writes, so advances too large for a SHORT fail the run before
  // its colour goes out.
  if (!txt_RunSpacing(str, glyphs, count, x.data(), y.data(), &hasX, &hasY)) return 0;
  if (SetTextBrush(pdev, fore, mix, stampPass) != 0) return 0;
  std::vector<WORD> codes(count);
  if (kind == TXT_KIND_RESIDENT) {
    // The printer holds the font: the characters are its codes, in the
    // code page's bytes unless the font is set to Unicode.
    const FontSubstRecord* resident = Resident(pdev, substitute);
    for (DWORD i = 0; i < count; ++i)
      codes[i] = resident->symbolSet == kUnicodeSymbolSet ? characters[i] : AnsiCode(characters[i]);
  } else {
    // The codes start as glyph indices. txt_DownloadGlyphs receives the array, and the text is
    // then sent with character slots in the downloaded font: the test's "Vorn prints" goes out as
    // 0,1,2,3,4,5,2,6,3,7,8, repeated letters reusing their slot.
    for (DWORD i = 0; i < count; ++i) codes[i] = static_cast<WORD>(glyphs[i].hg);
    const BYTE fontKind = kind == TXT_KIND_TRUETYPE ? TXT_FONT_TRUETYPE : TXT_FONT_BITMAP;
    const TrueTypeTableList* tables = kind == TXT_KIND_TRUETYPE ? &list : nullptr;
    // The header has to come first: characters can only be loaded into a font the printer already
    // has.
    if (txt_EnsureFontHeader(pdev, font, count, fontKind, &state, tables) != 0 ||
        txt_DownloadGlyphs(pdev, font, count, glyphs, fontKind, &state, tables, codes.data()) !=
            0) {
      return 0;
    }
  }
  return EmitText(pdev, str, count, glyphs, codes.data(), &state, hasX ? x.data() : nullptr,
                  hasY ? y.data() : nullptr) == 0
             ? 1
             : 0;
}

// The runs of the string: its glyph array in one, else the batches GDI
// enumerates.
int OutputRuns(Pdev* pdev, STROBJ* str, FONTOBJ* font, BRUSHOBJ* fore, MIX mix, int stampPass) {
  const WCHAR* chars = str->pwszOrg;
  // With pgp set the whole string is in one array and no enumeration is needed.
  if (str->pgp) {
    return OutputRun(pdev, fore, str->cGlyphs, str->pgp, font, str, chars, mix, stampPass);
  }
  // Restarts the enumeration, which lets txt_TextOut send the same string a second time for a
  // transparent stamp.
  STROBJ_vEnumStart(str);
  BOOL more = TRUE;
  DWORD done = 0;
  while (more) {
    ULONG count = 0;
    GLYPHPOS* glyphs = nullptr;
    // The last batch arrives together with a FALSE return, so it is printed before the loop tests
    // more.
    more = STROBJ_bEnum(str, &count, &glyphs);
    // Keeps done at or below cGlyphs: the subtraction cannot wrap, and chars + done stays inside
    // the string, which is read as one character per glyph.
    if (count > str->cGlyphs - done) return 0;
    if (!OutputRun(pdev, fore, count, glyphs, font, str, chars ? chars + done : nullptr, mix,
                   stampPass)) {
      return 0;
    }
    done += count;
  }
  return 1;
}

}  // namespace

// Splits a 2x2 transform into a rotation, two scales and an x shear. The rotation is the direction
// of the first axis; the second axis is described by its angle to the first. The second components
// are negated because device y grows downwards. For the identity, g is 0 and h is 270, so l is 90
// and yScale is 1.
int txt_DecomposeXform(FLOATL a, FLOATL b, FLOATL c, FLOATL d, TextFontState* state) {
  const double e = std::hypot(a, b);
  const double f = std::hypot(c, d);
  const int g = VectorAngle(a, -b);
  const int h = VectorAngle(c, -d);
  int l = (g - h) % 360;
  if (l < 0) l += 360;
  state->angle = static_cast<WORD>(g);
  state->xScale = static_cast<FLOAT>(e);
  state->xShear = state->yShear = 0;
  if (l == 0 || l == 180) {
    state->yScale = 0;
  } else if (l == 90) {
    // Perpendicular axes need no shear; taking this case apart avoids tiny leftovers from cos and
    // sin.
    state->yScale = static_cast<FLOAT>(f);
  } else if (l == 270) {
    // An angle of 270 means the glyphs are mirrored, which the negative scale carries.
    state->yScale = static_cast<FLOAT>(-f);
  } else {
    // For (1, 0, -0.325, 1), h is 252 and l is 108: the shear is about 0.325 and yScale about 1, a
    // lean to the right. The shear is relative to the x scale, so a zero e is tested first.
    state->xShear = e != 0 ? static_cast<FLOAT>(-std::cos(l * kDegree) * f / e) : 0;
    state->yScale = static_cast<FLOAT>(std::sin(l * kDegree) * f);
  }
  return 0;
}

// Builds the name that identifies the font to the printer and sets its symbol set. Two fonts that
// differ in content need different names, since later operators refer to a font by name alone.
int txt_MakeFontName(FONTOBJ* font, int kind, const IFIMETRICS* ifi,
                     const FontSubstRecord* resident, TextFontState* state) {
  if (kind == TXT_KIND_RESIDENT) {
    if (resident == nullptr) return -1;
    std::memcpy(state->name, resident->xlName, sizeof resident->xlName);
    // Ends the name even when the record's bytes fill the whole field.
    state->name[sizeof resident->xlName - 1] = 0;
    state->symbolSet = resident->symbolSet;
    return 0;
  }
  char suffix[64];
  if (kind == TXT_KIND_TRUETYPE) {
    state->symbolSet = kTrueTypeSymbolSet;
    // No size or angle in the name: one outline download serves them all. Bold and italic come
    // from the face's own selection flags, and iTTUniq separates font realisations.
    std::snprintf(suffix, sizeof suffix, ":OL%s%s:%lX", (ifi->fsSelection & FM_SEL_BOLD) ? ":B" : "",
                  (ifi->fsSelection & FM_SEL_ITALIC) ? ":I" : "",
                  static_cast<unsigned long>(font->iTTUniq));
  } else {
    state->symbolSet = kBitmapSymbolSet;
    DWORD scaleBits = 0;
    std::memcpy(&scaleBits, &state->xScale, sizeof scaleBits);
    // Bitmaps fit a single size, angle and width, so these are in the name. Size 120, angle 90,
    // xScale 1.0 and iTTUniq 5 give ":00000078:005A:3F800000:BM:5". The scale appears as its raw
    // float bits, which keeps close values apart.
    std::snprintf(suffix, sizeof suffix, ":%08lX:%04X:%08lX:BM%s%s:%lX",
                  static_cast<unsigned long>(state->charSize), state->angle,
                  static_cast<unsigned long>(scaleBits),
                  (font->flFontType & FO_SIM_BOLD) ? ":B" : "",
                  (font->flFontType & FO_SIM_ITALIC) ? ":I" : "",
                  static_cast<unsigned long>(font->iTTUniq));
    // The bitmaps carry the angle and the width already.
    state->angle = 0;
    // Reset only after the name has used the old values; sent as they were, the printer would turn
    // and stretch the bitmaps a second time.
    state->xScale = 1.0f;
    state->yScale = 1.0f;
  }
  // The face is cut so that the suffix always fits: it tells fonts of one
  // face apart.
  const size_t room = kTxtFontNameBytes - 1 - std::strlen(suffix);
  const WCHAR* face = FaceName(ifi);
  size_t chars = 0;
  while (face[chars] != 0) ++chars;
  ULONG written = 0;
  EngUnicodeToMultiByteN(state->name, static_cast<ULONG>(room), &written, const_cast<WCHAR*>(face),
                         static_cast<ULONG>(chars * sizeof(WCHAR)));
  // Keeps the suffix and its terminator inside the name buffer even if the converter reports more
  // bytes than it had room for.
  if (written > room) written = static_cast<ULONG>(room);
  // A name of no bytes cannot be written: the suffix stands alone.
  std::memcpy(state->name + written, suffix, std::strlen(suffix) + 1);
  return 0;
}

// Gives the advance from each glyph to the next, with 0 for the last, and tells which axes are
// used. An axis whose flag stays false may be left unwritten. False means an advance does not fit
// a SHORT.
bool txt_RunSpacing(const STROBJ* str, const GLYPHPOS* glyphs, DWORD count, SHORT* x, SHORT* y,
                    bool* hasX, bool* hasY) {
  *hasX = *hasY = false;
  if (count == 0) return true;
  if (count == 1) {
    // A single glyph has no advance, but x is still reported so that the text goes out with
    // spacing data.
    x[0] = 0;
    *hasX = true;
    return true;
  }
  // A nonzero ulCharInc means a fixed pitch, so positions need not be compared. Pitch 12 over four
  // glyphs gives 12, 12, 12, 0, or -12 in place of 12 when the string is reversed.
  if (str && str->ulCharInc != 0) {
    if (str->ulCharInc > 0x7FFF) return false;
    const SHORT step = static_cast<SHORT>((str->flAccel & SO_REVERSED) ? -static_cast<LONG>(str->ulCharInc)
                                                                         : static_cast<LONG>(str->ulCharInc));
    SHORT* axis = (str->flAccel & SO_HORIZONTAL) ? x : y;
    for (DWORD i = 0; i + 1 < count; ++i) axis[i] = step;
    axis[count - 1] = 0;
    ((str->flAccel & SO_HORIZONTAL) ? *hasX : *hasY) = true;
    return true;
  }
  for (DWORD i = 0; i < count; ++i) {
    // Compared with the first glyph: any difference means that the run moves along that axis.
    if (glyphs[i].ptl.x != glyphs[0].ptl.x) *hasX = true;
    if (glyphs[i].ptl.y != glyphs[0].ptl.y) *hasY = true;
  }
  for (DWORD i = 0; i < count; ++i) {
    // Subtracted in 64 bits so that far-apart positions cannot overflow before the range check.
    // Positions 100, 160, 150 give 60, -10, 0.
    const LONGLONG dx = i + 1 < count ? LONGLONG{glyphs[i + 1].ptl.x} - glyphs[i].ptl.x : 0;
    const LONGLONG dy = i + 1 < count ? LONGLONG{glyphs[i + 1].ptl.y} - glyphs[i].ptl.y : 0;
    if (dx < -32768 || dx > 32767 || dy < -32768 || dy > 32767) return false;
    x[i] = static_cast<SHORT>(dx);
    y[i] = static_cast<SHORT>(dy);
  }
  return true;
}

// Starts from the download kind and changes it to resident only when a record is found, setting
// the record's index in substitute at the same time. Returns 0 with an answer, or -1, which fails
// the run.
int txt_ChooseFontKind(Pdev* pdev, FONTOBJ* font, STROBJ* str, int* kind, LONG* substitute,
                       int* glyphIndex) {
  if (!pdev || !font || !kind || !substitute || !glyphIndex) return -1;
  *substitute = -1;
  *kind = DownloadKind(pdev, font);
  *glyphIndex = (str && (str->flAccel & SO_GLYPHINDEX_TEXTOUT)) ? 1 : 0;
  if (font->flFontType & FO_TYPE_DEVICE) {
    // One of the fonts reported to GDI: its resident font by id.
    if (font->iFace < 1 || font->iFace > pdev->reportedFontCount || !pdev->reportedFonts) return -1;
    // iFace counts from 1, hence the test above and the subtraction here.
    const DWORD id = pdev->reportedFonts[font->iFace - 1]->fontId;
    for (DWORD i = 0; i < pdev->deviceFontCount && pdev->substFonts; ++i) {
      if (pdev->substFonts[i]->fontId == id) {
        *substitute = static_cast<LONG>(i);
        *kind = TXT_KIND_RESIDENT;
        return 0;
      }
    }
    // A device font without a resident record fails the call instead of falling back to a
    // download.
    return -1;
  }
  // Glyph indices have no characters a resident font could print.
  if (*glyphIndex) return 0;
  if (job_GetSettingWord(pdev, DDMID_TRUETYPE_OPTION) == DMTT_SUBDEV) {
    LONG index = -1;
    const int answer = fnt_ChooseSubstituteFont(pdev, font, &index);
    // 1: the settings download TrueType after all.
    if (answer == 1) return 0;
    if (answer != 0) return -1;
    // An answer of 0 with a negative index means that no substitute was found; the download kind
    // set above stands.
    if (index >= 0) {
      *substitute = index;
      *kind = TXT_KIND_RESIDENT;
    }
  }
  return 0;
}

// Returns 0 on every path; the verdict is in kind, left alone when the resident font can print the
// run and set to the download kind otherwise. It also changes chars to what the resident font
// expects, and this happens before any early return that follows the argument check.
int fnt_CanUseDeviceFont(Pdev* pdev, FONTOBJ* font, DWORD count, int* kind, WCHAR* chars,
                         LONG substitute) {
  const FontSubstRecord* resident = Resident(pdev, substitute);
  if (!font || !kind || !chars || resident == nullptr) return 0;
  for (DWORD i = 0; i < count; ++i) {
    WCHAR& c = chars[i];
    if (resident->charSet == SHIFTJIS_CHARSET) {
      // The Japanese set has no no-break space, and its yen sign sits at 0x5C.
      if (c == 0x00A0) c = 0x0020;
      if (c == 0x00A5) c = 0x005C;
    } else if (resident->charSet == SYMBOL_CHARSET && c >= 0xF000 && c <= 0xF0FF) {
      // Windows symbol fonts place their characters in U+F000 to U+F0FF; the low byte is the
      // font's own code, so U+F041 becomes 0x41.
      c = static_cast<WCHAR>(c - 0xF000);
    }
  }
  // GDI chose this printer font itself, so its characters are not checked against the widths.
  if (font->flFontType & FO_TYPE_DEVICE) return 0;
  const int fallback = DownloadKind(pdev, font);
  ResidentWidths widths(pdev, static_cast<DWORD>(substitute));
  if (!widths.Open()) {
    *kind = fallback;
    return 0;
  }
  const UINT codePage = GetACP();
  BYTE lead = 0;
  for (DWORD i = 0; i < count; ++i) {
    char bytes[4] = {};
    const int n = WideCharToMultiByte(codePage, 0, &chars[i], 1, bytes, sizeof bytes, nullptr,
                                      nullptr);
    WORD code = 0;
    // The conversion puts "?" for a character it cannot map, so a "?" that was not in the text
    // marks a missing one.
    if (n == 1 && bytes[0] == '?' && chars[i] != u'?') {
      *kind = fallback;  // a character the code page lacks
      continue;
    }
    if (n == 1) {
      code = static_cast<WORD>((lead << 8) | static_cast<BYTE>(bytes[0]));
    } else if (n == 2) {
      lead = static_cast<BYTE>(bytes[0]);
      code = static_cast<WORD>((lead << 8) | static_cast<BYTE>(bytes[1]));
    } else {
      *kind = fallback;
      continue;
    }
    const LONG width = widths.Width(code);
    // Width 0 or -1 is taken as a missing character. One is enough to download the font for the
    // whole run, which keeps the run in a single font.
    if (width == 0 || width == -1) {
      *kind = fallback;
      break;
    }
  }
  return 0;
}

// Draws in painting order: clip, opaque background, glyphs, then the extra rectangles. A step that
// fails returns FALSE at once, and what was already written to the job stays there.
BOOL txt_TextOut(SURFOBJ* surface, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                 RECTL* opaque, BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix) {
  Pdev* pdev = surface ? reinterpret_cast<Pdev*>(surface->dhpdev) : nullptr;
  if (!str || !font || !fore || !pdev_IsValid(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (pdev->documentFlags & PDEV_RESET) return FALSE;
  if (vec_FlushPageImages(pdev, 1) != 0) return FALSE;
  if (job_PreparePageForDrawing(pdev) != 0) return FALSE;
  // Only an answer of 1 lets drawing go on. Overlay drawing skips the clip altogether.
  if (!job_IsOverlayDrawing(pdev) && pth_ApplyClip(pdev, clip, &str->rclBkGround) != 1) {
    return FALSE;
  }
  // Has to precede the glyphs, or the background would cover them.
  if (opaque && opaqueBrush && FillRectangles(pdev, opaqueBrush, origin, mix, opaque, 1) != 0) {
    return FALSE;
  }
  if (!OutputRuns(pdev, str, font, fore, mix, 0)) return FALSE;
  // Transparent stamps send the string twice, the second time with the other brush selector in
  // SetTextBrush.
  if (job_IsStampDrawing(pdev) && job_IsStampTransparent(pdev) &&
      !OutputRuns(pdev, str, font, fore, mix, 1)) {
    return FALSE;
  }
  // The list ends at a rectangle whose four fields are all zero. The boxes use the text's own
  // brush, as GDI passes underlines and strikeouts this way.
  if (extra) {
    size_t n = 0;
    while (extra[n].left || extra[n].top || extra[n].right || extra[n].bottom) ++n;
    if (n && FillRectangles(pdev, fore, origin, mix, extra, n) != 0) return FALSE;
  }
  return TRUE;
}
