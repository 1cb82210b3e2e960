// How a printed page, put back on paper at 150 dpi, compares with poppler's
// own render of the PDF page (pdftoppm).
#pragma once

#include "pp_job.h"

#include <pxl_render.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vmtest {

// The resolution the comparison is made at.
constexpr int kCompareDpi = 150;

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB
};

// pdftoppm's render of 1-based page `page` at `dpi` (made in `folder`),
// or an empty picture when it fails.
Picture Reference(const std::string& pdf, int page, const std::filesystem::path& folder,
                  double dpi = kCompareDpi);

// `picture` turned `turn` degrees clockwise (0, 90 or 270) and laid with its
// top-left corner at (left, top) on a white sheet of width x height.
Picture Placed(const Picture& picture, int turn, int left, int top, int width, int height);

// Pixels whose colour differs by more than anti-aliasing explains, and the
// pixels compared: those of the printable area the page covers.
struct Agreement {
  long long differing = 0;
  long long compared = 0;
  double Fraction() const { return compared > 0 ? static_cast<double>(differing) / compared : 1; }
};

// The printed sheet as the device context lays its page out: the driver
// prints a landscape page turned a quarter counter-clockwise on portrait
// paper, and the sheet is turned back for it.
pxl::RenderedPage LaidOut(const pxl::RenderedPage& sheet, const PageGeometry& g);

Agreement Compare(const pxl::RenderedPage& printed, const Picture& reference,
                  const PageGeometry& g);

}  // namespace vmtest
