// Real PDFs printed through the whole driver: each job passes pxldump's
// check, has a page for each page printed, the paper asked for, and images
// that hold exactly what poppler renders of the page inside the printable
// area (lossless compression).
#include "pp_fixture.h"
#include "pp_job_reader.h"

#include "pp_job.h"
#include "pp_pdf.h"
#include "pp_printer.h"

#include <pxl_reader.h>

#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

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

// How many pixels of the printed page differ from poppler's render of PDF
// page `index` inside the printable area. poppler renders the page in the
// bands the command uses (where a band starts moves a glyph's pixels); the
// printable area beyond the page stays white.
long long Differences(const pptest::PrintedPage& printed, const std::string& pdf, int index,
                      const PageGeometry& g) {
  std::unique_ptr<poppler::document> document(poppler::document::load_from_file(pdf));
  std::unique_ptr<poppler::page> page(document->create_page(index));
  const poppler::rectf box = page->page_rect(poppler::crop_box);
  const int width =
      std::min(g.width, static_cast<int>(std::ceil(box.width() * g.xDpi / 72.0)) - g.offsetX);
  const int height =
      std::min(g.height, static_cast<int>(std::ceil(box.height() * g.yDpi / 72.0)) - g.offsetY);
  const int band = pp_BandHeight(width);
  poppler::page_renderer renderer;
  renderer.set_render_hints(0);
  renderer.set_image_format(poppler::image::format_argb32);
  long long differences = 0;
  for (int top = 0; top < g.height; top += band) {
    const int rows = std::min(band, g.height - top);
    poppler::image image;
    if (top < height)
      image = renderer.render_page(page.get(), g.xDpi, g.yDpi, g.offsetX, g.offsetY + top, width,
                                   std::min(rows, height - top));
    for (int y = 0; y < rows; ++y) {
      const auto* row =
          top + y < height
              ? reinterpret_cast<const std::uint32_t*>(
                    image.const_data() + static_cast<size_t>(y) * image.bytes_per_row())
              : nullptr;
      for (int x = 0; x < g.width; ++x) {
        const std::uint32_t expected = row != nullptr && x < width ? row[x] & 0xFFFFFF : 0xFFFFFF;
        if (expected != printed.At(g.offsetX + x, g.offsetY + top + y)) ++differences;
      }
    }
  }
  return differences;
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
  options.insert(options.end(), {"--compression", "lossless"});
  const JobResult job = Print(c.pdf, options);
  ASSERT_EQ(job.error, "");
  EXPECT_EQ(job.pages, static_cast<int>(c.pages.size()));
  EXPECT_THAT(Problems(job.bytes), ::testing::IsEmpty());
  const PageGeometry& g = job.geometry;
  const pptest::PrintedJob printed = pptest::ReadPrintedJob(job.bytes, g.paperWidth, g.paperHeight);
  EXPECT_THAT(printed.problems, ::testing::IsEmpty());
  ASSERT_EQ(printed.pages.size(), c.pages.size());
  for (size_t i = 0; i < c.pages.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "page " << c.pages[i]);
    EXPECT_EQ(printed.pages[i].mediaSize, c.mediaSize);
    EXPECT_GT(printed.pages[i].images, 0);
    EXPECT_EQ(printed.pages[i].jpegBlocks, 0);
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
