// Lines, shapes and paths drawn by the engine on memory bitmaps: the
// pixels read back against points known to lie inside or outside each
// figure (pens, caps, fill modes, clips, transforms, mix modes, hatches,
// styled lines), on every bitmap format, and on a printer whose driver
// does not take paths.
#include "gdi_canvas.h"

#include <platform/win/gdi_draw.h>
#include <platform/win/gdi_text.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Channels are either 0 or 255, so the results of the mix modes can be worked out by eye: white
// XOR red gives (0, 255, 255), yellow AND cyan gives (0, 255, 0).
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// `at` counts bitmap pixels, also in the cases that leave a world transform or mapping mode set: a
// line at logical y 10 under a scale of 3 is expected on pixel row 30.
struct Expect {
  POINT at;
  COLORREF color;
};

class GdiRasterTest : public vorn::testing::GdiCanvasTest {
 protected:
  // A memory context on a new white DIB section of `bits` per pixel.
  HDC Canvas(int w, int h, WORD bits = 32) {
    // The qualified name is needed: this method hides the base one, and an unqualified call would
    // find this method again and never end.
    HDC dc = GdiCanvasTest::Canvas(w, h, bits);
    // White by colour: WHITENESS sets every bit, an index outside a short
    // colour table.
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(PatBlt(dc, 0, 0, w, h, PATCOPY));
    return dc;
  }
  void Check(HDC dc, const std::vector<Expect>& expects, const std::string& name) {
    for (const Expect& e : expects) {
      // A non-fatal check, so one wrong pixel does not hide the others; the name and the
      // coordinates in the message tell which entry of the table failed.
      EXPECT_EQ(GetPixel(dc, e.at.x, e.at.y), e.color)
          << name << " at (" << e.at.x << "," << e.at.y << ")";
    }
  }
  // Selects a new sans font of `height` (negative: the em) and weight.
  void UseFont(HDC dc, LONG height, LONG weight = FW_NORMAL,
               BYTE pitch = VARIABLE_PITCH | FF_SWISS) {
    // No face name is set, so the choice of font rests on the pitch and family bits, the height
    // and the weight.
    LOGFONTW log{};
    log.lfHeight = height;
    log.lfWeight = weight;
    log.lfPitchAndFamily = pitch;
    Use(dc, CreateFontIndirectW(&log));
  }
  // The bounds of every pixel not of colour `page`, and how many there are.
  struct Ink {
    // The bounds start inside out, so the first pixel found sets all four sides through min and
    // max. With no ink they stay that way, and only `count` tells that nothing was drawn. Right
    // and bottom are exclusive: a single pixel at (7, 9) gives {7, 9, 8, 10}.
    RECT bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    int count = 0;
  };
  // Scans the top left w by h pixels, so a caller can look at part of a canvas by passing a
  // smaller width. `only` narrows the count to one colour; its default, CLR_INVALID, switches that
  // filter off and anything but `page` counts.
  Ink InkOf(HDC dc, int w, int h, COLORREF page = kWhite, COLORREF only = CLR_INVALID) {
    Ink ink;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        if (c == page || (only != CLR_INVALID && c != only)) continue;
        ++ink.count;
        ink.bounds = {std::min<LONG>(ink.bounds.left, x), std::min<LONG>(ink.bounds.top, y),
                      std::max<LONG>(ink.bounds.right, x + 1),
                      std::max<LONG>(ink.bounds.bottom, y + 1)};
      }
    }
    return ink;
  }
};

// Caps, joins and a width in logical units belong to geometric pens, hence ExtCreatePen. Whatever
// `style` leaves out takes the flags whose value is zero: a solid line, round caps and round
// joins.
HPEN GeometricPen(DWORD style, DWORD width, COLORREF color) {
  LOGBRUSH brush{BS_SOLID, color, 0};
  return ExtCreatePen(PS_GEOMETRIC | style, width, &brush, 0, nullptr);
}

// A five-pointed star drawn in one stroke: its middle is wound twice.
constexpr POINT kStar[] = {{32, 7}, {47, 52}, {8, 24}, {56, 24}, {17, 52}};

