#include "pp_limits.h"

#include "pp_pdf.h"

#include <GfxState.h>
#include <PDFDoc.h>
#include <Page.h>
#include <OutputDev.h>
#include <Stream.h>

#include <cstdio>
#include <set>
#include <utility>

namespace {

// Decoded bytes of a stream, counted until they pass `budget`.
std::size_t DecodedBytes(Stream* stream, std::size_t budget) {
  std::size_t total = 0;
  stream->reset();
  unsigned char buffer[65536];
  while (total <= budget) {
    const int got = stream->doGetChars(sizeof buffer, buffer);
    if (got <= 0) break;
    total += static_cast<std::size_t>(got);
  }
  stream->close();
  return total;
}

// Adds the decoded bytes of a content object (a stream or an array of
// them) and of the forms its resources name, each once, to *total; stops
// once the budget is passed.
class ContentMeter {
 public:
  ContentMeter() = default;

  bool Over() const { return total_ > kMaxContentBytes; }

  void Content(const Object& content) {
    if (Over()) return;
    if (content.isStream()) {
      total_ += DecodedBytes(content.getStream(), kMaxContentBytes - total_);
    } else if (content.isArray()) {
      for (int i = 0; i < content.arrayGetLength() && !Over(); ++i) Content(content.arrayGet(i));
    }
  }

  // The form XObjects of a resource dictionary, and theirs in turn.
  void Forms(Dict* resources, int depth = 0) {
    if (resources == nullptr || depth > 32 || Over()) return;
    const Object xobjects = resources->lookup("XObject");
    if (!xobjects.isDict()) return;
    Dict* dict = xobjects.getDict();
    for (int i = 0; i < dict->getLength() && !Over(); ++i) {
      const Object& ref = dict->getValNF(i);
      if (ref.isRef() && !seen_.insert({ref.getRefNum(), ref.getRefGen()}).second) continue;
      const Object form = dict->getVal(i);
      if (!form.isStream() || !form.streamGetDict()->lookup("Subtype").isName("Form")) continue;
      total_ += DecodedBytes(form.getStream(), kMaxContentBytes - total_);
      const Object inner = form.streamGetDict()->lookup("Resources");
      if (inner.isDict()) Forms(inner.getDict(), depth + 1);
    }
  }

 private:
  std::size_t total_ = 0;
  std::set<std::pair<int, int>> seen_;
};

// Runs a page's content without drawing it: counts its operators and the
// nesting of its saves, and looks at every image's size before any of its
// data is read.
class LimitsOutput : public OutputDev {
 public:
  bool upsideDown() override { return true; }
  bool useDrawChar() override { return false; }
  bool interpretType3Chars() override { return false; }
  bool needNonText() override { return true; }

  void saveState(GfxState*) override {
    if (++depth_ > kMaxSaveDepth) Refuse("graphics states saved more than 4096 deep");
  }
  void restoreState(GfxState*) override { --depth_; }

  void drawImageMask(GfxState* state, Object* ref, Stream* str, int width, int height,
                     bool invert, bool interpolate, bool inlineImg) override {
    if (Fits(width, height))
      OutputDev::drawImageMask(state, ref, str, width, height, invert, interpolate, inlineImg);
  }
  void setSoftMaskFromImageMask(GfxState*, Object*, Stream* str, int width, int height, bool,
                                bool inlineImg, double*) override {
    if (Fits(width, height) && inlineImg) Skip(str, width, height, 1, 1);
  }
  void drawImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                 GfxImageColorMap* colorMap, bool interpolate, const int* maskColors,
                 bool inlineImg) override {
    if (Fits(width, height))
      OutputDev::drawImage(state, ref, str, width, height, colorMap, interpolate, maskColors,
                           inlineImg);
  }
  void drawMaskedImage(GfxState*, Object*, Stream*, int width, int height, GfxImageColorMap*,
                       bool, Stream*, int maskWidth, int maskHeight, bool, bool) override {
    Fits(width, height);
    Fits(maskWidth, maskHeight);
  }
  void drawSoftMaskedImage(GfxState*, Object*, Stream*, int width, int height, GfxImageColorMap*,
                           bool, Stream*, int maskWidth, int maskHeight, GfxImageColorMap*,
                           bool) override {
    Fits(width, height);
    Fits(maskWidth, maskHeight);
  }

  // Called by the content's interpreter every few operators.
  static bool Check(void* data) {
    auto* self = static_cast<LimitsOutput*>(data);
    if (++self->checks_ * kOperatorsPerCheck > kMaxPageOperators)
      self->Refuse("more than 20000000 operators");
    return !self->refused_.empty();
  }

  const std::string& Refused() const { return refused_; }

 private:
  // The interpreter asks whether to stop about once every this many
  // operators.
  static constexpr long kOperatorsPerCheck = 10;

  void Refuse(const std::string& what) {
    if (refused_.empty()) refused_ = what;
  }
  bool Fits(int width, int height) {
    if (static_cast<double>(width) * height <= kMaxImagePixels) return true;
    Refuse("an image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
    return false;
  }
  static void Skip(Stream* str, int width, int height, int components, int bits) {
    const long long bytes =
        static_cast<long long>(height) * ((static_cast<long long>(width) * components * bits + 7) / 8);
    str->reset();
    for (long long i = 0; i < bytes && str->getChar() != EOF; ++i) {}
    str->close();
  }

  int depth_ = 0;
  long checks_ = 0;
  std::string refused_;
};

}  // namespace

std::string pp_CheckPageLimits(PdfDocument& pdf, int index) {
  const std::string page = "page " + std::to_string(index + 1);
  PDFDoc* core = pdf.Core();
  if (core == nullptr || index < 0 || index + 1 > core->getNumPages()) return {};
  ::Page* corePage = core->getPage(index + 1);
  if (corePage == nullptr) return {};
  const double width = corePage->getCropWidth(), height = corePage->getCropHeight();
  if (!(width <= kMaxPagePoints && height <= kMaxPagePoints)) {  // NaN too
    char size[96];
    std::snprintf(size, sizeof size, "%g x %g points (at most 14400 a side)", width, height);
    return page + " is too large: " + size;
  }

  ContentMeter meter;
  meter.Content(corePage->getContents());
  meter.Forms(corePage->getResourceDict());
  if (meter.Over()) return page + " is too large: its content inflates past 256 MiB";

  LimitsOutput limits;
  core->displayPage(&limits, index + 1, 72, 72, 0, false, true, true, &LimitsOutput::Check,
                    &limits);
  if (!limits.Refused().empty()) return page + " is too large: " + limits.Refused();
  return {};
}
