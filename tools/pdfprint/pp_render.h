// The renderer a page's bands are drawn with: poppler's Splash renderer,
// which draws of an image much taller than the band only the rows of it
// the band shows, and skips glyphs that lie off the band. Each band re-runs
// the whole page; without this, every band would decode and scale a
// page-sized scan whole (at 600 dpi a hundred megabytes and more than a
// second, for each band) and load every glyph of the page.
#pragma once

#include <SplashOutputDev.h>

class BandRenderer : public SplashOutputDev {
 public:
  // Renders as printers put pixels down: 0xAARRGGBB words on white.
  BandRenderer();

  void startPage(int pageNum, GfxState* state, XRef* xref) override;

  // Puts the band on white as Splash's own compositing does, pixel for
  // pixel, but writes only the pixels that change: on a page of text
  // nearly every pixel is either untouched white or opaque ink.
  void endPage() override;

  // A filled glyph that lies wholly off the band (by its font's box, or
  // two ems around its origin when the box is smaller) is not drawn: each
  // band goes over all of the page's text, and loading every glyph of the
  // page for every band is what most of a text page's rendering costs.
  void drawChar(GfxState* state, double x, double y, double dx, double dy, double originX,
                double originY, CharCode code, int nBytes, const Unicode* u, int uLen) override;

  // An upright image on the band itself (not in a pattern, group or soft
  // mask) that is scaled up with the bilinear filter, and of whose rows
  // the band shows fewer than a third, is drawn from those rows alone,
  // placed where the scaler puts them in the whole image; any other image
  // is drawn whole.
  void drawImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                 GfxImageColorMap* colorMap, bool interpolate, const int* maskColors,
                 bool inlineImg) override;

 private:
  SplashBitmap* band_ = nullptr;  // the band's bitmap, while its page is drawn
};

// The rows [first, end) of an image `height` rows high that can show
// inside the device box (xMin, yMin)-(xMax, yMax) when image space is
// mapped by `ctm` (rows run from the top, v = 1, down), with a margin of
// two rows and two device pixels for the scaler's filters. Empty (first ==
// end) when none can; false when `ctm` does not map the image to an area.
struct ImageRows {
  int first = 0;
  int end = 0;
};
bool pp_VisibleImageRows(const double ctm[6], int height, double xMin, double yMin, double xMax,
                         double yMax, ImageRows& rows);
