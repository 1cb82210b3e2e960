// What the libraries that read and draw a PDF write on the standard error
// reaches the person as the command's own lines, at most one of each kind,
// on every road; fonts that cannot be printed as the PDF has them are
// named with their pages; and a PostScript print on a full disk, or past
// a limit on file sizes, says so. The command runs as a program here, so
// that its standard error is seen whole.
#include "pp_fixture.h"

#include "pp_messages.h"
#include "pp_ps.h"

#include <host_tools.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

using pptest::CommandTest;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

class MessagesTest : public CommandTest {
 protected:
  struct Program {
    int status = -1;
    std::string out, err;
  };
  // The command run as a program on this test's system root.
  Program RunProgram(const std::vector<std::string>& args) {
    std::string line = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(PDFPRINT_COMMAND) +
                       "' --sysroot '" + (Root() / "sysroot").string() + "'";
    for (const std::string& a : args) line += " '" + a + "'";
    const fs::path out = files_ / "stdout.txt", err = files_ / "stderr.txt";
    line += " >'" + out.string() + "' 2>'" + err.string() + "'";
    Program p;
    const int status = std::system(line.c_str());
    p.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    p.out = Read(out);
    p.err = Read(err);
    return p;
  }
};

// A page with a blue rectangle, then `more` drawing operations, and the
// resources given.
std::string RectanglePdf(const std::string& more = "", const std::string& resources = "<< >>",
                         const std::vector<std::string>& objects = {}) {
  const std::string content = "0 0 1 rg 20 20 100 50 re f" + more;
  std::vector<std::string> all = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " + resources +
          " /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
  all.insert(all.end(), objects.begin(), objects.end());
  return pptest::PdfOfObjects(all);
}

// A gray JPEG of 64 x 64 pixels whose coded data is overwritten in the
// middle (40 bytes of FF 00 00 FF ...): libjpeg decodes it with a complaint.
std::string CorruptJpeg() {
  std::string data = pptest::JpegOf(64, 64, 1, [](int y, unsigned char* row) {
    for (int x = 0; x < 64; ++x) row[x] = static_cast<unsigned char>((x * 7 + y * 13) & 0xFF);
  });
  for (size_t i = data.size() / 2; i < data.size() / 2 + 40 && i + 2 < data.size(); ++i)
    data[i] = static_cast<char>(i % 2 != 0 ? 0xFF : 0x00);
  return data;
}

// Pages of text in a Type 1 font whose embedded file is no font; with
// `lastBlank` the last page lists the font and draws nothing.
std::string BrokenFontPdf(int pages = 1, bool lastBlank = false) {
  const std::string content = "BT /F1 36 Tf 50 100 Td (Hello) Tj ET";
  const std::string file = "this is not a font";
  std::string kids;
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  const int font = 3 + pages + 1, blank = font + 3;
  for (int i = 0; i < pages; ++i) {
    kids += std::to_string(3 + i) + " 0 R ";
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Resources << /Font << /F1 " +
        std::to_string(font) + " 0 R >> >> /Contents " +
        std::to_string(lastBlank && i == pages - 1 ? blank : 3 + pages) + " 0 R >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                    "\nendstream");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Broken /FirstChar 32 "
                    "/LastChar 126 /FontDescriptor " +
                    std::to_string(font + 1) + " 0 R >>");
  objects.push_back(
      "<< /Type /FontDescriptor /FontName /ABCDEF+Broken /Flags 32 /FontBBox [0 -200 1000 900] "
      "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile " +
      std::to_string(font + 2) + " 0 R >>");
  objects.push_back("<< /Length1 " + std::to_string(file.size()) + " /Length2 0 /Length3 0 /Length " +
                    std::to_string(file.size()) + " >>\nstream\n" + file + "\nendstream");
  objects.push_back("<< /Length 0 >>\nstream\n\nendstream");
  return pptest::PdfOfObjects(objects);
}

