// Pages on the paper, in both modes, as a person expects of a print
// command: a page that fits the paper prints at 100 % from its corner, one
// that does not is scaled down into the printable area and centred, a page
// of the other orientation is turned to the paper unless an orientation was
// asked for; black and white is gray throughout; annotations print only
// where the PDF marks them for printing; both modes fill the same printable
// area. Each printed page is drawn from its job and compared with poppler's
// render placed as the page should be.
#include "vm_fixture.h"

#include "vm_canvas.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

namespace {

using vmtest::Picture;

constexpr const char* kModes[] = {"raster", "vector"};

// A page's marks: a footer bar along its bottom edge, a red square near its
// top-left corner and a blue one near its right edge, so that a cut, a
// shift or a turn shows.
std::string Marks(double width, double height) {
  char text[256];
  std::snprintf(text, sizeof text,
                "0 0 0 rg 0 0 %g 24 re f 1 0 0 rg 40 %g 60 60 re f 0 0 1 rg %g %g 40 40 re f",
                width, height - 100, width - 100, height / 2);
  return text;
}

class PaperTest : public vmtest::VectorTest {
 protected:
  // A printed job and its pages drawn at the resolution they are compared
  // at (drawing a job's pages costs far more than comparing them: each is
  // drawn at the job's resolution first).
  struct Printed {
    JobResult job;
    pxl::Rendering drawn;
  };
  Printed PrintAndDraw(const std::string& pdf, std::vector<std::string> args) {
    Printed printed{Print(pdf, std::move(args)), {}};
    pxl::RenderOptions options;
    options.dpi = vmtest::kCompareDpi;
    printed.drawn = pxl::RenderJob(printed.job.bytes, options);
    return printed;
  }

  // Expects printed page `index` of the job to look as page `page` of the
  // PDF rendered at `scale` of its size, turned `turn` degrees clockwise,
  // with its top-left corner at device pixel (left, top) of the paper.
  void ExpectPlaced(const Printed& printed, const std::string& pdf, int page, size_t index,
                    int turn, double scale, double left, double top) {
    const PageGeometry& g = printed.job.geometry;
    ASSERT_EQ(printed.job.error, "");
    ASSERT_THAT(printed.drawn.problems, ::testing::IsEmpty());
    ASSERT_GT(printed.drawn.pages.size(), index);
    const pxl::RenderedPage p = vmtest::LaidOut(printed.drawn.pages[index], g);
    const double toCompare = static_cast<double>(vmtest::kCompareDpi) / g.xDpi;
    const Picture rendered = vmtest::Reference(pdf, page, Root(), vmtest::kCompareDpi * scale);
    ASSERT_GT(rendered.width, 0);
    const Picture placed =
        vmtest::Placed(rendered, turn, static_cast<int>(std::lround(left * toCompare)),
                       static_cast<int>(std::lround(top * toCompare)), p.width, p.height);
    const vmtest::Agreement a = vmtest::Compare(p, placed, g);
    EXPECT_GT(a.compared, 0);
    EXPECT_LT(a.Fraction(), 0.005) << a.differing << " of " << a.compared << " pixels differ";
  }

  // Expects page `page` of width x height points, printed unturned as
  // page `index`, scaled to fill the printable area and centred in it;
  // answers the scale.
  double ExpectFitted(const Printed& printed, const std::string& pdf, int page, size_t index,
                      double width, double height) {
    const PageGeometry& g = printed.job.geometry;
    const double w = width * g.xDpi / 72.0, h = height * g.yDpi / 72.0;
    const double scale = std::min(g.width / w, g.height / h);
    ExpectPlaced(printed, pdf, page, index, 0, scale,
                 g.offsetX + std::floor((g.width - std::floor(w * scale)) / 2),
                 g.offsetY + std::floor((g.height - std::floor(h * scale)) / 2));
    return scale;
  }
};

TEST_F(PaperTest, APageLargerThanThePaperIsScaledIntoThePrintableArea) {
  // A4 on the default Letter paper: taller than the paper.
  const std::string pdf = Put("a4.pdf", vmtest::ContentPdf({Marks(595, 842)}, 595, 842));
  for (const char* mode : kModes) {
    SCOPED_TRACE(mode);
    const Printed printed = PrintAndDraw(pdf, {"--mode", mode});
    ASSERT_EQ(printed.job.error, "");
    EXPECT_THAT(Problems(printed.job.bytes), ::testing::IsEmpty());
    EXPECT_LT(ExpectFitted(printed, pdf, 1, 0, 595, 842), 1);
  }
}

TEST_F(PaperTest, ScalingFollowsTheOptions) {
  const std::string a4 = Put("a4.pdf", vmtest::ContentPdf({Marks(595, 842)}, 595, 842));
  const std::string small = Put("small.pdf", vmtest::ContentPdf({Marks(300, 400)}, 300, 400));
  for (const char* mode : kModes) {
    SCOPED_TRACE(mode);
    // At 100 %: from the paper's corner, what lies off the paper is cut.
    ExpectPlaced(PrintAndDraw(a4, {"--mode", mode, "--no-fit"}), a4, 1, 0, 0, 1, 0, 0);
    // A page that fits prints at 100 % unless fitting is asked for.
    ExpectPlaced(PrintAndDraw(small, {"--mode", mode}), small, 1, 0, 0, 1, 0, 0);
    EXPECT_GT(ExpectFitted(PrintAndDraw(small, {"--mode", mode, "--fit"}), small, 1, 0, 300, 400),
              1);
  }
}

// A PDF of pages of these sizes in points, each with its marks.
std::string PagesOf(const std::vector<std::pair<double, double>>& sizes) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (const auto& [width, height] : sizes) {
    const size_t page = objects.size() + 1;
    kids += std::to_string(page) + " 0 R ";
    char box[64];
    std::snprintf(box, sizeof box, "[0 0 %g %g]", width, height);
    const std::string content = Marks(width, height);
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + std::string(box) + " /Contents " +
                      std::to_string(page + 1) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "\nendstream");
  }
  objects[1] =
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(sizes.size()) + " >>";
  return pptest::PdfOfObjects(objects);
}

