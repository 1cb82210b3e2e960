/*
 * Paints a page of 32-bit cairo pixels in two steps. A path or figure is first drawn on an
 * eight-bit mask, inside a box cut from its extents, the clip and the page, and read back as bytes
 * of 0 or 255. Combine then applies a raster operation to source, paint and page wherever such a
 * byte is set. The one cairo context carries path, clip and matrix from call to call, and a box is
 * only meaningful with the coverage returned beside it.
 */
#include "pxl_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pxl {

std::uint8_t Rop3(int rop, std::uint8_t p, std::uint8_t s, std::uint8_t d) {
  // Bit i of the ROP is the result where pattern, source and destination
  // bits are (i >> 2, i >> 1, i) & 1.
  unsigned out = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(rop & (1 << i))) continue;
    // The complements are ints with the bits above the low eight set, which the cast at the end
    // drops. For 0xFC the set bits are 2 to 7, the cases where p or s is 1, so the terms add up to
    // p | s.
    out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return static_cast<std::uint8_t>(out);
}

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;

std::uint32_t RopPixel(int rop, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  // The shortcuts agree with the general loop: 0xAA has bits 1, 3, 5 and 7 set, exactly those
  // whose destination bit is 1, so the result is d. The words must come in cut to 24 bits, because
  // d, s and p are returned unmasked.
  switch (rop) {
    case 0x00:
      return 0;
    case 0xFF:
      return kWhite;
    case 0xAA:
      return d;
    case 0xCC:
      return s;
    case 0xF0:
      return p;
    case 0xFC:
      return (p | s) & kWhite;
    default:
      break;
  }
  std::uint32_t out = 0;
  for (int shift : {0, 8, 16}) {
    out |= static_cast<std::uint32_t>(Rop3(rop, static_cast<std::uint8_t>(p >> shift),
                                           static_cast<std::uint8_t>(s >> shift),
                                           static_cast<std::uint8_t>(d >> shift)))
           << shift;
  }
  return out;
}

}  // namespace

Canvas::Canvas(int width, int height) : width_(width), height_(height) {
  page_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  mask_ = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  path_ = cairo_create(mask_);
  // A failed cairo constructor returns an object in an error state, not null, so its status can
  // still be asked. The pixel pointer below exists only for a good surface.
  if (!Ok()) return;
  cairo_surface_flush(page_);
  unsigned char* data = cairo_image_surface_get_data(page_);
  std::memset(data, 0xFF,
              static_cast<std::size_t>(cairo_image_surface_get_stride(page_)) *
                  static_cast<std::size_t>(height));
  cairo_surface_mark_dirty(page_);
  cairo_set_source_rgba(path_, 0, 0, 0, 1);
}

Canvas::~Canvas() {
  if (path_ != nullptr) cairo_destroy(path_);
  if (mask_ != nullptr) cairo_surface_destroy(mask_);
  if (page_ != nullptr) cairo_surface_destroy(page_);
}

bool Canvas::Ok() const {
  return cairo_surface_status(page_) == CAIRO_STATUS_SUCCESS &&
         cairo_surface_status(mask_) == CAIRO_STATUS_SUCCESS &&
         cairo_status(path_) == CAIRO_STATUS_SUCCESS;
}

