// The records an application hands the core with its PDF escapes, read
// from the bytes it gives: every size is checked before anything is read.
#pragma once

#include <platform/control/pscore.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pscore {

// A page to draw (ctl::kPsDrawPdfPage): the record and the PDF's path.
struct PdfPageRequest {
  ctl::PsPdfPage place;
  std::string path;
};

// The pages a job announces (ctl::kPsPreparePdfPages), 0-based.
struct PdfPagesRequest {
  std::vector<int> pages;
  std::string path;
};

// Reads a draw record; nothing when it is not whole (its size not the
// bytes given, no path), its turn not 0, 90 or 270, its scale no size
// (at most 1000), or its place not a number.
std::optional<PdfPageRequest> ReadPdfPage(std::span<const std::byte> bytes);

// Reads an announcement; nothing when it is not whole (its size not the
// bytes given, no page, no path after the pages) or a page lies beyond
// what an int holds.
std::optional<PdfPagesRequest> ReadPdfPages(std::span<const std::byte> bytes);

}  // namespace pscore