// Japanese text in a CID font the PDF does not hold, on pages 1 and 3.
// Every page lists the font (object 8) as /F1; page 2 draws `second`
// with its font and form resources (`more`), from objects 11 on.
std::string JapanesePdf(const std::string& second = "", const std::string& more = "",
                        const std::vector<std::string>& objects = {},
                        const std::string& secondPage = "", bool secondListsFont = true) {
  const std::string text = "BT /F1 36 Tf 50 100 Td <30423044> Tj ET";
  std::vector<std::string> all = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Resources << /Font << /F1 8 0 R >> "
      ">> /Contents 6 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Resources << " +
          std::string(secondListsFont ? "/Font << /F1 8 0 R >> " : "") + more + " >> " +
          secondPage + " /Contents 7 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Resources << /Font << /F1 8 0 R >> "
      ">> /Contents 6 0 R >>",
      "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream",
      "<< /Length " + std::to_string(second.size()) + " >>\nstream\n" + second + "\nendstream",
      "<< /Type /Font /Subtype /Type0 /BaseFont /MS-Mincho /Encoding /UniJIS-UCS2-H "
      "/DescendantFonts [9 0 R] >>",
      "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /MS-Mincho /CIDSystemInfo << /Registry "
      "(Adobe) /Ordering (Japan1) /Supplement 2 >> /FontDescriptor 10 0 R >>",
      "<< /Type /FontDescriptor /FontName /MS-Mincho /Flags 6 /FontBBox [0 -200 1000 900] "
      "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>"};
  all.insert(all.end(), objects.begin(), objects.end());
  return pptest::PdfOfObjects(all);
}

