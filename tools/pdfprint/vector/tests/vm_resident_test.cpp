// Text in fonts a PDF names but does not embed, printed in vector mode:
// where the printer holds the face (Helvetica, Times, Courier and the names
// PDFs give them) the characters go as text in the printer's own font, at
// the PDF's places; a face or style it does not offer, and a character its
// face lacks, goes as glyphs of the system's stand-in for the name (the
// file poppler draws it with), downloaded; the rest (stroked text, a
// stand-in poppler narrows to the PDF's widths) goes as outlines. Every
// page must look as poppler renders it.
#include "vm_fixture.h"
#include "vm_resident.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace {

using vmtest::VectorTest;

TEST(ResidentFaceTest, NamesOfTheFacesThePrinterHolds) {
  const struct {
    const char* base;
    const char16_t* face;  // empty: none
  } rows[] = {
      {"Helvetica", u"Helvetica"},
      {"Helvetica-BoldOblique", u"Helvetica Bold Oblique"},
      {"Helvetica-Oblique", u"Helvetica Oblique"},
      {"ABCDEF+Helvetica-Bold", u"Helvetica Bold"},
      {"Times-Roman", u"Times"},
      {"Times-BoldItalic", u"Times Bold Italic"},
      {"Courier-Oblique", u"Courier Italic"},
      {"Courier", u"Courier"},
      {"ArialMT", u"Helvetica"},
      {"Arial,Bold", u"Helvetica Bold"},
      {"Arial-BoldItalicMT", u"Helvetica Bold Oblique"},
      {"TimesNewRomanPSMT", u"Times"},
      {"TimesNewRomanPS-ItalicMT", u"Times Italic"},
      {"TimesNewRoman,BoldItalic", u"Times Bold Italic"},
      {"Times New Roman", u"Times"},
      {"CourierNewPS-BoldMT", u"Courier Bold"},
      {"CourierNew,Italic", u"Courier Italic"},
      // Faces and styles the printer does not hold.
      {"Helvetica-Narrow", u""},
      {"Arial-Black", u""},
      {"ArialNarrow", u""},
      {"Symbol", u""},
      {"ZapfDingbats", u""},
      {"Palatino-Roman", u""},
      {"abcdef+Helvetica", u""},  // not a subset tag
      {"", u""},
  };
  for (const auto& row : rows)
    EXPECT_EQ(vm_ResidentFace(row.base), std::u16string(row.face)) << row.base;
}

struct ResidentPage {
  const char* what;
  const char* content;
  const char* resident;  // the resident font's name the text is set in; null: none
  bool downloads;        // some of the text goes as downloaded glyphs
  bool outlines;         // some of the text goes as outlines
};

// The fonts: none embedded. E is Helvetica whose code 128 shows "Lslash",
// which the printer's fonts lack; W is Helvetica-Bold whose widths are a
// third of its own, which poppler draws narrowed.
constexpr const char* kResources =
    "<< /Font << /H << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
    " /HBO << /Type /Font /Subtype /Type1 /BaseFont /Helvetica-BoldOblique /Encoding /WinAnsiEncoding >>"
    " /TI << /Type /Font /Subtype /Type1 /BaseFont /Times-Italic /Encoding /WinAnsiEncoding >>"
    " /CB << /Type /Font /Subtype /Type1 /BaseFont /Courier-Bold /Encoding /WinAnsiEncoding >>"
    " /TR << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>"
    " /C << /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>"
    " /A << /Type /Font /Subtype /TrueType /BaseFont /ArialMT /Encoding /WinAnsiEncoding >>"
    " /E << /Type /Font /Subtype /Type1 /BaseFont /Helvetica"
    " /Encoding << /BaseEncoding /WinAnsiEncoding /Differences [128 /Lslash] >> >>"
    " /N << /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Narrow /Encoding /WinAnsiEncoding >>"
    " /S << /Type /Font /Subtype /Type1 /BaseFont /Symbol >>"
    " /W << /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding"
    " /FirstChar 109 /LastChar 111 /Widths [300 200 200] >> >> >>";

