// Writes a scanned document for the benchmarks: one A4 page per JPEG file,
// each page the image filling it, as a scanner's PDF holds it (the JPEG data
// kept as it is, DCT-encoded).
//   make_scan_pdf OUT.pdf WIDTH HEIGHT COMPONENTS FILE.jpg...
// Every image is WIDTH x HEIGHT pixels of COMPONENTS (1 gray, 3 RGB); the
// files are taken as they are, their sizes are not read from them.
#include "pp_pdf_objects.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: make_scan_pdf OUT.pdf WIDTH HEIGHT COMPONENTS FILE.jpg...\n");
    return 2;
  }
  const std::string width = argv[2], height = argv[3], components = argv[4];
  if (components != "1" && components != "3") {
    std::fprintf(stderr, "make_scan_pdf: COMPONENTS is 1 or 3\n");
    return 2;
  }
  const std::string space = components == "1" ? "/DeviceGray" : "/DeviceRGB";
  // The catalog, the page tree, then a page, its content and its image per file.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  const std::string content = "q 595.28 0 0 841.89 0 0 cm /Scan Do Q";
  std::string kids;
  const int files = argc - 5;
  for (int i = 0; i < files; ++i) {
    std::ifstream in(argv[5 + i], std::ios::binary);
    const std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
      std::fprintf(stderr, "make_scan_pdf: cannot read %s\n", argv[5 + i]);
      return 1;
    }
    const int page = static_cast<int>(objects.size()) + 1;
    kids += std::to_string(page) + " 0 R ";
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Resources "
        "<< /XObject << /Scan " +
        std::to_string(page + 2) + " 0 R >> >> /Contents " + std::to_string(page + 1) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "\nendstream");
    objects.push_back("<< /Type /XObject /Subtype /Image /Width " + width + " /Height " + height +
                      " /ColorSpace " + space + " /BitsPerComponent 8 /Filter /DCTDecode /Length " +
                      std::to_string(jpeg.size()) + " >>\nstream\n" + jpeg + "\nendstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(files) + " >>";
  std::ofstream out(argv[1], std::ios::binary);
  out << PdfOfObjects(objects);
  return out.good() ? 0 : 1;
}
