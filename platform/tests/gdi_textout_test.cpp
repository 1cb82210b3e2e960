// Text on a printer context reaching the recording driver's DrvTextOut
// with real STROBJ and FONTOBJ (glyphs, positions, flags, font, transform,
// opaque rectangle and clip), the engine's fallbacks when the driver does
// not take text, glyph outlines compared with FreeType's, and bad input.
#include "gdi_recording.h"

#include <platform/win/gdi_draw.h>
#include <platform/win/gdi_text.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gmock/gmock.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// One DrvTextOut line of the recording driver, read back.
struct TextCall {
  // A field is searched with a blank before its key, so the call's own name at the start of the
  // line is no field.
  std::string line;
  // The value after "key=": up to the next blank, or bracketed.
  std::string Field(const std::string& key) const {
    // The leading blank keeps a short key from matching the tail of a longer one: "n" is not found
    // inside a key that merely ends in n. A missing key gives an empty string.
    const size_t at = line.find(" " + key + "=");
    if (at == std::string::npos) return "";
    // The 2 counts the blank and the equals sign: for " pt=10" the value starts four characters
    // after the match.
    size_t start = at + key.size() + 2;
    // A bracketed value may hold blanks, as the drawn string does, so it runs to the closing
    // bracket and is returned without the brackets. A value such as rect[5,6,60,30] only contains
    // a bracket and takes the path below.
    if (line[start] == '[') {
      const size_t end = line.find(']', start);
      return line.substr(start + 1, end - start - 1);
    }
    // For the last field on the line find gives npos; the count is then longer than what is left,
    // and substr stops at the end of the line.
    return line.substr(start, line.find(' ', start) - start);
  }
  // A missing field throws here and in Int, since stoul and stol refuse an empty string; an absent
  // number is never read as 0.
  unsigned long Hex(const std::string& key) const { return std::stoul(Field(key), nullptr, 16); }
  long Int(const std::string& key) const { return std::stol(Field(key)); }
  struct Glyph {
    unsigned long hg;
    long x, y;
  };
  // The list has the form "36@100,116;72@129,116": handle, then x and y, with a semicolon between
  // glyphs. A missing or empty field gives an empty vector, so callers check the size before
  // indexing.
  std::vector<Glyph> Glyphs() const {
    std::vector<Glyph> glyphs;
    std::stringstream in(Field("glyphs"));
    for (std::string item; std::getline(in, item, ';');) {
      Glyph g{};
      std::sscanf(item.c_str(), "%lu@%ld,%ld", &g.hg, &g.x, &g.y);
      glyphs.push_back(g);
    }
    return glyphs;
  }
  // The transform in thousandths: eM11, eM12, eM21, eM22.
  std::vector<long> Xform() const {
    // The four entries start at zero, and stay so where the field has fewer numbers.
    std::vector<long> m(4);
    std::sscanf(Field("xf").c_str(), "%ld,%ld,%ld,%ld", &m[0], &m[1], &m[2], &m[3]);
    return m;
  }
};

// Holds one printer context open for the whole test and keeps the fonts it makes. A test that
// needs other driver settings deletes the context, changes them and opens it again, leaving a live
// one in hdc_ for TearDown.
class GdiTextOutTest : public vorn::testing::GdiRecordingTest {
 protected:
  void SetUp() override {
    GdiRecordingTest::SetUp();
    hdc_ = Open();
    ASSERT_NE(hdc_, nullptr);
  }
  void TearDown() override {
    // The context goes before the fonts, because a GDI object should not be deleted while it is
    // still selected into a context.
    DeleteDC(hdc_);
    for (HFONT font : fonts_) DeleteObject(font);
    GdiRecordingTest::TearDown();
  }

  // Makes a font and selects it into hdc_. A negative height is the em in pixels rather than the
  // cell height, and the escapement is in tenths of a degree, so 900 is a quarter turn
  // anticlockwise.
  void Select(const std::u16string& face, LONG height, LONG escapement = 0, LONG weight = FW_NORMAL,
              BYTE italic = 0, BYTE underline = 0) {
    LOGFONTW log{};
    log.lfHeight = height;
    log.lfEscapement = escapement;
    log.lfWeight = weight;
    log.lfItalic = italic;
    log.lfUnderline = underline;
    // The zeroed structure supplies the terminator, so a face name must stay below LF_FACESIZE
    // characters.
    std::copy(face.begin(), face.end(), log.lfFaceName);
    HFONT font = CreateFontIndirectW(&log);
    ASSERT_NE(font, nullptr);
    // The font is kept until TearDown even when another replaces it, so it outlives the contexts
    // that used it.
    fonts_.push_back(font);
    SelectObject(hdc_, font);
  }
  // The DrvTextOut lines logged since the last look.
  std::vector<TextCall> Calls() {
    std::vector<TextCall> calls;
    for (const std::string& line : TakeCalls("DrvTextOut")) calls.push_back({line});
    return calls;
  }
  // Maps the text through the font now selected, so Select has to come first. With flags 0 a
  // character the font lacks gets the default glyph and not the 0xFFFF mark.
  std::vector<WORD> Indices(const std::u16string& text) {
    std::vector<WORD> indices(text.size());
    EXPECT_EQ(
        GetGlyphIndicesW(hdc_, text.c_str(), static_cast<int>(text.size()), indices.data(), 0),
        text.size());
    return indices;
  }

  HDC hdc_ = nullptr;
  std::vector<HFONT> fonts_;
};

