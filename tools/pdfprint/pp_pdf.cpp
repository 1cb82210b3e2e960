#include "pp_pdf.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

struct PdfDocument::Impl {
  std::unique_ptr<poppler::document> document;
  std::vector<std::unique_ptr<poppler::page>> pages;
  poppler::page_renderer renderer;
  poppler::image image;
};

PdfDocument::PdfDocument() : impl_(std::make_unique<Impl>()) {}
PdfDocument::~PdfDocument() = default;

namespace {

// poppler reports what it finds wrong in a file on stderr; the command says
// it in one line of its own instead.
void QuietPoppler(const std::string&, void*) {}

// Why a file cannot even be opened for reading, or empty when it can.
std::string ReadProblem(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status)) return "no such file";
  if (std::filesystem::is_directory(status)) return "is a folder, not a PDF";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string("cannot be read: ") + std::strerror(errno);
  char byte = 0;
  const ssize_t got = ::read(fd, &byte, 1);
  const int error = errno;
  ::close(fd);
  if (got < 0) return std::string("cannot be read: ") + std::strerror(error);
  return {};
}

}  // namespace

PdfOpenResult PdfDocument::Open(const std::string& path) {
  PdfOpenResult result;
  poppler::set_debug_error_function(QuietPoppler, nullptr);
  if (std::string problem = ReadProblem(path); !problem.empty()) {
    result.error = path + ": " + problem;
    return result;
  }
  std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path));
  if (document == nullptr) {
    result.error = path + ": damaged or not a PDF";
    return result;
  }
  if (document->is_locked()) {
    result.error = path + ": encrypted; it opens only with a password";
    return result;
  }
  const int count = document->pages();
  if (count <= 0) {
    result.error = path + ": damaged or not a PDF (no pages)";
    return result;
  }
  std::unique_ptr<PdfDocument> pdf(new PdfDocument());
  pdf->impl_->pages.resize(static_cast<size_t>(count));
  pdf->impl_->document = std::move(document);
  // Device pixels, as a printer puts them: no smoothed edges.
  pdf->impl_->renderer.set_render_hints(0);
  pdf->impl_->renderer.set_image_format(poppler::image::format_argb32);
  pdf->impl_->renderer.set_paper_color(0xFFFFFFFF);
  result.document = std::move(pdf);
  return result;
}

int PdfDocument::PageCount() const { return static_cast<int>(impl_->pages.size()); }

poppler::page* PdfDocument::Page(int index) {
  if (index < 0 || index >= PageCount()) return nullptr;
  auto& page = impl_->pages[static_cast<size_t>(index)];
  if (page == nullptr) page.reset(impl_->document->create_page(index));
  return page.get();
}

bool PdfDocument::PageSize(int index, int xDpi, int yDpi, int& width, int& height) {
  poppler::page* page = Page(index);
  if (page == nullptr) return false;
  const poppler::rectf box = page->page_rect(poppler::crop_box);
  double w = box.width(), h = box.height();
  const auto turn = page->orientation();
  if (turn == poppler::page::landscape || turn == poppler::page::seascape) std::swap(w, h);
  width = static_cast<int>(std::ceil(w * xDpi / 72.0));
  height = static_cast<int>(std::ceil(h * yDpi / 72.0));
  return width > 0 && height > 0;
}

bool PdfDocument::RenderBand(int index, int xDpi, int yDpi, int x, int y, int width, int height,
                             PixelRows& rows) {
  if (width <= 0 || height <= 0) return false;
  poppler::page* page = Page(index);
  if (page == nullptr) return false;
  impl_->image = impl_->renderer.render_page(page, xDpi, yDpi, x, y, width, height);
  const poppler::image& image = impl_->image;
  if (!image.is_valid() || image.format() != poppler::image::format_argb32 ||
      image.width() != width || image.height() != height)
    return false;
  rows.data = reinterpret_cast<const std::uint8_t*>(image.const_data());
  rows.width = width;
  rows.height = height;
  rows.stride = image.bytes_per_row();
  return true;
}
