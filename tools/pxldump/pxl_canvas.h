// The paper of one page as the renderer draws on it: the page's pixels,
// the clip and the current path (kept in a cairo context on a coverage
// mask), and the one way anything reaches the pixels: a coverage, a
// source and a paint combined with the page by a raster operation, under
// the source and pattern transparency modes.
//
// A printer paints every pixel a path or a clip touches, edges included: a
// rectangle from x 0 to x 9 is ten pixels wide. The renderer puts a path's
// device coordinates on pixel centres (half a pixel on) and takes every
// pixel the path covers any part of. An image covers exactly its pixels.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace pxl {

// A box of device pixels, right and bottom exclusive.
struct PixelBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return right <= left || bottom <= top; }
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// Where the pixels of a source or a paint come from over a box: one colour
// throughout, or a picture of the box's size (0xRRGGBB words).
struct Colors {
  bool constant = true;
  std::uint32_t color = 0;
  std::vector<std::uint32_t> pixels;  // box width x height, when not constant

  std::uint32_t At(std::size_t i) const { return constant ? color : pixels[i]; }
};

// How a painting meets the page.
struct Blend {
  int rop = 252;
  bool sourceTransparent = false;
  bool patternTransparent = false;
};

class Canvas {
 public:
  // A white page of width x height device pixels. Check Ok() after.
  Canvas(int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  bool Ok() const;
  int Width() const { return width_; }
  int Height() const { return height_; }

  // The context that holds the current path (in device pixels, identity
  // matrix between operators) and the clip, whose cairo_save and
  // cairo_restore follow the graphics-state stack.
  cairo_t* Path() const { return path_; }

  // The pixels the current path's fill or stroke (as cairo's state holds
  // it) touches inside the clip, 255 each in `coverage` (box width x
  // height, 0 where not touched). False when nothing is covered. The path
  // is kept.
  bool CoverFill(PixelBox& box, std::vector<std::uint8_t>& coverage);
  bool CoverStroke(PixelBox& box, std::vector<std::uint8_t>& coverage);
  // The same for the fill of a figure that `draw` makes on the context in
  // place of the current path, which is left as it was (a shape that
  // paints at once; with `exact`, an image's rectangle, whose pixels are
  // those whose centres it holds).
  bool CoverFigure(const std::function<void(cairo_t*)>& draw, bool exact, PixelBox& box,
                   std::vector<std::uint8_t>& coverage);
  // Cuts the clip by the current path, touched pixels included.
  void Clip();

  // Combines source and paint with the page where `coverage` covers it.
  void Combine(const PixelBox& box, const std::vector<std::uint8_t>& coverage, const Colors& source,
               const Colors& paint, const Blend& blend);

  // The page's pixels, averaged down by `factor` in each direction (1:
  // as drawn), as 0xRRGGBB words.
  std::vector<std::uint32_t> Pixels(int factor, int& width, int& height) const;

 private:
  bool Cover(bool stroke, bool exact, PixelBox& box, std::vector<std::uint8_t>& coverage);
  bool Extents(double x0, double y0, double x1, double y1, PixelBox& box) const;
  void ReadCoverage(const PixelBox& box, std::vector<std::uint8_t>& coverage);

  int width_, height_;
  cairo_surface_t* page_ = nullptr;
  cairo_surface_t* mask_ = nullptr;
  cairo_t* path_ = nullptr;
};

// ROP3 of one byte each of pattern, source and destination.
std::uint8_t Rop3(int rop, std::uint8_t pattern, std::uint8_t source, std::uint8_t destination);

}  // namespace pxl
