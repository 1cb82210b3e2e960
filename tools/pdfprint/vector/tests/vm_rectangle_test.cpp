// A page with nothing but a filled rectangle reaches the job as exactly
// that rectangle, at its device coordinates.
#include "vm_fixture.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace {

using vmtest::VectorTest;

TEST_F(VectorTest, RectanglePageGivesTheRectangleAtItsDeviceCoordinates) {
  // One unit of user space is one device pixel at 600 dpi (0.12 pt), the
  // media box 4960 x 7020 of them: the rectangle's device corners are
  // exact, x 600..1800 and y 7020 - 3400 .. 7020 - 1000 from the top.
  const std::string pdf =
      Put("rect.pdf", vmtest::ContentPdf({"0.12 0 0 0.12 0 0 cm 0 0 1 rg 600 1000 1200 2400 re f"}, 595.2, 842.4));
  const JobResult job = Print(pdf, {"--mode", "vector"});
  ASSERT_EQ(job.error, "");
  EXPECT_THAT(Problems(job.bytes), ::testing::IsEmpty());
  const auto pages = PageOperators(job.bytes);
  ASSERT_EQ(pages.size(), 1u);
  const PageGeometry& g = job.geometry;
  const std::string rectangle = "Rectangle BoundingBox=sint16_box(" + std::to_string(600 - g.offsetX) + "," +
                                std::to_string(3620 - g.offsetY) + "," + std::to_string(1800 - g.offsetX) + "," +
                                std::to_string(6020 - g.offsetY) + ")";
  EXPECT_THAT(pages[0], ::testing::Contains(rectangle));
  EXPECT_THAT(pages[0], ::testing::Contains("SetBrushSource RGBColor=ubyte_array[0,0,255]"));
  // Nothing else is drawn: no other figure, path or image.
  for (const std::string& op : pages[0]) {
    for (const char* drawing : {"PaintPath", "LinePath", "LineRelPath", "BezierPath", "BezierRelPath", "Ellipse",
                                "BeginImage", "RectanglePath"})
      EXPECT_NE(op.rfind(std::string(drawing) + " ", 0), 0u) << op;
    EXPECT_NE(op, "PaintPath");
  }
  EXPECT_EQ(std::count_if(pages[0].begin(), pages[0].end(),
                          [](const std::string& op) { return op.rfind("Rectangle ", 0) == 0; }),
            1);
}

}  // namespace
