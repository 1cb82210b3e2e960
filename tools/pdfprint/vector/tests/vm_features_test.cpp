// Each kind of drawing a PDF page holds, printed in vector mode: lines with
// their widths, caps, joins and dashes, fills by both rules, clips, text as
// glyph outlines in each render mode, image masks, turned images, and what
// is drawn as an image of its area (see-through fills and groups, soft
// masks, shadings) while an opaque group stays paths. Every
// page must look as poppler renders it; paths stay paths.
#include "vm_fixture.h"

#include <gmock/gmock.h>

namespace {

using pptest::StreamObject;
using vmtest::VectorTest;

// Objects after the pages, the first of them numbered `first`: a form of
// two overlapping squares in a transparency group, and a soft mask's group.
std::vector<std::string> MoreObjects() {
  return {StreamObject(
              "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency >>",
              "1 0 0 rg 20 20 120 120 re f 0 0 1 rg 60 60 120 120 re f"),
          StreamObject(
              "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency /CS "
              "/DeviceGray >>",
              "1 g 20 20 80 160 re f 0.5 g 100 20 80 160 re f")};
}

std::string Resources(int first) {
  const std::string squares = std::to_string(first) + " 0 R",
                    mask = std::to_string(first + 1) + " 0 R";
  return "<< /Font << /F << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>"
         " /XObject << /Squares " +
         squares +
         " >>"
         " /ExtGState << /Half << /ca 0.5 /CA 0.5 >> /Masked << /SMask << /S /Luminosity /G " +
         mask +
         " >> >> >>"
         " /Shading << /Axial << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 0 180 0]"
         " /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> /Extend "
         "[true true] >> >> >>";
}

// Images cover whole pixels at both resolutions compared (19.2 pt is 40
// pixels at 150 dpi and 160 at 600), so that no renderer's rounding of
// their cells' edges shows.
// clang-format off
struct Page {
  const char* what;
  std::string content;
  bool images;  // whether it is drawn with images
};

std::vector<Page> Pages() {
  return {
      {"lines",
       "0 0 1 RG 8 w 0 J 0 j 20 20 m 180 20 l S 1 J 20 40 m 180 40 l S 2 J 20 60 m 180 60 l S 0 J [12 6] 3 d 20 78 m 180 78 l S"
       " [] 0 d 0 J 10 w 1 j 20 140 m 60 90 l 100 140 l S 2 j 110 140 m 150 90 l 190 140 l S"
       " 0 j 1 0 0 RG 1.5 w [6 3 1 3] 2 d 20 170 m 100 200 140 140 180 170 c S 0 w [] 0 d 20 190 m 180 190 l S",
       false},
      {"fills",
       "0 0.6 0 rg 100 190 m 130 100 l 50 160 l 150 160 l 70 100 l h f*"
       " 0.2 0.2 0.8 rg 100 90 m 130 0 l 50 60 l 150 60 l 70 0 l h f"
       " 1 0.5 0 rg 40 20 m 40 31 31 40 20 40 c 9 40 0 31 0 20 c 0 9 9 0 20 0 c 31 0 40 9 40 20 c f",
       false},
      {"clips",
       "q 100 100 m 100 155 55 190 0 190 c 0 100 l h W n 1 0 0 rg 0 0 200 200 re f Q"
       " q 110 10 80 80 re 130 30 40 40 re W* n 0 0 1 rg 0 0 200 200 re f Q",
       false},
      {"see-through", "1 0 0 rg 20 20 100 100 re f /Half gs 0 0 1 rg 80 80 100 100 re f", true},
      {"shading", "q 20 20 160 160 re W n /Axial sh Q", true},
      {"image mask", "q 0.8 0 0.4 rg 153.6 0 0 153.6 19.2 19.2 cm BI /IM true /W 8 /H 8 /BPC 1 ID \x3C\x42\x81\x99\x99\x81\x42\x3C\nEI Q",
       true},
      {"turned image",
       std::string("q 0 153.6 -153.6 0 172.8 19.2 cm BI /W 4 /H 2 /BPC 8 /CS /RGB ID ") +
           std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF\x00\x00\x00\xFF\xFF\x00\x00\xFF\xFF\xFF\x00\xFF",
                       24) +
           "\nEI Q",
       true},
      {"see-through group", "/Half gs /Squares Do", true},
      {"opaque group", "/Squares Do", false},
      {"soft mask", "/Masked gs 0 0.5 0 rg 0 0 200 200 re f", true},
      {"text",
       "BT /F 48 Tf 10 140 Td 0 0 0.5 rg (Vorn) Tj ET"
       " BT /F 48 Tf 2 Tr 1 w 0 0 0 RG 1 1 0 rg 10 80 Td (Vorn) Tj ET"
       " q BT /F 60 Tf 7 Tr 10 15 Td (XL) Tj ET 0 0.5 0 rg 0 0 200 70 re f Q",
       false},
  };
}

TEST_F(VectorTest, EachKindOfDrawingLooksAsPopplerRendersIt) {
  std::vector<std::string> contents;
  std::vector<int> numbers;
  for (const Page& page : Pages()) {
    contents.push_back(page.content);
    numbers.push_back(static_cast<int>(numbers.size()) + 1);
  }
  const int first = 3 + 2 * static_cast<int>(contents.size());
  const std::string pdf = Put("kinds.pdf", vmtest::ContentPdf(contents, 200, 200, Resources(first), MoreObjects()));
  const JobResult job = Print(pdf, {"--mode", "vector", "--compression", "lossless"});
  ASSERT_EQ(job.error, "");
  EXPECT_THAT(Problems(job.bytes), ::testing::IsEmpty());
  const std::vector<pxl::RenderedPage> printed = ExpectLooksAsRendered(job, pdf, numbers);
  ASSERT_EQ(printed.size(), Pages().size());
  for (size_t i = 0; i < printed.size(); ++i) {
    SCOPED_TRACE(Pages()[i].what);
    if (Pages()[i].images) {
      EXPECT_GT(printed[i].images, 0);
    } else {
      EXPECT_EQ(printed[i].images, 0);
      EXPECT_GT(printed[i].paths, 0);
    }
  }
}

}  // namespace

// clang-format on