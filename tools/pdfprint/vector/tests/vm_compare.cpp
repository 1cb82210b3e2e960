/*
 * Measures how far a printed page strays from poppler's render of the same PDF page. The render is
 * read back from a file and can be turned and placed on a white sheet, while the printed sheet is
 * turned to match its page geometry; the two then meet in a pixel count over the printable area.
 * Both sides must be at kCompareDpi and share a top-left origin by then, because the count does no
 * scaling or alignment of the pictures. Nothing is kept between calls.
 */
#include "vm_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace vmtest {

Picture Reference(const std::string& pdf, int page, const std::filesystem::path& folder,
                  double dpi) {
  const std::filesystem::path out = folder / "reference";
  char resolution[32];
  std::snprintf(resolution, sizeof resolution, "%.6f", dpi);
  const std::string command = "pdftoppm -q -cropbox -singlefile -r " + std::string(resolution) +
                              " -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                              pdf + "' '" + out.string() + "'";
  Picture picture;
  // A failed run gives a picture of width 0, which later leaves no pixels to compare and so a
  // Fraction() of 1, total disagreement.
  if (std::system(command.c_str()) != 0) return picture;
  std::ifstream in(out.string() + ".ppm", std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> picture.width >> picture.height >> maxval;
  // Exactly one whitespace byte parts the header from the binary pixels. Skipping more would
  // swallow a first pixel whose value happens to be a whitespace code.
  in.get();
  if (magic != "P6" || maxval != 255 || picture.width <= 0 || picture.height <= 0) return Picture{};
  std::vector<unsigned char> bytes(static_cast<size_t>(picture.width) * picture.height * 3);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file shorter than its header promises fails the read, so a partial picture is never
  // returned.
  if (!in) return Picture{};
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  for (size_t i = 0; i < picture.pixels.size(); ++i)
    picture.pixels[i] = (bytes[3 * i] << 16) | (bytes[3 * i + 1] << 8) | bytes[3 * i + 2];
  return picture;
}

Picture Placed(const Picture& picture, int turn, int left, int top, int width, int height) {
  Picture sheet;
  sheet.width = width;
  sheet.height = height;
  sheet.pixels.assign(static_cast<size_t>(width) * height, 0xFFFFFF);
  const bool quarter = turn == 90 || turn == 270;
  const int w = quarter ? picture.height : picture.width;
  const int h = quarter ? picture.width : picture.height;
  // The loop walks the target and fetches each source pixel, so a turn leaves no holes. With turn
  // 90, a picture 2 wide and 3 high covers 3 by 2, and its bottom-left pixel (0, 2) lands at the
  // top left.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int sx = left + x, sy = top + y;
      // The corner may be negative or the picture larger than the sheet; what falls outside is
      // dropped.
      if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
      // Turned clockwise, the sheet's column x is the picture's row from its
      // bottom; turned the other way, its row from the top.
      int px = x, py = y;
      if (turn == 90) {
        px = y;
        py = picture.height - 1 - x;
      } else if (turn == 270) {
        px = picture.width - 1 - y;
        py = x;
      }
      sheet.pixels[static_cast<size_t>(sy) * width + sx] =
          picture.pixels[static_cast<size_t>(py) * picture.width + px];
    }
  }
  return sheet;
}

pxl::RenderedPage LaidOut(const pxl::RenderedPage& sheet, const PageGeometry& g) {
  if (!(g.paperWidth > g.paperHeight && sheet.width < sheet.height)) return sheet;
  // The copy already has the right number of pixels, since swapping the sides keeps their product;
  // reading from the untouched sheet keeps the turn from using pixels it has overwritten.
  pxl::RenderedPage page = sheet;
  page.width = sheet.height;
  page.height = sheet.width;
  // Turned clockwise: the page's column x is the sheet's row from its bottom.
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      page.pixels[static_cast<size_t>(y) * page.width + x] = sheet.At(y, sheet.height - 1 - x);
  return page;
}

Agreement Compare(const pxl::RenderedPage& printed, const Picture& reference,
                  const PageGeometry& g) {
  // A pixel agrees when each of its channels lies between the least and
  // the most the other picture has around the same place (one pixel each
  // way), give or take kTolerance of 255: an edge smoothed one way and the
  // other falls a pixel apart and mixes its colours differently.
  constexpr int kTolerance = 40;
  const double scale = static_cast<double>(kCompareDpi) / g.xDpi;
  // The area is drawn in by a pixel to avoid partly covered edges: at 600 dpi the scale is 0.25,
  // so an offset of 100 gives 25 and the comparison starts at 26.
  const int left = static_cast<int>(std::ceil(g.offsetX * scale)) + 1;
  const int top = static_cast<int>(std::ceil(g.offsetY * scale)) + 1;
  const int right = std::min(
      {static_cast<int>((g.offsetX + g.width) * scale) - 1, reference.width, printed.width});
  const int bottom = std::min(
      {static_cast<int>((g.offsetY + g.height) * scale) - 1, reference.height, printed.height});
  auto ref = [&](int x, int y) {
    return reference.pixels[static_cast<size_t>(y) * reference.width + x];
  };
  auto within = [&](std::uint32_t colour, int x, int y, bool inReference) {
    for (int shift : {0, 8, 16}) {
      int least = 255, most = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          // Neighbours are clamped to the compared area, so colours in the margin cannot widen the
          // accepted range.
          const int nx = std::clamp(x + dx, left, right - 1),
                    ny = std::clamp(y + dy, top, bottom - 1);
          const int v =
              static_cast<int>(((inReference ? ref(nx, ny) : printed.At(nx, ny)) >> shift) & 0xFF);
          least = std::min(least, v);
          most = std::max(most, v);
        }
      const int mine = static_cast<int>((colour >> shift) & 0xFF);
      if (mine < least - kTolerance || mine > most + kTolerance) return false;
    }
    return true;
  };
  Agreement a;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      ++a.compared;
      const std::uint32_t p = printed.At(x, y), r = ref(x, y);
      bool same = true;
      // This is only a shortcut: a pixel that passes here would pass both neighbourhood tests too,
      // as the neighbourhood includes its own place.
      for (int shift : {0, 8, 16})
        same = same && std::abs(static_cast<int>((p >> shift) & 0xFF) -
                                static_cast<int>((r >> shift) & 0xFF)) <= kTolerance;
      if (same) continue;
      // Both directions are needed. If a thin black line is lost in print, the printed white still
      // fits the reference's range of 0 to 255, but the reference's 0 lies below the print's 255 -
      // 40 = 215.
      if (!within(printed.At(x, y), x, y, true) || !within(ref(x, y), x, y, false)) ++a.differing;
    }
  }
  return a;
}

}  // namespace vmtest
