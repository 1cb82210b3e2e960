// Text printed in vector mode: filled text in an embedded TrueType font
// reaches the driver as text (PCL XL fonts and Text operators), stroked
// and clipping text and fonts that cannot be handed over (damaged) go as
// outlines, and bad fonts and sizes print without a fault. Every page must
// look as poppler renders it.
#include "vm_fixture.h"

#include <test_data.h>

#include <gmock/gmock.h>

#include <algorithm>

namespace {

using vmtest::VectorTest;

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kType1File = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
constexpr const char* kCffFile = "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf";

using vorn::testing::ReadFileText;

std::string FontStream(const std::string& bytes) {
  return "<< /Length " + std::to_string(bytes.size()) + " /Length1 " + std::to_string(bytes.size()) +
         " >>\nstream\n" + bytes + "\nendstream";
}

// A Type 1 font program: its clear part, then the rest.
std::string Type1Stream(const std::string& bytes) {
  const size_t clear = std::min(bytes.size(), bytes.find("eexec") + 6);
  return "<< /Length " + std::to_string(bytes.size()) + " /Length1 " + std::to_string(clear) +
         " /Length2 " + std::to_string(bytes.size() - clear) + " /Length3 0 >>\nstream\n" + bytes +
         "\nendstream";
}

std::string OpenTypeStream(const std::string& bytes) {
  return "<< /Subtype /OpenType /Length " + std::to_string(bytes.size()) + " >>\nstream\n" + bytes +
         "\nendstream";
}

std::string Descriptor(const std::string& name, int file, const char* key = "FontFile2") {
  return "<< /Type /FontDescriptor /FontName /" + name +
         " /Flags 32 /FontBBox [-1000 -300 2000 1000] /ItalicAngle 0 /Ascent 900 /Descent -200"
         " /CapHeight 700 /StemV 80 /" + key + " " + std::to_string(file) + " 0 R >>";
}

// The fonts: T (simple TrueType, WinAnsi), C (Type 0 over a CID TrueType
// font, Identity-H: the codes are glyph ids), D (a cut font file), P (a
// Type 1 font), O (an OpenType font of CFF outlines), K (Type 0 over the
// same font as a CID font, Identity-H: the codes are glyph ids).
std::string FontResources(int first) {
  const auto ref = [&](int i) { return std::to_string(first + i) + " 0 R"; };
  return "<< /Font << /T << /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 32"
         " /LastChar 126 /Encoding /WinAnsiEncoding /FontDescriptor " + ref(1) + " >>"
         " /C << /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H"
         " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans"
         " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
         " /FontDescriptor " + ref(1) + " /CIDToGIDMap /Identity /DW 600 >>] >>"
         " /D << /Type /Font /Subtype /TrueType /BaseFont /Damaged /FirstChar 32 /LastChar 126"
         " /Encoding /WinAnsiEncoding /FontDescriptor " + ref(3) + " >>"
         " /P << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding"
         " /FontDescriptor " + ref(5) + " >>"
         " /O << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding"
         " /FontDescriptor " + ref(7) + " >>"
         " /K << /Type /Font /Subtype /Type0 /BaseFont /C059-Roman /Encoding /Identity-H"
         " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType0 /BaseFont /C059-Roman"
         " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
         " /FontDescriptor " + ref(7) + " /DW 600 >>] >> >> >>";
}

struct TextPage {
  const char* what;
  std::string content;
  bool text;  // whether the page holds Text operators
};

std::vector<TextPage> TextPages() {
  return {
      {"filled, upright and turned",
       "BT /T 36 Tf 10 140 Td 0 0 0.5 rg (Vorn XL) Tj ET"
       " BT /T 24 Tf 0.7071 0.7071 -0.7071 0.7071 60 20 Tm 0.8 0 0 rg (turned) Tj ET",
       true},
      {"filled and stroked", "BT /T 48 Tf 2 Tr 1 w 0 0 0 RG 1 1 0 rg 10 80 Td (Vorn) Tj ET", true},
      {"clipping", "q BT /T 60 Tf 7 Tr 10 15 Td (XL) Tj ET 0 0.5 0 rg 0 0 200 70 re f Q", false},
      {"CID glyphs, one past the font", "BT /C 30 Tf 10 100 Td <0039005200550051FFFF0024> Tj ET", true},
      {"damaged font", "BT /D 30 Tf 10 100 Td (Vorn) Tj ET", false},
      {"Type 1 font", "BT /P 40 Tf 10 120 Td 0.5 0 0 rg (Vorn XL) Tj /P 12 Tf 0 -40 Td (a line of text) Tj ET", true},
      {"OpenType CFF font", "BT /O 40 Tf 10 120 Td (Vorn XL) Tj /O 12 Tf 0 -40 Td (a line of text) Tj ET", true},
      {"CID font of CFF outlines, one code past the font",
       "BT /K 30 Tf 10 100 Td <00230024002500260027FFF0> Tj ET", true},
      {"zero and huge sizes",
       "BT /T 0 Tf 10 100 Td (zero) Tj ET BT /T 3000 Tf -400 -900 Td 0 0 1 rg (W) Tj ET", false},
  };
}

TEST_F(VectorTest, TextGoesAsTextWhereTheFontCanBeHandedOver) {
  const std::string font = ReadFileText(kFontFile);
  const std::string type1 = ReadFileText(kType1File);
  const std::string cff = ReadFileText(kCffFile);
  if (font.empty() || type1.empty() || cff.empty()) GTEST_SKIP() << "the DejaVu or URW fonts are not installed";
  std::vector<std::string> contents;
  std::vector<int> numbers;
  for (const TextPage& page : TextPages()) {
    contents.push_back(page.content);
    numbers.push_back(static_cast<int>(numbers.size()) + 1);
  }
  const int first = 3 + 2 * static_cast<int>(contents.size());
  const std::vector<std::string> more = {FontStream(font), Descriptor("DejaVuSans", first),
                                         FontStream(font.substr(0, 300)),
                                         Descriptor("Damaged", first + 2),
                                         Type1Stream(type1),
                                         Descriptor("NimbusSans-Regular", first + 4, "FontFile"),
                                         OpenTypeStream(cff),
                                         Descriptor("C059-Roman", first + 6, "FontFile3")};
  const std::string pdf = Put("text.pdf", vmtest::ContentPdf(contents, 200, 200, FontResources(first), more));
  const JobResult job = Print(pdf, {"--mode", "vector", "--compression", "lossless"});
  ASSERT_EQ(job.error, "");
  EXPECT_THAT(Problems(job.bytes), ::testing::IsEmpty());
  ExpectLooksAsRendered(job, pdf, numbers);
  const auto pages = PageOperators(job.bytes);
  ASSERT_EQ(pages.size(), TextPages().size());
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(TextPages()[i].what);
    const bool text = std::any_of(pages[i].begin(), pages[i].end(),
                                  [](const std::string& op) { return op.rfind("Text ", 0) == 0; });
    EXPECT_EQ(text, TextPages()[i].text);
  }
}

