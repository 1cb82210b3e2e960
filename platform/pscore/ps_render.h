// Drawing PDF pages as PostScript: poppler draws the pages through cairo's
// PostScript surface, and the document is taken apart for the core's job.
#pragma once

#include "ps_dsc.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pscore {

class PdfSource {
 public:
  // Opens a PDF by host path; null with one line in *error.
  static std::unique_ptr<PdfSource> Open(const std::string& host_path, std::string* error);
  ~PdfSource();
  PdfSource(const PdfSource&) = delete;
  PdfSource& operator=(const PdfSource&) = delete;

  const std::string& path() const { return path_; }
  int Pages() const;
  // The size of a page in points; false for a page that is not there.
  bool PageSize(int index, double* width, double* height) const;
  // Pages `indices` (0-based, in that order) as one PostScript document of
  // the given language level: its procedures and resources (each font
  // once, subset for all the pages), then each page's drawing. `drawing`
  // (when given) is told each page before it is drawn.
  std::optional<DocumentCode> Render(const std::vector<int>& indices, int level, std::string* error,
                                     const std::function<void(int)>& drawing = {}) const;

 private:
  PdfSource() = default;
  // The document the pages are drawn from: the file, or the file with its
  // embedded fonts that do not open left out (drawn in installed fonts, as
  // poppler's raster renderer draws them), made once.
  void* DrawnDocument(const std::vector<int>& indices) const;

  std::string path_;
  void* document_ = nullptr;  // PopplerDocument
  mutable void* without_fonts_ = nullptr;  // PopplerDocument, when made
  mutable std::vector<int> pages_checked_;
};

}  // namespace pscore
