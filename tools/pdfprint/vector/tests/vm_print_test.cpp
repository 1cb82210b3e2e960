// Real PDFs printed in vector mode: each job passes pxldump's check, and
// its paths and images, put back on paper at 150 dpi, look as poppler's
// own render of the page (pdftoppm) does, but for anti-aliased edges.
#include "vm_fixture.h"

#include <gmock/gmock.h>

namespace {

using vmtest::VectorTest;

// PDFs that Debian packages ship; no one here wrote them.
constexpr const char* kTestPage = "/usr/share/cups/data/default-testpage.pdf";
constexpr const char* kForm = "/usr/share/cups/data/form_english.pdf";
constexpr const char* kColorManagement = "/usr/share/doc/ghostscript/GS9_Color_Management.pdf";

TEST_F(VectorTest, RealPdfsLookAsPopplerRendersThem) {
  const struct {
    const char* pdf;
    std::vector<std::string> options;
    std::vector<int> pages;  // 1-based pages printed
  } cases[] = {
      // On the paper they are made for: at 100 %.
      {PDFPRINT_SAMPLE, {"--paper", "a4"}, {1, 2}},
      {kTestPage, {"--paper", "a4"}, {1}},
      {kForm, {"--paper", "a4"}, {1}},
      {kColorManagement, {"--pages", "1-2"}, {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pdf);
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--mode", "vector", "--compression", "lossless"});
    const JobResult job = Print(c.pdf, options);
    ASSERT_EQ(job.error, "");
    EXPECT_EQ(job.pages, static_cast<int>(c.pages.size()));
    EXPECT_THAT(Problems(job.bytes), ::testing::IsEmpty());
    const std::vector<pxl::RenderedPage> printed = ExpectLooksAsRendered(job, c.pdf, c.pages);
    // Drawn as paths, not as one image of the page.
    for (const pxl::RenderedPage& page : printed) EXPECT_GT(page.paths, 0);
  }
}

}  // namespace
