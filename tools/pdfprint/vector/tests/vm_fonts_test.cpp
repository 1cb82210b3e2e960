// Fonts made ready for GDI: an installed TrueType font renamed and
// stripped of its hinting, the same font lying about its glyph count or
// cut short, and a Type 1 font rebuilt as TrueType; each result read back
// with FreeType as the platform reads it.
#include "vm_fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_BBOX_H

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A big-endian table directory lookup of the file: the table's offset.
size_t TableAt(const Bytes& f, const char* tag) {
  const size_t n = static_cast<size_t>(f[4] << 8 | f[5]);
  for (size_t i = 0; i < n; ++i) {
    const size_t r = 12 + 16 * i;
    if (std::string(f.begin() + static_cast<std::ptrdiff_t>(r), f.begin() + static_cast<std::ptrdiff_t>(r) + 4) == tag)
      return static_cast<size_t>(f[r + 8]) << 24 | f[r + 9] << 16 | f[r + 10] << 8 | f[r + 11];
  }
  return 0;
}

struct Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  explicit Face(const Bytes& file) {
    FT_Init_FreeType(&library);
    if (FT_New_Memory_Face(library, file.data(), static_cast<FT_Long>(file.size()), 0, &face) != 0) face = nullptr;
  }
  ~Face() {
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
  }
  // Points of a glyph's outline, unscaled; -1 when it does not load.
  int Points(unsigned glyph) const {
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return -1;
    return face->glyph->outline.n_points;
  }
  // A glyph's outline, unscaled: its contours' points, on the curve or not.
  struct Point {
    long x, y;
    bool on;
    bool operator==(const Point&) const = default;
  };
  std::vector<std::vector<Point>> Outline(unsigned glyph) const {
    std::vector<std::vector<Point>> contours;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return contours;
    const FT_Outline& o = face->glyph->outline;
    for (int c = 0, first = 0; c < o.n_contours; first = o.contours[c++] + 1) {
      contours.emplace_back();
      for (int i = first; i <= o.contours[c]; ++i)
        contours.back().push_back({o.points[i].x, o.points[i].y, (o.tags[i] & 1) != 0});
      // A closing point on the start is the same contour.
      if (contours.back().size() > 1 && contours.back().back() == contours.back().front())
        contours.back().pop_back();
    }
    return contours;
  }
};

