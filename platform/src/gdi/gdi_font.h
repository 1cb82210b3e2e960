// The font table and font realisation of the GDI engine. The table holds
// the installed faces (fontconfig) and the faces added from memory; a
// logical font on a context becomes a Realization: the face, its size and
// the transform from font units to device pixels, with the simulations the
// face needs. Glyph outlines come from FreeType in font units and are
// turned into device paths here, so memory bitmaps, the engine's fallback
// drawing and the FONTOBJ services all draw the same outlines.
//
// FreeType faces are not safe to share between threads: every use of the
// table, a face or a Realization holds FontLock().
#pragma once

#include "gdi/gdi_dc.h"
#include "gdi/gdi_face_cache.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat::gdi {

std::recursive_mutex& FontLock();

// The bytes of a font file: an installed file is read on first need.
struct FontFile {
  std::string path;         // installed file; empty for memory fonts
  std::vector<BYTE> bytes;  // the file, once read
  bool read = false;
  const std::vector<BYTE>* Bytes();  // null when the file cannot be read
};

// Reads the metrics of an opened face (selecting its first character map
// when none is selected, as realisation does).
FaceMetrics MeasureFace(FT_Face ft);

// A face: its description (names, weight, kind, character sets, metrics)
// and where it comes from.
struct Face : FaceDescription {
  ULONG id = 0;  // unique in the process: the FONTOBJ's iTTUniq and iFile
  std::shared_ptr<FontFile> file;
  int index = 0;                   // face in the file (collections)
  HANDLE owner = nullptr;          // AddFontMemResourceEx handle of a memory face
  FT_Face ft = nullptr;            // opened on first use; freed with the face
  ~Face();
  // The FreeType face; null when it cannot be opened.
  FT_Face Open();
};

// Every face, installed first, in a stable order (family, then style).
std::vector<std::shared_ptr<Face>> Faces();

// A font the printer's driver holds (DrvQueryFont face 1..DEVINFO cFonts):
// its IFIMETRICS as the driver answered (copied) and the glyph handle of
// each character of its glyph set (DrvQueryFontTree QFT_GLYPHSET).
struct DeviceFace {
  ULONG index = 0;
  std::vector<BYTE> ifi;
  std::u16string family, face;
  std::map<char16_t, HGLYPH> glyphs;
  const FD_GLYPHSET* glyph_set = nullptr;  // the driver's, for FONTOBJ_pfdg
  const IFIMETRICS& Ifi() const { return *reinterpret_cast<const IFIMETRICS*>(ifi.data()); }
  bool Fixed() const { return (Ifi().jWinPitchAndFamily & 0x03) == FIXED_PITCH; }
  bool Italic() const { return (Ifi().fsSelection & FM_SEL_ITALIC) != 0; }
};

// The device fonts of a printer's driver, asked once per device; empty
// when it reports none or lacks the font queries. Callers hold the font
// lock.
const std::vector<std::shared_ptr<DeviceFace>>& DeviceFaces(Device& device);

struct EngFont;

// A logical font made concrete on a context.
struct Realization {
  std::shared_ptr<Face> face;  // for a device font, the installed face that stands in for it
  FT_Face ft = nullptr;
  // A device font: the driver's face and its FONTOBJ on the device, through
  // which widths are asked (made when the font is realised).
  std::shared_ptr<DeviceFace> device_face;
  EngFont* device_font = nullptr;
  LOGFONTW log{};
  bool vertical = false;  // the face name started with '@'
  // The name asked for when `face` is its metric-compatible alias (see
  // FamilyName); empty when the face answers its own name.
  std::u16string asked;
  bool sim_bold = false, sim_italic = false;
  BYTE charset = ANSI_CHARSET;
  double upem = 2048;
  double em = 0;                                            // logical units per em
  double x_scale = 1;                                       // horizontal stretch from lfWidth
  double ascent = 0, descent = 0, average = 0, widest = 0;  // font units
  double angle = 0;  // baseline angle from lfEscapement, radians counterclockwise
  // Font units (x right, y up) to device pixels: dx = m[0] x + m[2] y,
  // dy = m[1] x + m[3] y; `shaped` adds the italic simulation's slant.
  double m[4] = {1, 0, 0, -1};
  double shaped[4] = {1, 0, 0, -1};
  // One logical unit along the baseline and across it (down) in device pixels.
  double along[2] = {1, 0}, across[2] = {0, 1};
  double sx = 1, sy = 1;  // device pixels per logical unit (lengths)

  double Logical(double units) const { return units * em / upem; }
  // Advance of a glyph in font units (lfWidth's stretch applied).
  double AdvanceUnits(FT_UInt glyph) const;
  // Device vector of a length along the baseline, in logical units.
  POINTFIX Along(double logical) const;
  LONG Height() const { return static_cast<LONG>(std::lround(Logical(ascent + descent))); }
  LONG Ascent() const { return static_cast<LONG>(std::lround(Logical(ascent))); }
};

// Realises the font selected into a context; false with the last error
// set when no face can be had or the mapping is degenerate. On a printer
// context a face name of one of the driver's device fonts takes that font
// (unless OUT_TT_ONLY_PRECIS asks for TrueType).
bool Realize(HDC hdc, const Dc& dc, Realization* out);
// The same for a logical font of one's own on a context's state; with
// `face`, that face is taken whatever the table would choose; with
// `device_face` (and the device it belongs to) the driver's font.
bool RealizeLog(HDC hdc, const DcState& state, const LOGFONTW& log, Realization* out,
                std::shared_ptr<Face> face = nullptr,
                std::shared_ptr<DeviceFace> device_face = nullptr, Device* device = nullptr);
