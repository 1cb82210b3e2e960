#include "ps_render.h"

#include <cairo-ps.h>
#include <cairo.h>
#include <poppler.h>

namespace pscore {
namespace {

cairo_status_t Collect(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

PopplerDocument* Doc(void* p) { return static_cast<PopplerDocument*>(p); }

}  // namespace

std::unique_ptr<PdfSource> PdfSource::Open(const std::string& host_path, std::string* error) {
  GError* failure = nullptr;
  gchar* uri = g_filename_to_uri(host_path.c_str(), nullptr, &failure);
  PopplerDocument* document =
      uri != nullptr ? poppler_document_new_from_file(uri, nullptr, &failure) : nullptr;
  g_free(uri);
  if (document == nullptr) {
    *error = std::string("the PDF cannot be read: ") +
             (failure != nullptr ? failure->message : "unknown reason");
    if (failure != nullptr) g_error_free(failure);
    return nullptr;
  }
  std::unique_ptr<PdfSource> source(new PdfSource());
  source->path_ = host_path;
  source->document_ = document;
  return source;
}

PdfSource::~PdfSource() {
  if (document_ != nullptr) g_object_unref(Doc(document_));
}

int PdfSource::Pages() const { return poppler_document_get_n_pages(Doc(document_)); }

bool PdfSource::PageSize(int index, double* width, double* height) const {
  if (index < 0 || index >= Pages()) return false;
  PopplerPage* page = poppler_document_get_page(Doc(document_), index);
  if (page == nullptr) return false;
  poppler_page_get_size(page, width, height);
  g_object_unref(page);
  return true;
}

std::optional<DocumentCode> PdfSource::Render(const std::vector<int>& indices, int level,
                                              std::string* error) const {
  if (indices.empty()) {
    *error = "no page of the PDF is asked for";
    return std::nullopt;
  }
  std::string document, failure;
  cairo_surface_t* surface = cairo_ps_surface_create_for_stream(Collect, &document, 612, 792);
  cairo_ps_surface_restrict_to_level(surface, level >= 3 ? CAIRO_PS_LEVEL_3 : CAIRO_PS_LEVEL_2);
  cairo_t* cr = cairo_create(surface);
  for (int index : indices) {
    double width = 0, height = 0;
    if (!PageSize(index, &width, &height) || width <= 0 || height <= 0) {
      failure = "the PDF has no page " + std::to_string(index + 1);
      break;
    }
    PopplerPage* page = poppler_document_get_page(Doc(document_), index);
    cairo_ps_surface_set_size(surface, width, height);
    poppler_page_render_for_printing(page, cr);
    cairo_show_page(cr);
    g_object_unref(page);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
      failure = std::string("page ") + std::to_string(index + 1) +
                " cannot be drawn: " + cairo_status_to_string(cairo_status(cr));
      break;
    }
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const cairo_status_t finished = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (!failure.empty()) {
    *error = failure;
    return std::nullopt;
  }
  if (finished != CAIRO_STATUS_SUCCESS) {
    *error = std::string("the pages cannot be drawn: ") + cairo_status_to_string(finished);
    return std::nullopt;
  }
  std::optional<DocumentCode> code = SplitDocument(document, error);
  if (code && code->pages.size() != indices.size()) {
    *error = "the pages' PostScript holds another number of pages than drawn";
    return std::nullopt;
  }
  return code;
}

}  // namespace pscore