// The device pixels around a box in the context's user space, cut to the
// page and the clip.
bool Canvas::Extents(double x0, double y0, double x1, double y1, PixelBox& box) const {
  // The bounds start inside out so that the first corner replaces them. All four corners are
  // mapped because a rotating matrix can make any of them the outermost.
  double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
  const double xs[] = {x0, x1}, ys[] = {y0, y1};
  for (double x : xs) {
    for (double y : ys) {
      double dx = x, dy = y;
      cairo_user_to_device(path_, &dx, &dy);
      left = std::min(left, dx);
      right = std::max(right, dx);
      top = std::min(top, dy);
      bottom = std::max(bottom, dy);
    }
  }
  double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
  // Cairo gives clip extents in user space; under the identity matrix these are device pixels. The
  // restore puts the caller's matrix back.
  cairo_save(path_);
  cairo_identity_matrix(path_);
  cairo_clip_extents(path_, &cx0, &cy0, &cx1, &cy1);
  cairo_restore(path_);
  // One pixel of margin allows for rounding at the edges, and the clamps below take it off again
  // at the page border. On a page 100 wide, a path from 98.5 to 120 gives 97.5 and 101, hence a
  // box from 97 to 100.
  left = std::max({left, cx0, 0.0}) - 1;
  top = std::max({top, cy0, 0.0}) - 1;
  right = std::min({right, cx1, static_cast<double>(width_)}) + 1;
  bottom = std::min({bottom, cy1, static_cast<double>(height_)}) + 1;
  // Past this test left is at least -1 and right at most width + 1, and likewise vertically, so
  // the casts to int stay in range.
  if (!(right > left) || !(bottom > top)) return false;
  box.left = std::max(0, static_cast<int>(std::floor(left)));
  box.top = std::max(0, static_cast<int>(std::floor(top)));
  box.right = std::min(width_, static_cast<int>(std::ceil(right)));
  box.bottom = std::min(height_, static_cast<int>(std::ceil(bottom)));
  return !box.Empty();
}

void Canvas::ReadCoverage(const PixelBox& box, std::vector<std::uint8_t>& coverage) {
  cairo_surface_flush(mask_);
  const unsigned char* data = cairo_image_surface_get_data(mask_);
  const std::size_t stride = static_cast<std::size_t>(cairo_image_surface_get_stride(mask_));
  const std::size_t w = static_cast<std::size_t>(box.Width());
  // Rows are packed without the surface's padding: pixel (x, y) sits at (y - top) * w + (x -
  // left), the layout Combine indexes by.
  coverage.resize(w * static_cast<std::size_t>(box.Height()));
  for (int y = box.top; y < box.bottom; ++y)
    std::memcpy(coverage.data() + static_cast<std::size_t>(y - box.top) * w,
                data + static_cast<std::size_t>(y) * stride + box.left, w);
}

