// Real PDFs printed through the whole driver: each job passes pxldump's
// check, has a page for each page printed, the paper asked for, and images
// that hold exactly what poppler renders of the page inside the printable
// area (lossless compression).
#include "pp_fixture.h"

#include "pp_job.h"
#include "pp_pdf.h"
#include "pp_printer.h"

#include <pxl_reader.h>
#include <pxl_render.h>
#include <pxl_tables.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using pptest::CommandTest;

// PDFs that Debian packages ship; no one here wrote them.
constexpr const char* kTestPage = "/usr/share/cups/data/default-testpage.pdf";
constexpr const char* kForm = "/usr/share/cups/data/form_english.pdf";
constexpr const char* kColorManagement = "/usr/share/doc/ghostscript/GS9_Color_Management.pdf";

class PrintTest : public CommandTest {
 protected:
  JobResult Print(const std::string& pdf, const std::vector<std::string>& args) {
    return pptest::PrintLikeTheCommand(Root(), pdf, args);
  }
  static std::vector<std::string> Problems(const std::vector<std::uint8_t>& bytes) {
    return pptest::JobProblems(bytes);
  }
};

// How many pixels of the printed page differ from poppler's print render
// of PDF page `index` inside the printable area. poppler renders the page
// in the slices the command renders it in (where a slice starts moves a
// glyph's pixels); the printable area beyond the page stays white.
long long Differences(const pxl::RenderedPage& printed, const std::string& pdf, int index,
                      const PageGeometry& g) {
  PdfOpenResult opened = PdfDocument::Open(pdf);
  EXPECT_NE(opened.document, nullptr);
  if (opened.document == nullptr) return -1;
  int pageWidth = 0, pageHeight = 0;
  EXPECT_TRUE(opened.document->PageSize(index, g.xDpi, g.yDpi, pageWidth, pageHeight));
  const int width = std::min(g.width, pageWidth - g.offsetX);
  const int height = std::min(g.height, pageHeight - g.offsetY);
  const int band = pp_SliceHeight(width, g.height);
  long long differences = 0;
  for (int top = 0; top < g.height; top += band) {
    const int rows = std::min(band, g.height - top);
    PixelRows image;
    if (top < height &&
        !opened.document->RenderBand(index, g.xDpi, g.yDpi, 0, g.offsetX, g.offsetY + top, width,
                                     std::min(rows, height - top), image))
      return -1;
    for (int y = 0; y < rows; ++y) {
      const auto* row = top + y < height ? reinterpret_cast<const std::uint32_t*>(
                                               image.data + static_cast<size_t>(y) * image.stride)
                                         : nullptr;
      for (int x = 0; x < g.width; ++x) {
        const std::uint32_t expected = row != nullptr && x < width ? row[x] & 0xFFFFFF : 0xFFFFFF;
        if (expected != printed.At(g.offsetX + x, g.offsetY + top + y)) ++differences;
      }
    }
  }
  return differences;
}

// The image blocks of a job sent as JPEG.
int JpegBlocks(const std::vector<std::uint8_t>& bytes) {
  int blocks = 0;
  for (const pxl::Token& t : pxl::ReadJob(bytes).tokens) {
    const pxl::Attribute* mode = t.Find(pxl::attr::CompressMode);
    if (t.op == pxl::op::ReadImage && mode != nullptr && mode->value.items.at(0) == 2) ++blocks;
  }
  return blocks;
}

struct PrintCase {
  const char* pdf;
  std::vector<std::string> options;
  std::vector<int> pages;  // 1-based pages printed
  const char* mediaSize;
};

void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.pdf; }

class RealPdfTest : public PrintTest, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(RealPdfTest, PrintsAsPopplerRendersIt) {
  const PrintCase& c = GetParam();
  std::vector<std::string> options = c.options;
  // Rendered pages: the printer puts down poppler's own pixels.
  options.insert(options.end(), {"--mode", "raster", "--compression", "lossless"});
  const JobResult job = Print(c.pdf, options);
  ASSERT_EQ(job.error, "");
  EXPECT_EQ(job.pages, static_cast<int>(c.pages.size()));
  EXPECT_THAT(Problems(job.bytes), ::testing::IsEmpty());
  EXPECT_EQ(JpegBlocks(job.bytes), 0);
  const PageGeometry& g = job.geometry;
  // Drawn at the device's resolution: pixel for pixel what the printer puts down.
  const pxl::Rendering printed = pxl::RenderJob(job.bytes);
  for (const pxl::Problem& p : printed.problems) ADD_FAILURE() << "rendering: " << p.message;
  ASSERT_EQ(printed.pages.size(), c.pages.size());
  for (size_t i = 0; i < c.pages.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "page " << c.pages[i]);
    EXPECT_EQ(printed.pages[i].mediaSize, c.mediaSize);
    EXPECT_GT(printed.pages[i].images, 0);
    ASSERT_GE(printed.pages[i].width, g.paperWidth);
    ASSERT_GE(printed.pages[i].height, g.paperHeight);
    EXPECT_EQ(Differences(printed.pages[i], c.pdf, c.pages[i] - 1, g), 0);
  }
}

const PrintCase kCases[] = {
    {PDFPRINT_SAMPLE, {"--paper", "a4"}, {1, 2}, "eA4Paper"},
    {kTestPage, {"--paper", "a4"}, {1}, "eA4Paper"},
    {kForm, {"--paper", "a4"}, {1}, "eA4Paper"},
    // A letter-size manual on its paper; its first pages.
    {kColorManagement, {"--paper", "letter", "--pages", "1-2"}, {1, 2}, "eLetterPaper"},
};

std::string CaseName(const ::testing::TestParamInfo<PrintCase>& info) {
  static const char* const kNames[] = {"Sample", "TestPage", "Form", "ColorManagement"};
  return kNames[info.index];
}

INSTANTIATE_TEST_SUITE_P(Pdfs, RealPdfTest, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
