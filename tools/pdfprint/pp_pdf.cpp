#include "pp_pdf.h"

#include "pp_causes.h"
#include "pp_limits.h"
#include "pp_messages.h"
#include "pp_render.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <Error.h>
#include <GfxState.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <Page.h>
#include <SplashOutputDev.h>
#include <goo/GooString.h>
#include <splash/SplashBitmap.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <lcms2.h>
#include <unistd.h>

struct PdfDocument::Impl {
  std::unique_ptr<poppler::document> document;
  std::vector<std::unique_ptr<poppler::page>> pages;
  // The same file as poppler's core reads it: its renderer can draw a page
  // as printed, which the document above cannot.
  std::unique_ptr<PDFDoc> core;
  std::unique_ptr<SplashOutputDev> renderer;
  long errorsBefore = 0;  // poppler's syntax errors before the core read the file
  // The core rebuilt the file's cross-reference table: its offsets did not
  // lead to the objects (a file cut and padded, appended to, or saved with
  // a wrong offset), whether or not poppler said a word of it.
  bool rebuilt = false;
};

PdfDocument::PdfDocument() : impl_(std::make_unique<Impl>()) {}
PdfDocument::~PdfDocument() = default;

namespace {

// Holds poppler's settings for the process once a document has opened
// (PdfDocument::Open).
std::optional<GlobalParamsIniter> g_popplerSettingsHeld;

// poppler reports what it finds wrong in a file on stderr; the command says
// it in one line of its own instead.
void QuietPoppler(const std::string&, void*) {}

// The syntax errors poppler met, in any document of the process: those it
// worked around at a cost to the output (a cross-reference table rebuilt,
// an object or a drawing operation it could not read). poppler reports to
// one function of the process, which knows no document.
std::atomic<long> g_syntaxErrors{0};
void CountSyntaxErrors(ErrorCategory category, Goffset, const char* message) {
  static const char* const kCategory[] = {
      "Syntax Warning", "Syntax Error",     "Config Error",          "Command Line Error",
      "I/O Error",      "Permission Error", "Unimplemented Feature", "Internal Error"};
  const auto index = static_cast<size_t>(category);
  const std::string line = std::string(index < std::size(kCategory) ? kCategory[index] : "Error") +
                           ": " + (message != nullptr ? message : "");
  // The command says what the libraries found, once for each kind.
  LibraryMessages::Note(line);
  // A font that cannot be loaded is printed with another: no damage.
  LibraryMessage kind{};
  bool ignored = false;
  if (category == errSyntaxError && pp_ClassifyLibraryLine(line, &kind, &ignored) &&
      kind == LibraryMessage::kDamaged)
    g_syntaxErrors.fetch_add(1, std::memory_order_relaxed);
}

// Why a file cannot even be opened for reading, or empty when it can.
std::string ReadProblem(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status)) return "no such file";
  if (std::filesystem::is_directory(status)) return "is a folder, not a PDF";
  // A PDF is read from its end (its table of objects) back to wherever its
  // objects lie: a pipe, a FIFO or a device gives its bytes once, in order
  // (nothing is read from it here, so none is lost).
  if (!std::filesystem::is_regular_file(status) && !std::filesystem::is_block_file(status))
    return "a pipe or a device, which a PDF cannot be read from (a PDF is read from its end "
           "first): save it into a file and print that";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    const std::string cause = pp_ErrnoCause(error);
    return "cannot be read: " + (cause.empty() ? std::string(std::strerror(error)) : cause);
  }
  char byte = 0;
  const ssize_t got = ::read(fd, &byte, 1);
  const int error = errno;
  ::close(fd);
  if (got < 0) return std::string("cannot be read: ") + std::strerror(error);
  return {};
}

// The longest colour profile taken from a PDF; the driver reads no longer one.
constexpr size_t kMaxProfileBytes = 16u << 20;

