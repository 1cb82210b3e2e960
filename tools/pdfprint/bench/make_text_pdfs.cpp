// Writes the text-heavy PDFs of the text benchmark with cairo's PDF surface
// and the installed DejaVu fonts (embedded as TrueType subsets):
//   manual.pdf     24 A4 pages of headings and paragraphs, serif and sans
//   small.pdf      one A4 page of 6-point text
//   scripts.pdf    4 A4 pages of Latin, Greek, Cyrillic, Armenian, Georgian,
//                  Hebrew and Arabic lines
//   make_text_pdfs FOLDER
#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kWidth = 595.28, kHeight = 841.89, kMargin = 56.0;

const char* const kWords[] = {
    "printer", "driver", "page", "colour", "band", "the", "of", "and", "job", "settings", "paper",
    "tray", "resolution", "image", "text", "font", "glyph", "stream", "device", "context", "spooler",
    "duplex", "copies", "margin", "is", "a", "to", "with", "each", "every", "when", "which"};

std::string Sentence(unsigned& seed, int words) {
  std::string s;
  for (int i = 0; i < words; ++i) {
    seed = seed * 1103515245u + 12345u;
    std::string w = kWords[(seed >> 16) % (sizeof kWords / sizeof *kWords)];
    if (i == 0) w[0] = static_cast<char>(w[0] - 32);
    s += (i ? " " : "") + w;
  }
  return s + ".";
}

// Lines of sentences filling a block of `lines` lines of `width` points.
double Paragraph(cairo_t* cr, double y, double size, int lines, unsigned& seed) {
  std::string line;
  int done = 0;
  while (done < lines) {
    const std::string s = Sentence(seed, 6 + static_cast<int>(seed % 9)) + " ";
    cairo_text_extents_t e;
    cairo_text_extents(cr, (line + s).c_str(), &e);
    if (e.x_advance > kWidth - 2 * kMargin && !line.empty()) {
      cairo_move_to(cr, kMargin, y);
      cairo_show_text(cr, line.c_str());
      y += size * 1.25;
      ++done;
      line.clear();
    }
    line += s;
  }
  return y;
}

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
      cairo_select_font_face(cr, section % 2 ? "DejaVu Sans" : "DejaVu Serif",
                             section == 3 ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                             CAIRO_FONT_WEIGHT_NORMAL);
      cairo_set_font_size(cr, 10);
      y = Paragraph(cr, y, 10, 12, seed) + 14;
    }
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

void Small(const std::string& path) {
  cairo_surface_t* s = cairo_pdf_surface_create(path.c_str(), kWidth, kHeight);
  cairo_t* cr = cairo_create(s);
  unsigned seed = 11;
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 6);
  Paragraph(cr, kMargin, 6, 95, seed);
  cairo_show_page(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

void Scripts(const std::string& path) {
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
      cairo_show_text(cr, lines[(i + page) % 7]);
      y += 13;
      ++i;
    }
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_text_pdfs FOLDER\n");
    return 2;
  }
  const std::string dir = argv[1];
  Manual(dir + "/manual.pdf");
  Small(dir + "/small.pdf");
  Scripts(dir + "/scripts.pdf");
  return 0;
}
