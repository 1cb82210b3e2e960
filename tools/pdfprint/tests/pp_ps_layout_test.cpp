// The PostScript road's layouts: booklets the core imposes (pages in
// signature order, two a side, both sides) bound on the left or the
// right, and the scale of the driver's settings, each seen on paper in
// Ghostscript's render of the job; what does not go with them is one line.
#include "pp_fixture.h"

#include "pp_pdf_objects.h"
#include "pp_ps.h"

#include <host_tools.h>

#include <platform/control.h>

#include <gmock/gmock.h>

#include <map>

namespace {

using pptest::CommandTest;
using ::testing::HasSubstr;
using pptest::PagesPdf;
using pptest::PdfPage;
using vorn::testing::RunCommand;

// Ghostscript's sheets of the job's PostScript (between its PJL header and
// trailer) at `dpi`; empty with the reason in *error.
std::vector<vorn::testing::Picture> GhostscriptSheets(const std::filesystem::path& dir,
                                                      const std::string& job, int dpi,
                                                      std::string* error) {
  const size_t begin = job.find("%!PS-Adobe-3.0"), end = job.rfind("%%EOF\n");
  std::vector<vorn::testing::Picture> sheets;
  if (begin == std::string::npos || end == std::string::npos || end < begin) {
    *error = "no PostScript in the job";
    return sheets;
  }
  const std::filesystem::path ps = dir / "job.ps", out = dir / "gs";
  std::filesystem::remove_all(out);
  std::filesystem::create_directories(out);
  std::ofstream(ps, std::ios::binary) << job.substr(begin, end + 6 - begin);
  const vorn::testing::CommandRun gs =
      RunCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r" + std::to_string(dpi) +
                 " -sOutputFile='" + (out / "%d.ppm").string() + "' '" + ps.string() + "'");
  if (gs.status != 0) {
    *error = gs.output;
    return sheets;
  }
  for (int n = 1; std::filesystem::exists(out / (std::to_string(n) + ".ppm")); ++n)
    sheets.push_back(vorn::testing::ReadPpm(out / (std::to_string(n) + ".ppm")));
  return sheets;
}

char Colour(std::uint32_t pixel) {
  const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  return r > 200 && g < 60 && b < 60    ? 'r'
         : g > 200 && r < 60 && b < 60  ? 'g'
         : b > 200 && r < 60 && g < 60  ? 'b'
         : r > 200 && b > 200 && g < 60 ? 'm'
         : r < 60 && g < 60 && b < 60   ? 'k'
                                        : 'w';
}

// Where each colour lies on a sheet: its share of the sheet and its
// centre, as fractions of the sheet's width and height.
struct Area {
  double share = 0, x = 0, y = 0;
};
std::map<char, Area> Areas(const vorn::testing::Picture& sheet) {
  std::map<char, Area> areas;
  std::map<char, long long> counts;
  for (int y = 0; y < sheet.height; ++y)
    for (int x = 0; x < sheet.width; ++x) {
      const char c = Colour(sheet.At(x, y));
      if (c == 'w') continue;
      ++counts[c];
      areas[c].x += x + 0.5;
      areas[c].y += y + 0.5;
    }
  for (auto& [c, a] : areas) {
    a.x /= counts[c] * double(sheet.width);
    a.y /= counts[c] * double(sheet.height);
    a.share = counts[c] / double(sheet.width) / sheet.height;
  }
  return areas;
}

// A4 pages, each with the upper half in its colour, so that a page's
// place and the way its top points show on the sheet.
std::string TopHalvesPdf(const std::vector<std::string>& colours) {
  std::vector<PdfPage> pages;
  for (const std::string& colour : colours)
    pages.push_back({595, 842, colour + " rg 0 421 595 421 re f"});
  return PagesPdf(pages);
}

class PsLayoutTest : public CommandTest {};

