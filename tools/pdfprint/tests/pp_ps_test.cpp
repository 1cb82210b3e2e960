// The command's PostScript road: a PDF printed through the M640xe's
// PostScript printer on the platform's core driver is a PJL-framed
// PostScript job that Ghostscript renders page for page like poppler, with
// the options asked for in its setup; what keeps a job from being printed
// is one line and no file.
#include "pp_fixture.h"

#include "pp_pdf_objects.h"
#include "pp_ps.h"

#include <host_tools.h>

#include <platform/control.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

using pptest::CommandTest;
using ::testing::HasSubstr;
using ::testing::Not;
using pptest::PagesPdf;
using pptest::PdfPage;
using vorn::testing::RunCommand;

constexpr char kUel[] = "\x1b%-12345X";

// The PostScript between the job's PJL header and trailer.
std::string PostScriptOf(const std::string& job) {
  const size_t begin = job.find("%!PS-Adobe-3.0");
  const size_t end = job.rfind("%%EOF\n");
  if (begin == std::string::npos || end == std::string::npos || end < begin) return {};
  return job.substr(begin, end + 6 - begin);
}

class PsCommandTest : public CommandTest {
 protected:
  // Ghostscript's pages of the job's PostScript at `dpi`, one picture a
  // page; empty with the reason in *error when Ghostscript fails.
  std::vector<vorn::testing::Picture> Ghostscript(const std::string& job, int dpi,
                                                  std::string* error) {
    const std::filesystem::path ps = files_ / "job.ps", out = files_ / "gs";
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    std::ofstream(ps, std::ios::binary) << PostScriptOf(job);
    // Edges smoothed, as poppler smooths them.
    const std::string smooth = "-dTextAlphaBits=4 -dGraphicsAlphaBits=4 ";
    const vorn::testing::CommandRun gs = RunCommand(
        "gs -q -dSAFER -dBATCH -dNOPAUSE " + smooth + "-sDEVICE=ppmraw -r" + std::to_string(dpi) +
        " -sOutputFile='" + (out / "%d.ppm").string() + "' '" + ps.string() + "'");
    std::vector<vorn::testing::Picture> pages;
    if (gs.status != 0) {
      *error = gs.output;
      return pages;
    }
    for (int page = 1; std::filesystem::exists(out / (std::to_string(page) + ".ppm")); ++page)
      pages.push_back(vorn::testing::ReadPpm(out / (std::to_string(page) + ".ppm")));
    return pages;
  }

