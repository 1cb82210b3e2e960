// Sheets the print command makes, drawn by the PCL XL renderer and read
// as a person reads them.
#include "pp_fixture.h"

#include "pxl_render.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using pptest::CommandTest;

// Letter pages, each filled with its colour ("r g b" as PDF operands)
// under a black bar along its top.
std::string ColouredPagesPdf(const std::vector<const char*>& colours) {
  std::vector<pptest::PdfPage> pages;
  for (const char* colour : colours)
    pages.push_back({612, 792, std::string(colour) + " rg 0 0 612 792 re f 0 0 0 rg 0 732 612 60 re f"});
  return pptest::PagesPdf(pages);
}

// The sides of a PCL XL job as the renderer draws them.
std::vector<pxl::RenderedPage> Sides(const std::string& text) {
  const std::vector<std::uint8_t> job(text.begin(), text.end());
  pxl::RenderOptions options;
  options.dpi = 50;
  pxl::Rendering drawn = pxl::RenderJob(job, options);
  EXPECT_TRUE(drawn.problems.empty()) << drawn.problems[0].message;
  return std::move(drawn.pages);
}

// How far, read with its pages upright, the centre of the red page lies
// left of the blue one on a side that holds both (each with its black
// bar): negative when it lies to the right. Up is the direction from the
// centre of both pages to their bars; right is up turned a quarter
// clockwise.
double RedLeftOfBlue(const pxl::RenderedPage& sheet) {
  double red[3] = {}, blue[3] = {}, bar[3] = {};
  auto add = [](double* sum, int x, int y) {
    sum[0] += x;
    sum[1] += y;
    ++sum[2];
  };
  for (int y = 0; y < sheet.height; ++y) {
    for (int x = 0; x < sheet.width; ++x) {
      const std::uint32_t c = sheet.At(x, y);
      const int r = c >> 16, g = (c >> 8) & 0xFF, b = c & 0xFF;
      if (r > 200 && g < 60 && b < 60) add(red, x, y);
      if (b > 200 && r < 60 && g < 60) add(blue, x, y);
      if (r < 40 && g < 40 && b < 40) add(bar, x, y);
    }
  }
  EXPECT_GT(red[2], 0);
  EXPECT_GT(blue[2], 0);
  EXPECT_GT(bar[2], 0);
  if (red[2] == 0 || blue[2] == 0 || bar[2] == 0) return 0;
  for (double* sum : {red, blue, bar}) sum[0] /= sum[2], sum[1] /= sum[2];
  const double cx = (red[0] + blue[0]) / 2, cy = (red[1] + blue[1]) / 2;
  const double ux = bar[0] - cx, uy = bar[1] - cy;
  const double rightX = -uy, rightY = ux;
  return (blue[0] - red[0]) * rightX + (blue[1] - red[1]) * rightY;
}

// Two letter pages, red then blue, printed two to a sheet with the
// printer's default page order: read with the pages upright, the red page
// comes first (on the left).
TEST_F(CommandTest, TwoPagesPerSheetReadInTheirOrder) {
  ASSERT_EQ(Run({"--nup", "2", "--mode", "vector", "-o", File("two.prn"),
                 Put("two.pdf", ColouredPagesPdf({"1 0 0", "0 0 1"}))}),
            kExitPrinted)
      << err_;
  const std::vector<pxl::RenderedPage> sides = Sides(Read(File("two.prn")));
  ASSERT_EQ(sides.size(), 1u);
  EXPECT_GT(RedLeftOfBlue(sides[0]), 0) << "the blue page follows the red one to its right";
}

// A booklet of four pages, red first and blue last: its outer side holds
// the first page and the last. Bound on the left (the default, and asked
// so), the book opens to the right: its cover, the red page, lies right of
// the back; bound on the right the cover lies on the left.
TEST_F(CommandTest, ABookletIsBoundOnTheSideAsked) {
  const std::string pdf =
      Put("four.pdf", ColouredPagesPdf({"1 0 0", "0 1 0", "1 1 0", "0 0 1"}));
  const struct {
    std::vector<std::string> binding;
    bool coverOnTheRight;
  } cases[] = {{{}, true}, {{"--binding", "left"}, true}, {{"--binding", "right"}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.binding));
    std::vector<std::string> args = {"--layout", "booklet", "--mode", "vector", "-o",
                                     File("book.prn")};
    args.insert(args.end(), c.binding.begin(), c.binding.end());
    args.push_back(pdf);
    ASSERT_EQ(Run(args), kExitPrinted) << err_;
    const std::vector<pxl::RenderedPage> sides = Sides(Read(File("book.prn")));
    ASSERT_EQ(sides.size(), 2u);
    EXPECT_EQ(RedLeftOfBlue(sides[0]) < 0, c.coverOnTheRight);
  }
}

}  // namespace
