// The vector mode's pages: each PDF page's drawing played into the printer
// device context as paths, clips, images and glyph outlines.
#pragma once

#include "pp_job.h"
#include "pp_pdf.h"
#include "pp_place.h"

#include <platform/win32.h>

#include <memory>
#include <string>

class PDFDoc;
class VmOutputDev;

class VmDocument {
 public:
  ~VmDocument();
  VmDocument(const VmDocument&) = delete;
  VmDocument& operator=(const VmDocument&) = delete;

  // Opens the PDF at `path` for playing; `pages` is the same PDF opened for
  // rendering, which draws what paths cannot. Null with one line in `error`
  // when the file cannot be read.
  static std::unique_ptr<VmDocument> Open(const std::string& path, PdfDocument& pages,
                                          std::string& error);

  // Plays page `index` (0-based) onto `hdc`, whose printable area and
  // resolution `g` gives, placed on the paper as `place` says, as printed
  // (annotations only where the PDF marks them for printing); `gray` hands
  // every colour as its gray. Answers an error line, or empty.
  std::string DrawPage(HDC hdc, int index, const PageGeometry& g, const PagePlacement& place,
                       bool gray);

 private:
  VmDocument(std::unique_ptr<PDFDoc> doc, PdfDocument& pages);
  std::unique_ptr<PDFDoc> doc_;
  PdfDocument& pages_;
  std::unique_ptr<VmOutputDev> out_;  // made with the first page
};
