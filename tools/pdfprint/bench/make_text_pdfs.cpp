// Writes the text-heavy PDFs of the text benchmark with cairo's PDF surface
// and the installed DejaVu fonts (embedded as TrueType subsets):
//   manual.pdf     24 A4 pages of headings and paragraphs, serif and sans
//   small.pdf      one A4 page of 6-point text
//   scripts.pdf    4 A4 pages of Latin, Greek, Cyrillic, Armenian, Georgian,
//                  Hebrew and Arabic lines
// and one PDF written by hand whose fonts are not embedded:
//   basefonts.pdf  24 A4 pages of headings, paragraphs and listings in
//                  Helvetica, Times and Courier (styles too), WinAnsi
//   make_text_pdfs FOLDER
#include "pp_pdf_objects.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A4 in points. With the margin at both sides the text column is 595.28 - 2 * 56 = 483.28 points
// wide.
constexpr double kWidth = 595.28, kHeight = 841.89, kMargin = 56.0;

// Sentence turns the first letter into a capital by subtracting 32, so each word must begin with a
// lower-case ASCII letter. BaseFonts puts the words unescaped into PDF strings, so none may hold a
// parenthesis or a backslash.
const char* const kWords[] = {
    "printer", "driver", "page", "colour", "band", "the", "of", "and", "job", "settings", "paper",
    "tray", "resolution", "image", "text", "font", "glyph", "stream", "device", "context", "spooler",
    "duplex", "copies", "margin", "is", "a", "to", "with", "each", "every", "when", "which"};

// The caller's seed is the generator's whole state and moves on once a word, so a fixed starting
// seed gives the same text on every run.
std::string Sentence(unsigned& seed, int words) {
  std::string s;
  for (int i = 0; i < words; ++i) {
    // Unsigned overflow wraps, as the generator needs. The word comes from the upper bits because
    // the low ones repeat after a short cycle: seed 7 becomes 3429651764, shifted 52332, modulo 32
    // words 12, "resolution".
    seed = seed * 1103515245u + 12345u;
    std::string w = kWords[(seed >> 16) % (sizeof kWords / sizeof *kWords)];
    if (i == 0) w[0] = static_cast<char>(w[0] - 32);
    s += (i ? " " : "") + w;
  }
  return s + ".";
}

// Lines of sentences filling a block of `lines` lines of `width` points.
double Paragraph(cairo_t* cr, double y, double size, int lines, unsigned& seed) {
  // The caller must have set font and size on `cr`: the measuring uses those, while `size` only
  // sets the line step.
  std::string line;
  int done = 0;
  while (done < lines) {
    // 6 to 14 words; the length is taken from the seed before Sentence advances it.
    const std::string s = Sentence(seed, 6 + static_cast<int>(seed % 9)) + " ";
    cairo_text_extents_t e;
    cairo_text_extents(cr, (line + s).c_str(), &e);
    // Lines break only between sentences. The sentence that no longer fits starts the next line;
    // after the last line it is dropped.
    if (e.x_advance > kWidth - 2 * kMargin && !line.empty()) {
      cairo_move_to(cr, kMargin, y);
      cairo_show_text(cr, line.c_str());
      y += size * 1.25;
      ++done;
      line.clear();
    }
    line += s;
  }
  // The baseline after the block, where the caller goes on.
  return y;
}

