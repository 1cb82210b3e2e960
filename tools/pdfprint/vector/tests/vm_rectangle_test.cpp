// A page with nothing but a filled rectangle reaches the job as exactly
// that rectangle, at its device coordinates.
#include "vm_fixture.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace {

using vmtest::VectorTest;

// The rectangle's corners in 600-dpi pixels from the top-left corner of the
// page as shown; the PDF's user space is made of such pixels (0.12 pt).
struct Case {
  const char* what;
  double width, height;  // media box, points
  std::string entries;   // of the page dictionary
  std::string content;
  int left, top, right, bottom;
};

TEST_F(VectorTest, RectanglePageGivesTheRectangleAtItsDeviceCoordinates) {
  const std::string rectangle = "0 0 1 rg 600 1000 1200 2400 re f";
  // clang-format off
  const Case cases[] = {
      // 7020 pixels high: the rectangle's y 1000..3400 from the bottom is
      // 3620..6020 from the top.
      {"media box", 595.2, 842.4, "", "0.12 0 0 0.12 0 0 cm " + rectangle, 600, 3620, 1800, 6020},
      // The crop box's corner is the page's: what lies left of and below it
      // is cut off, the rest moves with it.
      {"crop box", 800, 1000, "/CropBox [100 50 695.2 892.4]", "1 0 0 1 100 50 cm 0.12 0 0 0.12 0 0 cm " + rectangle,
       600, 3620, 1800, 6020},
      // Turned a quarter clockwise: user x runs down the page shown, user y
      // across it from the left.
      {"rotated page", 842.4, 595.2, "/Rotate 90", "0.12 0 0 0.12 0 0 cm " + rectangle, 1000, 600, 3400, 1800},
      // Wider than high: printed on landscape paper, whose device space
      // runs along the page as shown.
      {"landscape page", 842.4, 595.2, "", "0.12 0 0 0.12 0 0 cm " + rectangle, 600, 1560, 1800, 3960},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string pdf =
        Put("rect.pdf", vmtest::ContentPdf({c.content}, c.width, c.height, "<< >>", {}, c.entries));
    // At 100 %: the pages are a little larger than the paper.
    const JobResult job = Print(pdf, {"--mode", "vector", "--no-fit"});
    ASSERT_EQ(job.error, "");
    EXPECT_THAT(Problems(job.bytes), ::testing::IsEmpty());
    const auto pages = PageOperators(job.bytes);
    ASSERT_EQ(pages.size(), 1u);
    const PageGeometry& g = job.geometry;
    const std::string expected =
        "Rectangle BoundingBox=sint16_box(" + std::to_string(c.left - g.offsetX) + "," +
        std::to_string(c.top - g.offsetY) + "," + std::to_string(c.right - g.offsetX) + "," +
        std::to_string(c.bottom - g.offsetY) + ")";
    EXPECT_THAT(pages[0], ::testing::Contains(expected));
    EXPECT_THAT(pages[0], ::testing::Contains("SetBrushSource RGBColor=ubyte_array[0,0,255]"));
    // Nothing else is drawn: no other figure, path or image.
    for (const std::string& op : pages[0]) {
      for (const char* drawing : {"PaintPath", "LinePath", "LineRelPath", "BezierPath",
                                  "BezierRelPath", "Ellipse", "BeginImage", "RectanglePath"})
        EXPECT_NE(op.rfind(std::string(drawing) + " ", 0), 0u) << op;
      EXPECT_NE(op, "PaintPath");
    }
    EXPECT_EQ(std::count_if(pages[0].begin(), pages[0].end(),
                            [](const std::string& op) { return op.rfind("Rectangle ", 0) == 0; }),
              1);
  }
}

}  // namespace
