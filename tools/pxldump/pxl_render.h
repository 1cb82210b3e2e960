// Puts a PCL XL job on paper as a printer would: every page drawn into
// pixels (paths with pens and brushes, clips, raster operations and
// transparency, raster patterns, images of every colour space, depth and
// compression) and saved as PNG. A job is drawn only when the checker finds
// it well formed; what the drawing itself finds wrong (data that does not
// decode, an index outside its palette) refuses the job too.
#pragma once

#include "pxl_reader.h"

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

namespace pxl {

struct RenderedPage {
  int number = 0;  // 1-based
  int width = 0, height = 0;
  double dpi = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, rows top down, white where nothing was drawn
  std::string mediaSize;              // as pxldump shows the MediaSize, or the custom size
  int orientation = 0;                // BeginPage's Orientation
  int paths = 0;                      // paths painted (PaintPath and the shapes that paint)
  int images = 0;                     // images drawn
  int patterns = 0;                   // paintings with a raster pattern as brush or pen
  int coverTexts = 0;                 // fax cover texts shown as character cells
  std::vector<std::string> coverTemplates;  // cover templates the printer holds, by name

  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// A font the job downloaded: its header (the ReadFontHeader blocks joined),
// each character's data by code, and the outlines of TrueType characters
// by glyph id (the parts of composite glyphs come under one shared code).
struct DownloadedFont {
  std::vector<std::uint8_t> header;
  std::map<unsigned, std::vector<std::uint8_t>> chars;
  std::map<unsigned, std::vector<std::uint8_t>> glyphs;
};

// What a Text or TextPath operator asks for, with the font state in force.
struct TextRun {
  std::string fontName;
  const DownloadedFont* font = nullptr;  // null: a font the printer holds
  double charSize = 0;
  unsigned symbolSet = 0;
  double angle = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0, bold = 0;
  int writingMode = 0;
  double unitsPerInchX = 0, unitsPerInchY = 0;  // the session's user units
  std::vector<unsigned> codes;
  std::vector<double> xSpacing, ySpacing;  // empty when the operator gave none
};

// Where text meets the renderer: a painter adds the outlines of a run's
// glyphs to the path of `cr` (whose matrix puts user units at the cursor)
// and answers the cursor's move in user units. Answers empty when it drew
// the run, else what it could not draw.
class TextPainter {
 public:
  virtual ~TextPainter() = default;
  virtual std::string AddGlyphs(const TextRun& run, cairo_t* cr, double& advanceX,
                                double& advanceY) = 0;
};

struct RenderOptions {
  // Resolution of the pages drawn; 0: the job's own (its units per inch).
  // A page is drawn at the job's resolution, or at four times the one asked
  // when that is lower, then averaged down.
  double dpi = 0;
  // Pages larger than this many pixels, and images or patterns of more
  // source pixels, are refused.
  long long mostPagePixels = 400LL << 20;
  long long mostImagePixels = 256LL << 20;
  // null: the job's downloaded fonts are drawn (DownloadedFontPainter);
  // text in the printer's own fonts refuses the job.
  TextPainter* text = nullptr;
  // Called with each page once it is drawn; without it the pages are kept
  // in the answer.
  std::function<void(RenderedPage&&)> onPage;
};

struct Rendering {
  std::vector<RenderedPage> pages;  // when no onPage was given
  int pageCount = 0;
  // The checker's problems, or what the drawing could not follow; a job
  // with problems is not drawn on.
  std::vector<Problem> problems;
};

// Checks and draws every page of a job.
Rendering RenderJob(std::span<const std::uint8_t> bytes, const RenderOptions& options = {});

// Saves a page as an RGB PNG. Answers empty, or what went wrong.
std::string WritePng(const RenderedPage& page, const std::string& path);

}  // namespace pxl
