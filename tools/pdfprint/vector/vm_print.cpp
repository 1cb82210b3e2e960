#include "vm_print.h"

#include "vm_file.h"
#include "vm_output.h"

#include <GlobalParams.h>
#include <PDFDoc.h>
#include <goo/GooString.h>

#include <algorithm>

VmDocument::VmDocument(std::unique_ptr<PDFDoc> doc, PdfDocument& pages)
    : doc_(std::move(doc)), pages_(pages) {}
VmDocument::~VmDocument() = default;

std::unique_ptr<VmDocument> VmDocument::Open(const std::string& path, PdfDocument& pages,
                                             std::string& error) {
  // The rendering side has set poppler up already; on its own this side
  // sets it up itself.
  if (!globalParams) globalParams = std::make_unique<GlobalParams>();
  std::unique_ptr<VmFileStream> file = VmFileStream::Open(path);
  if (file == nullptr) {
    error = path + ": damaged or not a PDF";
    return nullptr;
  }
  auto doc = std::make_unique<PDFDoc>(file.release());  // the document owns its stream
  if (!doc->isOk() || doc->getNumPages() != pages.PageCount()) {
    error = path + ": damaged or not a PDF";
    return nullptr;
  }
  return std::unique_ptr<VmDocument>(new VmDocument(std::move(doc), pages));
}

std::string VmDocument::DrawPage(HDC hdc, int index, const PageGeometry& g,
                                 const PagePlacement& place, bool gray) {
  const std::string page = "page " + std::to_string(index + 1);
  if (index < 0 || index >= doc_->getNumPages()) return page + " cannot be read";
  // As in raster mode, only the part of the printable area the page covers
  // is drawn on.
  const PixelRect part = pp_VisiblePart(place, g);
  const VmBox printable{part.left, part.top, part.right, part.bottom};
  if (printable.Empty()) return {};
  const double xDpi = g.xDpi * place.scale, yDpi = g.yDpi * place.scale;
  // The placed page's pixel (x, y) is device pixel (x - offsetX, y - offsetY).
  const int offsetX = g.offsetX - place.left, offsetY = g.offsetY - place.top;

  VmCanvas canvas(hdc, gray);
  // What lies outside the printable area, or beyond the page, is not
  // drawn, as in raster mode.
  canvas.Limit(printable);
  std::string renderError;
  std::vector<BYTE> bits;
  auto area = [&](const VmBox& box) {
    const int width = box.right - box.left;
    const int bandHeight = pp_BandHeight(width);
    for (int top = box.top; top < box.bottom && renderError.empty() && !canvas.Failed();
         top += bandHeight) {
      const int rows = std::min(bandHeight, box.bottom - top);
      PixelRows band;
      BITMAPINFO info{};
      if (!pages_.RenderBand(index, xDpi, yDpi, place.turn, offsetX + box.left, offsetY + top,
                             width, rows, band) ||
          !pp_PackDib(band, PixelBox{0, 0, width, rows}, bits, info)) {
        renderError = page + " cannot be rendered";
        return;
      }
      canvas.Image(VmBox{box.left, top, box.right, top + rows}, width, rows, bits);
    }
  };
  if (out_ == nullptr) {
    out_ = std::make_unique<VmOutputDev>();
    // Colours in the same space as the rendered areas (the document's own
    // profile when the driver converts it).
    out_->setDisplayProfile(pages_.RenderProfile());
    out_->startDoc(doc_.get());
  }
  out_->SetPage(&canvas, offsetX, offsetY, printable, area);
  // Printing: annotations show only where the PDF marks them for printing.
  doc_->displayPageSlice(out_.get(), index + 1, xDpi, yDpi, place.turn, false, true, true, -1, -1,
                         -1, -1);
  out_->SetPage(nullptr, 0, 0, {}, {});
  if (!renderError.empty()) return renderError;
  if (canvas.Failed()) return page + ": " + canvas.Error();
  return {};
}