TEST_F(GdiTextOutTest, CallsReachTheDriverWithGlyphsPositionsAndFont) {
  // Each row draws at (100, 80) and is checked for flags, size, glyph handles, positions and
  // transform, with the expected positions worked out from the direction.
  struct Case {
    const char* name;
    std::u16string face;
    LONG height;
    LONG escapement;
    std::u16string text;
    UINT options;
    // Empty means a null advance array, which is when SO_FLAG_DEFAULT_PLACEMENT is expected; the
    // row with its own advances goes without that flag.
    std::vector<INT> dx;
    // Compared as a whole, so a flag too many fails the row as well as one too few.
    ULONG accel;    // expected SO_ flags
    int direction;  // 0 right, 1 up, 2 left (advances along the baseline)
  } cases[] = {
      {"plain", u"Arial", -40, 0, u"Hello", 0, {}, SO_HORIZONTAL | SO_FLAG_DEFAULT_PLACEMENT, 0},
      {"advances given", u"Arial", -40, 0, u"abc", 0, {10, 20, 30}, SO_HORIZONTAL, 0},
      {"glyph indices",
       u"Arial",
       -40,
       0,
       u"AB",
       ETO_GLYPH_INDEX,
       {},
       SO_HORIZONTAL | SO_FLAG_DEFAULT_PLACEMENT | SO_GLYPHINDEX_TEXTOUT,
       0},
      {"turned a quarter",
       u"Arial",
       -40,
       900,
       u"Up",
       0,
       {},
       SO_VERTICAL | SO_REVERSED | SO_FLAG_DEFAULT_PLACEMENT,
       1},
      {"turned a half",
       u"Arial",
       -40,
       1800,
       u"Back",
       0,
       {},
       SO_HORIZONTAL | SO_REVERSED | SO_FLAG_DEFAULT_PLACEMENT,
       2},
      {"large",
       u"Times New Roman",
       -300,
       0,
       u"Big",
       0,
       {},
       SO_HORIZONTAL | SO_FLAG_DEFAULT_PLACEMENT,
       0},
      {"fixed pitch",
       u"Courier New",
       -40,
       0,
       u"iWi",
       0,
       {},
       SO_HORIZONTAL | SO_FLAG_DEFAULT_PLACEMENT | SO_CHAR_INC_EQUAL_BM_BASE,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Select(c.face, c.height, c.escapement);
    std::vector<WORD> indices = Indices(c.text);
    std::u16string text = c.text;
    // ExtTextOutW takes the indices in place of characters here, so the driver should see the same
    // handles as it would for the text itself.
    if (c.options & ETO_GLYPH_INDEX) text.assign(indices.begin(), indices.end());
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(hdc_, &tm));
    ASSERT_TRUE(ExtTextOutW(hdc_, 100, 80, c.options, nullptr, text.c_str(),
                            static_cast<UINT>(text.size()), c.dx.empty() ? nullptr : c.dx.data()));
    const auto calls = Calls();
    // This one is fatal, because calls[0] is read next.
    ASSERT_EQ(calls.size(), 1u);
    const TextCall& call = calls[0];
    EXPECT_EQ(call.Int("n"), static_cast<long>(text.size()));
    EXPECT_EQ(call.Hex("accel"), c.accel);
    EXPECT_EQ(call.Hex("type"), ULONG(FO_TYPE_TRUETYPE));
    // 300 dpi: the em in points.
    EXPECT_EQ(call.Int("pt"), std::lround(std::abs(c.height) * 72.0 / 300));
    const auto glyphs = call.Glyphs();
    ASSERT_EQ(glyphs.size(), text.size());
    for (size_t i = 0; i < glyphs.size(); ++i) {
      EXPECT_EQ(glyphs[i].hg, indices[i]) << i;
    }
    // The reference point is the cell's top: the baseline lies an ascent
    // below it, turned with the text.
    const LONG ascent = tm.tmAscent;
    // Turning the text turns the way from cell top to baseline with it: down for level text, to
    // the right for text running up, and up for text turned by half.
    const POINT first = c.direction == 0   ? POINT{100, 80 + ascent}
                        : c.direction == 1 ? POINT{100 + ascent, 80}
                                           : POINT{100, 80 - ascent};
    EXPECT_NEAR(glyphs[0].x, first.x, 1);
    EXPECT_NEAR(glyphs[0].y, first.y, 1);
    for (size_t i = 1; i < glyphs.size(); ++i) {
      // Device y grows downwards, so text running up has falling y and text turned by half has
      // falling x. The differences are taken the other way round there, to make every advance
      // positive.
      const long step = c.direction == 0   ? glyphs[i].x - glyphs[i - 1].x
                        : c.direction == 1 ? glyphs[i - 1].y - glyphs[i].y
                                           : glyphs[i - 1].x - glyphs[i].x;
      if (!c.dx.empty()) {
        // An advance leads to the next glyph, so of 10, 20, 30 only the first two show as steps;
        // the last has no glyph after it.
        EXPECT_EQ(step, c.dx[i - 1]);
      } else {
        EXPECT_GT(step, 0);
      }
      // The coordinate across the baseline must not drift from the first glyph's.
      EXPECT_EQ(c.direction == 0 || c.direction == 2 ? glyphs[i].y : glyphs[i].x,
                c.direction == 0 || c.direction == 2 ? glyphs[0].y : glyphs[0].x);
    }
    // With this flag the driver may place glyphs by the one increment alone, so it must equal each
    // real step, even between the narrow i and the wide W.
    if (call.Hex("accel") & SO_CHAR_INC_EQUAL_BM_BASE) {
      EXPECT_EQ(call.Int("inc"), glyphs[1].x - glyphs[0].x);
      EXPECT_EQ(glyphs[2].x - glyphs[1].x, glyphs[1].x - glyphs[0].x);
    }
    // The transform takes notional units (y down) to the device: the em
    // over the face's units per em, turned with the baseline.
    const auto m = call.Xform();
    // In thousandths, as Xform reads them: a 40 pixel em over 2048 units gives 40 * 1000 / 2048 =
    // 19.53, and 300 pixels give 146.48.
    const double scale = std::abs(c.height) * 1000.0 / 2048;
    switch (c.direction) {
      case 0:
        EXPECT_NEAR(m[0], scale, 1);
        EXPECT_NEAR(m[3], scale, 1);
        EXPECT_EQ(m[1], 0);
        EXPECT_EQ(m[2], 0);
        break;
      case 1:
        // Along the baseline notional x becomes device y going up, hence the negative eM12;
        // notional down becomes device right, hence the positive eM21. The diagonal is zero.
        EXPECT_NEAR(m[1], -scale, 1);
        EXPECT_NEAR(m[2], scale, 1);
        EXPECT_EQ(m[0], 0);
        EXPECT_EQ(m[3], 0);
        break;
      default:
        EXPECT_NEAR(m[0], -scale, 1);
        EXPECT_NEAR(m[3], -scale, 1);
        break;
    }
    // The string is compared only where characters were passed. They are all ASCII, so narrowing
    // them loses nothing.
    if (!(c.options & ETO_GLYPH_INDEX)) {
      EXPECT_EQ(call.Field("org"), std::string(c.text.begin(), c.text.end())) << "the string";
    }
  }
}