TEST_F(GdiRasterTest, ShapesCoverTheirPixels) {
  // `draw` starts from a canvas with the default state: a black pen one pixel wide, the alternate
  // fill mode and an opaque background. A case that wants a bare fill must select the null pen
  // first, or a black outline covers its edge pixels.
  struct Case {
    const char* name;
    std::function<void(HDC)> draw;
    std::vector<Expect> expect;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"rectangle without a pen leaves out its right and bottom edges",
       [&](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_PEN));
         Use(dc, CreateSolidBrush(kRed));
         // The right and bottom edges are exclusive, which leaves 10 to 19, and without a pen one
         // more column and row go: the fill covers 10 to 18.
         ASSERT_TRUE(Rectangle(dc, 10, 10, 20, 20));
       },
       {{{10, 10}, kRed}, {{18, 18}, kRed}, {{18, 10}, kRed}, {{19, 19}, kWhite}, {{19, 10}, kWhite},
        {{10, 19}, kWhite}, {{9, 10}, kWhite}}},
      {"rectangle with a pen: border on the outer pixels, brush inside",
       [&](HDC dc) {
         Use(dc, CreateSolidBrush(kRed));
         // The default black pen takes columns and rows 10 and 19, and the brush is left with 11
         // to 18.
         ASSERT_TRUE(Rectangle(dc, 10, 10, 20, 20));
       },
       {{{10, 10}, kBlack}, {{19, 15}, kBlack}, {{15, 19}, kBlack}, {{19, 19}, kBlack}, {{11, 11}, kRed},
        {{18, 18}, kRed}, {{20, 15}, kWhite}, {{15, 20}, kWhite}}},
      {"ellipse",
       [&](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_PEN));
         Use(dc, CreateSolidBrush(kBlue));
         // The centre is near (30, 25) with radii of about 20 and 15. The point (12, 25) is 18
         // from the centre and inside; for (11, 11) the sum (19/20)² + (14/15)² is about 1.8, over
         // 1, so it is outside.
         ASSERT_TRUE(Ellipse(dc, 10, 10, 50, 40));
       },
       {{{30, 25}, kBlue}, {{12, 25}, kBlue}, {{47, 25}, kBlue}, {{30, 12}, kBlue}, {{30, 37}, kBlue},
        {{11, 11}, kWhite}, {{48, 38}, kWhite}, {{30, 40}, kWhite}, {{50, 25}, kWhite}}},
      {"polygon filled by alternate leaves the star's middle",
       [&](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_PEN));
         Use(dc, CreateSolidBrush(kGreen));
         // The fill mode is still the default, alternate: a ray from (32, 32) crosses two edges of
         // the star, an even number, so the middle counts as outside.
         ASSERT_TRUE(Polygon(dc, kStar, 5));
       },
       {{{32, 12}, kGreen}, {{12, 26}, kGreen}, {{32, 32}, kWhite}, {{5, 5}, kWhite}}},
      {"polygon filled by winding fills the middle too",
       [&](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_PEN));
         Use(dc, CreateSolidBrush(kGreen));
         // Both turns around the middle go the same way, so its winding number is not zero and
         // this mode fills it.
         SetPolyFillMode(dc, WINDING);
         ASSERT_TRUE(Polygon(dc, kStar, 5));
       },
       {{{32, 12}, kGreen}, {{32, 32}, kGreen}, {{5, 5}, kWhite}}},
      {"cosmetic line stops short of its last point",
       [&](HDC dc) {
         MoveToEx(dc, 5, 5, nullptr);
         ASSERT_TRUE(LineTo(dc, 25, 5));
       },
       {{{5, 5}, kBlack}, {{24, 5}, kBlack}, {{25, 5}, kWhite}, {{4, 5}, kWhite}, {{15, 4}, kWhite},
        {{15, 6}, kWhite}}},
      {"wide pen with flat caps is centred on the line",
       [&](HDC dc) {
         Use(dc, GeometricPen(PS_ENDCAP_FLAT, 5, kBlack));
         MoveToEx(dc, 10, 30, nullptr);
         // Five rows centred on row 30 are 28 to 32, which makes 27 and 33 the first rows left
         // white. Pixel 50, where the line ends, is not sampled; 49 and 51 on either side of it
         // are.
         ASSERT_TRUE(LineTo(dc, 50, 30));
       },
       {{{30, 28}, kBlack}, {{30, 32}, kBlack}, {{10, 30}, kBlack}, {{49, 30}, kBlack}, {{30, 27}, kWhite},
        {{30, 33}, kWhite}, {{9, 30}, kWhite}, {{51, 30}, kWhite}}},
      {"round caps reach half the width past the ends",
       [&](HDC dc) {
         Use(dc, GeometricPen(PS_ENDCAP_ROUND, 9, kBlack));
         MoveToEx(dc, 20, 30, nullptr);
         // The cap has a radius of 4.5, so it ends near x = 15.5: 17 is inked and 15 is not. The
         // point (17, 26) lies 3 across and 4 up from the end point, a distance of 5, and falls
         // outside the round cap.
         ASSERT_TRUE(LineTo(dc, 40, 30));
       },
       {{{17, 30}, kBlack}, {{43, 30}, kBlack}, {{15, 30}, kWhite}, {{46, 30}, kWhite}, {{17, 26}, kWhite}}},
      {"square caps reach into the corners",
       [&](HDC dc) {
         Use(dc, GeometricPen(PS_ENDCAP_SQUARE, 9, kBlack));
         MoveToEx(dc, 20, 30, nullptr);
         ASSERT_TRUE(LineTo(dc, 40, 30));
       },
       {{{17, 27}, kBlack}, {{43, 33}, kBlack}, {{15, 30}, kWhite}, {{46, 30}, kWhite}}},
      {"a geometric width goes through the world transform",
       [&](HDC dc) {
         // World transforms need the advanced graphics mode; in the compatible mode
         // SetWorldTransform fails and the line would be drawn unscaled.
         SetGraphicsMode(dc, GM_ADVANCED);
         const XFORM triple{3, 0, 0, 3, 0, 0};
         SetWorldTransform(dc, &triple);
         // Two logical units become 6 pixels around row 30, about rows 27 to 33, so 28 and 32 are
         // inked and 26 and 34 are not. The line itself runs from x = 6 to 54, which leaves (4,
         // 30) white.
         Use(dc, GeometricPen(PS_ENDCAP_FLAT, 2, kBlack));
         MoveToEx(dc, 2, 10, nullptr);
         ASSERT_TRUE(LineTo(dc, 18, 10));
       },
       {{{30, 28}, kBlack}, {{30, 32}, kBlack}, {{30, 26}, kWhite}, {{30, 34}, kWhite}, {{4, 30}, kWhite}}},
      {"a clip rectangle cuts the fill",
       [&](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_PEN));
         Use(dc, CreateSolidBrush(kRed));
         // The right edge of the clip is exclusive, so column 29 is the last one painted.
         IntersectClipRect(dc, 0, 0, 30, 64);
         ASSERT_TRUE(Rectangle(dc, 10, 10, 50, 50));
       },
       {{{20, 20}, kRed}, {{29, 20}, kRed}, {{30, 20}, kWhite}, {{40, 20}, kWhite}}},
      {"a clip of two parts keeps the gap between them",
       [&](HDC dc) {
         HRGN left = CreateRectRgn(0, 0, 20, 64);
         HRGN right = CreateRectRgn(40, 0, 64, 64);
         // The union is written back into `left`, which may be a source and the destination at
         // once.
         CombineRgn(left, left, right, RGN_OR);
         // The context takes a copy of the region, so both handles can be deleted before anything
         // is drawn. The sample at (30, 4) lies on the ellipse's outline, so the gap has to hold
         // back the pen as well as the brush.
         SelectClipRgn(dc, left);
         DeleteObject(left);
         DeleteObject(right);
         Use(dc, CreateSolidBrush(kRed));
         ASSERT_TRUE(Ellipse(dc, 4, 4, 60, 60));
       },
       {{{15, 30}, kRed}, {{30, 30}, kWhite}, {{45, 30}, kRed}, {{30, 4}, kWhite}}},
      {"world transform scales and moves the figure; no edge left out",
       [&](HDC dc) {
         SetGraphicsMode(dc, GM_ADVANCED);
         // x becomes 2x + 4 and y becomes 2y, so the rectangle covers x 14 to 24 and y 10 to 20.
         // In the advanced mode no extra edge is dropped for the null pen: column 23 and row 19
         // are painted.
         const XFORM doubled{2, 0, 0, 2, 4, 0};
         SetWorldTransform(dc, &doubled);
         SelectObject(dc, GetStockObject(NULL_PEN));
         Use(dc, CreateSolidBrush(kRed));
         ASSERT_TRUE(Rectangle(dc, 5, 5, 10, 10));
       },
       {{{14, 10}, kRed}, {{23, 19}, kRed}, {{24, 15}, kWhite}, {{13, 15}, kWhite}, {{20, 20}, kWhite}}},
      {"the mapping mode scales and moves the figure",
       [&](HDC dc) {
         // The mode comes first, because the extents are ignored while a mapping mode with fixed
         // units, such as the default MM_TEXT, is set.
         SetMapMode(dc, MM_ANISOTROPIC);
         SetWindowExtEx(dc, 100, 100, nullptr);
         // 50 viewport units for 100 window units halve the figure and the origin adds 10: logical
         // 0 to 40 lands on pixels 10 to 30.
         SetViewportExtEx(dc, 50, 50, nullptr);
         SetViewportOrgEx(dc, 10, 10, nullptr);
         SelectObject(dc, GetStockObject(NULL_PEN));
         Use(dc, CreateSolidBrush(kRed));
         ASSERT_TRUE(Rectangle(dc, 0, 0, 40, 40));
       },
       {{{12, 12}, kRed}, {{27, 27}, kRed}, {{31, 31}, kWhite}, {{9, 9}, kWhite}}},
      {"R2_XORPEN: white XOR red is cyan",
       [&](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_PEN));
         Use(dc, CreateSolidBrush(kRed));
         // The mix mode governs what the brush fills too, not just pen strokes, so a rectangle
         // without a pen shows its effect.
         SetROP2(dc, R2_XORPEN);
         ASSERT_TRUE(Rectangle(dc, 10, 10, 30, 30));
       },
       {{{15, 15}, RGB(0, 255, 255)}, {{35, 35}, kWhite}}},
      {"R2_XORPEN twice gives the page back",
       [&](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_PEN));
         Use(dc, CreateSolidBrush(kRed));
         SetROP2(dc, R2_XORPEN);
         ASSERT_TRUE(Rectangle(dc, 10, 10, 30, 30));
         // The two squares overlap around (25, 25), which is inverted twice and is white again,
         // while (15, 15) and (35, 35) are each covered once.
         ASSERT_TRUE(Rectangle(dc, 20, 20, 40, 40));
       },
       {{{15, 15}, RGB(0, 255, 255)}, {{25, 25}, kWhite}, {{35, 35}, RGB(0, 255, 255)}}},
      {"R2_NOT inverts whatever the pen",
       [&](HDC dc) {
         Use(dc, CreatePen(PS_SOLID, 0, kRed));
         // This mode ignores the pen's colour: the red pen on white leaves black, the inverse of
         // the page.
         SetROP2(dc, R2_NOT);
         MoveToEx(dc, 5, 5, nullptr);
         ASSERT_TRUE(LineTo(dc, 25, 5));
       },
       {{{10, 5}, kBlack}, {{10, 6}, kWhite}}},
      {"R2_MASKPEN keeps only what the pen and page share",
       [&](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_PEN));
         Use(dc, CreateSolidBrush(RGB(255, 255, 0)));
         ASSERT_TRUE(Rectangle(dc, 0, 0, 40, 40));
         Use(dc, CreateSolidBrush(RGB(0, 255, 255)));
         // The second square is combined bit by bit with what it covers: cyan over yellow keeps
         // just the green channel, and cyan over the white page stays cyan.
         SetROP2(dc, R2_MASKPEN);
         ASSERT_TRUE(Rectangle(dc, 20, 20, 60, 60));
       },
       {{{10, 10}, RGB(255, 255, 0)}, {{30, 30}, kGreen}, {{50, 50}, RGB(0, 255, 255)}}},
      {"opaque hatch: lines in the brush colour, the rest in the background colour",
       [&](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_PEN));
         // The hatch repeats every 8 pixels, so its lines are expected on rows 3 and 11, with rows
         // 4 and 10 next to them in the background colour.
         Use(dc, CreateHatchBrush(HS_HORIZONTAL, kRed));
         SetBkColor(dc, kBlue);
         ASSERT_TRUE(Rectangle(dc, 0, 0, 40, 40));
       },
       {{{5, 3}, kRed}, {{5, 11}, kRed}, {{5, 4}, kBlue}, {{5, 10}, kBlue}, {{45, 3}, kWhite}}},
      {"transparent hatch leaves the page between its lines",
       [&](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_PEN));
         Use(dc, CreateHatchBrush(HS_VERTICAL, kRed));
         SetBkMode(dc, TRANSPARENT);
         ASSERT_TRUE(Rectangle(dc, 0, 0, 40, 40));
       },
       {{{3, 5}, kRed}, {{11, 5}, kRed}, {{4, 5}, kWhite}, {{10, 5}, kWhite}}},
      {"dashed pen, transparent gaps",
       [&](HDC dc) {
         // The samples step through the pattern: 2 and 16 lie in the first dash, 20 in the gap
         // after it and 26 in the second dash.
         Use(dc, CreatePen(PS_DASH, 1, kBlack));
         SetBkMode(dc, TRANSPARENT);
         MoveToEx(dc, 0, 40, nullptr);
         ASSERT_TRUE(LineTo(dc, 63, 40));
       },
       {{{2, 40}, kBlack}, {{16, 40}, kBlack}, {{20, 40}, kWhite}, {{26, 40}, kBlack}}},
      {"dashed pen, opaque gaps in the background colour",
       [&](HDC dc) {
         Use(dc, CreatePen(PS_DASH, 1, kBlack));
         // The background mode is opaque by default, so the gaps are painted with this colour. Row
         // 41 stays white because they are just as thin as the dashes.
         SetBkColor(dc, kBlue);
         MoveToEx(dc, 0, 40, nullptr);
         ASSERT_TRUE(LineTo(dc, 63, 40));
       },
       {{{2, 40}, kBlack}, {{20, 40}, kBlue}, {{26, 40}, kBlack}, {{20, 41}, kWhite}}},
      {"alternate pen lights every other pixel",
       [&](HDC dc) {
         const LOGBRUSH black{BS_SOLID, kBlack, 0};
         // PS_ALTERNATE exists for cosmetic pens alone, and a cosmetic pen made by ExtCreatePen
         // must have width 1. The pattern starts lit at the line's first point, so the even
         // columns are black.
         Use(dc, ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &black, 0, nullptr));
         SetBkMode(dc, TRANSPARENT);
         MoveToEx(dc, 0, 40, nullptr);
         ASSERT_TRUE(LineTo(dc, 20, 40));
       },
       {{{0, 40}, kBlack}, {{1, 40}, kWhite}, {{2, 40}, kBlack}, {{3, 40}, kWhite}, {{18, 40}, kBlack}}},
      {"user style of a geometric pen in logical units",
       [&](HDC dc) {
         const LOGBRUSH black{BS_SOLID, kBlack, 0};
         // Ten units drawn, ten left out: 0 to 10 is a dash, 10 to 20 a gap, 20 to 30 a dash
         // again. With a width of 3 the dashes cover rows 39 to 41.
         const DWORD style[] = {10, 10};
         Use(dc, ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 3, &black, 2, style));
         SetBkMode(dc, TRANSPARENT);
         MoveToEx(dc, 0, 40, nullptr);
         ASSERT_TRUE(LineTo(dc, 60, 40));
       },
       {{{5, 40}, kBlack}, {{5, 39}, kBlack}, {{5, 41}, kBlack}, {{5, 42}, kWhite}, {{15, 40}, kWhite},
        {{25, 40}, kBlack}}},
      {"a path filled: its open figure is closed",
       [&](HDC dc) {
         Use(dc, CreateSolidBrush(kRed));
         // Until EndPath the calls add to the path and draw nothing; FillPath then joins (30, 50)
         // back to (10, 10). On row 40 the triangle spans about x 25 to 35, so 12 and 48 are
         // outside.
         BeginPath(dc);
         MoveToEx(dc, 10, 10, nullptr);
         LineTo(dc, 50, 10);
         LineTo(dc, 30, 50);
         EndPath(dc);
         ASSERT_TRUE(FillPath(dc));
       },
       {{{30, 20}, kRed}, {{30, 45}, kRed}, {{12, 40}, kWhite}, {{48, 40}, kWhite}}},
      {"a path stroked and filled: the pen over the brush",
       [&](HDC dc) {
         Use(dc, CreateSolidBrush(kRed));
         Use(dc, GeometricPen(PS_JOIN_MITER, 3, kBlue));
         BeginPath(dc);
         MoveToEx(dc, 10, 10, nullptr);
         LineTo(dc, 50, 10);
         LineTo(dc, 50, 50);
         LineTo(dc, 10, 50);
         // Without this the path would have two loose ends at (10, 10), each with a cap, where the
         // closed figure has a mitred corner that the sample at (9, 9) looks for.
         CloseFigure(dc);
         EndPath(dc);
         ASSERT_TRUE(StrokeAndFillPath(dc));
       },
       {{{30, 10}, kBlue}, {{10, 30}, kBlue}, {{9, 9}, kBlue}, {{30, 30}, kRed}, {{30, 13}, kRed},
        {{30, 7}, kWhite}}},
      {"a Bézier stroke passes its curve's middle",
       [&](HDC dc) {
         Use(dc, GeometricPen(PS_ENDCAP_ROUND, 3, kBlack));
         MoveToEx(dc, 10, 50, nullptr);
         // The current point (10, 50) is the first of the four. At t = 1/2 the curve is at x = (10
         // + 3·10 + 3·50 + 50) / 8 = 30 and y = (50 + 3·10 + 3·10 + 50) / 8 = 20, so (30, 20) is
         // inked, while rows 15 and 30 are well clear of a pen 3 wide.
         const POINT curve[] = {{10, 10}, {50, 10}, {50, 50}};
         ASSERT_TRUE(PolyBezierTo(dc, curve, 3));
       },
       {{{30, 20}, kBlack}, {{10, 50}, kBlack}, {{50, 50}, kBlack}, {{30, 30}, kWhite}, {{30, 15}, kWhite}}},
      {"a figure far outside the bitmap draws nothing; one around it fills it",
       [&](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_PEN));
         Use(dc, CreateSolidBrush(kRed));
         ASSERT_TRUE(Rectangle(dc, -5000, -5000, -4000, -4000));
         // This one starts right of the 64 columns and must leave no trace; the next one covers
         // the canvas from row 50 down, with sides millions of pixels away that have to be cut to
         // the bitmap.
         ASSERT_TRUE(Rectangle(dc, 100, 0, 5000000, 64));
         ASSERT_TRUE(Rectangle(dc, -3000000, 50, 3000000, 3000000));
       },
       {{{0, 0}, kWhite}, {{63, 49}, kWhite}, {{0, 50}, kRed}, {{63, 63}, kRed}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    // A new canvas for each case keeps pens, transforms, clips and mix modes from leaking into the
    // next one.
    HDC dc = Canvas(64, 64);
    // An ASSERT that fails inside the lambda returns from the lambda only, so the pixels are still
    // checked and the remaining cases still run.
    c.draw(dc);
    Check(dc, c.expect, c.name);
  }
}

