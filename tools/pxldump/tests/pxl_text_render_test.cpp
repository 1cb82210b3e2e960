// Text in downloaded fonts drawn by the renderer: bitmap characters at
// their offsets, TrueType outlines scaled, turned and sheared as the
// character state says, composite glyphs from their parts, and the cursor
// moved by the spacing or the font's advances. Fonts and pages are built
// here; pages are one inch at 600 units, drawn at 600 dpi.
#include "pxl_font_fixture.h"
#include "pxl_render.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace pxltest;

namespace {

Bytes InchPage(const Bytes& fonts, const Bytes& body) {
  return Cat({kHeader, kOpen, fonts, Hex("C0 00 F8 28 D1 01 00 01 00 F8 2F C0 00 F8 30 43"), body,
              kEndPage, kClose, kUel});
}

// The painted pixels of the page inside a box, and of all of it.
struct Ink {
  long inside = 0, all = 0;
};
Ink InkOf(const pxl::RenderedPage& p, int left, int top, int right, int bottom) {
  Ink ink;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      if (p.At(x, y) == 0xFFFFFFu) continue;
      ++ink.all;
      if (x >= left && x < right && y >= top && y < bottom) ++ink.inside;
    }
  return ink;
}

pxl::RenderedPage Draw(const Bytes& job) {
  pxl::RenderOptions options;
  options.dpi = 600;
  pxl::Rendering r = pxl::RenderJob(job, options);
  std::string problems;
  for (const auto& p : r.problems) problems += p.message + "; ";
  EXPECT_EQ(problems, "");
  if (r.pages.empty()) return {};
  return std::move(r.pages[0]);
}

// A glyph of 500 x 700 units from its origin, in a font of 1000 units.
const Bytes kBox = Outline({{0, 0}, {0, 700}, {500, 700}, {500, 0}});

TEST(TextRender, BitmapCharactersSitAtTheirOffsets) {
  // A 3 x 2 block whose top row is 2 pixels above the baseline.
  const Bytes fonts = Cat({HeaderOps("B", BitmapHeader()),
                           CharOps("B", {{4, BitmapChar(1, 2, 3, 2, {0xE0, 0xE0})}})});
  const pxl::RenderedPage page = Draw(InchPage(
      fonts, Cat({CursorOp(100, 200), SetFontOp("B", 12, 309), TextOp({4, 4}, {20, 0})})));
  ASSERT_EQ(page.width, 600);
  const Ink first = InkOf(page, 101, 198, 104, 200);
  const Ink second = InkOf(page, 121, 198, 124, 200);
  EXPECT_EQ(first.inside, 6);
  EXPECT_EQ(second.inside, 6);
  EXPECT_EQ(first.all, 12);
}

TEST(TextRender, TrueTypeOutlinesFollowTheCharacterState) {
  struct Case {
    const char* name;
    Bytes state;  // angle, scale, shear operators
    int left, top, right, bottom;  // where the glyph at (300, 300), size 100, lies
  } cases[] = {
      {"upright", {}, 300, 230, 350, 300},
      {"turned a quarter: up the page", Hex("C1 5A 00 F8 A1 64"), 230, 250, 300, 300},
      {"twice as wide", Hex("D5 00 00 00 40 00 00 80 3F F8 A4 65"), 300, 230, 400, 300},
  };
  const Bytes fonts = Cat({HeaderOps("T", TrueTypeHeader()), CharOps("T", {{7, TrueTypeChar(1, kBox)}})});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pxl::RenderedPage page = Draw(InchPage(
        fonts, Cat({CursorOp(300, 300), SetFontOp("T", 100, 590), c.state, TextOp({7})})));
    if (page.width == 0) continue;
    const Ink ink = InkOf(page, c.left, c.top, c.right, c.bottom);
    const long area = long{c.right - c.left} * (c.bottom - c.top);
    EXPECT_GE(ink.inside, area * 95 / 100);
    EXPECT_LE(ink.all, area * 105 / 100);
  }
}

TEST(TextRender, CompositesAndAdvancesFromTheFont) {
  // Glyph 2 is glyph 1 moved 1200 units right; glyph 1 came as its part
  // (code 0xFFFF). Without spacing the second glyph follows at hmtx's 600
  // units.
  Bytes composite = Hex("FF FF 00 00 00 00 00 00 00 00");
  composite = Cat({composite, Hex("00 03 00 01 04 B0 00 00")});  // words, xy values; glyph 1; dx 1200
  const Bytes fonts = Cat({HeaderOps("T", TrueTypeHeader()),
                           CharOps("T", {{3, TrueTypeChar(2, composite)}, {0xFFFF, TrueTypeChar(1, kBox)},
                                         {4, TrueTypeChar(1, kBox)}})});
  const pxl::RenderedPage page =
      Draw(InchPage(fonts, Cat({CursorOp(100, 300), SetFontOp("T", 100, 590), TextOp({3, 4})})));
  ASSERT_GT(page.width, 0);
  // The composite's box at 100 + 120 = 220..270, the plain glyph's at 160..210.
  EXPECT_GE(InkOf(page, 160, 230, 210, 300).inside, 50 * 70 * 95 / 100);
  EXPECT_GE(InkOf(page, 220, 230, 270, 300).inside, 50 * 70 * 95 / 100);
  EXPECT_EQ(InkOf(page, 100, 230, 160, 300).inside, 0);
}

// Text in a font the printer holds is drawn in a stand-in face of its kind:
// capitals of 100 units stand on the baseline, above it, and turn with the
// character angle; a monospaced name steps by the same advance.
TEST(TextRender, ResidentFontsAreDrawnInStandInFaces) {
  struct Case {
    const char* name;
    const char* font;
    Bytes state;
    int left, top, right, bottom;  // where "HH" at (100, 300) lies (side bearings too)
  } cases[] = {
      {"sans", "Helvetica       ", {}, 95, 220, 270, 300},
      {"serif, bold", "Times         Bd", {}, 95, 220, 270, 300},
      {"turned a quarter: up the page", "Helvetica       ", Hex("C1 5A 00 F8 A1 64"), 20, 140, 100,
       300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pxl::RenderedPage page =
        Draw(InchPage({}, Cat({CursorOp(100, 300), SetFontOp(c.font, 100, 590), c.state,
                               TextOp({'H', 'H'})})));
    if (page.width == 0) continue;
    const Ink ink = InkOf(page, c.left, c.top, c.right, c.bottom);
    EXPECT_GT(ink.all, 1000);
    EXPECT_GE(ink.inside, ink.all * 95 / 100);
  }
  // Monospaced: "iW" as wide as "Wi".
  const auto width = [](const char* text) {
    const pxl::RenderedPage page = Draw(InchPage(
        {}, Cat({CursorOp(100, 300), SetFontOp("Courier         ", 100, 590),
                 TextOp({static_cast<unsigned>(text[0]), static_cast<unsigned>(text[1])}),
                 TextOp({'.'})})));
    int right = 0;
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x)
        if (page.At(x, y) != 0xFFFFFFu) right = std::max(right, x);
    return right;
  };
  EXPECT_NEAR(width("iW"), width("Wi"), 2);
}

}  // namespace
