// Paths drawn through GDI into the real path and brush bodies: shapes as
// the printer's own figures or as general paths, fill modes, pens of both
// kinds, line attributes, geometric pens under a transform, and failures.
#include "gdi_device.h"
#include "vec_fixture.h"

#include "render/brs_brush.h"
#include "front/pdev.h"
#include "render/pth_path.h"
#include "test_util.h"

#include <platform/win/gdi_draw.h>

#include <gmock/gmock.h>

#include <functional>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Draws shapes, hands line attributes and path snapshots to the path code, and compares the
// printer commands that come out with lists written next to each case. Most tests open a job, draw
// through GDI or call the pth_ functions directly, and read the job back with Finish, so the
// drawing has to lie between the two. One table of scenes serves both the fake-backed fixture and
// the installed printer, which ties both routes to the same output. Where GDI cannot produce the
// wanted line attributes, a stroke hook swaps in the attributes held in g_line, which a test must
// fill before it strokes.
class DrawTest : public vectest::VecTest {
 protected:
  // Opens the job before taking the device context. A null context is recorded with EXPECT and
  // still returned, because ASSERT can be used in void functions alone; the test goes on with the
  // null handle.
  HDC Start(const std::string& settings = "") {
    Begin(settings);
    HDC dc = Dc();
    EXPECT_NE(dc, nullptr);
    return dc;
  }
};

struct Scene {
  const char* name;
  // Selects its own pen, brush and modes on the context it gets, so a scene relies on no state
  // from another one.
  std::function<void(HDC)> draw;
  // Compared in order and in full: a missing, extra or moved state command fails the scene, not
  // just a wrong shape.
  std::vector<std::string> expected;
};

// A scene asks for fill alone with the null pen and for stroke alone with the null brush. Both are
// real GDI objects, and the driver answers them with NullPen or NullBrush lines.
void Pens(HDC dc, HPEN pen, HBRUSH brush) {
  SelectObject(dc, pen);
  SelectObject(dc, brush);
}

