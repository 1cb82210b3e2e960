// The raster and the file forms of the pictures.
#include "art_canvas.h"

#include <algorithm>
#include <cstdlib>

namespace art {
namespace {

void Put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// BITMAPFILEHEADER, then BITMAPINFOHEADER.
void Headers(std::vector<std::uint8_t>& out, int width, int height, int bits, int colours,
             bool fileHeader) {
  const int rowBytes = (width * bits + 31) / 32 * 4;
  const std::uint32_t image = static_cast<std::uint32_t>(rowBytes * height);
  const std::uint32_t offset = (fileHeader ? 14u : 0u) + 40u + 4u * static_cast<unsigned>(colours);
  if (fileHeader) {
    out.push_back('B');
    out.push_back('M');
    Put32(out, offset + image);
    Put32(out, 0);
    Put32(out, offset);
  }
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(width));
  Put32(out, static_cast<std::uint32_t>(height));
  Put16(out, 1);
  Put16(out, static_cast<unsigned>(bits));
  Put32(out, 0);  // BI_RGB
  Put32(out, image);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, static_cast<std::uint32_t>(colours));
  Put32(out, 0);
}

void PutRow24(std::vector<std::uint8_t>& out, const Canvas& canvas, int y) {
  const size_t start = out.size();
  for (int x = 0; x < canvas.width(); ++x) {
    const Rgb c = canvas.At(x, y);
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
    out.push_back(static_cast<std::uint8_t>(c >> 16));
  }
  while ((out.size() - start) % 4 != 0) out.push_back(0);
}

int Distance(Rgb a, Rgb b) {
  int sum = 0;
  for (int shift : {0, 8, 16}) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    sum += d * d;
  }
  return sum;
}

}  // namespace

Canvas::Canvas(int width, int height, Rgb fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill) {}

void Canvas::Put(int x, int y, Rgb color) {
  if (x >= 0 && y >= 0 && x < width_ && y < height_)
    pixels_[static_cast<size_t>(y) * width_ + x] = color;
}

void Canvas::Fill(int left, int top, int right, int bottom, Rgb color) {
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) Put(x, y, color);
}

void Canvas::Frame(int left, int top, int right, int bottom, Rgb color) {
  Fill(left, top, right, top + 1, color);
  Fill(left, bottom - 1, right, bottom, color);
  Fill(left, top, left + 1, bottom, color);
  Fill(right - 1, top, right, bottom, color);
}

void Canvas::Line(int x0, int y0, int x1, int y1, Rgb color) {
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    Put(x0, y0, color);
    if (x0 == x1 && y0 == y1) break;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x0 += sx;
    }
    if (twice <= dx) {
      error += dx;
      y0 += sy;
    }
  }
}

void Canvas::Disk(int cx, int cy, int radius, Rgb color) {
  for (int y = -radius; y <= radius; ++y)
    for (int x = -radius; x <= radius; ++x)
      if (x * x + y * y <= radius * radius) Put(cx + x, cy + y, color);
}

void Canvas::Sheet(int left, int top, int right, int bottom) {
  Fill(left, top, right, bottom, 0xFFFFFF);
  Frame(left, top, right, bottom, 0x404040);
}

std::vector<std::uint8_t> Bmp24(const Canvas& canvas) {
  std::vector<std::uint8_t> out;
  Headers(out, canvas.width(), canvas.height(), 24, 0, true);
  for (int y = canvas.height() - 1; y >= 0; --y) PutRow24(out, canvas, y);
  return out;
}

std::vector<std::uint8_t> Bmp8(const Canvas& canvas, const std::vector<Rgb>& table) {
  std::vector<std::uint8_t> out;
  Headers(out, canvas.width(), canvas.height(), 8, static_cast<int>(table.size()), true);
  for (const Rgb c : table) {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
    out.push_back(static_cast<std::uint8_t>(c >> 16));
    out.push_back(0);
  }
  for (int y = canvas.height() - 1; y >= 0; --y) {
    const size_t start = out.size();
    for (int x = 0; x < canvas.width(); ++x) {
      const Rgb c = canvas.At(x, y);
      size_t best = 0;
      for (size_t i = 1; i < table.size(); ++i)
        if (Distance(c, table[i]) < Distance(c, table[best])) best = i;
      out.push_back(static_cast<std::uint8_t>(best));
    }
    while ((out.size() - start) % 4 != 0) out.push_back(0);
  }
  return out;
}

std::vector<std::uint8_t> IconImage(const Canvas& canvas) {
  std::vector<std::uint8_t> out;
  Headers(out, canvas.width(), canvas.height() * 2, 24, 0, false);
  for (int y = canvas.height() - 1; y >= 0; --y) PutRow24(out, canvas, y);
  const int maskRow = (canvas.width() + 31) / 32 * 4;
  for (int y = canvas.height() - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(static_cast<size_t>(maskRow), 0);
    for (int x = 0; x < canvas.width(); ++x)
      if (canvas.At(x, y) == kKey) row[static_cast<size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  // The colour of a transparent pixel does not show; keep it black.
  const size_t colours = 40;
  const int rowBytes = (canvas.width() * 24 + 31) / 32 * 4;
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x)
      if (canvas.At(x, canvas.height() - 1 - y) == kKey)
        for (int b = 0; b < 3; ++b) out[colours + static_cast<size_t>(y * rowBytes + x * 3 + b)] = 0;
  return out;
}

std::string PictureScript(const std::vector<Picture>& pictures) {
  std::string script =
      "// Made by tools/pxlpics (pxlpics write outside/pxlres/pictures): do not edit.\n"
      "// Pictures of the sheets, drawn by the tool from its own code.\n";
  for (const Picture& p : pictures) {
    if (std::string(p.kind) == "bitmap")
      script += "bitmap " + std::to_string(p.id) + " file \"" + p.file + "\"\n";
    else
      script += "binary 3 " + std::to_string(p.id) + " file \"" + p.file + "\"\n";
  }
  return script;
}

}  // namespace art
