// Lines, shapes and paths on a printer context reaching the recording
// driver as PATHOBJs in device space (28.4), with their line attributes,
// clip and fill mode; mapping modes, world transforms and saved states.
#include "gdi_recording.h"

#include <platform/win/gdi_draw.h>

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Every test draws on hdc_, a context opened anew for it, and then compares text lines from
// Take(). Take() hands over what the driver has recorded since the previous call, so each
// expectation covers only the drawing done after the one before it.
class GdiDrawTest : public vorn::testing::GdiRecordingTest {
 protected:
  void SetUp() override {
    GdiRecordingTest::SetUp();
    hdc_ = Open();
    // A fatal failure here keeps the test body from running, so the tests can use hdc_ without
    // checking it again.
    ASSERT_NE(hdc_, nullptr);
  }
  void TearDown() override {
    DeleteDC(hdc_);
    GdiRecordingTest::TearDown();
  }
  HDC hdc_ = nullptr;
};

TEST_F(GdiDrawTest, ShapesReachTheDriverAsFixedPointPaths) {
  // Device coordinates are multiplied by 16 for 28.4 fixed point: the corner (1,2) becomes 16,32
  // and (5,6) becomes 80,96. Three line segments are listed, because the fourth side comes from
  // the close flag.
  ASSERT_TRUE(Rectangle(hdc_, 1, 2, 5, 6));
  // Pen and brush: one call; the record closes the figure.
  EXPECT_THAT(
      Take(),
      ElementsAre(
          "DrvStrokeAndFillPath fl=0 curves=3 [F: 16,32 80,32 80,96 16,96] clip=trivial[0,1,7,8] "
          "stroke=solid=0 color=0 fill=solid=FFFFFF color=FFFFFF mix=D0D mode=1"));
  // A null pen fills only; a null brush strokes only.
  SelectObject(hdc_, GetStockObject(NULL_PEN));
  ASSERT_TRUE(Rectangle(hdc_, 1, 2, 5, 6));
  EXPECT_THAT(Take(), ElementsAre(HasSubstr("DrvFillPath fl=0")));
  // The pen goes back before the brush is taken away, so exactly one of the two is missing in each
  // case.
  SelectObject(hdc_, GetStockObject(BLACK_PEN));
  SelectObject(hdc_, GetStockObject(NULL_BRUSH));
  ASSERT_TRUE(Rectangle(hdc_, 1, 2, 5, 6));
  EXPECT_THAT(Take(), ElementsAre(HasSubstr("DrvStrokePath fl=0 curves=3 [F:")));
  // An ellipse is four Béziers marked PO_ELLIPSE.
  SelectObject(hdc_, GetStockObject(WHITE_BRUSH));
  ASSERT_TRUE(Ellipse(hdc_, 0, 0, 20, 10));
  auto lines = Take();
  ASSERT_EQ(lines.size(), 1u);
  // The outline starts at the middle of the right side, (20,5), which is 320,80. The control
  // points lie about 0.5523 of a radius along the tangent: 80 - 80 * 0.5523 gives 36 and 160 + 160
  // * 0.5523 gives 248. The first quarter ends at the top, (10,0), which is 160,0.
  EXPECT_THAT(lines[0], HasSubstr("fl=3 curves=4 [1F: 320,80 320,36 248,0 160,0 "));
  // Lines are strokes from the current position.
  MoveToEx(hdc_, 3, 3, nullptr);
  ASSERT_TRUE(LineTo(hdc_, 7, 3));
  const POINT poly[3] = {{0, 0}, {4, 0}, {4, 4}};
  // Both calls take the same three points and ignore the current position. Only the flags tell
  // them apart: the polygon's F is the polyline's 7 plus the close bit 8, so its last edge is
  // implied and both count two curves.
  ASSERT_TRUE(Polyline(hdc_, poly, 3));
  ASSERT_TRUE(Polygon(hdc_, poly, 3));
  EXPECT_THAT(Take(),
              ElementsAre(HasSubstr("DrvStrokePath fl=0 curves=1 [7: 48,48 112,48]"),
                          HasSubstr("DrvStrokePath fl=0 curves=2 [7: 0,0 64,0 64,64]"),
                          HasSubstr("DrvStrokeAndFillPath fl=0 curves=2 [F: 0,0 64,0 64,64]")));
}