TEST_F(GdiRasterTest, EveryBitmapFormatTakesTheShapes) {
  for (const WORD bits : {1, 4, 8, 16, 24, 32}) {
    HDC dc = Canvas(48, 40, bits);
    // A bitmap of one bit per pixel has two colours and cannot hold blue next to black and white.
    const COLORREF fill = bits == 1 ? kBlack : kBlue;
    SelectObject(dc, GetStockObject(NULL_PEN));
    Use(dc, CreateSolidBrush(fill));
    ASSERT_TRUE(Ellipse(dc, 4, 4, 44, 36)) << bits;
    // Width 0 gives a line one pixel thick whatever the transform. It runs on row 38, clear of the
    // ellipse, which ends above row 36, so rows 37 and 39 must stay white.
    Use(dc, CreatePen(PS_SOLID, 0, kBlack));
    MoveToEx(dc, 0, 38, nullptr);
    ASSERT_TRUE(LineTo(dc, 48, 38)) << bits;
    Check(dc,
          {{{24, 20}, fill},
           {{5, 5}, kWhite},
           {{24, 38}, kBlack},
           {{24, 37}, kWhite},
           {{24, 39}, kWhite}},
          std::to_string(bits) + " bits");
  }
}

TEST_F(GdiRasterTest, ClipPathAndSavedStatesApply) {
  HDC dc = Canvas(64, 64);
  SelectObject(dc, GetStockObject(NULL_PEN));
  Use(dc, CreateSolidBrush(kRed));
  // The null pen and red brush are selected before the state is saved, so they are still in place
  // after the restore, when only the clip is gone.
  const int level = SaveDC(dc);
  BeginPath(dc);
  Ellipse(dc, 0, 0, 64, 64);
  EndPath(dc);
  // The path is used up here and becomes the clip; RGN_COPY replaces any clip there was instead of
  // combining with it.
  ASSERT_TRUE(SelectClipPath(dc, RGN_COPY));
  ASSERT_TRUE(Rectangle(dc, 0, 0, 64, 64));
  Check(dc, {{{32, 32}, kRed}, {{1, 1}, kWhite}, {{62, 62}, kWhite}}, "clipped by the ellipse");
  ASSERT_TRUE(RestoreDC(dc, level));
  // The pixel (1, 1) was just seen white under the clip, so red there now can only come from this
  // unclipped drawing.
  ASSERT_TRUE(Rectangle(dc, 0, 0, 4, 4));
  Check(dc, {{{1, 1}, kRed}}, "the clip went with the restored state");
}

