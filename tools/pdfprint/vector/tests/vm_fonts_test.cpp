// Fonts made ready for GDI: an installed TrueType font renamed and
// stripped of its hinting, the same font lying about its glyph count or
// cut short, and a Type 1 font rebuilt as TrueType; each result read back
// with FreeType as the platform reads it.
#include "vm_fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H

#include <gtest/gtest.h>
#include <test_data.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

using vorn::testing::ReadFileBytes;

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
};

TEST(VmFonts, TrueTypeRenamedWithoutHinting) {
  const Bytes original = ReadFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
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
  const Bytes original = ReadFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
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
  const Bytes type1 = ReadFileBytes("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1");
  if (type1.empty()) GTEST_SKIP() << "the URW fonts are not installed";
  std::vector<std::string> names(256);
  names['A'] = "A";
  names['o'] = "o";
  names['x'] = "no-such-glyph";
  names[' '] = "space";
  names[0xC1] = "A";  // a second code of the same glyph
  const auto rebuilt = vm_TrueTypeFromOutlines(type1, names, "PdfText2-9-0");
  ASSERT_TRUE(rebuilt.has_value());
  Face face(rebuilt->file);
  ASSERT_NE(face.face, nullptr);
  EXPECT_STREQ(face.face->family_name, "PdfText2-9-0");
  // .notdef, A and o: only glyphs with ink are in the font, each once (the
  // driver sends the metrics of every glyph with each page).
  EXPECT_EQ(rebuilt->glyphs, 3u);
  EXPECT_EQ(face.face->num_glyphs, 3);
  ASSERT_EQ(rebuilt->slotGlyph.size(), 256u);
  const unsigned a = rebuilt->slotGlyph['A'], o = rebuilt->slotGlyph['o'];
  EXPECT_GT(face.Points(a), 3);
  EXPECT_GT(face.Points(o), 8) << "curves become quadratic points";
  EXPECT_EQ(rebuilt->slotGlyph[0xC1], a);
  for (unsigned char c : {'x', 'B', ' '}) {
    EXPECT_EQ(rebuilt->slotGlyph[c], 0u) << c << ": draws nothing, as .notdef";
  }
  EXPECT_EQ(face.Points(0), 0);
  EXPECT_TRUE(rebuilt->blank[0]);
  EXPECT_FALSE(rebuilt->blank[a]);
  EXPECT_FALSE(vm_TrueTypeFromOutlines(Bytes(type1.begin(), type1.begin() + 100), names, "B-1-0"));
}

// The contours of a loaded glyph, a closing point on the start left out.
std::vector<std::vector<std::pair<long, long>>> Contours(const FT_Outline& outline) {
  std::vector<std::vector<std::pair<long, long>>> out;
  int first = 0;
  for (int c = 0; c < outline.n_contours; ++c) {
    std::vector<std::pair<long, long>> contour;
    for (int p = first; p <= outline.contours[c]; ++p) contour.emplace_back(outline.points[p].x, outline.points[p].y);
    if (contour.size() > 1 && contour.back() == contour.front()) contour.pop_back();
    out.push_back(std::move(contour));
    first = outline.contours[c] + 1;
  }
  return out;
}

// The loaded glyph's outline as points along it, 32 to a segment, contours
// apart.
std::vector<std::pair<double, double>> Trace(const FT_Outline& outline) {
  struct Walk {
    std::vector<std::pair<double, double>> points;
    double x = 0, y = 0;
    void To(double x1, double y1, double cx1, double cy1, double cx2, double cy2) {
      for (int i = 1; i <= 32; ++i) {
        const double t = i / 32.0, u = 1 - t;
        points.emplace_back(u * u * u * x + 3 * u * u * t * cx1 + 3 * u * t * t * cx2 + t * t * t * x1,
                            u * u * u * y + 3 * u * u * t * cy1 + 3 * u * t * t * cy2 + t * t * t * y1);
      }
      x = x1, y = y1;
    }
  } walk;
  const FT_Outline_Funcs funcs{
      [](const FT_Vector* to, void* w) {
        auto& k = *static_cast<Walk*>(w);
        if (!k.points.empty()) k.points.emplace_back(NAN, NAN);  // no line between contours
        k.x = double(to->x), k.y = double(to->y);
        k.points.emplace_back(k.x, k.y);
        return 0;
      },
      [](const FT_Vector* to, void* w) {
        auto& k = *static_cast<Walk*>(w);
        k.To(double(to->x), double(to->y), k.x + (to->x - k.x) / 3, k.y + (to->y - k.y) / 3,
             k.x + (to->x - k.x) * 2 / 3, k.y + (to->y - k.y) * 2 / 3);
        return 0;
      },
      [](const FT_Vector* c, const FT_Vector* to, void* w) {
        auto& k = *static_cast<Walk*>(w);
        k.To(double(to->x), double(to->y), k.x + 2 * (c->x - k.x) / 3, k.y + 2 * (c->y - k.y) / 3,
             to->x + 2 * (c->x - to->x) / 3.0, to->y + 2 * (c->y - to->y) / 3.0);
        return 0;
      },
      [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* w) {
        static_cast<Walk*>(w)->To(double(to->x), double(to->y), double(c1->x), double(c1->y),
                                  double(c2->x), double(c2->y));
        return 0;
      },
      0, 0};
  FT_Outline copy = outline;
  FT_Outline_Decompose(&copy, &funcs, &walk);
  return walk.points;
}