TEST_F(VectorTest, EachLineOfTextGoesAsATextOfItsOwn) {
  // Three lines in one font and colour, the last turned: each is a Text of
  // its own from its own cursor, and the upright ones step along x only (a
  // run over lines would step back and down at each, in 16-bit steps
  // throughout).
  // Objects 3-4 are the page and its contents, 5 the font file.
  const std::string font = ReadFileText(kFontFile);
  if (font.empty()) GTEST_SKIP() << "the DejaVu fonts are not installed";
  const std::string pdf = Put(
      "lines.pdf",
      vmtest::ContentPdf({"BT /T 14 Tf 10 170 Td (a first line) Tj 0 -20 Td (and a second) Tj"
                          " 0.8 0.6 -0.6 0.8 60 40 Tm (turned) Tj ET"},
                         200, 200,
                         "<< /Font << /T << /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans"
                         " /FirstChar 32 /LastChar 126 /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >> >> >>",
                         {FontStream(font), Descriptor("DejaVuSans", 5)}));
  const JobResult job = Print(pdf, {"--mode", "vector", "--compression", "lossless"});
  ASSERT_EQ(job.error, "");
  EXPECT_THAT(Problems(job.bytes), ::testing::IsEmpty());
  ExpectLooksAsRendered(job, pdf, {1});
  const auto pages = PageOperators(job.bytes);
  ASSERT_EQ(pages.size(), 1u);
  std::vector<std::string> texts;
  std::copy_if(pages[0].begin(), pages[0].end(), std::back_inserter(texts),
               [](const std::string& op) { return op.rfind("Text ", 0) == 0; });
  ASSERT_EQ(texts.size(), 3u);
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(texts[i].find("YSpacingData"), std::string::npos) << texts[i];
}

TEST_F(VectorTest, FontsHandedBackAfterManyOthersComeAgainAsText) {
  // A font of the first page, then more fonts than are kept on the second,
  // then the first font again: handed back after the second page, it is
  // handed over once more and its text still goes as text.
  const std::string font = ReadFileText(kFontFile);
  if (font.empty()) GTEST_SKIP() << "the DejaVu fonts are not installed";
  constexpr int kFonts = 40;
  std::string fonts, many;
  for (int i = 0; i < kFonts; ++i) {
    const std::string name = "F" + std::to_string(i);
    fonts += " /" + name + " << /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans" + name +
             " /FirstChar 32 /LastChar 126 /Encoding /WinAnsiEncoding /FontDescriptor 10 0 R >>";
    if (i > 0)
      many += "/" + name + " 8 Tf 4 " + std::to_string(190 - 4 * i) + " Td (" + name + ") Tj ";
  }
  const std::vector<std::string> contents = {"BT /F0 30 Tf 10 100 Td (Vorn) Tj ET",
                                             "BT " + many + "ET",
                                             "BT /F0 30 Tf 10 100 Td 0 0 0.5 rg (XL) Tj ET"};
  // Objects 3-8 are the pages and their contents; 9 the font file.
  const std::string pdf =
      Put("many-fonts.pdf",
          vmtest::ContentPdf(contents, 200, 200, "<< /Font <<" + fonts + " >> >>",
                             {FontStream(font), Descriptor("DejaVuSans", 9)}));
  const JobResult job = Print(pdf, {"--mode", "vector", "--compression", "lossless"});
  ASSERT_EQ(job.error, "");
  EXPECT_THAT(Problems(job.bytes), ::testing::IsEmpty());
  ExpectLooksAsRendered(job, pdf, {1, 2, 3});
  const auto pages = PageOperators(job.bytes);
  ASSERT_EQ(pages.size(), 3u);
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_TRUE(std::any_of(pages[i].begin(), pages[i].end(),
                            [](const std::string& op) { return op.rfind("Text ", 0) == 0; }));
  }
}

}  // namespace