// The sizes of a face for a logical font, without opening the face: `ft`
// stays null, so the result serves for extents and TEXTMETRIC only.
bool RealizeMetrics(HDC hdc, const DcState& state, const LOGFONTW& log, Realization* out,
                    std::shared_ptr<Face> face);
// The name a device font is listed and chosen by: its family, or its face
// name where the family is a name installed faces answer (a printer font
// whose family is "Arial" leaves "Arial" to the TrueType face). Callers
// hold the font lock.
std::u16string DeviceFaceName(const DeviceFace& face);
// The device face a logical font names on a device (its face name, or the
// name above), or null.
std::shared_ptr<DeviceFace> ChooseDeviceFace(Device& device, const LOGFONTW& log);

// Whether a name takes an installed face of its own or one fontconfig
// names as its stand-in. Callers hold the font lock.
bool TrueTypeFamily(std::u16string_view name);

// The face a logical font takes, and the simulations it needs; in *asked
// the name asked for when the face is one of its metric-compatible
// aliases (else empty). Callers hold the font lock.
std::shared_ptr<Face> ChooseFace(const LOGFONTW& log, bool* sim_bold, bool* sim_italic,
                                 bool* vertical, std::u16string* asked = nullptr);

// The family and full name a realised installed face goes by, '@' first
// for a vertical one. A face taken as the metric-compatible alias of the
// name asked goes by that name with its own style words ("Liberation Sans
// Bold" asked as "Arial" is "Arial Bold"), as it stands in for that font
// in everything else; a face asked by its own name goes by its own.
std::u16string FamilyName(const Realization& font);
std::u16string FullName(const Realization& font);

// Whether glyphs of the font can be drawn: an em above zero and small
// enough for device coordinates (larger text is dropped).
bool Drawable(const Realization& font);

// The logical font selected into a context.
const LOGFONTW& SelectedFont(const Dc& dc);

// Glyph index of a character (surrogate pairs joined by the caller); 0 for
// a character the face lacks. For a device font the driver's glyph handle
// (its default character's for a character it lacks).
FT_UInt GlyphOf(const Realization& font, char32_t c);
// Whether the realised font has fixed pitch.
bool FixedPitch(const Realization& font);

// The outline of a glyph (simulations applied) in device 28.4, moved so
// that the glyph's origin lies at `origin` (28.4). Empty for a glyph
// without ink or a bad index.
std::vector<Subpath> GlyphOutline(const Realization& font, FT_UInt glyph, POINTFIX origin);

// The bytes of a face's file (see FontFile); null when it cannot be read.
const std::vector<BYTE>* FaceBytes(const Face& face);

// A font realised for a printer's driver: the FONTOBJ GDI hands it and
// what the FONTOBJ services answer. A device keeps its fonts until it
// closes (DrvDestroyFont then tells the driver).
struct EngFont {
  FONTOBJ fo{};
  Realization font;
  Device* device = nullptr;
  ULONG glyph_mode = FO_GLYPHBITS;                   // what DrvGetGlyphMode answered
  EngXform xform;                                    // notional (y down) to device
  std::vector<BYTE> ifi;                             // IFIMETRICS with its names and FONTSIM
  std::vector<BYTE> glyph_set;                       // FD_GLYPHSET, built on first request
  std::vector<BYTE> attrs;                           // FD_GLYPHATTR, built on first request
  GLYPHDATA data{};                                  // the last FONTOBJ_cGetGlyphs answer
  std::map<HGLYPH, std::vector<BYTE>> bits;          // GLYPHBITS blocks
  std::map<HGLYPH, std::unique_ptr<EngPath>> paths;  // outlines at the origin
  std::map<HGLYPH, double> advances;                 // a device font's widths, device pixels
};

// The advance of a device font's glyph in device pixels, as the driver
// answers it (DrvQueryAdvanceWidths, else DrvQueryFontData's glyph data,
// else the face's average width). Callers hold the font lock.
double DeviceAdvance(EngFont& font, HGLYPH glyph);

// The font of a FONTOBJ handed out; null when it is not one.
EngFont* FontOf(FONTOBJ* fo);
// The device's realisation of a font, made (and DrvGetGlyphMode asked) on
// first use. Callers hold the font lock.
EngFont* DeviceFont(Device& device, const Realization& font);
// Tells the driver its fonts go (DrvDestroyFont) and frees them.
void ReleaseDeviceFonts(Device& device);
// The same for the fonts of every device made from the faces a memory
// font added (AddFontMemResourceEx handle `owner`), once it is removed: a
// long job handing fonts in and out keeps only those it still has.
// Callers hold the font lock.
void ReleaseMemoryFonts(HANDLE owner);
// The glyph's bitmap or outline as FONTOBJ_cGetGlyphs hands it out; null
// for a bad handle. Callers hold the font lock.
GLYPHBITS* FontGlyphBits(EngFont& font, HGLYPH glyph);
EngPath* FontGlyphPath(EngFont& font, HGLYPH glyph);

// A string handed to DrvTextOut.
struct EngString {
  STROBJ so{};
  EngFont* font = nullptr;
  std::vector<GLYPHPOS> positions;
  std::vector<GLYPHDEF> defs;  // what pgdf points at during enumeration
  std::u16string text;
  size_t next = 0;  // first glyph of the next batch
  EngString();
  ~EngString();
  EngString(const EngString&) = delete;
  EngString& operator=(const EngString&) = delete;
};
EngString* StringOf(STROBJ* so);

// Glyphs handed out in one STROBJ_bEnum batch (and the size up to which a
// string comes with its GLYPHPOS array in pgp).
constexpr size_t kGlyphBatch = 200;

}  // namespace plat::gdi
