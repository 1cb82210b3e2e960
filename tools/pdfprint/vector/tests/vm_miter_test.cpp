// The page's line joins reach the job: a miter limit as the PDF gives it,
// and joins too sharp for any miter beveled.
#include "vm_fixture.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace {

using vmtest::VectorTest;

TEST_F(VectorTest, MiterLimitsOfThePageReachTheJob) {
  const struct {
    const char* what;
    const char* limit;  // the PDF's M operand
    std::string expected;
  } cases[] = {
      {"the default", "10", "SetMiterLimit MiterLength=ubyte(10)"},
      {"a short one", "2", "SetMiterLimit MiterLength=ubyte(2)"},
      {"a long one", "30", "SetMiterLimit MiterLength=ubyte(30)"},
      {"below the square root of two", "1.2", "SetLineJoin LineJoinStyle=eBevelJoin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string content = std::string("0.12 0 0 0.12 0 0 cm 40 w 0 j ") + c.limit +
                                " M 600 1000 m 1200 3000 l 1800 1000 l S";
    const std::string pdf = Put("miter.pdf", vmtest::ContentPdf({content}, 595.2, 842.4));
    const JobResult job = Print(pdf, {"--mode", "vector"});
    ASSERT_EQ(job.error, "");
    EXPECT_THAT(Problems(job.bytes), ::testing::IsEmpty());
    const auto pages = PageOperators(job.bytes);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_THAT(pages[0], ::testing::Contains(c.expected));
  }
}

}  // namespace