// The bytes of an RGB profile stream (its N is 3), or empty.
std::vector<std::uint8_t> RgbProfile(Object stream) {
  if (!stream.isStream()) return {};
  Dict* dict = stream.streamGetDict();
  Object n = dict ? dict->lookup("N") : Object();
  if (!n.isInt() || n.getInt() != 3) return {};
  std::vector<std::uint8_t> bytes;
  Stream* s = stream.getStream();
  s->reset();
  for (int c = s->getChar(); c != EOF; c = s->getChar()) {
    if (bytes.size() == kMaxProfileBytes) return {};
    bytes.push_back(static_cast<std::uint8_t>(c));
  }
  s->close();
  // A profile that does not open as an RGB one (damaged, cut short) is
  // none: poppler draws what names it without it, and so does the print.
  cmsHPROFILE opened =
      cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
  const bool rgb = opened != nullptr && cmsGetColorSpace(opened) == cmsSigRgbData;
  if (opened != nullptr) cmsCloseProfile(opened);
  if (!rgb) return {};
  return bytes;
}

// The profile of an ICC-based colour space ([/ICCBased stream]), or empty.
std::vector<std::uint8_t> IccBased(Object space) {
  if (!space.isArray() || space.arrayGetLength() != 2) return {};
  Object kind = space.arrayGet(0);
  if (!kind.isName("ICCBased")) return {};
  return RgbProfile(space.arrayGet(1));
}

// The first RGB profile of a page's colour spaces and images.
std::vector<std::uint8_t> PageProfile(Dict* resources) {
  if (!resources) return {};
  Object spaces = resources->lookup("ColorSpace");
  if (spaces.isDict()) {
    for (int i = 0; i < spaces.dictGetLength(); ++i) {
      if (auto p = IccBased(spaces.dictGetVal(i)); !p.empty()) return p;
    }
  }
  Object objects = resources->lookup("XObject");
  if (objects.isDict()) {
    for (int i = 0; i < objects.dictGetLength(); ++i) {
      Object image = objects.dictGetVal(i);
      if (!image.isStream() || !image.streamGetDict()) continue;
      if (auto p = IccBased(image.streamGetDict()->lookup("ColorSpace")); !p.empty()) return p;
    }
  }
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
  errno = 0;
  std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path));
  if (document == nullptr) {
    // A sound file poppler could not read for what the system refused it
    // (a file handle, memory) is said as that, not as damage.
    const int error = errno;
    const std::string cause =
        error == EMFILE || error == ENFILE || error == ENOMEM ? pp_ErrnoCause(error) : "";
    result.error = path + (cause.empty() ? ": damaged or not a PDF" : ": cannot be read: " + cause);
    return result;
  }
  // poppler's settings (GlobalParams) are built as its first document opens
  // and torn down as its last one goes: held for the process from here on,
  // they stand until its end, which takes them without the tear-down (a
  // print's worker ends with _exit).
  if (!g_popplerSettingsHeld) g_popplerSettingsHeld.emplace(nullptr);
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
  // From here on poppler's errors are counted (its C++ interface takes
  // them while it opens a document, and sees them only as text); the
  // core reads the whole file again, repairs and all.
  setErrorCallback(CountSyntaxErrors);
  pdf->impl_->errorsBefore = g_syntaxErrors.load(std::memory_order_relaxed);
  if (!pdf->OpenCore(path)) {
    result.error = path + ": damaged or not a PDF";
    return result;
  }
  result.document = std::move(pdf);
  return result;
}

bool PdfDocument::OpenCore(const std::string& path) {
  if (!globalParams) globalParams = std::make_unique<GlobalParams>();
  Impl* impl = impl_.get();
  impl_->core = std::make_unique<PDFDoc>(std::make_unique<GooString>(path), std::nullopt,
                                         std::nullopt, nullptr, [impl] { impl->rebuilt = true; });
  if (!impl_->core->isOk() || impl_->core->getNumPages() != PageCount()) return false;
  // Device pixels, as a printer puts them: no smoothed edges.
  impl_->renderer = std::make_unique<BandRenderer>();
  impl_->renderer->setFontAntialias(false);
  impl_->renderer->setVectorAntialias(false);
  impl_->renderer->setFreeTypeHinting(false, false);
  impl_->renderer->startDoc(impl_->core.get());
  return true;
}

bool PdfDocument::Damaged() const {
  return impl_->rebuilt || g_syntaxErrors.load(std::memory_order_relaxed) > impl_->errorsBefore;
}