// With ETO_PDY each glyph's pair is the logical x and y step to the next
// one, on the page whatever the font's angle; a surrogate pair's glyph
// steps by both of its pairs.
TEST_F(GdiTextOutTest, PairedAdvancesStepThePenOnThePage) {
  struct Case {
    const char* name;
    LONG escapement;
    std::u16string text;
    UINT options;
    // Two numbers for each UTF-16 unit or glyph index, not for each glyph drawn. The last pair is
    // 0, 0 because no glyph follows it.
    std::vector<INT> pairs;
    // With the default mapping mode logical and device units agree, so the steps equal the pairs.
    // In the surrogate row the two halves have (7, 2) and (5, 3), and their glyph steps by the
    // sum, (12, 5).
    std::vector<POINT> steps;  // device steps from one glyph to the next
  } cases[] = {
      {"characters", 0, u"Abc", 0, {30, 5, 25, -7, 0, 0}, {{30, 5}, {25, -7}}},
      {"glyph indices", 0, u"Abc", ETO_GLYPH_INDEX, {30, 5, 25, -7, 0, 0}, {{30, 5}, {25, -7}}},
      {"characters, turned a quarter",
       900,
       u"Up!",
       0,
       {12, -40, 3, -35, 0, 0},
       {{12, -40}, {3, -35}}},
      {"glyph indices, turned a half", 1800, u"Ba", ETO_GLYPH_INDEX, {-30, 4, 0, 0}, {{-30, 4}}},
      {"glyph indices, turned an eighth",
       450,
       u"xyz",
       ETO_GLYPH_INDEX,
       {20, -20, 21, -9, 0, 0},
       {{20, -20}, {21, -9}}},
      {"a surrogate pair", 0, u"a\U0001D400b", 0, {10, 1, 7, 2, 5, 3, 0, 0}, {{10, 1}, {12, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Select(u"Arial", -40, c.escapement);
    std::u16string text = c.text;
    if (c.options & ETO_GLYPH_INDEX) {
      const std::vector<WORD> indices = Indices(c.text);
      text.assign(indices.begin(), indices.end());
    }
    ASSERT_TRUE(ExtTextOutW(hdc_, 400, 400, c.options | ETO_PDY, nullptr, text.c_str(),
                            static_cast<UINT>(text.size()), c.pairs.data()));
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    // Only this bit is tested; it tells that glyphs may move in both x and y, so the positions
    // cannot be taken as lying on one line.
    EXPECT_TRUE(calls[0].Hex("accel") & SO_DXDY);
    const auto glyphs = calls[0].Glyphs();
    // The surrogate row has four units but three glyphs, and so two steps.
    ASSERT_EQ(glyphs.size(), c.steps.size() + 1);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      // One pixel either way allows for rounding of the turned positions.
      EXPECT_NEAR(glyphs[i + 1].x - glyphs[i].x, c.steps[i].x, 1);
      EXPECT_NEAR(glyphs[i + 1].y - glyphs[i].y, c.steps[i].y, 1);
    }
  }
}

TEST_F(GdiTextOutTest, TheFontIsTheFaceTheLogicalFontTakes) {
  // The rows rest on the fonts installed where the test runs: the Liberation and DejaVu families
  // and Standard Symbols PS. On another set of fonts the expected names would differ.
  struct Case {
    const char* name;
    std::u16string asked;
    LONG weight;
    BYTE italic;
    std::string face;  // the face name the driver reads (IFIMETRICS)
    // Zero where the family has a real bold or italic face, as for Arial; a flag is set only where
    // the style has to be made from a face that lacks it.
    ULONG sims;
  } cases[] = {
      {"installed family", u"Liberation Serif", FW_NORMAL, 0, "Liberation Serif", 0},
      {"metric stand-in", u"Arial", FW_NORMAL, 0, "Arial", 0},
      {"its bold face", u"Arial", FW_BOLD, 0, "Arial Bold", 0},
      {"its italic face", u"Arial", FW_NORMAL, 1, "Arial Italic", 0},
      {"the stand-in by its own name", u"Liberation Sans", FW_BOLD, 0, "Liberation Sans Bold", 0},
      {"unknown name", u"No Such Face", FW_NORMAL, 0, "DejaVu Sans", 0},
      {"a simulated bold", u"DejaVu Sans Light", FW_BOLD, 0, "DejaVu Sans ExtraLight", FO_SIM_BOLD},
      {"a simulated italic", u"Standard Symbols PS", FW_NORMAL, 1, "Standard Symbols PS",
       FO_SIM_ITALIC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Select(c.asked, -30, 0, c.weight, c.italic);
    ASSERT_TRUE(TextOutW(hdc_, 0, 0, u"x", 1));
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Field("face"), c.face);
    // The type field also carries the font technology, so it is masked down to the two simulation
    // bits.
    EXPECT_EQ(calls[0].Hex("type") & (FO_SIM_BOLD | FO_SIM_ITALIC), c.sims);
  }
}

TEST_F(GdiTextOutTest, OpaqueRectangleClipAndColours) {
  Select(u"Arial", -40);
  SetTextColor(hdc_, RGB(255, 0, 0));
  SetBkColor(hdc_, RGB(0, 0, 255));
  SetBkMode(hdc_, TRANSPARENT);
  ASSERT_TRUE(TextOutW(hdc_, 10, 10, u"Tx", 2));
  auto calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Field("opaque"), "-") << "a transparent background has no opaque rectangle";
  EXPECT_EQ(calls[0].Field("extra"), "-");
  // A COLORREF keeps red in its low byte: RGB(255, 0, 0) is logged as FF, and the blue background
  // further down as FF0000.
  EXPECT_EQ(calls[0].Field("color"), "FF") << "the text colour is the foreground brush";
  // Foreground and background mix are both R2_COPYPEN, 0x0D, one in each byte; the leading zero is
  // not printed.
  EXPECT_EQ(calls[0].Field("mix"), "D0D");
  EXPECT_THAT(calls[0].line, HasSubstr("clip=trivial"));

  // In OPAQUE mode the text's cell is the opaque rectangle, in the
  // background colour.
  SetBkMode(hdc_, OPAQUE);
  ASSERT_TRUE(TextOutW(hdc_, 10, 10, u"Tx", 2));
  calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  // The opaque rectangle is compared with the string's own background rectangle, so the test does
  // not depend on the font's exact metrics.
  EXPECT_EQ(calls[0].Field("opaque"), calls[0].Field("bk"));
  EXPECT_THAT(calls[0].line, HasSubstr(" color=FF0000 mix="));

  // ETO_OPAQUE with ETO_CLIPPED: the given rectangle, and the clip cut to it.
  SetBkMode(hdc_, TRANSPARENT);
  const RECT frame{5, 6, 60, 30};
  // The same rectangle serves as the area to fill and as the clip, and both must reach the driver
  // unchanged.
  ASSERT_TRUE(ExtTextOutW(hdc_, 10, 10, ETO_OPAQUE | ETO_CLIPPED, &frame, u"Tx", 2, nullptr));
  calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Field("opaque"), "5,6,60,30");
  EXPECT_THAT(calls[0].line, HasSubstr("clip=rect[5,6,60,30]"));

  // Underline: the engine fills it after the glyphs, in the text colour.
  Select(u"Arial", -40, 0, FW_NORMAL, 0, TRUE);
  ASSERT_TRUE(TextOutW(hdc_, 10, 10, u"Tx", 2));
  // The exact list also shows that the underline takes one blit and that nothing else is sent to
  // the driver.
  EXPECT_THAT(TakeNames(), ElementsAre("DrvTextOut", "DrvBitBlt"));
}

