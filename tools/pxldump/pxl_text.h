// Text in the fonts a job downloaded, drawn as a printer draws it:
// TrueType characters as their outlines (composite glyphs from the parts
// downloaded with them), bitmap characters as their pixels at the font's
// resolution; each glyph at the cursor moved by the run's spacing, or by
// the font's advances where the run gives none. Text in a font the printer
// holds is drawn in a stand-in face.
#pragma once

#include "pxl_render.h"

namespace pxl {

// Text in a font the printer holds, drawn with an installed face of its
// kind (pxl_resident.cpp).
std::string AddResidentGlyphs(const TextRun& run, cairo_t* cr, double& advanceX,
                              double& advanceY);

class DownloadedFontPainter : public TextPainter {
 public:
  std::string AddGlyphs(const TextRun& run, cairo_t* cr, double& advanceX,
                        double& advanceY) override;
};

}  // namespace pxl