  // pdftoppm's render of 1-based page `page` at `dpi`.
  vorn::testing::Picture Poppler(const std::string& pdf, int page, int dpi) {
    const std::filesystem::path out = files_ / ("pdf-" + std::to_string(page));
    const vorn::testing::CommandRun run = RunCommand(
        "pdftoppm -q -singlefile -r " + std::to_string(dpi) + " -f " + std::to_string(page) +
        " -l " + std::to_string(page) + " '" + pdf + "' '" + out.string() + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    return vorn::testing::ReadPpm(out.string() + ".ppm");
  }
};

TEST_F(PsCommandTest, APdfPrintsIntoAPjlFramedPostScriptJobThatRendersLikeThePdf) {
  const std::string pdf = Put("sample.pdf", Read(PDFPRINT_SAMPLE));
  const std::filesystem::path out = files_ / "sample.ps";
  ASSERT_EQ(Run({"--driver", "ps", "--paper", "a4", "-o", out.string(), pdf}), kExitPrinted)
      << err_;
  EXPECT_EQ(err_, "");
  const std::string job = Read(out);
  EXPECT_THAT(out_,
              HasSubstr(out.string() + ": 2 pages, " + std::to_string(job.size()) + " bytes, "));
  // The rendering plug-in's PJL header, then the core's PostScript, then
  // the plug-in's trailer.
  EXPECT_EQ(job.rfind(std::string(kUel) + "@PJL SET STRINGCODESET=UTF8\r\n", 0), 0u);
  EXPECT_THAT(job, HasSubstr("@PJL COMMENT DNAME=sample.pdf\r\n@PJL COMMENT DATE="));
  // The host's address, from the system's socket library.
  EXPECT_THAT(job, ::testing::ContainsRegex("@PJL SET JOBATTR=\"@HOAD=I[0-9A-F]{8}\"\r\n"));
  EXPECT_THAT(job, HasSubstr("@PJL ENTER LANGUAGE=POSTSCRIPT\r\n%!PS-Adobe-3.0\n"));
  EXPECT_THAT(job, HasSubstr("%%Title: sample.pdf\n"));
  const std::string trailer = "%%Trailer\n%%Pages: 2\n%%EOF\n" + std::string(kUel) + "@PJL EOJ\r\n";
  EXPECT_EQ(job.substr(job.size() - trailer.size()), trailer) << "nothing follows the trailer";

  // Ghostscript finds the PDF's pages, each as poppler draws it within the
  // tolerance the vector mode is held to.
  constexpr int kDpi = 100;
  std::string error;
  const auto pages = Ghostscript(job, kDpi, &error);
  ASSERT_EQ(pages.size(), 2u) << error;
  for (int page = 1; page <= 2; ++page) {
    SCOPED_TRACE(page);
    const vorn::testing::Picture theirs = Poppler(pdf, page, kDpi);
    const vorn::testing::Picture& ours = pages[page - 1];
    ASSERT_FALSE(ours.Empty());
    ASSERT_FALSE(theirs.Empty());
    EXPECT_LE(std::abs(ours.width - theirs.width), 2);
    EXPECT_LE(std::abs(ours.height - theirs.height), 2);
    const vorn::testing::Agreement a = vorn::testing::ComparePictures(ours, theirs);
    EXPECT_LT(a.Fraction(), 0.005) << a.differing << " of " << a.compared << " pixels differ";
  }
  // Nothing of the job stays in the spooler.
  EXPECT_THAT(ctl::SpooledJobs(kPsPrinterName), ::testing::IsEmpty());
}

// A scanned page as a scanner's PDF holds it: an A4 page filled by one
// JPEG image (pdftoppm's JPEG of page `page` of `source` at 40 dpi).
std::string ScannedPdf(const std::filesystem::path& dir, const std::string& source, int page) {
  const std::filesystem::path jpeg = dir / "scan";
  const vorn::testing::CommandRun run =
      RunCommand("pdftoppm -q -singlefile -jpeg -r 40 -scale-to-x 331 -scale-to-y 468 -f " +
                 std::to_string(page) + " -l " + std::to_string(page) + " '" + source + "' '" +
                 jpeg.string() + "'");
  EXPECT_EQ(run.status, 0) << run.output;
  std::ifstream in(jpeg.string() + ".jpg", std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string content = "q 595.28 0 0 841.89 0 0 cm /Scan Do Q";
  return PdfOfObjects(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Resources "
       "<< /XObject << /Scan 5 0 R >> >> /Contents 4 0 R >>",
       "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
       "<< /Type /XObject /Subtype /Image /Width 331 /Height 468 /ColorSpace "
       "/DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length " +
           std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream"});
}

// PDFs of several makers that Debian packages ship (no one here wrote
// them) print whole: Ghostscript renders the job without an error, with a
// page for each page printed, each close to poppler's render of the PDF.
// TeX's Type 1 fonts leave a boolean on the operand stack in each page.
// The fonts are in the job once, not once in each page that uses them.
TEST_F(PsCommandTest, RealPdfsOfEveryMakerPrintWholeAndRenderLikePoppler) {
  const std::string sample = Put("sample.pdf", Read(PDFPRINT_SAMPLE));
  const struct {
    const char* name;
    std::string pdf;
    const char* paper;
    std::vector<int> pages;  // 1-based, in print order
  } cases[] = {
      {"TeX, Type 1 fonts",
       "/usr/share/doc/ghostscript/GS9_Color_Management.pdf",
       "letter",
       {1, 2, 3}},
      {"word processor form", "/usr/share/cups/data/form_english.pdf", "a4", {1}},
      {"cairo", "/usr/share/cups/data/default-testpage.pdf", "a4", {1}},
      {"scanned page", Put("scan.pdf", ScannedPdf(files_, sample, 1)), "a4", {1}},
  };
  constexpr int kDpi = 72;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path out = files_ / "out.ps";
    const std::string range =
        std::to_string(c.pages.front()) + "-" + std::to_string(c.pages.back());
    ASSERT_EQ(Run({"--driver", "ps", "-q", "--paper", c.paper, "--pages", range, "-o", out.string(),
                   c.pdf}),
              kExitPrinted)
        << err_;
    const std::string job = Read(out);
    // Each font once in the job, in its setup: no page brings its own.
    const size_t pagesBegin = job.find("%%Page: 1 1\n");
    ASSERT_NE(pagesBegin, std::string::npos);
    EXPECT_EQ(job.find("%%BeginResource: font", pagesBegin), std::string::npos);
    std::string error;
    const auto printed = Ghostscript(job, kDpi, &error);
    ASSERT_EQ(printed.size(), c.pages.size()) << error;
    for (size_t i = 0; i < c.pages.size(); ++i) {
      SCOPED_TRACE(c.pages[i]);
      const vorn::testing::Picture theirs = Poppler(c.pdf, c.pages[i], kDpi);
      ASSERT_FALSE(theirs.Empty());
      EXPECT_LE(std::abs(printed[i].width - theirs.width), 1);
      EXPECT_LE(std::abs(printed[i].height - theirs.height), 1);
      const vorn::testing::Agreement a = vorn::testing::ComparePictures(printed[i], theirs);
      EXPECT_LT(a.Fraction(), 0.015) << a.differing << " of " << a.compared << " pixels differ";
    }
  }
}

// Pages of the given sizes in points, each with a red square at its
// top-left corner and a blue one at its bottom-right corner.
std::string CorneredPdf(const std::vector<std::pair<int, int>>& sizes) {
  std::vector<PdfPage> pages;
  for (const auto& [width, height] : sizes)
    pages.push_back({width, height,
                     "1 0 0 rg 0 " + std::to_string(height - 72) + " 72 72 re f 0 0 1 rg " +
                         std::to_string(width - 72) + " 0 72 72 re f"});
  return PagesPdf(pages);
}

// A page of the other orientation is turned onto the sheet (its top to the
// sheet's left) and a page larger than the paper is scaled into the
// printable area and centred, as on the PCL XL road; --no-fit keeps 100 %
// and an orientation asked for turns no page. Seen on letter paper, 50
// points in from each corner of the sheet: red, blue or white.
TEST_F(PsCommandTest, PagesAreTurnedAndFittedOntoTheSheetAsOnThePclXlRoad) {
  // Letter, letter landscape, A3.
  const std::string pdf = Put("mixed.pdf", CorneredPdf({{612, 792}, {792, 612}, {842, 1191}}));
  constexpr char R = 'r', B = 'b', W = 'w';
  const struct {
    const char* name;
    std::vector<std::string> args;
    // Per page: the top-left, top-right, bottom-left and bottom-right corners.
    std::vector<std::string> corners;
  } cases[] = {
      {"each page to the sheet", {}, {{R, W, W, B}, {W, B, R, W}, {R, W, W, B}}},
      {"at 100 %", {"--no-fit"}, {{R, W, W, B}, {W, B, R, W}, {R, W, W, W}}},
      {"portrait asked for, at 100 %",
       {"--orientation", "portrait", "--no-fit"},
       {{R, W, W, B}, {R, W, W, W}, {R, W, W, W}}},
  };
  constexpr int kDpi = 18;
  const auto colour = [](std::uint32_t pixel) {
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return r > 200 && g < 80 && b < 80     ? 'r'
           : b > 200 && r < 80 && g < 80   ? 'b'
           : r > 200 && g > 200 && b > 200 ? 'w'
                                           : '?';
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path out = files_ / "out.ps";
    std::vector<std::string> args = {"--driver", "ps", "-q",        "--paper",
                                     "letter",   "-o", out.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(pdf);
    ASSERT_EQ(Run(args), kExitPrinted) << err_;
    std::string error;
    const auto sheets = Ghostscript(Read(out), kDpi, &error);
    ASSERT_EQ(sheets.size(), c.corners.size()) << error;
    for (size_t i = 0; i < sheets.size(); ++i) {
      SCOPED_TRACE(i + 1);
      const vorn::testing::Picture& sheet = sheets[i];
      ASSERT_EQ(sheet.width, 153);
      ASSERT_EQ(sheet.height, 198);
      const int in = 50 * kDpi / 72, right = sheet.width - 1 - in, bottom = sheet.height - 1 - in;
      const std::string seen = {colour(sheet.At(in, in)), colour(sheet.At(right, in)),
                                colour(sheet.At(in, bottom)), colour(sheet.At(right, bottom))};
      EXPECT_EQ(seen, c.corners[i]);
    }
  }
}

// A4 pages, each white with a square of its colour ("1 0 0") over the
// middle half of its width and height.
std::string MiddleSquaresPdf(const std::vector<std::string>& colours) {
  std::vector<PdfPage> pages;
  for (const std::string& colour : colours)
    pages.push_back({595, 842, colour + " rg 148.75 210.5 297.5 421 re f"});
  return PagesPdf(pages);
}

// --nup: the core lays the pages out on each sheet, each page scaled into
// its cell whole (its square a quarter of the cell) and in reading order;
// for 2, the core turns the pages onto the sheet and the rendering
// plug-in turns every sheet half round for the M640xe, so the first page
// lies in the upper half of the upright sheet. Seen in Ghostscript's
// render: each square's share of the sheet and its centre, as fractions
// of the sheet's width and height.
TEST_F(PsCommandTest, PagesPerSheetAreLaidOutByTheCore) {
  const std::string pdf =
      Put("squares.pdf", MiddleSquaresPdf({"1 0 0", "0 1 0", "0 0 1", "0 0 0"}));
  struct Square {
    char colour;
    double x, y;
  };
  const struct {
    const char* nup;
    double share;                             // of the sheet, per square
    std::vector<std::vector<Square>> sheets;  // what each sheet shows
    // clang-format off
  } cases[] = {
      {"2", 1.0 / 8, {{{'r', 0.5, 0.25}, {'g', 0.5, 0.75}}, {{'b', 0.5, 0.25}, {'k', 0.5, 0.75}}}},
      {"4", 1.0 / 16, {{{'r', 0.25, 0.25}, {'g', 0.75, 0.25}, {'b', 0.25, 0.75}, {'k', 0.75, 0.75}}}},
  };
  // clang-format on
  constexpr int kDpi = 20;
  const auto colour = [](std::uint32_t pixel) {
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return r > 200 && g < 60 && b < 60   ? 'r'
           : g > 200 && r < 60 && b < 60 ? 'g'
           : b > 200 && r < 60 && g < 60 ? 'b'
           : r < 60 && g < 60 && b < 60  ? 'k'
                                         : 'w';
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nup);
    const std::filesystem::path out = files_ / "out.ps";
    ASSERT_EQ(
        Run({"--driver", "ps", "-q", "--paper", "a4", "--nup", c.nup, "-o", out.string(), pdf}),
        kExitPrinted)
        << err_;
    const std::string job = Read(out);
    // The rendering plug-in's header says it too.
    EXPECT_THAT(job, HasSubstr(std::string("@PJL SET JOBATTR=\"@NLPP=N") + c.nup + "\"\r\n"));
    std::string error;
    const auto sheets = Ghostscript(job, kDpi, &error);
    ASSERT_EQ(sheets.size(), c.sheets.size()) << error;
    for (size_t i = 0; i < sheets.size(); ++i) {
      SCOPED_TRACE(i + 1);
      const vorn::testing::Picture& sheet = sheets[i];
      ASSERT_FALSE(sheet.Empty());
      for (const Square& square : c.sheets[i]) {
        SCOPED_TRACE(square.colour);
        long long count = 0;
        double sumX = 0, sumY = 0;
        for (int y = 0; y < sheet.height; ++y)
          for (int x = 0; x < sheet.width; ++x)
            if (colour(sheet.At(x, y)) == square.colour) {
              ++count;
              sumX += x + 0.5;
              sumY += y + 0.5;
            }
        ASSERT_GT(count, 0);
        const double share = static_cast<double>(count) / (sheet.width * sheet.height);
        EXPECT_NEAR(share / c.share, 1.0, 0.2);
        EXPECT_NEAR(sumX / count / sheet.width, square.x, 0.03);
        EXPECT_NEAR(sumY / count / sheet.height, square.y, 0.03);
      }
    }
  }
}

// --color mono: the printer's colour-mode code and a drawing in gray on
// any interpreter. Ghostscript's render of the sample (coloured areas,
// gradient, image) holds no colour, each pixel near the luminance of
// poppler's colour render.
TEST_F(PsCommandTest, MonoJobsAreGrayOnAnyInterpreter) {
  const std::string pdf = Put("sample.pdf", Read(PDFPRINT_SAMPLE));
  const std::filesystem::path out = files_ / "out.ps";
  ASSERT_EQ(
      Run({"--driver", "ps", "-q", "--paper", "a4", "--color", "mono", "-o", out.string(), pdf}),
      kExitPrinted)
      << err_;
  const std::string job = Read(out);
  EXPECT_THAT(job, HasSubstr("%%BeginFeature: *QVColorMode Black\n"));
  constexpr int kDpi = 40;
  std::string error;
  const auto pages = Ghostscript(job, kDpi, &error);
  ASSERT_EQ(pages.size(), 2u) << error;
  for (int page = 1; page <= 2; ++page) {
    SCOPED_TRACE(page);
    const vorn::testing::Picture colour = Poppler(pdf, page, kDpi);
    const vorn::testing::Picture& gray = pages[page - 1];
    ASSERT_EQ(gray.width, colour.width);
    ASSERT_EQ(gray.height, colour.height);
    const auto channel = [](std::uint32_t p, int shift) { return int((p >> shift) & 0xFF); };
    int spread = 0;
    vorn::testing::Picture luma = colour;
    for (size_t i = 0; i < gray.pixels.size(); ++i) {
      const int r = channel(gray.pixels[i], 16), g = channel(gray.pixels[i], 8),
                b = channel(gray.pixels[i], 0);
      spread = std::max({spread, std::abs(r - g), std::abs(g - b), std::abs(r - b)});
      const auto y = static_cast<std::uint32_t>(0.299 * channel(colour.pixels[i], 16) +
                                                0.587 * channel(colour.pixels[i], 8) +
                                                0.114 * channel(colour.pixels[i], 0) + 0.5);
      luma.pixels[i] = y << 16 | y << 8 | y;
    }
    EXPECT_LE(spread, 4);
    // Images and gradients turn gray through a CIE space: a little off the
    // luminance poppler's render gives.
    const vorn::testing::Agreement a = vorn::testing::ComparePictures(gray, luma);
    EXPECT_LT(a.Fraction(), 0.02) << a.differing << " of " << a.compared << " pixels differ";
  }
}

// A 200-point page drawn by `content` with the resources given.
std::string DrawnPdf(const std::string& content, const std::string& resources,
                     const std::vector<std::string>& more = {}) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " + resources +
          " /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
  objects.insert(objects.end(), more.begin(), more.end());
  return PdfOfObjects(objects);
}

// --color mono on pages in every colour space a PDF has: a CMYK photo
// (which the job carries as it is, in CMYK), the same in an ICC-based CMYK
// space, CMYK colours filled, a DeviceN and a Separation colour of
// colorants a printer may have (cyan, magenta), an indexed image over CMYK.
// Ghostscript's render of the mono job has no coloured pixel, and the
// drawing is there, about as dark as the page's luminance; the colour job
// of the same page is in colour.
TEST_F(PsCommandTest, EveryColourSpaceTurnsGrayInAMonoJob) {
  // Red in CMYK: full magenta and yellow.
  const std::string red = pptest::JpegOf(32, 32, 4, [](int, unsigned char* row) {
    for (int x = 0; x < 32; ++x) std::copy_n("\x00\xff\xff\x00", 4, row + x * 4);
  });
  const std::string image = "q 160 0 0 160 20 20 cm /Im Do Q";
  const std::string jpeg = " /Width 32 /Height 32 /BitsPerComponent 8 /Filter /DCTDecode /Length " +
                           std::to_string(red.size()) + " >>\nstream\n" + red + "\nendstream";
  const std::string calculator = "{ exch dup 0 }";
  const struct {
    const char* name;
    std::string pdf;
  } cases[] = {
      {"a CMYK JPEG photo",
       DrawnPdf(image, "<< /XObject << /Im 5 0 R >> >>",
                {"<< /Type /XObject /Subtype /Image /ColorSpace /DeviceCMYK" + jpeg})},
      {"a JPEG photo in an ICC-based CMYK space",
       DrawnPdf(image, "<< /XObject << /Im 5 0 R >> >>",
                {"<< /Type /XObject /Subtype /Image /ColorSpace [/ICCBased 6 0 R]" + jpeg,
                 "<< /N 4 /Alternate /DeviceCMYK /Length 4 >>\nstream\nnone\nendstream"})},
      {"CMYK colours", DrawnPdf("0 1 1 0 k 20 20 160 80 re f 1 0 0 0 K 8 w 20 140 m 180 140 l S",
                                "<< >>")},
      {"a DeviceN colour of cyan and magenta",
       DrawnPdf("/CS0 cs 0 1 scn 20 20 160 160 re f",
                "<< /ColorSpace << /CS0 [/DeviceN [/Cyan /Magenta] /DeviceCMYK 5 0 R] >> >>",
                {"<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1] /Length " +
                 std::to_string(calculator.size()) + " >>\nstream\n" + calculator +
                 "\nendstream"})},
      {"a Separation colour of cyan",
       DrawnPdf("/CS0 cs 1 scn 20 20 160 160 re f",
                "<< /ColorSpace << /CS0 [/Separation /Cyan /DeviceCMYK << /FunctionType 2 "
                "/Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >>] >> >>")},
      {"an indexed image over CMYK",
       DrawnPdf(image, "<< /XObject << /Im 5 0 R >> >>",
                {"<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 "
                 "/ColorSpace [/Indexed /DeviceCMYK 1 <00ffff00ff00ff00>] /Length 4 >>\nstream\n" +
                 std::string("\x00\x01\x01\x00", 4) + "\nendstream"})},
  };
  constexpr int kDpi = 20;
  // The widest difference between two channels of a pixel, and the share of
  // pixels drawn on (darker than near white).
  const auto look = [](const vorn::testing::Picture& page) {
    int spread = 0;
    long long drawn = 0;
    for (std::uint32_t p : page.pixels) {
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      spread = std::max({spread, std::abs(r - g), std::abs(g - b), std::abs(r - b)});
      if (r < 220 || g < 220 || b < 220) ++drawn;
    }
    return std::pair{spread, static_cast<double>(drawn) / page.pixels.size()};
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pdf = Put("colours.pdf", c.pdf);
    const std::filesystem::path out = files_ / "out.ps";
    for (const char* mode : {"mono", "color"}) {
      SCOPED_TRACE(mode);
      ASSERT_EQ(Run({"--driver", "ps", "-q", "--paper", "a4", "--no-fit", "--color", mode, "-o",
                     out.string(), pdf}),
                kExitPrinted)
          << err_;
      std::string error;
      const auto pages = Ghostscript(Read(out), kDpi, &error);
      ASSERT_EQ(pages.size(), 1u) << error;
      const auto [spread, drawn] = look(pages[0]);
      EXPECT_GT(drawn, 0.02) << "the drawing is on the page";
      if (std::string(mode) == "mono")
        EXPECT_LE(spread, 4) << "no pixel in colour";
      else
        EXPECT_GT(spread, 100) << "the page is in colour";
    }
  }
}

TEST_F(PsCommandTest, TheOptionsReachTheJobsSetup) {
  const std::string portrait = Put("portrait.pdf", pptest::MinimalPdf(false, 3, 200, 300));
  const std::string landscape = Put("landscape.pdf", pptest::MinimalPdf(false, 1, 300, 200));
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string pdf;
    std::vector<std::string> present;
    std::vector<std::string> absent;
    // clang-format off
  } cases[] = {
      {"defaults", {}, portrait,
       {"*PageSize Letter\n", "*Duplex None\n", "*QVColorMode Color\n", "*Resolution 600dpi\n",
        "%%Orientation: Portrait\n", "%%Pages: 3\n"},
       {"NumCopies"}},
      {"paper, 2-sided, black and white", {"--paper", "legal", "--duplex", "long", "--color", "mono"}, portrait,
       {"*PageSize Legal\n<</PageSize [612 1008]", "*Duplex DuplexNoTumble\n", "*QVColorMode Black\n"}, {}},
      // The duplex unit takes every paper size, the smallest too.
      {"A5 on both sides", {"--paper", "a5", "--duplex", "short"}, portrait,
       {"*PageSize A5\n<</PageSize [420 595]", "*Duplex DuplexTumble\n<</Duplex true /Tumble true>>"}, {}},
      {"copies, not collated", {"--copies", "3", "--collate", "off"}, portrait,
       {"%%BeginNonPPDFeature: NumCopies 3\n<</NumCopies 3>> setpagedevice\n", "*Collate False\n"}, {}},
      {"one copy is the device's own", {"--copies", "1"}, portrait, {}, {"NumCopies"}},
      {"resolution", {"-r", "1200"}, portrait, {"*Resolution 1200dpi\n"}, {}},
      {"the bypass tray", {"--tray", "bypass"}, portrait, {"*InputSlot ManualFeed\n"}, {}},
      {"the printer's choice of tray", {"--tray", "auto"}, portrait, {"*InputSlot Auto\n"}, {}},
      {"a page range", {"--pages", "2-"}, portrait, {"%%Page: 2 2\n", "%%Pages: 2\n"}, {"%%Page: 3 3"}},
      {"a wide first page turns the paper", {}, landscape,
       {"%%Orientation: Landscape\n", "/mysetup [0 1 -1 0 612 0] def\n"}, {}},
      {"portrait asked for", {"--orientation", "portrait"}, landscape, {"%%Orientation: Portrait\n"}, {"rotate"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path out = files_ / "out.ps";
    std::vector<std::string> args = {"--driver", "ps", "-q", "-o", out.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(c.pdf);
    ASSERT_EQ(Run(args), kExitPrinted) << err_;
    const std::string job = Read(out);
    for (const std::string& text : c.present) EXPECT_THAT(job, HasSubstr(text));
    for (const std::string& text : c.absent) EXPECT_THAT(job, Not(HasSubstr(text)));
    std::string error;
    EXPECT_FALSE(Ghostscript(job, 10, &error).empty()) << error;
  }
}

// Tray 2 is the optional tray's: with it installed on the printer (as its
// device page stores what the printer reports) the job takes it.
TEST_F(PsCommandTest, TheSecondTrayPrintsOnceTheOptionalTrayIsInstalled) {
  const std::string pdf = Put("blank.pdf", pptest::MinimalPdf(false));
  const std::filesystem::path out = files_ / "out.ps";
  const std::vector<std::string> args = {"--driver", "ps", "-q", "--tray", "tray2", "-o",
                                         out.string(), pdf};
  const struct {
    const char* name;
    const char* option;  // what the printer data says of the optional tray
    int status;
  } cases[] = {
      {"nothing stored", nullptr, kExitUsage},
      {"not installed", "None", kExitUsage},
      {"installed", "1TrayModule", kExitPrinted},
      {"installed, a count of four trays", "2TrayModule", kExitPrinted},
  };
  // The printer is installed by a first print.
  ASSERT_EQ(Run({"--driver", "ps", "-q", "-o", out.string(), pdf}), kExitPrinted) << err_;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(kPsPrinterName, &printer, &access));
    if (c.option != nullptr) {
      std::string list = std::string("Option1") + '\0' + c.option + '\0' + '\n' + '\0';
      DWORD size = static_cast<DWORD>(list.size());
      EXPECT_EQ(SetPrinterDataW(printer, u"FeatureKeywordSize", REG_DWORD,
                                reinterpret_cast<BYTE*>(&size), sizeof size),
                static_cast<DWORD>(ERROR_SUCCESS));
      EXPECT_EQ(SetPrinterDataW(printer, u"FeatureKeyword", REG_BINARY,
                                reinterpret_cast<BYTE*>(list.data()), size),
                static_cast<DWORD>(ERROR_SUCCESS));
    }
    ClosePrinter(printer);
    std::filesystem::remove(out);
    EXPECT_EQ(Run(args), c.status) << err_;
    if (c.status == kExitUsage) {
      EXPECT_EQ(err_,
                "pdfprint: Paper Source: Tray 2 conflicts with Optional Paper Tray : Not Installed\n");
      EXPECT_FALSE(std::filesystem::exists(out));
    } else {
      EXPECT_EQ(err_, "");
      const std::string job = Read(out);
      EXPECT_THAT(job, HasSubstr("%%BeginFeature: *InputSlot Tray2\n"));
      std::string error;
      EXPECT_FALSE(Ghostscript(job, 10, &error).empty()) << error;
    }
  }
}

TEST_F(PsCommandTest, WhatKeepsAJobFromPrintingIsOneLineAndNoFile) {
  const std::string good = Put("good.pdf", pptest::MinimalPdf(false, 2));
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string error;
    bool spoolerFails = false;
    // clang-format off
  } cases[] = {
      {"damaged PDF", {Put("garbage.pdf", "%PDF-1.4\n%%garbage\n")}, kExitFailed,
       File("garbage.pdf") + ": damaged or not a PDF"},
      {"encrypted PDF", {Put("locked.pdf", pptest::MinimalPdf(true))}, kExitFailed,
       File("locked.pdf") + ": encrypted; it opens only with a password"},
      {"a layout the driver has not", {"--layout", "poster", good}, kExitUsage,
       "--layout poster is not offered on the PostScript road: the PostScript driver prints no "
       "posters"},
      {"pages per sheet the core does not lay out", {"--nup", "8", good}, kExitUsage,
       "unknown value '8' for --nup with --driver ps (one of: 1, 2, 4, 16)"},
      {"the vector mode", {"--mode", "vector", good}, kExitUsage,
       "--mode is a setting of the PCL XL driver; the PostScript driver has none"},
      {"the raster mode", {"--mode", "raster", good}, kExitUsage,
       "--mode is a setting of the PCL XL driver; the PostScript driver has none"},
      {"no page in the range", {"--pages", "5-", good}, kExitUsage, "--pages 5-: " + good + " has 2 pages"},
      {"the second tray without the optional tray", {"--tray", "tray2", good}, kExitUsage,
       "Paper Source: Tray 2 conflicts with Optional Paper Tray : Not Installed"},
      {"the spooler refuses the output", {good}, kExitFailed,
       // The plug-in holds the job to the end of the first page, where the
       // spooler's refusal surfaces.
       "the PostScript driver failed at the end of page 1: the rendering plug-in refused the job's output",
       true},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path out = files_ / "out.ps";
    std::vector<std::string> args = {"--driver", "ps", "-o", out.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    if (c.spoolerFails) ctl::SetWritePrinterFault({});
    EXPECT_EQ(Run(args), c.status);
    ctl::ClearWritePrinterFault();
    EXPECT_EQ(err_, "pdfprint: " + c.error + "\n");
    EXPECT_EQ(out_, "");
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_THAT(ctl::SpooledJobs(kPsPrinterName), ::testing::IsEmpty());
  }
}

}  // namespace