TEST_F(GdiTextOutTest, PolyTextAndDrawTextReachTheDriverToo) {
  Select(u"Arial", -20);
  SetBkMode(hdc_, TRANSPARENT);
  // The fields are x, y, length, string, options, rectangle and advances; the null advances ask
  // for the font's own. The first entry's rectangle is ignored, as it sets no option that uses it.
  const POLYTEXTW texts[2] = {{5, 6, 2, u"ab", 0, {}, nullptr},
                              {50, 60, 3, u"cde", ETO_CLIPPED, {40, 50, 90, 80}, nullptr}};
  ASSERT_TRUE(PolyTextOutW(hdc_, texts, 2));
  auto calls = Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Field("org"), "ab");
  EXPECT_EQ(calls[1].Field("org"), "cde");
  EXPECT_THAT(calls[1].line, HasSubstr("clip=rect[40,50,90,80]"));
  // A null array with a count of one must fail rather than be read.
  EXPECT_FALSE(PolyTextOutW(hdc_, nullptr, 1));

  // DrawTextW: one call a line, cut to its rectangle.
  RECT box{10, 10, 150, 90};
  // The length -1 means the string ends at its terminator, and the result is the height of the
  // drawn text, so zero would mean failure. Without DT_SINGLELINE the newline starts a second
  // line.
  ASSERT_GT(DrawTextW(hdc_, u"one\ntwo", -1, &box, DT_LEFT), 0);
  calls = Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].Field("org"), "two");
  EXPECT_THAT(calls[0].line, HasSubstr("clip=rect[10,10,")) << "cut at the rectangle";
  // The second line lies lower on the page, which is a larger device y.
  EXPECT_GT(calls[1].Glyphs()[0].y, calls[0].Glyphs()[0].y);
}

// A short string arrives with all its glyphs at once through pgp; for a long one pgp is null and
// the driver has to loop over STROBJ_bEnum.
TEST_F(GdiTextOutTest, StringsOfManyGlyphsAreEnumeratedInBatches) {
  Select(u"Arial", -10);
  const std::u16string few(20, u'a'), many(450, u'a');
  ASSERT_TRUE(TextOutW(hdc_, 0, 0, few.c_str(), static_cast<int>(few.size())));
  ASSERT_TRUE(TextOutW(hdc_, 0, 0, many.c_str(), static_cast<int>(many.size())));
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Field("pgp"), "yes");
  EXPECT_EQ(calls[0].Field("batches"), "1");
  EXPECT_EQ(calls[1].Field("pgp"), "no");
  // If the batches share one capacity, three of them for 450 glyphs mean 150 to 224 glyphs each,
  // so a change of that size outside this range shows up here.
  EXPECT_EQ(calls[1].Field("batches"), "3");
  // The batches together must give each glyph once, with none lost or repeated where one batch
  // ends and the next begins.
  EXPECT_EQ(calls[1].Glyphs().size(), 450u);
  EXPECT_EQ(calls[1].Field("defs"), "yes") << "STROBJ_bEnum hands out the glyph bitmaps";
}