// The farthest any point of `a` lies from the line through `b`'s points.
double Farthest(const std::vector<std::pair<double, double>>& a,
                const std::vector<std::pair<double, double>>& b) {
  double farthest = 0;
  for (auto [x, y] : a) {
    if (std::isnan(x)) continue;
    double nearest = 1e300;
    for (size_t i = 0; i + 1 < b.size(); ++i) {
      const auto [x0, y0] = b[i];
      const auto [x1, y1] = b[i + 1];
      if (std::isnan(x0) || std::isnan(x1)) continue;
      const double dx = x1 - x0, dy = y1 - y0, l = dx * dx + dy * dy;
      const double t = l > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / l, 0.0, 1.0) : 0;
      nearest = std::min(nearest, std::hypot(x - x0 - t * dx, y - y0 - t * dy));
    }
    farthest = std::max(farthest, nearest);
  }
  return farthest;
}

// Glyph coordinates go in TrueType's short forms (one byte a step, none
// for no step, repeated flags) and curves as quadratics whose joins are
// implied where that keeps to the outline: rebuilt glyphs of straight
// sides read back point for point as the original's (FreeType places an
// outline by its left side bearing, as a printer's scaler does: a bearing
// other than the outline's least x moves it); curved ones stay
// within a unit (of 1000 to the em) of the original's curves, in fewer
// points than two per quadratic and fewer than three bytes a point (a
// flag and two 16-bit steps would be five).
TEST(VmFonts, RebuiltGlyphsReadBackAsTheirOutlinesInShortForms) {
  const Bytes type1 = ReadFileBytes("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1");
  if (type1.empty()) GTEST_SKIP() << "the URW fonts are not installed";
  Face original(type1);
  ASSERT_NE(original.face, nullptr);
  const struct {
    const char* name;
    bool straight;  // lines only: the points are the original's
  } glyphs[] = {{"H", true}, {"M", true}, {"Z", true}, {"emdash", true}, {"S", false}, {"at", false}};
  std::vector<std::string> names;
  for (const auto& g : glyphs) names.emplace_back(g.name);
  const auto rebuilt = vm_TrueTypeFromOutlines(type1, names, "PdfText3-1-0");
  ASSERT_TRUE(rebuilt.has_value());
  Face face(rebuilt->file);
  ASSERT_NE(face.face, nullptr);
  const Bytes& f = rebuilt->file;
  const size_t loca = TableAt(f, "loca");
  auto u32 = [&](size_t at) { return size_t{f[at]} << 24 | size_t{f[at + 1]} << 16 | size_t{f[at + 2]} << 8 | f[at + 3]; };
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const unsigned glyph = rebuilt->slotGlyph[i];
    ASSERT_NE(glyph, 0u);
    ASSERT_EQ(FT_Load_Glyph(face.face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
    const FT_Outline& mine = face.face->glyph->outline;
    const auto contours = Contours(mine);
    const FT_UInt index = FT_Get_Name_Index(original.face, const_cast<char*>(names[i].c_str()));
    ASSERT_EQ(FT_Load_Glyph(original.face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
    if (glyphs[i].straight) {
      EXPECT_EQ(contours, Contours(original.face->glyph->outline));
    } else {
      const size_t bytes = u32(loca + 4 * (glyph + 1)) - u32(loca + 4 * glyph);
      const size_t header = 10 + 2 * static_cast<size_t>(mine.n_contours) + 2;
      EXPECT_LT(bytes, header + 3 * static_cast<size_t>(mine.n_points) + 4);
      EXPECT_GT(mine.n_points, 20);
      int on = 0;
      for (int p = 0; p < mine.n_points; ++p) on += mine.tags[p] & 1;
      EXPECT_LT(2 * on, mine.n_points) << "joins implied";
      const auto traced = Trace(mine), expected = Trace(original.face->glyph->outline);
      EXPECT_LT(Farthest(traced, expected), 1.0);
      EXPECT_LT(Farthest(expected, traced), 1.0);
    }
  }
}

}  // namespace
