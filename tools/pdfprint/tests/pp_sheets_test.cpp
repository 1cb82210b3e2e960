// Sheets the print command makes, drawn by the PCL XL renderer and read
// as a person reads them.
#include "pp_fixture.h"

#include "pxl_render.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using pptest::CommandTest;

// Two letter pages, red then blue, each with a black bar along its top,
// printed two to a sheet with the printer's default page order: read with
// the pages upright, the red page comes first (on the left).
TEST_F(CommandTest, TwoPagesPerSheetReadInTheirOrder) {
  auto page = [](const char* colour) {
    const std::string draw = std::string(colour) + " rg 0 0 612 792 re f 0 0 0 rg 0 732 612 60 re f";
    return "<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw + "\nendstream";
  };
  const std::string pdf = pptest::PdfOfObjects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R >>",
      page("1 0 0"),
      page("0 0 1"),
  });
  ASSERT_EQ(Run({"--nup", "2", "--mode", "vector", "-o", File("two.prn"), Put("two.pdf", pdf)}),
            kExitPrinted)
      << err_;
  const std::string text = Read(File("two.prn"));
  const std::vector<std::uint8_t> job(text.begin(), text.end());
  pxl::RenderOptions options;
  options.dpi = 50;
  const pxl::Rendering drawn = pxl::RenderJob(job, options);
  ASSERT_TRUE(drawn.problems.empty()) << drawn.problems[0].message;
  ASSERT_EQ(drawn.pages.size(), 1u);
  const pxl::RenderedPage& sheet = drawn.pages[0];
  // Centres of the red, the blue and the black pixels of the red page.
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
  ASSERT_GT(red[2], 0);
  ASSERT_GT(blue[2], 0);
  ASSERT_GT(bar[2], 0);
  for (double* sum : {red, blue, bar}) sum[0] /= sum[2], sum[1] /= sum[2];
  // Both bars: the one nearer the red page's centre tells which way is up.
  // Up is the direction from the centre of both pages to their bars;
  // right is up turned a quarter clockwise.
  const double cx = (red[0] + blue[0]) / 2, cy = (red[1] + blue[1]) / 2;
  const double ux = bar[0] - cx, uy = bar[1] - cy;
  const double rightX = -uy, rightY = ux;
  EXPECT_GT((blue[0] - red[0]) * rightX + (blue[1] - red[1]) * rightY, 0)
      << "the blue page follows the red one to its right";
}

}  // namespace