// --layout booklet: five pages make a booklet of eight (three blank) on
// two sheets, four sides: the outer side of the first sheet holds page 8
// and page 1, its inner side pages 2 and 7, the second sheet pages 6 and
// 3, then 4 and 5. Each side is an A4 sheet turned, a page on each half
// (the rendering plug-in turns each side half round for the M640xe). Seen
// in Ghostscript's render of each side: where each page's upper half
// lies, as the centre of its colour. Flipped on the long edge (the
// booklet's default), the back sides are turned half round again, so that
// the sheet folds across the middle with every page upright: page 2 lies
// behind page 1, top to the same edge.
TEST_F(PsLayoutTest, BookletsArePrintedInSignatureOrderTwoPagesASide) {
  const std::string pdf =
      Put("five.pdf", TopHalvesPdf({"1 0 0", "0 1 0", "0 0 1", "0 0 0", "1 0 1"}));
  struct Page {
    char colour;
    double x, y;  // the centre of its upper half
  };
  // A page's upper half: on the lower or upper half of the sheet, its
  // top to the sheet's left or right.
  constexpr double kLeft = 0.25, kRight = 0.75, kUpper = 0.25, kLower = 0.75;
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* duplex;
    std::vector<std::vector<Page>> sides;
    // clang-format off
  } cases[] = {
      {"bound on the left", {}, "DuplexNoTumble",
       {{{'r', kRight, kLower}}, {{'g', kLeft, kLower}}, {{'b', kRight, kLower}},
        {{'k', kLeft, kLower}, {'m', kLeft, kUpper}}}},
      {"bound on the right", {"--binding", "right"}, "DuplexNoTumble",
       {{{'r', kRight, kUpper}}, {{'g', kLeft, kUpper}}, {{'b', kRight, kUpper}},
        {{'m', kLeft, kLower}, {'k', kLeft, kUpper}}}},
      {"bound on the left, asked so", {"--binding", "left", "--duplex", "long"}, "DuplexNoTumble",
       {{{'r', kRight, kLower}}, {{'g', kLeft, kLower}}, {{'b', kRight, kLower}},
        {{'k', kLeft, kLower}, {'m', kLeft, kUpper}}}},
      // Flipped on the short edge, the back sides need no turn of their own.
      {"flipped on the short edge", {"--duplex", "short"}, "DuplexTumble",
       {{{'r', kRight, kLower}}, {{'g', kRight, kUpper}}, {{'b', kRight, kLower}},
        {{'k', kRight, kUpper}, {'m', kRight, kLower}}}},
  };
  // clang-format on
  constexpr int kDpi = 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path out = files_ / "out.ps";
    std::vector<std::string> args = {"--driver", "ps",      "--paper", "a4",
                                     "--layout", "booklet", "-o",      out.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(pdf);
    ASSERT_EQ(Run(args), kExitPrinted) << err_;
    // The command counts the document's pages.
    EXPECT_THAT(out_, HasSubstr(out.string() + ": 5 pages, "));
    const std::string job = Read(out);
    // Two pages a sheet in the plug-in's header, both sides in the setup,
    // the core's sides in the document.
    EXPECT_THAT(job, HasSubstr("@PJL SET JOBATTR=\"@NLPP=N2\"\r\n"));
    EXPECT_THAT(job, HasSubstr(std::string("%%BeginFeature: *Duplex ") + c.duplex + "\n"));
    EXPECT_THAT(job, HasSubstr("%%Pages: 4\n"));
    std::string error;
    const auto sides = GhostscriptSheets(files_, job, kDpi, &error);
    ASSERT_EQ(sides.size(), c.sides.size()) << error;
    for (size_t i = 0; i < sides.size(); ++i) {
      SCOPED_TRACE("side " + std::to_string(i + 1));
      const std::map<char, Area> seen = Areas(sides[i]);
      EXPECT_EQ(seen.size(), c.sides[i].size()) << "blank pages stay blank";
      for (const Page& page : c.sides[i]) {
        SCOPED_TRACE(page.colour);
        ASSERT_EQ(seen.count(page.colour), 1u);
        const Area& a = seen.at(page.colour);
        // Half a page on a quarter of the sheet.
        EXPECT_NEAR(a.share, 0.25, 0.03);
        EXPECT_NEAR(a.x, page.x, 0.03);
        EXPECT_NEAR(a.y, page.y, 0.03);
      }
    }
  }
}

// The scale of the driver's settings (--scale): the pages come out that
// much smaller or larger from the paper's top-left corner, and a page the
// scale makes larger than the paper is not fitted back onto it. A page
// whose top-left quarter is red, on paper of its size: at 100 % the red
// is the sheet's top-left quarter; at 50 % a sixteenth in the corner; at
// 150 % three quarters of the sheet's width and height from its corner;
// at 200 % the whole sheet. Pages laid out several a sheet are scaled in
// their cells alike.
TEST_F(PsLayoutTest, TheScaleOfTheSettingsShowsOnPaper) {
  const std::string a4 =
      Put("quarter.pdf", PagesPdf({{595, 842, "1 0 0 rg 0 421 297.5 421 re f"}}));
  const std::string letter =
      Put("letter.pdf", PagesPdf({{612, 792, "1 0 0 rg 0 396 306 396 re f"}}));
  const struct {
    const char* name;
    std::vector<std::string> args;
    Area red;
    bool letter = false;  // a Letter page on Letter paper, else A4 on A4
    // clang-format off
  } cases[] = {
      {"100 %", {}, {0.25, 0.25, 0.25}},
      {"asked at 100 %", {"--scale", "100"}, {0.25, 0.25, 0.25}},
      {"50 %", {"--scale", "50"}, {1.0 / 16, 0.125, 0.125}},
      {"25 %", {"--scale", "25"}, {1.0 / 64, 0.0625, 0.0625}},
      {"200 %", {"--scale", "200", "--no-fit"}, {1.0, 0.5, 0.5}},
      {"200 % on Letter", {"--scale", "200"}, {1.0, 0.5, 0.5}, true},
      {"150 % on Letter", {"--scale", "150"}, {0.5625, 0.375, 0.375}, true},
      {"400 % on Letter", {"--scale", "400"}, {1.0, 0.5, 0.5}, true},
      {"150 % on A4", {"--scale", "150"}, {0.5625, 0.375, 0.375}},
      // The page scaled in its frame, the frame into the sheet's first
      // quarter.
      {"50 %, four pages a sheet", {"--scale", "50", "--nup", "4"}, {1.0 / 64, 0.0625, 0.0625}},
  };
  // clang-format on
  constexpr int kDpi = 24;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path out = files_ / "out.ps";
    std::vector<std::string> args = {
        "--driver", "ps", "-q", "--paper", c.letter ? "letter" : "a4", "-o", out.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(c.letter ? letter : a4);
    ASSERT_EQ(Run(args), kExitPrinted) << err_;
    std::string error;
    const auto sheets = GhostscriptSheets(files_, Read(out), kDpi, &error);
    ASSERT_EQ(sheets.size(), 1u) << error;
    const std::map<char, Area> seen = Areas(sheets[0]);
    ASSERT_EQ(seen.count('r'), 1u);
    const Area& red = seen.at('r');
    EXPECT_NEAR(red.share / c.red.share, 1.0, 0.1);
    EXPECT_NEAR(red.x, c.red.x, 0.02);
    EXPECT_NEAR(red.y, c.red.y, 0.02);
  }
}