TEST_F(GdiTextOutTest, DriversThatDoNotTakeTextGetGlyphsAsPixelsOrPaths) {
  // The full set of hooks; the rows take single ones out to force a fallback.
  const FLONG all = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_COPYBITS | HOOK_STRETCHBLTROP |
                    HOOK_STROKEPATH | HOOK_FILLPATH | HOOK_STROKEANDFILLPATH | HOOK_TEXTOUT;
  // The setting is text, written as hexadecimal without a prefix.
  auto hex = [](FLONG v) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%lX", static_cast<unsigned long>(v));
    return std::string(buffer);
  };
  struct Case {
    const char* name;
    FLONG hooks;
    const char* fails;
    const char* glyph_mode;
    std::vector<std::string> calls;
  } cases[] = {
      {"no text hook: pixels through the blit", all & ~HOOK_TEXTOUT, "", "", {"DrvBitBlt"}},
      {"text refused: then pixels", all, "DrvTextOut", "", {"DrvTextOut", "DrvBitBlt"}},
      {"text refused, glyphs as paths", all, "DrvTextOut", "2", {"DrvTextOut", "DrvFillPath"}},
      {"paths asked but not hooked", all & ~(HOOK_TEXTOUT | HOOK_FILLPATH), "", "2", {"DrvBitBlt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The settings are changed between contexts, so each row's device has them from its opening.
    // All three are set in every row, and none carries over from the row before.
    DeleteDC(hdc_);
    Set("gdirec.hooks", hex(c.hooks));
    Set("gdirec.fail", c.fails);
    Set("gdirec.glyphmode", c.glyph_mode);
    hdc_ = Open();
    // A new context starts with the default font and background mode, so both are set again after
    // Open.
    Select(u"Arial", -40);
    SetBkMode(hdc_, TRANSPARENT);
    // The call must succeed even where the driver refuses the text: the fallback is not visible to
    // the application.
    ASSERT_TRUE(TextOutW(hdc_, 10, 10, u"Ok", 2));
    const auto lines = Take();
    std::vector<std::string> names;
    for (const auto& line : lines) names.push_back(line.substr(0, line.find(' ')));
    // Order and count both matter: a refused DrvTextOut comes first and is followed by one
    // fallback call, while an unhooked one is not called at all.
    EXPECT_EQ(names, c.calls);
    for (const auto& line : lines) {
      // The pixels come as a solid pattern in the text colour, cut to the
      // glyphs by a complex clip; the path is filled by winding.
      if (line.rfind("DrvBitBlt", 0) == 0) {
        // F0F0 is PATCOPY for foreground and background alike; the blank after it makes sure the
        // whole value is matched.
        EXPECT_THAT(line, HasSubstr("rop=F0F0 "));
        EXPECT_THAT(line, HasSubstr("clip=complex"));
      }
      if (line.rfind("DrvFillPath", 0) == 0) {
        EXPECT_THAT(line, HasSubstr("mode=2"));
      }
    }
  }
}

TEST_F(GdiTextOutTest, FontsGoWithTheContext) {
  Select(u"Arial", -40);
  ASSERT_TRUE(TextOutW(hdc_, 0, 0, u"a", 1));
  ASSERT_TRUE(TextOutW(hdc_, 0, 50, u"b", 1));  // the same realisation
  Select(u"Arial", -80);
  ASSERT_TRUE(TextOutW(hdc_, 0, 0, u"c", 1));
  // Clears the log, so that only what deleting the context sets off is counted below.
  Take();
  DeleteDC(hdc_);
  hdc_ = nullptr;
  const auto destroyed = TakeCalls("DrvDestroyFont");
  // Three strings were drawn but only two sizes used; the second string shares the font of the
  // first.
  EXPECT_EQ(destroyed.size(), 2u);
  // TearDown expects a live context.
  hdc_ = Open();
}

TEST_F(GdiTextOutTest, FontsOfAMemoryFaceGoWhenItIsRemoved) {
  // A face added from memory under a name of its own, drawn at two sizes
  // beside an installed face; removing it lets the driver's fonts of it go
  // at once, and only those.
  Select(u"Liberation Mono", -40);
  // With a null buffer GetFontData gives the size of the whole font file, and the parentheses make
  // a vector of that many bytes for the second call to fill.
  std::vector<BYTE> ttf(GetFontData(hdc_, 0, 0, nullptr, 0));
  ASSERT_FALSE(ttf.empty());
  ASSERT_EQ(GetFontData(hdc_, 0, 0, ttf.data(), static_cast<DWORD>(ttf.size())), ttf.size());
  DWORD count = 0;
  // The bytes are those of Liberation Mono, so the added face answers to the same family name as
  // the installed one, and the selections below are expected to find the copy in memory.
  HANDLE added = AddFontMemResourceEx(ttf.data(), static_cast<DWORD>(ttf.size()), nullptr, &count);
  ASSERT_NE(added, nullptr);
  for (LONG height : {-40, -80}) {
    Select(u"Liberation Mono", height);
    ASSERT_TRUE(TextOutW(hdc_, 0, 0, u"m", 1));
  }
  Select(u"Arial", -40);
  // The font that must survive the removal.
  ASSERT_TRUE(TextOutW(hdc_, 0, 0, u"a", 1));
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].Field("file"), std::to_string(ttf.size())) << "the memory face is drawn";
  Take();

  ASSERT_TRUE(RemoveFontMemResourceEx(added));
  // One font for each of the two sizes. The context is still open, so it is the removal and not
  // DeleteDC that destroys them.
  EXPECT_EQ(TakeCalls("DrvDestroyFont").size(), 2u) << "its two fonts go";
  // Its name takes the installed face again, realised anew.
  Select(u"Liberation Mono", -40);
  ASSERT_TRUE(TextOutW(hdc_, 0, 0, u"m", 1));
  Take();
  DeleteDC(hdc_);
  hdc_ = nullptr;
  // These are the Arial font and the Liberation Mono one just realised. The first Select of this
  // test adds none, since nothing was drawn with it.
  EXPECT_EQ(TakeCalls("DrvDestroyFont").size(), 2u)
      << "the installed faces' fonts go with the context";
  hdc_ = Open();
}

