#include "ps_render.h"

#include "ps_pack.h"
#include "ps_pdf_fonts.h"

#include <Error.h>  // poppler's core: its error callback
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <goo/GooString.h>
#include <cairo-ps.h>
#include <cairo.h>
#include <poppler.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <iterator>
#include <mutex>
#include <string_view>
#include <utility>

namespace pscore {
namespace {

cairo_status_t Collect(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

PopplerDocument* Doc(void* p) { return static_cast<PopplerDocument*>(p); }

// The line of a write to cairo's working file refused for want of room
// (`error` the errno the write left), as the spooler's refused writes say
// it; empty for any other failure.
std::string NoRoom(int error) {
  if (error == EFBIG) return "file too large (a limit on file sizes)";
  if (error == ENOSPC || error == EDQUOT)
    return "the disk is full (the temporary folder cannot hold the pages)";
  return {};
}

bool WorkingFileFailed(cairo_status_t status) {
  return status == CAIRO_STATUS_WRITE_ERROR || status == CAIRO_STATUS_TEMP_FILE_ERROR;
}

// poppler says only in its messages that it could not load a font, whose
// text it then leaves out. While pages are drawn on a thread, the first
// such message is kept for it; other messages go to stderr as poppler
// writes them.
thread_local std::string* t_font_failure = nullptr;

bool FontFailure(std::string_view message) {
  for (std::string_view start :
       {"could not create", "failed to load", "Couldn't create a font", "Couldn't find a font"})
    if (message.substr(0, start.size()) == start) return true;
  return false;
}

void OnPopplerError(ErrorCategory category, Goffset pos, const char* message) {
  if (message == nullptr) return;
  if (t_font_failure != nullptr && category == errSyntaxError && FontFailure(message)) {
    if (t_font_failure->empty()) {
      std::string_view text = message;
      // poppler writes a line end within a message as "<0a>".
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
      if (text.size() >= 4 && text.substr(text.size() - 4) == "<0a>") text.remove_suffix(4);
      *t_font_failure = text;
    }
    return;
  }
  static const char* const kCategory[] = {
      "Syntax Warning", "Syntax Error",     "Config Error",          "Command Line Error",
      "I/O Error",      "Permission Error", "Unimplemented Feature", "Internal Error"};
  const size_t index = static_cast<size_t>(category);
  const char* name = index < std::size(kCategory) ? kCategory[index] : "Error";
  if (pos >= 0)
    std::fprintf(stderr, "%s (%lld): %s\n", name, static_cast<long long>(pos), message);
  else
    std::fprintf(stderr, "%s: %s\n", name, message);
}

// Keeps the font failures of the pages drawn while it lives. The callback
// is the process's one: whoever else set it since (the print command sets
// its own) gets it back only by setting it again.
class FontFailures {
 public:
  FontFailures() {
    setErrorCallback(&OnPopplerError);
    t_font_failure = &first_;
  }
  ~FontFailures() { t_font_failure = nullptr; }
  FontFailures(const FontFailures&) = delete;
  FontFailures& operator=(const FontFailures&) = delete;
  // The first failure since the last call, or empty.
  std::string Take() { return std::exchange(first_, std::string()); }

 private:
  std::string first_;
};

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
  if (without_fonts_ != nullptr) g_object_unref(Doc(without_fonts_));
  if (document_ != nullptr) g_object_unref(Doc(document_));
}

void* PdfSource::DrawnDocument(const std::vector<int>& indices) const {
  if (without_fonts_ != nullptr) return without_fonts_;
  // Each page's fonts are looked at once.
  std::vector<int> fresh;
  for (int index : indices)
    if (std::find(pages_checked_.begin(), pages_checked_.end(), index) == pages_checked_.end())
      fresh.push_back(index);
  if (fresh.empty()) return document_;
  if (!globalParams) globalParams = std::make_unique<GlobalParams>();
  PDFDoc core(std::make_unique<GooString>(path_));
  if (!core.isOk()) return document_;
  std::vector<PdfFont> broken;
  PdfFontCache cache;
  for (int index : fresh) {
    pages_checked_.push_back(index);
    for (PdfFont& font : PdfPageFonts(&core, index, &cache))
      if (font.embedded && !font.loadable) broken.push_back(std::move(font));
  }
  if (broken.empty()) return document_;
  // Every page is drawn from the new document from now on: the same pages
  // and objects, the fonts whose files do not open without them.
  std::string bytes = PdfWithoutFontFiles(&core, broken);
  if (bytes.empty()) return document_;
  GBytes* data = g_bytes_new(bytes.data(), bytes.size());
  PopplerDocument* document = poppler_document_new_from_bytes(data, nullptr, nullptr);
  g_bytes_unref(data);
  if (document == nullptr) return document_;
  if (poppler_document_get_n_pages(document) != Pages()) {
    g_object_unref(document);
    return document_;
  }
  without_fonts_ = document;
  return without_fonts_;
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
                                              std::string* error,
                                              const std::function<void(int)>& drawing) const {
  if (indices.empty()) {
    *error = "no page of the PDF is asked for";
    return std::nullopt;
  }
  std::string document, failure;
  cairo_surface_t* surface = cairo_ps_surface_create_for_stream(Collect, &document, 612, 792);
  cairo_ps_surface_restrict_to_level(surface, level >= 3 ? CAIRO_PS_LEVEL_3 : CAIRO_PS_LEVEL_2);
  cairo_t* cr = cairo_create(surface);
  FontFailures fonts;
  // cairo keeps the pages in a working file of its own, and says nothing
  // when a write to it fails: the error left behind tells.
  errno = 0;
  void* drawn = DrawnDocument(indices);
  for (int index : indices) {
    double width = 0, height = 0;
    if (!PageSize(index, &width, &height) || width <= 0 || height <= 0) {
      failure = "the PDF has no page " + std::to_string(index + 1);
      break;
    }
    if (drawing) drawing(index);
    PopplerPage* page = poppler_document_get_page(Doc(drawn), index);
    cairo_ps_surface_set_size(surface, width, height);
    poppler_page_render_for_printing(page, cr);
    cairo_show_page(cr);
    // The page goes to the working file here: what a refused write left.
    const int shown = errno;
    g_object_unref(page);
    // Text left out is no page: the job is refused rather than printed
    // with blanks.
    if (std::string font = fonts.Take(); !font.empty()) {
      failure = "page " + std::to_string(index + 1) + " uses a font that cannot be loaded (" +
                font + "); its text would be left out";
      break;
    }
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
      // Room the page did not get is no fault of the page.
      if (WorkingFileFailed(cairo_status(cr))) failure = NoRoom(shown);
      if (failure.empty())
        failure = std::string("page ") + std::to_string(index + 1) +
                  " cannot be drawn: " + cairo_status_to_string(cairo_status(cr));
      break;
    }
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const int written = errno;
  const cairo_status_t finished = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (!failure.empty()) {
    *error = failure;
    return std::nullopt;
  }
  if (finished != CAIRO_STATUS_SUCCESS) {
    *error = WorkingFileFailed(finished) ? NoRoom(written) : std::string();
    if (error->empty())
      *error = std::string("the pages cannot be drawn: ") + cairo_status_to_string(finished);
    return std::nullopt;
  }
  std::optional<DocumentCode> code = SplitDocument(document, error);
  if (!code && !NoRoom(written).empty()) *error = NoRoom(written);
  if (code && code->pages.size() != indices.size()) {
    *error = "the pages' PostScript holds another number of pages than drawn";
    return std::nullopt;
  }
  // LanguageLevel 3 interpreters inflate: the fonts and each page's
  // drawing go packed (the outlines of stroked text, numbers of paths
  // and the hexadecimal of embedded fonts shrink to a fraction).
  if (code && level >= 3) {
    code->setup = PackBetweenResources(code->setup);
    for (std::string& page : code->pages) page = PackCode(page);
  }
  return code;
}

}  // namespace pscore
