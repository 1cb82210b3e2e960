// Puts a PCL XL job back on paper as the tests need it: each page's paths
// (filled, stroked, clipped), rectangles, ellipses and images, with the
// page transform, graphics-state stack and raster operations a printer
// follows, rasterised with cairo at a scale of the device's pixels.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vmtest {

struct RasterPage {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, white where nothing was drawn
  int paths = 0;                      // paths painted (PaintPath, Rectangle, Ellipse)
  int images = 0;

  std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

struct RasterJob {
  std::vector<RasterPage> pages;
  std::vector<std::string> problems;  // what the rasteriser could not follow
};

// Rasterises every page of `job` onto a sheet of paperWidth x paperHeight
// device pixels, scaled by `scale` (0.25 turns 600 dpi into 150).
RasterJob RasteriseJob(std::span<const std::uint8_t> job, int paperWidth, int paperHeight,
                       double scale);

}  // namespace vmtest
