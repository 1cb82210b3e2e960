// Drawing a PDF page as PostScript: poppler draws the page through cairo's
// PostScript surface, and the one-page document is taken apart for the
// core's page.
#pragma once

#include "ps_dsc.h"

#include <memory>
#include <string>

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
  // Page `index` (0-based) as PostScript of the given language level.
  std::optional<PageCode> Render(int index, int level, std::string* error) const;

 private:
  PdfSource() = default;
  std::string path_;
  void* document_ = nullptr;  // PopplerDocument
};

}  // namespace pscore
