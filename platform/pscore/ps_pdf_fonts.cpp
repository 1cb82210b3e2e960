/*
 * Lists the fonts a PDF page uses by walking its resource dictionaries through poppler, and writes
 * an update of the document that drops embedded font files. Each page gets its own walk, which
 * remembers the references it has met, while the caller's optional cache carries results from page
 * to page. The descriptor number and generation recorded for a font during the walk are what the
 * update later uses to find the object to change.
 */
#include "ps_pdf_fonts.h"

#include <Object.h>
#include <PDFDoc.h>
#include <Page.h>
#include <Stream.h>
#include <XRef.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <utility>

namespace pscore {
namespace {

// Resources are followed this deep (a form in a form ...), and at most
// this many dictionaries are looked at for one page.
constexpr int kMaxDepth = 8;
constexpr size_t kMaxVisited = 4096;
// A font file longer than this is not read (none comes near it); it is
// taken to open.
constexpr size_t kMaxFontFile = 32u << 20;

// Whether FreeType opens the font file: what poppler's cairo renderer
// asks of an embedded font before it draws with it.
bool Opens(const std::vector<unsigned char>& data) {
  // One FreeType library serves the whole process, created on first use; opening and closing faces
  // in it is not thread-safe, so the lock is held until the face is closed.
  static std::mutex lock;
  static FT_Library library = nullptr;
  std::lock_guard guard(lock);
  // If FreeType itself does not start, nothing is known about the font, so it counts as one that
  // opens.
  if (library == nullptr && FT_Init_FreeType(&library) != 0) return true;
  FT_Face face = nullptr;
  // FreeType reads from `data` without copying it, so the face must be closed before the caller's
  // vector goes away.
  if (FT_New_Memory_Face(library, data.data(), static_cast<FT_Long>(data.size()), 0, &face) != 0)
    return false;
  FT_Done_Face(face);
  return true;
}

// The bytes of a font file stream; nothing with `whole` false when it is
// too long to be read.
std::vector<unsigned char> StreamBytes(Object& stream, bool* whole) {
  std::vector<unsigned char> data;
  *whole = true;
  Stream* s = stream.getStream();
  if (s == nullptr) {
    *whole = false;
    return data;
  }
  s->reset();
  unsigned char buffer[4096];
  while (true) {
    const int got = s->doGetChars(sizeof buffer, buffer);
    if (got <= 0) break;
    // Checked before appending, so the vector never grows past the limit; a file of exactly 32 MiB
    // is still read whole.
    if (data.size() + static_cast<size_t>(got) > kMaxFontFile) {
      *whole = false;
      data.clear();
      break;
    }
    data.insert(data.end(), buffer, buffer + got);
  }
  s->close();
  return data;
}

std::string NameOf(const Object& name) {
  if (!name.isName()) return {};
  std::string text = name.getName();
  // A subset's name: six capitals and "+".
  if (text.size() > 7 && text[6] == '+') {
    bool prefix = true;
    for (int i = 0; i < 6; ++i) prefix = prefix && text[i] >= 'A' && text[i] <= 'Z';
    if (prefix) text.erase(0, 7);
  }
  return text;
}

// Resources and Font call each other for nested content. The visited set stops reference cycles,
// the depth limit stops chains of direct objects, and `fonts` gathers results over all calls on
// one walk.
class FontWalk {
 public:
  explicit FontWalk(PdfFontCache* cache) : cache_(cache) {}


  void Resources(Object& resources, int depth) {
    if (!resources.isDict() || depth > kMaxDepth) return;
    Object dict = resources.dictLookup("Font");
    if (dict.isDict()) {
      for (int i = 0; i < dict.dictGetLength(); ++i) {
        // The entry is taken unresolved, because its reference is the identity that both the
        // visited set and the cache go by.
        const Object& ref = dict.dictGetValNF(i);
        if (!Visit(ref)) continue;
        if (ref.isRef() && cache_ != nullptr) {
          const auto known = cache_->find({ref.getRef().num, ref.getRef().gen});
          if (known != cache_->end()) {
            fonts.push_back(known->second);
            continue;
          }
        }
        Object font = dict.dictGetVal(i);
        const size_t before = fonts.size();
        Font(font, ref.isRef() ? ref.getRef().num : -1, depth);
        // Font adds nothing for a malformed dictionary and any number of entries for a Type 3
        // font, while the cache holds one font per key, so only a single addition is stored.
        if (ref.isRef() && cache_ != nullptr && fonts.size() == before + 1)
          cache_->emplace(std::pair{ref.getRef().num, ref.getRef().gen}, fonts.back());
      }
    }
    for (const char* kind : {"XObject", "Pattern"}) {
      Object items = resources.dictLookup(kind);
      if (!items.isDict()) continue;
      for (int i = 0; i < items.dictGetLength(); ++i) {
        if (!Visit(items.dictGetValNF(i))) continue;
        Object item = items.dictGetVal(i);
        // Forms and tiling patterns are streams, other patterns plain dictionaries; anything else
        // yields a null object, which Resources turns away.
        Object inner = item.isStream()  ? item.streamGetDict()->lookup("Resources")
                       : item.isDict() ? item.dictLookup("Resources")
                                       : Object();
        Resources(inner, depth + 1);
      }
    }
  }

  std::vector<PdfFont> fonts;

 private:
  // False for an object seen before (or too many seen).
  bool Visit(const Object& ref) {
    // Only references are counted, but once the limit is reached direct objects are refused too.
    if (visited_.size() >= kMaxVisited) return false;
    if (!ref.isRef()) return true;
    return visited_.insert({ref.getRef().num, ref.getRef().gen}).second;
  }

