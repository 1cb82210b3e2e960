#include "vm_print.h"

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
  auto doc = std::make_unique<PDFDoc>(std::make_unique<GooString>(path));
  if (!doc->isOk() || doc->getNumPages() != pages.PageCount()) {
    error = path + ": damaged or not a PDF";
    return nullptr;
  }
  return std::unique_ptr<VmDocument>(new VmDocument(std::move(doc), pages));
}

std::string VmDocument::DrawPage(HDC hdc, int index, const PageGeometry& g) {
  const std::string page = "page " + std::to_string(index + 1);
  int pageWidth = 0, pageHeight = 0;
  if (index < 0 || index >= doc_->getNumPages() ||
      !pages_.PageSize(index, g.xDpi, g.yDpi, pageWidth, pageHeight))
    return page + " cannot be read";
  // As in raster mode, only the part of the printable area the page covers
  // is drawn on.
  const VmBox printable{0, 0, std::min(g.width, pageWidth - g.offsetX),
                        std::min(g.height, pageHeight - g.offsetY)};
  if (printable.Empty()) return {};

  VmCanvas canvas(hdc);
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
      if (!pages_.RenderBand(index, g.xDpi, g.yDpi, g.offsetX + box.left, g.offsetY + top, width,
                             rows, band) ||
          !pp_PackDib(band, PixelBox{0, 0, width, rows}, bits, info)) {
        renderError = page + " cannot be rendered";
        return;
      }
      canvas.Image(VmBox{box.left, top, box.right, top + rows}, width, rows, bits);
    }
  };
  if (out_ == nullptr) {
    out_ = std::make_unique<VmOutputDev>();
    out_->startDoc(doc_.get());
  }
  out_->SetPage(&canvas, g.offsetX, g.offsetY, printable, area);
  doc_->displayPageSlice(out_.get(), index + 1, g.xDpi, g.yDpi, 0, false, true, false, -1, -1, -1,
                         -1);
  out_->SetPage(nullptr, 0, 0, {}, {});
  if (!renderError.empty()) return renderError;
  if (canvas.Failed()) return page + ": " + canvas.Error();
  return {};
}