bool PdfDocument::MayPrint() const { return impl_->document->has_permission(poppler::perm_print); }

int PdfDocument::PageCount() const { return static_cast<int>(impl_->pages.size()); }

poppler::page* PdfDocument::Page(int index) {
  if (index < 0 || index >= PageCount()) return nullptr;
  auto& page = impl_->pages[static_cast<size_t>(index)];
  if (page == nullptr) page.reset(impl_->document->create_page(index));
  return page.get();
}

bool PdfDocument::PageSize(int index, double& width, double& height) {
  poppler::page* page = Page(index);
  if (page == nullptr) return false;
  const poppler::rectf box = page->page_rect(poppler::crop_box);
  width = box.width();
  height = box.height();
  const auto turn = page->orientation();
  if (turn == poppler::page::landscape || turn == poppler::page::seascape) std::swap(width, height);
  return width > 0 && height > 0 && width <= kMaxPagePoints && height <= kMaxPagePoints;
}

PDFDoc* PdfDocument::Core() { return impl_->core.get(); }

bool PdfDocument::PageSize(int index, int xDpi, int yDpi, int& width, int& height) {
  double w = 0, h = 0;
  if (!PageSize(index, w, h)) return false;
  width = static_cast<int>(std::ceil(w * xDpi / 72.0));
  height = static_cast<int>(std::ceil(h * yDpi / 72.0));
  return width > 0 && height > 0;
}

std::vector<std::uint8_t> PdfDocument::ColourProfile(const std::function<void(int page)>& reading,
                                                     const std::vector<int>& pages) {
  Object catalog = impl_->core->getXRef()->getCatalog();
  if (catalog.isDict()) {
    Object intents = catalog.dictLookup("OutputIntents");
    for (int i = 0; intents.isArray() && i < intents.arrayGetLength(); ++i) {
      Object intent = intents.arrayGet(i);
      if (!intent.isDict()) continue;
      if (auto p = RgbProfile(intent.dictLookup("DestOutputProfile")); !p.empty()) return p;
    }
  }
  const int count = impl_->core->getNumPages();
  for (size_t at = 0; at < (pages.empty() ? static_cast<size_t>(count) : pages.size()); ++at) {
    const int i = pages.empty() ? static_cast<int>(at) + 1 : pages[at];
    if (i < 1 || i > count) continue;
    if (reading) reading(i);
    ::Page* page = impl_->core->getPage(i);
    if (!page) continue;
    if (auto p = PageProfile(page->getResourceDict()); !p.empty()) return p;
  }
  return {};
}

bool PdfDocument::RenderInProfileSpace(const std::vector<std::uint8_t>& profile) {
  cmsHPROFILE opened =
      cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
  if (!opened) return false;
  if (cmsGetColorSpace(opened) != cmsSigRgbData) {
    cmsCloseProfile(opened);
    return false;
  }
  impl_->renderer->setDisplayProfile(make_GfxLCMSProfilePtr(opened));
  return true;
}

std::shared_ptr<void> PdfDocument::RenderProfile() const { return impl_->renderer->getDisplayProfile(); }

bool PdfDocument::RenderBand(int index, double xDpi, double yDpi, int turn, int x, int y, int width,
                             int height, PixelRows& rows) {
  if (width <= 0 || height <= 0 || index < 0 || index >= PageCount() || !(xDpi > 0) || !(yDpi > 0))
    return false;
  // Printing: an annotation shows only when the PDF marks it for printing.
  impl_->core->displayPageSlice(impl_->renderer.get(), index + 1, xDpi, yDpi, turn, false, true,
                                true, x, y, width, height);
  SplashBitmap* bitmap = impl_->renderer->getBitmap();
  if (bitmap == nullptr || bitmap->getWidth() != width || bitmap->getHeight() != height ||
      bitmap->getMode() != splashModeXBGR8)
    return false;
  rows.data = reinterpret_cast<const std::uint8_t*>(bitmap->getDataPtr());
  rows.width = width;
  rows.height = height;
  rows.stride = bitmap->getRowSize();
  // On white already: an uncovered pixel is white.
  rows.alpha = bitmap->getAlphaPtr();
  rows.alphaStride = rows.alpha != nullptr ? width : 0;
  return true;
}
