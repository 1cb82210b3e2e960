// A vector page lies where poppler draws the PDF page: each mark's ink box,
// drawn from the job at the device's resolution, is the ink box of
// poppler's render at that resolution.
#include "vm_fixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

using vmtest::VectorTest;

struct InkBox {
  int left, top, right, bottom;  // inclusive
};

// The box of the pixels darker than middle gray, or none.
template <typename At>
std::optional<InkBox> InkOf(int width, int height, At at) {
  std::optional<InkBox> box;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = at(x, y);
      if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) >= 3 * 128) continue;
      if (!box) box = InkBox{x, y, x, y};
      box->left = std::min(box->left, x);
      box->top = std::min(box->top, y);
      box->right = std::max(box->right, x);
      box->bottom = std::max(box->bottom, y);
    }
  }
  return box;
}

TEST_F(VectorTest, MarksLieWherePopplerDrawsThem) {
  // The page's user space is made of 600-dpi pixels (0.12 pt) with y down
  // from the top of a 7020-pixel page, so that the cases read in device
  // pixels. Poppler's smoothed render inks a pixel more than half covered;
  // the printer paints every pixel a figure touches. Both agree on a pixel
  // that a top or left edge enters a quarter of the way in, or that a
  // bottom or right edge leaves three quarters of the way in: the marks'
  // edges lie there.
  const std::string space = "0.12 0 0 -0.12 0 842.4 cm ";
  const std::string helvetica = "<< /Font << /F << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  struct Case {
    const char* what;
    std::string content;
  };
  // clang-format off
  const Case cases[] = {
      {"rectangle", "0 0 0 rg 500.25 700.25 400.5 300.5 re f"},
      // One pixel wide on the centre of a row or a column: poppler inks
      // exactly that row or column.
      {"horizontal line", "0 0 0 RG 1 w 500.25 900.5 m 900.75 900.5 l S"},
      {"vertical line", "0 0 0 RG 1 w 700.5 600.25 m 700.5 1200.75 l S"},
      {"thick line", "0 0 0 RG 9 w 500.25 1100.5 m 900.75 1100.5 l S"},
      // Text in the printer's own face, upright (the text matrix turns the
      // page's y back), its origin three quarters into a pixel each way:
      // the printer puts a glyph's origin on the centre of its pixel.
      {"text", "0 0 0 rg BT /F 200 Tf 1 0 0 -1 800.75 2000.75 Tm (H) Tj ET"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string pdf = Put("mark.pdf", vmtest::ContentPdf({space + c.content}, 595.2, 842.4, helvetica));
    const JobResult job = Print(pdf, {"--mode", "vector", "--no-fit"});
    ASSERT_EQ(job.error, "");
    const pxl::Rendering printed = pxl::RenderJob(job.bytes);  // at the job's resolution
    ASSERT_THAT(printed.problems, ::testing::IsEmpty());
    ASSERT_EQ(printed.pages.size(), 1u);
    const pxl::RenderedPage& page = printed.pages[0];
    ASSERT_EQ(job.geometry.yDpi, 600);
    const vmtest::Picture reference = vmtest::Reference(pdf, 1, Root(), 600);
    ASSERT_GT(reference.width, 0);

    const auto mine = InkOf(page.width, page.height, [&](int x, int y) { return page.At(x, y); });
    const auto theirs = InkOf(reference.width, reference.height, [&](int x, int y) {
      return reference.pixels[static_cast<size_t>(y) * reference.width + x];
    });
    ASSERT_TRUE(mine && theirs);
    SCOPED_TRACE(::testing::Message() << "printed " << mine->left << "," << mine->top << " - " << mine->right
                                      << "," << mine->bottom << "; poppler " << theirs->left << ","
                                      << theirs->top << " - " << theirs->right << "," << theirs->bottom);
    EXPECT_EQ(mine->left, theirs->left);
    EXPECT_EQ(mine->top, theirs->top);
    EXPECT_EQ(mine->right, theirs->right);
    EXPECT_EQ(mine->bottom, theirs->bottom);
  }
}

}  // namespace