TEST_F(GdiTextOutTest, BadInputIsDroppedOrDrawnAsWindowsWould) {
  // ExtTextOutW must report success in every row; the glyph count tells whether the driver was
  // called and with how much.
  struct Case {
    const char* name;
    LONG height;
    std::u16string text;
    int clip;       // 0 none, 1 an empty clip region, 2 an empty ETO_CLIPPED rectangle
    size_t glyphs;  // glyphs the driver gets (0: no call)
  } cases[] = {
      {"unpaired high surrogate", -20,
       u"a\xD800"
       u"b",
       0, 3},
      {"unpaired low surrogate", -20, u"\xDC00", 0, 1},
      {"a surrogate pair is one glyph", -20,
       u"a\xD83D\xDE00"
       u"b",
       0, 3},
      {"zero height: the default size", 0, u"ab", 0, 2},
      {"huge height: dropped", -2000000000, u"ab", 0, 0},
      {"the lowest height", INT_MIN, u"ab", 0, 0},
      {"an empty clip region", -20, u"ab", 1, 0},
      {"an empty clipping rectangle", -20, u"ab", 2, 0},
      {"no characters", -20, u"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteDC(hdc_);
    // A fresh context for each row, because the clip region set by one would stay in force for the
    // next.
    hdc_ = Open();
    Select(u"Arial", c.height);
    if (c.clip == 1) IntersectClipRect(hdc_, 10, 10, 10, 10);
    const RECT empty{5, 5, 5, 5};
    ASSERT_TRUE(ExtTextOutW(hdc_, 10, 10, c.clip == 2 ? ETO_CLIPPED : 0,
                            c.clip == 2 ? &empty : nullptr, c.text.c_str(),
                            static_cast<UINT>(c.text.size()), nullptr));
    const auto calls = Calls();
    if (c.glyphs == 0) {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    ASSERT_EQ(calls.size(), 1u);
    const auto glyphs = calls[0].Glyphs();
    EXPECT_EQ(glyphs.size(), c.glyphs);
    // Only the unpaired high surrogate row has this unit in second place. The lone half still
    // takes up a glyph, so the a and b around it keep their places.
    if (c.text.size() > 1 && c.text[1] == 0xD800) {
      EXPECT_EQ(glyphs[1].hg, 0u) << "the missing glyph";
    }
    if (c.height == 0) {
      // The default size is 12 points, which is 50 pixels at 300 dots per inch.
      EXPECT_EQ(calls[0].Int("pt"), 12);
    }
  }
}

// The outline of a glyph, as a driver reads it through FONTOBJ_cGetGlyphs,
// against FreeType's own scaled outline of the same font file: every
// segment's end point and the advance agree to a sixteenth of a pixel.
class OutlineCollector {
 public:
  std::vector<std::pair<long, long>> ends;  // 26.6, y down
  // The start of each contour is collected like any end point. Returning 0 from a callback tells
  // FreeType to go on; another value would stop the walk.
  static int Move(const FT_Vector* to, void* user) { return Add(to, user); }
  static int Line(const FT_Vector* to, void* user) { return Add(to, user); }
  // Control points are left out: the driver's curves are cubic, and a quadratic curve rewritten as
  // a cubic has other control points but the same ends.
  static int Conic(const FT_Vector*, const FT_Vector* to, void* user) { return Add(to, user); }
  static int Cubic(const FT_Vector*, const FT_Vector*, const FT_Vector* to, void* user) {
    return Add(to, user);
  }

 private:
  static int Add(const FT_Vector* to, void* user) {
    // FreeType's y grows upwards and the driver's downwards, hence the sign.
    static_cast<OutlineCollector*>(user)->ends.emplace_back(to->x, -to->y);
    return 0;
  }
};

TEST_F(GdiTextOutTest, GlyphOutlinesMatchFreeTypes) {
  Set("gdirec.dumpglyph", "1");
  for (const char16_t* face : {u"Liberation Serif", u"Nimbus Sans"}) {
    // The first five letters are enough to tell the two faces apart in a failure message.
    SCOPED_TRACE(std::string(face, face + 5));
    Select(face, -100);
    ASSERT_TRUE(TextOutW(hdc_, 0, 0, u"g", 1));
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    const unsigned long glyph = calls[0].Glyphs().at(0).hg;

    std::ifstream file(Root() / "gdirec.font", std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    // The dumped font must have the size the text call logged, which ties the file to the font
    // just drawn before it is used as the reference.
    ASSERT_EQ(std::to_string(bytes.size()), calls[0].Field("file"));
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face ft;
    // FreeType reads from the buffer without copying it, so bytes has to live until FT_Done_Face.
    ASSERT_EQ(FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &ft),
              0);
    // At 72 dots per inch a point is a pixel, so 100 points in 26.6 give the same 100 pixel em as
    // the font selected above. A width of 0 means the same as the height.
    ASSERT_EQ(FT_Set_Char_Size(ft, 0, 100 * 64, 72, 72), 0);
    // Hinting would shift points to the pixel grid and embedded bitmaps have no outline, so both
    // are turned off.
    ASSERT_EQ(FT_Load_Glyph(ft, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
    OutlineCollector expected;
    const FT_Outline_Funcs funcs{OutlineCollector::Move,
                                 OutlineCollector::Line,
                                 OutlineCollector::Conic,
                                 OutlineCollector::Cubic,
                                 0,
                                 0};
    ASSERT_EQ(FT_Outline_Decompose(&ft->glyph->outline, &funcs, &expected), 0);
    // Twelve fewer fraction bits: an advance of 50 pixels is 3276800 in 16.16 and 800 in 28.4. It
    // is read before the face is released.
    const long advance = ft->glyph->linearHoriAdvance / 4096;  // 16.16 to 28.4
    FT_Done_Face(ft);
    FT_Done_FreeType(library);

    // The driver's outline: end points of lines, every third point of Béziers.
    std::ifstream outline(Root() / "gdirec.outline");
    std::vector<std::pair<long, long>> ends;
    long fx_d = 0;
    // Each line is a kind word followed by x,y points, except the advance line, which holds one
    // number.
    for (std::string line; std::getline(outline, line);) {
      std::stringstream in(line);
      std::string kind;
      in >> kind;
      if (kind == "advance") {
        in >> fx_d;
        continue;
      }
      std::vector<std::pair<long, long>> points;
      for (std::string p; in >> p;) {
        long x, y;
        std::sscanf(p.c_str(), "%ld,%ld", &x, &y);
        points.emplace_back(x * 4, y * 4);  // 28.4 to 26.6
      }
      size_t i = 0;
      // An S in the kind marks a record that opens a contour: its first point is the start and
      // belongs to no segment, so it is taken before the counting by threes begins.
      if (kind.find('S') != std::string::npos) ends.push_back(points[i++]);
      // For an opening curve record of seven points, the start is point 0 and the curves end at
      // points 3 and 6; n counts from the first point after the start. In a line record each point
      // is an end.
      for (size_t n = 0; i < points.size(); ++i, ++n)
        if (kind[0] == 'L' || n % 3 == 2) ends.push_back(points[i]);
    }
    // One unit of 28.4, a sixteenth of a pixel.
    EXPECT_NEAR(fx_d, advance, 1);
    // FreeType closes each contour back to its start; the path's closing
    // segment is implied.
    std::vector<std::pair<long, long>> wanted;
    for (size_t i = 0; i < expected.ends.size(); ++i) {
      // Drops a point equal to the one before it, such as a closing segment of no length.
      if (!wanted.empty() && i > 0 && expected.ends[i] == wanted.back()) continue;
      wanted.push_back(expected.ends[i]);
    }
    // Without this an empty outline would pass, as zero matches would equal zero points.
    ASSERT_GT(ends.size(), 4u);
    size_t matched = 0;
    for (const auto& p : ends) {
      for (const auto& q : wanted) {
        // Four units of 26.6 are a sixteenth of a pixel, the finest step the driver's 28.4 points
        // can show. Points are matched by place alone, not by order.
        if (std::abs(p.first - q.first) <= 4 && std::abs(p.second - q.second) <= 4) {
          ++matched;
          break;
        }
      }
    }
    EXPECT_EQ(matched, ends.size()) << "every end point of the driver's outline is FreeType's";
  }
}

// A printer whose driver holds fonts of its own (the recording driver's
// "RecSans" and "RecMono", see tests/modules/gdirec_gfx.cpp).
class GdiDeviceFontTest : public GdiTextOutTest {
 protected:
  void SetUp() override {
    GdiTextOutTest::SetUp();
    // The base class has opened a context without the device fonts; it is replaced by one opened
    // with the setting in place. Tests that reopen it later keep the fonts, since the setting
    // stays.
    DeleteDC(hdc_);
    Set("gdirec.devfonts", "1");
    hdc_ = Open();
    ASSERT_NE(hdc_, nullptr);
  }
  struct Listed {
    std::string face;
    DWORD type;
    BYTE charset;
    BYTE pitch_and_family;
  };
  // The LPARAM carries a pointer to the caller's vector, which must outlive the enumeration.
  // Returning 1 keeps the enumeration going; 0 would end it.
  static int CALLBACK Collect(const LOGFONTW* log, const TEXTMETRICW*, DWORD type, LPARAM list) {
    std::string face;
    for (const WCHAR* c = log->lfFaceName; *c != 0; ++c) face += static_cast<char>(*c);
    reinterpret_cast<std::vector<Listed>*>(list)->push_back(
        {face, type, log->lfCharSet, log->lfPitchAndFamily});
    return 1;
  }
  // A null family leaves the face name empty, which asks for every family; a name asks for that
  // family alone. DEFAULT_CHARSET matches any character set.
  std::vector<Listed> Families(HDC hdc, const char16_t* family, BYTE charset) {
    std::vector<Listed> listed;
    LOGFONTW log{};
    log.lfCharSet = charset;
    for (size_t i = 0; family != nullptr && family[i] != 0; ++i) log.lfFaceName[i] = family[i];
    EnumFontFamiliesExW(hdc, &log, Collect, reinterpret_cast<LPARAM>(&listed), 0);
    return listed;
  }
};

TEST_F(GdiDeviceFontTest, TheDriversFontsAreListedFirst) {
  // Counts only the driver's own fonts, not the installed ones.
  EXPECT_EQ(GetDeviceCaps(hdc_, NUMFONTS), 2);
  const auto all = Families(hdc_, nullptr, DEFAULT_CHARSET);
  // More than two shows that the installed faces are still listed beside the device's.
  ASSERT_GT(all.size(), 2u);
  EXPECT_EQ(all[0].face, "RecSans");
  EXPECT_EQ(all[0].type, DWORD{DEVICE_FONTTYPE});
  EXPECT_EQ(all[0].pitch_and_family, VARIABLE_PITCH | FF_SWISS);
  EXPECT_EQ(all[1].face, "RecMono");
  EXPECT_EQ(all[1].type, DWORD{DEVICE_FONTTYPE});
  EXPECT_EQ(all[1].pitch_and_family, FIXED_PITCH | FF_MODERN);
  for (size_t i = 2; i < all.size(); ++i) EXPECT_EQ(all[i].type, DWORD{TRUETYPE_FONTTYPE});
  // By family and character set; EnumFontFamiliesW too.
  const auto mono = Families(hdc_, u"recmono", DEFAULT_CHARSET);
  ASSERT_EQ(mono.size(), 1u);
  EXPECT_EQ(mono[0].face, "RecMono");
  // The name fits but the character set does not, and both have to.
  EXPECT_TRUE(Families(hdc_, u"RecMono", SYMBOL_CHARSET).empty());
  std::vector<Listed> listed;
  EnumFontFamiliesW(hdc_, u"RecSans", Collect, reinterpret_cast<LPARAM>(&listed));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].type, DWORD{DEVICE_FONTTYPE});
  // A memory context beside the printer has only the installed faces.
  HDC memory = CreateCompatibleDC(hdc_);
  for (const Listed& l : Families(memory, nullptr, DEFAULT_CHARSET))
    EXPECT_NE(l.type, DWORD{DEVICE_FONTTYPE}) << l.face;
  DeleteDC(memory);
}

TEST_F(GdiDeviceFontTest, ADeviceFaceIsMeasuredThroughTheDriver) {
  struct Case {
    const char* name;
    std::u16string face;
    BYTE precision;
    std::string text_face;    // GetTextFaceW
    // The widths are pixels at a 100 pixel em of 1000 units, so 40 stands for 400 units.
    std::vector<INT> widths;  // GetCharWidth32W of 'A'..'E'
    BYTE pitch;               // tmPitchAndFamily's type bits
  } cases[] = {
      {"variable pitch", u"RecSans", 0, "RecSans", {40, 50, 60, 70, 80}, TMPF_DEVICE},
      {"fixed pitch, name case ignored",
       u"recmono",
       0,
       "RecMono",
       {60, 60, 60, 60, 60},
       TMPF_DEVICE},
      {"TrueType only", u"RecSans", OUT_TT_ONLY_PRECIS, "DejaVu Sans", {}, TMPF_TRUETYPE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled in by hand because Select has no argument for the output precision.
    LOGFONTW log{};
    log.lfHeight = -100;
    log.lfOutPrecision = c.precision;
    std::copy(c.face.begin(), c.face.end(), log.lfFaceName);
    HFONT font = CreateFontIndirectW(&log);
    fonts_.push_back(font);
    SelectObject(hdc_, font);
    WCHAR name[LF_FACESIZE] = {};
    ASSERT_GT(GetTextFaceW(hdc_, LF_FACESIZE, name), 0);
    std::string ascii;
    for (const WCHAR* ch = name; *ch != 0; ++ch) ascii += static_cast<char>(*ch);
    EXPECT_EQ(ascii, c.text_face);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(hdc_, &tm));
    EXPECT_EQ(tm.tmPitchAndFamily & (TMPF_DEVICE | TMPF_TRUETYPE), c.pitch);
    // The row limited to TrueType ends here; the figures below belong to the driver's faces only.
    if (c.widths.empty()) continue;
    // 100 pixels to the em of 1000 units, ascender 800, descender 200.
    EXPECT_EQ(tm.tmAscent, 80);
    EXPECT_EQ(tm.tmDescent, 20);
    std::vector<INT> widths(5);
    ASSERT_TRUE(GetCharWidth32W(hdc_, 'A', 'E', widths.data()));
    EXPECT_EQ(widths, c.widths);
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32W(hdc_, u"ABC", 3, &size));
    // For RecSans 40 + 50 + 60 = 150, so the extent is the plain sum of the widths; the height of
    // 100 is ascent 80 plus descent 20.
    EXPECT_EQ(size.cx, c.widths[0] + c.widths[1] + c.widths[2]);
    EXPECT_EQ(size.cy, 100);
    EXPECT_FALSE(TakeCalls("DrvQueryAdvanceWidths").empty());
  }
}

// A character the device font lacks is marked as missing when asked, else
// answered with the default character's glyph, as the driver prints it.
TEST_F(GdiDeviceFontTest, CharactersADeviceFaceLacksAreMarkedWhenAsked) {
  LOGFONTW log{};
  log.lfHeight = -100;
  const std::u16string face = u"RecSans";
  std::copy(face.begin(), face.end(), log.lfFaceName);
  HFONT font = CreateFontIndirectW(&log);
  fonts_.push_back(font);
  SelectObject(hdc_, font);
  const std::u16string text = u"A\u2603?\u00E9";  // the snowman is past the font's code page
  std::vector<WORD> plain(text.size()), marked(text.size());
  ASSERT_EQ(GetGlyphIndicesW(hdc_, text.c_str(), 4, plain.data(), 0), 4u);
  ASSERT_EQ(GetGlyphIndicesW(hdc_, text.c_str(), 4, marked.data(), GGI_MARK_NONEXISTING_GLYPHS),
            4u);
  EXPECT_NE(marked[0], 0xFFFF);
  EXPECT_EQ(marked[1], 0xFFFF);
  EXPECT_NE(marked[2], 0xFFFF);
  EXPECT_NE(marked[3], 0xFFFF);
  // The third character is a real question mark, so its index serves as the expected default
  // glyph.
  EXPECT_EQ(plain[1], plain[2]);  // the default character '?'
  // Marking may change the answer only for the missing character.
  for (size_t i : {0u, 2u, 3u}) EXPECT_EQ(plain[i], marked[i]) << i;
}

TEST_F(GdiDeviceFontTest, TextInADeviceFaceReachesTheDriverAsDeviceText) {
  struct Case {
    const char* name;
    std::u16string face;
    unsigned long iface;
    // At a 20 pixel em, 800 units of 1000 make 16 pixels and 400 make 8; RecMono's 600 make 12
    // throughout.
    std::vector<long> steps;
  } cases[] = {
      {"RecSans", u"RecSans", 1, {16, 8}},  // E and F: 800 and 400 units
      {"RecMono", u"RecMono", 2, {12, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Select(c.face, -20);
    SetBkMode(hdc_, TRANSPARENT);
    ASSERT_TRUE(TextOutW(hdc_, 10, 10, u"EFG", 3));
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    const TextCall& call = calls[0];
    // Both bits are kept in the mask, so a device font also flagged as TrueType would fail.
    EXPECT_EQ(call.Hex("type") & (FO_TYPE_DEVICE | FO_TYPE_TRUETYPE), ULONG(FO_TYPE_DEVICE));
    EXPECT_EQ(call.Field("face"), std::string(c.face.begin(), c.face.end()));
    EXPECT_EQ(call.Int("iface"), static_cast<long>(c.iface));
    // No font file stands behind a device face.
    EXPECT_EQ(call.Int("file"), 0);
    EXPECT_EQ(call.Field("org"), "EFG");
    const auto glyphs = call.Glyphs();
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(glyphs[0].hg, 'E');  // the driver's handles: code page 1252 codes
    EXPECT_EQ(glyphs[2].hg, 'G');
    // The ascent is 800 units of 1000, so 16 pixels at this size.
    EXPECT_EQ(glyphs[0].y, 10 + 16);  // the baseline an ascent below
    EXPECT_EQ(glyphs[1].x - glyphs[0].x, c.steps[0]);
    EXPECT_EQ(glyphs[2].x - glyphs[1].x, c.steps[1]);
  }
}

TEST_F(GdiDeviceFontTest, TextTheDriverRefusesIsDrawnInAStandIn) {
  DeleteDC(hdc_);
  // Set while no context is open, so the new one has it from the start.
  Set("gdirec.fail", "DrvTextOut");
  hdc_ = Open();
  Select(u"RecSans", -40);
  SetBkMode(hdc_, TRANSPARENT);
  ASSERT_TRUE(TextOutW(hdc_, 10, 10, u"Ok", 2));
  std::vector<std::string> names;
  for (const auto& line : Take()) {
    const std::string name = line.substr(0, line.find(' '));
    // Other calls, such as those for the device font's widths, may be logged as well, so only the
    // two that draw are kept.
    if (name == "DrvTextOut" || name == "DrvBitBlt") names.push_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"DrvTextOut", "DrvBitBlt"}));
}

}  // namespace