// A clip to a box with sides along the axes keeps the same pixels however
// its path is given: its four corners, or the same box with one more point
// on a side (which the engine draws, where it tells a box's pixels at
// once): those whose centre lies inside, on the box's left or top edge
// included. Corners in sixteenths of a pixel (a world transform of 1/16).
TEST_F(GdiRasterTest, ABoxClipKeepsThePixelsItsPathFills) {
  struct Case {
    const char* name;
    // Two opposite corners in sixteenths of a pixel, in either order: 40 is 2.5 pixels, a pixel's
    // centre, and 39 and 41 lie just to either side of it. The box from 100 to 107 is 6.25 to
    // 6.6875, less than a pixel wide, yet it holds the centre 6.5 and so keeps column 6.
    LONG x0, y0, x1, y1;
  };
  const Case cases[] = {
      {"on pixel corners", 32, 48, 320, 240},
      {"edges through pixel centres", 40, 56, 328, 248},
      {"edges just either side of centres", 39, 57, 329, 247},
      {"corners given the other way round", 330, 250, 41, 55},
      {"thinner than a pixel", 100, 100, 107, 300},
      {"nothing inside", 100, 100, 100, 300},
      {"beyond the canvas on every side", -150, -77, 900, 700},
      {"wholly off the canvas", -400, -300, -20, -10},
  };
  constexpr int kW = 40, kH = 30;
  for (const Case& c : cases) {
    for (const int mode : {ALTERNATE, WINDING}) {
      // Indexed by `extra_point`: the pixels of the plain box first, those of the box with the
      // added point second.
      std::vector<COLORREF> kept[2];
      for (const bool extra_point : {false, true}) {
        HDC dc = Canvas(kW, kH);
        ASSERT_TRUE(SetGraphicsMode(dc, GM_ADVANCED));
        // 1/16 is exact in a float, so the corners fall precisely on the edges and centres the
        // cases name.
        const XFORM sixteenth{1.0f / 16, 0, 0, 1.0f / 16, 0, 0};
        ASSERT_TRUE(SetWorldTransform(dc, &sixteenth));
        SetPolyFillMode(dc, mode);
        BeginPath(dc);
        MoveToEx(dc, c.x0, c.y0, nullptr);
        LineTo(dc, c.x1, c.y0);
        // The point has the same x as the side it lies on, so the outline does not change,
        // whatever the division rounds to.
        if (extra_point) LineTo(dc, c.x1, (c.y0 + c.y1) / 2);
        LineTo(dc, c.x1, c.y1);
        LineTo(dc, c.x0, c.y1);
        CloseFigure(dc);
        EndPath(dc);
        ASSERT_TRUE(SelectClipPath(dc, RGN_COPY)) << c.name;
        const XFORM identity{1, 0, 0, 1, 0, 0};
        // The path was already mapped to device units when it was built, so the clip keeps its
        // place; the rectangle below can then be given in plain pixels.
        ASSERT_TRUE(SetWorldTransform(dc, &identity));
        SelectObject(dc, GetStockObject(NULL_PEN));
        Use(dc, CreateSolidBrush(kRed));
        // One pixel larger than the canvas, so an edge left out by a fill without a pen cannot
        // pass for an edge cut by the clip.
        ASSERT_TRUE(Rectangle(dc, 0, 0, kW + 1, kH + 1));
        for (int y = 0; y < kH; ++y)
          for (int x = 0; x < kW; ++x) kept[extra_point].push_back(GetPixel(dc, x, y));
      }
      // This shows just that both routes agree with each other; the check after the loop ties the
      // result to known pixels.
      EXPECT_EQ(kept[0], kept[1]) << c.name << (mode == WINDING ? ", winding" : ", alternate");
    }
  }
  // The pixels of a box are those whose centre it holds: (2.5, 3.5) is
  // the first of the box from (2.5, 3.5) to (20.5, 15.5), (20, 15) its last.
  HDC dc = Canvas(kW, kH);
  SetGraphicsMode(dc, GM_ADVANCED);
  const XFORM sixteenth{1.0f / 16, 0, 0, 1.0f / 16, 0, 0};
  SetWorldTransform(dc, &sixteenth);
  BeginPath(dc);
  const POINT box[] = {{40, 56}, {328, 56}, {328, 248}, {40, 248}};
  Polygon(dc, box, 4);
  EndPath(dc);
  ASSERT_TRUE(SelectClipPath(dc, RGN_COPY));
  const XFORM identity{1, 0, 0, 1, 0, 0};
  SetWorldTransform(dc, &identity);
  SelectObject(dc, GetStockObject(NULL_PEN));
  Use(dc, CreateSolidBrush(kRed));
  ASSERT_TRUE(Rectangle(dc, 0, 0, kW + 1, kH + 1));
  // Pixel 2 has its centre at 2.5, right on the left edge, and is kept. Pixel 20 has its centre at
  // 20.5, on the right edge, and is not, which makes 19 the last column and, in the same way, 14
  // the last row.
  Check(dc,
        {{{2, 3}, kRed},
         {{1, 3}, kWhite},
         {{2, 2}, kWhite},
         {{19, 14}, kRed},
         {{20, 14}, kWhite},
         {{19, 15}, kWhite}},
        "a box's pixels");
}