// The printer's context offers one face per family, the first of its
// resident fonts (Helvetica, Courier, Times): the other styles are not
// offered, and their text goes as the stand-in's glyphs.
const ResidentPage kPages[] = {
    {"Helvetica, two sizes and a colour",
     "BT /H 28 Tf 10 150 Td 0 0 0.6 rg (Vorn XL \\(10\\200\\)) Tj /H 11 Tf 0 -30 Td"
     " (the quick brown fox jumps) Tj ET",
     "Helvetica       ", false, false},
    {"Times, upright and a turned line",
     "BT /TR 26 Tf 10 160 Td (Vorn Quay) Tj ET"
     " BT /TR 20 Tf 0.866 0.5 -0.5 0.866 30 40 Tm 0.7 0 0 rg (turned line) Tj ET",
     "Times        Rmn", false, false},
    {"Courier", "BT /C 24 Tf 10 120 Td (Vorn 0123) Tj ET", "Courier         ", false, false},
    {"an alias: ArialMT", "BT /A 30 Tf 10 120 Td (Vorn XL) Tj ET", "Helvetica       ", false, false},
    {"a character the printer's font lacks", "BT /E 30 Tf 10 120 Td (\\200odz) Tj ET",
     "Helvetica       ", true, false},
    {"styles the printer's context does not offer",
     "BT /HBO 30 Tf 10 150 Td (Vorn XL) Tj /TI 30 Tf 0 -45 Td (Quay fig) Tj"
     " /CB 24 Tf 0 -45 Td 0.7 0 0 rg (Vorn 0123) Tj ET"
     " BT /HBO 20 Tf 0.866 0.5 -0.5 0.866 40 20 Tm (turned) Tj ET",
     nullptr, true, false},
    {"stroked text", "BT /H 40 Tf 1 Tr 1 w 10 120 Td (Vorn) Tj ET", nullptr, false, true},
    {"a face the printer lacks", "BT /N 30 Tf 10 120 Td (Vorn) Tj ET", nullptr, true, false},
    {"Symbol", "BT /S 30 Tf 10 120 Td (abg) Tj ET", nullptr, true, false},
    {"a stand-in far wider than the PDF's widths", "BT /W 30 Tf 10 120 Td (mnommo) Tj ET", nullptr,
     false, true},
};

bool Starts(const std::string& op, const char* word) { return op.rfind(word, 0) == 0; }

TEST_F(VectorTest, TextInFontsNotEmbeddedGoesInThePrintersFacesElseInTheStandInsGlyphs) {
  std::vector<std::string> contents;
  std::vector<int> numbers;
  for (const ResidentPage& page : kPages) {
    contents.emplace_back(page.content);
    numbers.push_back(static_cast<int>(numbers.size()) + 1);
  }
  const std::string pdf = Put("resident.pdf", vmtest::ContentPdf(contents, 200, 200, kResources));
  const JobResult job = Print(pdf, {"--mode", "vector", "--compression", "lossless"});
  ASSERT_EQ(job.error, "");
  EXPECT_THAT(Problems(job.bytes), ::testing::IsEmpty());
  ExpectLooksAsRendered(job, pdf, numbers);
  const auto pages = PageOperators(job.bytes);
  ASSERT_EQ(pages.size(), std::size(kPages));
  for (size_t i = 0; i < pages.size(); ++i) {
    const ResidentPage& page = kPages[i];
    SCOPED_TRACE(page.what);
    const auto has = [&](const char* word) {
      return std::any_of(pages[i].begin(), pages[i].end(),
                         [&](const std::string& op) { return Starts(op, word); });
    };
    EXPECT_EQ(has("BeginFontHeader"), page.downloads);
    EXPECT_EQ(has("Text"), page.resident != nullptr || page.downloads);
    EXPECT_EQ(has("NewPath") || has("PathChar") || has("Bezier"), page.outlines);
    if (page.resident == nullptr) continue;
    const std::string name = std::string("\"") + page.resident + "\"";
    EXPECT_TRUE(std::any_of(pages[i].begin(), pages[i].end(), [&](const std::string& op) {
      return Starts(op, "SetFont") && op.find(name) != std::string::npos;
    })) << "no SetFont of " << name;
  }
}

}  // namespace
