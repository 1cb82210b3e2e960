#include "host_tools.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>

namespace vorn::testing {

CommandRun RunCommand(const std::string& command) {
  CommandRun run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer;
  size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    run.output.append(buffer.data(), n);
  run.status = pclose(pipe);
  return run;
}

Picture ReadPpm(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string field[4];
  for (std::string& f : field) {
    while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
    in >> f;
  }
  in.get();
  Picture picture;
  const long width = std::atol(field[1].c_str()), height = std::atol(field[2].c_str());
  if (field[0] != "P6" || field[3] != "255" || width <= 0 || height <= 0 || width > 1 << 15 ||
      height > 1 << 15)
    return picture;
  std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
  in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  if (!in) return picture;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.pixels.resize(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < picture.pixels.size(); ++i)
    picture.pixels[i] = (rgb[3 * i] << 16) | (rgb[3 * i + 1] << 8) | rgb[3 * i + 2];
  return picture;
}

namespace {

int Channel(std::uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

// Whether `colour` lies within the range of `other` around (x, y).
bool Explained(std::uint32_t colour, const Picture& other, int x, int y, int width, int height,
               int tolerance) {
  for (int shift : {0, 8, 16}) {
    int least = 255, most = 0;
    for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, height - 1); ++ny)
      for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, width - 1); ++nx) {
        least = std::min(least, Channel(other.At(nx, ny), shift));
        most = std::max(most, Channel(other.At(nx, ny), shift));
      }
    const int mine = Channel(colour, shift);
    if (mine < least - tolerance || mine > most + tolerance) return false;
  }
  return true;
}

}  // namespace

Agreement ComparePictures(const Picture& a, const Picture& b, int tolerance) {
  Agreement agreement;
  const int width = std::min(a.width, b.width), height = std::min(a.height, b.height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      ++agreement.compared;
      if (a.At(x, y) == b.At(x, y)) continue;
      if (!Explained(a.At(x, y), b, x, y, width, height, tolerance) ||
          !Explained(b.At(x, y), a, x, y, width, height, tolerance))
        ++agreement.differing;
    }
  return agreement;
}

}  // namespace vorn::testing