TEST_F(PsLayoutTest, WhatDoesNotGoWithABookletOrTheScaleIsOneLineAndNoFile) {
  const std::string good = Put("good.pdf", pptest::MinimalPdf(false, 2));
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string error;
    // clang-format off
  } cases[] = {
      {"pages per sheet in a booklet", {"--driver", "ps", "--layout", "booklet", "--nup", "2"},
       "--nup cannot go with --layout booklet: a booklet has two pages a side"},
      {"a booklet on one side", {"--driver", "ps", "--layout", "booklet", "--duplex", "off"},
       "--duplex off cannot go with --layout booklet: a booklet is printed on both sides"},
      {"binding a 1-sided job", {"--driver", "ps", "--binding", "left"},
       "--binding binds nothing on a 1-sided job of the PostScript driver, which has no binding "
       "margin: it goes with --duplex or --layout booklet"},
      {"a booklet bound at the top", {"--driver", "ps", "--layout", "booklet", "--binding", "top"},
       "--binding top conflicts with --layout booklet: a booklet is bound on the left or the "
       "right"},
      {"bound at the top, flipped on the long edge",
       {"--driver", "ps", "--binding", "top", "--duplex", "long"},
       "--binding top conflicts with --duplex long: pages bound there turn on the sheet's short "
       "edge (--duplex short)"},
      {"a scale on the PCL XL road", {"--scale", "50"},
       "--scale is a setting of the PostScript driver; the PCL XL driver has none"},
      {"a scale out of the driver's range", {"--driver", "ps", "--scale", "24"},
       "bad value '24' for --scale (25 to 400; default: 100)"},
      {"a scale fitted to the paper", {"--driver", "ps", "--scale", "50", "--fit"},
       "--fit cannot go with --scale: the page is printed at the scale given"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path out = files_ / "out.ps";
    std::vector<std::string> args = {"-o", out.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(good);
    EXPECT_EQ(Run(args), kExitUsage);
    EXPECT_EQ(err_, "pdfprint: " + c.error + "\n");
    EXPECT_EQ(out_, "");
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

// --binding on a 2-sided job is the edge its sheets flip on, as on the PCL
// XL road: the top of a portrait page lies along the paper's short edge
// (tumbled), its left side along the long edge; a landscape page turns
// both.
TEST_F(PsLayoutTest, BindingFlipsA2SidedJobOnTheEdgeTheBoundSideLiesAlong) {
  const std::string pdf = Put("two.pdf", pptest::MinimalPdf(false, 2));
  const struct {
    std::vector<std::string> args;
    const char* duplex;
  } cases[] = {
      {{"--binding", "top", "--duplex", "short"}, "DuplexTumble"},
      {{"--duplex", "long", "--binding", "left"}, "DuplexNoTumble"},
      {{"--binding", "top", "--duplex", "long", "--orientation", "landscape"}, "DuplexNoTumble"},
      {{"--binding", "right", "--duplex", "short", "--orientation", "landscape"}, "DuplexTumble"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const std::filesystem::path out = files_ / "out.ps";
    std::vector<std::string> args = {"--driver", "ps", "-o", out.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(pdf);
    ASSERT_EQ(Run(args), kExitPrinted) << err_;
    EXPECT_THAT(Read(out), HasSubstr(std::string("%%BeginFeature: *Duplex ") + c.duplex + "\n"));
  }
}

}  // namespace