bool Canvas::Cover(bool stroke, bool exact, PixelBox& box, std::vector<std::uint8_t>& coverage) {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Cairo's path extents ignore the clip and the surface size; Extents cuts them to both.
  if (stroke) {
    cairo_stroke_extents(path_, &x0, &y0, &x1, &y1);
  } else {
    cairo_fill_extents(path_, &x0, &y0, &x1, &y1);
  }
  if (!Extents(x0, y0, x1, y1, box)) return false;
  // The box is cleared outside the clip too: only what this painting
  // covers may be read back.
  cairo_surface_flush(mask_);
  unsigned char* data = cairo_image_surface_get_data(mask_);
  const std::size_t stride = static_cast<std::size_t>(cairo_image_surface_get_stride(mask_));
  for (int y = box.top; y < box.bottom; ++y)
    std::memset(data + static_cast<std::size_t>(y) * stride + box.left, 0,
                static_cast<std::size_t>(box.Width()));
  cairo_surface_mark_dirty_rectangle(mask_, box.left, box.top, box.Width(), box.Height());
  // Smoothed edges tell which pixels a path touches at all; an exact
  // figure takes the pixels whose centres it holds.
  cairo_set_antialias(path_, exact ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
  if (stroke) {
    cairo_stroke_preserve(path_);
  } else {
    cairo_fill_preserve(path_);
  }
  ReadCoverage(box, coverage);
  // A printer's pixels are in or out.
  for (std::uint8_t& c : coverage)
    if (c != 0) c = 255;
  return true;
}

void Canvas::Clip() {
  // Smoothing keeps partly covered edge pixels in the clip, and Cover later raises them to 255.
  // cairo_clip also uses up the current path.
  cairo_set_antialias(path_, CAIRO_ANTIALIAS_GRAY);
  cairo_clip(path_);
}

bool Canvas::CoverFill(PixelBox& box, std::vector<std::uint8_t>& coverage) {
  return Cover(false, false, box, coverage);
}

bool Canvas::CoverStroke(PixelBox& box, std::vector<std::uint8_t>& coverage) {
  return Cover(true, false, box, coverage);
}

bool Canvas::CoverFigure(const std::function<void(cairo_t*)>& draw, bool exact, PixelBox& box,
                         std::vector<std::uint8_t>& coverage) {
  // The path is copied and put back in user coordinates, so draw must leave the matrix as it found
  // it, or the kept path would return displaced.
  cairo_path_t* kept = cairo_copy_path(path_);
  cairo_new_path(path_);
  draw(path_);
  const bool covered = Cover(false, exact, box, coverage);
  cairo_new_path(path_);
  if (kept->status == CAIRO_STATUS_SUCCESS) cairo_append_path(path_, kept);
  cairo_path_destroy(kept);
  return covered;
}

void Canvas::Combine(const PixelBox& box, const std::vector<std::uint8_t>& coverage,
                     const Colors& source, const Colors& paint, const Blend& blend) {
  cairo_surface_flush(page_);
  unsigned char* data = cairo_image_surface_get_data(page_);
  const std::size_t stride = static_cast<std::size_t>(cairo_image_surface_get_stride(page_));
  const std::size_t w = static_cast<std::size_t>(box.Width());
  for (int y = box.top; y < box.bottom; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    const std::size_t base = static_cast<std::size_t>(y - box.top) * w;
    for (std::size_t i = 0; i < w; ++i) {
      if (coverage[base + i] == 0) continue;
      const std::uint32_t s = source.At(base + i) & kWhite;
      const std::uint32_t p = paint.At(base + i) & kWhite;
      // Transparent white pixels leave the page as it is.
      if (blend.sourceTransparent && s == kWhite) continue;
      if (blend.patternTransparent && p == kWhite) continue;
      std::uint32_t& d = row[static_cast<std::size_t>(box.left) + i];
      const std::uint32_t under = d & kWhite;
      // With rop 0xFC, paint 0x00FF00 and source 0x0000FF write 0x00FFFF, whatever lay under them.
      const std::uint32_t over = RopPixel(blend.rop, p, s, under);
      d = over;
    }
  }
  cairo_surface_mark_dirty_rectangle(page_, box.left, box.top, box.Width(), box.Height());
}

std::vector<std::uint32_t> Canvas::Pixels(int factor, int& width, int& height) const {
  factor = std::max(factor, 1);
  cairo_surface_flush(page_);
  const unsigned char* data = cairo_image_surface_get_data(page_);
  const std::size_t stride = static_cast<std::size_t>(cairo_image_surface_get_stride(page_));
  // Sizes round up so that no edge pixels are lost: 10 pixels at factor 4 give 3 columns, the last
  // averaging 2. Each output pixel thus has at least one input pixel, and n is not zero.
  width = (width_ + factor - 1) / factor;
  height = (height_ + factor - 1) / factor;
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width) *
                                 static_cast<std::size_t>(height));
  for (int oy = 0; oy < height; ++oy) {
    for (int ox = 0; ox < width; ++ox) {
      unsigned sum[3] = {0, 0, 0}, n = 0;
      for (int y = oy * factor; y < std::min(height_, (oy + 1) * factor); ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (int x = ox * factor; x < std::min(width_, (ox + 1) * factor); ++x) {
          sum[0] += (row[x] >> 16) & 0xFF;
          sum[1] += (row[x] >> 8) & 0xFF;
          sum[2] += row[x] & 0xFF;
          ++n;
        }
      }
      // Adding n / 2 rounds to nearest: a channel sum of 510 over 4 pixels gives 512 / 4 = 128.
      out[static_cast<std::size_t>(oy) * static_cast<std::size_t>(width) +
          static_cast<std::size_t>(ox)] =
          ((sum[0] + n / 2) / n) << 16 | ((sum[1] + n / 2) / n) << 8 | ((sum[2] + n / 2) / n);
    }
  }
  return out;
}

}  // namespace pxl