TEST_F(PaperTest, EachPageIsTurnedToThePaperUnlessAnOrientationIsAsked) {
  // On A5 paper, half the pixels of the printer's Letter paper to print
  // and to draw back; the pages are A5 too, and fill the paper. Two
  // landscape pages, then a portrait one.
  const double w = 420, h = 595;
  const std::string pdf = Put("mixed.pdf", PagesOf({{h, w}, {h, w}, {w, h}}));
  // A portrait page, then a landscape one.
  const std::string upright = Put("upright.pdf", PagesOf({{w, h}, {h, w}}));
  for (const char* mode : kModes) {
    SCOPED_TRACE(mode);
    // Asked for, the orientation holds for every page: the portrait page
    // is scaled down onto the landscape paper.
    const Printed asked =
        PrintAndDraw(pdf, {"--mode", mode, "--paper", "a5", "--orientation", "landscape"});
    ASSERT_EQ(asked.job.error, "");
    EXPECT_THAT(Problems(asked.job.bytes), ::testing::IsEmpty());
    ExpectPlaced(asked, pdf, 1, 0, 0, 1, 0, 0);
    EXPECT_LT(ExpectFitted(asked, pdf, 3, 2, w, h), 1);
    // Landscape sheets are fed as every sheet is: each BeginPage names
    // portrait, and the page's transform turns the page onto the sheet.
    const std::vector<std::string> ops = pxl::FormatOperators(pxl::ReadJob(asked.job.bytes));
    auto count = [&](const std::string& start) {
      return std::count_if(ops.begin(), ops.end(), [&](const std::string& op) { return op.rfind(start, 0) == 0; });
    };
    EXPECT_EQ(count("BeginPage "), 3);
    EXPECT_EQ(count("BeginPage Orientation=ePortraitOrientation "), 3);
    EXPECT_EQ(count("SetPageRotation PageAngle=sint16(90)"), 3);
    // Not asked for, the paper turns with the first page and a page of the
    // other orientation is turned onto it whole, at 100 % since it fits,
    // so that every sheet comes out with its page upright: a portrait page
    // clockwise onto landscape paper, a landscape page the other way onto
    // portrait paper, as the driver turns landscape pages.
    const Printed turned = PrintAndDraw(pdf, {"--mode", mode, "--paper", "a5"});
    ExpectPlaced(turned, pdf, 1, 0, 0, 1, 0, 0);
    ExpectPlaced(turned, pdf, 3, 2, 90, 1, 0, 0);
    const Printed portrait = PrintAndDraw(upright, {"--mode", mode, "--paper", "a5"});
    ExpectPlaced(portrait, upright, 1, 0, 0, 1, 0, 0);
    ExpectPlaced(portrait, upright, 2, 1, 270, 1, 0, 0);
  }
}

