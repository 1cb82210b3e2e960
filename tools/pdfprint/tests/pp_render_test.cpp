// The band renderer: the rows of an image that a band can show, and bands
// that draw only those rows coming out as the image drawn whole.
#include "pp_fixture.h"

#include "pp_pdf.h"
#include "pp_render.h"

#include <GlobalParams.h>
#include <PDFDoc.h>
#include <goo/GooString.h>
#include <splash/SplashBitmap.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(VisibleImageRowsTest, RowsTheBoxCanShowWithTheirMargin) {
  // An image of 100 rows placed 1000 device pixels high from y = 0 (its
  // first row at the top: ten device rows a row); the box is 500 wide.
  const double upright[6] = {500, 0, 0, -1000, 0, 1000};
  // The same turned a quarter: its rows run from right to left.
  const double turned[6] = {0, 500, 1000, 0, 0, 0};
  const struct {
    const char* name;
    const double* ctm;
    double yMin, yMax;
    bool mapped;
    ImageRows rows;
  } cases[] = {
      {"the whole image", upright, 0, 1000, true, {0, 100}},
      {"a band in its middle", upright, 400, 500, true, {37, 53}},
      {"a band at its top", upright, 0, 100, true, {0, 13}},
      {"a band below it", upright, 1100, 1200, true, {100, 100}},
      {"a band above it", upright, -300, -100, true, {0, 0}},
      {"turned, a band across its rows", turned, 0, 100, true, {47, 100}},
      {"flat: no area", nullptr, 0, 100, false, {0, 0}},
  };
  const double flat[6] = {500, 0, 0, 0, 0, 0};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImageRows rows{-1, -1};
    EXPECT_EQ(pp_VisibleImageRows(c.ctm ? c.ctm : flat, 100, 0, c.yMin, 500, c.yMax, rows),
              c.mapped);
    EXPECT_EQ(rows.first, c.rows.first);
    EXPECT_EQ(rows.end, c.rows.end);
  }
}

std::string Stream(const std::string& dict, const std::string& bytes) {
  return "<< " + dict + " /Length " + std::to_string(bytes.size()) + " >>\nstream\n" + bytes +
         "\nendstream";
}

// Image bytes with sharp edges everywhere: stripes of every width, so
// that a row drawn one device row off, or scaled differently, shows.
std::string Pattern(int width, int height, int components, int bits) {
  const size_t rowBytes = (static_cast<size_t>(width) * components * bits + 7) / 8;
  std::string bytes(rowBytes * static_cast<size_t>(height), '\0');
  for (int y = 0; y < height; ++y)
    for (size_t i = 0; i < rowBytes; ++i)
      bytes[static_cast<size_t>(y) * rowBytes + i] =
          static_cast<char>(((y / 3) * 37 + static_cast<int>(i) * 11 + (y * y) % 7) & 0xFF);
  return bytes;
}

struct ImageCase {
  const char* name;
  const char* placement;  // the cm that places the unit square
  const char* space;
  int components, bits, width, height;
  bool interpolate;
  int tolerance;  // largest difference in a colour channel
};

// A 300 x 700 point page with the image of `c` on it.
std::string ImagePdf(const ImageCase& c) {
  const std::string content = std::string("q ") + c.placement + " cm /Im Do Q";
  return pptest::PdfOfObjects(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 700] /Contents 4 0 R"
       " /Resources << /XObject << /Im 5 0 R >> >> >>",
       Stream("", content),
       Stream("/Type /XObject /Subtype /Image /Width " + std::to_string(c.width) + " /Height " +
                  std::to_string(c.height) + " /ColorSpace " + c.space +
                  " /BitsPerComponent " + std::to_string(c.bits) +
                  (c.interpolate ? " /Interpolate true" : ""),
              Pattern(c.width, c.height, c.components, c.bits))});
}