// A section takes 22 + 12 * 12.5 + 14 = 186 points, so the fourth one's last baseline lies at
// 793.5, still on the page.
void Manual(const std::string& path) {
  cairo_surface_t* s = cairo_pdf_surface_create(path.c_str(), kWidth, kHeight);
  cairo_t* cr = cairo_create(s);
  unsigned seed = 7;
  for (int page = 0; page < 24; ++page) {
    double y = kMargin + 20;
    for (int section = 0; section < 4; ++section) {
      cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
      cairo_set_font_size(cr, 14);
      cairo_move_to(cr, kMargin, y);
      const std::string title = std::to_string(page + 1) + "." + std::to_string(section + 1) + " " +
                                Sentence(seed, 4);
      cairo_show_text(cr, title.c_str());
      y += 22;
      // Even sections are serif, odd ones sans, the last one slanted. This replaces the heading's
      // font, which is why each section selects that anew.
      cairo_select_font_face(cr, section % 2 ? "DejaVu Sans" : "DejaVu Serif",
                             section == 3 ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                             CAIRO_FONT_WEIGHT_NORMAL);
      cairo_set_font_size(cr, 10);
      y = Paragraph(cr, y, 10, 12, seed) + 14;
    }
    cairo_show_page(cr);
  }
  // The context holds a reference to the surface, so both must be released before cairo finishes
  // the file.
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

void Small(const std::string& path) {
  cairo_surface_t* s = cairo_pdf_surface_create(path.c_str(), kWidth, kHeight);
  cairo_t* cr = cairo_create(s);
  unsigned seed = 11;
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 6);
  // 95 lines of 7.5 points put the last baseline at 56 + 94 * 7.5 = 761.
  Paragraph(cr, kMargin, 6, 95, seed);
  cairo_show_page(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

void Scripts(const std::string& path) {
  // UTF-8, as cairo_show_text expects; the modulo 7 below must match the number of lines.
  const char* const lines[] = {
      "Latin: The quick brown fox jumps over the lazy dog; prints ÀÉÎÕÜ àéîõü ß æø.",
      "Greek: Γαζέες καὶ μυρτιὲς δὲν θὰ βρῶ πιὰ στὸ χρυσαφὶ ξέφωτο.",
      "Cyrillic: Съешь же ещё этих мягких французских булок, да выпей чаю.",
      "Armenian: Բարեւ ձեզ, այս էջը տպագրվում է տպիչով:",
      "Georgian: გამარჯობა, ეს გვერდი იბეჭდება პრინტერზე.",
      "Hebrew: דג סקרן שט בים מאוכזב ולפתע מצא חברה.",
      "Arabic: نص حكيم له سر قاطع وذو شأن عظيم مكتوب على ثوب أخضر.",
  };
  cairo_surface_t* s = cairo_pdf_surface_create(path.c_str(), kWidth, kHeight);
  cairo_t* cr = cairo_create(s);
  for (int page = 0; page < 4; ++page) {
    double y = kMargin;
    int i = 0;
    while (y < kHeight - kMargin) {
      cairo_select_font_face(cr, i % 2 ? "DejaVu Serif" : "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                             CAIRO_FONT_WEIGHT_NORMAL);
      cairo_set_font_size(cr, 9);
      cairo_move_to(cr, kMargin, y);
      // Each page starts one line further on. As 7 is odd and the fonts alternate by two, a line
      // that returns seven rows later comes in the other font.
      cairo_show_text(cr, lines[(i + page) % 7]);
      y += 13;
      ++i;
    }
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

// Lines of sentences of at most `chars` characters each.
std::vector<std::string> Lines(unsigned& seed, int lines, size_t chars) {
  std::vector<std::string> out;
  std::string line;
  while (static_cast<int>(out.size()) < lines) {
    const std::string s = Sentence(seed, 6 + static_cast<int>(seed % 9));
    // The 1 is the joining space. Without the empty test, a first sentence longer than `chars`
    // would push an empty line.
    if (!line.empty() && line.size() + 1 + s.size() > chars) {
      out.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + s;
  }
  return out;
}

void BaseFonts(const std::string& path) {
  // Fonts F1..F7, objects 3..9; then a page and its content per page.
  const char* const fonts[] = {"Helvetica-Bold", "Times-Roman", "Helvetica", "Times-Italic",
                               "Courier", "Helvetica-Oblique", "Times-Bold"};
  // Objects 1 and 2 are the catalog and page tree, then come seven fonts, so pages start at 10;
  // another font would shift this. References count on an object's number being its index plus
  // one.
  constexpr int kPages = 24, kFirstPage = 10;
  // The page tree's slot stays empty until the list of pages is known.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string resources = "<< /Font <<";
  for (int i = 0; i < 7; ++i) {
    objects.push_back(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + fonts[i] +
                      " /Encoding /WinAnsiEncoding >>");
    resources += " /F" + std::to_string(i + 1) + " " + std::to_string(3 + i) + " 0 R";
  }
  resources += " >> >>";
  std::string kids;
  unsigned seed = 5;
  char at[64];
  for (int page = 0; page < kPages; ++page) {
    std::string content = "BT\n";
    double y = kHeight - kMargin - 20;
    // Tm places each line absolutely, and y falls because PDF counts upwards from the bottom. Only
    // the operators pass through `at`; the text is appended apart, so its length does not matter
    // to the buffer.
    const auto line = [&](int font, double size, const std::string& text) {
      std::snprintf(at, sizeof at, "/F%d %g Tf 1 0 0 1 %g %.2f Tm (", font, size, kMargin, y);
      content += at + text + ") Tj\n";
      y -= size * 1.25;
    };
    for (int section = 0; section < 4; ++section) {
      line(1, 14, std::to_string(page + 1) + "." + std::to_string(section + 1) + " " + Sentence(seed, 4));
      y -= 6;
      const int body = section == 2 ? 5 : section == 3 ? 6 : 2;
      // Courier's characters are 0.6 em wide: 80 of them at 9 points take 432 points, within the
      // column.
      const size_t chars = body == 5 ? 80 : body == 6 ? 95 : 100;
      for (const std::string& text : Lines(seed, 11, chars)) line(body, body == 5 ? 9 : 10, text);
      line(section % 2 ? 7 : 4, 10, Sentence(seed, 8));
      y -= 12;
    }
    content += "ET";
    // Page 0 is object 10 with content 11, page 23 is 56 with 57; the two pushes below must keep
    // this order.
    const int number = kFirstPage + 2 * page;
    kids += std::to_string(number) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(kWidth) + " " +
                      std::to_string(kHeight) + "] /Resources " + resources + " /Contents " +
                      std::to_string(number + 1) + " 0 R >>");
    // The length leaves out the line breaks around the data.
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "\nendstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>";
  // Binary mode keeps line ends untranslated, so the stream lengths stay true.
  std::ofstream(path, std::ios::binary) << PdfOfObjects(objects);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_text_pdfs FOLDER\n");
    return 2;
  }
  const std::string dir = argv[1];
  // The folder must exist, as neither cairo nor ofstream creates it. The four share no seed, so
  // their order does not affect the text.
  Manual(dir + "/manual.pdf");
  Small(dir + "/small.pdf");
  Scripts(dir + "/scripts.pdf");
  BaseFonts(dir + "/basefonts.pdf");
  return 0;
}
