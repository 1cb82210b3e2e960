// A small raster to draw the pictures of pxlres on, and the three file
// forms they are kept in: 24-bit and palettised bitmaps (a .bmp file) and
// icon images (the colour rows and the transparency mask of one icon).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace art {

using Rgb = std::uint32_t;  // 0xRRGGBB
constexpr Rgb kKey = 0xFF00FF;  // the pictures' transparent colour

constexpr Rgb Mix(Rgb a, Rgb b, int weight, int of) {
  auto channel = [&](int shift) {
    const int x = static_cast<int>((a >> shift) & 0xFF);
    const int y = static_cast<int>((b >> shift) & 0xFF);
    return static_cast<Rgb>((x * (of - weight) + y * weight) / of) << shift;
  };
  return channel(16) | channel(8) | channel(0);
}

class Canvas {
 public:
  Canvas(int width, int height, Rgb fill);
  int width() const { return width_; }
  int height() const { return height_; }
  Rgb At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  void Put(int x, int y, Rgb color);
  void Fill(int left, int top, int right, int bottom, Rgb color);  // right, bottom exclusive
  void Frame(int left, int top, int right, int bottom, Rgb color);
  void Line(int x0, int y0, int x1, int y1, Rgb color);
  void Disk(int cx, int cy, int radius, Rgb color);
  // A sheet of paper: white with a dark edge.
  void Sheet(int left, int top, int right, int bottom);

 private:
  int width_, height_;
  std::vector<Rgb> pixels_;
};

// A .bmp file of 24 bits per pixel.
std::vector<std::uint8_t> Bmp24(const Canvas& canvas);
// A .bmp file of 8 bits per pixel over the given colour table (entries
// used: its size); each pixel takes its nearest entry.
std::vector<std::uint8_t> Bmp8(const Canvas& canvas, const std::vector<Rgb>& table);
// An icon image: header of twice the height, 24-bit colours, then the mask
// (1 where the canvas holds the key colour).
std::vector<std::uint8_t> IconImage(const Canvas& canvas);

// One picture of pxlres.
struct Picture {
  const char* kind;  // "bitmap" or "icon"
  int id;
  std::string file;  // name in the pictures folder
  std::vector<std::uint8_t> bytes;
};
// Every picture, in id order.
std::vector<Picture> AllPictures();
// The resource script that names them.
std::string PictureScript(const std::vector<Picture>& pictures);

}  // namespace art
