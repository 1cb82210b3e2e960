// A damaged PDF that poppler repairs, or reads only in part, prints as far
// as it can be read, with one warning line for the document and the exit
// status of a print.
#include "pp_fixture.h"

#include <gmock/gmock.h>

namespace {

using pptest::CommandTest;

// A page with a blue rectangle, then `more` drawing operations.
std::string BlueRectanglePdf(const std::string& more = "") {
  const std::string content = "0 0 1 rg 20 20 100 50 re f" + more;
  return pptest::PdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
                               "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                   "\nendstream"});
}

TEST_F(CommandTest, ADamagedPdfPrintsAsFarAsItCanBeReadWithOneWarning) {
  // A content stream whose length runs past its end: poppler reads on to
  // find where it ends.
  std::string overlong = BlueRectanglePdf();
  overlong.replace(overlong.find("/Length 26"), 10, "/Length 60");
  const struct {
    const char* name;
    std::string pdf;
    bool damaged;
  } cases[] = {
      {"sound", BlueRectanglePdf(), false},
      {"stream length wrong", overlong, true},
      // Operators poppler cannot read, more than one: the page is drawn
      // without them, and the line is said once.
      {"drawing partly unreadable", BlueRectanglePdf(" 40 40 re f 1 2 3 4 5 6 7 8 9 cm 10 10 m l S"), true},
  };
  for (const auto& c : cases) {
    for (const char* mode : {"raster", "vector"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + mode);
      const std::string pdf = Put("doc.pdf", c.pdf);
      const std::string out = File("doc.prn");
      ASSERT_EQ(Run({"--mode", mode, "-o", out, pdf}), kExitPrinted) << err_;
      EXPECT_EQ(err_, c.damaged ? "pdfprint: " + pdf + ": damaged, printed as far as it could be read\n" : "");
      // The rectangle is on the page all the same.
      const std::string bytes = Read(out);
      const pxl::Job job = pxl::ReadJob({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
      EXPECT_THAT(pxl::FormatOperators(job),
                  ::testing::Contains(::testing::StartsWith(std::string(mode) == "vector" ? "Rectangle " : "BeginImage ")));
      EXPECT_THAT(pptest::JobProblems({bytes.begin(), bytes.end()}), ::testing::IsEmpty());
    }
  }
}

// A page of the page tree that is no page, which poppler cannot read at
// all, ends the print with the same line on every road, before anything is
// printed.
TEST_F(CommandTest, APageThatCannotBeReadIsSaidAlikeOnEveryRoad) {
  const std::string pdf = Put(
      "doc.pdf", pptest::PdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                       "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
                                       "(no page)"}));
  for (const auto& road : kRoads) {
    SCOPED_TRACE(road[1]);
    EXPECT_EQ(Run(OnRoad(road, pdf)), kExitFailed);
    EXPECT_EQ(err_, "pdfprint: page 2 cannot be read: the PDF is damaged there\n");
    EXPECT_FALSE(std::filesystem::exists(File("out.prn")));
  }
}

}  // namespace
