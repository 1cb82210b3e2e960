// Writes the benchmarks' spot-colour document: one A4 page drawn in two
// spot inks, as a print shop's proof holds them. Fills in a Separation
// space (a tint ramp) and in a DeviceN space of both inks (a grid of
// mixtures), an axial shading in the Separation space, a radial one in the
// DeviceN space, and an image in each space (8 bits a component, a smooth
// ramp with a pattern over it).
//   make_spot_pdf OUT.pdf
#include "pp_pdf_objects.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A stream object of `data` (not encoded) after the dictionary entries given.
std::string StreamObject(const std::string& entries, const std::string& data) {
  return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream";
}

// Samples of a size x size image of `components` components: a ramp across
// and down, each component its own way, with rings over it.
std::string ImageSamples(int size, int components) {
  std::string data;
  data.reserve(static_cast<size_t>(size * size * components));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int dx = x - size / 2, dy = y - size / 2;
      const bool ring = ((dx * dx + dy * dy) / (size * 2)) % 2 == 0;
      for (int c = 0; c < components; ++c) {
        int v = c == 0 ? x * 255 / (size - 1) : y * 255 / (size - 1);
        if (ring) v = 255 - v / 2;
        data.push_back(static_cast<char>(v));
      }
    }
  }
  return data;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_spot_pdf OUT.pdf\n");
    return 2;
  }
  // Objects: 1 catalog, 2 pages, 3 page, 4 content, 5 the Separation
  // space, 6 the DeviceN space, 7 its tint transform, 8 the axial
  // shading, 9 the radial one, 10 and 11 the images.
  const std::string separation =
      "[/Separation /SpotOrange /DeviceCMYK << /FunctionType 2 /Domain [0 1] "
      "/C0 [0 0 0 0] /C1 [0 0.55 0.95 0] /N 1 >>]";
  // Orange's tint a and blue's b: cyan b, magenta 0.55 a + 0.2 b, yellow
  // 0.95 a, black 0.1 a b.
  const std::string transform =
      "{ 2 copy mul 0.1 mul 3 1 roll exch dup 0.55 mul 2 index 0.2 mul add exch 0.95 mul "
      "4 -1 roll }";
  std::string content;
  // A ramp of ten tints of orange.
  for (int i = 0; i < 10; ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "/Orange cs %.1f scn %d 760 50 50 re f\n", (i + 1) / 10.0,
                  40 + i * 52);
    content += line;
  }
  // Five by five mixtures of both inks.
  for (int row = 0; row < 5; ++row) {
    for (int col = 0; col < 5; ++col) {
      char line[96];
      std::snprintf(line, sizeof line, "/Both cs %.2f %.2f scn %d %d 40 40 re f\n", col / 4.0,
                    row / 4.0, 40 + col * 46, 500 + row * 46);
      content += line;
    }
  }
  // A stroked frame around the grid in full blue.
  content += "/Both CS 0 1 SCN 2 w 34 494 238 238 re S\n";
  // The shadings, each clipped to its box.
  content += "q 300 500 255 230 re W n /Ramp sh Q\n";
  content += "q 40 260 255 215 re W n /Disc sh Q\n";
  // The images.
  content += "q 255 0 0 215 300 260 cm /OrangeImage Do Q\n";
  content += "q 255 0 0 200 40 40 cm /BothImage Do Q\n";
  // Text in the spot ink.
  content +=
      "BT /F1 18 Tf /Orange cs 1 scn 300 120 Td (Spot inks: orange, blue) Tj "
      "/Both cs 0.5 1 scn 0 -30 Td (and both at once) Tj ET\n";

  constexpr int kImage = 128;
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Resources << "
      "/ColorSpace << /Orange 5 0 R /Both 6 0 R >> /Shading << /Ramp 8 0 R /Disc 9 0 R >> "
      "/XObject << /OrangeImage 10 0 R /BothImage 11 0 R >> "
      "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> "
      "/Contents 4 0 R >>",
      StreamObject("", content),
      separation,
      "[/DeviceN [/SpotOrange /SpotBlue] /DeviceCMYK 7 0 R]",
      StreamObject("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1]", transform),
      "<< /ShadingType 2 /ColorSpace 5 0 R /Coords [300 0 555 0] /Extend [true true] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>",
      "<< /ShadingType 3 /ColorSpace 6 0 R /Coords [167 367 0 167 367 110] /Extend [false true] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0] /C1 [0 1] /N 1 >> >>",
      StreamObject("/Type /XObject /Subtype /Image /Width " + std::to_string(kImage) + " /Height " +
                       std::to_string(kImage) + " /ColorSpace 5 0 R /BitsPerComponent 8",
                   ImageSamples(kImage, 1)),
      StreamObject("/Type /XObject /Subtype /Image /Width " + std::to_string(kImage) + " /Height " +
                       std::to_string(kImage) + " /ColorSpace 6 0 R /BitsPerComponent 8",
                   ImageSamples(kImage, 2)),
  };
  std::ofstream out(argv[1], std::ios::binary);
  out << PdfOfObjects(objects);
  return out.good() ? 0 : 1;
}
