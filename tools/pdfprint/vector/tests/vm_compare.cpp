#include "vm_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace vmtest {

// pdftoppm's render of 1-based page `page` at kCompareDpi, or an empty picture.
Picture Reference(const std::string& pdf, int page, const std::filesystem::path& folder) {
  const std::filesystem::path out = folder / "reference";
  const std::string command = "pdftoppm -q -cropbox -singlefile -r " + std::to_string(kCompareDpi) +
                              " -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                              pdf + "' '" + out.string() + "'";
  Picture picture;
  if (std::system(command.c_str()) != 0) return picture;
  std::ifstream in(out.string() + ".ppm", std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> picture.width >> picture.height >> maxval;
  in.get();
  if (magic != "P6" || maxval != 255 || picture.width <= 0 || picture.height <= 0) return Picture{};
  std::vector<unsigned char> bytes(static_cast<size_t>(picture.width) * picture.height * 3);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in) return Picture{};
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  for (size_t i = 0; i < picture.pixels.size(); ++i)
    picture.pixels[i] = (bytes[3 * i] << 16) | (bytes[3 * i + 1] << 8) | bytes[3 * i + 2];
  return picture;
}

Agreement Compare(const RasterPage& printed, const Picture& reference, const PageGeometry& g) {
  // A pixel agrees when each of its channels lies between the least and
  // the most the other picture has around the same place (one pixel each
  // way), give or take kTolerance of 255: an edge smoothed one way and the
  // other falls a pixel apart and mixes its colours differently.
  constexpr int kTolerance = 40;
  const double scale = static_cast<double>(kCompareDpi) / g.xDpi;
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
      for (int shift : {0, 8, 16})
        same = same && std::abs(static_cast<int>((p >> shift) & 0xFF) -
                                static_cast<int>((r >> shift) & 0xFF)) <= kTolerance;
      if (same) continue;
      if (!within(printed.At(x, y), x, y, true) || !within(ref(x, y), x, y, false)) ++a.differing;
    }
  }
  return a;
}

}  // namespace vmtest