TEST_F(GdiRasterTest, TextInkStaysInTheMeasuredBox) {
  struct Case {
    const char* name;
    // A negative height asks for the em size, a positive one for the height of the whole cell; the
    // last case uses the latter.
    LONG height, weight;
    BYTE pitch;
    UINT align;
    POINT at;
    std::u16string text;
  };
  // clang-format off
  const Case cases[] = {
      {"sans, top left", -24, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, TA_LEFT | TA_TOP, {10, 10}, u"Hello"},
      {"bold, right and bottom", -30, FW_BOLD, VARIABLE_PITCH | FF_SWISS, TA_RIGHT | TA_BOTTOM, {230, 70},
       u"Mixed Words"},
      {"serif, centred on the baseline", -20, FW_NORMAL, VARIABLE_PITCH | FF_ROMAN, TA_CENTER | TA_BASELINE,
       {120, 50}, u"Quill"},
      {"fixed pitch cell height", 28, FW_NORMAL, FIXED_PITCH | FF_MODERN, TA_LEFT | TA_TOP, {4, 2}, u"MMMM"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HDC dc = Canvas(240, 80);
    UseFont(dc, c.height, c.weight, c.pitch);
    SetTextAlign(dc, c.align);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kBlue);
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, c.text.c_str(), static_cast<int>(c.text.size()), &size));
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc, &tm));
    ASSERT_TRUE(TextOutW(dc, c.at.x, c.at.y, c.text.c_str(), static_cast<int>(c.text.size())));
    // The box the measurement promises, placed by the alignment.
    LONG left = c.at.x, top = c.at.y;
    // TA_CENTER contains the bit of TA_RIGHT, so the whole value is compared, and before the test
    // for right; a plain bit test would take centred text for right-aligned.
    if ((c.align & TA_CENTER) == TA_CENTER) {
      left -= size.cx / 2;
    } else if (c.align & TA_RIGHT) {
      left -= size.cx;
    }
    // The same holds here: TA_BASELINE includes the bit of TA_BOTTOM and has to be ruled out
    // first.
    if ((c.align & TA_BASELINE) == TA_BASELINE) {
      top -= tm.tmAscent;
    } else if (c.align & TA_BOTTOM) {
      top -= size.cy;
    }
    const Ink ink = InkOf(dc, 240, 80);
    ASSERT_GT(ink.count, 0);
    // Both counts agree only if the glyph pixels are pure blue, with no blended shades along their
    // edges.
    EXPECT_EQ(InkOf(dc, 240, 80, kWhite, kBlue).count, ink.count) << "ink in the text colour only";
    // One pixel of slack at the sides allows for outlines that overhang their advance; above and
    // below there is none.
    EXPECT_GE(ink.bounds.left, left - 1);
    EXPECT_LE(ink.bounds.right, left + size.cx + 1);
    EXPECT_GE(ink.bounds.top, top);
    EXPECT_LE(ink.bounds.bottom, top + size.cy);
    // The ink spans the measured width: the advances drew it.
    EXPECT_LE(ink.bounds.left, left + size.cx / 8);
    // For a measured width of 80 the ink must begin within the first 10 columns and end within the
    // last 10, so glyphs bunched together or spaced too tightly fail.
    EXPECT_GE(ink.bounds.right, left + size.cx - size.cx / 8);
    // Capitals reach from near the ascent down to the baseline.
    EXPECT_LE(ink.bounds.top, top + tm.tmAscent / 3);
  }
}