// clang-format off
const Scene kScenes[] = {
    {"FilledRectangle",
     [](HDC dc) {
       // The three channels differ, so a mix-up of the byte order (a COLORREF keeps red in its
       // lowest byte) would show in [200,100,50]. With the null pen no width or dash command is
       // expected.
       Pens(dc, static_cast<HPEN>(GetStockObject(NULL_PEN)), CreateSolidBrush(RGB(200, 100, 50)));
       Rectangle(dc, 100, 200, 300, 400);
     },
     {"SetClipToPage",
      "SetROP ROP3=ubyte(240)",
      "SetPatternTxMode TxMode=eOpaque",
      "SetSourceTxMode TxMode=eOpaque",
      "SetColorSpace ColorSpace=eRGB",
      "SetBrushSource RGBColor=ubyte_array[200,100,50]",
      "SetFillMode FillMode=eEvenOdd",
      "SetPenSource NullPen=ubyte(0)",
      "NewPath",
      "Rectangle BoundingBox=sint16_box(100,200,300,400)"}},
    {"StrokedAndFilledRectangle",
     [](HDC dc) {
       // The stock black pen is cosmetic: width 1 and a solid dash go out ahead of the raster
       // operation, but no join, cap or miter limit. Pen and brush both have a colour here, so
       // neither null source appears.
       Pens(dc, static_cast<HPEN>(GetStockObject(BLACK_PEN)), CreateSolidBrush(RGB(200, 100, 50)));
       Rectangle(dc, 100, 200, 300, 400);
     },
     {"SetClipToPage",
      "SetPenWidth PenWidth=uint16(1)",
      "SetLineDash SolidLine=ubyte(0)",
      "SetROP ROP3=ubyte(240)",
      "SetPatternTxMode TxMode=eOpaque",
      "SetSourceTxMode TxMode=eOpaque",
      "SetColorSpace ColorSpace=eRGB",
      "SetPenSource RGBColor=ubyte_array[0,0,0]",
      "SetBrushSource RGBColor=ubyte_array[200,100,50]",
      "SetFillMode FillMode=eEvenOdd",
      "NewPath",
      "Rectangle BoundingBox=sint16_box(100,200,300,400)"}},
    {"Ellipse",
     [](HDC dc) {
       Pens(dc, static_cast<HPEN>(GetStockObject(NULL_PEN)), CreateSolidBrush(RGB(0, 0, 255)));
       // Goes out as one Ellipse command with its bounding box, which paints by itself; no curve
       // points and no PaintPath follow.
       Ellipse(dc, 100, 200, 300, 300);
     },
     {"SetClipToPage",
      "SetROP ROP3=ubyte(240)",
      "SetPatternTxMode TxMode=eOpaque",
      "SetSourceTxMode TxMode=eOpaque",
      "SetColorSpace ColorSpace=eRGB",
      "SetBrushSource RGBColor=ubyte_array[0,0,255]",
      "SetFillMode FillMode=eEvenOdd",
      "SetPenSource NullPen=ubyte(0)",
      "NewPath",
      "Ellipse BoundingBox=sint16_box(100,200,300,300)"}},
    {"PolygonEvenOdd",
     [](HDC dc) {
       Pens(dc, static_cast<HPEN>(GetStockObject(NULL_PEN)), static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
       // The star crosses itself, so its middle is where the two fill modes differ. The first
       // point becomes the cursor, the other four become relative steps, and CloseSubPath draws
       // the last edge. The first step is (60,200); 200 does not fit a signed byte, so the points
       // go as 16-bit values, 4 x 2 x 2 = 16 bytes.
       const POINT star[5] = {{100, 100}, {160, 300}, {10, 170}, {190, 170}, {40, 300}};
       // Must be set before Polygon, which takes the mode current at the call; it comes out as
       // eEvenOdd.
       SetPolyFillMode(dc, ALTERNATE);
       Polygon(dc, star, 5);
     },
     {"SetClipToPage",
      "SetROP ROP3=ubyte(240)",
      "SetPatternTxMode TxMode=eOpaque",
      "SetSourceTxMode TxMode=eOpaque",
      "SetColorSpace ColorSpace=eRGB",
      "SetBrushSource RGBColor=ubyte_array[128,128,128]",
      "SetFillMode FillMode=eEvenOdd",
      "NewPath",
      "SetCursor Point=ubyte_xy(100,100)",
      "LineRelPath NumberOfPoints=uint16(4) PointType=eSInt16 <data 16> [160,300 10,170 190,170 40,300]",
      "CloseSubPath",
      "SetPenSource NullPen=ubyte(0)",
      "PaintPath"}},
    {"PolygonWinding",
     [](HDC dc) {
       Pens(dc, static_cast<HPEN>(GetStockObject(NULL_PEN)), static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
       const POINT star[5] = {{100, 100}, {160, 300}, {10, 170}, {190, 170}, {40, 300}};
       // The one difference from the scene before; in the expected lines only SetFillMode changes,
       // to eNonZeroWinding, while the points stay the same.
       SetPolyFillMode(dc, WINDING);
       Polygon(dc, star, 5);
     },
     {"SetClipToPage",
      "SetROP ROP3=ubyte(240)",
      "SetPatternTxMode TxMode=eOpaque",
      "SetSourceTxMode TxMode=eOpaque",
      "SetColorSpace ColorSpace=eRGB",
      "SetBrushSource RGBColor=ubyte_array[128,128,128]",
      "SetFillMode FillMode=eNonZeroWinding",
      "NewPath",
      "SetCursor Point=ubyte_xy(100,100)",
      "LineRelPath NumberOfPoints=uint16(4) PointType=eSInt16 <data 16> [160,300 10,170 190,170 40,300]",
      "CloseSubPath",
      "SetPenSource NullPen=ubyte(0)",
      "PaintPath"}},
    {"CosmeticPolyline",
     [](HDC dc) {
       Pens(dc, CreatePen(PS_SOLID, 1, RGB(255, 0, 0)), static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
       // An open figure: no CloseSubPath is expected, and no SetFillMode since nothing is filled.
       // The steps (190,0) and (0,290) need 16-bit values, 2 x 2 x 2 = 8 bytes.
       const POINT line[3] = {{10, 10}, {200, 10}, {200, 300}};
       Polyline(dc, line, 3);
     },
     {"SetClipToPage",
      "SetPenWidth PenWidth=uint16(1)",
      "SetLineDash SolidLine=ubyte(0)",
      "SetROP ROP3=ubyte(240)",
      "SetPatternTxMode TxMode=eOpaque",
      "SetSourceTxMode TxMode=eOpaque",
      "SetColorSpace ColorSpace=eRGB",
      "SetPenSource RGBColor=ubyte_array[255,0,0]",
      "NewPath",
      "SetCursor Point=ubyte_xy(10,10)",
      "LineRelPath NumberOfPoints=uint16(2) PointType=eSInt16 <data 8> [200,10 200,300]",
      "SetBrushSource NullBrush=ubyte(0)",
      "PaintPath"}},
    {"GeometricPenJoinsAndCaps",
     [](HDC dc) {
       LOGBRUSH lb{BS_SOLID, RGB(0, 0, 0), 0};
       // Square caps and bevel joins differ from the round ones a geometric pen has by default, so
       // the expected lines prove that the flags are carried over. The miter limit goes out as
       // well, though a bevel join does not use it.
       Pens(dc, ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 12, &lb, 0, nullptr),
            static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
       MoveToEx(dc, 10, 10, nullptr);
       LineTo(dc, 400, 10);
     },
     {"SetClipToPage",
      "SetLineJoin LineJoinStyle=eBevelJoin",
      "SetLineCap LineCapStyle=eSquareCap",
      "SetMiterLimit MiterLength=ubyte(10)",
      "SetPenWidth PenWidth=uint16(12)",
      "SetLineDash SolidLine=ubyte(0)",
      "SetROP ROP3=ubyte(240)",
      "SetPatternTxMode TxMode=eOpaque",
      "SetSourceTxMode TxMode=eOpaque",
      "SetColorSpace ColorSpace=eRGB",
      "SetPenSource RGBColor=ubyte_array[0,0,0]",
      "NewPath",
      "SetCursor Point=ubyte_xy(10,10)",
      "LineRelPath NumberOfPoints=uint16(1) PointType=eSInt16 <data 4> [400,10]",
      "SetBrushSource NullBrush=ubyte(0)",
      "PaintPath"}},
    {"GeometricPenUnderAScale",
     [](HDC dc) {
       // Has to come first: SetWorldTransform fails on a context that is still in the compatible
       // graphics mode.
       SetGraphicsMode(dc, GM_ADVANCED);
       const XFORM twice{2, 0, 0, 2, 0, 0};
       SetWorldTransform(dc, &twice);
       LOGBRUSH lb{BS_SOLID, RGB(0, 0, 0), 0};
       // The pen width stays 5 in the output although the world is doubled. The scale reaches the
       // stroke through the page transform instead, set to 2 just before PaintPath and put back to
       // 1 after it, so that later drawing is not scaled.
       Pens(dc, ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER, 5, &lb, 0, nullptr),
            static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
       MoveToEx(dc, 10, 10, nullptr);
       // The points arrive already doubled: (10,10) and (100,10) become (20,20) and (200,20). The
       // single step (180,0) is not negative and fits an unsigned byte, hence eUByte with 2 bytes.
       LineTo(dc, 100, 10);
     },
     {"SetClipToPage",
      "SetLineJoin LineJoinStyle=eMiterJoin",
      "SetLineCap LineCapStyle=eButtCap",
      "SetMiterLimit MiterLength=ubyte(10)",
      "SetPenWidth PenWidth=uint16(5)",
      "SetLineDash SolidLine=ubyte(0)",
      "SetROP ROP3=ubyte(240)",
      "SetPatternTxMode TxMode=eOpaque",
      "SetSourceTxMode TxMode=eOpaque",
      "SetColorSpace ColorSpace=eRGB",
      "SetPenSource RGBColor=ubyte_array[0,0,0]",
      "NewPath",
      "SetCursor Point=ubyte_xy(20,20)",
      "LineRelPath NumberOfPoints=uint16(1) PointType=eUByte <data 2> [200,20]",
      "SetBrushSource NullBrush=ubyte(0)",
      "SetPageDefaultCTM",
      "SetPageOrigin PageOrigin=sint16_xy(99,99)",
      "SetPageRotation PageAngle=sint16(0)",
      "SetPageScale PageScale=real32_xy(2,2)",
      "PaintPath",
      "SetPageDefaultCTM",
      "SetPageOrigin PageOrigin=sint16_xy(99,99)",
      "SetPageRotation PageAngle=sint16(0)",
      "SetPageScale PageScale=real32_xy(1,1)"}},
    {"GeometricEllipseUnderAScaleIsAPath",
     [](HDC dc) {
       SetGraphicsMode(dc, GM_ADVANCED);
       const XFORM twice{2, 0, 0, 2, 0, 0};
       SetWorldTransform(dc, &twice);
       LOGBRUSH lb{BS_SOLID, RGB(0, 0, 0), 0};
       // PS_GEOMETRIC without cap or join flags means round for both, as the expected lines show.
       Pens(dc, ExtCreatePen(PS_GEOMETRIC, 4, &lb, 0, nullptr), static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
       // The page scale has to apply to the pen but not to the points, so the ellipse is sent as
       // curves and painted with PaintPath. The doubled box runs from (20,20) to (100,60); the
       // path starts at the middle of its right side, (100,40), and four Bézier curves of three
       // points each make the 12 points.
       Ellipse(dc, 10, 10, 50, 30);
     },
     {"SetClipToPage",
      "SetLineJoin LineJoinStyle=eRoundJoin",
      "SetLineCap LineCapStyle=eRoundCap",
      "SetMiterLimit MiterLength=ubyte(10)",
      "SetPenWidth PenWidth=uint16(4)",
      "SetLineDash SolidLine=ubyte(0)",
      "SetROP ROP3=ubyte(240)",
      "SetPatternTxMode TxMode=eOpaque",
      "SetSourceTxMode TxMode=eOpaque",
      "SetColorSpace ColorSpace=eRGB",
      "SetPenSource RGBColor=ubyte_array[0,0,0]",
      "NewPath",
      "SetCursor Point=ubyte_xy(100,40)",
      "BezierRelPath NumberOfPoints=uint16(12) PointType=eSByte <data 24> [100,28 82,20 60,20 37,20 20,28 20,40 20,51 37,60 60,60 82,60 100,51 100,40]",
      "CloseSubPath",
      "SetBrushSource NullBrush=ubyte(0)",
      "SetPageDefaultCTM",
      "SetPageOrigin PageOrigin=sint16_xy(99,99)",
      "SetPageRotation PageAngle=sint16(0)",
      "SetPageScale PageScale=real32_xy(2,2)",
      "PaintPath",
      "SetPageDefaultCTM",
      "SetPageOrigin PageOrigin=sint16_xy(99,99)",
      "SetPageRotation PageAngle=sint16(0)",
      "SetPageScale PageScale=real32_xy(1,1)"}},
};
// clang-format on

class DrawScene : public DrawTest, public ::testing::WithParamInterface<Scene> {};

TEST_P(DrawScene, ReachesThePrinter) {
  HDC dc = Start();
  // The scene reports nothing back, so a drawing call that fails shows up as missing lines in the
  // comparison below.
  GetParam().draw(dc);
  EXPECT_THAT(Finish(), ElementsAreArray(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Path, DrawScene, ::testing::ValuesIn(kScenes), gfxtest::CaseName());

// The same scenes on an installed printer with the driver's own modules.
class DeviceScene : public gditest::DeviceTest, public ::testing::WithParamInterface<Scene> {};

TEST_P(DeviceScene, ReachesThePrinter) {
  // This is the Start of the device fixture, not the helper of DrawTest. A null context stops the
  // test here, before the scene draws on it.
  HDC dc = Start();
  ASSERT_NE(dc, nullptr);
  GetParam().draw(dc);
  EXPECT_THAT(Finish(), ElementsAreArray(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Device, DeviceScene, ::testing::ValuesIn(kScenes), gfxtest::CaseName());

// With gray graphics (setting 1327) on, a gray colour goes as a gray level
// and a colourful one stays RGB, each through the job's colour pipeline.
class DeviceDrawTest : public gditest::DeviceTest {};

TEST_F(DeviceDrawTest, GrayColoursGoAsGrayLevels) {
  HDC dc = Start({600, {{1327, 1}}});
  ASSERT_NE(dc, nullptr);
  // Red has unequal channels and 128,128,128 equal ones, so a single rectangle exercises both
  // outcomes: the pen stays eRGB, then the colour space switches to eGray for the brush with level
  // 128.
  Pens(dc, CreatePen(PS_SOLID, 1, RGB(255, 0, 0)), CreateSolidBrush(RGB(128, 128, 128)));
  ASSERT_TRUE(Rectangle(dc, 100, 200, 300, 400));
  EXPECT_THAT(
      Finish(),
      ElementsAre("SetClipToPage", "SetPenWidth PenWidth=uint16(1)",
                  "SetLineDash SolidLine=ubyte(0)", "SetROP ROP3=ubyte(240)",
                  "SetPatternTxMode TxMode=eOpaque", "SetSourceTxMode TxMode=eOpaque",
                  "SetColorSpace ColorSpace=eRGB", "SetPenSource RGBColor=ubyte_array[255,0,0]",
                  "SetColorSpace ColorSpace=eGray", "SetBrushSource GrayLevel=ubyte(128)",
                  "SetFillMode FillMode=eEvenOdd", "NewPath",
                  "Rectangle BoundingBox=sint16_box(100,200,300,400)"));
}

// Line attributes alone, as GDI hands them over.
struct LineCase {
  const char* name;
  // The table leaves cstyle and pstyle at zero; the test fills them from the style list below, so
  // the pointer refers to an array that is alive during the call.
  LINEATTRS line;
  std::vector<LONG> style;  // cosmetic: integers; geometric: whole floats
  std::vector<std::string> expected;
};

// LA_GEOMETRIC decides how the unions are read: width and dash lengths are floats, so the width
// goes into elWidth.e. Everything not set is zero, which means no dash array. The extra flags
// serve cases such as LA_STARTGAP.
LINEATTRS Geometric(ULONG join, ULONG cap, FLOAT width, FLOAT miter, FLONG extra = 0) {
  LINEATTRS l{};
  l.fl = LA_GEOMETRIC | extra;
  l.iJoin = join;
  l.iEndCap = cap;
  l.elWidth.e = width;
  l.eMiterLimit = miter;
  return l;
}

// Without LA_GEOMETRIC the width is an integer, stored in elWidth.l. Join, cap and miter limit
// stay zero and are not expected in the output for cosmetic lines.
LINEATTRS Cosmetic(FLONG extra = 0) {
  LINEATTRS l{};
  l.fl = extra;
  l.elWidth.l = 1;
  return l;
}

// clang-format off
const LineCase kLines[] = {
    {"RoundJoinRoundCap", Geometric(JOIN_ROUND, ENDCAP_ROUND, 7.9f, 10.0f), {},
     {"SetLineJoin LineJoinStyle=eRoundJoin", "SetLineCap LineCapStyle=eRoundCap",
      "SetMiterLimit MiterLength=ubyte(10)", "SetPenWidth PenWidth=uint16(7)", "SetLineDash SolidLine=ubyte(0)"}},
    // A limit below 1 goes as 1, a fractional one as the nearest whole.
    {"MiterBelowOne", Geometric(JOIN_MITER, ENDCAP_BUTT, 2.0f, 0.5f), {},
     {"SetLineJoin LineJoinStyle=eMiterJoin", "SetLineCap LineCapStyle=eButtCap",
      "SetMiterLimit MiterLength=ubyte(1)", "SetPenWidth PenWidth=uint16(2)", "SetLineDash SolidLine=ubyte(0)"}},
    {"FractionalMiter", Geometric(JOIN_BEVEL, ENDCAP_SQUARE, 2.0f, 2.6f), {},
     {"SetLineJoin LineJoinStyle=eBevelJoin", "SetLineCap LineCapStyle=eSquareCap",
      "SetMiterLimit MiterLength=ubyte(3)", "SetPenWidth PenWidth=uint16(2)", "SetLineDash SolidLine=ubyte(0)"}},
    {"GeometricDash", Geometric(JOIN_ROUND, ENDCAP_ROUND, 3.0f, 10.0f), {30, 10, 5, 10},
     {"SetLineJoin LineJoinStyle=eRoundJoin", "SetLineCap LineCapStyle=eRoundCap",
      "SetMiterLimit MiterLength=ubyte(10)", "SetPenWidth PenWidth=uint16(3)",
      "SetLineDash LineDashStyle=uint16_array[30,10,5,10]"}},
    // With a start gap the last entry goes first and the offset moves past it.
    {"GeometricDashWithStartGap", Geometric(JOIN_ROUND, ENDCAP_ROUND, 3.0f, 10.0f, LA_STARTGAP), {30, 10, 5},
     {"SetLineJoin LineJoinStyle=eRoundJoin", "SetLineCap LineCapStyle=eRoundCap",
      "SetMiterLimit MiterLength=ubyte(10)", "SetPenWidth PenWidth=uint16(3)",
      "SetLineDash LineDashStyle=uint16_array[5,30,10] DashOffset=uint16(5)"}},
    {"CosmeticAlternate", Cosmetic(LA_ALTERNATE), {},
     {"SetPenWidth PenWidth=uint16(1)", "SetLineDash LineDashStyle=uint16_array[1,1]"}},
    // Cosmetic styles count in steps of setting 20 / 25 pixels (24 at 600 dpi).
    {"CosmeticStyle", Cosmetic(LA_STYLED), {3, 1},
     {"SetPenWidth PenWidth=uint16(1)", "SetLineDash LineDashStyle=uint16_array[72,24]"}},
    {"ZeroDashesDrawSolid", Cosmetic(LA_STYLED), {0, 0},
     {"SetPenWidth PenWidth=uint16(1)", "SetLineDash SolidLine=ubyte(0)"}},
};
// clang-format on

class LineAttributes : public DrawTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineAttributes, AreWrittenAsThePrinterTakesThem) {
  Begin();
  // A copy, because the parameter is const and the dash pointer still has to be filled in.
  LINEATTRS line = GetParam().line;
  std::vector<FLOAT_LONG> style(GetParam().style.size());
  for (size_t i = 0; i < style.size(); ++i) {
    // The same list feeds both kinds of pen, so each entry must go into the union member that
    // matches the flag. A 30 stored as a float but read as an integer would be 1106247680.
    if (line.fl & LA_GEOMETRIC) {
      style[i].e = static_cast<FLOAT>(GetParam().style[i]);
    } else {
      style[i].l = GetParam().style[i];
    }
  }
  // With an empty list pstyle stays null and cstyle zero; that is how the solid cases and
  // LA_ALTERNATE are passed. The vector is not resized after this, which would leave the pointer
  // dangling.
  if (!style.empty()) {
    line.cstyle = static_cast<ULONG>(style.size());
    line.pstyle = style.data();
  }
  // Called directly, without a drawing call around it, so no clip, raster operation or colour
  // lines precede the attributes.
  EXPECT_EQ(pth_SetLineAttributes(pdev(), &line), 0);
  EXPECT_THAT(Finish(), ElementsAreArray(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Path, LineAttributes, ::testing::ValuesIn(kLines), gfxtest::CaseName());

TEST_F(DrawTest, DashOffsetsStayInsideThePattern) {
  Begin();
  const LONG dashes[2] = {3, 1};
  // State 9 x scale 24 = 216 lies 24 into the second round of 96.
  EXPECT_EQ(pth_SetLineDash(pdev(), 2, dashes, 9, 0, 24), 0);
  // An array of 21 entries is refused with -1 and writes nothing, so the list below holds just the
  // dash command of the first call.
  const std::vector<LONG> many(21, 1);
  EXPECT_EQ(pth_SetLineDash(pdev(), 21, many.data(), 0, 0, 1), -1);
  EXPECT_THAT(Finish(),
              ElementsAre("SetLineDash LineDashStyle=uint16_array[72,24] DashOffset=uint16(24)"));
}

// Strokes whose line attributes GDI cannot make here: the driver hands the
// path over with the test's own attributes.
LINEATTRS g_line{};
// Backing store for g_line.pstyle. It must outlive the GDI call that runs the hook, and pstyle has
// to be taken again after each assignment, since that may move the elements.
std::vector<FLOAT_LONG> g_style;
// The line attributes GDI passes are left unnamed and ignored; everything else goes on unchanged
// to pth_StrokePath. The hook has no parameter for test data, so the replacement travels in
// g_line.
BOOL WINAPI StrokeWith(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                       POINTL* origin, LINEATTRS*, MIX mix) {
  return pth_StrokePath(so, path, clip, xform, brush, origin, &g_line, mix);
}

TEST_F(DrawTest, AStyledEllipseIsAGeneralPath) {
  hooks().strokePath = &StrokeWith;
  HDC dc = Start();
  // Cosmetic styles are multiplied by 24 here: 2 and 1 become the dash array 48,24.
  g_style = {FLOAT_LONG{.l = 2}, FLOAT_LONG{.l = 1}};
  g_line = Cosmetic(LA_STYLED);
  g_line.cstyle = 2;
  g_line.pstyle = g_style.data();
  Pens(dc, static_cast<HPEN>(GetStockObject(BLACK_PEN)),
       static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
  // The dash keeps the outline from going out as an Ellipse command. It is sent as 12 curve points
  // from the middle of the right side, (50,20), and needs CloseSubPath and PaintPath.
  ASSERT_TRUE(Ellipse(dc, 10, 10, 50, 30));
  EXPECT_THAT(
      Finish(),
      ElementsAre(
          "SetClipToPage", "SetPenWidth PenWidth=uint16(1)",
          "SetLineDash LineDashStyle=uint16_array[48,24]", "SetROP ROP3=ubyte(240)",
          "SetPatternTxMode TxMode=eOpaque", "SetSourceTxMode TxMode=eOpaque",
          "SetColorSpace ColorSpace=eRGB", "SetPenSource RGBColor=ubyte_array[0,0,0]", "NewPath",
          "SetCursor Point=ubyte_xy(50,20)",
          "BezierRelPath NumberOfPoints=uint16(12) PointType=eSByte <data 24> [50,14 41,10 30,10 "
          "18,10 10,14 10,20 10,25 18,30 30,30 41,30 50,25 50,20]",
          "CloseSubPath", "SetBrushSource NullBrush=ubyte(0)", "PaintPath"));
}

// Under a turn that is no multiple of 90 degrees the page transform keeps
// the pen's scale; the job stays well formed.
TEST_F(DrawTest, AGeometricPenUnderATurn) {
  HDC dc = Start();
  SetGraphicsMode(dc, GM_ADVANCED);
  // A turn by 30 degrees, built from cosine 0.866 and sine 0.5. Each row has length 1, so the
  // transform does not scale and the pen width of 6 should come through unchanged.
  const XFORM turn{0.8660254f, 0.5f, -0.5f, 0.8660254f, 0, 0};
  SetWorldTransform(dc, &turn);
  LOGBRUSH lb{BS_SOLID, RGB(0, 0, 0), 0};
  Pens(dc, ExtCreatePen(PS_GEOMETRIC, 6, &lb, 0, nullptr),
       static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
  MoveToEx(dc, 100, 10, nullptr);
  ASSERT_TRUE(LineTo(dc, 200, 10));
  // Just the pen width and the final paint are pinned; the turned coordinates and the page
  // transform commands are left open.
  const std::vector<std::string> lines = Finish();
  EXPECT_THAT(lines, ::testing::Contains("SetPenWidth PenWidth=uint16(6)"));
  EXPECT_THAT(lines, ::testing::Contains("PaintPath"));
}

// A rectangle whose corners all meet is a dot: it gets round joins.
TEST_F(DrawTest, ARectangleDrawnAsALineGetsRoundJoins) {
  hooks().strokePath = &StrokeWith;
  HDC dc = Start();
  // Asks for a miter join on purpose, so that the eRoundJoin found below can only come from the
  // path code overriding it.
  g_line = Geometric(JOIN_MITER, ENDCAP_BUTT, 4.0f, 10.0f);
  Pens(dc, static_cast<HPEN>(GetStockObject(BLACK_PEN)),
       static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
  BeginPath(dc);
  // Four coinciding points plus the closing edge have the form of a rectangle without any extent.
  // They must be recorded between BeginPath and EndPath, since StrokePath works on the finished
  // path.
  MoveToEx(dc, 10, 10, nullptr);
  LineTo(dc, 10, 10);
  LineTo(dc, 10, 10);
  LineTo(dc, 10, 10);
  CloseFigure(dc);
  EndPath(dc);
  ASSERT_TRUE(StrokePath(dc));
  const std::vector<std::string> lines = Finish();
  EXPECT_THAT(lines, ::testing::Contains("SetLineJoin LineJoinStyle=eRoundJoin"));
  // The box has no extent of its own, yet it is sent one unit wide and high, from (10,10) to
  // (11,11).
  EXPECT_THAT(lines, ::testing::Contains("Rectangle BoundingBox=ubyte_box(10,10,11,11)"));
}

// A fill larger than a one-rectangle clip is cut by the driver and drawn
// under the page clip; no clip rectangle goes out for it.
TEST_F(DrawTest, AFilledRectangleIsCutToARectangularClip) {
  HDC dc = Start();
  HRGN clip = CreateRectRgn(50, 60, 150, 160);
  SelectClipRgn(dc, clip);
  // SelectClipRgn works with a copy of the region, so the handle can be deleted at once.
  DeleteObject(clip);
  Pens(dc, static_cast<HPEN>(GetStockObject(NULL_PEN)),
       static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // The overlap of 0..100 by 0..300 with the clip 50..150 by 60..160 is 50..100 by 60..160, which
  // is the box expected below.
  ASSERT_TRUE(Rectangle(dc, 0, 0, 100, 300));
  // Separates the two fills in the output: the marker being the last line proves that the second
  // one wrote nothing, although it still reports success.
  Mark();
  ASSERT_TRUE(Rectangle(dc, 200, 200, 300, 300));  // all outside: nothing drawn
  EXPECT_THAT(
      Finish(),
      ElementsAre("SetClipToPage", "SetROP ROP3=ubyte(240)", "SetPatternTxMode TxMode=eOpaque",
                  "SetSourceTxMode TxMode=eOpaque", "SetColorSpace ColorSpace=eRGB",
                  "SetBrushSource RGBColor=ubyte_array[0,0,0]", "SetFillMode FillMode=eEvenOdd",
                  "SetPenSource NullPen=ubyte(0)", "NewPath",
                  "Rectangle BoundingBox=ubyte_box(50,60,100,160)", "Comment --"));
}

// Takes the place of the flush call and reports failure through -1.
int FailFlush(Pdev*, int) { return -1; }

TEST_F(DrawTest, CallsThatCannotDrawFail) {
  HDC dc = Start();
  Pens(dc, static_cast<HPEN>(GetStockObject(NULL_PEN)),
       static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // Pending images that cannot be sent fail the call before it draws.
  vectest::FakeFlush(&FailFlush);
  EXPECT_FALSE(Rectangle(dc, 0, 0, 10, 10));
  // Puts the real flush back, so that the next failure can come from the reset flag alone.
  vectest::UseRealCalls();
  // A device context being reset draws nothing.
  pdev()->documentFlags |= PDEV_RESET;
  EXPECT_FALSE(Rectangle(dc, 0, 0, 10, 10));
  // Cleared again so that the calls below fail because of their arguments and not because of the
  // reset.
  pdev()->documentFlags &= ~PDEV_RESET;
  // Missing arguments.
  LINEATTRS geometric = Geometric(JOIN_ROUND, ENDCAP_ROUND, 2, 10);
  // Clears the thread's error code first; otherwise a value left by an earlier call could satisfy
  // the check.
  SetLastError(0);
  EXPECT_FALSE(
      pth_StrokePath(surface(), nullptr, nullptr, nullptr, nullptr, nullptr, &geometric, 0x0D0D));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(pth_FillPath(nullptr, nullptr, nullptr, nullptr, nullptr, 0x0D0D, FP_ALTERNATEMODE));
  // A zeroed surface has no device behind it. The path argument is merely a non-null pointer to
  // something else, so the call has to refuse the surface before it looks into the path.
  SURFOBJ stranger{};
  EXPECT_FALSE(pth_DrawPath(&stranger, reinterpret_cast<PATHOBJ*>(&geometric), nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, 0x0D0D, FP_ALTERNATEMODE,
                            PTH_FILL));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Not even SetClipToPage went out: each failing call gave up before it wrote anything.
  EXPECT_THAT(Finish(), ElementsAre());
}

// Bézier points that do not come in threes cannot be sent.
TEST_F(DrawTest, BeziersNotInThreesAreRefused) {
  Begin();
  // Lays out a snapshot block by hand, the header first and its points right behind it, the same
  // order pth_SnapshotPath produces.
  struct {
    PathSnapshotRecord h[1];
    // The first point starts the subpath, which leaves two for a curve that needs three.
    // Coordinates are in sixteenths of a pixel, so 16 stands for 1 and 32 for 2.
    POINTFIX p[3];
  } path{{{PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_BEZIERS, 3, nullptr}}, {{0, 0}, {16, 16}, {32, 0}}};
  // The size covers the header and all three points, so the count and size agree and the refusal
  // is due to the number of curve points.
  const PathSnapshot snapshot{reinterpret_cast<const BYTE*>(&path), sizeof path, 1};
  SetLastError(0);
  EXPECT_EQ(pth_SendPath(pdev(), nullptr, &snapshot), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Ends the job; what may have been written before the refusal is not checked.
  Finish();
}

}  // namespace
