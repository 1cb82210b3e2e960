// Reads a PCL XL job back into what a printer would put on paper, as far as
// the print command's jobs go: each page's media size and the images drawn
// on it, decoded into a white canvas of device pixels.
#pragma once

#include <pxl_reader.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pptest {

// An attribute of a token by its name, or null; its first number.
inline const pxl::Value* Attr(const pxl::Token& t, const char* name) {
  const pxl::Attribute* a = t.Find(*pxl::AttributeId(name));
  return a != nullptr ? &a->value : nullptr;
}
inline double Number(const pxl::Token& t, const char* name, double fallback) {
  const pxl::Value* v = Attr(t, name);
  return v != nullptr && !v->items.empty() ? v->items[0] : fallback;
}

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