  // Appends at most one entry for an ordinary font. A Type 3 font has glyphs drawn by PDF
  // operators, so it gets no entry itself and only the fonts in its resources are listed.
  void Font(Object& font, int number, int depth) {
    if (!font.isDict()) return;
    PdfFont f;
    f.name = NameOf(font.dictLookup("BaseFont"));
    f.number = number;
    Object subtype = font.dictLookup("Subtype");
    if (subtype.isName("Type3")) {
      Object inner = font.dictLookup("Resources");
      Resources(inner, depth + 1);
      return;
    }
    // A simple font holds its own descriptor; for a Type0 font it sits in the single descendant,
    // which replaces this copy below.
    Object described = font.copy();
    if (subtype.isName("Type0")) {
      Object descendants = font.dictLookup("DescendantFonts");
      if (!descendants.isArray() || descendants.arrayGetLength() < 1) return;
      described = descendants.arrayGet(0);
      if (!described.isDict()) return;
      Object info = described.dictLookup("CIDSystemInfo");
      if (info.isDict()) {
        Object ordering = info.dictLookup("Ordering");
        if (ordering.isString()) f.collection = ordering.getString()->toStr();
      }
    }
    // Looked up unresolved to learn the object number. A descriptor written inline leaves -1, and
    // PdfWithoutFontFiles passes over such a font.
    const Object& descriptorRef = described.dictLookupNF("FontDescriptor");
    if (descriptorRef.isRef()) {
      f.descriptor = descriptorRef.getRef().num;
      f.descriptor_generation = descriptorRef.getRef().gen;
    }
    Object descriptor = described.dictLookup("FontDescriptor");
    if (descriptor.isDict()) {
      for (const char* key : {"FontFile", "FontFile2", "FontFile3"}) {
        Object file = descriptor.dictLookup(key);
        if (!file.isStream()) continue;
        f.embedded = true;
        bool whole = true;
        const std::vector<unsigned char> data = StreamBytes(file, &whole);
        // A file too long to read keeps the default `loadable`, true; one that yields no bytes
        // counts as not opening.
        if (whole) f.loadable = !data.empty() && Opens(data);
        break;
      }
    }
    fonts.push_back(std::move(f));
  }

  PdfFontCache* cache_;
  std::set<std::pair<int, int>> visited_;
};

}  // namespace

std::vector<PdfFont> PdfPageFonts(PDFDoc* doc, int index, PdfFontCache* cache) {
  if (doc == nullptr || !doc->isOk() || index < 0 || index >= doc->getNumPages()) return {};
  // Poppler counts pages from 1, so index 0 is its page 1.
  Page* page = doc->getPage(index + 1);
  if (page == nullptr) return {};
  FontWalk walk(cache);
  Object* resources = page->getResourceDictObject();
  if (resources != nullptr) walk.Resources(*resources, 0);
  // The appearances of its annotations (form fields, notes) show text in
  // fonts of their own resources: the normal appearance, or each of its
  // states.
  Object annotations = page->getAnnotsObject();
  for (int i = 0; annotations.isArray() && i < annotations.arrayGetLength(); ++i) {
    Object annotation = annotations.arrayGet(i);
    Object appearances = annotation.isDict() ? annotation.dictLookup("AP") : Object();
    Object normal = appearances.isDict() ? appearances.dictLookup("N") : Object();
    const auto walkStream = [&walk](Object& stream) {
      if (!stream.isStream() || stream.streamGetDict() == nullptr) return;
      Object inner = stream.streamGetDict()->lookup("Resources");
      // Starts at depth 1, as a form named by the page would; sharing the walk keeps fonts already
      // found on the page from being listed again.
      walk.Resources(inner, 1);
    };
    if (normal.isStream()) {
      walkStream(normal);
    } else if (normal.isDict()) {
      for (int state = 0; state < normal.dictGetLength(); ++state) {
        Object stream = normal.dictGetVal(state);
        walkStream(stream);
      }
    }
  }
  // `fonts` is a member of a local, which a plain return would copy.
  return std::move(walk.fonts);
}

// Neither `embedded` nor `loadable` is consulted, so the caller chooses by what it passes. The
// changes go into the XRef of `doc` itself and remain there after the call.
std::string PdfWithoutFontFiles(PDFDoc* doc, const std::vector<PdfFont>& fonts) {
  if (doc == nullptr || !doc->isOk()) return {};
  XRef* xref = doc->getXRef();
  bool changed = false;
  std::set<int> done;
  for (const PdfFont& f : fonts) {
    // Fonts may share a descriptor; each is changed once.
    if (f.descriptor < 0 || !done.insert(f.descriptor).second) continue;
    const Ref ref{f.descriptor, f.descriptor_generation};
    Object descriptor = xref->fetch(ref);
    if (!descriptor.isDict()) continue;
    Dict* copy = descriptor.getDict()->copy(xref);
    for (const char* key : {"FontFile", "FontFile2", "FontFile3"}) copy->remove(key);
    Object replaced(copy);
    xref->setModifiedObject(&replaced, ref);
    changed = true;
  }
  if (!changed) return {};
  char* bytes = nullptr;
  size_t size = 0;
  FILE* memory = open_memstream(&bytes, &size);
  if (memory == nullptr) return {};
  int written = 0;
  {
    FileOutStream out(memory, 0);
    // Forcing an incremental write keeps the original bytes and appends the changed objects after
    // them.
    written = doc->saveAs(&out, writeForceIncremental);
  }
  // The buffer and size of open_memstream are only dependable after a flush or close, so the
  // result is taken after this; the buffer must then be freed even when writing failed.
  std::fclose(memory);
  std::string result;
  if (written == errNone && bytes != nullptr) result.assign(bytes, size);
  std::free(bytes);
  return result;
}

}  // namespace pscore
