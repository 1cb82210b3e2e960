// poppler's output device of the vector mode: the drawing operations of a
// page played onto a VmCanvas. Text filled in an embedded font is handed
// to GDI as text (the font, a Type 1 or CFF one rebuilt as TrueType,
// loaded from memory; glyphs by index at their places); text filled in a
// font the PDF does not embed but the printer holds (Helvetica, Times,
// Courier, by those names or the usual others) goes as characters in the
// printer's own face, at the PDF's places; other text (Type 3 glyphs,
// fonts that cannot be loaded, characters the printer's face lacks,
// stroked and clipping text) goes as glyph outlines. Fonts are loaded by poppler's own raster device, which this
// one extends only for that. What GDI cannot draw as paths and bitmaps (shadings, patterns,
// transparency, soft masks, images under a colour key or a mask) is drawn
// as an image of its area taken from poppler's render of the whole page,
// under the clip in force, so the page looks as rendered there.
#pragma once

#include "vm_canvas.h"
#include "vm_fonts.h"

#include <SplashOutputDev.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class VmOutputDev : public SplashOutputDev {
 public:
  // `areaImage` draws the page's render of a box of device pixels. The
  // page's pixel (x, y) from its top-left corner is device pixel
  // (x - offsetX, y - offsetY); only `printable` is drawn on.
  using AreaImage = std::function<void(const VmBox& box)>;
  VmOutputDev();
  ~VmOutputDev() override;

  // Where the next page is played. The device lives from page to page so
  // that the fonts it loaded stay loaded.
  void SetPage(VmCanvas* canvas, double offsetX, double offsetY, VmBox printable,
               AreaImage areaImage);

  bool useTilingPatternFill() override { return true; }
  bool useShadedFills(int type) override { return type >= 1 && type <= 7; }
  bool upsideDown() override { return true; }
  bool useDrawChar() override { return true; }
  bool interpretType3Chars() override { return true; }

  void startPage(int pageNum, GfxState* state, XRef* xref) override;
  void saveState(GfxState* state) override;
  void restoreState(GfxState* state) override;
  void updateFont(GfxState* state) override;

  void stroke(GfxState* state) override;
  void fill(GfxState* state) override;
  void eoFill(GfxState* state) override;
  bool tilingPatternFill(GfxState* state, Gfx* gfx, Catalog* catalog, GfxTilingPattern* pattern,
                         const double* mat, int x0, int y0, int x1, int y1, double xStep,
                         double yStep) override;
  bool functionShadedFill(GfxState* state, GfxFunctionShading* shading) override;
  bool axialShadedFill(GfxState* state, GfxAxialShading* shading, double tMin,
                       double tMax) override;
  bool radialShadedFill(GfxState* state, GfxRadialShading* shading, double sMin,
                        double sMax) override;
  bool gouraudTriangleShadedFill(GfxState* state, GfxGouraudTriangleShading* shading) override;
  bool patchMeshShadedFill(GfxState* state, GfxPatchMeshShading* shading) override;

  void clip(GfxState* state) override;
  void eoClip(GfxState* state) override;
  void clipToStrokePath(GfxState* state) override;

  void drawChar(GfxState* state, double x, double y, double dx, double dy, double originX,
                double originY, CharCode code, int nBytes, const Unicode* u, int uLen) override;
  bool beginType3Char(GfxState* state, double x, double y, double dx, double dy, CharCode code,
                      const Unicode* u, int uLen) override;
  void endType3Char(GfxState* state) override;
  void type3D0(GfxState* state, double wx, double wy) override;
  void type3D1(GfxState* state, double wx, double wy, double llx, double lly, double urx,
               double ury) override;
  void beginTextObject(GfxState* state) override;
  void endTextObject(GfxState* state) override;

  void drawImageMask(GfxState* state, Object* ref, Stream* str, int width, int height, bool invert,
                     bool interpolate, bool inlineImg) override;
  void setSoftMaskFromImageMask(GfxState* state, Object* ref, Stream* str, int width, int height,
                                bool invert, bool inlineImg, double* baseMatrix) override;
  void unsetSoftMaskFromImageMask(GfxState* state, double* baseMatrix) override;
  void drawImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                 GfxImageColorMap* colorMap, bool interpolate, const int* maskColors,
                 bool inlineImg) override;
  void drawMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                       GfxImageColorMap* colorMap, bool interpolate, Stream* maskStr, int maskWidth,
                       int maskHeight, bool maskInvert, bool maskInterpolate) override;
  void drawSoftMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                           GfxImageColorMap* colorMap, bool interpolate, Stream* maskStr,
                           int maskWidth, int maskHeight, GfxImageColorMap* maskColorMap,
                           bool maskInterpolate) override;

  bool checkTransparencyGroup(GfxState* state, bool knockout) override;
  void beginTransparencyGroup(GfxState* state, const double* bbox,
                              GfxColorSpace* blendingColorSpace, bool isolated, bool knockout,
                              bool forSoftMask) override;
  void endTransparencyGroup(GfxState* state) override;
  void paintTransparencyGroup(GfxState* state, const double* bbox) override;
  void setSoftMask(GfxState* state, const double* bbox, bool alpha, Function* transferFunc,
                   GfxColor* backdropColor) override;
  void clearSoftMask(GfxState* state) override;

 private:
  VmPoint Device(const GfxState* state, double x, double y) const;
  VmPath PathOf(GfxState* state) const;
  VmPen PenOf(GfxState* state) const;
  // Whether drawing with this opacity needs the page's render.
  bool SeeThrough(const GfxState* state, double opacity) const;
  void FillPath(GfxState* state, bool evenOdd);
  // The page's render of the box around user-space points, cut to the clip.
  void AreaOfUserBox(GfxState* state, double x0, double y0, double x1, double y1);
  void AreaOfDeviceBox(GfxState* state, double left, double top, double right, double bottom);
  void AreaOfClip(GfxState* state);
  void AreaOfImage(GfxState* state);
  // The device pixels an image's unit square covers, rounded to whole ones.
  VmBox ImageBox(const GfxState* state) const;
  void DrawImageBits(GfxState* state, Stream* str, int width, int height,
                     GfxImageColorMap* colorMap);
  void DrawMaskBits(GfxState* state, Stream* str, int width, int height, bool invert);
  void FlushGlyphs();
  void FlushText();
  // One glyph (or character) more for the text run, which is sent first
  // when the font, colour or shape changes.
  void AddText(HFONT font, bool characters, const double* shape, COLORREF color, WORD code,
               VmPoint origin);
  // A font of the PDF as GDI holds it: null font when it cannot be handed
  // over (its text then goes as outlines).
  struct HandedFont {
    HANDLE memory = nullptr;
    HFONT font = nullptr;
    std::vector<int> codeToGlyph;  // empty: the code is the glyph
    bool mapOnly = false;          // codes past the map have no glyph (a rebuilt font)
    std::vector<bool> blank;       // glyphs that draw nothing
    unsigned glyphs = 0;
    long lastPage = 0;             // the last page that used it
  };
  HandedFont* Hand(GfxState* state);
  // A simple font the PDF does not embed and the printer does not hold,
  // handed as the font file the raster device draws it with (the system's
  // stand-in for its name); null when that cannot be handed.
  HandedFont* Substitute(GfxState* state);
  // Loads a rebuilt or renamed font for GDI under `family`; false when
  // there is none or GDI does not realise it under that name.
  bool Install(HandedFont& handed, std::optional<VmNamedFont> named, const std::string& family);
  // A font the PDF names but does not hold, printed in the printer's own
  // face: its characters go as text where the face has them.
  struct ResidentFont {
    std::unique_ptr<std::remove_pointer_t<HFONT>, void (*)(HFONT)> font{nullptr, nullptr};
    std::map<WCHAR, bool> holds;  // characters asked of the printer's face
  };
  // The printer's face of the current font; null when it has none or the
  // printer does not offer it.
  ResidentFont* Resident(GfxState* state);
  void Release(HandedFont& font);
  // Fonts handed beyond kMostHandedFonts that no page used lately go back
  // (a long document of many fonts would hold them all till its end).
  void ReleaseUnused();
  // The glyph a code shows in a handed font; -1 when the font has no such
  // glyph.
  static int GlyphOf(const HandedFont& font, CharCode code);

  VmCanvas* canvas_ = nullptr;
  double offsetX_ = 0, offsetY_ = 0;
  VmBox printable_;
  AreaImage areaImage_;
  bool fontChanged_ = true;
  // The raster device's instance of the current font is loaded when first
  // needed (outlines, a stand-in's widths): text handed to GDI never needs
  // it, and loading it reads and parses the embedded font file again.
  SplashFont* DrawnFont(GfxState* state);
  bool drawnFontStale_ = true;
  int hidden_ = 0;            // levels of groups whose content is drawn as their area's image
  int softMasks_ = 0;         // soft masks in force
  std::vector<bool> groups_;  // per open group: whether it raised `hidden_`
  VmPath textClip_;
  bool textClipping_ = false;
  std::vector<BYTE> imageBits_;  // a band of an image's pixels
  // Glyphs of one colour filled together.
  VmPath glyphs_;
  COLORREF glyphColor_ = 0;
  // Fonts handed to GDI, by the PDF object of the font; the one in use.
  std::map<std::pair<int, int>, HandedFont> handed_;
  HandedFont* current_ = nullptr;
  // The printer's faces asked for, by name (null font: not offered); the
  // face of the PDF fonts asked about (null: none); the one in use.
  std::map<std::u16string, ResidentFont> residentFaces_;
  std::map<std::pair<int, int>, ResidentFont*> residentOf_;
  ResidentFont* resident_ = nullptr;
  long page_ = 0;  // pages started
  XRef* xref_ = nullptr;
  // Glyphs of one font, shape and colour sent as one text call.
  struct TextRun {
    HFONT font = nullptr;
    double shape[4] = {0, 0, 0, 0};
    COLORREF color = 0;
    bool characters = false;  // `glyphs` holds characters, not glyph indices
    std::vector<WORD> glyphs;
    std::vector<VmPoint> origins;
  } text_;
};
