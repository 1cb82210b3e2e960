// The fonts a PDF page draws with, as poppler reads the file: which are
// embedded, whether the font library opens the embedded ones, and the
// character collection of a CID font. Poppler's renderers leave out the
// text of an embedded font that does not open (cairo's) or draw it in
// another font (its raster one); without the embedded file both draw it
// in an installed font. Compiled into the core and into the print command,
// which says what it finds.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

class PDFDoc;

namespace pscore {

struct PdfFont {
  std::string name;        // the BaseFont, without a subset's prefix ("ABCDEF+")
  int number = -1;         // object number of the font dictionary; -1 when it is direct
  bool embedded = false;   // its descriptor names a font file
  bool loadable = true;    // false: embedded, and the font library does not open the file
  std::string collection;  // of a CID font, its character collection's Ordering ("Japan1")
  // The descriptor that names the file, when it is an object of its own
  // (-1 otherwise): what an update of the file changes to leave it out.
  int descriptor = -1, descriptor_generation = 0;
};

// What was found of the fonts that are objects of their own, by object
// number and generation: pages that share a font read its file once.
using PdfFontCache = std::map<std::pair<int, int>, PdfFont>;

// The fonts page `index` (0-based) draws with, each once: those of its
// resources, of the forms, patterns and Type 3 glyphs they name, to a
// bounded depth. Empty for a page that cannot be read.
std::vector<PdfFont> PdfPageFonts(PDFDoc* doc, int index, PdfFontCache* cache = nullptr);

// The bytes of the PDF `doc` was read from with an update after them that
// takes the embedded files of `fonts` out of their descriptors, so that
// the fonts are drawn in installed ones. Empty when no font has a
// descriptor of its own, or the update cannot be written.
std::string PdfWithoutFontFiles(PDFDoc* doc, const std::vector<PdfFont>& fonts);

}  // namespace pscore
