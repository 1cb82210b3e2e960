// How a printed page, put back on paper at 150 dpi, compares with poppler's
// own render of the PDF page (pdftoppm).
#pragma once

#include "vm_job_raster.h"

#include "pp_job.h"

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

// pdftoppm's render of 1-based page `page` at kCompareDpi (made in
// `folder`), or an empty picture when it fails.
Picture Reference(const std::string& pdf, int page, const std::filesystem::path& folder);

// Pixels whose colour differs by more than anti-aliasing explains, and the
// pixels compared: those of the printable area the page covers.
struct Agreement {
  long long differing = 0;
  long long compared = 0;
  double Fraction() const { return compared > 0 ? static_cast<double>(differing) / compared : 1; }
};

Agreement Compare(const RasterPage& printed, const Picture& reference, const PageGeometry& g);

}  // namespace vmtest