TEST_F(GdiRasterTest, TextBackgroundsAndClipping) {
  HDC dc = Canvas(200, 60);
  UseFont(dc, -20);
  SetTextColor(dc, kBlack);
  SetBkColor(dc, kGreen);
  SIZE size{};
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"Box", 3, &size));
  // An opaque background fills the measured cell exactly.
  ASSERT_TRUE(TextOutW(dc, 20, 10, u"Box", 3));
  const Ink cell = InkOf(dc, 200, 60);
  EXPECT_EQ(cell.bounds.left, 20);
  EXPECT_EQ(cell.bounds.top, 10);
  EXPECT_EQ(cell.bounds.right, 20 + size.cx);
  EXPECT_EQ(cell.bounds.bottom, 10 + size.cy);
  EXPECT_GT(InkOf(dc, 200, 60, kWhite, kBlack).count, 0) << "glyphs over the background";

  // ETO_OPAQUE fills the rectangle, ETO_CLIPPED cuts the glyphs to it.
  HDC clipped = Canvas(200, 60);
  UseFont(clipped, -40);
  // The transparent mode concerns the cells behind glyphs; ETO_OPAQUE still fills the frame with
  // the background colour.
  SetBkMode(clipped, TRANSPARENT);
  SetBkColor(clipped, kGreen);
  const RECT frame{10, 10, 40, 30};
  // The text starts outside the frame, at (5, 5), and is taller and wider than its 30 by 20
  // pixels, so without clipping the ink would pass the frame's sides.
  ASSERT_TRUE(ExtTextOutW(clipped, 5, 5, ETO_OPAQUE | ETO_CLIPPED, &frame, u"WWWW", 4, nullptr));
  const Ink all = InkOf(clipped, 200, 60);
  EXPECT_EQ(all.bounds.left, 10);
  EXPECT_EQ(all.bounds.top, 10);
  EXPECT_EQ(all.bounds.right, 40);
  EXPECT_EQ(all.bounds.bottom, 30);
  EXPECT_GT(InkOf(clipped, 200, 60, kGreen, kBlack).count, 0) << "glyphs inside the frame";

  // DrawTextW centres each line in its rectangle and clips to it.
  HDC boxed = Canvas(200, 60);
  UseFont(boxed, -16);
  SetBkMode(boxed, TRANSPARENT);
  RECT box{0, 0, 200, 60};
  // DT_CALCRECT overwrites the rectangle it is given, so the measuring gets a copy and `box` keeps
  // the full area to centre in.
  RECT measured = box;
  ASSERT_GT(DrawTextW(boxed, u"Centre", -1, &measured, DT_CALCRECT | DT_SINGLELINE), 0);
  ASSERT_GT(DrawTextW(boxed, u"Centre", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE), 0);
  const LONG width = measured.right - measured.left, height = measured.bottom - measured.top;
  const Ink text = InkOf(boxed, 200, 60);
  ASSERT_GT(text.count, 0);
  // With a measured width of 50 the text should lie between columns 75 and 125, give or take one
  // pixel.
  EXPECT_GE(text.bounds.left, (200 - width) / 2 - 1);
  EXPECT_LE(text.bounds.right, (200 + width) / 2 + 1);
  EXPECT_GE(text.bounds.top, (60 - height) / 2);
  EXPECT_LE(text.bounds.bottom, (60 + height) / 2 + 1);
}

