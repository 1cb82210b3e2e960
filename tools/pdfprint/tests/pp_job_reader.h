// Reads a PCL XL job back into what a printer would put on paper, as far as
// the print command's jobs go: each page's media size and the images drawn
// on it, decoded into a white canvas of device pixels.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pptest {

struct PrintedPage {
  std::string mediaSize;  // the MediaSize as pxldump shows it
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, white where nothing was drawn
  int images = 0;
  int jpegBlocks = 0;  // lossy blocks, not decoded

  std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

struct PrintedJob {
  std::vector<PrintedPage> pages;
  std::vector<std::string> problems;  // what could not be decoded
};

// Decodes every page onto a canvas of width x height device pixels.
PrintedJob ReadPrintedJob(std::span<const std::uint8_t> job, int width, int height);

}  // namespace pptest
