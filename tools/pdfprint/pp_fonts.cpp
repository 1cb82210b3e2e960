#include "pp_fonts.h"

#include <ps_pdf_fonts.h>

#include <GfxFont.h>
#include <GfxState.h>
#include <OutputDev.h>
#include <PDFDoc.h>

#include <fontconfig/fontconfig.h>

#include <map>
#include <optional>
#include <set>
#include <string_view>

namespace {

// The language whose characters a CID font's collection holds, with its
// name, for the collections poppler draws from an installed font.
struct Collection {
  std::string_view ordering;
  const char* language;  // as fontconfig names it
  const char* name;
};
constexpr Collection kCollections[] = {{"Japan1", "ja", "Japanese"},
                                       {"GB1", "zh-cn", "Chinese"},
                                       {"CNS1", "zh-tw", "Chinese"},
                                       {"Korea1", "ko", "Korean"},
                                       {"KR", "ko", "Korean"}};

// Whether some installed font has the characters of `language`.
bool Installed(const char* language) {
  static std::map<std::string, bool> known;
  if (auto it = known.find(language); it != known.end()) return it->second;
  bool found = false;
  if (FcInit()) {
    FcPattern* pattern = FcPatternCreate();
    FcLangSet* languages = FcLangSetCreate();
    FcLangSetAdd(languages, reinterpret_cast<const FcChar8*>(language));
    FcPatternAddLangSet(pattern, FC_LANG, languages);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    found = fonts != nullptr && fonts->nfont > 0;
    if (fonts != nullptr) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcLangSetDestroy(languages);
    FcPatternDestroy(pattern);
  }
  known[language] = found;
  return found;
}

// "page 3" or "pages 1, 2, 5" (the first ten, and how many more).
std::string PageList(const std::vector<int>& pages) {
  std::string text = pages.size() == 1 ? "page " : "pages ";
  for (size_t i = 0; i < pages.size() && i < 10; ++i)
    text += (i > 0 ? ", " : "") + std::to_string(pages[i]);
  if (pages.size() > 10) text += " and " + std::to_string(pages.size() - 10) + " more";
  return text;
}

// A font's name for a line: printable ASCII only.
std::string Shown(const std::string& name) {
  std::string out;
  for (char c : name.substr(0, 100)) out.push_back(c > 0x20 && c < 0x7F ? c : '?');
  return out.empty() ? "(unnamed)" : out;
}

// A font's name without a subset's prefix (six capitals and "+"), as the
// page's fonts are named.
std::string WithoutSubset(const std::string& name) {
  if (name.size() <= 7 || name[6] != '+') return name;
  for (int i = 0; i < 6; ++i)
    if (name[static_cast<size_t>(i)] < 'A' || name[static_cast<size_t>(i)] > 'Z') return name;
  return name.substr(7);
}

// The fonts a page shows visible text in, as poppler reads the page to
// print it (its forms, annotations and Type 3 glyphs too): a font the page
// only lists, or shows text in that leaves no mark, prints nothing. Each
// font is known by its object ("#12") and by its name (a font that is no
// object of its own). Nothing is drawn; patterns are read, for a tiling
// pattern's cell may show text.
class ShownFonts : public OutputDev {
 public:
  bool upsideDown() override { return true; }
  bool useDrawChar() override { return true; }
  bool interpretType3Chars() override { return true; }
  bool needNonText() override { return true; }
  void drawChar(GfxState* state, double, double, double, double, double, double, CharCode, int,
                const Unicode*, int) override {
    // Render modes 3 (invisible) and 7 (a clip only) leave no mark.
    if ((state->getRender() & 3) == 3) return;
    const GfxFont* font = state->getFont().get();
    if (font == nullptr || font == last_) return;
    last_ = font;
    // poppler makes up a reference (a generation past five digits) for a
    // font that is no object of its own.
    if (const Ref* id = font->getID(); id->num >= 0 && id->gen < 100000)
      keys.insert("#" + std::to_string(id->num));
    if (font->getName()) keys.insert(WithoutSubset(*font->getName()));
  }

  std::set<std::string> keys;

 private:
  const GfxFont* last_ = nullptr;
};

// The keys of the fonts page `index` (0-based) shows visible text in.
std::set<std::string> FontsShownOn(PDFDoc* doc, int index) {
  ShownFonts shown;
  if (doc != nullptr && doc->isOk() && index >= 0 && index < doc->getNumPages())
    doc->displayPage(&shown, index + 1, 72, 72, 0, false, true, true);
  return std::move(shown.keys);
}

}  // namespace

std::vector<std::string> pp_FontWarnings(PdfDocument& pdf, const std::vector<int>& pages,
                                         const std::string& input,
                                         const std::function<void(int page)>& reading) {
  struct Found {
    std::string line;  // what is wrong, after the font's name
    std::vector<int> pages;
  };
  // By the font's object (or name, for a font that is no object), in the
  // order first met.
  std::vector<std::pair<std::string, Found>> found;
  auto key = [](const pscore::PdfFont& font) {
    return font.number >= 0 ? "#" + std::to_string(font.number) : font.name;
  };
  // Only pages whose text is shown in the font are named: a page may list
  // a font it does not use (a document's fonts in every page's resources).
  std::optional<std::set<std::string>> shown;
  auto note = [&](const pscore::PdfFont& font, const std::string& what, int page) {
    if (!shown) shown = FontsShownOn(pdf.Core(), page - 1);
    if (shown->count(key(font)) == 0) return;
    for (auto& [k, f] : found)
      if (k == key(font)) {
        if (f.pages.back() != page) f.pages.push_back(page);
        return;
      }
    found.push_back({key(font), {what, {page}}});
  };
  pscore::PdfFontCache cache;
  for (int page : pages) {
    if (reading) reading(page);
    shown.reset();
    for (const pscore::PdfFont& font : pscore::PdfPageFonts(pdf.Core(), page - 1, &cache)) {
      const std::string name = Shown(font.name);
      if (font.embedded && !font.loadable) {
        note(font,
             "the font " + name + " (PAGES) cannot be loaded; its text is printed in another font",
             page);
        continue;
      }
      if (font.embedded || font.collection.empty()) continue;
      for (const Collection& c : kCollections) {
        if (font.collection != c.ordering || Installed(c.language)) continue;
        note(font,
             "the font " + name + " (PAGES) is not in the PDF and no installed font has its " +
                 c.name + " characters: they print as empty boxes",
             page);
        break;
      }
    }
  }
  std::vector<std::string> lines;
  for (auto& [k, f] : found) {
    std::string line = f.line;
    line.replace(line.find("PAGES"), 5, PageList(f.pages));
    lines.push_back(input + ": " + line);
  }
  return lines;
}