TEST_F(PaperTest, BlackAndWhiteIsGrayThroughout) {
  const std::string content =
      "1 0 0 rg 20 20 80 80 re f 0 0.6 0 RG 6 w 20 150 m 180 150 l S"
      " BT /F 36 Tf 0 0 1 rg 20 110 Td (Vorn) Tj ET";
  const std::string pdf =
      Put("colour.pdf",
          vmtest::ContentPdf(
              {content}, 200, 200,
              "<< /Font << /F << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"));
  for (const char* mode : kModes) {
    SCOPED_TRACE(mode);
    const JobResult job = Print(pdf, {"--mode", mode, "--color", "mono"});
    ASSERT_EQ(job.error, "");
    EXPECT_THAT(Problems(job.bytes), ::testing::IsEmpty());
    pxl::RenderOptions options;
    options.dpi = vmtest::kCompareDpi;
    const pxl::Rendering printed = pxl::RenderJob(job.bytes, options);
    ASSERT_THAT(printed.problems, ::testing::IsEmpty());
    ASSERT_EQ(printed.pages.size(), 1u);
    int colored = 0, inked = 0;
    for (std::uint32_t p : printed.pages[0].pixels) {
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (r != g || g != b) ++colored;
      if (p != 0xFFFFFF) ++inked;
    }
    EXPECT_EQ(colored, 0);
    EXPECT_GT(inked, 2000);
    // The red square prints as the gray the driver gives red pictures, in
    // both modes.
    const int x = static_cast<int>(60 * vmtest::kCompareDpi / 72.0),
              y = static_cast<int>(140 * vmtest::kCompareDpi / 72.0);
    EXPECT_EQ(printed.pages[0].At(x, y), vm_GrayOf(255, 0, 0) * 0x010101u);
  }
}

TEST_F(PaperTest, OnlyAnnotationsMarkedForPrintingPrint) {
  // A link whose border a viewer shows (not marked for printing), and a
  // square annotation and a form field marked for printing, each with its
  // appearance.
  const std::string square = "0 0 1 rg 0 0 40 40 re f", field = "0 0.5 0 rg 0 0 60 20 re f";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [8 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R"
      " /Annots [5 0 R 6 0 R 8 0 R] >>",
      "<< /Length 0 >>\nstream\n\nendstream",
      "<< /Type /Annot /Subtype /Link /Rect [20 20 180 60] /Border [0 0 6] /C [1 0 0] /F 0 >>",
      "<< /Type /Annot /Subtype /Square /Rect [20 100 60 140] /F 4 /AP << /N 7 0 R >> >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 40 40] /Length " +
          std::to_string(square.size()) + " >>\nstream\n" + square + "\nendstream",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [100 100 160 120] /F 4"
      " /AP << /N 9 0 R >> >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 60 20] /Length " + std::to_string(field.size()) +
          " >>\nstream\n" + field + "\nendstream",
  };
  const std::string pdf = Put("annots.pdf", pptest::PdfOfObjects(objects));
  const double dots = vmtest::kCompareDpi / 72.0;
  for (const char* mode : kModes) {
    SCOPED_TRACE(mode);
    const JobResult job = Print(pdf, {"--mode", mode});
    ASSERT_EQ(job.error, "");
    pxl::RenderOptions options;
    options.dpi = vmtest::kCompareDpi;
    const pxl::Rendering printed = pxl::RenderJob(job.bytes, options);
    ASSERT_THAT(printed.problems, ::testing::IsEmpty());
    const pxl::RenderedPage& p = printed.pages.at(0);
    auto at = [&](double x, double y) {
      return p.At(static_cast<int>(x * dots), static_cast<int>((200 - y) * dots));
    };
    EXPECT_EQ(at(21.5, 40), 0xFFFFFFu);  // the link's left border
    EXPECT_EQ(at(40, 120), 0x0000FFu);   // the square
    EXPECT_EQ(at(130, 110), 0x008000u);  // the field
  }
}

TEST_F(PaperTest, BothModesFillTheSamePrintableArea) {
  // A page black to its edges: black wherever the printer can print.
  const std::string pdf = Put("black.pdf", vmtest::ContentPdf({"0 g 0 0 612 792 re f"}, 612, 792));
  for (const char* mode : kModes) {
    SCOPED_TRACE(mode);
    const JobResult job = Print(pdf, {"--mode", mode});
    ASSERT_EQ(job.error, "");
    const PageGeometry& g = job.geometry;
    const pxl::Rendering printed = pxl::RenderJob(job.bytes);
    ASSERT_THAT(printed.problems, ::testing::IsEmpty());
    const pxl::RenderedPage& p = printed.pages.at(0);
    long long white = 0, black = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const bool inside =
            x >= g.offsetX && x < g.offsetX + g.width && y >= g.offsetY && y < g.offsetY + g.height;
        if (inside && p.At(x, y) != 0) ++white;
        if (!inside && p.At(x, y) == 0) ++black;
      }
    EXPECT_EQ(white, 0) << "pixels left white inside the printable area";
    EXPECT_EQ(black, 0) << "pixels printed outside it";
  }
}

}  // namespace