// The page rendered at 200 dpi in bands `band` rows high, as 0xRRGGBB.
std::vector<std::uint32_t> Render(PdfDocument& pdf, int band, int& width, int& height) {
  EXPECT_TRUE(pdf.PageSize(0, 200, 200, width, height));
  std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height);
  for (int top = 0; top < height; top += band) {
    const int rows = std::min(band, height - top);
    PixelRows got;
    if (!pdf.RenderBand(0, 200, 200, 0, 0, top, width, rows, got)) {
      ADD_FAILURE() << "band at " << top << " not rendered";
      return {};
    }
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < width; ++x)
        pixels[static_cast<size_t>(top + y) * width + x] =
            reinterpret_cast<const std::uint32_t*>(got.data + static_cast<size_t>(y) * got.stride)[x] &
            0xFFFFFF;
  }
  return pixels;
}

int Difference(std::uint32_t a, std::uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 24; shift += 8)
    most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                   static_cast<int>((b >> shift) & 0xFF)));
  return most;
}

class BandImageTest : public pptest::CommandTest {};

// Tall images rendered in bands far shorter than they are, against the
// page rendered in one piece (where every image is drawn whole). Images
// scaled up smoothly come out as the scaler makes them whole but for the
// last bit of its running sums; any other is drawn whole in every band.
TEST_F(BandImageTest, BandsDrawImagesAsTheWholeImage) {
  // The page is 556 x 1944 pixels at 200 dpi, the image 694 x 1667.
  const char* upright = "250 0 0 600 20 50";
  const ImageCase cases[] = {
      {"scaled up, bilinear", upright, "/DeviceRGB", 3, 8, 300, 700, false, 1},
      {"scaled up six times, smoothing asked for", upright, "/DeviceGray", 1, 8, 120, 280, true, 1},
      {"one bit, rows padded", upright, "/DeviceGray", 1, 1, 301, 600, false, 1},
      {"scaled up six times, not smoothed", upright, "/DeviceRGB", 3, 8, 120, 280, false, 0},
      {"scaled down", upright, "/DeviceGray", 1, 8, 900, 2500, false, 0},
      {"upside down", "250 0 0 -600 20 650", "/DeviceRGB", 3, 8, 300, 700, false, 0},
      {"turned a quarter", "0 600 -250 0 270 50", "/DeviceRGB", 3, 8, 700, 300, false, 0},
  };
  for (const ImageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Put("image.pdf", ImagePdf(c));
    PdfOpenResult whole = PdfDocument::Open(path), banded = PdfDocument::Open(path);
    ASSERT_NE(whole.document, nullptr);
    ASSERT_NE(banded.document, nullptr);
    int width = 0, height = 0;
    const std::vector<std::uint32_t> expected = Render(*whole.document, 1 << 20, width, height);
    const std::vector<std::uint32_t> got = Render(*banded.document, 61, width, height);
    ASSERT_EQ(got.size(), expected.size());
    long long differ = 0;
    int most = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      const int d = Difference(got[i], expected[i]);
      if (d > 0) ++differ;
      most = std::max(most, d);
    }
    EXPECT_LE(most, c.tolerance) << differ << " pixels differ";
    // Something was drawn: the image is not lost.
    EXPECT_GT(std::count_if(got.begin(), got.end(), [](std::uint32_t p) { return p != 0xFFFFFF; }),
              static_cast<long>(got.size() / 3));
  }
}

// A page of what leaves pixels neither untouched nor opaque: fills at a
// third, at half (multiplied) and at nearly no opacity, overlapping each
// other and opaque ink, and a fill under a soft mask.
std::string TransparentPdf() {
  const std::string content =
      "0 0 0 rg 10 10 30 180 re f "
      "/Third gs 1 0 0 rg 20 20 160 40 re f 0 0 1 rg 20 40 160 40 re f "
      "/Half gs 0 0.5 0 rg 5 100 120 50 re f /Faint gs 0.2 0.4 0.6 rg 60 60 120 120 re f "
      "/Masked gs 1 1 0 rg 100 5 90 90 re f";
  const std::string mask = "0.3 g 0 0 200 200 re f 0.8 g 50 50 50 50 re f";
  return pptest::PdfOfObjects(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources"
       " << /ExtGState << /Third << /ca 0.33 >> /Half << /ca 0.5 /BM /Multiply >>"
       " /Faint << /ca 0.02 >> /Masked << /ca 1 /SMask << /S /Luminosity /G 5 0 R >> >> >> >> >>",
       Stream("", content),
       Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency"
              " /CS /DeviceRGB >>",
              mask)});
}