TEST_F(GdiDrawTest, WithoutPathHooksTheEngineBlitsTheCoveredPixels) {
  Set("gdirec.hooks", "1");  // HOOK_BITBLT only
  // The hook setting is changed before this second context is opened. hdc_ dates from SetUp,
  // before the change, so the test draws on its own context and deletes it itself.
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  // The fill also covers the top row and left column of the frame, so it has to come first, or
  // white would overwrite the pen there. The frame's four rectangles are the top row, the left and
  // right sides and the bottom row, without overlap.
  ASSERT_TRUE(Rectangle(hdc, 2, 2, 6, 6));
  // The fill (pixels 2..4: the right and bottom edges are left out), then
  // the pen's frame as a complex clip, each a pattern blit in the mix mode.
  EXPECT_THAT(
      Take(),
      ElementsAre(
          "DrvBitBlt rop=F0F0 rect=2,2,5,5 src=- source=none mask=no clip=trivial[2,2,5,5] "
          "xlate=none brush=solid=FFFFFF color=FFFFFF origin=0,0",
          "DrvBitBlt rop=F0F0 rect=2,2,6,6 src=- source=none mask=no clip=complex[2,2,6,6] 2,2,6,3 "
          "2,3,3,5 5,3,6,5 2,5,6,6 xlate=none brush=solid=0 color=0 origin=0,0"));
  SetROP2(hdc, R2_XORPEN);
  SelectObject(hdc, GetStockObject(NULL_BRUSH));
  MoveToEx(hdc, 0, 1, nullptr);
  // The end point is not drawn: from (0,1) to (4,1) only pixels 0 to 3 are covered, hence the
  // rectangle 0,1,4,2. XOR mode turns the pattern copy F0F0 into 5A5A.
  ASSERT_TRUE(LineTo(hdc, 4, 1));
  EXPECT_THAT(Take(), ElementsAre(HasSubstr("DrvBitBlt rop=5A5A rect=0,1,4,2")));
  DeleteDC(hdc);
}

TEST_F(GdiDrawTest, PathsCarryBeziersFiguresAndTheFillMode) {
  ASSERT_TRUE(BeginPath(hdc_));
  MoveToEx(hdc_, 0, 0, nullptr);
  const POINT curve[3] = {{1, 0}, {2, 1}, {2, 2}};
  ASSERT_TRUE(PolyBezierTo(hdc_, curve, 3));
  ASSERT_TRUE(LineTo(hdc_, 0, 2));
  ASSERT_TRUE(CloseFigure(hdc_));
  MoveToEx(hdc_, 5, 5, nullptr);
  ASSERT_TRUE(LineTo(hdc_, 6, 5));
  ASSERT_TRUE(EndPath(hdc_));
  EXPECT_TRUE(Take().empty());  // nothing drawn while recording
  SetPolyFillMode(hdc_, WINDING);
  ASSERT_TRUE(FillPath(hdc_));
  // The flags are in hex. 15 is begin (1), reset style (4) and Béziers (10); A is end (2) and
  // close (8) for the line that finishes the same figure. The second figure was left open, yet it
  // arrives as F with the close bit, since filling closes open figures. Mode 2 is WINDING.
  EXPECT_THAT(
      Take(),
      ElementsAre("DrvFillPath fl=1 curves=3 [15: 0,0 16,0 32,16 32,32] [A: 0,32] [F: 80,80 96,80] "
                  "clip=trivial[0,0,7,6] brush=solid=FFFFFF color=FFFFFF mix=D0D mode=2"));
  EXPECT_FALSE(FillPath(hdc_));  // the path was used up
  EXPECT_FALSE(EndPath(hdc_));
  // Each Bézier needs three points after the current one, so a count of two is refused.
  EXPECT_FALSE(PolyBezierTo(hdc_, curve, 2));
}

TEST_F(GdiDrawTest, GeometricPensCarryWidthJoinAndEndCap) {
  const LOGBRUSH red{BS_SOLID, RGB(255, 0, 0), 0};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_JOIN_MITER | PS_ENDCAP_FLAT, 5, &red, 0, nullptr);
  ASSERT_NE(pen, nullptr);
  HGDIOBJ old = SelectObject(hdc_, pen);
  EXPECT_EQ(old, GetStockObject(BLACK_PEN));
  MoveToEx(hdc_, 10, 10, nullptr);
  LineTo(hdc_, 20, 10);
  SetROP2(hdc_, R2_XORPEN);
  SelectObject(hdc_, CreatePen(PS_SOLID, 0, RGB(0, 0, 255)));
  LineTo(hdc_, 20, 20);
  // The brush value has red in the high byte, while color is a COLORREF with red in the low byte,
  // so the red pen shows as FF0000 and FF. The mix repeats the ROP2 code in both bytes: D for
  // copy, 7 for XOR.
  EXPECT_THAT(Take(), ElementsAre(HasSubstr("brush=solid=FF0000 color=FF line=1/2/2/5 mix=D0D"),
                                  HasSubstr("brush=solid=FF color=FF0000 line=0/0/0/1 mix=707")));
  EXPECT_EQ(ExtCreatePen(PS_COSMETIC, 3, &red, 0, nullptr), nullptr);
  DeleteObject(pen);
}

