// Writes the print command's sample PDF: two A4 pages with text, lines,
// colour areas and an image, drawn with cairo's PDF surface.
//   make_sample OUTPUT.pdf
#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Sizes are in points, the PDF surface's unit: 210 mm / 25.4 * 72 gives 595.28. The origin is the
// top-left corner and y grows downwards.
constexpr double kWidth = 595.28;  // A4 in points
constexpr double kHeight = 841.89;
constexpr double kMargin = 56.0;

// `y` is the baseline, not the top of the letters. The text takes whatever source colour is
// current, so callers set it first.
void Text(cairo_t* cr, double x, double y, double size, const char* text, bool bold = false) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text);
}

// Lines of growing width, and a fan of thin lines.
void Lines(cairo_t* cr, double x, double y) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (int i = 0; i < 6; ++i) {
    // Gives widths of 0.375, 0.5, 0.75, 1.25, 2.25 and 4.25 points, all well inside the 12-point
    // spacing, so the lines stay apart.
    cairo_set_line_width(cr, 0.25 * (1 << i) / 2.0 + 0.25);
    cairo_move_to(cr, x, y + 12.0 * i);
    cairo_line_to(cr, x + 200, y + 12.0 * i);
    cairo_stroke(cr);
  }
  cairo_set_line_width(cr, 0.5);
  for (int i = 0; i <= 12; ++i) {
    // Thirteen lines, 7.5 degrees apart, from level to upright; the sine is subtracted below
    // because y grows downwards.
    const double angle = M_PI / 2 * i / 12;
    cairo_move_to(cr, x + 260, y + 70);
    cairo_line_to(cr, x + 260 + 80 * std::cos(angle), y + 70 - 80 * std::sin(angle));
    cairo_stroke(cr);
  }
}

// Filled areas in the primaries and their mixtures, and a gray wedge.
void Colours(cairo_t* cr, double x, double y) {
  const double colours[][3] = {{1, 0, 0}, {0, 0.6, 0}, {0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
  for (int i = 0; i < 6; ++i) {
    cairo_set_source_rgb(cr, colours[i][0], colours[i][1], colours[i][2]);
    cairo_rectangle(cr, x + 80.0 * i, y, 70, 40);
    cairo_fill(cr);
  }
  for (int i = 0; i < 10; ++i) {
    // Runs from black (0/9) to white (9/9). The steps are as wide as their spacing, so they join
    // into one band of 480 points, just inside the right margin.
    cairo_set_source_rgb(cr, i / 9.0, i / 9.0, i / 9.0);
    cairo_rectangle(cr, x + 48.0 * i, y + 50, 48, 20);
    cairo_fill(cr);
  }
  cairo_set_source_rgb(cr, 0.9, 0.4, 0.1);
  // The fill before this has cleared the path, so the arc starts without a line joining it to an
  // earlier point.
  cairo_arc(cr, x + 420, y + 130, 40, 0, 2 * M_PI);
  cairo_fill(cr);
}

// An image: a 96 x 64 pixel picture of colour ramps, placed scaled.
void Image(cairo_t* cr, double x, double y) {
  constexpr int w = 96, h = 64;
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  // Cairo requires a flush before its pixels are touched directly, and the mark_dirty call after
  // the writing.
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int row = 0; row < h; ++row) {
    // The stride counts bytes and may exceed the row's pixels, so rows are found from the byte
    // pointer.
    auto* pixels = reinterpret_cast<unsigned*>(data + row * stride);
    for (int col = 0; col < w; ++col) {
      // Red grows with the column and green with the row, both reaching 255 at the last one:
      // column 47 gives 255 * 47 / 95 = 126. Blue alternates in 8-pixel squares: 60 at (0, 0), 200
      // at (8, 0).
      const unsigned r = 255u * col / (w - 1), g = 255u * row / (h - 1),
                     b = ((col / 8 + row / 8) % 2) ? 200 : 60;
      pixels[col] = (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(image);
  // The restore below undoes the shift, the scale and the image source, so later drawing is
  // unaffected.
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, 2.0, 2.0);
  cairo_set_source_surface(cr, image, 0, 0);
  // The filter belongs to the pattern just made the source, so it must be set after it.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(image);
}

void FirstPage(cairo_t* cr) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  Text(cr, kMargin, kMargin + 20, 22, "Sample page", true);
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  const char* lines[] = {
      "This document was made by the project to show what the print command does:",
      "text, lines of several widths, filled colour areas, a gray wedge and an image.",
      "Each page goes to the driver as its own text, paths and images.",
  };
  for (int i = 0; i < 3; ++i) Text(cr, kMargin, kMargin + 56 + 16.0 * i, 11, lines[i]);
  Lines(cr, kMargin, kMargin + 130);
  Colours(cr, kMargin, kMargin + 250);
  Image(cr, kMargin, kMargin + 450);
  cairo_set_source_rgb(cr, 0, 0, 0.5);
  Text(cr, kMargin, kHeight - kMargin, 9, "Page 1 of 2");
}

void SecondPage(cairo_t* cr) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  Text(cr, kMargin, kMargin + 20, 22, "Second page", true);
  // A frame around the usable area and a diagonal.
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, kMargin, kMargin + 40, kWidth - 2 * kMargin, 300);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0.8, 0, 0);
  // Joins the frame's bottom-left corner to its top-right: 340 is the frame's offset of 40 plus
  // its height of 300.
  cairo_move_to(cr, kMargin, kMargin + 340);
  cairo_line_to(cr, kWidth - kMargin, kMargin + 40);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0, 0, 0.5);
  Text(cr, kMargin, kHeight - kMargin, 9, "Page 2 of 2");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample OUTPUT.pdf\n");
    return 2;
  }
  cairo_surface_t* surface = cairo_pdf_surface_create(argv[1], kWidth, kHeight);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, "Print command sample");
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "make_sample");
  // A fixed date keeps the time of the run out of the file.
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, "2026-01-01T00:00:00Z");
  cairo_t* cr = cairo_create(surface);
  FirstPage(cr);
  // Ends the page but keeps the context's colour and line width, so the second page sets its own.
  cairo_show_page(cr);
  SecondPage(cr);
  cairo_show_page(cr);
  cairo_destroy(cr);
  // Finishing writes out the rest of the PDF, so the status is read only afterwards, to include a
  // failed write, and before the surface is released.
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "make_sample: %s\n", cairo_status_to_string(status));
    return 1;
  }
  return 0;
}