// A page of text in an embedded font whose descriptor claims a box
// smaller than its glyphs: small and large, turned, widened, raised,
// upside down, and crossing every band's edges.
std::string TextPdf() {
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  const std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string content = "BT /F 9 Tf 10 185 Td (small text at the top edge of the page) Tj ET ";
  for (int y = 20; y < 180; y += 23)
    content += "BT /F 31 Tf 5 " + std::to_string(y) + " Td (Hgjy" + std::to_string(y) + ") Tj ET ";
  content +=
      "BT /F 24 Tf 0.87 0.5 -0.5 0.87 120 20 Tm (Turned) Tj ET "
      "BT /F 14 Tf 150 Tz 5 Ts 100 100 Td (Wide) Tj ET "
      "BT /F 60 Tf 1 0 0 -1 130 190 Tm (W) Tj ET";
  return pptest::PdfOfObjects(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources"
       " << /Font << /F << /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 32"
       " /LastChar 126 /Encoding /WinAnsiEncoding /FontDescriptor 5 0 R >> >> >> >>",
       Stream("", content),
       "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [0 0 500 700]"
       " /ItalicAngle 0 /Ascent 700 /Descent 0 /CapHeight 700 /StemV 80 /FontFile2 6 0 R >>",
       Stream("/Length1 " + std::to_string(font.size()), font)});
}

// Whether any channel of `pixel` is neither 0 nor 255.
bool Blended(std::uint32_t pixel) {
  for (int shift = 0; shift < 24; shift += 8) {
    const unsigned channel = (pixel >> shift) & 0xFF;
    if (channel != 0 && channel != 0xFF) return true;
  }
  return false;
}

// Pages rendered by the band renderer pixel for pixel as poppler's own
// renderer renders them, in bands and whole: put on white the same way,
// and no glyph that reaches into a band left out.
TEST_F(BandImageTest, BandsAsPopplersOwnRenderer) {
  const struct {
    const char* name;
    std::string pdf;
    long long blended, ink;  // at least this many pixels of each
  } cases[] = {
      {"transparency", TransparentPdf(), 1000, 10000},
      {"text", TextPdf(), 0, 3000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Put("page.pdf", c.pdf);
    // poppler's settings, made with the first document and dropped with
    // the last.
    const PdfOpenResult opened = PdfDocument::Open(path);
    ASSERT_NE(opened.document, nullptr);
    PDFDoc doc(std::make_unique<GooString>(path));
    ASSERT_TRUE(doc.isOk());
    SplashColor white = {255, 255, 255, 255};
    SplashOutputDev own(splashModeXBGR8, 4, false, white);
    BandRenderer band;
    SplashOutputDev* const renderers[] = {&own, &band};
    for (SplashOutputDev* out : renderers) {
      out->setFontAntialias(false);
      out->setVectorAntialias(false);
      out->setFreeTypeHinting(false, false);
      out->startDoc(&doc);
    }
    for (const int rows : {200, 37, 8}) {
      SCOPED_TRACE(::testing::Message() << "bands of " << rows << " rows");
      long long differ = 0, blended = 0, ink = 0;
      for (int top = 0; top < 200; top += rows) {
        const int h = std::min(rows, 200 - top);
        std::vector<std::uint32_t> expected;
        for (SplashOutputDev* out : renderers) {
          doc.displayPageSlice(out, 1, 72, 72, 0, false, true, true, 0, top, 200, h);
          SplashBitmap* bitmap = out->getBitmap();
          ASSERT_EQ(bitmap->getHeight(), h);
          for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                bitmap->getDataPtr() + static_cast<size_t>(y) * bitmap->getRowSize());
            for (int x = 0; x < 200; ++x) {
              const std::uint32_t pixel = row[x] & 0xFFFFFF;
              if (out == &own) {
                expected.push_back(pixel);
                if (Blended(pixel)) ++blended;
                if (pixel != 0xFFFFFF) ++ink;
              } else if (pixel != expected[static_cast<size_t>(y) * 200 + x]) {
                ++differ;
              }
            }
          }
        }
      }
      EXPECT_EQ(differ, 0);
      EXPECT_GE(blended, c.blended);
      EXPECT_GE(ink, c.ink);
    }
  }
}

}  // namespace
