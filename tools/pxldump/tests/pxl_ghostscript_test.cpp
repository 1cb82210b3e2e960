// The reader and checker on PCL XL streams that another program wrote: the
// system's PostScript interpreter with its PCL XL output devices. Skipped
// where the interpreter is not installed.
#include "host_tools.h"
#include "test_data.h"
#include "pxl_reader.h"
#include "pxl_render.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Two pages: text, an image mask, gray and colour fills, a dashed stroke, a
// gray and a colour image large enough for the devices to compress them.
// The devices draw the mask as an indexed image and leave its palette in
// force under the gray fill that follows.
constexpr const char* kProgram = R"(%!PS
/Helvetica findfont 24 scalefont setfont
72 720 moveto (Hello, PCL XL) show
gsave 400 620 translate 100 100 scale 8 8 true [8 0 0 8 0 0] {<00ff00ff00ff00ff>} imagemask grestore
0.5 setgray 100 500 200 100 rectfill
1 0 0 setrgbcolor newpath 300 300 moveto 400 450 lineto 500 300 lineto closepath fill
0 0 1 setrgbcolor 4 setlinewidth [12 6] 0 setdash newpath 72 200 moveto 540 260 lineto stroke
/row 240 string def
gsave 72 72 translate 200 100 scale
240 120 8 [240 0 0 120 0 0] { 0 1 239 { row exch dup 5 idiv 255 and put } for row } image
grestore
showpage
/crow 360 string def
gsave 100 100 translate 300 200 scale
120 80 8 [120 0 0 80 0 0] { 0 1 359 { crow exch dup 11 idiv 255 and put } for crow } false 3 colorimage
grestore
0 1 0 setrgbcolor 300 600 150 0 360 arc fill
showpage
)";

struct GsCase {
  const char* device;
  int compressMode;  // -1: the device's default
  const char* expectCompression;
};

void PrintTo(const GsCase& c, std::ostream* os) { *os << c.device << " " << c.compressMode; }

class Ghostscript : public testing::TestWithParam<GsCase> {
 protected:
  void SetUp() override {
    gs_ = vorn::testing::FindPostScriptInterpreter();
    if (gs_.empty()) GTEST_SKIP() << "gs is not installed";
    dir_ = fs::path(testing::TempDir()) / ("pxldump_gs_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "page.ps") << kProgram;
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  std::vector<std::uint8_t> Render(const GsCase& c) {
    fs::path out = dir_ / (std::string(c.device) + std::to_string(c.compressMode) + ".pxl");
    std::vector<std::string> options;
    if (c.compressMode >= 0) options.push_back("-dCompressMode=" + std::to_string(c.compressMode));
    EXPECT_EQ(vorn::testing::RunPostScript(gs_, c.device, dir_ / "page.ps", out, options), 0);
    return vorn::testing::ReadFileBytes(out);
  }

  std::string gs_;
  fs::path dir_;
};

TEST_P(Ghostscript, StreamReadsAndChecksClean) {
  const GsCase& c = GetParam();
  std::vector<std::uint8_t> bytes = Render(c);
  ASSERT_FALSE(bytes.empty());
  pxl::Job job = pxl::ReadJob(bytes);
  std::vector<pxl::Problem> problems = pxl::CheckJob(job, bytes);
  for (const pxl::Problem& p : problems) ADD_FAILURE() << p.offset << ": " << p.message;

  std::vector<std::string> ops = pxl::FormatOperators(job);
  ASSERT_GE(ops.size(), 4u);
  EXPECT_EQ(ops.front().rfind("BeginSession ", 0), 0u);
  EXPECT_EQ(ops.back(), "EndSession");
  auto count = [&](const std::string& prefix) {
    return std::count_if(ops.begin(), ops.end(),
                         [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
  };
  EXPECT_EQ(count("BeginPage "), 2);
  EXPECT_EQ(count("EndPage"), 2);
  EXPECT_GE(count("Text "), 1);
  EXPECT_GE(count("ReadImage "), 2);
  EXPECT_GE(count("ReadChar "), 1);
  if (c.expectCompression) {
    bool seen = std::any_of(ops.begin(), ops.end(), [&](const std::string& s) {
      return s.rfind("ReadImage ", 0) == 0 && s.find(c.expectCompression) != std::string::npos;
    });
    EXPECT_TRUE(seen) << c.expectCompression;
  }
  // The stream ends with EndSession followed by a UEL.
  ASSERT_FALSE(job.tokens.empty());
  EXPECT_EQ(job.tokens.back().kind, pxl::TokenKind::Uel);
}

// Every page is drawn as the stream asks, without a problem: the gray fill
// in its gray, not through the palette the image mask left.
TEST_P(Ghostscript, PagesDrawWithoutAProblem) {
  std::vector<std::uint8_t> bytes = Render(GetParam());
  ASSERT_FALSE(bytes.empty());
  pxl::RenderOptions options;
  options.dpi = 72;
  const pxl::Rendering r = pxl::RenderJob(bytes, options);
  for (const pxl::Problem& p : r.problems) ADD_FAILURE() << p.offset << ": " << p.message;
  ASSERT_EQ(r.pages.size(), 2u);
  // The middle of the gray fill, 200 points from the left and 550 from the
  // bottom.
  const pxl::RenderedPage& page = r.pages[0];
  const std::uint32_t gray = page.At(200, page.height - 550);
  for (int shift : {0, 8, 16})
    EXPECT_NEAR(static_cast<int>((gray >> shift) & 0xFF), 0x80, 3) << std::hex << gray;
}

// The same stream cut anywhere is never read past its end, and is reported.
TEST_P(Ghostscript, TruncatedStreamIsReported) {
  std::vector<std::uint8_t> bytes = Render(GetParam());
  ASSERT_GT(bytes.size(), 200u);
  for (std::size_t cut : {bytes.size() / 3, bytes.size() / 2, bytes.size() - 12}) {
    std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    pxl::Job job = pxl::ReadJob(part);
    EXPECT_FALSE(pxl::CheckJob(job, part).empty()) << "cut at " << cut;
  }
}

const GsCase kGsCases[] = {
    {"pxlcolor", -1, nullptr},
    {"pxlmono", -1, nullptr},
    {"pxlcolor", 1, "eRLECompression"},
    {"pxlmono", 1, "eRLECompression"},
    {"pxlcolor", 3, "eDeltaRowCompression"},
    {"pxlmono", 3, "eDeltaRowCompression"},
};

INSTANTIATE_TEST_SUITE_P(Devices, Ghostscript, testing::ValuesIn(kGsCases), [](const auto& test) {
  std::string mode =
      test.param.compressMode < 0 ? "default" : std::to_string(test.param.compressMode);
  return std::string(test.param.device) + "_mode" + mode;
});

}  // namespace
