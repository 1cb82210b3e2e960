// What tests ask of the host's own programs: running a command line, and
// the pictures that renderers (Ghostscript, pdftoppm) write, compared the
// way two renderers of one page can be expected to agree.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vorn::testing {

struct CommandRun {
  int status = -1;     // as pclose answers it; -1 when the command did not start
  std::string output;  // standard output and standard error together
};

// Runs `command` through the shell and collects what it prints.
CommandRun RunCommand(const std::string& command);

// An RGB picture, 0xRRGGBB per pixel, rows from the top.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  bool Empty() const { return pixels.empty(); }
  std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A binary PPM file (P6, maxval 255), comment lines allowed; an empty
// picture for anything else or a file cut short.
Picture ReadPpm(const std::filesystem::path& file);

// Pixels of two renders of one page that differ by more than smoothing
// explains, out of the pixels compared (the area both pictures cover).
struct Agreement {
  long long differing = 0;
  long long compared = 0;
  double Fraction() const { return compared > 0 ? static_cast<double>(differing) / compared : 1; }
};

// A pixel differs when some channel of it lies further than `tolerance`
// outside the range the other picture has within one pixel of the same
// place, seen from either picture: an edge smoothed one way and the other
// falls a pixel apart and mixes its colours differently.
Agreement ComparePictures(const Picture& a, const Picture& b, int tolerance = 40);

}  // namespace vorn::testing