// The lines the libraries write on the standard error by themselves.
TEST(LibraryLines, AreToldApartByKind) {
  const struct {
    const char* line;
    bool known;
    LibraryMessage kind;
    bool ignored;
  } cases[] = {
      {"Syntax Error (1234): Unknown operator '9'", true, LibraryMessage::kDamaged, false},
      {"Syntax Error: Bad bounding box in Type 3 glyph", true, LibraryMessage::kDamaged, false},
      {"Syntax Error: some font thing failed", true, LibraryMessage::kFont, false},
      {"Syntax Error: Couldn't create a font for 'Broken'", true, LibraryMessage::kFont, false},
      {"Internal Error: Corrupt JPEG data: premature end of data segment", true,
       LibraryMessage::kDamaged, false},
      {"Internal Error: cairo context error: invalid matrix", true, LibraryMessage::kInternal,
       false},
      {"Internal Error: xref num 4 not found but needed, try to reconstruct<0a>", true,
       LibraryMessage::kDamaged, false},
      {"Bogus memory allocation size", true, LibraryMessage::kInternal, false},
      {"Out of memory", true, LibraryMessage::kInternal, false},
      {"Corrupt JPEG data: 12 extraneous bytes before marker 0xd9", true, LibraryMessage::kDamaged,
       false},
      {"Syntax Warning: read ICCBased color space profile error", false, {}, true},
      // A form's look built for a check box's mark in the form fonts'
      // ZapfDingbats: drawn as it should be.
      {"Syntax Error: Unknown font tag 'ZaDb'", false, {}, true},
      {"Syntax Error: Unknown font tag 'Helv'", false, {}, true},
      {"Syntax Error: Unknown font tag 'F9'", true, LibraryMessage::kFont, false},
      {"Unimplemented Feature: Unknown shading type 8", false, {}, true},
      {"page 3 (1 of 2)", false, {}, false},
      {"Syntax Errors everywhere", false, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    LibraryMessage kind{};
    bool ignored = false;
    EXPECT_EQ(pp_ClassifyLibraryLine(c.line, &kind, &ignored), c.known);
    if (c.known) {
      EXPECT_EQ(kind, c.kind);
    }
    EXPECT_EQ(ignored, c.ignored);
  }
}

// `pdf` (of pptest::PdfOfObjects) with the cross-reference table's entry
// of object `number` pointing at the file's second byte.
std::string EntryAstray(std::string pdf, int number) {
  const size_t table = pdf.rfind("\nxref\n");
  // The table's heading ("xref", "0 N") and the free entry come first;
  // entries are 20 bytes each.
  const size_t first = pdf.find("65535 f \n", table) + 9;
  pdf.replace(first + static_cast<size_t>(number - 1) * 20, 10, "0000000001");
  return pdf;
}

// `pdf` whose last cross-reference offset (after "startxref") is `offset`
// bytes off.
std::string StartxrefOff(std::string pdf, long offset) {
  const size_t at = pdf.rfind("startxref\n") + 10;
  const size_t end = pdf.find('\n', at);
  pdf.replace(at, end - at, std::to_string(std::stol(pdf.substr(at, end - at)) + offset));
  return pdf;
}

// A one-page form, filled in, that asks the reader to make its fields'
// looks (/NeedAppearances): a text field and a ticked check box, whose
// mark is in the form fonts' ZapfDingbats ("ZaDb"), which the form's
// resources, holding Helvetica alone, do not list (as many forms have it).
std::string FilledFormPdf() {
  return pptest::PdfOfObjects(
      {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] /NeedAppearances true "
       "/DR << /Font << /Helv 6 0 R >> >> /DA (/Helv 0 Tf 0 g) >> >>",
       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Annots [4 0 R 5 0 R] >>",
       "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /V (Ada Lovelace) /F 4 /P 3 0 R "
       "/Rect [20 120 200 140] /DA (/Helv 12 Tf 0 g) >>",
       "<< /Type /Annot /Subtype /Widget /FT /Btn /T (Agree) /V /Yes /AS /Yes /F 4 /P 3 0 R "
       "/Rect [20 60 40 80] /DA (/ZaDb 0 Tf 0 g) /MK << /CA (4) >> >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
}

// PDFs that still print, damaged or with a part that cannot be drawn: on
// every road the standard error holds the command's one line for them and
// nothing of the libraries'; a sound PDF has none.
TEST_F(MessagesTest, ALibrarysLinesAreTheCommandsOneLineOnEveryRoad) {
  const std::string jpeg = CorruptJpeg();
  const std::string damaged = ": damaged, printed as far as it could be read\n";
  const std::string undrawn = ": part of a page could not be drawn\n";
  const struct {
    const char* name;
    std::string pdf;
    std::string line;  // after the file's name
  } cases[] = {
      {"drawing partly unreadable", RectanglePdf(" 40 40 re f 1 2 3 4 5 6 7 8 9 cm 10 10 m l S"),
       damaged},
      {"an image's JPEG data damaged",
       RectanglePdf(
           " q 100 0 0 100 50 50 cm /Im Do Q", "<< /XObject << /Im 5 0 R >> >>",
           {"<< /Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceGray "
            "/BitsPerComponent 8 /Filter /DCTDecode /Length " +
            std::to_string(jpeg.size()) + " >>\nstream\n" + jpeg + "\nendstream"}),
       damaged},
      // poppler rebuilds the table and draws the page whole.
      {"the cross-reference table's entry of the page's content astray",
       EntryAstray(RectanglePdf(), 4), damaged},
      // The table rebuilt because the last offset does not lead to it: the
      // commonest damage, said as such.
      {"saved with a wrong offset of its cross-reference table", StartxrefOff(RectanglePdf(), 7),
       damaged},
      // Another PDF appended (cat a.pdf b.pdf): its offsets are not this
      // file's.
      {"appended to", RectanglePdf() + pptest::MinimalPdf(false), damaged},
      // Cut inside its last offset, and the rest of its length zeros (a
      // copy whose last block never reached the disk).
      {"cut and padded",
       [] {
         std::string pdf = RectanglePdf();
         const size_t cut = pdf.rfind("startxref\n") + 11;
         return pdf.substr(0, cut) + std::string(pdf.size() - cut, '\0');
       }(),
       damaged},
      {"a filled form whose looks the reader makes", FilledFormPdf(), ""},
      // Rows of a billion pixels: the allocator refuses the size ("Bogus
      // memory allocation size") and the image is left out.
      {"a fax image of rows wider than can be held",
       RectanglePdf(" q 100 0 0 100 50 50 cm /Im Do Q", "<< /XObject << /Im 5 0 R >> >>",
                    {"<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ImageMask true "
                     "/Filter /CCITTFaxDecode /DecodeParms << /Columns 1000000000 /K -1 >> "
                     "/Length 64 >>\nstream\n" +
                     std::string(64, '\0') + "\nendstream"}),
       undrawn},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pdf = Put("doc.pdf", c.pdf);
    for (const auto& road : kRoads) {
      SCOPED_TRACE(road[1]);
      const Program run = RunProgram(OnRoad(road, pdf));
      EXPECT_EQ(run.status, kExitPrinted) << run.err;
      EXPECT_EQ(run.err, c.line.empty() ? std::string() : "pdfprint: " + pdf + c.line);
      EXPECT_THAT(run.out, HasSubstr(File("out.prn") + ": 1 page, "));
    }
  }
}

// A page whose embedded font cannot be loaded prints on every road, its
// text in another font, with one line naming the font and its pages; the
// libraries' own lines about it stay unsaid. On the PostScript road the
// text is on the page Ghostscript draws.
TEST_F(MessagesTest, AnEmbeddedFontThatCannotBeLoadedPrintsInAnotherFontWithOneLine) {
  const std::string pdf = Put("font.pdf", BrokenFontPdf(2));
  for (const auto& road : kRoads) {
    SCOPED_TRACE(road[1]);
    const Program run = RunProgram(OnRoad(road, pdf));
    EXPECT_EQ(run.status, kExitPrinted) << run.err;
    EXPECT_EQ(run.err, "pdfprint: " + pdf +
                           ": the font Broken (pages 1, 2) cannot be loaded; its text is printed "
                           "in another font\n");
  }
  // The text is drawn: Ghostscript's page of the PostScript job has ink.
  const std::string job = Read(File("out.prn"));
  const size_t begin = job.find("%!PS-Adobe-3.0");
  ASSERT_NE(begin, std::string::npos);
  const fs::path ps = files_ / "job.ps", ppm = files_ / "page.ppm";
  std::ofstream(ps, std::ios::binary) << job.substr(begin);
  const vorn::testing::CommandRun gs =
      vorn::testing::RunCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r30 -dFirstPage=1 "
                                "-dLastPage=1 -sOutputFile='" +
                                ppm.string() + "' '" + ps.string() + "'");
  ASSERT_EQ(gs.status, 0) << gs.output;
  const vorn::testing::Picture page = vorn::testing::ReadPpm(ppm);
  ASSERT_FALSE(page.Empty());
  const long long inked = std::count_if(page.pixels.begin(), page.pixels.end(),
                                        [](std::uint32_t p) { return (p & 0xFF) < 128; });
  EXPECT_GT(inked, 20) << "the word is printed";
}

// Text in a font the PDF does not hold and whose characters no installed
// font has (Japanese, with no Japanese font installed) is said once, with
// the font and the pages whose text it draws, on every road: page 2 lists
// the font and draws nothing.
TEST_F(MessagesTest, TextNoInstalledFontCanDrawIsSaidOnceWithItsPages) {
  const vorn::testing::CommandRun fonts = vorn::testing::RunCommand("fc-list :lang=ja family");
  const bool japanese = fonts.status == 0 && !fonts.output.empty();
  const std::string pdf = Put("japanese.pdf", JapanesePdf());
  for (const auto& road : kRoads) {
    SCOPED_TRACE(road[1]);
    const Program run = RunProgram(OnRoad(road, pdf));
    EXPECT_EQ(run.status, kExitPrinted) << run.err;
    EXPECT_EQ(run.err, japanese ? ""
                                : "pdfprint: " + pdf +
                                      ": the font MS-Mincho (pages 1, 3) is not in the PDF and no "
                                      "installed font has its Japanese characters: they print as "
                                      "empty boxes\n");
  }
}

// A font that cannot print as the PDF has it is named with the pages that
// show visible text in it, wherever they show it, and with no page that
// only lists it or shows text that leaves no mark.
TEST_F(MessagesTest, AFontIsNamedWithThePagesWhoseTextItDraws) {
  const vorn::testing::CommandRun fonts = vorn::testing::RunCommand("fc-list :lang=ja family");
  const bool japanese = fonts.status == 0 && !fonts.output.empty();
  const std::string text = "BT /F1 36 Tf 50 100 Td <30423044> Tj ET";
  const auto boxes = [&](const char* pages) {
    return japanese ? std::string()
                    : std::string(": the font MS-Mincho (") + pages +
                          ") is not in the PDF and no installed font has its Japanese characters: "
                          "they print as empty boxes\n";
  };
  const struct {
    const char* name;
    std::string pdf;
    std::string line;  // after the file's name; empty: none
    // clang-format off
  } cases[] = {
      {"page 2 selects the font and shows nothing", JapanesePdf("BT /F1 36 Tf ET"), boxes("pages 1, 3")},
      {"page 2 shows it invisibly", JapanesePdf("BT 3 Tr /F1 36 Tf 50 100 Td <30423044> Tj ET"),
       boxes("pages 1, 3")},
      {"page 2 shows text in another font",
       JapanesePdf("BT /F2 24 Tf 50 100 Td (Hello) Tj ET",
                   "/Font << /F1 8 0 R /F2 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>"),
       boxes("pages 1, 3")},
      {"page 2 shows it in a form",
       JapanesePdf("/X1 Do", "/XObject << /X1 11 0 R >>",
                   {"<< /Type /XObject /Subtype /Form /BBox [0 0 400 200] /Resources << /Font << /F1 "
                    "8 0 R >> >> /Length " + std::to_string(text.size()) + " >>\nstream\n" + text +
                    "\nendstream"}),
       boxes("pages 1, 2, 3")},
      {"page 2 shows it", JapanesePdf(text), boxes("pages 1, 2, 3")},
      {"page 2 shows it in a tiling pattern's cell",
       JapanesePdf("/Pattern cs /P1 scn 0 0 400 200 re f", "/Pattern << /P1 11 0 R >>",
                   {"<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 400 200] "
                    "/XStep 400 /YStep 200 /Resources << /Font << /F1 8 0 R >> >> /Length " +
                    std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream"}),
       boxes("pages 1, 2, 3")},
      {"page 2 shows it in a printed note's appearance alone",
       JapanesePdf("", "", {"<< /Type /Annot /Subtype /FreeText /Rect [0 0 400 200] /F 4 /DA (/F1 36 Tf) "
                            "/AP << /N 12 0 R >> >>",
                            "<< /Type /XObject /Subtype /Form /BBox [0 0 400 200] /Resources << /Font << "
                            "/F1 8 0 R >> >> /Length " + std::to_string(text.size()) + " >>\nstream\n" +
                            text + "\nendstream"},
                   "/Annots [11 0 R]", false),
       boxes("pages 1, 2, 3")},
      {"a font that cannot be loaded, listed by a page without text", BrokenFontPdf(3, true),
       ": the font Broken (pages 1, 2) cannot be loaded; its text is printed in another font\n"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pdf = Put("fonts.pdf", c.pdf);
    const Program run = RunProgram({"-q", "-o", File("out.prn"), pdf});
    EXPECT_EQ(run.status, kExitPrinted) << run.err;
    EXPECT_EQ(run.err, c.line.empty() ? "" : "pdfprint: " + pdf + c.line);
  }
}

// The PostScript road on a full disk and past a limit on file sizes: one
// line that says so (where the disk is full), not that the rendering
// plug-in refused the job's output, and no file.
TEST_F(CommandTest, APostScriptPrintOnAFullDiskOrPastAFileSizeLimitSaysSo) {
  const std::string out = File("out.ps");
  const std::string spool = (Root() / "sysroot" / "spool" / "jobs").string();
  // Installed, the job's output refused for want of room: the spooler's
  // disk full, or its file past the limit on file sizes.
  ASSERT_EQ(Run({"--driver", "ps", "-o", out, PDFPRINT_SAMPLE}), kExitPrinted) << err_;
  fs::remove(out);
  const struct {
    DWORD error;
    std::string line;
  } refusals[] = {
      {ERROR_DISK_FULL, ": the disk is full (the job is spooled in " + spool + ")\n"},
      {ERROR_FILE_TOO_LARGE, ": file too large (a limit on file sizes)\n"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.error);
    ctl::WritePrinterFault fault;
    fault.error = r.error;
    ctl::SetWritePrinterFault(fault);
    const int status = Run({"--driver", "ps", "-o", out, PDFPRINT_SAMPLE});
    ctl::ClearWritePrinterFault();
    EXPECT_EQ(status, kExitFailed);
    EXPECT_THAT(err_, HasSubstr(r.line));
    EXPECT_THAT(err_, ::testing::Not(HasSubstr("Windows error")));
    EXPECT_THAT(err_, ::testing::Not(HasSubstr("refused the job's output")));
    EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
    EXPECT_FALSE(fs::exists(out));
  }
  // A limit on file sizes the core's own working files meet.
  rlimit was{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
  rlimit limit = was;
  limit.rlim_cur = 16 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const int status = Run({"--driver", "ps", "-o", out, PDFPRINT_SAMPLE});
  ::setrlimit(RLIMIT_FSIZE, &was);
  EXPECT_EQ(status, kExitFailed);
  EXPECT_THAT(err_, HasSubstr(": file too large"));
  EXPECT_THAT(err_, ::testing::Not(HasSubstr("refused the job's output")));
  EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