TEST_F(GdiDrawTest, PenStylesAndTheMiterLimitReachTheLineAttributes) {
  // Predefined styles of geometric pens scale with the width: dash-dot is 3,2,1,2, which at width
  // 4 gives 12,8,4,8. A user style is passed on unscaled, so 4,0,2 stays as it is at width 3.
  struct Case {
    const char* name;
    HPEN pen;
    const char* line;  // LINEATTRS as fl/join/cap/width[/miter][/style]
  };
  const LOGBRUSH black{BS_SOLID, 0, 0};
  const DWORD user[] = {4, 0, 2};
  // clang-format off
  const Case cases[] = {
      {"cosmetic dash, style units", CreatePen(PS_DASH, 0, 0), "line=8/0/0/1/style=6,2 "},
      {"cosmetic dot", CreatePen(PS_DOT, 1, 0), "line=8/0/0/1/style=1,1 "},
      {"cosmetic dash-dot-dot", CreatePen(PS_DASHDOTDOT, 0, 0), "line=8/0/0/1/style=3,1,1,1,1,1 "},
      {"geometric dash-dot, times the width", ExtCreatePen(PS_GEOMETRIC | PS_DASHDOT, 4, &black, 0, nullptr),
       "line=9/0/0/4/style=12,8,4,8 "},
      {"geometric user style, logical units",
       ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 3, &black, 3, user), "line=9/0/2/3/style=4,0,2 "},
      {"cosmetic alternate", ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &black, 0, nullptr), "line=2/0/0/1 "},
      {"solid: no style", CreatePen(PS_SOLID, 0, 0), "line=0/0/0/1 "},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.pen, nullptr);
    SelectObject(hdc_, c.pen);
    MoveToEx(hdc_, 0, 0, nullptr);
    ASSERT_TRUE(LineTo(hdc_, 10, 0));
    // The space that ends each expected string matters: it proves that nothing follows, such as a
    // further style entry or, for the solid pen, any style at all.
    EXPECT_THAT(Take(), ElementsAre(HasSubstr(c.line)));
    // The stock pen is selected first so that the case's pen is no longer in use when it is
    // deleted.
    SelectObject(hdc_, GetStockObject(BLACK_PEN));
    DeleteObject(c.pen);
  }
  // The miter limit goes with the context's state.
  FLOAT old = 0;
  ASSERT_TRUE(SetMiterLimit(hdc_, 2.5f, &old));
  EXPECT_EQ(old, 10.0f);
  EXPECT_FALSE(SetMiterLimit(hdc_, 0.5f, nullptr)) << "below 1";
  HPEN wide = ExtCreatePen(PS_GEOMETRIC | PS_JOIN_MITER, 3, &black, 0, nullptr);
  SelectObject(hdc_, wide);
  MoveToEx(hdc_, 0, 0, nullptr);
  ASSERT_TRUE(LineTo(hdc_, 10, 0));
  // The limit is still 2.5, written as 25e-1, so the refused 0.5 changed nothing. The default of
  // 10 is not written out, as the earlier geometric pens show.
  EXPECT_THAT(Take(), ElementsAre(HasSubstr("line=1/2/0/3/miter=25e-1 ")));
  FLOAT limit = 0;
  ASSERT_TRUE(GetMiterLimit(hdc_, &limit));
  EXPECT_EQ(limit, 2.5f);
  SelectObject(hdc_, GetStockObject(BLACK_PEN));
  DeleteObject(wide);
  // Styles a pen cannot have.
  const DWORD zeros[] = {0, 0};
  // Single zero entries are allowed, as in the user style above, but not a style whose entries are
  // all zero.
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 2, &black, 2, zeros), nullptr) << "no length";
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 2, &black, 0, nullptr), nullptr)
      << "no array";
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 2, &black, 17, user), nullptr)
      << "more than 16";
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_DASH, 2, &black, 3, user), nullptr)
      << "an array without PS_USERSTYLE";
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_ALTERNATE, 2, &black, 0, nullptr), nullptr)
      << "alternate is cosmetic";
}