TEST(VmFonts, TrueTypeRenamedWithoutHinting) {
  const Bytes original = ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  if (original.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  const auto named = vm_NameTrueType(original, "PdfText1-7-0");
  ASSERT_TRUE(named.has_value());
  Face face(named->file);
  ASSERT_NE(face.face, nullptr);
  EXPECT_STREQ(face.face->family_name, "PdfText1-7-0");
  EXPECT_EQ(named->glyphs, static_cast<unsigned>(face.face->num_glyphs));
  for (const char* hinting : {"fpgm", "prep", "cvt "}) EXPECT_EQ(TableAt(named->file, hinting), 0u) << hinting;
  EXPECT_LT(named->file.size(), original.size());
  // The outlines are those of the original.
  Face before(original);
  for (unsigned glyph : {36u, 68u, 100u}) EXPECT_EQ(face.Points(glyph), before.Points(glyph)) << glyph;
  // The space (glyph 3) is known to draw nothing; letters are not.
  ASSERT_EQ(named->blank.size(), named->glyphs);
  EXPECT_TRUE(named->blank[3]);
  EXPECT_FALSE(named->blank[36]);
}

TEST(VmFonts, LyingOrCutFontsGiveOnlyTheGlyphsTheyHold) {
  const Bytes original = ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  if (original.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  const auto honest = vm_NameTrueType(original, "A-1-0");
  ASSERT_TRUE(honest.has_value());
  Bytes lying = original;
  const size_t maxp = TableAt(lying, "maxp");
  lying[maxp + 4] = lying[maxp + 5] = 0xFF;  // 65535 glyphs claimed
  const auto named = vm_NameTrueType(lying, "A-2-0");
  ASSERT_TRUE(named.has_value());
  EXPECT_EQ(named->glyphs, honest->glyphs) << "cut to the entries of loca";
  const struct {
    const char* name;
    Bytes file;
  } refused[] = {
      {"cut in its directory", Bytes(original.begin(), original.begin() + 40)},
      {"four bytes", Bytes(original.begin(), original.begin() + 4)},
      {"empty", Bytes{}},
  };
  for (const auto& c : refused) EXPECT_FALSE(vm_NameTrueType(c.file, "A-3-0").has_value()) << c.name;
  // Cut after the directory: the tables past the end are left out, so the
  // font lacks what a TrueType font needs.
  EXPECT_FALSE(vm_NameTrueType(Bytes(original.begin(), original.begin() + 1000), "A-4-0").has_value());
}

TEST(VmFonts, Type1RebuiltAsTrueType) {
  const Bytes type1 = ReadFile("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1");
  if (type1.empty()) GTEST_SKIP() << "the URW fonts are not installed";
  std::vector<std::string> names(256);
  names['A'] = "A";
  names['o'] = "o";
  names['x'] = "no-such-glyph";
  const auto rebuilt = vm_TrueTypeFromOutlines(type1, names, "PdfText2-9-0");
  ASSERT_TRUE(rebuilt.has_value());
  EXPECT_EQ(rebuilt->glyphs, 257u);
  Face face(rebuilt->file);
  ASSERT_NE(face.face, nullptr);
  EXPECT_STREQ(face.face->family_name, "PdfText2-9-0");
  EXPECT_EQ(face.face->num_glyphs, 257);
  EXPECT_GT(face.Points(1 + 'A'), 3);
  EXPECT_GT(face.Points(1 + 'o'), 8) << "curves become quadratic points";
  EXPECT_EQ(face.Points(1 + 'x'), 0) << "a name the font lacks draws nothing";
  EXPECT_EQ(face.Points(1 + 'B'), 0) << "a code without a name draws nothing";
  EXPECT_TRUE(rebuilt->blank[1 + 'B']);
  EXPECT_FALSE(rebuilt->blank[1 + 'A']);
  EXPECT_FALSE(vm_TrueTypeFromOutlines(Bytes(type1.begin(), type1.begin() + 100), names, "B-1-0"));
}

// The rebuilt glyphs are written in TrueType's short forms (steps of none,
// one or two bytes, repeated flags): read back, a glyph of straight sides
// has the Type 1 glyph's very points, and curved ones keep its extent.
TEST(VmFonts, RebuiltGlyphsKeepTheirPoints) {
  const Bytes type1 = ReadFile("/usr/share/fonts/type1/urw-base35/NimbusSans-Bold.t1");
  if (type1.empty()) GTEST_SKIP() << "the URW fonts are not installed";
  const std::string straight = "AEFHIKLMNTVWXYZklvwxz4";
  const std::string curved = "BOSQaegos1@&%";
  std::vector<std::string> names(256);
  for (char c : straight + curved) names[static_cast<unsigned char>(c)] = std::string(1, c);
  for (const auto& [c, name] : {std::pair{'@', "at"}, {'&', "ampersand"}, {'%', "percent"},
                                {'1', "one"}, {'4', "four"}})
    names[static_cast<unsigned char>(c)] = name;
  const auto rebuilt = vm_TrueTypeFromOutlines(type1, names, "PdfText2-9-1");
  ASSERT_TRUE(rebuilt.has_value());
  const Face original(type1), copy(rebuilt->file);
  ASSERT_NE(original.face, nullptr);
  ASSERT_NE(copy.face, nullptr);
  for (char c : straight) {
    const unsigned code = static_cast<unsigned char>(c);
    const unsigned index = FT_Get_Name_Index(original.face, names[code].data());
    const auto want = original.Outline(index);
    ASSERT_FALSE(want.empty()) << c;
    EXPECT_EQ(copy.Outline(1 + code), want) << c;
  }
  for (char c : curved) {
    const unsigned code = static_cast<unsigned char>(c);
    FT_BBox want{}, got{};
    ASSERT_EQ(FT_Load_Glyph(original.face, FT_Get_Name_Index(original.face, names[code].data()),
                            FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
    FT_Outline_Get_BBox(&original.face->glyph->outline, &want);
    ASSERT_EQ(FT_Load_Glyph(copy.face, 1 + code, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
    FT_Outline_Get_BBox(&copy.face->glyph->outline, &got);
    EXPECT_NEAR(got.xMin, want.xMin, 1) << c;
    EXPECT_NEAR(got.yMin, want.yMin, 1) << c;
    EXPECT_NEAR(got.xMax, want.xMax, 1) << c;
    EXPECT_NEAR(got.yMax, want.yMax, 1) << c;
  }
}

}  // namespace
