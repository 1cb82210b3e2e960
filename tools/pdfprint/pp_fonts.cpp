#include "pp_fonts.h"

#include <ps_pdf_fonts.h>

#include <fontconfig/fontconfig.h>

#include <map>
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
  auto note = [&](const pscore::PdfFont& font, const std::string& what, int page) {
    const std::string key = font.number >= 0 ? "#" + std::to_string(font.number) : font.name;
    for (auto& [k, f] : found)
      if (k == key) {
        if (f.pages.back() != page) f.pages.push_back(page);
        return;
      }
    found.push_back({key, {what, {page}}});
  };
  pscore::PdfFontCache cache;
  for (int page : pages) {
    if (reading) reading(page);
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
  for (auto& [key, f] : found) {
    std::string line = f.line;
    line.replace(line.find("PAGES"), 5, PageList(f.pages));
    lines.push_back(input + ": " + line);
  }
  return lines;
}