TEST_F(GdiDrawTest, MappingModesAndWorldTransformsReachDeviceSpace) {
  // The expected values follow from 300 device pixels per inch: 254 tenths of a millimetre are one
  // inch, so 300, and 508 hundredths are 0.2 inch, so 60. In the metric, English and twips modes y
  // grows upwards, which is why negative input gives positive output.
  struct Case {
    const char* name;
    int mode;
    POINT in, out;
  };
  // clang-format off
  const Case cases[] = {
      {"text", MM_TEXT, {10, 20}, {10, 20}},          {"0.1 mm", MM_LOMETRIC, {254, -254}, {300, 300}},
      {"0.01 mm", MM_HIMETRIC, {2540, -508}, {300, 60}}, {"0.01 in", MM_LOENGLISH, {100, -50}, {300, 150}},
      {"0.001 in", MM_HIENGLISH, {1000, 0}, {300, 0}},   {"twips", MM_TWIPS, {1440, -720}, {300, 150}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetMapMode(hdc_, c.mode);
    POINT p = c.in;
    ASSERT_TRUE(LPtoDP(hdc_, &p, 1));
    EXPECT_EQ(p.x, c.out.x);
    EXPECT_EQ(p.y, c.out.y);
  }
  SetMapMode(hdc_, MM_TEXT);
  SetWindowOrgEx(hdc_, 100, 100, nullptr);
  SetViewportOrgEx(hdc_, 10, 10, nullptr);
  // The window origin is subtracted and the viewport origin added: 101 - 100 + 10 = 11.
  POINT p{100, 101};
  LPtoDP(hdc_, &p, 1);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 11);
  SetWindowOrgEx(hdc_, 0, 0, nullptr);
  SetViewportOrgEx(hdc_, 0, 0, nullptr);

  const XFORM scale{2, 0, 0, 3, 1, 0};
  EXPECT_FALSE(SetWorldTransform(hdc_, &scale));  // only in GM_ADVANCED
  SetGraphicsMode(hdc_, GM_ADVANCED);
  ASSERT_TRUE(SetWorldTransform(hdc_, &scale));
  const XFORM singular{1, 1, 1, 1, 0, 0};
  EXPECT_FALSE(SetWorldTransform(hdc_, &singular));
  // The refused singular matrix (determinant 0) leaves the scale in force. With x' = 2x + 1 and y'
  // = 3y, the corner (1,1) goes to (3,3), which is 48,48 in fixed point.
  ASSERT_TRUE(Rectangle(hdc_, 0, 0, 1, 1));
  EXPECT_THAT(Take(), ElementsAre(HasSubstr("[F: 16,0 48,0 48,48 16,48]")));
}

TEST_F(GdiDrawTest, SavedStatesComeBackWhole) {
  const int level = SaveDC(hdc_);
  EXPECT_EQ(level, 1);
  SetMapMode(hdc_, MM_LOMETRIC);
  SelectObject(hdc_, GetStockObject(BLACK_BRUSH));
  IntersectClipRect(hdc_, 0, 0, 5, 5);
  EXPECT_EQ(SaveDC(hdc_), 2);
  SetBkColor(hdc_, 0);
  // A negative level counts back from the latest save, so only the background colour reverts. The
  // mapping mode was set before the second save and stays.
  ASSERT_TRUE(RestoreDC(hdc_, -1));
  EXPECT_EQ(GetBkColor(hdc_), RGB(255, 255, 255));
  EXPECT_EQ(GetMapMode(hdc_), MM_LOMETRIC);
  // A positive level names the save itself and brings back the state from before the mode, brush
  // and clip were changed.
  ASSERT_TRUE(RestoreDC(hdc_, level));
  EXPECT_EQ(GetMapMode(hdc_), MM_TEXT);
  RECT box;
  EXPECT_EQ(GetClipBox(hdc_, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 200);
  ASSERT_TRUE(Rectangle(hdc_, 0, 0, 1, 1));
  EXPECT_THAT(Take(), ElementsAre(HasSubstr("fill=solid=FFFFFF")));
  EXPECT_FALSE(RestoreDC(hdc_, 1));  // nothing saved any more
}

TEST_F(GdiDrawTest, ClipPathsBecomeClipRegions) {
  BeginPath(hdc_);
  Rectangle(hdc_, 10, 10, 20, 20);
  EndPath(hdc_);
  ASSERT_TRUE(SelectClipPath(hdc_, RGN_COPY));
  ASSERT_TRUE(PatBlt(hdc_, 0, 0, 30, 30, BLACKNESS));
  // An ellipse cuts it into a region of many rectangles.
  BeginPath(hdc_);
  // The ellipse reaches one pixel past the square on each side, so the bounds stay 10,10,20,20 and
  // only the corners are cut off.
  Ellipse(hdc_, 9, 9, 21, 21);
  EndPath(hdc_);
  ASSERT_TRUE(SelectClipPath(hdc_, RGN_AND));
  ASSERT_TRUE(PatBlt(hdc_, 0, 0, 30, 30, BLACKNESS));
  auto lines = Take();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_THAT(lines[0], HasSubstr("clip=rect[10,10,20,20]"));
  EXPECT_THAT(lines[1], HasSubstr("clip=complex[10,10,20,20]"));
  EXPECT_FALSE(SelectClipPath(hdc_, RGN_AND));  // no path left
}

}  // namespace
