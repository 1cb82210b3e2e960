// The PDF being printed: opened with poppler, each page rendered at the
// device's resolution one band at a time, as printed (annotations only
// where the PDF marks them for printing).
#pragma once

#include "pp_band.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace poppler {
class page;
}  // namespace poppler
class PDFDoc;

class PdfDocument;

// An opened document, or one line that says why the file cannot be
// printed (missing, unreadable, encrypted, damaged, empty).
struct PdfOpenResult {
  std::unique_ptr<PdfDocument> document;
  std::string error;
};

class PdfDocument {
 public:
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  static PdfOpenResult Open(const std::string& path);

  int PageCount() const;

  // Whether the PDF's permissions allow printing it.
  bool MayPrint() const;

  // Whether poppler found the file damaged since it was opened: repaired
  // on reading, or parts of it unreadable and left out of the pages drawn.
  bool Damaged() const;

  // The size in points of page `index` as it is rendered (its crop box,
  // turned by its rotation). False when the page cannot be read or is
  // larger than a page can be (pp_limits.h).
  bool PageSize(int index, double& width, double& height);

  // The size in pixels at xDpi by yDpi of page `index` as it is rendered
  // (its crop box, turned by its rotation), rounded up. False when the page
  // cannot be read.
  bool PageSize(int index, int xDpi, int yDpi, int& width, int& height);

  // The document's RGB colour profile: the profile of its output intent,
  // else that of the first ICC-based RGB colour space its pages' resources
  // name; empty when it has neither (or the profile is not RGB or too long).
  // Only the pages numbered in `pages` (1-based; empty: every page) are
  // read; `reading` (when given) is told each one's number before its
  // resources are read.
  std::vector<std::uint8_t> ColourProfile(const std::function<void(int page)>& reading = {},
                                          const std::vector<int>& pages = {});

  // Renders from now on into the colours of `profile` itself (an RGB ICC
  // profile) rather than sRGB: colours in that profile pass unchanged, for
  // the printer driver to convert. False when the profile cannot be opened.
  bool RenderInProfileSpace(const std::vector<std::uint8_t>& profile);
  // The profile pages are rendered into (poppler's display profile); none
  // for sRGB.
  std::shared_ptr<void> RenderProfile() const;

  // Poppler's core reading of the file, for the checks of what its pages
  // hold (pp_limits.h); null when it could not be opened.
  PDFDoc* Core();

  // Renders the rectangle (x, y, width, height), in pixels at xDpi by yDpi
  // from the top-left corner of page `index` (0-based) turned `turn`
  // degrees clockwise (0, 90, 180 or 270), on white, as the page prints.
  // The rows stay valid until the next call. False when the page cannot be
  // rendered.
  bool RenderBand(int index, double xDpi, double yDpi, int turn, int x, int y, int width,
                  int height, PixelRows& rows);

 private:
  PdfDocument();
  poppler::page* Page(int index);
  bool OpenCore(const std::string& path);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
