// How far a printed page lies from the PDF page: the mean absolute
// difference of two renders (PNG), over the red, green and blue of every
// pixel both hold, their top-left corners laid on each other, on a scale of
// 0 (the same) to 255.
//
//   bench_diff PAGE.png REFERENCE.png
//
// Prints the difference with three decimals. Exit status: 0, or 1 when a
// file cannot be read as PNG.
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// A PNG file as 32-bit pixels; destroyed with the picture.
struct Picture {
  cairo_surface_t* surface = nullptr;
  explicit Picture(const char* path) : surface(cairo_image_surface_create_from_png(path)) {}
  ~Picture() { cairo_surface_destroy(surface); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  bool Read() const {
    return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
           cairo_image_surface_get_format(surface) != CAIRO_FORMAT_INVALID;
  }
  int Width() const { return cairo_image_surface_get_width(surface); }
  int Height() const { return cairo_image_surface_get_height(surface); }
  // The pixel (x, y) as 0xRRGGBB over white, whatever the PNG's format.
  std::uint32_t At(int x, int y) const {
    const unsigned char* row =
        cairo_image_surface_get_data(surface) + static_cast<size_t>(y) * cairo_image_surface_get_stride(surface);
    if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_A8) return row[x] * 0x010101u;
    const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
    if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24) return p & 0xFFFFFF;
    // Premultiplied: what shows on white paper.
    const std::uint32_t clear = 255 - (p >> 24);
    return (std::min(255u, ((p >> 16) & 0xFF) + clear) << 16) | (std::min(255u, ((p >> 8) & 0xFF) + clear) << 8) |
           std::min(255u, (p & 0xFF) + clear);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_diff PAGE.png REFERENCE.png\n");
    return 1;
  }
  const Picture page(argv[1]), reference(argv[2]);
  for (const auto* picture : {&page, &reference}) {
    if (!picture->Read()) {
      std::fprintf(stderr, "bench_diff: %s cannot be read as PNG\n", picture == &page ? argv[1] : argv[2]);
      return 1;
    }
  }
  const int width = std::min(page.Width(), reference.Width());
  const int height = std::min(page.Height(), reference.Height());
  long long sum = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t a = page.At(x, y), b = reference.At(x, y);
      for (int shift : {0, 8, 16})
        sum += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    }
  }
  const long long values = 3LL * std::max(width, 0) * std::max(height, 0);
  std::printf("%.3f\n", values > 0 ? static_cast<double>(sum) / static_cast<double>(values) : 255.0);
  return 0;
}
