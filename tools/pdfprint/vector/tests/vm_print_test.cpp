// Real PDFs printed in vector mode: each job passes pxldump's check, and
// its paths and images, put back on paper at 150 dpi, look as poppler's
// own render of the page (pdftoppm) does, but for anti-aliased edges.
#include "vm_fixture.h"
#include "vm_job_raster.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

using vmtest::VectorTest;

// PDFs that Debian packages ship; no one here wrote them.
constexpr const char* kTestPage = "/usr/share/cups/data/default-testpage.pdf";
constexpr const char* kForm = "/usr/share/cups/data/form_english.pdf";
constexpr const char* kColorManagement = "/usr/share/doc/ghostscript/GS9_Color_Management.pdf";

constexpr int kDpi = 150;

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB
};

// pdftoppm's render of 1-based page `page` at kDpi, or an empty picture.
Picture Reference(const std::string& pdf, int page, const std::filesystem::path& folder) {
  const std::filesystem::path out = folder / "reference";
  const std::string command = "pdftoppm -q -cropbox -singlefile -r " + std::to_string(kDpi) + " -f " +
                              std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf + "' '" +
                              out.string() + "'";
  Picture picture;
  if (std::system(command.c_str()) != 0) return picture;
  std::ifstream in(out.string() + ".ppm", std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> picture.width >> picture.height >> maxval;
  in.get();
  if (magic != "P6" || maxval != 255 || picture.width <= 0 || picture.height <= 0) return Picture{};
  std::vector<unsigned char> bytes(static_cast<size_t>(picture.width) * picture.height * 3);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in) return Picture{};
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  for (size_t i = 0; i < picture.pixels.size(); ++i)
    picture.pixels[i] = (bytes[3 * i] << 16) | (bytes[3 * i + 1] << 8) | bytes[3 * i + 2];
  return picture;
}

// Pixels whose colour differs by more than anti-aliasing does, and pixels
// compared, inside the part of the printable area the page covers.
struct Agreement {
  long long differing = 0;
  long long compared = 0;
};

Agreement Compare(const vmtest::RasterPage& printed, const Picture& reference, const PageGeometry& g) {
  // A pixel agrees when each of its channels lies between the least and
  // the most the other picture has around the same place (one pixel each
  // way), give or take kTolerance of 255: an edge smoothed one way and the
  // other falls a pixel apart and mixes its colours differently.
  constexpr int kTolerance = 40;
  const double scale = static_cast<double>(kDpi) / g.xDpi;
  const int left = static_cast<int>(std::ceil(g.offsetX * scale)) + 1;
  const int top = static_cast<int>(std::ceil(g.offsetY * scale)) + 1;
  const int right = std::min({static_cast<int>((g.offsetX + g.width) * scale) - 1, reference.width, printed.width});
  const int bottom =
      std::min({static_cast<int>((g.offsetY + g.height) * scale) - 1, reference.height, printed.height});
  auto ref = [&](int x, int y) { return reference.pixels[static_cast<size_t>(y) * reference.width + x]; };
  auto within = [&](std::uint32_t colour, int x, int y, bool inReference) {
    for (int shift : {0, 8, 16}) {
      int least = 255, most = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = std::clamp(x + dx, left, right - 1), ny = std::clamp(y + dy, top, bottom - 1);
          const int v = static_cast<int>(((inReference ? ref(nx, ny) : printed.At(nx, ny)) >> shift) & 0xFF);
          least = std::min(least, v);
          most = std::max(most, v);
        }
      const int mine = static_cast<int>((colour >> shift) & 0xFF);
      if (mine < least - kTolerance || mine > most + kTolerance) return false;
    }
    return true;
  };
  Agreement a;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      ++a.compared;
      if (!within(printed.At(x, y), x, y, true) || !within(ref(x, y), x, y, false)) ++a.differing;
    }
  }
  return a;
}

TEST_F(VectorTest, RealPdfsLookAsPopplerRendersThem) {
  const struct {
    const char* pdf;
    std::vector<std::string> options;
    std::vector<int> pages;  // 1-based pages printed
  } cases[] = {
      {PDFPRINT_SAMPLE, {}, {1, 2}},
      {kTestPage, {}, {1}},
      {kForm, {}, {1}},
      {kColorManagement, {"--pages", "1-2"}, {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pdf);
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--mode", "vector", "--compression", "lossless"});
    const JobResult job = Print(c.pdf, options);
    ASSERT_EQ(job.error, "");
    EXPECT_EQ(job.pages, static_cast<int>(c.pages.size()));
    EXPECT_THAT(Problems(job.bytes), ::testing::IsEmpty());
    const PageGeometry& g = job.geometry;
    const vmtest::RasterJob printed =
        vmtest::RasteriseJob(job.bytes, g.paperWidth, g.paperHeight, static_cast<double>(kDpi) / g.xDpi);
    EXPECT_THAT(printed.problems, ::testing::IsEmpty());
    ASSERT_EQ(printed.pages.size(), c.pages.size());
    for (size_t i = 0; i < c.pages.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "page " << c.pages[i]);
      // Drawn as paths, not as one image of the page.
      EXPECT_GT(printed.pages[i].paths, 0);
      const Picture reference = Reference(c.pdf, c.pages[i], Root());
      ASSERT_GT(reference.width, 0);
      const Agreement a = Compare(printed.pages[i], reference, g);
      ASSERT_GT(a.compared, 0);
      // Edges anti-aliased one way and the other differ; nothing else may.
      EXPECT_LT(static_cast<double>(a.differing) / a.compared, 0.005)
          << a.differing << " of " << a.compared << " pixels differ";
      if (const char* dump = std::getenv("VM_DUMP_FOLDER")) {
        std::ofstream out(std::string(dump) + "/" + std::filesystem::path(c.pdf).stem().string() + "-" +
                              std::to_string(c.pages[i]) + ".ppm",
                          std::ios::binary);
        out << "P6\n" << printed.pages[i].width << " " << printed.pages[i].height << "\n255\n";
        for (std::uint32_t p : printed.pages[i].pixels) out.put(char(p >> 16)).put(char(p >> 8)).put(char(p));
      }
    }
  }
}

}  // namespace