TEST_F(GdiRasterTest, DrawTextExpandsTabsToStopsOfEightAverageCharacters) {
  HDC dc = Canvas(400, 40);
  UseFont(dc, -16);
  SetBkMode(dc, TRANSPARENT);
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(dc, &tm));
  // Stops are counted from the left edge of the rectangle, not from the device's origin, which is
  // why 10 is taken off or added below.
  const LONG tab = 8 * tm.tmAveCharWidth;
  ASSERT_GT(tab, 0);
  // Measures without expanding tabs, so it is used on the pieces between tabs alone.
  auto extent = [&](const std::u16string& text) {
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size));
    return size.cx;
  };
  const LONG b = extent(u"B");
  // The expected width rounds up to the following stop: with stops every 56 and a name 150 wide,
  // 150 / 56 + 1 is 3, so the value starts at 168.
  const LONG wide = extent(u"WWWWWWWWWW");
  ASSERT_GT(wide, tab) << "the long name must pass the first stop";
  struct Case {
    const char* name;
    std::u16string text;
    LONG width;
  } cases[] = {
      {"a short name reaches the first stop", u"A\tB", tab + b},
      {"a leading tab", u"\tB", tab + b},
      {"two tabs, two stops", u"A\t\tB", 2 * tab + b},
      {"a long name goes to the next stop after it", u"WWWWWWWWWW\tB", (wide / tab + 1) * tab + b},
      {"a trailing tab ends at its stop", u"A\t", tab},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rectangle starts with no width at x = 10; measuring moves its right side out, and the
    // difference is the width of the line.
    RECT box{10, 0, 10, 0};
    ASSERT_GT(DrawTextW(dc, c.text.c_str(), -1, &box, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS), 0);
    EXPECT_NEAR(box.right - 10, c.width, 1);
  }

  // Drawn: the value starts at the stop, and nothing stands between the
  // name and it (an unexpanded tab shows as a box right after the name).
  RECT line{10, 0, 400, 40};
  ASSERT_GT(DrawTextW(dc, u"A\tB", -1, &line, DT_SINGLELINE | DT_EXPANDTABS), 0);
  const LONG a = extent(u"A");
  // Scans only the columns before the stop, so the ink found belongs to the name or to something
  // wrongly drawn in the gap, not to the value.
  const Ink name = InkOf(dc, 10 + tab, 40);
  ASSERT_GT(name.count, 0);
  EXPECT_LE(name.bounds.right, 10 + a + 1);
  const Ink all = InkOf(dc, 400, 40);
  EXPECT_GE(all.bounds.right, 10 + tab + b / 2) << "the value is drawn at its stop";
}

}  // namespace
